#include "platform/flash/swf_sound_gst.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/flash/swf_sound_speex.h"
#include "platform/media/gst_bus_watch.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf {

namespace {

using gst::CapsRef;
using gst::SampleRef;
using gst::WatchedPipeline;

// One decoded event sound keeps at most this many samples (32 MiB), and the
// decoded sounds of a movie that nothing plays are dropped beyond four times
// that.
constexpr std::size_t kMaxEventSamples = std::size_t{16} << 20;
constexpr std::size_t kKeptEventSamples = 4 * kMaxEventSamples;
// Stereo frames the mixer gives the sink at a time (23 ms).
constexpr std::size_t kMixChunk = 1024;
// A sound that takes longer than this to decode is cut there.
constexpr auto kDecodeLimit = std::chrono::seconds(30);
// Nellymoser goes to its decoder in pieces of so many blocks.
constexpr qsizetype kNellymoserPieceBlocks = 64;

GstClockTime SamplesToTime(std::int64_t samples, int rate) {
    return gst_util_uint64_scale_int(static_cast<guint64>(std::max<std::int64_t>(samples, 0)), GST_SECOND,
                                     rate);
}

std::int64_t TimeToSamples(gint64 time, int rate) {
    return static_cast<std::int64_t>(
        gst_util_uint64_scale_int(static_cast<guint64>(std::max<gint64>(time, 0)), rate, GST_SECOND));
}

bool HasFactory(const char* name) {
    return static_cast<bool>(gst::FactoryRef::Adopt(gst_element_factory_find(name)));
}

const char* Mp3Decoder() {
    for (const char* name : {"mpg123audiodec", "avdec_mp3"}) {
        if (HasFactory(name)) return name;
    }
    return nullptr;
}

void ReleaseMovie(gpointer data) {
    delete static_cast<std::shared_ptr<const SwfMovie>*>(data);
}

// A buffer over bytes of the movie, which it keeps alive.
GstBuffer* WrapMovieBytes(const std::shared_ptr<const SwfMovie>& movie, QByteArrayView bytes) {
    return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<char*>(bytes.data()),
                                       static_cast<gsize>(bytes.size()), 0, static_cast<gsize>(bytes.size()),
                                       new std::shared_ptr<const SwfMovie>(movie), ReleaseMovie);
}

GstBuffer* SamplesBuffer(const std::vector<std::int16_t>& samples) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, samples.size() * sizeof(std::int16_t), nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), samples.size() * sizeof(std::int16_t));
    return buffer;
}

GstBuffer* BytesBuffer(const QByteArray& bytes) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(bytes.size()), nullptr);
    gst_buffer_fill(buffer, 0, bytes.constData(), static_cast<gsize>(bytes.size()));
    return buffer;
}

// --- sound that GStreamer decodes -------------------------------------------------

bool IsCoded(std::uint8_t format) {
    return format == static_cast<std::uint8_t>(SoundFormat::Mp3) || IsNellymoser(format) ||
           format == static_cast<std::uint8_t>(SoundFormat::Speex);
}

// Speex data with the stream header that its decoder reads first, which a
// movie does not carry.
CapsRef SpeexCaps() {
    GstCaps* caps = gst_caps_new_simple("audio/x-speex", "rate", G_TYPE_INT, kSpeexRate, "channels",
                                        G_TYPE_INT, 1, nullptr);
    GValue headers = G_VALUE_INIT;
    g_value_init(&headers, GST_TYPE_ARRAY);
    for (const QByteArray& packet : {SpeexHeaderPacket(), SpeexCommentPacket()}) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, GST_TYPE_BUFFER);
        GstBuffer* buffer = BytesBuffer(packet);
        gst_value_set_buffer(&value, buffer);
        gst_buffer_unref(buffer);
        gst_value_array_append_and_take_value(&headers, &value);
    }
    gst_structure_take_value(gst_caps_get_structure(caps, 0), "streamheader", &headers);
    return CapsRef::Adopt(caps);
}

// The caps of a coded sound's data and the elements (parser, decoder) it
// goes through; none when this system has no decoder for it.
struct CodedChain {
    CapsRef caps;
    std::vector<const char*> elements;
};

std::optional<CodedChain> CodedChainFor(const SoundShape& shape) {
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
        return CodedChain{SpeexCaps(), {"speexdec"}};
    }
    return std::nullopt;
}

// A coded sound's data as its decoder's buffers: MP3 at once, Nellymoser in
// pieces of whole blocks, Speex a frame a buffer (its header says one frame
// a packet). With start not negative they are timed from that sample at
// rate, an MP3 one lasting mp3Frames.
void AppendCodedBuffers(const std::shared_ptr<const SwfMovie>& movie, std::uint8_t format,
                        QByteArrayView data, std::int64_t start, int rate, std::int64_t mp3Frames,
                        std::vector<GstBuffer*>& out) {
    const auto add = [&](GstBuffer* buffer, std::int64_t at, std::int64_t frames) {
        if (start >= 0) {
            GST_BUFFER_PTS(buffer) = SamplesToTime(start + at, rate);
            GST_BUFFER_DURATION(buffer) = SamplesToTime(frames, rate);
        }
        out.push_back(buffer);
    };
    if (IsNellymoser(format)) {
        const QByteArrayView blocks = NellymoserBlocks(data);
        constexpr qsizetype kPiece = kNellymoserPieceBlocks * qsizetype{kNellymoserBlockBytes};
        for (qsizetype at = 0; at < blocks.size(); at += kPiece) {
            const QByteArrayView piece = blocks.sliced(at, std::min(kPiece, blocks.size() - at));
            const auto samples = [](qsizetype bytes) {
                return static_cast<std::int64_t>(bytes) / std::int64_t{kNellymoserBlockBytes} *
                       std::int64_t{kNellymoserBlockSamples};
            };
            add(WrapMovieBytes(movie, piece), samples(at), samples(piece.size()));
        }
    } else if (format == static_cast<std::uint8_t>(SoundFormat::Speex)) {
        std::int64_t at = 0;
        for (const SpeexFrame& frame : SpeexFrames(data)) {
            add(BytesBuffer(SpeexPacket(data, frame)), at, std::int64_t{kSpeexFrameSamples});
            at += std::int64_t{kSpeexFrameSamples};
        }
    } else if (!data.isEmpty()) {
        add(WrapMovieBytes(movie, data), 0, mp3Frames);
    }
}

// Puts the elements into the bin and links them in order. False when one is
// missing.
bool Chain(WatchedPipeline& pipeline, const std::vector<GstElement*>& elements) {
    GstElement* previous = nullptr;
    bool ok = true;
    for (GstElement* e : elements) {
        if (!e) {
            ok = false;
            continue;
        }
        gst_bin_add(pipeline.bin(), e);
        if (previous && ok && !gst_element_link(previous, e)) ok = false;
        previous = e;
    }
    return ok;
}

// --- stream sound ---------------------------------------------------------------

class StreamPart {
  public:
    StreamPart(std::shared_ptr<const SwfMovie> movie)
        : movie_(std::move(movie)),
          sound_(*movie_->StreamSound()),
          clock_(sound_, movie_->Main().FrameCount(), movie_->FrameRate()) {
        ok_ = Build();
    }

    ~StreamPart() { pipeline_.reset(); }

    std::optional<int> HeardFrame() {
        if (!ok_ || pipeline_->News().failed) return std::nullopt;
        if (runOut_) return std::nullopt;
        if (seekPending_) {
            if (pipeline_->News().asyncDone == asyncAtSeek_) return target_;
            seekPending_ = false;
        }
        // Every block has been heard.
        if (pipeline_->News().ended) return std::nullopt;
        gint64 position = 0;
        if (!gst_element_query_position(pipeline_->get(), GST_FORMAT_TIME, &position)) return target_;
        const std::int64_t sample = TimeToSamples(position, clock_.Rate());
        if (sample >= clock_.End()) return std::nullopt;
        return clock_.FrameAt(sample);
    }

    void Play(int frame) {
        if (!ok_) return;
        if (!started_) {
            started_ = true;
            pipeline_->SetState(GST_STATE_PAUSED);
            if (frame != 0) SeekTo(frame);
        } else if (Away(frame)) {
            SeekTo(frame);
        }
        if (!runOut_) pipeline_->SetState(GST_STATE_PLAYING);
        playing_ = true;
    }

    void Pause() {
        if (!ok_ || !started_) return;
        pipeline_->SetState(GST_STATE_PAUSED);
        playing_ = false;
    }

    void Seek(int frame) {
        if (!ok_) return;
        if (!started_) {
            // Not started yet: the next Play starts there.
            started_ = true;
            pipeline_->SetState(GST_STATE_PAUSED);
            SeekTo(frame);
            return;
        }
        if (Away(frame)) {
            SeekTo(frame);
            if (playing_ && !runOut_) pipeline_->SetState(GST_STATE_PLAYING);
        }
    }

  private:
    // The sound is not where the frame's is (a frame either way is where it is).
    bool Away(int frame) {
        const std::optional<int> heard = HeardFrame();
        return !heard || std::abs(*heard - frame) > 1;
    }

    void SeekTo(int frame) {
        target_ = frame;
        const std::int64_t start = clock_.StartOf(frame);
        if (start >= clock_.End()) {
            // Past the sound's end: silent, and the timeline runs on its timer.
            runOut_ = true;
            pipeline_->SetState(GST_STATE_PAUSED);
            return;
        }
        runOut_ = false;
        pipeline_->News().ended = false;
        seekBlock_ = clock_.FirstBlockFrom(frame);
        asyncAtSeek_ = pipeline_->News().asyncDone;
        seekPending_ = true;
        if (!gst_element_seek(pipeline_->get(), 1.0, GST_FORMAT_TIME,
                              static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              GST_SEEK_TYPE_SET, static_cast<gint64>(SamplesToTime(start, clock_.Rate())),
                              GST_SEEK_TYPE_SET,
                              static_cast<gint64>(SamplesToTime(clock_.End(), clock_.Rate())))) {
            seekPending_ = false;
        }
    }

    bool Build() {
        gst::EnsureInitialized();
        const SoundShape& shape = sound_.head.stream;
        if (!IsPlayable(shape.format) || sound_.blocks.empty() || clock_.Rate() <= 0) return false;
        std::optional<CodedChain> coded;
        if (IsCoded(shape.format) && !(coded = CodedChainFor(shape))) return false;
        pipeline_ = std::make_unique<WatchedPipeline>();
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        CapsRef caps;
        bool linked = false;
        if (coded) {
            caps = std::move(coded->caps);
            std::vector<GstElement*> elements{src};
            for (const char* name : coded->elements)
                elements.push_back(gst_element_factory_make(name, nullptr));
            elements.push_back(gst::MakeSoundOutput(nullptr));
            linked = Chain(*pipeline_, elements);
        } else {
            // ADPCM is decoded into 16-bit samples as it is fed.
            const bool eight = IsPcm(shape.format) && !shape.sixteenBit;
            caps = CapsRef::Adopt(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING,
                                                      eight ? "U8" : "S16LE", "layout", G_TYPE_STRING,
                                                      "interleaved", "rate", G_TYPE_INT, clock_.Rate(),
                                                      "channels", G_TYPE_INT, shape.stereo ? 2 : 1, nullptr));
            linked = Chain(*pipeline_, {src, gst::MakeSoundOutput(nullptr)});
        }
        if (!linked || !src) return false;
        g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, "stream-type",
                     GST_APP_STREAM_TYPE_SEEKABLE, "block", FALSE, "max-bytes", guint64{64 * 1024}, nullptr);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = [](GstAppSrc* s, guint, gpointer self) {
            static_cast<StreamPart*>(self)->Feed(s);
        };
        callbacks.seek_data = [](GstAppSrc*, guint64, gpointer self) -> gboolean {
            auto* part = static_cast<StreamPart*>(self);
            part->next_ = part->seekBlock_.load();
            return TRUE;
        };
        gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, this, nullptr);
        return true;
    }

    // Streaming thread: the next block that holds sound into the source (the
    // source waits for ever on a need that brings nothing), or the end.
    void Feed(GstAppSrc* src) {
        std::vector<GstBuffer*> buffers;
        while (buffers.empty()) {
            const std::size_t b = next_;
            if (b >= sound_.blocks.size()) {
                gst_app_src_end_of_stream(src);
                return;
            }
            next_ = b + 1;
            BlockBuffers(b, buffers);
        }
        for (GstBuffer* buffer : buffers) gst_app_src_push_buffer(src, buffer);
    }

    void BlockBuffers(std::size_t b, std::vector<GstBuffer*>& out) {
        const SoundShape& shape = sound_.head.stream;
        const QByteArrayView data = sound_.blocks[b].data;
        const std::int64_t start = clock_.BlockStart(b);
        std::int64_t frames = clock_.BlockSamples(b);
        GstBuffer* buffer = nullptr;
        switch (static_cast<SoundFormat>(shape.format)) {
            case SoundFormat::Mp3:
                AppendCodedBuffers(movie_, shape.format, StreamBlockMp3(data), start, clock_.Rate(), frames,
                                   out);
                return;
            case SoundFormat::Adpcm: {
                std::vector<std::int16_t> samples;
                frames = static_cast<std::int64_t>(
                    DecodeAdpcm(data, shape.stereo, static_cast<std::size_t>(frames), samples));
                if (!samples.empty()) buffer = SamplesBuffer(samples);
                break;
            }
            case SoundFormat::PcmNative:
            case SoundFormat::PcmLittle: {
                const std::int64_t bytes = frames * (shape.sixteenBit ? 2 : 1) * (shape.stereo ? 2 : 1);
                if (bytes > 0) buffer = WrapMovieBytes(movie_, data.first(static_cast<qsizetype>(bytes)));
                break;
            }
            default:
                AppendCodedBuffers(movie_, shape.format, data, start, clock_.Rate(), frames, out);
                return;
        }
        if (!buffer) return;
        GST_BUFFER_PTS(buffer) = SamplesToTime(start, clock_.Rate());
        GST_BUFFER_DURATION(buffer) = SamplesToTime(frames, clock_.Rate());
        out.push_back(buffer);
    }

    std::shared_ptr<const SwfMovie> movie_;
    const SoundStream& sound_;  // owned by the movie
    StreamClock clock_;
    std::unique_ptr<WatchedPipeline> pipeline_;
    bool ok_ = false;
    bool started_ = false;
    bool playing_ = false;
    bool runOut_ = false;
    bool seekPending_ = false;
    unsigned asyncAtSeek_ = 0;
    int target_ = 0;
    std::atomic<std::size_t> next_{0};  // streaming thread
    std::atomic<std::size_t> seekBlock_{0};
};

// --- event sounds and the stream sounds of sprites -----------------------------

// A sound to decode once: an event sound, or a sprite's whole stream sound
// laid out on its timeline (clock).
struct DecodeJob {
    EventSound sound;
    const Timeline* sprite = nullptr;
    std::unique_ptr<StreamClock> clock;
    std::atomic<bool> done{false};
    std::shared_ptr<const DecodedSound> result;  // set before done
};

// Decodes coded sound data, piece by piece in order, through GStreamer into
// 16-bit samples of the decoder's own rate and channels.
std::shared_ptr<DecodedSound> DecodeCoded(const std::shared_ptr<const SwfMovie>& movie,
                                          const SoundShape& shape, const std::vector<QByteArrayView>& pieces,
                                          const std::atomic<bool>& stop) {
    std::optional<CodedChain> coded = CodedChainFor(shape);
    if (!coded) return nullptr;
    std::vector<GstBuffer*> buffers;
    for (const QByteArrayView piece : pieces)
        AppendCodedBuffers(movie, shape.format, piece, -1, 0, 0, buffers);
    if (buffers.empty()) return nullptr;
    WatchedPipeline pipeline;
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    std::vector<GstElement*> elements{src};
    for (const char* name : coded->elements) elements.push_back(gst_element_factory_make(name, nullptr));
    elements.push_back(gst_element_factory_make("audioconvert", nullptr));
    elements.push_back(sink);
    if (!Chain(pipeline, elements)) {
        for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
        return nullptr;
    }
    g_object_set(src, "caps", coded->caps.get(), "format", GST_FORMAT_TIME, nullptr);
    CapsRef outCaps = CapsRef::Adopt(gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved"));
    g_object_set(sink, "caps", outCaps.get(), "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    if (!pipeline.SetState(GST_STATE_PLAYING)) {
        for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
        return nullptr;
    }
    for (GstBuffer* buffer : buffers) gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    auto decoded = std::make_shared<DecodedSound>();
    decoded->channels = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDecodeLimit;
    while (!stop && !pipeline.News().failed && std::chrono::steady_clock::now() < deadline &&
           decoded->samples.size() < kMaxEventSamples) {
        SampleRef sample =
            SampleRef::Adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND));
        if (!sample) {
            if (gst_app_sink_is_eos(GST_APP_SINK(sink))) break;
            continue;
        }
        GstAudioInfo info;
        if (!gst_audio_info_from_caps(&info, gst_sample_get_caps(sample.get()))) continue;
        if (decoded->channels == 0) {
            decoded->rate = GST_AUDIO_INFO_RATE(&info);
            decoded->channels = std::clamp(GST_AUDIO_INFO_CHANNELS(&info), 1, 2);
        }
        if (GST_AUDIO_INFO_CHANNELS(&info) != decoded->channels) continue;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) continue;
        const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
        const std::size_t n =
            std::min(map.size / sizeof(std::int16_t), kMaxEventSamples - decoded->samples.size());
        decoded->samples.insert(decoded->samples.end(), s, s + n);
        gst_buffer_unmap(buffer, &map);
    }
    if (decoded->channels == 0) return nullptr;
    return decoded;
}

std::shared_ptr<const DecodedSound> DecodeEvent(const std::shared_ptr<const SwfMovie>& movie,
                                                const EventSound& sound, const std::atomic<bool>& stop) {
    if (!IsCoded(sound.shape.format))
        return DecodeEventSound(sound, kMaxEventSamples / (sound.shape.stereo ? 2 : 1));
    const bool mp3 = sound.shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3);
    auto decoded = DecodeCoded(movie, sound.shape, {mp3 ? EventSoundMp3(sound.data) : sound.data}, stop);
    // The movie says how long the sound is; the decoder's start-up delay and
    // padding are not part of it.
    if (decoded && sound.sampleCount > 0) {
        decoded->samples.resize(
            std::min(decoded->samples.size(), std::size_t{sound.sampleCount} * decoded->channels));
    }
    return decoded;
}

// A sprite's stream sound as one sound: each block's samples where the
// sprite's timeline hears them, silence where no block is.
std::shared_ptr<const DecodedSound> DecodeSpriteStream(const std::shared_ptr<const SwfMovie>& movie,
                                                       const SoundStream& stream, const StreamClock& clock,
                                                       const std::atomic<bool>& stop) {
    const SoundShape& shape = stream.head.stream;
    std::vector<std::int16_t> run;  // the blocks' samples one after another
    std::vector<std::int64_t> counts;
    int rate = clock.Rate(), channels = SoundChannels(shape);
    if (IsCoded(shape.format)) {
        const bool mp3 = shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3);
        std::vector<QByteArrayView> pieces;
        for (const SoundStreamBlock& block : stream.blocks)
            pieces.push_back(mp3 ? StreamBlockMp3(block.data) : block.data);
        auto decoded = DecodeCoded(movie, shape, pieces, stop);
        if (!decoded) return nullptr;
        run = std::move(decoded->samples);
        rate = decoded->rate;
        channels = decoded->channels;
        for (std::size_t b = 0; b < stream.blocks.size(); ++b)
            counts.push_back(clock.BlockSamples(b) * rate / std::max(clock.Rate(), 1));
    } else {
        for (std::size_t b = 0; b < stream.blocks.size() && run.size() < kMaxEventSamples; ++b) {
            const QByteArrayView data = stream.blocks[b].data;
            const auto want = std::min(static_cast<std::size_t>(clock.BlockSamples(b)),
                                       (kMaxEventSamples - run.size()) / static_cast<std::size_t>(channels));
            counts.push_back(
                static_cast<std::int64_t>(shape.format == static_cast<std::uint8_t>(SoundFormat::Adpcm)
                                              ? DecodeAdpcm(data, shape.stereo, want, run)
                                              : DecodePcm(data, shape, want, run)));
        }
    }
    if (rate <= 0 || clock.Rate() <= 0) return nullptr;
    auto laid = std::make_shared<DecodedSound>();
    laid->rate = rate;
    laid->channels = channels;
    const auto perChannel = static_cast<std::int64_t>(kMaxEventSamples) / channels;
    const std::int64_t length = std::min(perChannel, clock.End() * rate / clock.Rate());
    laid->samples.assign(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) * channels, 0);
    std::int64_t from = 0;
    const auto runFrames = static_cast<std::int64_t>(run.size()) / channels;
    for (std::size_t b = 0; b < counts.size() && from < runFrames; ++b) {
        const std::int64_t at = clock.BlockStart(b) * rate / clock.Rate();
        const std::int64_t n = std::min({counts[b], runFrames - from, length - at});
        if (at >= 0 && n > 0) {
            std::copy_n(run.begin() + from * channels, n * channels, laid->samples.begin() + at * channels);
        }
        from += counts[b];
    }
    return laid;
}

class EventPart {
  public:
    explicit EventPart(std::shared_ptr<const SwfMovie> movie) : movie_(std::move(movie)) { ok_ = Build(); }

    ~EventPart() {
        {
            std::lock_guard lock(jobsMutex_);
            stop_ = true;
        }
        jobsReady_.notify_all();
        if (worker_.joinable()) worker_.join();
        pipeline_.reset();
    }

    void Start(const EventSound& sound, const SoundInfo& info) {
        if (!ok_ || !IsPlayable(sound.shape.format)) return;
        {
            std::lock_guard lock(voicesMutex_);
            if (info.syncNoMultiple && std::any_of(voices_.begin(), voices_.end(), [&](const Playing& p) {
                    return p.clip == 0 && p.id == sound.id;
                })) {
                return;
            }
            if (Full()) return;
            voices_.push_back(Playing{sound.id, JobFor(sound), info, nullptr, 0, 0});
        }
        UpdateState();
    }

    void Stop(std::uint16_t id) {
        std::lock_guard lock(voicesMutex_);
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                     [id](const Playing& p) { return p.clip == 0 && p.id == id; }),
                      voices_.end());
    }

    void StopAll() {
        {
            std::lock_guard lock(voicesMutex_);
            voices_.clear();
        }
        UpdateState();
    }

    void PlayClip(std::uint64_t key, const Timeline& sprite, int frame) {
        if (!ok_ || !sprite.streamSound) return;
        {
            std::lock_guard lock(voicesMutex_);
            const auto it = std::find_if(voices_.begin(), voices_.end(),
                                         [key](const Playing& p) { return p.clip == key; });
            if (it != voices_.end()) {
                // The sprite moves on: so does its sound, which starts where
                // the sprite is once it has been decoded.
                if (frame == it->frame || frame == it->frame + 1) {
                    it->frame = frame;
                    if (!it->voice) it->info.inPoint = InPoint(*it->job, frame);
                    return;
                }
                voices_.erase(it);
            }
            if (!Full()) {
                std::shared_ptr<DecodeJob> job = JobFor(sprite);
                SoundInfo info;
                info.inPoint = InPoint(*job, frame);
                voices_.push_back(Playing{0, std::move(job), std::move(info), nullptr, key, frame});
            }
        }
        UpdateState();
    }

    void StopClip(std::uint64_t key) {
        {
            std::lock_guard lock(voicesMutex_);
            voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                         [key](const Playing& p) { return p.clip == key; }),
                          voices_.end());
        }
        UpdateState();
    }

    // The main timeline runs or halts: event sounds play or are held.
    void Follow(bool playing) {
        playing_ = playing;
        UpdateState();
    }

  private:
    struct Playing {
        std::uint16_t id = 0;
        std::shared_ptr<DecodeJob> job;
        SoundInfo info;
        std::shared_ptr<Voice> voice;  // made once the job is done
        std::uint64_t clip = 0;        // a sprite's stream sound: its key
        int frame = 0;                 // and the sprite's frame told last
    };

    bool Build() {
        gst::EnsureInitialized();
        pipeline_ = std::make_unique<WatchedPipeline>();
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        if (!Chain(*pipeline_, {src, gst::MakeSoundOutput(nullptr)})) return false;
        CapsRef caps = CapsRef::Adopt(gst_caps_new_simple(
            "audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING, "interleaved", "rate",
            G_TYPE_INT, kMixRate, "channels", G_TYPE_INT, 2, nullptr));
        g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes",
                     guint64{kMixChunk * 2 * sizeof(float) * 2}, nullptr);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = [](GstAppSrc* s, guint, gpointer self) {
            static_cast<EventPart*>(self)->Mix(s);
        };
        gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, this, nullptr);
        return true;
    }

    // Where a sprite's frame lies in its sound, in the 44.1 kHz samples of a
    // sound info.
    static std::uint32_t InPoint(const DecodeJob& job, int frame) {
        const std::int64_t at = job.clock->StartOf(frame) * kMixRate / std::max(job.clock->Rate(), 1);
        return static_cast<std::uint32_t>(std::min<std::int64_t>(at, UINT32_MAX));
    }

    // Voices locked.
    bool Full() const { return voices_.size() >= static_cast<std::size_t>(movie_->Limits().maxSoundVoices); }

    // UI thread: the output runs while the main timeline does, or while a
    // sprite's sound plays (sprites move on when the main timeline halts).
    void UpdateState() {
        if (!ok_) return;
        bool run = playing_;
        {
            std::lock_guard lock(voicesMutex_);
            run = run || std::any_of(voices_.begin(), voices_.end(), [](const Playing& p) {
                      return p.clip != 0 && !(p.voice && p.voice->Done());
                  });
        }
        if (running_ == run) return;
        running_ = run;
        pipeline_->SetState(run ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    }

    // UI thread, voices locked: the decoding of the sound, shared by every
    // voice of it.
    std::shared_ptr<DecodeJob> JobFor(const EventSound& sound) {
        return FindOrQueue({sound.data.data(), false}, [&](DecodeJob& job) { job.sound = sound; });
    }
    std::shared_ptr<DecodeJob> JobFor(const Timeline& sprite) {
        return FindOrQueue({&sprite, true}, [&](DecodeJob& job) {
            job.sprite = &sprite;
            job.clock =
                std::make_unique<StreamClock>(*sprite.streamSound, sprite.FrameCount(), movie_->FrameRate());
        });
    }

    using JobKey = std::pair<const void*, bool>;  // the sound's bytes, or a sprite's timeline

    template <typename Fill>
    std::shared_ptr<DecodeJob> FindOrQueue(JobKey key, Fill fill) {
        std::lock_guard lock(jobsMutex_);
        const auto found = jobs_.find(key);
        if (found != jobs_.end()) return found->second;
        DropUnusedJobs();
        auto job = std::make_shared<DecodeJob>();
        fill(*job);
        jobs_.emplace(key, job);
        queue_.push_back(job);
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        jobsReady_.notify_all();
        return job;
    }

    void DropUnusedJobs() {
        std::size_t kept = 0;
        for (const auto& [key, job] : jobs_) {
            if (job->done && job->result) kept += job->result->samples.size();
        }
        if (kept <= kKeptEventSamples) return;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            // Held by the table alone: no voice plays it and it is not queued.
            if (it->second.use_count() == 1 && it->second->done)
                it = jobs_.erase(it);
            else
                ++it;
        }
    }

    // Worker thread.
    void Work() {
        for (;;) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock lock(jobsMutex_);
                jobsReady_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            if (job->sprite)
                job->result = DecodeSpriteStream(movie_, *job->sprite->streamSound, *job->clock, stop_);
            else
                job->result = DecodeEvent(movie_, job->sound, stop_);
            job->done = true;
        }
    }

    // Streaming thread: one chunk of every voice that plays.
    void Mix(GstAppSrc* src) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kMixChunk * 2 * sizeof(float), nullptr);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            return;
        }
        auto* out = reinterpret_cast<float*>(map.data);
        std::fill(out, out + kMixChunk * 2, 0.0f);
        const bool playing = playing_;
        {
            std::lock_guard lock(voicesMutex_);
            for (auto it = voices_.begin(); it != voices_.end();) {
                // A sprite's sound stays told until its sprite stops, even
                // once it has played out or failed to decode.
                const bool clip = it->clip != 0;
                if (!clip && !playing) {
                    ++it;
                    continue;
                }
                if (!it->voice && it->job->done && it->job->result)
                    it->voice = std::make_shared<Voice>(it->id, it->job->result, it->info);
                const bool failed = it->job->done && !it->job->result;
                const bool over = failed || (it->voice && !it->voice->Mix(out, kMixChunk));
                if (over && !clip) {
                    it = voices_.erase(it);
                    continue;
                }
                ++it;
            }
        }
        // Sounds laid over one another may pass full scale.
        for (std::size_t i = 0; i < kMixChunk * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = SamplesToTime(static_cast<std::int64_t>(mixed_), kMixRate);
        GST_BUFFER_DURATION(buffer) = SamplesToTime(kMixChunk, kMixRate);
        mixed_ += kMixChunk;
        gst_app_src_push_buffer(src, buffer);
    }

    std::shared_ptr<const SwfMovie> movie_;
    std::unique_ptr<WatchedPipeline> pipeline_;
    bool ok_ = false;
    std::atomic<bool> playing_{false};
    std::optional<bool> running_;  // UI thread
    std::uint64_t mixed_ = 0;      // streaming thread

    std::mutex voicesMutex_;
    std::vector<Playing> voices_;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::map<JobKey, std::shared_ptr<DecodeJob>> jobs_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// --- the player -----------------------------------------------------------------

// Loads the decoders of the movie's Nellymoser and Speex sounds before its
// timeline runs: loading a decoder's plugin (a large one for Nellymoser)
// holds GStreamer up for a moment, which would otherwise cut into the first
// such sound.
void LoadDecoders(const SwfMovie& movie) {
    bool nellymoser = false, speex = false;
    for (const std::uint8_t format : SpriteAndEventSoundFormats(movie)) {
        nellymoser = nellymoser || IsNellymoser(format);
        speex = speex || format == static_cast<std::uint8_t>(SoundFormat::Speex);
    }
    for (const char* name : {nellymoser ? "avdec_nellymoser" : nullptr, speex ? "speexdec" : nullptr}) {
        if (!name) continue;
        gst::FactoryRef factory = gst::FactoryRef::Adopt(gst_element_factory_find(name));
        if (!factory) continue;
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())))
            gst_object_unref(loaded);
    }
}

class GstSoundPlayer final : public ISwfSoundPlayer {
  public:
    explicit GstSoundPlayer(std::shared_ptr<const SwfMovie> movie) : movie_(std::move(movie)) {
        gst::EnsureInitialized();
        LoadDecoders(*movie_);
        if (movie_->StreamSound() && IsPlayable(movie_->StreamSound()->head.stream.format))
            stream_ = std::make_unique<StreamPart>(movie_);
    }

    std::optional<int> ClockFrame() override { return stream_ ? stream_->HeardFrame() : std::nullopt; }

    void Play(int frame) override {
        playing_ = true;
        if (stream_) stream_->Play(frame);
        if (events_) events_->Follow(true);
    }
    void Pause() override {
        playing_ = false;
        if (stream_) stream_->Pause();
        if (events_) events_->Follow(false);
    }
    void Seek(int frame) override {
        if (stream_) stream_->Seek(frame);
    }
    void StartSound(const EventSound& sound, const SoundInfo& info) override {
        if (!IsPlayable(sound.shape.format)) return;
        Events().Start(sound, info);
    }
    void StopSound(std::uint16_t id) override {
        if (events_) events_->Stop(id);
    }
    void StopAllSounds() override {
        if (events_) events_->StopAll();
    }
    void ClipSoundAt(std::uint64_t key, const Timeline& sprite, int frame) override {
        Events().PlayClip(key, sprite, frame);
    }
    void StopClipSound(std::uint64_t key) override {
        if (events_) events_->StopClip(key);
    }

  private:
    EventPart& Events() {
        if (!events_) {
            events_ = std::make_unique<EventPart>(movie_);
            events_->Follow(playing_);
        }
        return *events_;
    }

    std::shared_ptr<const SwfMovie> movie_;
    std::unique_ptr<StreamPart> stream_;
    std::unique_ptr<EventPart> events_;
    bool playing_ = false;
};

}  // namespace

std::unique_ptr<ISwfSoundPlayer> MakeGstSoundPlayer(std::shared_ptr<const SwfMovie> movie) {
    return std::make_unique<GstSoundPlayer>(std::move(movie));
}

}  // namespace tolvanix::platform::swf
