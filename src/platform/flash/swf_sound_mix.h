// Event sounds as they are mixed: a decoded sound, and a voice that plays it
// once per StartSound with its sound info (in and out points, loops, the
// volume envelope) into stereo float samples at 44.1 kHz. Positions of the
// sound info count 44.1 kHz samples whatever the sound's own rate, as the
// envelope's do; a sound of another rate is resampled linearly.
//
// Pure computation; a voice is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flash/swf_sound.h"

namespace tolvanix::platform::swf {

inline constexpr int kMixRate = 44100;

// Interleaved 16-bit samples of one sound.
struct DecodedSound {
    int rate = kMixRate;
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::size_t Frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
};

// ADPCM or PCM decoded here; MP3 (and the formats the engine does not
// play) give nullptr. At most maxFrames frames are kept.
std::shared_ptr<DecodedSound> DecodeEventSound(const EventSound& sound, std::size_t maxFrames);

class Voice {
  public:
    Voice(std::uint16_t id, std::shared_ptr<const DecodedSound> sound, SoundInfo info);

    std::uint16_t Id() const { return id_; }
    // Adds up to frames stereo frames of the sound into out (left, right,
    // ...); false once the voice has played out.
    bool Mix(float* out, std::size_t frames);
    bool Done() const { return done_; }

  private:
    // The envelope's left and right gains at the voice's 44.1 kHz position.
    void Gains(std::uint64_t at, float& left, float& right);

    std::uint16_t id_;
    std::shared_ptr<const DecodedSound> sound_;
    SoundInfo info_;
    double begin_ = 0, end_ = 0;  // source frames of one pass
    double step_ = 1;             // source frames per output frame
    double position_ = 0;
    int passesLeft_ = 1;
    std::uint64_t played_ = 0;   // output frames so far
    std::size_t nextPoint_ = 0;  // of the envelope: the first after played_
    bool done_ = false;
};

}  // namespace tolvanix::platform::swf
