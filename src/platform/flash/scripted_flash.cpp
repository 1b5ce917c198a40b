/*
 * The scripted twin of the Flash control: ScriptedMovies holds movie descriptions by path, makes
 * ScriptedControlImpl controls through its factory and keeps the live ones so that AdvanceMs can
 * move their timelines. Each control keeps its own copy of the movie it loaded and a timeline
 * state (frame, running, time run, frames played) that SetMovie, Play, Stop, GotoFrame and Advance
 * change; reads answer from that state unless a knob makes them fail. A control holds the set only
 * weakly and takes itself off the list when destroyed, and each control makes a child window that
 * paints RenderFrame.
 */
#include "platform/flash/scripted_flash.h"

#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/win/handle_table.h"

namespace tolvanix::platform {

namespace {

// A unload path: one blank, never a file.
bool IsUnloadPath(const QString& path) {
    return path == QStringLiteral(" ");
}

// The player window of the twin: paints what the control renders.
class ScriptedPlayerWindow : public QWidget {
  public:
    ScriptedPlayerWindow(QWidget* host, IShockwaveFlash* control) : QWidget(host), control_(control) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (host != nullptr) setGeometry(host->rect());
        show();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The window asks its control for the frame at its own size each time it paints, so it
        // repaints whatever update() was called for and shows black when no movie is loaded.
        const QImage frame = control_->RenderFrame(size());
        if (frame.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(QPoint(0, 0), frame);
    }

  private:
    // The control that made this window; the control deletes the window in its destructor.
    IShockwaveFlash* control_;
};

class ScriptedControlImpl final : public ScriptedFlashControl {
  public:
    ScriptedControlImpl(std::weak_ptr<ScriptedMovies> movies, QWidget* host, bool named)
        : movies_(std::move(movies)) {
        // The window class name decides whether a search by kFlashPlayerWindowClass finds this
        // window; SetPlayerWindowUnnamed gives it another name.
        window_ = new ScriptedPlayerWindow(host, this);
        SetWindowClassName(HandleOf(window_), named ? QString::fromLatin1(kFlashPlayerWindowClass)
                                                    : QStringLiteral("ScriptedPlayerWindow"));
    }
    ~ScriptedControlImpl() override {
        // The window may have gone with a parent it was moved into.
        delete window_.data();
        // The set may already be gone; the weak pointer then locks to null and there is no list to
        // leave.
        if (auto movies = movies_.lock()) movies->Forget(this);
    }

    HResult SetMovie(const QString& path) override {
        calls_.push_back(QStringLiteral("SetMovie ") + path);
        path_ = path;
        // Every SetMovie unloads first, a failing one too: the timeline halts at frame 0 and the
        // window repaints, so a failed load leaves no movie loaded and Movie() still reports the
        // path asked for.
        loaded_ = false;
        Halt();
        frame_ = 0;
        if (window_) window_->update();
        // The one-blank path stops here with nothing loaded and is never looked up as a movie.
        if (IsUnloadPath(path)) return HResult::Ok;
        auto movies = movies_.lock();
        const ScriptedMovie* movie = movies ? movies->FindMovie(path) : nullptr;
        if (movie == nullptr || movie->loadFails) return HResult::Fail;
        movie_ = *movie;
        loaded_ = true;
        // Removes the real file at that path only after the movie has been copied, so the control
        // goes on playing it with the file gone.
        if (movie_.fileGoesOnLoad) QFile::remove(path);
        // A loaded movie plays by itself, unless its first frame stops it.
        running_ = movie_.stopAtFrame != 0;
        return HResult::Ok;
    }
    QString Movie() const override { return path_; }

    Result<std::int32_t> ReadyState() override { return loaded_ ? movie_.readyState : 0; }
    Result<std::int32_t> TotalFrames() override {
        if (loaded_ && movie_.framesReadFails) return HResult::Fail;
        return loaded_ ? movie_.totalFrames : 0;
    }
    Result<double> FrameRate() override {
        if (loaded_ && movie_.rateReadFails) return HResult::Fail;
        // With no movie loaded the rate reads 12, the rate a header of 0 gets.
        return loaded_ ? movie_.frameRate : 12.0;
    }
    Result<bool> Playing() override {
        if (loaded_ && movie_.playingReadFails) return HResult::Fail;
        return running_;
    }
    Result<bool> IsPlaying() override { return Playing(); }
    Result<std::int32_t> FrameNum() override {
        if (loaded_ && movie_.frameNumFails) return HResult::Fail;
        return frame_;
    }
    HResult Play() override {
        calls_.push_back(QStringLiteral("Play"));
        if (loaded_ && movie_.commandsFail) return HResult::Fail;
        // The control does not loop: on the last frame there is nothing to play.
        if (loaded_ && !movie_.playDoesNothing && frame_ < movie_.totalFrames - 1) running_ = true;
        return HResult::Ok;
    }
    HResult Stop() override {
        calls_.push_back(QStringLiteral("Stop"));
        if (loaded_ && movie_.commandsFail) return HResult::Fail;
        Halt();
        return HResult::Ok;
    }
    HResult GotoFrame(std::int32_t frame) override {
        calls_.push_back(QStringLiteral("GotoFrame ") + QString::number(frame));
        if (!loaded_) return HResult::Unexpected;
        if (movie_.commandsFail) return HResult::Fail;
        // With 40 frames, 55 goes to 39 and -3 to 0; a movie of 0 frames keeps frame 0.
        frame_ = std::clamp(frame, 0, std::max(0, movie_.totalFrames - 1));
        if (window_) window_->update();
        return HResult::Ok;
    }

    QWidget* PlayerWindow() override { return window_.data(); }
    QImage RenderFrame(QSize size) override {
        if (!loaded_ || size.isEmpty()) return {};
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        // The whole stage, the aspect kept, in the middle.
        const QSize stage = movie_.stage.isEmpty() ? size : movie_.stage.scaled(size, Qt::KeepAspectRatio);
        const QPoint at((size.width() - stage.width()) / 2, (size.height() - stage.height()) / 2);
        QPainter(&image).fillRect(QRect(at, stage), movie_.colour);
        return image;
    }

    const QStringList& Calls() const override { return calls_; }
    std::int32_t CurrentFrame() const override { return frame_; }
    bool Running() const override { return running_; }

    void Advance(int ms) override {
        if (!loaded_ || !running_ || ms <= 0) return;
        // Frames are due by the time run since the timeline last started,
        // counted in whole milliseconds so that no rounding piles up.
        runMs_ += ms;
        // At 25 frames a second, Advance(200) makes runMs_ 200 and due 5, so frames 0 to 5; a
        // further Advance(30) gives 230 and due still 5, then Advance(10) gives 240 and due 6, so
        // the odd milliseconds are not lost.
        const auto due = static_cast<std::int64_t>(std::floor(runMs_ * movie_.frameRate / 1000.0));
        while (played_ < due && running_) {
            ++played_;
            // On the last frame the timeline halts without moving; a movie of 0 frames halts on
            // the first frame due.
            if (frame_ + 1 >= movie_.totalFrames) {
                running_ = false;  // the last frame: the control does not loop
                break;
            }
            ++frame_;
            // Halts after showing the Stop frame; a stopAtFrame of -1 never matches, since frame_
            // is at least 1 here.
            if (frame_ == movie_.stopAtFrame) running_ = false;
        }
        // Halting resets the time run and frames played, so a later Play counts frames from that
        // moment.
        if (!running_) Halt();
        if (window_) window_->update();
    }

  private:
    std::weak_ptr<ScriptedMovies> movies_;
    QPointer<QWidget> window_;
    QString path_;
    ScriptedMovie movie_;
    bool loaded_ = false;
    // Puts the clock back to zero with the timeline halted; SetMovie, Stop and the end of a run in
    // Advance all go through here.
    void Halt() {
        running_ = false;
        runMs_ = 0;
        played_ = 0;
    }

    bool running_ = false;
    std::int32_t frame_ = 0;
    std::int64_t runMs_ = 0;   // time run since the timeline last started
    std::int64_t played_ = 0;  // frames played in that time
    QStringList calls_;
};

}  // namespace

std::shared_ptr<ScriptedMovies> ScriptedMovies::Create() {
    // The constructor is private, so make_shared cannot reach it; Create is the only way to get a
    // set, and it is always owned by a shared_ptr, which weak_from_this needs.
    return std::shared_ptr<ScriptedMovies>(new ScriptedMovies());
}

void ScriptedMovies::AddMovie(const QString& path, ScriptedMovie movie) {
    movies_[path] = std::move(movie);
}

const ScriptedMovie* ScriptedMovies::FindMovie(const QString& path) const {
    const auto it = movies_.find(path);
    return it == movies_.end() ? nullptr : &it->second;
}

void ScriptedMovies::AdvanceMs(int ms) {
    for (ScriptedFlashControl* control : LiveControls()) control->Advance(ms);
}

FlashControlFactory ScriptedMovies::Factory() {
    // The factory holds the set weakly: it does not keep the set alive and answers nullptr once
    // the set is gone.
    std::weak_ptr<ScriptedMovies> weak = weak_from_this();
    return [weak](QWidget* host) -> FlashControlPtr {
        auto movies = weak.lock();
        return movies ? movies->NewControl(host) : nullptr;
    };
}

FlashControlPtr ScriptedMovies::NewControl(QWidget* host) {
    if (engineMissing_) return nullptr;
    // The control gets a weak pointer back to the set for FindMovie and for Forget when it goes.
    auto control = std::make_unique<ScriptedControlImpl>(weak_from_this(), host, !playerWindowUnnamed_);
    live_.push_back(control.get());
    ++made_;
    return control;
}

std::vector<ScriptedFlashControl*> ScriptedMovies::LiveControls() const {
    // A copy, so AdvanceMs loops over its own list.
    return live_;
}

void ScriptedMovies::Forget(ScriptedFlashControl* control) {
    live_.erase(std::remove(live_.begin(), live_.end(), control), live_.end());
}

}  // namespace tolvanix::platform
