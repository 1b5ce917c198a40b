// The DVD control's window: a child of the host widget that the host sizes.
// It paints the disc's picture (menus with their highlighted button
// included) through a VideoSurface stretched over it, black while there is
// none. The pointer and the keys act on the disc's menus first: the pointer
// moves the highlight over the buttons, a left click activates the button
// under it, and the arrow keys and Enter move and activate the highlight.
// Then the events are reported to the host in the forms toolkit's terms,
// positions in twips (15 per pixel) from the window's top-left corner.
//
// Threads: UI thread only.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/dvd/vid_control.h"

namespace tolvanix::platform {

namespace gst {
struct FrameSlot;
class FramePoster;
class VideoSurface;
}  // namespace gst

// Where the window sends what acts on the disc's menus. Points are pixels
// of the disc's picture.
struct DvdMenuInput {
    std::function<void(QPointF)> pointerMoved;
    std::function<void(QPointF)> clicked;
    // "Up", "Down", "Left", "Right" or "Return".
    std::function<void(const char* key)> keyPressed;
};

inline constexpr float kTwipsPerPixel = 15.0f;

class DvdWindow : public QWidget {
  public:
    explicit DvdWindow(QWidget* host);
    ~DvdWindow() override;

    void SetEvents(VidControlEvents events) { events_ = std::move(events); }
    void SetMenuInput(DvdMenuInput input) { menuInput_ = std::move(input); }
    // Paints the frames of the slot from now on; the window's poster is the
    // slot's, so a new frame repaints the picture.
    void ShowPicture(std::shared_ptr<gst::FrameSlot> slot);
    // Back to black; no frame reaches the window any more.
    void HidePicture();
    // The size of the disc's picture now, empty when no frame has come.
    QSize PictureSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The point of the disc's picture under a point of the window; nothing
    // when no picture shows.
    bool ToPicture(QPointF local, QPointF* picture) const;

    VidControlEvents events_;
    DvdMenuInput menuInput_;
    std::shared_ptr<gst::FrameSlot> slot_;
    std::unique_ptr<gst::FramePoster> poster_;
    QPointer<gst::VideoSurface> surface_;
};

}  // namespace tolvanix::platform
