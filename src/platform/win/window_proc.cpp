/*
 * Keeps a table of window procedures indexed by id and runs each window's chain of them, with a
 * default procedure at the bottom. Procs holds the callables, ProcIds gives a plain function
 * pointer one lasting id, and each window entry keeps a chain of ids whose last element is the
 * current procedure. SendMessage and DispatchFromEvent push a DispatchContext before running the
 * chain, and DefWindowProc reads the newest one to decide whether it only records that a
 * Qt-originated message fell through or performs the default action itself. PostMessage and
 * PostDeviceChange queue a later SendMessage on the application object.
 */
#include "platform/win/window_proc.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <unordered_map>
#include <vector>

#include "platform/win/guard.h"
#include "platform/win/handle_table.h"
#include "platform/win/hot_key.h"
#include "platform/win/window_internal.h"

namespace tolvanix::platform {
namespace {

std::vector<WndProcFunction>& Procs() {
    // Index = id; 0 is never an id, 1 is the default procedure.
    static std::vector<WndProcFunction> procs(2);
    return procs;
}

std::unordered_map<WndProc, WndProcId>& ProcIds() {
    // Only plain function pointers are recorded here. Callables added by RegisterWndProc are not,
    // so registering the same callable twice gives two ids.
    static std::unordered_map<WndProc, WndProcId> ids;
    return ids;
}

// What DefWindowProc should do: in a Qt-event context it only notes that the
// message reached the bottom of the chain, so that Qt handles the event.
struct DispatchContext {
    Hwnd hwnd = 0;
    Uint msg = 0;
    bool fromEvent = false;
    bool defaultReached = false;
};

// A stack with one context per SendMessage or DispatchFromEvent that is under way. DefWindowProc
// looks only at the newest, so a SendMessage made inside an event dispatch pushes a non-event
// context and gets real default actions.
std::vector<DispatchContext>& Contexts() {
    static std::vector<DispatchContext> contexts;
    return contexts;
}

// Pops in its destructor, so the stack stays balanced even when the chain is left by an exception.
struct ContextScope {
    explicit ContextScope(DispatchContext c) { Contexts().push_back(c); }
    ~ContextScope() { Contexts().pop_back(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

QString ProcPlace(WndProcId id, Uint msg) {
    // For id 3 and message 0x10 this gives "window procedure 3, message 0x0010": the code is
    // padded to four hex digits.
    return QStringLiteral("window procedure %1, message 0x%2").arg(id).arg(msg, 4, 16, QLatin1Char('0'));
}

// The procedure below `id` in the window's chain; the default one when id is
// not in the chain (a procedure shared by several windows, for instance).
WndProcId Predecessor(Hwnd h, WndProcId id) {
    detail::WindowEntry* e = detail::EntryOf(h);
    if (e == nullptr) return kDefaultWndProcId;
    // Scans from the top down to index 1, because the bottom entry has no predecessor. For chain
    // [1, 5, 7], id 7 gives 5, id 5 gives 1, and an id missing from the chain gives 1.
    for (std::size_t i = e->chain.size(); i-- > 1;) {
        if (e->chain[i] == id) return e->chain[i - 1];
    }
    return kDefaultWndProcId;
}

// Sets *handled before the switch, so every listed case counts as handled. Only the default branch
// clears it and lets DefWindowProc go on.
LResult ListDefault(QListWidget* list, Uint msg, WParam w, LParam l, bool* handled) {
    *handled = true;
    switch (msg) {
        case LB_GETCOUNT:
            return list->count();
        case LB_GETCURSEL:
            return list->currentRow() < 0 ? static_cast<LResult>(-1) : list->currentRow();
        case LB_GETTOPINDEX: {
            // The item under the viewport's top-left corner; an empty list has none and answers 0.
            const QModelIndex top = list->indexAt(QPoint(1, 1));
            return top.isValid() ? top.row() : 0;
        }
        case LB_GETITEMHEIGHT:
            // The height of row 0, or the font's line height when there are no rows to measure.
            return list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
        case LB_FINDSTRINGEXACT: {
            // The search starts after item `w` (-1: from the top), wraps
            // around and ignores case; the text comes as a QString pointer.
            const auto* text = reinterpret_cast<const QString*>(l);
            const int n = list->count();
            if (text == nullptr || n == 0) return -1;
            // A w that is out of range is treated like -1. With n = 5 and w = 3, the rows tried
            // are 4, 0, 1, 2, 3; with w = -1 they are 0 through 4.
            const int start = (w < 0 || w >= n) ? -1 : static_cast<int>(w);
            for (int k = 1; k <= n; ++k) {
                const int i = (start + k) % n;
                if (list->item(i)->text().compare(*text, Qt::CaseInsensitive) == 0) return i;
            }
            return -1;
        }
        case LB_ITEMFROMPOINT: {
            // Low word: nearest item; high word 1 when the point is outside
            // every item (below the last row, for instance).
            const QPoint p(LoWordSigned(l), HiWordSigned(l));
            const QModelIndex idx = list->indexAt(p);
            if (idx.isValid()) return idx.row();
            const int n = list->count();
            // An empty list answers item 0 with the outside flag set.
            if (n == 0) return MakeLParam(0, 1);
            const int last = n - 1;
            // A point above the viewport maps to the top visible row, and any other miss maps to
            // the last row. An invalid top index (-1) is raised to 0 on the next line.
            int nearest = p.y() < 0 ? list->indexAt(QPoint(1, 1)).row() : last;
            if (nearest < 0) nearest = 0;
            return MakeLParam(nearest, 1);
        }
        default:
            *handled = false;
            return 0;
    }
}

// Handles only QLineEdit and QTextEdit widgets. For any other widget, or an unlisted message,
// *handled ends false and DefWindowProc goes on to its generic switch.
LResult EditDefault(QWidget* wdg, Uint msg, WParam w, LParam l, bool* handled) {
    *handled = true;
    if (auto* line = qobject_cast<QLineEdit*>(wdg)) {
        switch (msg) {
            case EM_SETSEL: {
                const int len = static_cast<int>(line->text().size());
                int a = static_cast<int>(w), b = static_cast<int>(l);
                if (a < 0) {  // -1 removes the selection
                    line->deselect();
                    return 0;
                }
                // An end of -1 or one past the text means the end of the text. With 10 characters,
                // w = 2 and l = -1 select from 2 with length 8.
                if (b < 0 || b > len) b = len;
                if (a > len) a = len;
                line->setSelection(a, b - a);
                return 0;
            }
            case EM_LIMITTEXT:
                // A limit of zero or less is replaced by 32767.
                line->setMaxLength(w <= 0 ? 32767 : static_cast<int>(w));
                return 0;
            case WM_PASTE:
                line->paste();
                return 0;
            default:
                break;
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(wdg)) {
        if (msg == WM_PASTE) {
            text->paste();
            return 0;
        }
        if (msg == EM_SETSEL) {
            QTextCursor c = text->textCursor();
            const int len = static_cast<int>(text->toPlainText().size());
            int a = static_cast<int>(w), b = static_cast<int>(l);
            if (a < 0) {
                c.clearSelection();
            } else {
                if (b < 0 || b > len) b = len;
                // The anchor goes to the start, clamped to the text length, and the cursor moves
                // to the end with KeepAnchor, so the selection spans both.
                c.setPosition(std::min(a, len));
                c.setPosition(b, QTextCursor::KeepAnchor);
            }
            text->setTextCursor(c);
            return 0;
        }
    }
    *handled = false;
    return 0;
}

}  // namespace

namespace detail {
// HandOnMouseEvent sets this to its target around its sendEvent and puts the earlier value back
// afterwards; it is nullptr when no hand-on is under way.
QObject*& HandOnReceiver() {
    static QObject* receiver = nullptr;
    return receiver;
}

int& ToolkitActionDepth() {
    static int depth = 0;
    return depth;
}
}  // namespace detail

// A null pointer gives 0. A new pointer is appended: in a fresh table of size 2, the first pointer
// gets id 2, and later calls with it return 2 again.
WndProcId WndProcIdOf(WndProc proc) {
    if (proc == nullptr) return 0;
    auto it = ProcIds().find(proc);
    if (it != ProcIds().end()) return it->second;
    Procs().emplace_back(proc);
    const auto id = static_cast<WndProcId>(Procs().size() - 1);
    ProcIds().emplace(proc, id);
    return id;
}

// An empty callable gives 0. Otherwise the callable is appended and its index is returned.
WndProcId RegisterWndProc(WndProcFunction proc) {
    if (!proc) return 0;
    Procs().push_back(std::move(proc));
    return static_cast<WndProcId>(Procs().size() - 1);
}

WndProcId SetWindowProcId(Hwnd h, WndProcId proc) {
    detail::WindowEntry* e = detail::EntryOf(h);
    // Id 0, negative ids and ids past the table are refused with 0, and the chain is left
    // unchanged.
    if (e == nullptr || proc <= 0 || proc >= static_cast<WndProcId>(Procs().size())) return 0;
    const WndProcId previous = e->chain.back();
    // Giving back a procedure that is in the chain drops everything above
    // it; any other procedure goes on top.
    for (std::size_t i = e->chain.size(); i-- > 0;) {
        if (e->chain[i] == proc) {
            e->chain.resize(i + 1);
            return previous;
        }
    }
    e->chain.push_back(proc);
    return previous;
}

WndProcId SetWindowProc(Hwnd h, WndProc proc) {
    // The handle is checked first, so a dead handle adds no entry to the table.
    if (detail::EntryOf(h) == nullptr) return 0;
    return SetWindowProcId(h, WndProcIdOf(proc));
}

WndProcId GetWindowProc(Hwnd h) {
    detail::WindowEntry* e = detail::EntryOf(h);
    return e != nullptr ? e->chain.back() : 0;
}

LResult CallWindowProc(WndProcId proc, Hwnd h, Uint msg, WParam w, LParam l) {
    if (detail::EntryOf(h) == nullptr) return 0;
    // Ids that are unknown or not positive fall through to the default procedure, like id 1.
    if (proc == kDefaultWndProcId || proc <= 0 || proc >= static_cast<WndProcId>(Procs().size()))
        return DefWindowProc(h, msg, w, l);
    // A reference would be left dangling if the procedure registered another one and push_back
    // reallocated the vector while it ran.
    const WndProcFunction fn = Procs()[static_cast<std::size_t>(proc)];  // copy: the table may grow
    LResult result = 0;
    // RunGuarded answers false when the procedure threw. The message then goes down the chain
    // unchanged, recursing until some procedure completes or DefWindowProc is reached.
    if (RunGuarded(ProcPlace(proc, msg), [&] { result = fn(h, msg, w, l); })) return result;
    return CallWindowProc(Predecessor(h, proc), h, msg, w, l);
}

LResult DefWindowProc(Hwnd h, Uint msg, WParam w, LParam l) {
    detail::WindowEntry* e = detail::EntryOf(h);
    if (e == nullptr) return 0;
    if (!Contexts().empty()) {
        DispatchContext& c = Contexts().back();
        // Only an event context for this very window and message is marked. Any other message
        // reaching the bottom while an event is dispatched gets the real default actions below.
        if (c.fromEvent && c.hwnd == h && c.msg == msg) {
            c.defaultReached = true;
            return 0;
        }
    }
    if (e->defaultHandler) {
        // Copied before the call, so a handler that replaces itself through SetDefaultHandler does
        // not destroy the function while it runs.
        const DefaultHandler handler = e->defaultHandler;
        LResult r = 0;
        if (handler(h, msg, w, l, &r)) return r;
    }
    QWidget* wdg = WidgetOf(h);
    if (wdg == nullptr) return 0;
    bool handled = false;
    if (auto* list = qobject_cast<QListWidget*>(wdg)) {
        const LResult r = ListDefault(list, msg, w, l, &handled);
        if (handled) return r;
    }
    {
        const LResult r = EditDefault(wdg, msg, w, l, &handled);
        if (handled) return r;
    }
    switch (msg) {
        case WM_CLOSE: {
            detail::ToolkitAction action;
            wdg->close();
            return 0;
        }
        case WM_SYSCOMMAND:
            return detail::DefaultSysCommand(h, w, l);
        case WM_NCLBUTTONDOWN:
            // Only a press on the caption starts a drag; other non-client presses answer 0.
            if (w == HTCAPTION) return detail::BeginCaptionDrag(h, true);
            return 0;
        case WM_PAINT:
            wdg->repaint();
            return 0;
        case WM_SETHOTKEY:
            // Only the low 16 bits of w are passed on as the hot key.
            return SetActivationHotKey(h, static_cast<std::uint16_t>(w & 0xFFFF));
        case WM_DEVICECHANGE:
            return 1;
        default:
            return 0;
    }
}

LResult SendMessage(Hwnd h, Uint msg, WParam w, LParam l) {
    if (detail::EntryOf(h) == nullptr) return 0;
    // A non-event context, so DefWindowProc performs defaults even when this send happens inside a
    // DispatchFromEvent.
    ContextScope scope(DispatchContext{});
    return CallWindowProc(GetWindowProc(h), h, msg, w, l);
}

bool PostMessage(Hwnd h, Uint msg, WParam w, LParam l) {
    if (detail::EntryOf(h) == nullptr) return false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [h, msg, w, l] { SendMessage(h, msg, w, l); }, Qt::QueuedConnection);
    return true;
}

bool PostDeviceChange(Hwnd h, WParam event, const DevBroadcastVolume& volume) {
    if (detail::EntryOf(h) == nullptr) return false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [h, event, volume] {
            // The copy lives in the queued call's frame, and SendMessage returns before that frame
            // ends, so the pointer in lParam stays valid for every procedure.
            DevBroadcastVolume record = volume;  // lives while the procedures read it
            SendMessage(h, WM_DEVICECHANGE, event, reinterpret_cast<LParam>(&record));
        },
        Qt::QueuedConnection);
    return true;
}

bool DispatchFromEvent(Hwnd h, Uint msg, WParam w, LParam l, LResult* result) {
    if (detail::EntryOf(h) == nullptr) return false;
    ContextScope scope(DispatchContext{h, msg, true, false});
    const LResult r = CallWindowProc(GetWindowProc(h), h, msg, w, l);
    if (result != nullptr) *result = r;
    // Read before the scope pops its context. True means some procedure answered without the
    // message reaching the default.
    return !Contexts().back().defaultReached;
}

void SetDefaultHandler(Hwnd h, DefaultHandler handler) {
    // A dead handle is ignored silently.
    if (detail::WindowEntry* e = detail::EntryOf(h)) e->defaultHandler = std::move(handler);
}

}  // namespace tolvanix::platform
