/*
 * Holds the volume word and the mute flag in two relaxed atomics, so a reader on any thread sees
 * the latest value without a lock.
 */
#include "platform/sound/wave_out.h"

#include <atomic>

namespace tolvanix::platform {

namespace {
std::atomic<std::uint32_t> gWaveWord{kWaveOutFull};
std::atomic<bool> gSpeakerMuted{false};
}  // namespace

void SetWaveOutVolume(std::uint32_t word) {
    gWaveWord.store(word, std::memory_order_relaxed);
}
std::uint32_t WaveOutVolume() {
    return gWaveWord.load(std::memory_order_relaxed);
}

void SetSpeakerMute(bool muted) {
    gSpeakerMuted.store(muted, std::memory_order_relaxed);
}
bool SpeakerMuted() {
    return gSpeakerMuted.load(std::memory_order_relaxed);
}

ChannelGains CurrentChannelGains() {
    // Mute wins over any word.
    if (SpeakerMuted()) return {0.0f, 0.0f};
    // For example, 0x8000FFFF gives left 65535/65535 = 1.0 and right 32768/65535 ≈ 0.5.
    const std::uint32_t word = WaveOutVolume();
    // The word is linear in amplitude, as the wave-out device takes it.
    return {static_cast<float>(word & 0xFFFFu) / 65535.0f, static_cast<float>(word >> 16) / 65535.0f};
}

}  // namespace tolvanix::platform
