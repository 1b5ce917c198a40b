// Qt events turned into window messages. Each window with a handle gets
// this filter; the message goes through the window's procedures, and only
// when it reaches the default procedure does Qt handle the event itself.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "platform/win/drop_files.h"
#include "platform/win/handle_table.h"
#include "platform/win/key_codes.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_keeper.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::detail {
namespace {

// The manager's moves of a window waiting for the rest of its configure
// sequence, counted; how long it stays quiet, and how often it is asked.
constexpr char kJudging[] = "tolvanixJudgingMove";
constexpr int kQuietMs = 60;
constexpr int kTries = 25;

WParam MouseKeys(const QMouseEvent* me) {
    WParam k = 0;
    const Qt::MouseButtons b = me->buttons();
    if (b & Qt::LeftButton) k |= MK_LBUTTON;
    if (b & Qt::RightButton) k |= MK_RBUTTON;
    if (b & Qt::MiddleButton) k |= MK_MBUTTON;
    if (me->modifiers() & Qt::ShiftModifier) k |= MK_SHIFT;
    if (me->modifiers() & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

Uint MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    const bool left = button == Qt::LeftButton;
    const bool right = button == Qt::RightButton;
    const bool middle = button == Qt::MiddleButton;
    switch (type) {
        case QEvent::MouseButtonPress:
            return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : middle ? WM_MBUTTONDOWN : 0;
        case QEvent::MouseButtonRelease:
            return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : middle ? WM_MBUTTONUP : 0;
        case QEvent::MouseButtonDblClick:
            return left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : 0;
        case QEvent::MouseMove:
            return WM_MOUSEMOVE;
        default:
            return 0;
    }
}

bool IsEditWidget(QObject* obj) {
    return qobject_cast<QLineEdit*>(obj) != nullptr || qobject_cast<QTextEdit*>(obj) != nullptr ||
           qobject_cast<QPlainTextEdit*>(obj) != nullptr;
}

// lParam of key messages: repeat count 1, a scan-code field and, for keys
// with Alt, the context bit. Never 0 for a real keystroke.
LParam KeyLParam(const QKeyEvent* ke, bool up) {
    std::uint32_t l = 1;
    l |= (ke->nativeScanCode() & 0xFFu) << 16;
    if (ke->modifiers() & Qt::AltModifier) l |= 1u << 29;
    if (up) l |= 0xC0000000u;
    return static_cast<LParam>(l);
}

QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (mime == nullptr || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

class MessageTranslator : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (ToolkitActionDepth() > 0) return false;
        // Lists and multi-line boxes get their mouse through a viewport: its
        // events are messages of the box itself, in the viewport's pixels.
        QObject* obj = watched;
        Hwnd h = ExistingHandleOf(obj);
        if (h == 0) {
            auto* area = qobject_cast<QAbstractScrollArea*>(obj->parent());
            if (area == nullptr || area->viewport() != obj) return false;
            h = ExistingHandleOf(area);
            obj = area;
        }
        if (h == 0) return false;
        const bool fromViewport = obj != watched;
        switch (ev->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return Mouse(h, obj, static_cast<QMouseEvent*>(ev));
            default:
                break;
        }
        if (fromViewport) {
            if (ev->type() == QEvent::ContextMenu)
                return EditContextMenu(h, obj, static_cast<QContextMenuEvent*>(ev));
            return false;
        }
        switch (ev->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return Key(h, obj, static_cast<QKeyEvent*>(ev));
            case QEvent::Close: {
                if (DispatchFromEvent(h, WM_CLOSE, 0, 0)) {
                    ev->ignore();
                    return true;
                }
                return false;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                if (!AcceptsFiles(h)) return false;
                auto* de = static_cast<QDropEvent*>(ev);
                if (LocalFiles(de->mimeData()).isEmpty()) return false;
                de->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                // Text dropped on an edit box is pasted: it asks WM_PASTE.
                auto* dropped = static_cast<QDropEvent*>(ev);
                if (IsEditWidget(obj) && LocalFiles(dropped->mimeData()).isEmpty()) {
                    if (!DispatchFromEvent(h, WM_PASTE, 0, 0)) return false;
                    dropped->setDropAction(Qt::IgnoreAction);
                    dropped->ignore();
                    return true;
                }
                if (!AcceptsFiles(h)) return false;
                auto* de = static_cast<QDropEvent*>(ev);
                const QStringList files = LocalFiles(de->mimeData());
                if (files.isEmpty()) return false;
                const QPoint p = de->position().toPoint();
                const Hdrop drop = MakeDrop(files, Point{p.x(), p.y()});
                de->acceptProposedAction();
                if (!DispatchFromEvent(h, WM_DROPFILES, drop, 0)) DragFinish(drop);
                return true;
            }
            case QEvent::Move:
            case QEvent::Resize:
                Moved(h, static_cast<QWidget*>(obj), ev->type() == QEvent::Move);
                return false;
            case QEvent::Show:
                if (static_cast<QWidget*>(obj)->isWindow()) RefreshMinMaxInfo(h);
                return false;
            case QEvent::WindowStateChange:
                StateChanged(h, static_cast<QWidget*>(obj), static_cast<QWindowStateChangeEvent*>(ev));
                return false;
            case QEvent::ContextMenu:
                return EditContextMenu(h, obj, static_cast<QContextMenuEvent*>(ev));
            default:
                return false;
        }
    }

  private:
    bool Mouse(Hwnd h, QObject* obj, QMouseEvent* me) {
        // A mouse event that the child ignored comes again to its parent;
        // the message was raised for the child already. One handed on to a
        // drain is the drain's own message.
        if (HandOnReceiver() != obj && Repeated(lastMouse_, obj, me)) return false;
        lastMouse_ = Seen{me->type(), me->timestamp(), me->globalPosition().toPoint(), obj};
        const Uint msg = MouseMessage(me->type(), me->button());
        if (msg == 0) return false;
        const QPoint p = me->position().toPoint();
        const bool consumed = DispatchFromEvent(h, msg, MouseKeys(me), MakeLParam(p.x(), p.y()));
        if (consumed) return true;
        // Middle-click paste (X11 selection) in an edit box asks WM_PASTE.
        if (msg == WM_MBUTTONUP && IsEditWidget(obj) && IsWindow(h)) {
            if (DispatchFromEvent(h, WM_PASTE, 0, 0)) return true;
        }
        return false;
    }

    bool Key(Hwnd h, QObject* obj, QKeyEvent* ke) {
        if (Repeated(lastKey_, obj, ke)) return false;
        lastKey_ = Seen{ke->type(), ke->timestamp(), QPoint(ke->key(), ke->nativeScanCode()), obj};
        const bool up = ke->type() == QEvent::KeyRelease;
        const bool alt = ke->modifiers() & Qt::AltModifier;
        const int vk = VirtualKeyFromQt(ke->key(), ke->modifiers());
        if (vk == 0) return false;
        const Uint msg = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
        if (DispatchFromEvent(h, msg, vk, KeyLParam(ke, up))) return true;
        if (!IsWindow(h) || up) return false;
        if (alt && vk == 0x20) {  // Alt+Space opens the system menu of the top-level window
            QWidget* top = static_cast<QWidget*>(obj)->window();
            SendMessage(HandleOf(top), WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return true;
        }
        if (IsEditWidget(obj) && ke->matches(QKeySequence::Paste)) {
            if (DispatchFromEvent(h, WM_PASTE, 0, 0)) return true;
        }
        return false;
    }

    void Moved(Hwnd h, QWidget* w, bool move) {
        WindowEntry* e = EntryOf(h);
        if (e == nullptr) return;
        if (move && w->isWindow() && w->frameGeometry().topLeft() != e->lastSetPos) {
            // A move the toolkit did not make (the window manager's). A
            // manager reports a change of place and size in steps (openbox
            // and icewm give a maximized window its size before its corner):
            // the frame is judged once Qt's record agrees with the server.
            if (HasNativeSide())
                JudgeMoveWhenWhole(h, w, 0);
            else
                JudgeManagersMove(h, w);
        }
        if (!IsWindow(h)) return;
        const QRect now = w->isWindow() ? w->frameGeometry() : w->geometry();
        WindowPos done{h,
                       0,
                       now.x(),
                       now.y(),
                       now.width(),
                       now.height(),
                       move ? Uint(SWP_NOSIZE | SWP_NOZORDER) : Uint(SWP_NOMOVE | SWP_NOZORDER)};
        SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&done));
        // A move also when the manager framed the window: the limits count
        // the frame, and are set before the user maximizes it (icewm takes
        // new limits on a maximized window for the size it goes back to).
        if (w->isWindow() && IsWindow(h)) RefreshMinMaxInfo(h);
    }

    // The procedures asked about the frame as the manager left it, and the
    // window put where they say. A maximized or full-screen window stays
    // as the manager holds it: moving it would take the state away, and
    // the manager keeps its frame on the screen.
    static void JudgeManagersMove(Hwnd h, QWidget* w) {
        WindowEntry* e = EntryOf(h);
        if (e == nullptr) return;
        const QRect outer = w->frameGeometry();
        WindowPos wp{h, 0, outer.x(), outer.y(), outer.width(), outer.height(), SWP_NOSIZE | SWP_NOZORDER};
        SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&wp));
        if ((e = EntryOf(h)) == nullptr || QPoint(wp.x, wp.y) == outer.topLeft()) return;
        constexpr Qt::WindowStates kZoomed = Qt::WindowMaximized | Qt::WindowFullScreen;
        if ((HeldWindowState(w) | NativeState(w).value_or(Qt::WindowNoState)) & kZoomed) return;
        ToolkitAction action;
        e->lastSetPos = QPoint(wp.x, wp.y);
        w->move(wp.x, wp.y);
    }

    // Once the manager's configure sequence is whole: no move for a moment
    // (a manager reports the state it gave the window after its frame), and
    // Qt's record agrees with the server (while it has the window elsewhere,
    // more events are on their way). One judgement for a burst of moves.
    static void JudgeMoveWhenWhole(Hwnd h, QWidget* w, int tries) {
        const int burst = tries == 0 ? w->property(kJudging).toInt() + 1 : w->property(kJudging).toInt();
        w->setProperty(kJudging, burst);
        QTimer::singleShot(kQuietMs, w, [h, w, tries, burst] {
            if (!IsWindow(h) || w->property(kJudging).toInt() != burst) return;  // a later move judges
            const std::optional<QRect> server = NativeGeometry(w);
            if (server && *server != w->geometry() && tries < kTries) {
                JudgeMoveWhenWhole(h, w, tries + 1);
                return;
            }
            JudgeManagersMove(h, w);
        });
    }

    void StateChanged(Hwnd h, QWidget* w, QWindowStateChangeEvent* ev) {
        if (!w->isWindow()) return;
        const bool wasMin = ev->oldState() & Qt::WindowMinimized;
        const bool isMin = w->windowState() & Qt::WindowMinimized;
        const bool isMax = w->windowState() & Qt::WindowMaximized;
        // The window manager has changed the state already; the message
        // tells the procedures (the default procedure then does nothing).
        WParam command = 0;
        if (wasMin && !isMin)
            command = SC_RESTORE;
        else if (!wasMin && isMin)
            command = SC_MINIMIZE;
        else if (isMax && !(ev->oldState() & Qt::WindowMaximized))
            command = SC_MAXIMIZE;
        // Raised from the event, the default procedure leaves the state alone.
        if (command != 0) DispatchFromEvent(h, WM_SYSCOMMAND, command, 0);
        if (IsWindow(h)) RefreshMinMaxInfo(h);
    }

    // The edit box's own menu, with its paste item going through WM_PASTE.
    bool EditContextMenu(Hwnd h, QObject* obj, QContextMenuEvent* ce) {
        auto* line = qobject_cast<QLineEdit*>(obj);
        auto* text = qobject_cast<QTextEdit*>(obj);
        if (line == nullptr && text == nullptr) return false;
        QPointer<QMenu> menu =
            line != nullptr ? line->createStandardContextMenu() : text->createStandardContextMenu();
        if (menu == nullptr) return false;
        // The paste item is the one with the paste shortcut (its text is
        // translated, its shortcut hint is not).
        const QString pasteHint =
            QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("edit-paste") || a->text().endsWith(pasteHint)) {
                a->setObjectName(QStringLiteral("edit-paste"));
                a->disconnect();
                QObject::connect(a, &QAction::triggered, menu, [h] { SendMessage(h, WM_PASTE, 0, 0); });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(ce->globalPos());
        return true;
    }

    struct Seen {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPoint where;
        QPointer<QObject> receiver;
    };

    static bool Repeated(const Seen& last, QObject* obj, const QInputEvent* ev) {
        if (last.receiver.isNull() || last.type != ev->type() || last.timestamp != ev->timestamp())
            return false;
        auto* lastWidget = qobject_cast<QWidget*>(last.receiver.data());
        auto* widget = qobject_cast<QWidget*>(obj);
        if (lastWidget == nullptr || widget == nullptr || !widget->isAncestorOf(lastWidget)) return false;
        if (const auto* me = dynamic_cast<const QMouseEvent*>(ev))
            return me->globalPosition().toPoint() == last.where;
        const auto* ke = static_cast<const QKeyEvent*>(ev);
        return QPoint(ke->key(), ke->nativeScanCode()) == last.where;
    }

    Seen lastMouse_;
    Seen lastKey_;
};

}  // namespace

MessageTranslator& Translator();
MessageTranslator& Translator() {
    static MessageTranslator* translator = new MessageTranslator(QCoreApplication::instance());
    return *translator;
}

void InstallMessageTranslator(QObject* widget) {
    WindowEntry* e = EntryOf(ExistingHandleOf(widget));
    if (e == nullptr || e->translating) return;
    e->translating = true;
    widget->installEventFilter(&Translator());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(&Translator());
}

}  // namespace tolvanix::platform::detail

namespace tolvanix::platform {

void RaiseMessagesFirst(QObject* widget) {
    detail::WindowEntry* e = detail::EntryOf(ExistingHandleOf(widget));
    if (e == nullptr || !e->translating) return;
    // The filter installed last runs first.
    widget->removeEventFilter(&detail::Translator());
    widget->installEventFilter(&detail::Translator());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        area->viewport()->removeEventFilter(&detail::Translator());
        area->viewport()->installEventFilter(&detail::Translator());
    }
}

}  // namespace tolvanix::platform
