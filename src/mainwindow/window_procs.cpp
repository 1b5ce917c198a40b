#include "mainwindow/window_procs.h"

#include <QColor>
#include <QPainter>
#include <deque>

#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "mainwindow/system_menu.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {

platform::WndProcId gFlashOldWndProc = 0;
platform::WndProcId gDvdOldWndProc = 0;
platform::WndProcId gTextOldWndProc = 0;

namespace {

using namespace platform;

// Keeps the main window 10 pixels from the left, top and right edges of the
// screen it is moving to and its lower edge on the work area; when it is
// too wide for both, the right-edge limit wins.
void ClampMainWindowMove(WindowPos& wp) {
    Rect screen, work;
    if (!GetScreenOfRect(Rect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy}, &screen, &work)) return;
    if (wp.x < screen.left + 10) wp.x = screen.left + 10;
    if (wp.y < screen.top + 10) wp.y = screen.top + 10;
    if (wp.x > screen.right - wp.cx - 10) wp.x = screen.right - wp.cx - 10;
    if (wp.y > work.bottom - wp.cy) wp.y = work.bottom - wp.cy;
}

// A path lies on the drive with this root (the root ends with "/").
bool OnDrive(const QString& path, const QString& root) {
    return !path.isEmpty() && path.startsWith(u'/') && AddBackslash(path).startsWith(root);
}

enum class DeviceAction { PassOn, AutoPlay, CloseEjected, CloseRemoved };

DeviceAction ChooseDeviceAction(const QString& d) {
    const QString event = d.left(2);
    const QString root = d.mid(2);
    const bool arrival = d.startsWith(u'+');
    const DeviceAction arrive =
        arrival && event == kDiscArrived && !ExistingFolder(root).isEmpty() && gAutoPlayDisc == 1
            ? DeviceAction::AutoPlay
            : DeviceAction::PassOn;
    // A removal of the drive that holds the open media closes it.
    const auto removal = [&](const QString& path) {
        if (!OnDrive(path, root)) return DeviceAction::PassOn;
        if (event == kDiscRemoved) return DeviceAction::CloseEjected;
        if (event == kDriveRemoved) return DeviceAction::CloseRemoved;
        return DeviceAction::PassOn;
    };
    switch (gMediaKind) {
        case MediaNone:
            return arrival ? arrive : DeviceAction::PassOn;
        case MediaFile:
        case MediaFlash:
            if (gOpenMode == OpenNone) return arrival ? arrive : DeviceAction::PassOn;
            return arrival ? arrive : removal(gMediaPath);
        case MediaDisc:
            if (gDiscRoot.isEmpty() || gDiscFilePattern.isEmpty())
                return arrival ? arrive : DeviceAction::PassOn;
            // An open disc list is never replaced; only its disc leaving closes it.
            if (arrival || event != kDiscRemoved) return DeviceAction::PassOn;
            return OnDrive(gDiscRoot, root) ? DeviceAction::CloseEjected : DeviceAction::PassOn;
        case MediaDvd:
            if (gOpenMode == OpenNone) return arrival ? arrive : DeviceAction::PassOn;
            return arrival ? DeviceAction::PassOn : removal(gMediaPath);
        default:
            return DeviceAction::PassOn;
    }
}

// True when the notice was acted on (the procedure answers 0).
bool HandleDeviceChange(WParam event, LParam record) {
    if (gStartupDone != 1 || gMediaKind < MediaNone || gMediaKind > MediaDvd) return false;
    const QString d = DescribeDeviceChange(event, record);
    if (d.isEmpty()) return false;
    switch (ChooseDeviceAction(d)) {
        case DeviceAction::AutoPlay: {
            const QString root = d.mid(2);
            CloseOpenDialog();
            // The dialog closes once this procedure has returned; its opener
            // then puts back the play modes it parked. Open after that, so
            // that the modes are the ones the disc's open sets.
            RunWhenNoDialog([root] { OpenCompactDisc(root); });
            return true;
        }
        case DeviceAction::CloseEjected:
            CloseMediaAndVideo(CloseDiscEjected);
            return true;
        case DeviceAction::CloseRemoved:
            CloseMediaAndVideo(CloseDeviceRemoved);
            return true;
        default:
            return false;
    }
}

// --- actions waiting for the dialogs ---------------------------------------------

std::deque<std::function<void()>>& PendingActions() {
    static std::deque<std::function<void()>> actions;
    return actions;
}

// A modal dialog or a file dialog whose opener has not had it back yet.
bool DialogUp() {
    return forms::ActiveFileDialog() != 0 || forms::ModalLoopsRunning() > 0;
}

}  // namespace

void RunActionsAfterDialog() {
    if (DialogUp()) return;
    if (KForm* form = kForm.IfLoaded()) form->TimerAfterDialog.SetEnabled(false);
    while (!PendingActions().empty() && !DialogUp()) {
        const std::function<void()> action = std::move(PendingActions().front());
        PendingActions().pop_front();
        RunGuarded(QStringLiteral("action after a dialog"), action);
    }
}

namespace {

// --- play-list rows ---------------------------------------------------------------

const QColor kRowHighlight(192, 255, 255);
const QColor kRowPlain(255, 192, 255);
const QColor kRowMarkedText(255, 0, 0);
const QColor kRowText(0, 0, 255);

void DrawPlayListRow(const DrawItemStruct& dis) {
    ListBox& list = kForm->ListJustFile;
    QString text = list.List(static_cast<int>(dis.itemId));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    const bool highlighted = gListTracking == kTrue ? (dis.itemState & ODS_FOCUS) != 0
                                                    : static_cast<int>(dis.itemId) == list.ListIndex();
    QPainter* dc = dis.dc;
    const QRect r(dis.rcItem.left, dis.rcItem.top, dis.rcItem.right - dis.rcItem.left,
                  dis.rcItem.bottom - dis.rcItem.top);
    const QColor back = highlighted ? kRowHighlight : kRowPlain;
    dc->fillRect(r, back);
    dc->setBackgroundMode(Qt::OpaqueMode);
    dc->setBackground(back);
    dc->setPen(dis.itemData == 1 ? kRowMarkedText : kRowText);
    // The text's top-left corner 4 pixels in and 1 down; no focus frame.
    const QFontMetrics fm(dc->font());
    dc->drawText(QPoint(r.left() + 4, r.top() + 1 + fm.ascent()), text);
}

}  // namespace

LResult MainWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    switch (msg) {
        case WM_WINDOWPOSCHANGING:
            if (l != 0) ClampMainWindowMove(*reinterpret_cast<WindowPos*>(l));
            break;
        case WM_SYSCOMMAND:
            if (w == SC_RESTORE && gTopmost == 1) SetFormTopmost(*kForm, kTrue);
            RunSystemMenuCommand(w);
            break;  // the system's own commands keep working
        case WM_INITMENUPOPUP:
            if (gSysMenu != 0 && w == gSysMenu) UpdateSystemMenu();
            break;
        case WM_DEVICECHANGE:
            if (HandleDeviceChange(w, l)) return 0;
            break;
        case WM_ACTIVATE_COMMON_DIALOG:
            if (gCommonDialogWnd != 0 && !IsIconic(h)) {
                SetActiveWindow(gCommonDialogWnd);
                return 0;
            }
            break;
        default:
            break;
    }
    return CallWindowProc(gMainOldWndProc, h, msg, w, l);
}

// A file dropped on the face opens; everything else goes on.
LResult FaceWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    if (msg == WM_DROPFILES) {
        kForm->DropFaceFiles(static_cast<Hdrop>(w));
        return 0;
    }
    return CallWindowProc(gFaceOldWndProc, h, msg, w, l);
}

LResult ListWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    if (msg == WM_DRAWITEM && l != 0) {
        const auto* dis = reinterpret_cast<const DrawItemStruct*>(l);
        if (dis->ctlType == ODT_LISTBOX && dis->hwndItem == kForm->ListJustFile.hWnd() &&
            dis->dc != nullptr) {
            DrawPlayListRow(*dis);
            return 0;
        }
    }
    if (msg == WM_DROPFILES) {
        kForm->DropListFiles(static_cast<Hdrop>(w));
        return 0;
    }
    return CallWindowProc(gListOldWndProc, h, msg, w, l);
}

namespace {

// The Flash player window's messages; *handled when the message stops here.
LResult HandleFlashMessage(Uint msg, WParam w, LParam l, bool* handled) {
    *handled = false;
    switch (msg) {
        case WM_KEYDOWN:
            if (GetKeyState(VK_CONTROL) & 0x8000) CtrlKeyShortcut(static_cast<std::int32_t>(w));
            break;
        case WM_SYSKEYDOWN:
            if (l == 0) break;  // not a keystroke
            AltKeyShortcut(static_cast<std::int32_t>(w));
            *handled = true;
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            // The player window fills PicVideo, so the pointer's height in
            // the video window is PicVideo's top plus y, all in the video
            // window's pixels, as the picture's own rules measure it.
            if (VForm* video = vForm.IfLoaded()) {
                const float y = video->PicVideo.Top() + static_cast<float>(HiWordSigned(l));
                if (msg == WM_LBUTTONDOWN)
                    video->DragFromTopBand(y);
                else if (gShowCtlBarOnHover == 1 && gOpenMode == OpenSeekable)
                    video->ApplyCtlBarBand(y);
            }
            break;
        case WM_LBUTTONDBLCLK:
            if (gDblClickActivatesMain == 1) {
                ActivateMainOnDoubleClick();
                *handled = true;
            }
            break;
        default:
            *handled = PopupMenuButton(msg);
            break;
    }
    return 0;
}

}  // namespace

// A failure inside any of the player's procedures is CallWindowProc's to
// log, and the message goes on to the previous procedure as it came.
LResult FlashWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    bool handled = false;
    const LResult r = HandleFlashMessage(msg, w, l, &handled);
    if (handled) return r;
    return CallWindowProc(gFlashOldWndProc, h, msg, w, l);
}

LResult DvdWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    if (msg == WM_DROPFILES) {
        kForm->DropFaceFiles(static_cast<Hdrop>(w));
        return 0;
    }
    return CallWindowProc(gDvdOldWndProc, h, msg, w, l);
}

LResult TextBoxWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    switch (msg) {
        case WM_LBUTTONDBLCLK:
            SendMessage(h, EM_SETSEL, 0, -1);
            return 0;  // no word selection
        case WM_PASTE:
            return 0;  // nothing is pasted
        default:
            return CallWindowProc(gTextOldWndProc, h, msg, w, l);
    }
}

QString DescribeDeviceChange(WParam event, LParam record) {
    return GuardedOr<QString>({}, [&]() -> QString {
        QString d;
        if (event == DBT_DEVICEARRIVAL)
            d = QStringLiteral("+");
        else if (event == DBT_DEVICEREMOVECOMPLETE)
            d = QStringLiteral("-");
        else
            return {};
        if (record == 0) return {};
        const auto* v = reinterpret_cast<const DevBroadcastVolume*>(record);
        if (v->deviceType != DBT_DEVTYP_VOLUME) return {};
        if (v->flags == DBTF_MEDIA)
            d += u'C';
        else if (v->flags == 0)
            d += u'H';
        else
            return {};  // a network volume, for one
        if (!v->root.startsWith(u'/')) return {};
        return d + AddBackslash(v->root);
    });
}

void OpenDialogHook(Hwnd dialog) {
    if (!IsWindow(dialog)) return;
    gCommonDialogWnd = dialog;
    const QString caption = OpenDialogOkCaption(gOpenDialogKind);
    if (!caption.isEmpty()) forms::SetFileDialogOkCaption(dialog, caption);
}

QString OpenDialogOkCaption(std::int16_t kind) {
    switch (kind) {
        case DialogImport:
            return QStringLiteral("导入(&L)");
        case DialogInsert:
            return QStringLiteral("插入(&S)");
        case DialogAppend:
            return QStringLiteral("添加(&A)");
        default:
            return {};
    }
}

void HookOpenDialog(forms::FileDialogRequest& request) {
    request.centre = true;
    request.onInit = [](Hwnd dialog) { OpenDialogHook(dialog); };
}

void RunWhenNoDialog(std::function<void()> action) {
    if (!action) return;
    PendingActions().push_back(std::move(action));
    if (!DialogUp()) {
        RunActionsAfterDialog();
        return;
    }
    // Openers that come back run it (EnableMainForms); the timer runs what
    // a dialog left waiting when it closed without one.
    KForm& form = *kForm;
    form.TimerAfterDialog.onTimer = [] { RunActionsAfterDialog(); };
    form.TimerAfterDialog.SetEnabled(true);
}

}  // namespace tolvanix
