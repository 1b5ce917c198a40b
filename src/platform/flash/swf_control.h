// The Flash control of our SWF engine: loads a movie, runs its timeline at
// the movie's frame rate, or at the pace of its stream sound while that
// plays, on a UI-thread timer, and paints it into its player window.
//
// UI thread only. SetMovie blocks while the file is read (see swf_movie.h);
// nothing else blocks.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/flash/shockwave_flash.h"
#include "platform/flash/swf_limits.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

class SwfControl;

// The button key code (Stage::KeyDown) of a key going down; 0 for a key
// buttons do not know.
int ButtonKeyOf(const QKeyEvent& event);

// The player window: paints the current frame; its mouse and key events go
// through the window procedures like any widget's, and what reaches the
// default procedure stays here (as a windowed control keeps its input).
class PlayerWindow : public QWidget {
  public:
    PlayerWindow(QWidget* host, SwfControl& control);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    SwfControl& control_;
};

class SwfControl final : public IShockwaveFlash {
  public:
    explicit SwfControl(QWidget* host, SwfLimits limits = {});
    ~SwfControl() override;

    HResult SetMovie(const QString& path) override;
    QString Movie() const override { return path_; }
    Result<std::int32_t> ReadyState() override;
    Result<std::int32_t> TotalFrames() override;
    Result<double> FrameRate() override;
    Result<bool> Playing() override;
    Result<bool> IsPlaying() override { return Playing(); }
    Result<std::int32_t> FrameNum() override;
    HResult Play() override;
    HResult Stop() override;
    HResult GotoFrame(std::int32_t frame) override;
    QWidget* PlayerWindow() override { return window_; }
    QImage RenderFrame(QSize size) override;

    // The player window's input, in its pixels (see Stage::PointerMove).
    void PointerMoved(QPointF at, bool leftDown);
    void LeftDown(QPointF at);
    void LeftUp(QPointF at);
    void KeyDown(int key);
    void KeyUp();
    void PointerLeft();

    // One frame period, as the timer runs it.
    void Tick();
    // The picture the player window paints at its size, drawn again only
    // when the frame or the size changed.
    const QImage& Picture(QSize size);
    bool TimerActive() const { return timer_.isActive(); }

  private:
    void Unload();
    void Changed();
    void ScheduleNext();
    QPointF StagePoint(QPointF at) const;
    // The picture and the pointer's shape after an input.
    void AfterInput(bool changed);

    SwfLimits limits_;
    QPointer<QWidget> host_;
    QPointer<swf::PlayerWindow> window_;
    std::unique_ptr<QObject> hostWatch_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 nextDueNs_ = 0;
    QString path_;
    std::shared_ptr<const SwfMovie> movie_;
    double rate_ = 12;  // frames a second the timeline runs at
    std::unique_ptr<ISwfSoundPlayer> sound_;
    std::unique_ptr<Stage> stage_;
    QImage picture_;
    bool pictureStale_ = true;
};

}  // namespace tolvanix::platform::swf
