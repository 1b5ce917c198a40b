// The video renderer's window: a child widget of its owner that paints the
// newest decoded frame, stretched to its own size. Frames arrive from the
// renderer's appsink on a streaming thread, which only swaps the sample
// reference into the FrameSlot and posts one queued repaint to the UI
// thread; the frame is never copied, and Qt scales it without smoothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>

#include "platform/media/gst_ref.h"

namespace tolvanix::platform::gst {

class VideoSurface;

// Lives on the UI thread as the target of the queued repaints; the graph
// deletes it only after no streaming thread can post any more.
class FramePoster : public QObject {
  public:
    QPointer<VideoSurface> surface;
};

struct FrameSlot {
    std::mutex mutex;
    SampleRef latest;
    bool alive = true;  // false once teardown began: no more posts
    bool repaintPosted = false;
    FramePoster* poster = nullptr;

    // Streaming thread: keeps the sample and asks for one repaint.
    void Offer(SampleRef sample);
    // UI thread: the newest sample, or none.
    SampleRef Take();
};

class VideoSurface : public QWidget {
  public:
    VideoSurface(QWidget* owner, std::shared_ptr<FrameSlot> slot);
    void SetDrain(QWidget* drain) { drain_ = drain; }
    // Stops drawing frames; the widget paints black from now on.
    void Detach() { slot_.reset(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::shared_ptr<FrameSlot> slot_;
    QPointer<QWidget> drain_;
};

}  // namespace tolvanix::platform::gst
