/*
 * Shows the frames of a shared slot through a child VideoSurface and turns Qt input into two sets
 * of callbacks. ShowPicture and HidePicture keep one order. The poster is published into the slot,
 * under the slot's mutex, only after its surface is set. It is unpublished before the poster and
 * the surface are destroyed, so the frame side never reaches a poster that is gone. Pointer and
 * key events go first to the menu callbacks, in picture pixels through ToPicture, and then to the
 * host callbacks, in twips.
 */
#include "platform/dvd/dvd_window.h"

#include <gst/video/video.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/media/video_surface.h"
#include "platform/win/key_codes.h"

namespace tolvanix::platform {

namespace {

// The menu key for a Qt key, or nullptr for any key a menu does not take. The main Return key and
// the keypad Enter both give "Return".
const char* MenuKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return "Up";
        case Qt::Key_Down:
            return "Down";
        case Qt::Key_Left:
            return "Left";
        case Qt::Key_Right:
            return "Right";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "Return";
        default:
            return nullptr;
    }
}

// Keeps the fraction: 10.5 pixels give 157.5 twips.
float Twips(qreal pixels) {
    return static_cast<float>(pixels) * kTwipsPerPixel;
}

}  // namespace

// The window paints all of itself, so the system background is skipped. Mouse tracking makes moves
// arrive with no button held, which the menu highlight needs. The window only starts at the host's
// size; keeping it sized is the host's job.
DvdWindow::DvdWindow(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    if (host) setGeometry(host->rect());
}

// Unhooks the poster from the slot before poster_ and surface_ are destroyed with the object.
DvdWindow::~DvdWindow() {
    HidePicture();
}

// Any earlier slot is unhooked first, and a null slot leaves the window black.
void DvdWindow::ShowPicture(std::shared_ptr<gst::FrameSlot> slot) {
    HidePicture();
    if (!slot) return;
    slot_ = std::move(slot);
    poster_ = std::make_unique<gst::FramePoster>();
    surface_ = new gst::VideoSurface(this, slot_);
    surface_->SetDrain(this);
    surface_->setGeometry(rect());
    surface_->show();
    // The poster gets its surface before it is published, so a frame that finds the poster in the
    // slot finds it complete.
    poster_->surface = surface_;
    std::lock_guard lock(slot_->mutex);
    slot_->poster = poster_.get();
}

void DvdWindow::HidePicture() {
    if (slot_) {
        // No frame posts to the poster once it is unhooked here.
        std::lock_guard lock(slot_->mutex);
        slot_->poster = nullptr;
        slot_->repaintPosted = false;
    }
    // The poster goes only after the slot no longer points at it. The surface is detached before
    // it is deleted, and the QPointer then reads null on its own.
    poster_.reset();
    if (surface_) {
        surface_->Detach();
        delete surface_.data();
    }
    slot_.reset();
    update();
}

QSize DvdWindow::PictureSize() const {
    if (!slot_) return {};
    // The size comes from the caps of the newest decoded sample. It is empty when there is no
    // sample or when its caps do not describe video.
    gst::SampleRef sample = slot_->Decoded();
    GstVideoInfo info;
    if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return {};
    return {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
}

bool DvdWindow::ToPicture(QPointF local, QPointF* picture) const {
    const QSize source = PictureSize();
    // Without a picture, or with a zero-sized window, there is nothing to scale by, so no division
    // is done. For a 720x576 picture in an 800x600 window, the point (400, 300) maps to (360,
    // 288).
    if (source.isEmpty() || width() <= 0 || height() <= 0) return false;
    // The picture is stretched over the whole window.
    *picture = QPointF(local.x() * source.width() / width(), local.y() * source.height() / height());
    return true;
}

void DvdWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The surface child covers this fill while a picture shows; black shows only without one.
    painter.fillRect(rect(), Qt::black);
}

void DvdWindow::resizeEvent(QResizeEvent*) {
    // Keeps the surface covering the whole window, which ToPicture's stretch assumes.
    if (surface_) surface_->setGeometry(rect());
}

void DvdWindow::mousePressEvent(QMouseEvent* event) {
    // Focus is taken on every press so the keys reach the menu afterwards. The menu itself acts on
    // the release, not here.
    setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (events_.mouseDown)
        events_.mouseDown(MouseButtonFromQt(event->button()), ShiftStateFromQt(event->modifiers()),
                          Twips(at.x()), Twips(at.y()));
}

void DvdWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is the double click alone, as the
    // forms toolkit reports it.
    if (event->button() == Qt::LeftButton && events_.dblClick) events_.dblClick();
}

void DvdWindow::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    QPointF picture;
    // A left release activates a menu button only while a picture is mapped. The host is told of
    // the release either way.
    if (event->button() == Qt::LeftButton && menuInput_.clicked && ToPicture(at, &picture))
        menuInput_.clicked(picture);
    if (events_.mouseUp)
        events_.mouseUp(MouseButtonFromQt(event->button()), ShiftStateFromQt(event->modifiers()),
                        Twips(at.x()), Twips(at.y()));
}

void DvdWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    QPointF picture;
    if (menuInput_.pointerMoved && ToPicture(at, &picture)) menuInput_.pointerMoved(picture);
    // The host gets every button held during the move, not a single button.
    if (events_.mouseMove)
        events_.mouseMove(MouseButtonsFromQt(event->buttons()), ShiftStateFromQt(event->modifiers()),
                          Twips(at.x()), Twips(at.y()));
}

void DvdWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Only the plain keys steer a menu; with Ctrl or Alt they are the
    // player's shortcuts.
    if (const char* key = MenuKey(event->key());
        key && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && menuInput_.keyPressed)
        menuInput_.keyPressed(key);
    // Keys that steered the menu are still reported to the host. A code of 0 means the key has no
    // virtual-key code, and it is not reported.
    const int code = VirtualKeyFromQt(event->key(), modifiers);
    if (code != 0 && events_.keyDown)
        events_.keyDown(static_cast<std::int16_t>(code), ShiftStateFromQt(modifiers));
}

}  // namespace tolvanix::platform
