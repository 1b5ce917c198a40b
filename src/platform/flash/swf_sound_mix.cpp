/*
 * Decodes event sounds into 16-bit samples and mixes one voice per started sound into a stereo
 * float buffer at the mix rate. DecodeEventSound turns ADPCM or PCM data into a DecodedSound that
 * voices share. Each Voice converts its sound info's 44.1 kHz in and out points into source frames
 * once, when it is built. Mix then steps through those frames by the ratio of source rate to mix
 * rate, interpolating between neighbouring frames and applying the envelope. The caller calls Mix
 * again for each buffer until it returns false; position, passes left and envelope cursor carry
 * over between calls.
 */
#include "platform/flash/swf_sound_mix.h"

#include <algorithm>
#include <cmath>

#include "platform/flash/swf_sound_data.h"

namespace tolvanix::platform::swf {

namespace {
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kEnvelopeFull = 32768.0f;
}  // namespace

std::shared_ptr<DecodedSound> DecodeEventSound(const EventSound& sound, std::size_t maxFrames) {
    const std::uint8_t format = sound.shape.format;
    // Any other format returns nullptr before anything is allocated, so the caller gets no sound
    // for it.
    if (format != static_cast<std::uint8_t>(SoundFormat::Adpcm) && !IsPcm(format)) return nullptr;
    auto decoded = std::make_shared<DecodedSound>();
    decoded->rate = sound.shape.sampleRate;
    decoded->channels = sound.shape.stereo ? 2 : 1;
    // The sound's own count is only trusted as far as its data goes.
    const std::size_t frames =
        std::min<std::size_t>(maxFrames, sound.sampleCount > 0 ? sound.sampleCount : maxFrames);
    if (format == static_cast<std::uint8_t>(SoundFormat::Adpcm))
        DecodeAdpcm(sound.data, sound.shape.stereo, frames, decoded->samples);
    else
        DecodePcm(sound.data, sound.shape, frames, decoded->samples);
    return decoded;
}

Voice::Voice(std::uint16_t id, std::shared_ptr<const DecodedSound> sound, SoundInfo info)
    : id_(id), sound_(std::move(sound)), info_(std::move(info)) {
    const double frames = static_cast<double>(sound_ ? sound_->Frames() : 0);
    // A 22050 Hz sound gives 0.5: each output frame advances half a source frame, and an in point
    // of 44100 lands on source frame 22050.
    const double toSource = sound_ ? static_cast<double>(sound_->rate) / kMixRate : 1;
    step_ = toSource;
    // Both points are clamped to the decoded length; with no out point a pass runs to the end of
    // the sound.
    begin_ = std::min(frames, info_.inPoint ? *info_.inPoint * toSource : 0.0);
    end_ = std::min(frames, info_.outPoint ? *info_.outPoint * toSource : frames);
    // A loop count of zero or below still plays the sound once.
    passesLeft_ = std::max<int>(1, info_.loops);
    position_ = begin_;
    // A null sound, or an out point at or before the in point, leaves the voice done before it
    // mixes anything.
    done_ = !sound_ || end_ <= begin_;
}

void Voice::Gains(std::uint64_t at, float& left, float& right) {
    const auto& points = info_.envelope;
    if (points.empty()) {
        left = right = 1.0f;
        return;
    }
    // The position only grows: the next point is found from the last one.
    while (nextPoint_ < points.size() && points[nextPoint_].position44 <= at) ++nextPoint_;
    // Before the first point its level holds, after the last one the last.
    if (nextPoint_ == 0 || nextPoint_ == points.size()) {
        const SoundEnvelopePoint& p = nextPoint_ == 0 ? points.front() : points.back();
        left = p.left / kEnvelopeFull;
        right = p.right / kEnvelopeFull;
        return;
    }
    const SoundEnvelopePoint& a = points[nextPoint_ - 1];
    const SoundEnvelopePoint& b = points[nextPoint_];
    // The gain is linear between the two points: a at 0 with level 32768 and b at 1000 with level
    // 0 give 24576 at 250, a gain of 0.75. The loop above keeps a.position44 <= at < b.position44,
    // so the divisor is never zero.
    const float t = static_cast<float>(at - a.position44) / static_cast<float>(b.position44 - a.position44);
    left = (a.left + (b.left - a.left) * t) / kEnvelopeFull;
    right = (a.right + (b.right - a.right) * t) / kEnvelopeFull;
}

bool Voice::Mix(float* out, std::size_t frames) {
    if (done_) return false;
    const std::int16_t* s = sound_->samples.data();
    const int channels = sound_->channels;
    // next is clamped to this frame so interpolation never reads past the data; done_ being false
    // means end_ > begin_, so there is at least one frame.
    const std::size_t last = sound_->Frames() - 1;
    float left = 1.0f, right = 1.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        if (position_ >= end_) {
            // Returning here leaves the rest of out as it was.
            if (--passesLeft_ <= 0) {
                done_ = true;
                return false;
            }
            // The overshoot carries into the next pass so a resampled loop keeps its phase; an
            // overshoot longer than a whole pass restarts at begin_.
            position_ = begin_ + (position_ - end_);
            if (position_ >= end_) position_ = begin_;
        }
        // The envelope follows the output frames played over all passes, not the position in the
        // source.
        Gains(played_, left, right);
        const auto at = static_cast<std::size_t>(position_);
        const std::size_t next = std::min(at + 1, last);
        // A position of 10.25 mixes 75% of frame 10 and 25% of frame 11.
        const float t = static_cast<float>(position_ - static_cast<double>(at));
        float l = (s[at * channels] + (s[next * channels] - s[at * channels]) * t) * kSampleScale;
        float r = l;
        if (channels == 2) r = (s[at * 2 + 1] + (s[next * 2 + 1] - s[at * 2 + 1]) * t) * kSampleScale;
        // Samples are added rather than stored, so voices mixed in turn sum in out.
        out[2 * i] += l * left;
        out[2 * i + 1] += r * right;
        position_ += step_;
        ++played_;
    }
    return true;
}

}  // namespace tolvanix::platform::swf
