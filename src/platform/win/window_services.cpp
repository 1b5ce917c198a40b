/*
 * Implements window-management calls on Qt widgets reached through handles: activation, enabling,
 * showing, position and size, min/max limits, painting and screen capture, region objects, cursor
 * and screen queries, parenting, texts, window search and the style word. Calls that move or
 * resize send WM_WINDOWPOSCHANGING or WM_GETMINMAXINFO through the window's procedure chain first.
 * They then look the widget up again, because a procedure may destroy it, and after moving they
 * report the result with WM_WINDOWPOSCHANGED. Regions live in a table keyed by handles that
 * increase from 1. A style written with SetWindowLong is only stored until SetWindowPos with
 * SWP_FRAMECHANGED turns it into frame flags. KeepNativeStacking installs one shared filter that
 * restacks native siblings after a widget gets its window.
 */
#include "platform/win/window_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <map>

#include "platform/win/handle_table.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_keeper.h"
#include "platform/win/window_proc.h"

namespace tolvanix::platform {
namespace {

// Native windows stack in the order they were made, not in the order the
// forms give their controls. A widget that becomes native gives each of its
// siblings a window of its own, and those made after it cover it on the
// screen, whatever the forms put over them (a DVD host moved into the
// picture makes the whole video window native, and the hidden capture boxes
// came out over the picture). Whenever a control gets its window, its
// parent's native children are stacked again as the forms order them, once
// the toolkit has made all it makes at that time; the forms' own order
// stays as it is.
void RestackNativeChildren(QWidget* parent) {
    // Raises the native children in children() order, so the one listed last ends on top.
    // Top-level windows and children without a native window are skipped.
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow() || child->internalWinId() == 0) continue;
        if (QWindow* window = child->windowHandle()) window->raise();
    }
}

// Event filter that collapses any number of WinIdChange events for one parent into a single queued
// restack. The queued call runs once control returns to the event loop, after the windows made in
// the same pass exist.
class NativeStacking : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WinIdChange || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() || widget->parentWidget() == nullptr) return false;
        // Held through QPointer, so the restack is skipped when the parent is deleted before the
        // queued call runs. The raw pointer is captured separately as the set key because the
        // QPointer would be null by then.
        QPointer<QWidget> parent = widget->parentWidget();
        if (pending_.contains(parent.data())) return false;
        pending_.insert(parent.data());
        QMetaObject::invokeMethod(
            this,
            [this, parent, key = parent.data()] {
                pending_.remove(key);
                if (parent) RestackNativeChildren(parent);
            },
            Qt::QueuedConnection);
        // Never consumes the event.
        return false;
    }

  private:
    // Parents with a restack already queued, removed when that restack runs.
    QSet<QWidget*> pending_;
};

// Maps region handles to regions. std::map keeps elements in place, so pointers from RegionOf stay
// valid until that entry is erased.
std::map<Hrgn, QRegion>& Regions() {
    static std::map<Hrgn, QRegion> regions;
    return regions;
}

Hrgn AddRegion(QRegion r) {
    // Handles start at 1 and are never reused, so 0 is never a region; SetWindowRgn uses 0 to
    // clear the mask.
    static Hrgn next = 1;
    const Hrgn id = next++;
    Regions().emplace(id, std::move(r));
    return id;
}

QRegion* RegionOf(Hrgn id) {
    auto it = Regions().find(id);
    return it == Regions().end() ? nullptr : &it->second;
}

// The outer rectangle: with the frame for top-level windows, the widget's
// own rectangle in its parent for child windows.
QRect OuterRect(const QWidget* w) {
    return w->isWindow() ? w->frameGeometry() : w->geometry();
}

// The frame as the window manager publishes it: Qt's record of it can lag a
// change of the window's size or frame by a configure or two, and a frame
// counted from a size it no longer has gave limits the size of the screen.
QSize FrameExtra(QWidget* w) {
    // Child windows have no frame.
    if (!w->isWindow()) return {0, 0};
    if (const std::optional<QMargins> frame = detail::NativeFrameExtents(w))
        return {frame->left() + frame->right(), frame->top() + frame->bottom()};
    // Fallback from Qt's own geometry, with negative differences clamped to zero.
    const QSize extra = w->frameGeometry().size() - w->geometry().size();
    return {std::max(0, extra.width()), std::max(0, extra.height())};
}

QScreen* ScreenOf(const QWidget* w) {
    QScreen* s = w != nullptr ? w->screen() : nullptr;
    // Falls back to the primary screen for a null widget or one without a screen.
    return s != nullptr ? s : QGuiApplication::primaryScreen();
}

// The frame-related flags that ApplyFrameStyle clears before setting them again from the style.
constexpr Qt::WindowFlags kFrameFlags =
    Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// A frameless window gives 0. Without CustomizeWindowHint every caption bit is set. WS_THICKFRAME
// means the size can change: a fixed-size window with default flags gives caption, system menu,
// minimise and maximise, without a thick frame.
std::int32_t StyleFromFrame(const QWidget* w) {
    const Qt::WindowFlags f = w->windowFlags();
    std::int32_t style = 0;
    if (f.testFlag(Qt::FramelessWindowHint)) return style;
    const bool customized = f.testFlag(Qt::CustomizeWindowHint);
    if (!customized || f.testFlag(Qt::WindowTitleHint)) style |= WS_CAPTION;
    if (w->minimumSize() != w->maximumSize()) style |= WS_THICKFRAME;
    if (!customized || f.testFlag(Qt::WindowSystemMenuHint)) style |= WS_SYSMENU;
    if (!customized || f.testFlag(Qt::WindowMinimizeButtonHint)) style |= WS_MINIMIZEBOX;
    if (!customized || f.testFlag(Qt::WindowMaximizeButtonHint)) style |= WS_MAXIMIZEBOX;
    return style;
}

// Gives a top-level window the frame its written style asks for. Changing
// the flags re-creates the native window and hides it: its place and
// whether it showed are put back.
void ApplyFrameStyle(QWidget* w, std::int32_t style) {
    Qt::WindowFlags f = w->windowFlags() & ~kFrameFlags;
    // Requires every bit of WS_CAPTION, not just one of them. The close button comes only with the
    // system menu.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    } else if (style & WS_THICKFRAME) {
        f |= Qt::CustomizeWindowHint;  // a frame without a title bar
    } else {
        f |= Qt::FramelessWindowHint;
    }
    const bool borderOnly = (style & WS_CAPTION) != WS_CAPTION && (style & WS_THICKFRAME);
    detail::AskBorderWithoutTitle(w, borderOnly);
    // The border hint is sent even when the flags stay the same. Only a change of flags re-creates
    // the window and needs the restoring below.
    if (f == w->windowFlags()) return;
    const QPoint at = w->frameGeometry().topLeft();
    const QSize size = w->size();
    const bool shown = w->isVisible();
    // The state the program holds it in, not the manager's last report: a
    // state asked for and not shown yet (or one taken back and still shown)
    // is the one the window is made again in.
    const Qt::WindowStates states = detail::HeldWindowState(w);
    // A maximized or full-screen window keeps the place it goes back to,
    // not the screen it covers now.
    const bool zoomed = states & (Qt::WindowMaximized | Qt::WindowFullScreen);
    w->setWindowFlags(f);
    // Over the hints Qt has just written, when it kept the native window.
    detail::AskBorderWithoutTitle(w, borderOnly);
    if (zoomed) {
        detail::RestoreNormalPlace(w);
    } else {
        w->resize(size);
        w->move(at);
    }
    // Requests the held state again, because the re-created window starts without it.
    if (states != Qt::WindowNoState) detail::AskWindowState(w, states);
    if (shown) w->show();
}

// The nearest widget, going up from w, for which ExistingHandleOf gives a handle. Failing that,
// HandleOf the top-level window; 0 for a null widget.
Hwnd HandleUnder(QWidget* w) {
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (Hwnd h = ExistingHandleOf(p)) return h;
    }
    return w != nullptr ? HandleOf(w->window()) : 0;
}

}  // namespace

Hwnd GetActiveWindow() {
    return HandleOf(QApplication::activeWindow());
}

Hwnd SetActiveWindow(Hwnd h) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return 0;
    // Taken before activating, so the caller gets the window that was active before.
    const Hwnd previous = GetActiveWindow();
    QWidget* top = w->window();
    top->raise();
    top->activateWindow();
    // Platforms without windows of their own (offscreen) do not activate on
    // request; tell the application directly so the state is the same. A
    // desktop activates when its window manager says so.
    const QString platform = QGuiApplication::platformName();
    if (QApplication::activeWindow() != top &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")))
        QApplication::setActiveWindow(top);
    return previous;
}

bool BringWindowToTop(Hwnd h) {
    // Also true for a live window when nothing was active before, because SetActiveWindow then
    // returns 0.
    return SetActiveWindow(h) != 0 || IsWindow(h);
}

bool EnableWindow(Hwnd h, bool enable) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    // Answers whether the window was disabled before the call, not the new state.
    const bool wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    return wasDisabled;
}

bool IsWindowEnabled(Hwnd h) {
    QWidget* w = WidgetOf(h);
    return w != nullptr && w->isEnabled();
}

bool IsWindowVisible(Hwnd h) {
    QWidget* w = WidgetOf(h);
    return w != nullptr && w->isVisible();
}

bool IsIconic(Hwnd h) {
    QWidget* w = WidgetOf(h);
    // Asks the top-level window, so a child reports its window's minimised state.
    return w != nullptr && w->window()->isMinimized();
}

bool IsZoomed(Hwnd h) {
    QWidget* w = WidgetOf(h);
    return w != nullptr && (w->window()->isMaximized() || w->window()->isFullScreen());
}

// Returns whether the widget was visible before the command. Unlisted commands just show it.
bool ShowWindow(Hwnd h, int command) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    const bool wasVisible = w->isVisible();
    detail::ToolkitAction action;
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            w->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            // Keeps the other state bits, such as full screen, but drops minimised.
            if (w->isWindow())
                detail::ShowInState(w, (w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            else
                w->showMaximized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            // Leaves a state only when there is one to leave. A plain hidden window is just shown,
            // keeping its size.
            if (w->isWindow() && (w->isMinimized() || (detail::HeldWindowState(w) &
                                                       (Qt::WindowMaximized | Qt::WindowFullScreen))))
                detail::ShowInState(w, Qt::WindowNoState);
            else
                w->show();
            break;
        default:
            w->show();
            break;
    }
    return wasVisible;
}

bool IsTopmost(Hwnd h) {
    QWidget* w = WidgetOf(h);
    return w != nullptr && w->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool SetWindowPos(Hwnd h, Hwnd insertAfter, int x, int y, int cx, int cy, Uint flags) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    const QRect cur = OuterRect(w);
    WindowPos wp{h, insertAfter, x, y, cx, cy, flags};
    // Missing values are filled from the current rectangle, so procedures always see a whole
    // rectangle in wp.
    if (flags & SWP_NOMOVE) {
        wp.x = cur.x();
        wp.y = cur.y();
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = cur.width();
        wp.cy = cur.height();
    }
    // Procedures may change wp. Its position and size are what is applied below, unless the flags
    // exclude them.
    SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&wp));
    w = WidgetOf(h);  // a procedure may have destroyed it
    if (w == nullptr) return false;
    {
        detail::ToolkitAction action;
        // Top-level windows follow the insertAfter constants; any other value leaves their
        // stacking as it is.
        if (!(flags & SWP_NOZORDER) && w->isWindow()) {
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                const bool want = insertAfter == HWND_TOPMOST;
                // The flag is only written when it differs, because writing it re-creates the
                // window.
                if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != want) {
                    // Changing the flag re-creates and hides the native
                    // window: keep where it was and whether it showed.
                    const QRect geo = w->geometry();
                    const bool shown = w->isVisible();
                    w->setWindowFlag(Qt::WindowStaysOnTopHint, want);
                    w->setGeometry(geo);
                    if (shown) w->show();
                }
                if (want) w->raise();
            } else if (insertAfter == HWND_TOP) {
                w->raise();
            } else if (insertAfter == HWND_BOTTOM) {
                w->lower();
            }
        } else if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_BOTTOM)
                w->lower();
            else
                w->raise();
        }
        // wp holds the outer size, so the frame is taken off. 800×600 with a frame of 16×39
        // resizes the client to 784×561.
        if (!(flags & SWP_NOSIZE) && QSize(wp.cx, wp.cy) != cur.size()) {
            const QSize extra = FrameExtra(w);
            w->resize(std::max(0, wp.cx - extra.width()), std::max(0, wp.cy - extra.height()));
        }
        if (!(flags & SWP_NOMOVE)) {
            // The requested position is remembered in the entry before the widget is moved.
            if (detail::WindowEntry* e = detail::EntryOf(h)) e->lastSetPos = QPoint(wp.x, wp.y);
            w->move(wp.x, wp.y);
        }
        if ((flags & SWP_FRAMECHANGED) && w->isWindow()) {
            // Only a style written through SetWindowLong is applied; otherwise the frame is left
            // alone.
            if (detail::WindowEntry* e = detail::EntryOf(h); e != nullptr && e->styleWritten)
                ApplyFrameStyle(w, e->style);
        }
        if (flags & SWP_SHOWWINDOW) w->show();
        // With both flags set, the window ends up hidden.
        if (flags & SWP_HIDEWINDOW) w->hide();
    }
    // Counts as success when the window was destroyed during the changes; no WM_WINDOWPOSCHANGED
    // is sent then.
    if (WidgetOf(h) == nullptr) return true;
    const QRect now = OuterRect(WidgetOf(h));
    // Reports the rectangle the window really has now, not the one asked for.
    WindowPos done{h, insertAfter, now.x(), now.y(), now.width(), now.height(), flags};
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&done));
    return true;
}

bool MoveWindow(Hwnd h, int x, int y, int width, int height, bool repaint) {
    // Keeps the stacking order as it is and asks for no activation.
    if (!SetWindowPos(h, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return false;
    if (repaint) UpdateWindow(h);
    return true;
}

bool GetWindowRect(Hwnd h, Rect* rect) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr || rect == nullptr) return false;
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

bool GetClientRect(Hwnd h, Rect* rect) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr || rect == nullptr) return false;
    *rect = Rect{0, 0, w->width(), w->height()};
    return true;
}

bool PrintWindow(Hwnd h, QImage* into) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr || into == nullptr) return false;
    // A null image is created at the widget's size, at least 1×1. An existing image keeps its size
    // and the widget is drawn at its top-left.
    if (into->isNull()) *into = QImage(w->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(into);
    w->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return true;
}

bool CaptureWindowFromScreen(Hwnd h, QImage* into) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr || into == nullptr) return false;
    QScreen* s = ScreenOf(w);
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    // Grabs what the screen shows in the widget's area, including anything covering it. An empty
    // grab is reported as failure.
    const QPixmap shot = s->grabWindow(0, at.x(), at.y(), w->width(), w->height());
    if (shot.isNull()) return false;
    *into = shot.toImage();
    return true;
}

void HandOnMouseEvent(QWidget* to, const QMouseEvent& event) {
    if (to == nullptr) return;
    // The local position is worked out again for the target from the global position.
    QMouseEvent copy(event.type(), to->mapFromGlobal(event.globalPosition()), event.globalPosition(),
                     event.button(), event.buttons(), event.modifiers(), event.pointingDevice());
    // The toolkit tells a double click by the times of the presses its
    // device saw last: a copy without the time would undo the next one.
    copy.setTimestamp(event.timestamp());
    QObject*& receiver = detail::HandOnReceiver();
    // The previous receiver is saved and put back, so nested hand-ons restore each other's value.
    QObject* const outer = receiver;
    receiver = to;
    QCoreApplication::sendEvent(to, &copy);
    receiver = outer;
}

bool UpdateWindow(Hwnd h) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    w->repaint();
    return true;
}

bool InvalidateWindow(Hwnd h) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    w->update();
    return true;
}

bool RefreshMinMaxInfo(Hwnd h) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr || !w->isWindow()) return false;
    const QRect screen = ScreenOf(w)->geometry();
    // A full-screen window has no frame, whatever frame it left.
    const bool fullScreen = detail::HeldWindowState(w) & Qt::WindowFullScreen;
    // An empty QSize is 0×0, so a full-screen window adds nothing for a frame.
    const QSize extra = fullScreen ? QSize() : FrameExtra(w);
    MinMaxInfo info;
    info.maxSize = Point{screen.width(), screen.height()};
    info.maxPosition = Point{0, 0};
    info.minTrackSize = Point{w->minimumWidth() + extra.width(), w->minimumHeight() + extra.height()};
    const QSize maxSize = w->maximumSize();
    info.maxTrackSize =
        Point{std::min(maxSize.width(), QWIDGETSIZE_MAX), std::min(maxSize.height(), QWIDGETSIZE_MAX)};
    // An unlimited maximum is sent as the screen size plus 12: a 1920×1080 screen gives 1932×1092.
    if (info.maxTrackSize.x >= QWIDGETSIZE_MAX) info.maxTrackSize.x = screen.width() + 12;
    if (info.maxTrackSize.y >= QWIDGETSIZE_MAX) info.maxTrackSize.y = screen.height() + 12;
    // Only the limits that procedures change are applied. Minimum width 200 with a frame width of
    // 16 is offered as 216; a procedure that answers 416 makes the minimum 400.
    const MinMaxInfo asked = info;
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
    w = WidgetOf(h);
    if (w == nullptr) return false;
    detail::ToolkitAction action;
    // Only limits that change reach the window manager: icewm takes new size
    // hints on a maximized window for its size to go back to.
    const QSize minimum(std::max(0, info.minTrackSize.x - extra.width()),
                        std::max(0, info.minTrackSize.y - extra.height()));
    // The maximum is never below 1×1.
    const QSize maximum(std::max(1, info.maxTrackSize.x - extra.width()),
                        std::max(1, info.maxTrackSize.y - extra.height()));
    if ((info.minTrackSize.x != asked.minTrackSize.x || info.minTrackSize.y != asked.minTrackSize.y) &&
        w->minimumSize() != minimum)
        w->setMinimumSize(minimum);
    if ((info.maxTrackSize.x != asked.maxTrackSize.x || info.maxTrackSize.y != asked.maxTrackSize.y) &&
        w->maximumSize() != maximum)
        w->setMaximumSize(maximum);
    return true;
}

// --- regions ------------------------------------------------------------------------

Hrgn CreateRectRgn(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, while QRect with two corners includes both, hence the -1.
    // (0, 0, 10, 5) gives a 10×5 region.
    return AddRegion(QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized()));
}

Hrgn CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    // An empty or inverted rectangle gives a valid handle to an empty region.
    if (right <= left || bottom <= top) return AddRegion(QRegion());
    QPainterPath path;
    // The ellipse sizes are diameters, and Qt takes radii.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0,
                        ellipseHeight / 2.0);
    // The rounded outline becomes a polygon approximation, filled with the winding rule.
    return AddRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill));
}

int CombineRgn(Hrgn dest, Hrgn a, Hrgn b, int mode) {
    QRegion* d = RegionOf(dest);
    QRegion* ra = RegionOf(a);
    QRegion* rb = RegionOf(b);
    // RGN_COPY needs no second region. An unknown handle gives RGN_ERROR and leaves the
    // destination unchanged.
    if (d == nullptr || ra == nullptr || (mode != RGN_COPY && rb == nullptr)) return RGN_ERROR;
    QRegion r;
    switch (mode) {
        case RGN_AND:
            r = ra->intersected(*rb);
            break;
        case RGN_OR:
            r = ra->united(*rb);
            break;
        case RGN_XOR:
            r = ra->xored(*rb);
            break;
        case RGN_DIFF:
            r = ra->subtracted(*rb);
            break;
        case RGN_COPY:
            r = *ra;
            break;
        default:
            return RGN_ERROR;
    }
    *d = r;
    if (r.isEmpty()) return NULLREGION;
    // One rectangle is a simple region; an empty result gives NULLREGION.
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool DeleteObject(Hrgn region) {
    return Regions().erase(region) > 0;
}

bool PtInRegion(Hrgn region, int x, int y) {
    QRegion* r = RegionOf(region);
    return r != nullptr && r->contains(QPoint(x, y));
}

bool SetWindowRgn(Hwnd h, Hrgn region, bool redraw) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    if (region == 0) {
        w->clearMask();
    } else {
        QRegion* r = RegionOf(region);
        if (r == nullptr) return false;
        w->setMask(*r);
        // After success the handle is gone: the widget keeps the mask it was given, and a later
        // DeleteObject on this handle answers false.
        Regions().erase(region);  // the window owns it now
    }
    // Clearing or setting the mask repaints only when redraw is asked for.
    if (redraw) w->update();
    return true;
}

// --- cursor and screen ------------------------------------------------------------------

bool GetCursorPos(Point* p) {
    if (p == nullptr) return false;
    const QPoint c = QCursor::pos();
    *p = Point{c.x(), c.y()};
    return true;
}

bool SetCursorPos(int x, int y) {
    // Reports success unconditionally.
    QCursor::setPos(x, y);
    return true;
}

Hwnd WindowFromPoint(Point p) {
    return HandleUnder(QApplication::widgetAt(QPoint(p.x, p.y)));
}

bool IsCursorOverWindow(Hwnd h) {
    QWidget* target = WidgetOf(h);
    if (target == nullptr) return false;
    // Walks up from the widget under the cursor, so the cursor over any descendant also counts.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w != nullptr; w = w->parentWidget()) {
        if (w == target) return true;
    }
    return false;
}

bool ReleaseCapture() {
    // Returns true whether or not any widget was grabbing the mouse.
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    return true;
}

int GetSystemMetrics(int index) {
    // Only screen width and height are given, from the primary screen; every other index answers
    // 0.
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    switch (index) {
        case SM_CXSCREEN:
            return s.width();
        case SM_CYSCREEN:
            return s.height();
        default:
            return 0;
    }
}

Rect GetWorkArea() {
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    return Rect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
}

bool GetScreenOfRect(const Rect& rect, Rect* screen, Rect* workArea) {
    // The rectangle's centre picks the screen. A centre on no screen picks the closest by squared
    // distance: x 2500 against a screen spanning 0..1919 is 581 away.
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    QScreen* best = QGuiApplication::screenAt(centre);
    if (best == nullptr) {
        // Off every screen: the nearest one.
        qint64 bestDistance = -1;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const qint64 dx = centre.x() < g.left()    ? g.left() - centre.x()
                              : centre.x() > g.right() ? centre.x() - g.right()
                                                       : 0;
            const qint64 dy = centre.y() < g.top()      ? g.top() - centre.y()
                              : centre.y() > g.bottom() ? centre.y() - g.bottom()
                                                        : 0;
            const qint64 distance = dx * dx + dy * dy;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = s;
            }
        }
    }
    if (best == nullptr) return false;
    const QRect g = best->geometry();
    const QRect a = best->availableGeometry();
    if (screen != nullptr) *screen = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    if (workArea != nullptr) *workArea = Rect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    return true;
}

// --- hierarchy, texts, search ---------------------------------------------------------

Hwnd GetParent(Hwnd h) {
    QWidget* w = WidgetOf(h);
    // Top-level windows have no parent and give 0.
    if (w == nullptr || w->isWindow()) return 0;
    return HandleOf(w->parentWidget());
}

namespace detail {

void KeepNativeStacking(QWidget* widget) {
    // One filter object for all widgets, never deleted.
    static NativeStacking* const stacking = new NativeStacking;  // lives as long as the process
    widget->installEventFilter(stacking);
}

}  // namespace detail

Hwnd SetParent(Hwnd child, Hwnd newParent) {
    QWidget* w = WidgetOf(child);
    if (w == nullptr) return 0;
    QWidget* parent = nullptr;
    if (newParent != 0) {
        parent = WidgetOf(newParent);
        // Refuses the window itself and any of its own descendants as the new parent, which would
        // make a cycle.
        if (parent == nullptr || parent == w || w->isAncestorOf(parent)) return 0;
    }
    const Hwnd previous = w->isWindow() ? 0 : HandleOf(w->parentWidget());
    // Qt hides a widget whose parent changes, so its state is noted to show it again afterwards.
    const bool shown = !w->isHidden();
    const QPoint pos = w->pos();
    detail::ToolkitAction action;
    w->setParent(parent);
    // A detached widget is marked as a window so that it becomes top-level.
    if (parent == nullptr) w->setWindowFlag(Qt::Window, true);
    w->move(pos);
    if (shown) w->show();
    return previous;
}

bool IsChild(Hwnd parent, Hwnd h) {
    QWidget* p = WidgetOf(parent);
    QWidget* w = WidgetOf(h);
    // A window is not its own child; any depth of descendant counts.
    return p != nullptr && w != nullptr && p != w && p->isAncestorOf(w);
}

QString GetWindowText(Hwnd h) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return {};
    // Buttons, labels, line edits and combo boxes give their own text; any other widget gives its
    // title.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return w->windowTitle();
}

bool SetWindowText(Hwnd h, const QString& text) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return false;
    // Combo boxes are not in this list, so they get setWindowTitle.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else
        w->setWindowTitle(text);
    return true;
}

Hwnd FindWindowEx(Hwnd parent, Hwnd childAfter, const QString& className, const QString& title) {
    QList<QWidget*> candidates;
    if (parent == 0) {
        candidates = QApplication::topLevelWidgets();
    } else {
        QWidget* p = WidgetOf(parent);
        if (p == nullptr) return 0;
        // Only direct children are searched.
        candidates = p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    bool started = childAfter == 0;
    for (QWidget* c : candidates) {
        // Top-level menus are skipped. Top-level widgets without a handle are passed over rather
        // than given one.
        if (parent == 0 && qobject_cast<QMenu*>(c) != nullptr) continue;
        const Hwnd ch = parent == 0 ? ExistingHandleOf(c) : HandleOf(c);
        if (ch == 0) continue;
        // Matching resumes after childAfter. If childAfter is not among the candidates, nothing
        // matches and 0 is returned.
        if (!started) {
            started = ch == childAfter;
            continue;
        }
        // A null class or title matches anything. Classes compare without case, titles exactly.
        if (!className.isNull() && GetClassName(ch).compare(className, Qt::CaseInsensitive) != 0) continue;
        if (!title.isNull() && GetWindowText(ch) != title) continue;
        return ch;
    }
    return 0;
}

Hwnd FindWindow(const QString& className, const QString& title) {
    return FindWindowEx(0, 0, className, title);
}

std::int32_t GetWindowLong(Hwnd h, int index) {
    detail::WindowEntry* e = detail::EntryOf(h);
    // Only GWL_STYLE is kept; every other index answers 0.
    if (e == nullptr || index != GWL_STYLE) return 0;
    if (e->styleWritten) return e->style;
    QWidget* w = WidgetOf(h);
    // Before any write, a top-level window's style is derived from its frame flags.
    return w != nullptr && w->isWindow() ? StyleFromFrame(w) : e->style;
}

std::int32_t SetWindowLong(Hwnd h, int index, std::int32_t value) {
    detail::WindowEntry* e = detail::EntryOf(h);
    if (e == nullptr || index != GWL_STYLE) return 0;
    // Goes through GetWindowLong, so the first write returns the style derived from the frame.
    const std::int32_t previous = GetWindowLong(h, index);
    e->style = value;
    e->styleWritten = true;
    return previous;
}

namespace detail {

bool IsCaptionless(Hwnd h) {
    WindowEntry* e = EntryOf(h);
    // True only after a style write whose value lacks some bit of WS_CAPTION.
    return e != nullptr && e->styleWritten && (e->style & WS_CAPTION) != WS_CAPTION;
}

}  // namespace detail

}  // namespace tolvanix::platform
