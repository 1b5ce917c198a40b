#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <type_traits>

#include "platform/forms/controls.h"
#include "platform/forms/menu.h"
#include "platform/forms/timer.h"
#include "platform/win/dialog_frame_hints.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_keeper.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::forms {

// Nothing a form holder keeps is freed by a static destructor.
static_assert(std::is_trivially_destructible_v<FormHolder<Form>>);

namespace {
int g_modalLoops = 0;
}  // namespace

int ModalLoopsRunning() {
    return g_modalLoops;
}

namespace {

std::vector<Form*>& Loaded() {
    static std::vector<Form*> forms;
    return forms;
}

void Forget(Form* f) {
    auto& v = Loaded();
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

}  // namespace

std::vector<Form*> LoadedForms() {
    return Loaded();
}

float ScreenWidth() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s == nullptr ? 0.0f : PixelsToTwips(s->geometry().width());
}

float ScreenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s == nullptr ? 0.0f : PixelsToTwips(s->geometry().height());
}

Form::Form(const QString& name)
    : Control(nullptr, new detail::Bridged<QWidget>(nullptr, Qt::Window), nullptr, name, -1) {
    link_ = dynamic_cast<BridgeLink*>(widget());
    link_->owner = this;
    form_ = this;
    widget()->setAttribute(Qt::WA_QuitOnClose, false);
    widget()->setWindowTitle(name);
    // A form at design: 4800 x 3600 twips at the top-left corner.
    width_ = 4800;
    height_ = 3600;
    ApplyFont();
    ApplyColors();
    ApplyGeometry();
}

Form::~Form() {
    Forget(this);
    if (modalLoop_ != nullptr) modalLoop_->quit();
}

void Form::ApplyGeometry() {
    QWidget* w = widget();
    if (w == nullptr) return;
    const int x = TwipsToPixels(left_), y = TwipsToPixels(top_);
    const int cx = std::max(1, TwipsToPixels(width_)), cy = std::max(1, TwipsToPixels(height_));
    const bool fixed =
        borderStyle_ == vbFixedSingle || borderStyle_ == vbFixedDialog || borderStyle_ == vbFixedToolWindow;
    const QSize before = w->size();
    applyingGeometry_ = true;
    // The program may size a fixed window; the user may not. The size hints
    // go straight to the new size and never loosen on the way: a window
    // manager that sees them loose for a moment offers resizing and
    // maximizing for that moment.
    if (fixed) {
        const QSize frame = w->frameGeometry().size() - w->size();
        w->setFixedSize(std::max(1, cx - frame.width()), std::max(1, cy - frame.height()));
    }
    SetWindowPos(hWnd(), 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (fixed && widget() != nullptr) widget()->setFixedSize(widget()->size());
    applyingGeometry_ = false;
    if (widget() == nullptr) return;
    // The window procedures may have moved it (a clamp): keep their answer.
    const QRect r = widget()->frameGeometry();
    if (r.x() != x) left_ = PixelsToTwips(r.x());
    if (r.y() != y) top_ = PixelsToTwips(r.y());
    if (r.width() != cx) width_ = PixelsToTwips(r.width());
    if (r.height() != cy) height_ = PixelsToTwips(r.height());
    // A hidden window gets its resize event only when it shows; the form's
    // Resize runs now, as it would for a window on the screen.
    if (loaded_ && onResize && !widget()->isVisible() && widget()->size() != before)
        Raise("Resize", [&] { onResize(); });
}

void Form::Load() {
    if (loaded_ || loading_) return;
    loading_ = true;
    loaded_ = true;
    Loaded().push_back(this);
    ApplyWindowFlags();
    if (onLoad) Raise("Load", [&] { onLoad(); });
    loading_ = false;
}

void Form::CentreOnScreen() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect a = s->availableGeometry();
    const float cx = static_cast<float>(TwipsToPixels(width_));
    const float cy = static_cast<float>(TwipsToPixels(height_));
    Move(PixelsToTwips(a.x() + static_cast<int>((static_cast<float>(a.width()) - cx) / 2)),
         PixelsToTwips(a.y() + static_cast<int>((static_cast<float>(a.height()) - cy) / 2)));
}

void Form::Show(std::int16_t modal, Form* owner) {
    if (!loaded_) Load();
    if (!loaded_ || widget() == nullptr) return;  // Load unloaded it again
    if (modal != vbModeless && modalLoop_ != nullptr) return;
    if (!shownOnce_ && startUpPosition_ == 2) CentreOnScreen();
    shownOnce_ = true;
    QWidget* w = widget();
    if (owner != nullptr && owner->widget() != nullptr && owner != this) {
        w->winId();
        owner->widget()->winId();
        if (w->windowHandle() != nullptr)
            w->windowHandle()->setTransientParent(owner->widget()->windowHandle());
    }
    if (modal != vbModeless) w->setWindowModality(Qt::ApplicationModal);
    w->show();
    SetActiveWindow(hWnd());
    if (modal == vbModeless) return;
    const std::weak_ptr<bool> alive = alive_;
    QEventLoop loop;
    modalLoop_ = &loop;
    struct Counted {
        Counted() { ++g_modalLoops; }
        ~Counted() { --g_modalLoops; }
    } counted;
    loop.exec();
    if (alive.expired()) return;  // freed meanwhile (by its owner, not by an unload)
    modalLoop_ = nullptr;
    if (widget() != nullptr) widget()->setWindowModality(Qt::NonModal);
    if (freeAfterModal_) {
        freeAfterModal_ = false;
        FreeWhenDone();
    }
}

void Form::FreeWhenDone() {
    if (modalLoop_ != nullptr) {
        freeAfterModal_ = true;
        return;
    }
    detail::DeferDelete(std::unique_ptr<Control>(this));
}

void Form::Hide() {
    if (widget() != nullptr) widget()->hide();
    if (modalLoop_ != nullptr) modalLoop_->quit();
}

void Form::SetVisible(bool visible) {
    visible_ = visible;
    if (visible)
        Show();
    else
        Hide();
}

bool Form::Visible() const {
    return loaded_ && widget() != nullptr && widget()->isVisible();
}

bool Form::Unload(std::int16_t mode) {
    if (!loaded_) return true;
    if (unloading_) return false;
    unloading_ = true;
    std::int16_t cancel = 0;
    if (onQueryUnload) Raise("QueryUnload", [&] { onQueryUnload(cancel, mode); });
    if (cancel == 0 && onUnload) Raise("Unload", [&] { onUnload(cancel); });
    unloading_ = false;
    if (cancel != 0) return false;
    loaded_ = false;
    Forget(this);
    for (Timer* t : timers_) t->SetEnabled(false);
    if (modalLoop_ != nullptr) modalLoop_->quit();
    if (widget() != nullptr) widget()->hide();
    if (releaseHook) {
        const auto hook = releaseHook;
        hook();
    }
    return true;
}

QString Form::Caption() const {
    return widget() != nullptr ? widget()->windowTitle() : QString();
}

void Form::SetCaption(const QString& caption) {
    if (widget() != nullptr) widget()->setWindowTitle(caption);
}

std::int16_t Form::WindowState() const {
    QWidget* w = widget();
    if (w == nullptr) return vbNormal;
    if (w->isMinimized()) return vbMinimized;
    // A window without a title bar is maximized over the whole screen.
    if (w->isMaximized() || w->isFullScreen()) return vbMaximized;
    return vbNormal;
}

void Form::SetWindowState(std::int16_t state) {
    QWidget* w = widget();
    if (w == nullptr) return;
    // Only what changes the state: setting the state a window has already
    // leaves it alone (a minimised window stays where it is). Already means
    // by Qt's record and by what was last asked of the window manager: a
    // full screen the manager has not shown yet, or has dropped, still
    // stands until it is taken back.
    const Qt::WindowStates held = platform::detail::HeldWindowState(w);
    const bool heldZoomed = held & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const std::int16_t heldState = held & Qt::WindowMinimized ? vbMinimized
                                   : heldZoomed               ? vbMaximized
                                                              : vbNormal;
    if (state == WindowState() && state == heldState) return;
    switch (state) {
        case vbMinimized:
            w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
            break;
        case vbMaximized:
            platform::detail::AskWindowState(w,
                                             (w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        default: {
            // Back to the place and size it had before it was maximized: not
            // every window system puts them back by itself.
            const bool zoomed = w->isMaximized() || w->isFullScreen() || heldZoomed;
            platform::detail::AskWindowState(
                w, w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            if (zoomed) platform::detail::RestoreNormalPlace(w);
            break;
        }
    }
}

void Form::ApplyWindowFlags() {
    QWidget* w = widget();
    if (w == nullptr) return;
    Qt::WindowFlags f = showInTaskbar_ ? Qt::Window : Qt::Tool;
    if (borderStyle_ == vbBSNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (controlBox_) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool sizable = borderStyle_ == vbSizable || borderStyle_ == vbSizableToolWindow;
            if (minButton_ && borderStyle_ != vbFixedDialog) f |= Qt::WindowMinimizeButtonHint;
            if (maxButton_ && sizable) f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) f |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == f) return;
    const bool shown = w->isVisible();
    const QRect geo = w->geometry();
    w->setWindowFlags(f);
    w->setGeometry(geo);
    if (shown) w->show();
}

void Form::SetBorderStyle(std::int16_t style) {
    borderStyle_ = style;
    ApplyWindowFlags();
    ApplyGeometry();
}

void Form::SetShowInTaskbar(bool show) {
    showInTaskbar_ = show;
    ApplyWindowFlags();
}

void Form::SetControlBox(bool on) {
    controlBox_ = on;
    ApplyWindowFlags();
}

void Form::SetMinButton(bool on) {
    minButton_ = on;
    ApplyWindowFlags();
}

void Form::SetMaxButton(bool on) {
    maxButton_ = on;
    ApplyWindowFlags();
}

QIcon Form::Icon() const {
    return widget() != nullptr ? widget()->windowIcon() : QIcon();
}

void Form::SetIcon(const QIcon& icon) {
    if (widget() != nullptr) widget()->setWindowIcon(icon);
}

void Form::PopupMenu(Menu& menu) {
    menu.Popup(QCursor::pos());
}

void Form::RaiseKeyDown(std::int16_t& code, std::int16_t shift) {
    if (onKeyDown) Raise("KeyDown", [&] { onKeyDown(code, shift); });
}

void Form::RaiseKeyUp(std::int16_t& code, std::int16_t shift) {
    if (onKeyUp) Raise("KeyUp", [&] { onKeyUp(code, shift); });
}

void Form::RaiseKeyPress(std::int16_t& ascii) {
    if (onKeyPress) Raise("KeyPress", [&] { onKeyPress(ascii); });
}

bool Form::PressDefaultOrCancel(bool cancel, Control* from) {
    CommandButton* target = cancel ? cancelButton_ : defaultButton_;
    if (!cancel && dynamic_cast<CommandButton*>(from) != nullptr) target = static_cast<CommandButton*>(from);
    if (target == nullptr || target->widget() == nullptr || !target->widget()->isEnabled()) return false;
    // Enter on a button with the focus presses that button, not the default.
    if (!cancel) {
        if (auto* focused = dynamic_cast<CommandButton*>(from)) {
            focused->PerformClick();
            return true;
        }
    }
    target->PerformClick();
    return true;
}

void Form::SetDefaultButton(CommandButton* b) {
    defaultButton_ = b;
}
void Form::SetCancelButton(CommandButton* b) {
    cancelButton_ = b;
}

void Form::AddTimer(Timer* t) {
    timers_.push_back(t);
}
void Form::RemoveTimer(Timer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}
void Form::AddMenu(Menu* m) {
    menus_.push_back(m);
}
void Form::RemoveMenu(Menu* m) {
    menus_.erase(std::remove(menus_.begin(), menus_.end(), m), menus_.end());
}

bool Form::BeforeEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::Close:
            // The window stays until Unload says otherwise.
            e->ignore();
            if (loaded_) Unload(vbFormControlMenu);
            return true;
        case QEvent::Resize: {
            QWidget* w = widget();
            if (w != nullptr && !applyingGeometry_) {
                const QRect r = w->frameGeometry();
                if (r.width() != TwipsToPixels(width_)) width_ = PixelsToTwips(r.width());
                if (r.height() != TwipsToPixels(height_)) height_ = PixelsToTwips(r.height());
            }
            if (loaded_ && onResize) Raise("Resize", [&] { onResize(); });
            return false;
        }
        case QEvent::Move: {
            // Also when the window manager put its frame around the window:
            // the outer size then grows by the frame, the client area stays.
            QWidget* w = widget();
            if (w != nullptr && !applyingGeometry_) {
                const QRect r = w->frameGeometry();
                if (r.x() != TwipsToPixels(left_)) left_ = PixelsToTwips(r.x());
                if (r.y() != TwipsToPixels(top_)) top_ = PixelsToTwips(r.y());
                if (r.width() != TwipsToPixels(width_)) width_ = PixelsToTwips(r.width());
                if (r.height() != TwipsToPixels(height_)) height_ = PixelsToTwips(r.height());
            }
            return false;
        }
        case QEvent::WindowActivate:
            if (loaded_ && onActivate) Raise("Activate", [&] { onActivate(); });
            return false;
        case QEvent::WindowDeactivate:
            if (loaded_ && onDeactivate) Raise("Deactivate", [&] { onDeactivate(); });
            return false;
        case QEvent::Hide:
            // Only a hide that lasts ends the modal loop: a change of the
            // window's flags (topmost on and off) hides and shows it again.
            if (modalLoop_ != nullptr && widget() != nullptr && widget()->isHidden()) {
                const std::weak_ptr<bool> alive = alive_;
                QMetaObject::invokeMethod(
                    widget(),
                    [this, alive] {
                        if (!alive.expired() && modalLoop_ != nullptr && widget() != nullptr &&
                            widget()->isHidden())
                            modalLoop_->quit();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        case QEvent::WindowStateChange:
            if (loaded_ && onResize) Raise("Resize", [&] { onResize(); });
            return false;
        case QEvent::Show:
            // Before the native window is mapped: what Qt's flags cannot say.
            if (AsksDialogFrame()) AskDialogFrameHints(widget());
            return Control::BeforeEvent(e);
        default:
            return Control::BeforeEvent(e);
    }
}

void Form::AfterEvent(QEvent* e) {
    if (e->type() == QEvent::Paint && loaded_ && onPaint) Raise("Paint", [&] { onPaint(); });
    Control::AfterEvent(e);
}

}  // namespace tolvanix::platform::forms
