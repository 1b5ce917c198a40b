// What the parts of the GStreamer sound player share: sample times, buffers
// over a movie's bytes, and the sounds GStreamer decodes (MP3 through
// mpegaudioparse and an MP3 decoder, Nellymoser through avdec_nellymoser,
// Speex through speexdec with a made-up stream header), both as a chain of
// elements a pipeline plays and decoded whole into samples.
#pragma once

#include <gst/gst.h>

#include <QByteArrayView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/media/gst_bus_watch.h"
#include "platform/media/gst_ref.h"

namespace tolvanix::platform::swf::gst_sound {

// One decoded sound keeps at most this many samples (32 MiB).
inline constexpr std::size_t kMaxEventSamples = std::size_t{16} << 20;

GstClockTime SamplesToTime(std::int64_t samples, int rate);
std::int64_t TimeToSamples(gint64 time, int rate);

// A buffer over bytes of the movie, which it keeps alive.
GstBuffer* WrapMovieBytes(const std::shared_ptr<const SwfMovie>& movie, QByteArrayView bytes);
GstBuffer* SamplesBuffer(const std::vector<std::int16_t>& samples);

// Whether GStreamer decodes the format (MP3, Nellymoser, Speex).
bool IsCoded(std::uint8_t format);

// The caps of a coded sound's data and the elements (parser, decoder) it
// goes through; none when this system has no decoder for it.
struct CodedChain {
    gst::CapsRef caps;
    std::vector<const char*> elements;
};
std::optional<CodedChain> CodedChainFor(const SoundShape& shape);

// A coded sound's data as its decoder's buffers: MP3 at once, Nellymoser in
// pieces of whole blocks, Speex a frame a buffer (its header says one frame
// a packet). With start not negative they are timed from that sample at
// rate, an MP3 one lasting mp3Frames.
void AppendCodedBuffers(const std::shared_ptr<const SwfMovie>& movie, std::uint8_t format,
                        QByteArrayView data, std::int64_t start, int rate, std::int64_t mp3Frames,
                        std::vector<GstBuffer*>& out);

// Puts the elements into the bin and links them in order. False when one is
// missing.
bool Chain(gst::WatchedPipeline& pipeline, const std::vector<GstElement*>& elements);

// Decodes coded sound data, piece by piece in order, through GStreamer into
// 16-bit samples of the decoder's own rate and channels: at most
// kMaxEventSamples, within a time limit, until stop is set. Null when it
// cannot be decoded.
std::shared_ptr<DecodedSound> DecodeCoded(const std::shared_ptr<const SwfMovie>& movie,
                                          const SoundShape& shape, const std::vector<QByteArrayView>& pieces,
                                          const std::atomic<bool>& stop);

}  // namespace tolvanix::platform::swf::gst_sound
