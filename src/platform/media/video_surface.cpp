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

void FrameSlot::Offer(SampleRef sample) {
    std::lock_guard lock(mutex);
    if (!alive) return;
    latest = std::move(sample);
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
    // The renderer's caps ask for BGRx, which is QImage's RGB32 in memory;
    // the image only wraps the mapped frame.
    const QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                       GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                       GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    painter.drawImage(rect(), image);
    painter.end();
    gst_video_frame_unmap(&frame);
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
