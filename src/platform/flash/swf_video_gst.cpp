/*
 * Decodes a movie's stream video through a GStreamer pipeline of appsrc, the codec's decoder,
 * videoconvert and appsink. Picture, on the UI thread, feeds packets either from where feeding
 * stopped or from the key frame at or before the frame asked for, stamping each buffer with a
 * running feed number. OnNewSample, on the streaming thread, puts decoded samples into the shared
 * Outbox, dropping those fed before the wanted one, and Picture waits a bounded time for the
 * wanted feed and wraps its buffer in a QImage without copying. The pipeline is built on the first
 * picture asked for; a failure to build marks the decoder broken for good.
 */
#include "platform/flash/swf_video_gst.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QImage>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/flash/swf_bits.h"
#include "platform/media/gst_bus_watch.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf {

namespace {

using gst::CapsRef;
using gst::SampleRef;

// Frames fed beyond the one asked for, so that decoding runs ahead of the
// timeline on the streaming thread.
constexpr int kFeedAhead = 2;
// Each fed buffer's time stamp is its feed number in these units; the
// decoder hands it back on the picture, which so names its frame.
constexpr GstClockTime kFeedStep = GST_MSECOND;

// Null for a codec byte outside VideoCodec, which Build turns into a broken decoder.
const char* CapsFor(std::uint8_t codec) {
    switch (static_cast<VideoCodec>(codec)) {
        case VideoCodec::SorensonH263:
            return "video/x-flash-video,flvversion=1";
        case VideoCodec::ScreenVideo:
            return "video/x-flash-screen";
        case VideoCodec::ScreenVideo2:
            return "video/x-flash-screen2";
        case VideoCodec::Vp6:
            return "video/x-vp6-flash";
        case VideoCodec::Vp6Alpha:
            return "video/x-vp6-alpha";
    }
    return nullptr;
}

bool HasAlpha(std::uint8_t codec) {
    return codec == static_cast<std::uint8_t>(VideoCodec::Vp6Alpha);
}

// A decoded picture and the buffer it wraps.
struct Decoded {
    // The feed number read back from the picture's time stamp.
    std::uint64_t feed = 0;
    SampleRef sample;
};

// What the streaming thread and the UI thread share.
struct Outbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Decoded> ready;
    // Feed numbers only grow, across restarts too, so pictures left from an abandoned run always
    // number below a wanted feed of the new run and are dropped.
    std::uint64_t wanted = 0;  // pictures fed before this one are not kept
};

// Runs on the streaming thread; a sample with no buffer or no valid time stamp is let go.
GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    auto* box = static_cast<Outbox*>(data);
    SampleRef sample = SampleRef::Adopt(gst_app_sink_pull_sample(sink));
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_FLOW_OK;
    // The stamp divided back by the step: feed 3, stamped 3 ms, gives 3.
    const std::uint64_t feed = GST_BUFFER_PTS(buffer) / kFeedStep;
    {
        std::lock_guard lock(box->mutex);
        // An unwanted sample is released here as its SampleRef goes out of scope.
        if (feed < box->wanted) return GST_FLOW_OK;
        box->ready.push_back(Decoded{feed, std::move(sample)});
    }
    box->arrived.notify_all();
    return GST_FLOW_OK;
}

// Holds the sample referenced while its frame stays mapped; it lives exactly as long as the
// QImage's data.
struct MappedFrame {
    SampleRef sample;
    GstVideoFrame frame;
};

// Called by QImage once the last image sharing the data goes: unmaps the frame, then frees it with
// its sample.
void ReleaseMapped(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

// The picture wraps the decoded buffer, cut to the stream's size (decoders
// of macroblock codecs give whole macroblocks).
QImage Wrap(SampleRef sample, const VideoStream& stream, bool alpha) {
    // On either failure a null image is returned and nothing is left mapped or owned.
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return {};
    auto* mapped = new MappedFrame{std::move(sample), {}};
    if (!gst_video_frame_map(&mapped->frame, &info, gst_sample_get_buffer(mapped->sample.get()),
                             GST_MAP_READ)) {
        delete mapped;
        return {};
    }
    int width = GST_VIDEO_FRAME_WIDTH(&mapped->frame);
    int height = GST_VIDEO_FRAME_HEIGHT(&mapped->frame);
    // Only shrinks: a stream size of 0, or one above the decoded size, keeps the decoded size. A
    // 100x75 stream decoded as 112x80 gives a 100x75 image whose rows keep the 112-pixel stride.
    if (stream.width > 0 && stream.width < width) width = stream.width;
    if (stream.height > 0 && stream.height < height) height = stream.height;
    // BGRx and BGRA in memory are QImage's RGB32 and ARGB32.
    return QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)), width, height,
                  GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0),
                  alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, ReleaseMapped, mapped);
}

// Frees the shared_ptr copy a fed buffer holds, giving up that buffer's share of the movie.
void ReleaseMovie(gpointer data) {
    delete static_cast<std::shared_ptr<const SwfMovie>*>(data);
}

class GstVideoDecoder final : public ISwfVideoDecoder {
  public:
    // Indexes the stream's frames up front; the pipeline itself is built by the first Picture that
    // needs it.
    GstVideoDecoder(std::shared_ptr<const SwfMovie> movie, const VideoStream& stream)
        : movie_(std::move(movie)), stream_(stream) {
        const int count = static_cast<int>(stream_.frames.size());
        // ScreenVideo packets may carry one leading byte, which Packet then skips in every packet.
        offset_ = VideoPacketOffset(stream_);
        key_.resize(stream_.frames.size());
        feedOf_.resize(stream_.frames.size());
        keyAtOrBefore_.resize(stream_.frames.size());
        for (int i = 0; i < count; ++i) {
            // A stream's later frame of the same number stands for it.
            indexOf_[stream_.frames[i].frameNum] = i;
            key_[i] = IsKeyVideoFrame(stream_.codec, Packet(i));
            // With key frames at 0 and 3, frames 0 to 5 map to 0, 0, 0, 3, 3, 3.
            keyAtOrBefore_[i] = key_[i] || i == 0 ? i : keyAtOrBefore_[i - 1];
        }
    }

    ~GstVideoDecoder() override { TearDown(); }

    // Every path that cannot give the frame asked for returns the last picture shown, which is
    // null until one arrives.
    QImage Picture(int frameNum) override {
        const auto found = indexOf_.find(frameNum);
        if (found == indexOf_.end()) return shown_;
        const int index = found->second;
        if (index == shownIndex_ || Packet(index).isEmpty()) return shown_;
        if (!pipeline_ && !broken_) Build();
        // Once the pipeline reports a failure, the last picture stays on.
        if (!pipeline_ || pipeline_->News().failed) return shown_;

        // Decoding goes on from where it is when the frame is still to come
        // in this run and no key frame before it spares the frames up to it;
        // otherwise it starts again at that key frame.
        const int key = keyAtOrBefore_[index];
        // Say frame 2 is shown, runStart_ is 0 and next_ is 5: asking for 4 goes on (4 < 5), and 7
        // with its key at 3 goes on too (3 <= 5), feeding 5, 6, 7; 10 with its key at 8 restarts
        // at 8, and any frame at or before 2 restarts at its key frame.
        const bool comingInRun = index > shownIndex_ && index >= runStart_ && (index < next_ || key <= next_);
        if (!comingInRun) {
            runStart_ = next_ = key;
            // The first buffer of the new run is flagged as a discontinuity so the decoder drops
            // what it held from the old one.
            discont_ = true;
        }
        // For frame 4 of 6, feeding stops at 5, the last frame.
        const int feedTo = std::min<int>(index + kFeedAhead, static_cast<int>(stream_.frames.size()) - 1);
        while (next_ <= feedTo) Feed(next_++);
        const std::uint64_t wanted = feedOf_[index];

        std::unique_lock lock(box_.mutex);
        // std::max keeps the streaming thread from keeping pictures older than any wanted before.
        box_.wanted = std::max(box_.wanted, wanted);
        while (!box_.ready.empty() && box_.ready.front().feed < wanted) box_.ready.pop_front();
        // Waits at most kPictureWait, woken by OnNewSample or by an error on the bus, and rechecks
        // the predicate on each wake.
        const bool arrived = box_.arrived.wait_for(lock, kPictureWait, [&] {
            while (!box_.ready.empty() && box_.ready.front().feed < wanted) box_.ready.pop_front();
            return !box_.ready.empty() || pipeline_->News().failed;
        });
        // On a timeout the wanted picture may still come and stays queued for a later call.
        if (!arrived || box_.ready.empty()) return shown_;
        // The front is the wanted feed, or a later one if the wanted picture never came out of the
        // decoder.
        Decoded picture = std::move(box_.ready.front());
        box_.ready.pop_front();
        lock.unlock();
        // shown_ keeps the decoded buffer mapped until the next picture replaces it.
        shown_ = Wrap(std::move(picture.sample), stream_, HasAlpha(stream_.codec));
        shownIndex_ = index;
        return shown_;
    }

  private:
    void Build() {
        gst::EnsureInitialized();
        const char* caps = CapsFor(stream_.codec);
        const char* decoderName = VideoDecoderElement(stream_.codec);
        if (!caps || !decoderName) {
            broken_ = true;
            return;
        }
        // A failure wakes the picture that waits.
        auto pipeline = std::make_unique<gst::WatchedPipeline>([this](GstMessage* message) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) box_.arrived.notify_all();
        });
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        GstElement* decoder = gst_element_factory_make(decoderName, nullptr);
        GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        if (!src || !decoder || !convert || !sink) {
            // Elements not yet in a bin are floating: sinking then unreffing frees them.
            for (GstElement* e : {src, decoder, convert, sink}) {
                if (e) gst_object_unref(gst_object_ref_sink(e));
            }
            broken_ = true;
            return;
        }
        // From here the bin owns the elements, and the local pipeline frees them on any return
        // that follows.
        gst_bin_add_many(pipeline->bin(), src, decoder, convert, sink, nullptr);
        if (!gst_element_link_many(src, decoder, convert, sink, nullptr)) {
            broken_ = true;
            return;
        }
        CapsRef inCaps = CapsRef::Adopt(gst_caps_from_string(caps));
        // The stream's pixel size is set on the input caps.
        gst_caps_set_simple(inCaps.get(), "width", G_TYPE_INT, stream_.width, "height", G_TYPE_INT,
                            stream_.height, nullptr);
        // The time format matches the stamped buffers, block FALSE lets pushes return at once, and
        // max-bytes 0 sets no queue limit.
        g_object_set(src, "caps", inCaps.get(), "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE,
                     "max-bytes", guint64{0}, nullptr);
        // One decoding thread: frame threads would hold pictures back.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "max-threads"))
            g_object_set(decoder, "max-threads", 1, nullptr);
        // Only Vp6Alpha keeps an alpha channel; the rest convert to BGRx.
        CapsRef outCaps = CapsRef::Adopt(gst_caps_from_string(
            HasAlpha(stream_.codec) ? "video/x-raw,format=BGRA" : "video/x-raw,format=BGRx"));
        // sync FALSE hands samples over as soon as they are decoded, since their stamps are feed
        // numbers rather than play times; enable-last-sample FALSE keeps the sink from holding an
        // extra sample.
        g_object_set(sink, "caps", outCaps.get(), "sync", FALSE, "enable-last-sample", FALSE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = OnNewSample;
        // box_ is the user data OnNewSample gets; it must outlive the pipeline, which is why the
        // destructor tears the pipeline down before members go.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &box_, nullptr);
        if (!pipeline->SetState(GST_STATE_PLAYING)) {
            broken_ = true;
            return;
        }
        // src_ and pipeline_ are set only once the pipeline plays, and Picture feeds only when
        // pipeline_ is set.
        src_ = src;
        pipeline_ = std::move(pipeline);
    }

    QByteArrayView Packet(int index) const { return Mid(stream_.frames[index].data, offset_); }

    // Wraps the packet without copying; empty packets are skipped and use up no feed number.
    void Feed(int index) {
        const QByteArrayView data = Packet(index);
        if (data.isEmpty()) return;
        // The buffer points into the movie, which it keeps alive.
        GstBuffer* buffer = gst_buffer_new_wrapped_full(
            GST_MEMORY_FLAG_READONLY, const_cast<char*>(data.data()), static_cast<gsize>(data.size()), 0,
            static_cast<gsize>(data.size()), new std::shared_ptr<const SwfMovie>(movie_), ReleaseMovie);
        // feeds_ counts every buffer pushed, across all runs.
        const std::uint64_t feed = feeds_++;
        GST_BUFFER_PTS(buffer) = feed * kFeedStep;
        GST_BUFFER_DTS(buffer) = feed * kFeedStep;
        GST_BUFFER_DURATION(buffer) = kFeedStep;
        if (!key_[index]) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        if (discont_) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        discont_ = false;
        // Refeeding a frame in a new run overwrites its old feed number.
        feedOf_[index] = feed;
        gst_app_src_push_buffer(GST_APP_SRC(src_), buffer);
    }

    // The pipeline goes first so no sample can arrive after the queue is cleared.
    void TearDown() {
        if (!pipeline_) return;
        pipeline_.reset();
        std::lock_guard lock(box_.mutex);
        box_.ready.clear();
    }

    std::shared_ptr<const SwfMovie> movie_;
    // Valid as long as movie_ holds the movie.
    const VideoStream& stream_;  // owned by the movie
    qsizetype offset_ = 0;
    // Maps a stream frame number to its index in frames.
    std::unordered_map<int, int> indexOf_;
    std::vector<bool> key_;
    std::vector<int> keyAtOrBefore_;     // the first frame counts as one
    std::vector<std::uint64_t> feedOf_;  // by frame index, in the current run
    std::unique_ptr<gst::WatchedPipeline> pipeline_;
    GstElement* src_ = nullptr;  // owned by the pipeline
    Outbox box_;
    bool broken_ = false;
    // True at first so the first buffer ever fed is flagged too.
    bool discont_ = true;
    int runStart_ = 0;  // the key frame the current run of feeding began at
    int next_ = 0;      // the next frame to feed
    std::uint64_t feeds_ = 0;
    // -1 so that any first frame asked for counts as new.
    int shownIndex_ = -1;
    QImage shown_;
};

}  // namespace

// Returns 1 when the first ScreenVideo packet's header matches the stream's width and height only
// after skipping one byte, else 0; other codecs always give 0.
qsizetype VideoPacketOffset(const VideoStream& stream) {
    if (stream.codec != static_cast<std::uint8_t>(VideoCodec::ScreenVideo) &&
        stream.codec != static_cast<std::uint8_t>(VideoCodec::ScreenVideo2)) {
        return 0;
    }
    if (stream.frames.empty()) return 0;
    // The header packs 4 bits of block width, 12 of width, 4 of block height and 12 of height.
    const auto fits = [&stream](QByteArrayView packet) {
        BitReader r(packet);
        r.UB(4);
        const int width = static_cast<int>(r.UB(12));
        r.UB(4);
        const int height = static_cast<int>(r.UB(12));
        return !r.Overrun() && width == stream.width && height == stream.height;
    };
    const QByteArrayView first = stream.frames.front().data;
    return !fits(first) && fits(Mid(first, 1)) ? 1 : 0;
}

// Decoder element names from GStreamer's libav plugin; null for a codec byte outside VideoCodec.
const char* VideoDecoderElement(std::uint8_t codec) {
    switch (static_cast<VideoCodec>(codec)) {
        case VideoCodec::SorensonH263:
            return "avdec_flv";
        case VideoCodec::ScreenVideo:
            return "avdec_flashsv";
        case VideoCodec::ScreenVideo2:
            return "avdec_flashsv2";
        case VideoCodec::Vp6:
            return "avdec_vp6f";
        case VideoCodec::Vp6Alpha:
            return "avdec_vp6a";
    }
    return nullptr;
}

bool IsKeyVideoFrame(std::uint8_t codec, QByteArrayView payload) {
    switch (static_cast<VideoCodec>(codec)) {
        case VideoCodec::SorensonH263: {
            BitReader r(payload);
            // An H.263 picture starts with a 17-bit start code of 1.
            if (r.UB(17) != 1) return false;
            r.UB(5);  // version
            r.UB(8);  // temporal reference
            // Size codes 0 and 1 give a custom width and height of 8 or 16 bits each; other codes
            // name fixed sizes. Picture type 0 is the intra frame.
            const std::uint32_t size = r.UB(3);
            if (size == 0) r.UB(16);
            if (size == 1) r.UB(32);
            const std::uint32_t type = r.UB(2);
            return !r.Overrun() && type == 0;
        }
        case VideoCodec::Vp6:
            // A clear top bit of the first header byte marks a VP6 key frame.
            return !payload.isEmpty() && (std::uint8_t(payload[0]) & 0x80) == 0;
        case VideoCodec::Vp6Alpha:
            // The offset of the alpha data comes first.
            return payload.size() > 3 && (std::uint8_t(payload[3]) & 0x80) == 0;
        case VideoCodec::ScreenVideo2:
            // Its blocks may lean on earlier frames in ways the header does
            // not tell: only the first frame is taken to stand alone.
            return false;
        case VideoCodec::ScreenVideo: {
            // A frame that carries every block stands alone.
            BitReader r(payload);
            // Block sizes are stored as size / 16 - 1: a code of 3 gives 64.
            const int blockWidth = (static_cast<int>(r.UB(4)) + 1) * 16;
            const int width = static_cast<int>(r.UB(12));
            const int blockHeight = (static_cast<int>(r.UB(4)) + 1) * 16;
            const int height = static_cast<int>(r.UB(12));
            if (r.Overrun() || width == 0 || height == 0) return false;
            // A 320x240 frame with 64x64 blocks has 5 x 4 = 20 blocks.
            const int blocks =
                ((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
            for (int b = 0; b < blocks; ++b) {
                const std::uint32_t size = r.UB(16);
                // A block of size 0 keeps the previous frame's block, so the frame needs an
                // earlier one.
                if (r.Overrun() || size == 0) return false;
                r.Skip(size);
            }
            return true;
        }
    }
    return false;
}

std::unique_ptr<ISwfVideoDecoder> MakeGstVideoDecoder(std::shared_ptr<const SwfMovie> movie,
                                                      const VideoStream& stream) {
    return std::make_unique<GstVideoDecoder>(std::move(movie), stream);
}

}  // namespace tolvanix::platform::swf
