/*
 * Mixes a movie's event sounds and its sprites' stream sounds into one stereo float stream that an
 * appsrc feeds to the sound output. The UI thread adds and removes Playing entries under
 * voicesMutex_. Each entry shares a DecodeJob that FindOrQueue finds or queues, so each sound is
 * decoded once on the worker thread that Work runs. Mix, called from appsrc's need-data on the
 * streaming thread, makes a Voice once its job is done and adds a chunk of every voice.
 * UpdateState pauses the pipeline when neither the main timeline nor a sprite's sound needs it.
 */
#include "platform/flash/swf_sound_gst_event.h"

#include <algorithm>

#include "platform/flash/swf_sound_clock.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_gst_coded.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf::gst_sound {

using gst::CapsRef;
using gst::WatchedPipeline;

// A sound to decode once: an event sound, or a sprite's whole stream sound
// laid out on its timeline (clock).
struct DecodeJob {
    // Used only when sprite is null.
    EventSound sound;
    // Work tells the two kinds of job apart by this pointer.
    const Timeline* sprite = nullptr;
    // Lays the sprite's blocks out in samples at the stream's rate; JobFor(Timeline) makes it.
    std::unique_ptr<StreamClock> clock;
    // Written by the worker after result, and readers look at result only once this is true.
    std::atomic<bool> done{false};
    // Still null after done when the sound could not be decoded; voices of it then end.
    std::shared_ptr<const DecodedSound> result;  // set before done
};

namespace {

// The decoded sounds of a movie that nothing plays are dropped beyond this
// many samples.
constexpr std::size_t kKeptEventSamples = 4 * kMaxEventSamples;
// Stereo frames the mixer gives the sink at a time (23 ms).
constexpr std::size_t kMixChunk = 1024;

std::shared_ptr<const DecodedSound> DecodeEvent(const std::shared_ptr<const SwfMovie>& movie,
                                                const EventSound& sound, const std::atomic<bool>& stop) {
    // Uncoded sounds go to DecodeEventSound with the cap halved for stereo, so frames times
    // channels stay within kMaxEventSamples. Coded sounds go to DecodeCoded as a single piece.
    if (!IsCoded(sound.shape.format))
        return DecodeEventSound(sound, kMaxEventSamples / (sound.shape.stereo ? 2 : 1));
    const bool mp3 = sound.shape.format == static_cast<std::uint8_t>(SoundFormat::Mp3);
    // MP3 event data goes through EventSoundMp3 first; other formats pass their data as it is.
    auto decoded = DecodeCoded(movie, sound.shape, {mp3 ? EventSoundMp3(sound.data) : sound.data}, stop);
    // The movie says how long the sound is; the decoder's start-up delay and
    // padding are not part of it.
    if (decoded && sound.sampleCount > 0) {
        // Keeps at most sampleCount frames: 1000 stereo frames keep at most 2000 samples, and a
        // shorter decode is left as it is.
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
    // counts[b] is how many frames of run belong to block b.
    std::vector<std::int64_t> counts;
    // These start at the clock's rate and the shape's channels; a coded decode replaces both with
    // what the decoder gave.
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
        // The blocks decode as one stream, so each block's share is taken from the clock and
        // scaled to the decoded rate: 1152 clock samples at 11025 Hz become 4608 at 44100.
        for (std::size_t b = 0; b < stream.blocks.size(); ++b)
            counts.push_back(clock.BlockSamples(b) * rate / std::max(clock.Rate(), 1));
    } else {
        // Uncoded blocks decode straight into run, each capped at its clock length and at the room
        // left, and counts records what the decoder actually gave.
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
    // A zero rate would divide by zero in the layout below.
    if (rate <= 0 || clock.Rate() <= 0) return nullptr;
    auto laid = std::make_shared<DecodedSound>();
    laid->rate = rate;
    laid->channels = channels;
    // length is in frames: the timeline's end at the sound's rate, capped so the samples stay
    // within kMaxEventSamples.
    const auto perChannel = static_cast<std::int64_t>(kMaxEventSamples) / channels;
    const std::int64_t length = std::min(perChannel, clock.End() * rate / clock.Rate());
    // The layout starts silent, and blocks are copied over it.
    laid->samples.assign(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) * channels, 0);
    std::int64_t from = 0;
    const auto runFrames = static_cast<std::int64_t>(run.size()) / channels;
    // from walks through run, and each block lands where the clock starts it: a block at clock
    // sample 2205 at 11025 Hz goes to frame 8820 at 44100 Hz.
    for (std::size_t b = 0; b < counts.size() && from < runFrames; ++b) {
        const std::int64_t at = clock.BlockStart(b) * rate / clock.Rate();
        // n is clipped to the block's count, to what run has left and to what fits before length.
        const std::int64_t n = std::min({counts[b], runFrames - from, length - at});
        if (at >= 0 && n > 0) {
            std::copy_n(run.begin() + from * channels, n * channels, laid->samples.begin() + at * channels);
        }
        // from advances by the full count even when the copy was clipped, so later blocks stay
        // aligned with run.
        from += counts[b];
    }
    return laid;
}

}  // namespace

// stop_ is set under jobsMutex_ so the worker cannot miss the wakeup between its check and its
// wait, and a decode under way sees stop_ and ends early.
GstEventSounds::~GstEventSounds() {
    {
        std::lock_guard lock(jobsMutex_);
        stop_ = true;
    }
    jobsReady_.notify_all();
    if (worker_.joinable()) worker_.join();
    // The pipeline is reset here, before voices_ and the mutexes that Mix uses are destroyed.
    pipeline_.reset();
}

void GstEventSounds::Start(const EventSound& sound, const SoundInfo& info) {
    // A failed Build leaves ok_ false, and every call then does nothing.
    if (!ok_ || !IsPlayable(sound.shape.format)) return;
    {
        std::lock_guard lock(voicesMutex_);
        // With syncNoMultiple, an event voice of the same id that is already there (clip 0) blocks
        // a second one. A full voice list drops the sound.
        if (info.syncNoMultiple && std::any_of(voices_.begin(), voices_.end(), [&](const Playing& p) {
                return p.clip == 0 && p.id == sound.id;
            })) {
            return;
        }
        if (Full()) return;
        voices_.push_back(Playing{sound.id, JobFor(sound), info, nullptr, 0, 0});
    }
    // UpdateState runs after unlocking, since it takes voicesMutex_ itself.
    UpdateState();
}

// Only event voices with the id go; sprite sounds stay. No UpdateState is needed, as the state
// depends only on playing_ and sprite voices.
void GstEventSounds::Stop(std::uint16_t id) {
    std::lock_guard lock(voicesMutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [id](const Playing& p) { return p.clip == 0 && p.id == id; }),
                  voices_.end());
}

void GstEventSounds::StopAll() {
    {
        std::lock_guard lock(voicesMutex_);
        voices_.clear();
    }
    UpdateState();
}

void GstEventSounds::PlayClip(std::uint64_t key, const Timeline& sprite, int frame) {
    if (!ok_ || !sprite.streamSound) return;
    {
        std::lock_guard lock(voicesMutex_);
        const auto it =
            std::find_if(voices_.begin(), voices_.end(), [key](const Playing& p) { return p.clip == key; });
        // Any frame other than the one told last or the next drops the old voice, and a new one
        // starts below at that frame.
        if (it != voices_.end()) {
            // The sprite moves on: so does its sound, which starts where
            // the sprite is once it has been decoded.
            if (frame == it->frame || frame == it->frame + 1) {
                it->frame = frame;
                // Once the voice exists its own position carries on; only a voice still waiting
                // for its decode has its in point moved.
                if (!it->voice) it->info.inPoint = InPoint(*it->job, frame);
                return;
            }
            voices_.erase(it);
        }
        // When the list is full the sprite stays silent until a later call finds room.
        if (!Full()) {
            std::shared_ptr<DecodeJob> job = JobFor(sprite);
            SoundInfo info;
            // A sprite's voice starts from the in point of its frame, with the rest of its info
            // left default.
            info.inPoint = InPoint(*job, frame);
            voices_.push_back(Playing{0, std::move(job), std::move(info), nullptr, key, frame});
        }
    }
    UpdateState();
}

void GstEventSounds::StopClip(std::uint64_t key) {
    {
        std::lock_guard lock(voicesMutex_);
        voices_.erase(
            std::remove_if(voices_.begin(), voices_.end(), [key](const Playing& p) { return p.clip == key; }),
            voices_.end());
    }
    UpdateState();
}

void GstEventSounds::Follow(bool playing) {
    // Atomic because Mix reads it on the streaming thread.
    playing_ = playing;
    UpdateState();
}

// The appsrc takes interleaved stereo float at kMixRate and asks for data through need_data, which
// runs Mix. block FALSE keeps pushes from waiting, and max-bytes holds two chunks.
bool GstEventSounds::Build() {
    gst::EnsureInitialized();
    pipeline_ = std::make_unique<WatchedPipeline>();
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    if (!Chain(*pipeline_, {src, gst::MakeSoundOutput(nullptr)})) return false;
    CapsRef caps = CapsRef::Adopt(
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                            "interleaved", "rate", G_TYPE_INT, kMixRate, "channels", G_TYPE_INT, 2, nullptr));
    g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes",
                 guint64{kMixChunk * 2 * sizeof(float) * 2}, nullptr);
    GstAppSrcCallbacks callbacks{};
    // The lambda captures nothing, so it converts to the C callback; self is the this given to
    // set_callbacks.
    callbacks.need_data = [](GstAppSrc* s, guint, gpointer self) {
        static_cast<GstEventSounds*>(self)->Mix(s);
    };
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, this, nullptr);
    return true;
}

std::uint32_t GstEventSounds::InPoint(const DecodeJob& job, int frame) {
    // Clock samples are scaled to kMixRate: a frame that starts at sample 11025 at 22050 Hz gives
    // 22050. A zero rate counts as 1, and the result is clamped to 32 bits.
    const std::int64_t at = job.clock->StartOf(frame) * kMixRate / std::max(job.clock->Rate(), 1);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(at, UINT32_MAX));
}

void GstEventSounds::UpdateState() {
    if (!ok_) return;
    bool run = playing_;
    {
        std::lock_guard lock(voicesMutex_);
        // A sprite voice keeps the output running until its voice is done; one whose decode is
        // still pending counts as playing.
        run = run || std::any_of(voices_.begin(), voices_.end(), [](const Playing& p) {
                  return p.clip != 0 && !(p.voice && p.voice->Done());
              });
    }
    // running_ starts empty, so the first call always sets a state.
    if (running_ == run) return;
    running_ = run;
    pipeline_->SetState(run ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

std::shared_ptr<DecodeJob> GstEventSounds::JobFor(const EventSound& sound) {
    // Keyed by the address of the sound's bytes, so starts of the same sound share one decode.
    return FindOrQueue({sound.data.data(), false}, [&](DecodeJob& job) { job.sound = sound; });
}

std::shared_ptr<DecodeJob> GstEventSounds::JobFor(const Timeline& sprite) {
    // Keyed by the timeline, so every instance of a sprite shares one decode and one clock.
    return FindOrQueue({&sprite, true}, [&](DecodeJob& job) {
        job.sprite = &sprite;
        job.clock =
            std::make_unique<StreamClock>(*sprite.streamSound, sprite.FrameCount(), movie_->FrameRate());
    });
}

template <typename Fill>
std::shared_ptr<DecodeJob> GstEventSounds::FindOrQueue(JobKey key, Fill fill) {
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

void GstEventSounds::DropUnusedJobs() {
    std::size_t kept = 0;
    for (const auto& [key, job] : jobs_) {
        // Only done results count, since result is written before done.
        if (job->done && job->result) kept += job->result->samples.size();
    }
    // Below the limit nothing is dropped. Above it, every done job that only the table holds goes,
    // and a later start decodes it again.
    if (kept <= kKeptEventSamples) return;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        // Held by the table alone: no voice plays it and it is not queued.
        if (it->second.use_count() == 1 && it->second->done)
            it = jobs_.erase(it);
        else
            ++it;
    }
}

// Takes jobs in queue order, one at a time, and decodes outside the lock so the UI thread can
// queue more. stop_ ends the loop, leaving any queued jobs undone.
void GstEventSounds::Work() {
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
        // done is set after result, so a reader that sees done also sees the result.
        job->done = true;
    }
}

// Fills a chunk of kMixChunk stereo float frames with silence, then each voice's Mix adds its
// samples. Event voices are held, not advanced, while the main timeline halts.
void GstEventSounds::Mix(GstAppSrc* src) {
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
            // Until the job is done the entry adds only silence.
            if (!it->voice && it->job->done && it->job->result)
                it->voice = std::make_shared<Voice>(it->id, it->job->result, it->info);
            const bool failed = it->job->done && !it->job->result;
            // A voice whose Mix returns false has ended, and a failed decode ends at once.
            const bool over = failed || (it->voice && !it->voice->Mix(out, kMixChunk));
            // Ended event voices are removed here, on the streaming thread.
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
    // Times follow the count of frames mixed, so the third chunk starts at frame 2048.
    GST_BUFFER_PTS(buffer) = SamplesToTime(static_cast<std::int64_t>(mixed_), kMixRate);
    GST_BUFFER_DURATION(buffer) = SamplesToTime(kMixChunk, kMixRate);
    mixed_ += kMixChunk;
    // push_buffer takes the buffer's reference.
    gst_app_src_push_buffer(src, buffer);
}

}  // namespace tolvanix::platform::swf::gst_sound
