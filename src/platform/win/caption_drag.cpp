// Moving a window by its "caption" by hand (WM_NCLBUTTONDOWN with
// HTCAPTION, SC_MOVE): every step goes through SetWindowPos, so the
// window's WM_WINDOWPOSCHANGING clamp applies while the mouse moves, which
// a window-manager move would not allow. Runs a nested loop until the left
// button comes up (or Esc puts the window back). The Move command of the
// system menu starts without a button held: the window then follows the
// mouse until a click or Enter.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/win/handle_table.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::detail {
namespace {

class DragFilter : public QObject {
  public:
    DragFilter(Hwnd window, QPoint start, QPoint origin, QEventLoop* loop, bool buttonHeld)
        : window_(window), start_(start), origin_(origin), loop_(loop), buttonHeld_(buttonHeld) {}

    bool eventFilter(QObject* /*obj*/, QEvent* ev) override {
        switch (ev->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(ev);
                if (buttonHeld_ && !(me->buttons() & Qt::LeftButton)) {
                    loop_->quit();
                    return true;
                }
                const QPoint to = origin_ + (me->globalPosition().toPoint() - start_);
                SetWindowPos(window_, 0, to.x(), to.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                if (!IsWindow(window_)) loop_->quit();
                return true;
            }
            case QEvent::MouseButtonRelease:
                loop_->quit();
                return true;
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
    Hwnd window_;
    QPoint start_;
    QPoint origin_;
    QEventLoop* loop_;
    bool buttonHeld_;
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
    qApp->removeEventFilter(&filter);
    if (top) top->releaseMouse();
    dragging = false;
    return 0;
}

}  // namespace tolvanix::platform::detail
