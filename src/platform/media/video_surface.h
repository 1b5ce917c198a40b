// The video renderer's window: a child widget of its owner that paints the
// newest decoded frame, stretched to its own size. The picture output
// (gst_renderers.h) scales and converts each frame to the window's size on
// GStreamer's threads, so the UI thread only copies the rows into its
// backing store. Frames arrive from the output's appsink on a streaming
// thread, which only swaps sample references into the FrameSlot and posts
// one queued repaint to the UI thread; no frame is ever copied. The slot
// also keeps the same frame as it was decoded, at the video's own size, for
// the video's size and for captures, which convert it when they ask.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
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
    SampleRef latest;    // the frame to paint, BGRx at the size last asked for
    SampleRef decoded;   // the same frame as decoded, at the video's own size
    SampleRef arriving;  // the decoded frame on its way into the scaler
    bool alive = true;   // false once teardown began: no more posts
    bool repaintPosted = false;
    FramePoster* poster = nullptr;
    ElementRef scaler;  // the output's scaler and converter
    ElementRef sizer;   // the output's capsfilter that sets the painted size
    QSize asked;        // the size last asked of the sizer

    // Streaming thread, in front of the scaler: the decoded frame that the
    // next Offer paints.
    void Arriving(SampleRef decodedFrame);
    // Streaming thread: keeps the scaled sample (with the decoded one that
    // came in) and asks for one repaint.
    void Offer(SampleRef sample);
    // UI thread: the newest sample to paint, or none.
    SampleRef Take();
    // Any thread: the newest frame at the video's own size, or none.
    SampleRef Decoded();
    // UI thread: frames from now on come at this size (in device pixels);
    // an empty size leaves them at the video's own size.
    void AskSize(QSize size);
};

// The frame as BGRx at its own size (QImage's RGB32 in memory): the sample
// itself when it is BGRx already, else a converted copy; none on failure.
SampleRef ToBgrx(GstSample* sample);

class VideoSurface : public QWidget {
  public:
    VideoSurface(QWidget* owner, std::shared_ptr<FrameSlot> slot);
    void SetDrain(QWidget* drain) { drain_ = drain; }
    // Stops drawing frames; the widget paints black from now on.
    void Detach() { slot_.reset(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::shared_ptr<FrameSlot> slot_;
    QPointer<QWidget> drain_;
};

}  // namespace tolvanix::platform::gst
