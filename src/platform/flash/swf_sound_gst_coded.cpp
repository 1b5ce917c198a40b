/*
 * Builds the GStreamer pieces that the sound player shares for coded sound: caps and element names
 * that decode MP3, Nellymoser or Speex, the buffers that feed them, and a one-shot decode into
 * 16-bit samples. CodedChainFor returns a chain only when its decoder factory is installed.
 * AppendCodedBuffers cuts a sound's data into the buffers that decoder takes, and times them when
 * it is given a start. DecodeCoded joins appsrc, that chain, audioconvert and appsink through
 * Chain, then pushes every buffer and an end of stream. It pulls samples until the stream ends,
 * the pipeline fails, stop is set, the time limit passes or the sample cap is reached.
 */
#include "platform/flash/swf_sound_gst_coded.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>

#include <algorithm>
#include <chrono>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_speex.h"

namespace tolvanix::platform::swf::gst_sound {

namespace {

using gst::CapsRef;

// A sound that takes longer than this to decode is cut there.
constexpr auto kDecodeLimit = std::chrono::seconds(30);
// Nellymoser goes to its decoder in pieces of so many blocks.
constexpr qsizetype kNellymoserPieceBlocks = 64;

bool HasFactory(const char* name) {
    // gst_element_factory_find returns a new reference or null; adopting it drops that reference
    // again, so only presence is tested.
    return static_cast<bool>(gst::FactoryRef::Adopt(gst_element_factory_find(name)));
}

const char* Mp3Decoder() {
    // The first factory found in this order wins; with neither installed, CodedChainFor gives no
    // chain for MP3.
    for (const char* name : {"mpg123audiodec", "avdec_mp3"}) {
        if (HasFactory(name)) return name;
    }
    return nullptr;
}

// Destroy notify for WrapMovieBytes: deletes the heap shared_ptr that kept the movie, and so its
// bytes, alive while GStreamer held the memory.
void ReleaseMovie(gpointer data) {
    delete static_cast<std::shared_ptr<const SwfMovie>*>(data);
}

GstBuffer* BytesBuffer(const QByteArray& bytes) {
    // Copies the bytes into memory the buffer owns, so the result outlives them; used for packets
    // that no movie holds.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(bytes.size()), nullptr);
    gst_buffer_fill(buffer, 0, bytes.constData(), static_cast<gsize>(bytes.size()));
    return buffer;
}

// Speex data with the stream header that its decoder reads first, which a
// movie does not carry.
CapsRef SpeexCaps() {
    GstCaps* caps = gst_caps_new_simple("audio/x-speex", "rate", G_TYPE_INT, kSpeexRate, "channels",
                                        G_TYPE_INT, 1, nullptr);
    // streamheader is an array of buffers, the header packet first and then the comment packet.
    GValue headers = G_VALUE_INIT;
    g_value_init(&headers, GST_TYPE_ARRAY);
    for (const QByteArray& packet : {SpeexHeaderPacket(), SpeexCommentPacket()}) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, GST_TYPE_BUFFER);
        GstBuffer* buffer = BytesBuffer(packet);
        // gst_value_set_buffer takes its own reference, so the one from BytesBuffer is dropped
        // next; append_and_take then moves value into the array, leaving nothing to unset.
        gst_value_set_buffer(&value, buffer);
        gst_buffer_unref(buffer);
        gst_value_array_append_and_take_value(&headers, &value);
    }
    // take_value hands headers over to the caps' structure, so the array needs no g_value_unset
    // here.
    gst_structure_take_value(gst_caps_get_structure(caps, 0), "streamheader", &headers);
    return CapsRef::Adopt(caps);
}

}  // namespace

GstClockTime SamplesToTime(std::int64_t samples, int rate) {
    // Negative counts clamp to 0, and the 64-bit scale does not overflow: 44100 samples at 44100
    // Hz give exactly GST_SECOND.
    return gst_util_uint64_scale_int(static_cast<guint64>(std::max<std::int64_t>(samples, 0)), GST_SECOND,
                                     rate);
}

std::int64_t TimeToSamples(gint64 time, int rate) {
    // Inverse of SamplesToTime, rounding down: half a second at 22050 Hz gives 11025 samples, and
    // negative times give 0.
    return static_cast<std::int64_t>(
        gst_util_uint64_scale_int(static_cast<guint64>(std::max<gint64>(time, 0)), rate, GST_SECOND));
}

GstBuffer* WrapMovieBytes(const std::shared_ptr<const SwfMovie>& movie, QByteArrayView bytes) {
    // The read-only memory points straight into the movie. A new heap shared_ptr is the user data,
    // so the movie stays alive until GStreamer releases the memory and ReleaseMovie deletes it.
    return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<char*>(bytes.data()),
                                       static_cast<gsize>(bytes.size()), 0, static_cast<gsize>(bytes.size()),
                                       new std::shared_ptr<const SwfMovie>(movie), ReleaseMovie);
}

GstBuffer* SamplesBuffer(const std::vector<std::int16_t>& samples) {
    // The size is in bytes, two per sample; the samples are copied, so the vector may go away once
    // this returns.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, samples.size() * sizeof(std::int16_t), nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), samples.size() * sizeof(std::int16_t));
    return buffer;
}

bool IsCoded(std::uint8_t format) {
    // Formats not listed here are fed or decoded without a GStreamer decoder.
    return format == static_cast<std::uint8_t>(SoundFormat::Mp3) || IsNellymoser(format) ||
           format == static_cast<std::uint8_t>(SoundFormat::Speex);
}

std::optional<CodedChain> CodedChainFor(const SoundShape& shape) {
    // MP3 goes through mpegaudioparse ahead of the decoder; the caps fix only MPEG version 1 and
    // leave the rest to the parser.
    if (shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3)) {
        const char* decoder = Mp3Decoder();
        if (!decoder) return std::nullopt;
        return CodedChain{
            CapsRef::Adopt(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr)),
            {"mpegaudioparse", decoder}};
    }
    if (IsNellymoser(shape.format)) {
        if (!HasFactory("avdec_nellymoser")) return std::nullopt;
        return CodedChain{
            CapsRef::Adopt(gst_caps_new_simple("audio/x-nellymoser", "rate", G_TYPE_INT, SoundRate(shape),
                                               "channels", G_TYPE_INT, 1, nullptr)),
            {"avdec_nellymoser"}};
    }
    if (shape.format == static_cast<std::uint8_t>(SoundFormat::Speex)) {
        if (!HasFactory("speexdec")) return std::nullopt;
        // No parser: each buffer is one frame, and the header rides in the caps from SpeexCaps.
        return CodedChain{SpeexCaps(), {"speexdec"}};
    }
    // Any other format has no coded chain.
    return std::nullopt;
}

void AppendCodedBuffers(const std::shared_ptr<const SwfMovie>& movie, std::uint8_t format,
                        QByteArrayView data, std::int64_t start, int rate, std::int64_t mp3Frames,
                        std::vector<GstBuffer*>& out) {
    // With start negative, as in DecodeCoded, buffers stay untimed. Otherwise at and frames are
    // sample offsets within this data, turned into PTS and duration at rate.
    const auto add = [&](GstBuffer* buffer, std::int64_t at, std::int64_t frames) {
        if (start >= 0) {
            GST_BUFFER_PTS(buffer) = SamplesToTime(start + at, rate);
            GST_BUFFER_DURATION(buffer) = SamplesToTime(frames, rate);
        }
        out.push_back(buffer);
    };
    if (IsNellymoser(format)) {
        // Only whole blocks are cut, up to kNellymoserPieceBlocks per piece: 150 blocks give
        // pieces of 64, 64 and 22.
        const QByteArrayView blocks = NellymoserBlocks(data);
        constexpr qsizetype kPiece = kNellymoserPieceBlocks * qsizetype{kNellymoserBlockBytes};
        for (qsizetype at = 0; at < blocks.size(); at += kPiece) {
            const QByteArrayView piece = blocks.sliced(at, std::min(kPiece, blocks.size() - at));
            const auto samples = [](qsizetype bytes) {
                // Bytes become samples through whole blocks, so a piece of n blocks lasts n times
                // kNellymoserBlockSamples.
                return static_cast<std::int64_t>(bytes) / std::int64_t{kNellymoserBlockBytes} *
                       std::int64_t{kNellymoserBlockSamples};
            };
            add(WrapMovieBytes(movie, piece), samples(at), samples(piece.size()));
        }
    } else if (format == static_cast<std::uint8_t>(SoundFormat::Speex)) {
        std::int64_t at = 0;
        // Each frame is copied into a packet buffer of its own, and the frames are timed back to
        // back at kSpeexFrameSamples each.
        for (const SpeexFrame& frame : SpeexFrames(data)) {
            add(BytesBuffer(SpeexPacket(data, frame)), at, std::int64_t{kSpeexFrameSamples});
            at += std::int64_t{kSpeexFrameSamples};
        }
    } else if (!data.isEmpty()) {
        // Otherwise the data goes whole as one buffer over the movie's bytes, lasting mp3Frames;
        // empty data adds nothing.
        add(WrapMovieBytes(movie, data), 0, mp3Frames);
    }
}

// Each non-null element goes into the bin, even after a failure, so the pipeline holds every
// element made. A null element, such as one whose factory failed, is skipped and makes the result
// false.
bool Chain(gst::WatchedPipeline& pipeline, const std::vector<GstElement*>& elements) {
    GstElement* previous = nullptr;
    bool ok = true;
    for (GstElement* e : elements) {
        if (!e) {
            ok = false;
            continue;
        }
        gst_bin_add(pipeline.bin(), e);
        // Once ok is false no further links are tried, though later elements are still added.
        if (previous && ok && !gst_element_link(previous, e)) ok = false;
        previous = e;
    }
    return ok;
}

// The buffers are built before the pipeline, so a sound with no data costs no pipeline; they are
// untimed (start -1).
std::shared_ptr<DecodedSound> DecodeCoded(const std::shared_ptr<const SwfMovie>& movie,
                                          const SoundShape& shape, const std::vector<QByteArrayView>& pieces,
                                          const std::atomic<bool>& stop) {
    std::optional<CodedChain> coded = CodedChainFor(shape);
    if (!coded) return nullptr;
    std::vector<GstBuffer*> buffers;
    for (const QByteArrayView piece : pieces)
        AppendCodedBuffers(movie, shape.format, piece, -1, 0, 0, buffers);
    if (buffers.empty()) return nullptr;
    gst::WatchedPipeline pipeline;
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    std::vector<GstElement*> elements{src};
    for (const char* name : coded->elements) elements.push_back(gst_element_factory_make(name, nullptr));
    elements.push_back(gst_element_factory_make("audioconvert", nullptr));
    elements.push_back(sink);
    // On failure nothing has been pushed yet, so the buffers are still held here and must be
    // unreffed.
    if (!Chain(pipeline, elements)) {
        for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
        return nullptr;
    }
    // appsrc gets the coded caps. The sink asks for interleaved 16-bit little-endian with rate and
    // channels left free, which audioconvert produces from the decoder's output.
    g_object_set(src, "caps", coded->caps.get(), "format", GST_FORMAT_TIME, nullptr);
    CapsRef outCaps = CapsRef::Adopt(gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved"));
    // With sync off the sink hands over samples as fast as they decode, not at playback speed.
    g_object_set(sink, "caps", outCaps.get(), "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    if (!pipeline.SetState(GST_STATE_PLAYING)) {
        for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
        return nullptr;
    }
    // push_buffer takes each reference, so the buffers are not unreffed here; the end of stream
    // follows the last one.
    for (GstBuffer* buffer : buffers) gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    auto decoded = std::make_shared<DecodedSound>();
    // channels 0 marks that no sample has been used yet; the first usable sample fixes rate and
    // channels.
    decoded->channels = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDecodeLimit;
    // The 100 ms pull timeout lets the loop check stop, failure, the deadline and the cap while it
    // waits.
    while (!stop && !pipeline.News().failed && std::chrono::steady_clock::now() < deadline &&
           decoded->samples.size() < kMaxEventSamples) {
        gst::SampleRef sample =
            gst::SampleRef::Adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND));
        if (!sample) {
            // No sample and end of stream means everything has been decoded; otherwise it waits
            // again.
            if (gst_app_sink_is_eos(GST_APP_SINK(sink))) break;
            continue;
        }
        GstAudioInfo info;
        if (!gst_audio_info_from_caps(&info, gst_sample_get_caps(sample.get()))) continue;
        if (decoded->channels == 0) {
            decoded->rate = GST_AUDIO_INFO_RATE(&info);
            decoded->channels = std::clamp(GST_AUDIO_INFO_CHANNELS(&info), 1, 2);
        }
        // Samples whose channel count differs from the first are skipped.
        if (GST_AUDIO_INFO_CHANNELS(&info) != decoded->channels) continue;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) continue;
        const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
        // The copy stops at the cap: with 100 samples of room left, a 1152-sample buffer adds 100
        // and the loop ends.
        const std::size_t n =
            std::min(map.size / sizeof(std::int16_t), kMaxEventSamples - decoded->samples.size());
        decoded->samples.insert(decoded->samples.end(), s, s + n);
        gst_buffer_unmap(buffer, &map);
    }
    // Null when no usable sample ever arrived.
    if (decoded->channels == 0) return nullptr;
    return decoded;
}

}  // namespace tolvanix::platform::swf::gst_sound
