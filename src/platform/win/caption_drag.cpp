// Moving a window by its "caption" by hand (WM_NCLBUTTONDOWN with
// HTCAPTION, SC_MOVE): every step goes through SetWindowPos, so the
// window's WM_WINDOWPOSCHANGING clamp applies while the mouse moves, which
// a window-manager move would not allow. Runs a nested loop until the left
// button comes up (or Esc puts the window back). The Move command of the
// system menu starts without a button held: the window then follows the
// mouse until a click or Enter.
//
// A window manager that keeps a window where it put it whatever the program
// asks (weston's, for the X windows of a Wayland session) gets the drag
// itself: once the program has asked a few times for another place and the
// window stays where it was, the move is handed to the manager.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "platform/win/handle_table.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_keeper.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::detail {
namespace {

// Requests for another place the window did not follow, and for how long,
// before the drag goes to the manager (one that follows may be slow to).
constexpr int kUnfollowedSteps = 3;
constexpr int kUnfollowedMs = 400;

class DragFilter : public QObject {
  public:
    DragFilter(Hwnd window, QPoint start, QPoint origin, QEventLoop* loop, bool buttonHeld)
        : window_(window), start_(start), origin_(origin), loop_(loop), buttonHeld_(buttonHeld) {
        if (QWidget* top = WidgetOf(window)) area_ = NativeGeometry(top);
    }

    // The manager took the drag over: the button comes up in its hands.
    bool HandedOver() const { return handedOver_; }

    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(ev);
                if (buttonHeld_ && !(me->buttons() & Qt::LeftButton)) {
                    loop_->quit();
                    return true;
                }
                const QPoint to = origin_ + (me->globalPosition().toPoint() - start_);
                SetWindowPos(window_, 0, to.x(), to.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                if (!IsWindow(window_)) {
                    loop_->quit();
                } else if (buttonHeld_ && Unfollowed()) {
                    QWidget* top = WidgetOf(window_);
                    top->releaseMouse();
                    handedOver_ = NativeMoveByManager(top, me->globalPosition().toPoint());
                    if (handedOver_) loop_->quit();
                }
                return true;
            }
            case QEvent::MouseButtonRelease:
                loop_->quit();
                // The window itself sees the release, so that the toolkit
                // knows the button is up: it would give every later mouse
                // move to the control pressed, not to the one under the
                // pointer (no hover frame, no tool tip) until another click.
                // The controls do not see it: the drag took the press.
                return !obj->isWindowType();
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (!buttonHeld_) loop_->quit();  // the click that ends a menu move
                return true;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(ev)->key();
                if (!buttonHeld_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                    loop_->quit();
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    SetWindowPos(window_, 0, origin_.x(), origin_.y(), 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    loop_->quit();
                    return true;
                }
                return false;
            }
            default:
                return false;
        }
    }

  private:
    // Whether the requests for another place have gone unfollowed a while:
    // the server still has the window where the drag began.
    bool Unfollowed() {
        WindowEntry* e = EntryOf(window_);
        QWidget* top = WidgetOf(window_);
        if (e == nullptr || top == nullptr || !area_) return false;
        const std::optional<QRect> now = NativeGeometry(top);
        if (!now || now->topLeft() != area_->topLeft() || e->lastSetPos == origin_) {
            unfollowed_ = 0;
            return false;
        }
        if (unfollowed_++ == 0) unfollowedFor_.start();
        return unfollowed_ >= kUnfollowedSteps && unfollowedFor_.elapsed() >= kUnfollowedMs;
    }

    Hwnd window_;
    QPoint start_;
    QPoint origin_;
    QEventLoop* loop_;
    bool buttonHeld_;
    std::optional<QRect> area_;  // the client area on the server as the drag began
    int unfollowed_ = 0;
    QElapsedTimer unfollowedFor_;
    bool handedOver_ = false;
};

}  // namespace

LResult BeginCaptionDrag(Hwnd h, bool buttonHeld) {
    static bool dragging = false;
    QWidget* w = WidgetOf(h);
    if (w == nullptr || dragging) return 0;
    QPointer<QWidget> top = w->window();
    const Hwnd topHandle = HandleOf(top);
    dragging = true;
    QEventLoop loop;
    DragFilter filter(topHandle, QCursor::pos(), top->frameGeometry().topLeft(), &loop, buttonHeld);
    QObject::connect(top, &QObject::destroyed, &loop, &QEventLoop::quit);
    qApp->installEventFilter(&filter);
    top->grabMouse();
    loop.exec();
    // The toolkit is told the button is up, so that later mouse moves go to
    // the control under the pointer again; the controls do not see it.
    if (top && filter.HandedOver() && top->windowHandle() != nullptr) {
        const QPointF at = top->mapFromGlobal(QCursor::pos());
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, QPointF(QCursor::pos()), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top->windowHandle(), &up);
    }
    qApp->removeEventFilter(&filter);
    if (top) top->releaseMouse();
    dragging = false;
    return 0;
}

}  // namespace tolvanix::platform::detail
