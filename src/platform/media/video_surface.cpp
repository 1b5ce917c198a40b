#include "platform/media/video_surface.h"

#include <gst/video/video.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/media/filgraph.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::gst {

void FrameSlot::Arriving(SampleRef decodedFrame) {
    std::lock_guard lock(mutex);
    arriving = std::move(decodedFrame);
}

void FrameSlot::Offer(SampleRef sample) {
    std::lock_guard lock(mutex);
    if (!alive) return;
    latest = std::move(sample);
    // The scaler hands each frame straight on to the sink on the same
    // thread, so the frame that came in last is this one as decoded.
    if (arriving) decoded = std::move(arriving);
    if (repaintPosted || !poster) return;
    repaintPosted = true;
    // Coalesced: one pending repaint at a time; it draws whatever is newest.
    FramePoster* target = poster;
    QMetaObject::invokeMethod(
        target,
        [this, target] {
            {
                std::lock_guard l(mutex);
                repaintPosted = false;
            }
            if (target->surface) target->surface->update();
        },
        Qt::QueuedConnection);
}

SampleRef FrameSlot::Take() {
    std::lock_guard lock(mutex);
    return latest;
}

SampleRef FrameSlot::Decoded() {
    std::lock_guard lock(mutex);
    return decoded;
}

void FrameSlot::AskSize(QSize size) {
    ElementRef target, scaling;
    {
        std::lock_guard lock(mutex);
        if (size == asked) return;
        asked = size;  // kept for an output made later
        if (!sizer) return;
        target = sizer;
        scaling = scaler;
    }
    // One thread spends no more CPU than two on the frames of a small
    // window (measured at 500x400); a second one keeps a large window's
    // frames on time.
    constexpr qint64 kOneThreadPixels = 1280 * 720;
    if (scaling)
        g_object_set(scaling.get(), "n-threads",
                     qint64{size.width()} * size.height() > kOneThreadPixels ? 2u : 1u, nullptr);
    // Odd sizes are fine for BGRx; the capsfilter asks the scaler upstream
    // to negotiate again, and the next frame comes at the new size.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    if (!size.isEmpty())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT, size.height(),
                            nullptr);
    g_object_set(target.get(), "caps", caps, nullptr);
    gst_caps_unref(caps);
}

SampleRef ToBgrx(GstSample* sample) {
    if (!sample) return {};
    GstVideoInfo in;
    if (!gst_video_info_from_caps(&in, gst_sample_get_caps(sample))) return {};
    if (GST_VIDEO_INFO_FORMAT(&in) == GST_VIDEO_FORMAT_BGRx) return SampleRef::Borrow(sample);
    GstVideoInfo out;
    gst_video_info_set_interlaced_format(&out, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_INFO_INTERLACE_MODE(&in),
                                         GST_VIDEO_INFO_WIDTH(&in), GST_VIDEO_INFO_HEIGHT(&in));
    // The converter changes the format only: the rest is the frame's.
    GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
    GST_VIDEO_INFO_PAR_N(&out) = GST_VIDEO_INFO_PAR_N(&in);
    GST_VIDEO_INFO_PAR_D(&out) = GST_VIDEO_INFO_PAR_D(&in);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&out), nullptr);
    GstVideoFrame from, to;
    if (!gst_video_frame_map(&from, &in, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        return {};
    }
    if (!gst_video_frame_map(&to, &out, buffer, GST_MAP_WRITE)) {
        gst_video_frame_unmap(&from);
        gst_buffer_unref(buffer);
        return {};
    }
    GstVideoConverter* converter = gst_video_converter_new(&in, &out, nullptr);
    if (converter) {
        gst_video_converter_frame(converter, &from, &to);
        gst_video_converter_free(converter);
    }
    gst_video_frame_unmap(&to);
    gst_video_frame_unmap(&from);
    if (!converter) {
        gst_buffer_unref(buffer);
        return {};
    }
    GstCaps* caps = gst_video_info_to_caps(&out);
    GstSample* converted = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
    return SampleRef::Adopt(converted);
}

VideoSurface::VideoSurface(QWidget* owner, std::shared_ptr<FrameSlot> slot)
    : QWidget(owner), slot_(std::move(slot)) {
    setWindowTitle(QString::fromLatin1(kRendererWindowTitle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SampleRef sample = slot_ ? slot_->Take() : SampleRef();
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) ||
        !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ)) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The output's caps ask for BGRx, which is QImage's RGB32 in memory;
    // the image only wraps the mapped frame.
    QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                 GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                 GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    const qreal ratio = devicePixelRatioF();
    if (image.size() == (QSizeF(size()) * ratio).toSize()) {
        // Scaled to the window already: the rows are copied as they are.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), image);
    } else {
        // Until a frame at the new size arrives (a resize, a paused
        // picture), the one there is stretched.
        painter.drawImage(rect(), image);
    }
    painter.end();
    gst_video_frame_unmap(&frame);
}

void VideoSurface::resizeEvent(QResizeEvent*) {
    if (slot_) slot_->AskSize((QSizeF(size()) * devicePixelRatioF()).toSize());
}

bool VideoSurface::event(QEvent* event) {
    QWidget* drain = drain_;
    if (!drain) return QWidget::event(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            HandOnMouseEvent(drain, *static_cast<QMouseEvent*>(event));
            return true;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent copy(drain->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                             wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                             wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(drain, &copy);
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           key->count());
            QCoreApplication::sendEvent(drain, &copy);
            return true;
        }
        default:
            return QWidget::event(event);
    }
}

}  // namespace tolvanix::platform::gst
