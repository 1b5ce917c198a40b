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
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf {

namespace {

using gst::BusRef;
using gst::CapsRef;
using gst::ElementRef;
using gst::SampleRef;

// One decoded event sound keeps at most this many samples (32 MiB), and the
// decoded sounds of a movie that nothing plays are dropped beyond four times
// that.
constexpr std::size_t kMaxEventSamples = std::size_t{16} << 20;
constexpr std::size_t kKeptEventSamples = 4 * kMaxEventSamples;
// Stereo frames the mixer gives the sink at a time (23 ms).
constexpr std::size_t kMixChunk = 1024;
// An MP3 event sound that takes longer than this to decode is cut there.
constexpr auto kMp3DecodeLimit = std::chrono::seconds(30);

GstClockTime SamplesToTime(std::int64_t samples, int rate) {
    return gst_util_uint64_scale_int(static_cast<guint64>(std::max<std::int64_t>(samples, 0)), GST_SECOND,
                                     rate);
}

std::int64_t TimeToSamples(gint64 time, int rate) {
    return static_cast<std::int64_t>(
        gst_util_uint64_scale_int(static_cast<guint64>(std::max<gint64>(time, 0)), rate, GST_SECOND));
}

const char* Mp3Decoder() {
    for (const char* name : {"mpg123audiodec", "avdec_mp3"}) {
        gst::FactoryRef factory = gst::FactoryRef::Adopt(gst_element_factory_find(name));
        if (factory) return name;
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

// What a pipeline's bus told: kept by its sync handler, which drops every
// message (nothing then piles up on a bus that no main loop drains).
struct BusNews {
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};
    std::atomic<unsigned> asyncDone{0};
};

GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* news = static_cast<BusNews*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) news->failed = true;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) news->ended = true;
    // Only the pipeline itself posts this on its bus: its elements' go to it.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) ++news->asyncDone;
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// A pipeline with its bus handler; stopped and freed when it goes.
class Pipeline {
  public:
    Pipeline() : pipeline_(ElementRef::Sink(gst_pipeline_new(nullptr))) {
        BusRef bus = BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(bus.get(), OnBusMessage, &news_, nullptr);
    }
    ~Pipeline() {
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        BusRef bus = BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstElement* get() const { return pipeline_.get(); }
    GstBin* bin() const { return GST_BIN(pipeline_.get()); }
    BusNews& News() { return news_; }
    bool SetState(GstState state) {
        return gst_element_set_state(pipeline_.get(), state) != GST_STATE_CHANGE_FAILURE;
    }

  private:
    ElementRef pipeline_;
    BusNews news_;
};

// Makes the factories' elements into the bin and links them in order; the
// sound output comes last. False when one is missing.
bool Chain(Pipeline& pipeline, std::initializer_list<GstElement*> elements) {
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
        // Where each block's samples start: after those of the blocks before
        // it in the same frame.
        int frame = -1;
        std::int64_t at = 0;
        for (const SoundStreamBlock& block : sound_.blocks) {
            if (block.frame != frame) at = clock_.StartOf(block.frame), frame = block.frame;
            blockStarts_.push_back(at);
            at += static_cast<std::int64_t>(StreamBlockFrames(block.data, sound_.head));
        }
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
        const bool mp3 = shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3);
        const char* decoderName = mp3 ? Mp3Decoder() : nullptr;
        if (mp3 && !decoderName) return false;
        pipeline_ = std::make_unique<Pipeline>();
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        GstElement* output = gst::MakeSoundOutput(nullptr);
        CapsRef caps;
        bool linked = false;
        if (mp3) {
            caps = CapsRef::Adopt(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr));
            linked = Chain(*pipeline_, {src, gst_element_factory_make("mpegaudioparse", nullptr),
                                        gst_element_factory_make(decoderName, nullptr), output});
        } else {
            // ADPCM is decoded into 16-bit samples as it is fed.
            const bool eight = IsPcm(shape.format) && !shape.sixteenBit;
            caps = CapsRef::Adopt(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING,
                                                      eight ? "U8" : "S16LE", "layout", G_TYPE_STRING,
                                                      "interleaved", "rate", G_TYPE_INT, clock_.Rate(),
                                                      "channels", G_TYPE_INT, shape.stereo ? 2 : 1, nullptr));
            linked = Chain(*pipeline_, {src, output});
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
        for (;;) {
            const std::size_t b = next_;
            if (b >= sound_.blocks.size()) {
                gst_app_src_end_of_stream(src);
                return;
            }
            next_ = b + 1;
            std::size_t frames = 0;
            if (GstBuffer* buffer = BlockBuffer(b, frames)) {
                GST_BUFFER_PTS(buffer) = SamplesToTime(blockStarts_[b], clock_.Rate());
                GST_BUFFER_DURATION(buffer) = SamplesToTime(static_cast<std::int64_t>(frames), clock_.Rate());
                gst_app_src_push_buffer(src, buffer);
                return;
            }
        }
    }

    GstBuffer* BlockBuffer(std::size_t b, std::size_t& frames) {
        const SoundShape& shape = sound_.head.stream;
        const QByteArrayView data = sound_.blocks[b].data;
        frames = StreamBlockFrames(data, sound_.head);
        switch (static_cast<SoundFormat>(shape.format)) {
            case SoundFormat::Mp3: {
                const QByteArrayView mp3 = StreamBlockMp3(data);
                return mp3.isEmpty() ? nullptr : WrapMovieBytes(movie_, mp3);
            }
            case SoundFormat::Adpcm: {
                std::vector<std::int16_t> samples;
                frames = DecodeAdpcm(data, shape.stereo, frames, samples);
                return samples.empty() ? nullptr : SamplesBuffer(samples);
            }
            default: {
                const std::size_t bytes = frames * (shape.sixteenBit ? 2 : 1) * (shape.stereo ? 2 : 1);
                return bytes == 0 ? nullptr
                                  : WrapMovieBytes(movie_, data.first(static_cast<qsizetype>(bytes)));
            }
        }
    }

    std::shared_ptr<const SwfMovie> movie_;
    const SoundStream& sound_;  // owned by the movie
    StreamClock clock_;
    std::vector<std::int64_t> blockStarts_;
    std::unique_ptr<Pipeline> pipeline_;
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

// --- event sounds ---------------------------------------------------------------

struct DecodeJob {
    EventSound sound;
    std::atomic<bool> done{false};
    std::shared_ptr<const DecodedSound> result;  // set before done
};

// Decodes an MP3 event sound through GStreamer into 16-bit samples of the
// decoder's own rate and channels.
std::shared_ptr<DecodedSound> DecodeMp3(const std::shared_ptr<const SwfMovie>& movie, const EventSound& sound,
                                        const std::atomic<bool>& stop) {
    const QByteArrayView mp3 = EventSoundMp3(sound.data);
    const char* decoderName = Mp3Decoder();
    if (mp3.isEmpty() || !decoderName) return nullptr;
    Pipeline pipeline;
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!Chain(pipeline, {src, gst_element_factory_make("mpegaudioparse", nullptr),
                          gst_element_factory_make(decoderName, nullptr),
                          gst_element_factory_make("audioconvert", nullptr), sink})) {
        return nullptr;
    }
    CapsRef inCaps = CapsRef::Adopt(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr));
    g_object_set(src, "caps", inCaps.get(), "format", GST_FORMAT_TIME, nullptr);
    CapsRef outCaps = CapsRef::Adopt(gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved"));
    g_object_set(sink, "caps", outCaps.get(), "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    if (!pipeline.SetState(GST_STATE_PLAYING)) return nullptr;
    gst_app_src_push_buffer(GST_APP_SRC(src), WrapMovieBytes(movie, mp3));
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    auto decoded = std::make_shared<DecodedSound>();
    decoded->channels = 0;
    const auto deadline = std::chrono::steady_clock::now() + kMp3DecodeLimit;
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
    // The movie says how long the sound is; the decoder's start-up delay and
    // padding are not part of it.
    if (sound.sampleCount > 0)
        decoded->samples.resize(
            std::min(decoded->samples.size(), std::size_t{sound.sampleCount} * decoded->channels));
    return decoded;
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
        std::lock_guard lock(voicesMutex_);
        if (info.syncNoMultiple &&
            std::any_of(voices_.begin(), voices_.end(), [&](const Playing& p) { return p.id == sound.id; })) {
            return;
        }
        voices_.push_back(Playing{sound.id, JobFor(sound), info, nullptr});
    }

    void Stop(std::uint16_t id) {
        std::lock_guard lock(voicesMutex_);
        voices_.erase(
            std::remove_if(voices_.begin(), voices_.end(), [id](const Playing& p) { return p.id == id; }),
            voices_.end());
    }

    void StopAll() {
        std::lock_guard lock(voicesMutex_);
        voices_.clear();
    }

    void Play() {
        playing_ = true;
        if (ok_) pipeline_->SetState(GST_STATE_PLAYING);
    }
    void Pause() {
        playing_ = false;
        if (ok_) pipeline_->SetState(GST_STATE_PAUSED);
    }
    void Follow(bool playing) { playing ? Play() : Pause(); }

  private:
    struct Playing {
        std::uint16_t id;
        std::shared_ptr<DecodeJob> job;
        SoundInfo info;
        std::shared_ptr<Voice> voice;  // made once the job is done
    };

    bool Build() {
        gst::EnsureInitialized();
        pipeline_ = std::make_unique<Pipeline>();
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

    // UI thread, voices locked: the decoding of the sound, shared by every
    // voice of it.
    std::shared_ptr<DecodeJob> JobFor(const EventSound& sound) {
        std::lock_guard lock(jobsMutex_);
        const auto found = jobs_.find(sound.data.data());
        if (found != jobs_.end()) return found->second;
        DropUnusedJobs();
        auto job = std::make_shared<DecodeJob>();
        job->sound = sound;
        jobs_.emplace(sound.data.data(), job);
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
            const EventSound& sound = job->sound;
            if (sound.shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3))
                job->result = DecodeMp3(movie_, sound, stop_);
            else
                job->result = DecodeEventSound(sound, kMaxEventSamples / (sound.shape.stereo ? 2 : 1));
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
        {
            std::lock_guard lock(voicesMutex_);
            for (auto it = voices_.begin(); it != voices_.end();) {
                if (!it->voice && it->job->done) {
                    if (!it->job->result) {
                        it = voices_.erase(it);
                        continue;
                    }
                    it->voice = std::make_shared<Voice>(it->id, it->job->result, it->info);
                }
                if (it->voice && !it->voice->Mix(out, kMixChunk)) {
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
    std::unique_ptr<Pipeline> pipeline_;
    bool ok_ = false;
    bool playing_ = false;
    std::uint64_t mixed_ = 0;  // streaming thread

    std::mutex voicesMutex_;
    std::vector<Playing> voices_;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::unordered_map<const char*, std::shared_ptr<DecodeJob>> jobs_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// --- the player -----------------------------------------------------------------

class GstSoundPlayer final : public ISwfSoundPlayer {
  public:
    explicit GstSoundPlayer(std::shared_ptr<const SwfMovie> movie) : movie_(std::move(movie)) {
        if (movie_->StreamSound() && IsPlayable(movie_->StreamSound()->head.stream.format))
            stream_ = std::make_unique<StreamPart>(movie_);
    }

    std::optional<int> ClockFrame() override { return stream_ ? stream_->HeardFrame() : std::nullopt; }

    void Play(int frame) override {
        playing_ = true;
        if (stream_) stream_->Play(frame);
        if (events_) events_->Play();
    }
    void Pause() override {
        playing_ = false;
        if (stream_) stream_->Pause();
        if (events_) events_->Pause();
    }
    void Seek(int frame) override {
        if (stream_) stream_->Seek(frame);
    }
    void StartSound(const EventSound& sound, const SoundInfo& info) override {
        if (!IsPlayable(sound.shape.format)) return;
        if (!events_) {
            events_ = std::make_unique<EventPart>(movie_);
            events_->Follow(playing_);
        }
        events_->Start(sound, info);
    }
    void StopSound(std::uint16_t id) override {
        if (events_) events_->Stop(id);
    }
    void StopAllSounds() override {
        if (events_) events_->StopAll();
    }

  private:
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
