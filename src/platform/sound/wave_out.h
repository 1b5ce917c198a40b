// The player's own sound level: a wave-out volume word (low 16 bits the left
// channel, high 16 bits the right, 0 silent to 0xFFFF full) and a speaker
// mute, process-wide. Every graph's audio renderer applies them to its
// samples; the system mixer is never touched. Any thread may read; the UI
// thread writes. Changes are heard from the next buffer on.
#pragma once

#include <cstdint>

namespace tolvanix::platform {

// Full volume on both channels at start, not muted.
inline constexpr std::uint32_t kWaveOutFull = 0xFFFFFFFFu;

void SetWaveOutVolume(std::uint32_t word);
std::uint32_t WaveOutVolume();

void SetSpeakerMute(bool muted);
bool SpeakerMuted();

// Linear gains for the left and right channel (0 to 1); both 0 while muted.
struct ChannelGains {
    float left = 1.0f;
    float right = 1.0f;
};
ChannelGains CurrentChannelGains();

}  // namespace tolvanix::platform
