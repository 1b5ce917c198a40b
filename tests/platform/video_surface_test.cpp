// The picture output and its window: frames come scaled and converted to the
// window's size by GStreamer, while the frame as decoded keeps the video's
// own size for the size it reports and for captures.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <memory>

#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"
#include "platform/media/video_surface.h"
#include "support/wait_for.h"

namespace tolvanix::test {
namespace {

using platform::gst::FrameSlot;
using platform::gst::SampleRef;

// This is the size of the source frame. Every window size tried below differs from it, so scaled
// frames can be told apart from the decoded ones.
constexpr int kWidth = 160, kHeight = 120;
// The frame's quarters: red, green / blue, white.
const QColor kQuarters[2][2] = {{QColor(255, 0, 0), QColor(0, 255, 0)},
                                {QColor(0, 0, 255), QColor(255, 255, 255)}};

// Each channel may differ by up to 40, which leaves room for the shifts that the I420 round trip
// and scaling bring into the colours.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
           std::abs(a.blue() - b.blue()) <= 40;
}

// Each quarter's middle shows its colour.
::testing::AssertionResult ShowsQuarters(const QImage& image) {
    // A null image fails here, before any pixel is read from it.
    if (image.isNull()) return ::testing::AssertionFailure() << "no image";
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Each quarter is sampled at its centre. For a 200x150 image, column 1 and row 0
            // sample x = 200*3/4 = 150 and y = 150*1/4 = 37, which lies in the top-right quarter.
            const QColor seen =
                image.pixelColor(image.width() * (2 * column + 1) / 4, image.height() * (2 * row + 1) / 4);
            if (!Near(seen, kQuarters[row][column]))
                return ::testing::AssertionFailure()
                       << "quarter " << row << "," << column << " shows " << seen.name().toStdString()
                       << " at " << image.width() << "x" << image.height();
        }
    }
    return ::testing::AssertionSuccess();
}

// The size comes from the sample's caps. An empty sample, or caps that are not video, give an
// empty QSize, so a WaitFor comparing sizes keeps polling.
QSize SizeOf(const SampleRef& sample) {
    GstVideoInfo info;
    if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return {};
    return {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
}

// The first plane is mapped for reading and wrapped as RGB32, which has the BGRx byte order on a
// little-endian host. copy() takes the pixels out before the unmap, because the wrapping QImage
// only borrows the mapped memory.
QImage ImageOf(const SampleRef& bgrx) {
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!bgrx || !gst_video_info_from_caps(&info, gst_sample_get_caps(bgrx.get())) ||
        !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(bgrx.get()), GST_MAP_READ))
        return {};
    QImage image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                       .copy();
    gst_video_frame_unmap(&frame);
    return image;
}

// One still frame of quarters, repeated at 25 frames a second and decoded
// to I420 (as a decoder gives it), into the picture output and its window.
struct StillPicture {
    // The picture output stores frames here, and the test reads them back through Take and
    // Decoded.
    std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();
    platform::gst::FramePoster poster;
    platform::gst::ElementRef pipeline;
    QWidget owner;
    platform::gst::VideoSurface* surface = nullptr;

    // The slot, poster and surface are linked to one another before the window is shown, so the
    // first frames can already reach the surface. The surface covers the owner's whole rect.
    StillPicture() {
        platform::gst::EnsureInitialized();
        slot->poster = &poster;
        owner.resize(200, 150);
        surface = new platform::gst::VideoSurface(&owner, slot);
        poster.surface = surface;
        surface->setGeometry(owner.rect());
        owner.show();
    }
    void Play() {
        // The chain is appsrc, imagefreeze, videoconvert, an I420 capsfilter, then the picture
        // output. imagefreeze keeps repeating the single pushed buffer after end of stream, so new
        // frames arrive after each resize.
        pipeline = platform::gst::ElementRef::Sink(gst_pipeline_new(nullptr));
        GstElement* source = gst_element_factory_make("appsrc", nullptr);
        GstElement* freeze = gst_element_factory_make("imagefreeze", nullptr);
        GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
        GstElement* decoded = gst_element_factory_make("capsfilter", nullptr);
        GstElement* output = platform::gst::MakePictureOutput(slot.get());
        for (GstElement* e : {source, freeze, convert, decoded, output}) {
            // Inside this void method, a failed ASSERT returns early, for example when a plugin is
            // missing. The callers wrap Play in ASSERT_NO_FATAL_FAILURE so the test stops there.
            ASSERT_NE(e, nullptr);
            gst_bin_add(GST_BIN(pipeline.get()), e);
        }
        platform::gst::CapsRef i420 = platform::gst::CapsRef::Adopt(
            gst_caps_from_string("video/x-raw,format=I420,pixel-aspect-ratio=1/1"));
        g_object_set(decoded, "caps", i420.get(), nullptr);
        ASSERT_TRUE(gst_element_link_many(source, freeze, convert, decoded, nullptr));
        platform::gst::PadRef out = platform::gst::PadRef::Adopt(gst_element_get_static_pad(decoded, "src"));
        // The picture output's sink pad is named "in", and it is linked by hand here.
        platform::gst::PadRef in = platform::gst::PadRef::Adopt(gst_element_get_static_pad(output, "in"));
        ASSERT_EQ(gst_pad_link(out.get(), in.get()), GST_PAD_LINK_OK);

        GstVideoInfo info;
        // The caps describe BGRx at 160x120 and 25/1 frames a second, the rate at which
        // imagefreeze repeats the frame.
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGRx, kWidth, kHeight);
        GST_VIDEO_INFO_FPS_N(&info) = 25;
        GST_VIDEO_INFO_FPS_D(&info) = 1;
        platform::gst::CapsRef caps = platform::gst::CapsRef::Adopt(gst_video_info_to_caps(&info));
        gst_app_src_set_caps(GST_APP_SRC(source), caps.get());
        g_object_set(source, "format", GST_FORMAT_TIME, nullptr);
        // 2*y/kHeight is 0 in the top half and 1 in the bottom half. For example, y = 60 gives
        // 120/120 = 1, the blue and white row.
        QImage frame(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                frame.setPixelColor(x, y, kQuarters[2 * y / kHeight][2 * x / kWidth]);
        }
        // The QImage rows are 160*4 = 640 bytes, the same stride GStreamer uses for BGRx at width
        // 160, so the bytes can be copied as they are.
        GstBuffer* buffer = gst_buffer_new_memdup(frame.constBits(), static_cast<gsize>(frame.sizeInBytes()));
        // With a timestamp of 0, the frame is due as soon as the pipeline plays.
        GST_BUFFER_PTS(buffer) = 0;
        ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), buffer), GST_FLOW_OK);
        gst_app_src_end_of_stream(GST_APP_SRC(source));
        ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    }
    // The pipeline is stopped first. Then the poster is cleared under the slot's mutex, so that a
    // streaming thread still holding the shared slot cannot post to the poster or surface once
    // they are destroyed.
    ~StillPicture() {
        if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        std::lock_guard lock(slot->mutex);
        slot->poster = nullptr;
    }
};

// For each window size, the test waits until the output delivers frames at that size. It then
// checks the painted window and the scaled sample, and checks that the decoded sample and its BGRx
// capture keep 160x120.
TEST(VideoSurface, PaintsFramesScaledToTheWindowAndCapturesAtTheVideosSize) {
    StillPicture p;
    ASSERT_NO_FATAL_FAILURE(p.Play());
    // Shrunk, stretched each way, grown: always the whole frame over the
    // whole window, no borders, in its colours.
    const QSize sizes[] = {{200, 150}, {37, 501}, {640, 90}, {500, 400}};
    for (const QSize& size : sizes) {
        p.owner.resize(size);
        p.surface->setGeometry(p.owner.rect());
        // Scaling follows the window only after a new frame has passed through, so the test polls
        // instead of checking at once.
        ASSERT_TRUE(WaitFor([&] { return SizeOf(p.slot->Take()) == size; }))
            << "frames not scaled to " << size.width() << "x" << size.height();
        const QImage shown = p.surface->grab().toImage();
        EXPECT_EQ(shown.size(), size);
        EXPECT_TRUE(ShowsQuarters(shown));
        EXPECT_TRUE(ShowsQuarters(ImageOf(p.slot->Take())));
        // The video's own size and its capture do not follow the window.
        const SampleRef decoded = p.slot->Decoded();
        EXPECT_EQ(SizeOf(decoded), QSize(kWidth, kHeight));
        // The capture converts the decoded I420 sample, not the scaled one, so its size is the
        // video's own.
        const SampleRef capture = platform::gst::ToBgrx(decoded.get());
        EXPECT_EQ(SizeOf(capture), QSize(kWidth, kHeight));
        EXPECT_TRUE(ShowsQuarters(ImageOf(capture)));
    }
}

// Changing the window flags replaces the native window. The test checks that frames then follow
// the new 320x240 size and still paint correctly.
TEST(VideoSurface, KeepsScalingAfterTheTopLevelIsRecreated) {
    StillPicture p;
    ASSERT_NO_FATAL_FAILURE(p.Play());
    ASSERT_TRUE(WaitFor([&] { return SizeOf(p.slot->Take()) == QSize(200, 150); }));
    // Changing the window flags (as topmost does) re-creates the native window.
    p.owner.setWindowFlags(p.owner.windowFlags() | Qt::WindowStaysOnTopHint);
    p.owner.resize(320, 240);
    // Qt hides a widget whose window flags change, so it has to be shown again.
    p.owner.show();
    p.surface->setGeometry(p.owner.rect());
    ASSERT_TRUE(WaitFor([&] { return SizeOf(p.slot->Take()) == QSize(320, 240); }));
    EXPECT_TRUE(ShowsQuarters(p.surface->grab().toImage()));
}

}  // namespace
}  // namespace tolvanix::test
