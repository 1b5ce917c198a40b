#include "platform/flash/swf_control.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/flash/swf_button.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/win/handle_table.h"

namespace tolvanix::platform::swf {

namespace {

// The one-blank path the player writes to drop a movie.
constexpr char kUnloadPath[] = " ";
// Frames the timeline may skip at once to catch up with its sound.
constexpr int kMaxCatchUp = 64;

// Keeps the player window the size of its host, as the host's own resize
// sizes a windowed control, wherever the window has been moved to since.
class HostWatch : public QObject {
  public:
    HostWatch(QWidget* host, QWidget* window) : host_(host), window_(window) {
        host->installEventFilter(this);
    }
    ~HostWatch() override {
        if (host_) host_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && event->type() == QEvent::Resize && window_) window_->resize(host_->size());
        return false;
    }

  private:
    QPointer<QWidget> host_;
    QPointer<QWidget> window_;
};

}  // namespace

PlayerWindow::PlayerWindow(QWidget* host, SwfControl& control) : QWidget(host), control_(control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    if (host != nullptr) setGeometry(QRect(QPoint(0, 0), host->size()));
}

void PlayerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, control_.Picture(size()));
}

// What reaches these handlers is what the window procedures passed on: the
// right button stays the player's, and so does a double click that
// activates the main window.
void PlayerWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) control_.LeftDown(event->position());
    event->accept();
}
void PlayerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) control_.LeftUp(event->position());
    event->accept();
}
void PlayerWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click presses as the first one did.
    if (event->button() == Qt::LeftButton) control_.LeftDown(event->position());
    event->accept();
}
void PlayerWindow::mouseMoveEvent(QMouseEvent* event) {
    control_.PointerMoved(event->position(), event->buttons().testFlag(Qt::LeftButton));
    event->accept();
}
void PlayerWindow::leaveEvent(QEvent* event) {
    control_.PointerLeft();
    QWidget::leaveEvent(event);
}
void PlayerWindow::keyPressEvent(QKeyEvent* event) {
    control_.KeyDown(ButtonKeyOf(*event));
    event->accept();
}
void PlayerWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) control_.KeyUp();
    event->accept();
}

int ButtonKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Left:
            return 1;
        case Qt::Key_Right:
            return 2;
        case Qt::Key_Home:
            return 3;
        case Qt::Key_End:
            return 4;
        case Qt::Key_Insert:
            return 5;
        case Qt::Key_Delete:
            return 6;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Up:
            return 14;
        case Qt::Key_Down:
            return 15;
        case Qt::Key_PageUp:
            return 16;
        case Qt::Key_PageDown:
            return 17;
        case Qt::Key_Tab:
            return 18;
        case Qt::Key_Escape:
            return 19;
        default:
            break;
    }
    // A character key by the character it types (none with Ctrl held).
    const QString text = event.text();
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126) return text[0].unicode();
    return 0;
}

SwfControl::SwfControl(QWidget* host, SwfLimits limits) : limits_(limits), host_(host) {
    window_ = new swf::PlayerWindow(host, *this);
    SetWindowClassName(HandleOf(window_), QString::fromLatin1(kFlashPlayerWindowClass));
    // Without a host the window stays hidden rather than become a window
    // of its own on the desktop.
    if (host != nullptr) {
        hostWatch_ = std::make_unique<HostWatch>(host, window_);
        window_->show();
    }
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        Tick();
        ScheduleNext();
    });
}

SwfControl::~SwfControl() {
    timer_.stop();
    hostWatch_.reset();
    // The window may sit in another parent by now; it goes with its control.
    delete window_.data();
    Unload();
}

void SwfControl::Unload() {
    timer_.stop();
    if (window_) window_->unsetCursor();
    stage_.reset();
    sound_.reset();
    movie_.reset();
    Changed();
}

HResult SwfControl::SetMovie(const QString& path) {
    Unload();
    path_ = path;
    if (path == QLatin1String(kUnloadPath) || path.isEmpty()) return HResult::Ok;
    // Only local files named in full are opened: the movie path is never
    // looked up relative to anything, and never an address.
    if (!QDir::isAbsolutePath(path)) return HResult::FileNotFound;
    SwfMovieResult read = ReadSwfFile(path, limits_);
    if (const SwfError* error = std::get_if<SwfError>(&read)) {
        return *error == SwfError::NotAFile ? HResult::FileNotFound : HResult::Fail;
    }
    movie_ = std::get<std::shared_ptr<const SwfMovie>>(std::move(read));
    // A movie with stream sound runs at its sound's pace, whatever its header says.
    rate_ = PacedFrameRate(*movie_);
    sound_ = MakeSoundPlayer(movie_);
    stage_ = std::make_unique<Stage>(movie_, sound_.get());
    Changed();
    clock_.start();
    nextDueNs_ = 0;
    ScheduleNext();
    return HResult::Ok;
}

Result<std::int32_t> SwfControl::ReadyState() {
    return stage_ ? kFlashReadyLoaded : 0;
}

Result<std::int32_t> SwfControl::TotalFrames() {
    return stage_ ? stage_->FrameCount() : 0;
}

Result<double> SwfControl::FrameRate() {
    if (!movie_) return HResult::Unexpected;
    return rate_;
}

Result<bool> SwfControl::Playing() {
    return stage_ && stage_->Playing();
}

Result<std::int32_t> SwfControl::FrameNum() {
    return stage_ ? stage_->CurrentFrame() : 0;
}

HResult SwfControl::Play() {
    if (stage_) stage_->Play();
    return HResult::Ok;
}

HResult SwfControl::Stop() {
    if (stage_) stage_->Stop();
    return HResult::Ok;
}

HResult SwfControl::GotoFrame(std::int32_t frame) {
    if (!stage_) return HResult::Ok;
    stage_->GotoFrame(frame);
    Changed();
    return HResult::Ok;
}

QImage SwfControl::RenderFrame(QSize size) {
    if (!stage_) return {};
    return Renderer(*stage_).Render(size);
}

void SwfControl::Tick() {
    if (!stage_) return;
    // Nothing moves in a halted movie without sprites.
    if (!stage_->Playing() && stage_->LiveClips() == 0) return;
    const std::optional<int> heard = sound_ ? sound_->ClockFrame() : std::nullopt;
    if (heard && stage_->Playing()) {
        // The sound sets the pace: frames behind it are run without being
        // drawn; ahead of it the timeline waits.
        for (int i = 0; i < kMaxCatchUp && stage_->Playing() && stage_->CurrentFrame() < *heard; ++i)
            stage_->Advance();
    } else {
        stage_->Advance();
    }
    Changed();
    AfterInput(false);  // a button may have come or gone under the pointer
}

void SwfControl::ScheduleNext() {
    if (!stage_) return;
    const double rate = std::max(rate_, 1.0 / 256);
    const auto period = static_cast<qint64>(1e9 / rate);
    const qint64 now = clock_.nsecsElapsed();
    nextDueNs_ += period;
    // Late by more than a frame: start the beat again from now rather than
    // rushing to catch up.
    if (nextDueNs_ < now - period) nextDueNs_ = now + period;
    timer_.start(static_cast<int>(std::clamp<qint64>((nextDueNs_ - now) / 1000000, 0, INT32_MAX)));
}

QPointF SwfControl::StagePoint(QPointF at) const {
    if (!stage_ || !window_) return {};
    bool invertible = false;
    const QTransform toStage = StageTransform(movie_->Stage(), window_->size()).inverted(&invertible);
    // A window without area has no stage: the point lies off it.
    return invertible ? toStage.map(at) : QPointF(movie_->Stage().xMin - 1.0, movie_->Stage().yMin - 1.0);
}

void SwfControl::AfterInput(bool changed) {
    if (changed) Changed();
    if (!window_) return;
    const bool hand = stage_ && stage_->Input().PointerOnButton();
    if (hand != (window_->cursor().shape() == Qt::PointingHandCursor)) {
        if (hand)
            window_->setCursor(Qt::PointingHandCursor);
        else
            window_->unsetCursor();
    }
}

void SwfControl::PointerMoved(QPointF at, bool leftDown) {
    if (stage_) AfterInput(stage_->Input().PointerMove(StagePoint(at), leftDown));
}

void SwfControl::LeftDown(QPointF at) {
    if (stage_) AfterInput(stage_->Input().PointerDown(StagePoint(at)));
}

void SwfControl::LeftUp(QPointF at) {
    if (stage_) AfterInput(stage_->Input().PointerUp(StagePoint(at)));
}

void SwfControl::KeyDown(int key) {
    if (stage_ && key != 0) AfterInput(stage_->Input().KeyDown(key));
}

void SwfControl::KeyUp() {
    if (stage_) AfterInput(stage_->Input().KeyUp());
}

void SwfControl::PointerLeft() {
    if (stage_) AfterInput(stage_->Input().PointerLeft());
}

void SwfControl::Changed() {
    pictureStale_ = true;
    if (window_) window_->update();
}

const QImage& SwfControl::Picture(QSize size) {
    if (pictureStale_ || picture_.size() != size) {
        if (stage_) {
            picture_ = Renderer(*stage_).Render(size);
        } else {
            picture_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            picture_.fill(Qt::black);
        }
        pictureStale_ = false;
    }
    return picture_;
}

}  // namespace tolvanix::platform::swf
