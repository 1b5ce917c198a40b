/*
 * Plays the main timeline's stream sound through one appsrc pipeline and reports which frame is
 * heard, so the timeline can follow the sound. Feed hands over blocks on demand from next_, timed
 * by the StreamClock. A seek goes through GStreamer, whose seek_data callback moves next_ to the
 * seekBlock_ that SeekTo set. HeardFrame turns the pipeline's position into a frame. It gives the
 * target while a seek is pending and nothing once the sound has run out or ended. Play and Seek
 * seek only when the frame asked for is more than one frame from the frame heard.
 */
#include "platform/flash/swf_sound_gst_stream.h"

#include <cstdlib>

#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_gst_coded.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf::gst_sound {

using gst::CapsRef;
using gst::WatchedPipeline;

GstStreamSound::GstStreamSound(std::shared_ptr<const SwfMovie> movie)
    : movie_(std::move(movie)),
      sound_(*movie_->StreamSound()),
      clock_(sound_, movie_->Main().FrameCount(), movie_->FrameRate()) {
    // With ok_ false every public call does nothing, and HeardFrame reports no frame.
    ok_ = Build();
}

std::optional<int> GstStreamSound::HeardFrame() {
    if (!ok_ || pipeline_->News().failed) return std::nullopt;
    if (runOut_) return std::nullopt;
    if (seekPending_) {
        // While the async-done count still equals the one taken at the seek, the target stands in
        // for a stale position.
        if (pipeline_->News().asyncDone == asyncAtSeek_) return target_;
        seekPending_ = false;
    }
    // Every block has been heard.
    if (pipeline_->News().ended) return std::nullopt;
    gint64 position = 0;
    // When the position cannot be queried, the target is reported.
    if (!gst_element_query_position(pipeline_->get(), GST_FORMAT_TIME, &position)) return target_;
    // Position 0.5 s at 22050 Hz gives sample 11025, which FrameAt turns into a frame.
    const std::int64_t sample = TimeToSamples(position, clock_.Rate());
    if (sample >= clock_.End()) return std::nullopt;
    return clock_.FrameAt(sample);
}

void GstStreamSound::Play(int frame) {
    if (!ok_) return;
    // The first Play prerolls paused and seeks only for a frame other than 0; later calls seek
    // when the sound has drifted more than a frame.
    if (!started_) {
        started_ = true;
        pipeline_->SetState(GST_STATE_PAUSED);
        if (frame != 0) SeekTo(frame);
    } else if (Away(frame)) {
        SeekTo(frame);
    }
    // Past the end the pipeline stays paused, but playing_ still records that the timeline runs,
    // so a later Seek resumes play.
    if (!runOut_) pipeline_->SetState(GST_STATE_PLAYING);
    playing_ = true;
}

void GstStreamSound::Pause() {
    if (!ok_ || !started_) return;
    pipeline_->SetState(GST_STATE_PAUSED);
    playing_ = false;
}

void GstStreamSound::Seek(int frame) {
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

bool GstStreamSound::Away(int frame) {
    const std::optional<int> heard = HeardFrame();
    // No heard frame (ended, run out or failed) counts as away; heard 10 is away from 12 but not
    // from 11.
    return !heard || std::abs(*heard - frame) > 1;
}

void GstStreamSound::SeekTo(int frame) {
    target_ = frame;
    const std::int64_t start = clock_.StartOf(frame);
    if (start >= clock_.End()) {
        // Past the sound's end: silent, and the timeline runs on its timer.
        runOut_ = true;
        pipeline_->SetState(GST_STATE_PAUSED);
        return;
    }
    runOut_ = false;
    // ended is cleared so that HeardFrame does not take the old end of stream for the new
    // position.
    pipeline_->News().ended = false;
    // seek_data reads seekBlock_ on the streaming thread, so it must be set before the seek.
    seekBlock_ = clock_.FirstBlockFrom(frame);
    // HeardFrame compares the async-done count against this one to tell when the seek has
    // finished.
    asyncAtSeek_ = pipeline_->News().asyncDone;
    seekPending_ = true;
    // A flushing, accurate seek from the frame's start, stopping at the sound's end; if it fails,
    // no seek is pending.
    if (!gst_element_seek(pipeline_->get(), 1.0, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          GST_SEEK_TYPE_SET, static_cast<gint64>(SamplesToTime(start, clock_.Rate())),
                          GST_SEEK_TYPE_SET,
                          static_cast<gint64>(SamplesToTime(clock_.End(), clock_.Rate())))) {
        seekPending_ = false;
    }
}

bool GstStreamSound::Build() {
    gst::EnsureInitialized();
    const SoundShape& shape = sound_.head.stream;
    // No blocks or no rate leaves nothing to play.
    if (!IsPlayable(shape.format) || sound_.blocks.empty() || clock_.Rate() <= 0) return false;
    std::optional<CodedChain> coded;
    // A coded format with no decoder on this system makes Build fail.
    if (IsCoded(shape.format) && !(coded = CodedChainFor(shape))) return false;
    pipeline_ = std::make_unique<WatchedPipeline>();
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    CapsRef caps;
    bool linked = false;
    if (coded) {
        caps = std::move(coded->caps);
        std::vector<GstElement*> elements{src};
        for (const char* name : coded->elements) elements.push_back(gst_element_factory_make(name, nullptr));
        elements.push_back(gst::MakeSoundOutput(nullptr));
        linked = Chain(*pipeline_, elements);
    } else {
        // ADPCM is decoded into 16-bit samples as it is fed.
        const bool eight = IsPcm(shape.format) && !shape.sixteenBit;
        // 8-bit PCM is unsigned; 16-bit PCM and decoded ADPCM are signed little-endian.
        caps = CapsRef::Adopt(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING,
                                                  eight ? "U8" : "S16LE", "layout", G_TYPE_STRING,
                                                  "interleaved", "rate", G_TYPE_INT, clock_.Rate(),
                                                  "channels", G_TYPE_INT, shape.stereo ? 2 : 1, nullptr));
        linked = Chain(*pipeline_, {src, gst::MakeSoundOutput(nullptr)});
    }
    if (!linked || !src) return false;
    // The seekable stream type makes appsrc call seek_data on seeks. max-bytes bounds how much is
    // queued, and block FALSE keeps pushes from waiting.
    g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, "stream-type",
                 GST_APP_STREAM_TYPE_SEEKABLE, "block", FALSE, "max-bytes", guint64{64 * 1024}, nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = [](GstAppSrc* s, guint, gpointer self) {
        static_cast<GstStreamSound*>(self)->Feed(s);
    };
    callbacks.seek_data = [](GstAppSrc*, guint64, gpointer self) -> gboolean {
        auto* part = static_cast<GstStreamSound*>(self);
        // Feed resumes from the block that the seek asked for.
        part->next_ = part->seekBlock_.load();
        return TRUE;
    };
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, this, nullptr);
    return true;
}

void GstStreamSound::Feed(GstAppSrc* src) {
    std::vector<GstBuffer*> buffers;
    // Blocks that give no buffers are skipped until one gives some or the blocks run out, which
    // ends the stream.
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

void GstStreamSound::BlockBuffers(std::size_t b, std::vector<GstBuffer*>& out) {
    const SoundShape& shape = sound_.head.stream;
    const QByteArrayView data = sound_.blocks[b].data;
    const std::int64_t start = clock_.BlockStart(b);
    // frames starts as the clock's length of the block; ADPCM replaces it with the number of
    // frames that decoded.
    std::int64_t frames = clock_.BlockSamples(b);
    GstBuffer* buffer = nullptr;
    switch (static_cast<SoundFormat>(shape.format)) {
        case SoundFormat::Mp3:
            AppendCodedBuffers(movie_, shape.format, StreamBlockMp3(data), start, clock_.Rate(), frames, out);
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
            // 576 frames of 16-bit stereo take 2304 bytes; the buffer covers only that prefix of
            // the block.
            const std::int64_t bytes = frames * (shape.sixteenBit ? 2 : 1) * (shape.stereo ? 2 : 1);
            if (bytes > 0) buffer = WrapMovieBytes(movie_, data.first(static_cast<qsizetype>(bytes)));
            break;
        }
        default:
            // Other formats go through AppendCodedBuffers, which times their buffers from start.
            AppendCodedBuffers(movie_, shape.format, data, start, clock_.Rate(), frames, out);
            return;
    }
    if (!buffer) return;
    // Times are absolute on the clock, so after a seek the buffers' PTS match the seek's start.
    GST_BUFFER_PTS(buffer) = SamplesToTime(start, clock_.Rate());
    GST_BUFFER_DURATION(buffer) = SamplesToTime(frames, clock_.Rate());
    out.push_back(buffer);
}

}  // namespace tolvanix::platform::swf::gst_sound
