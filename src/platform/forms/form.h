// Forms: top-level windows with VB life cycle and properties.
//
// A form is loaded (its object exists, Load has run) apart from being
// visible. FormHolder makes the form on first reference and runs Load;
// Unload runs QueryUnload and Unload, hides the window and lets the holder
// free the object once the event loop comes back (so a handler may unload
// its own form); the next reference makes a new one and runs Load again.
//
// Left, Top, Width and Height of a form are twips of its outer frame; its
// ScaleMode sets the units of its controls. Setting a form's position goes
// through the window procedures' WM_WINDOWPOSCHANGING, and the form keeps
// the position the procedures allowed.
//
// Show(vbModal) runs a nested event loop until the form is hidden or
// unloaded: timers of every form keep firing meanwhile.
// UI thread only.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

#include "platform/forms/control.h"

class QEventLoop;

namespace tolvanix::platform::forms {

class CommandButton;
class Menu;
class Timer;

inline constexpr std::int16_t vbModeless = 0;
inline constexpr std::int16_t vbModal = 1;

// Unload modes of QueryUnload.
inline constexpr std::int16_t vbFormControlMenu = 0;  // the user closed it (close box, Alt+F4, WM_CLOSE)
inline constexpr std::int16_t vbFormCode = 1;         // the program unloaded it
inline constexpr std::int16_t vbAppWindows = 2;       // the session ends

inline constexpr std::int16_t vbNormal = 0;
inline constexpr std::int16_t vbMinimized = 1;
inline constexpr std::int16_t vbMaximized = 2;

// BorderStyle values.
inline constexpr std::int16_t vbBSNone = 0;
inline constexpr std::int16_t vbFixedSingle = 1;
inline constexpr std::int16_t vbSizable = 2;
inline constexpr std::int16_t vbFixedDialog = 3;
inline constexpr std::int16_t vbFixedToolWindow = 4;
inline constexpr std::int16_t vbSizableToolWindow = 5;

class Form : public Control, public Container {
  public:
    explicit Form(const QString& name);
    ~Form() override;

    QWidget* ClientWidget() const override { return widget(); }
    Form* OwnerForm() override { return this; }

    // --- life cycle ---
    bool IsLoaded() const { return loaded_; }
    // Runs Load once; FormHolder calls it on the first reference.
    void Load();
    // vbModal: blocks in a nested loop until the form is hidden or
    // unloaded; owner: the window it stays in front of (may be null).
    void Show(std::int16_t modal = vbModeless, Form* owner = nullptr);
    void Hide();
    // QueryUnload then Unload; false when a handler cancelled.
    bool Unload(std::int16_t mode = vbFormCode);
    void SetVisible(bool visible) override;
    bool Visible() const;
    // True while this form's modal Show has not returned.
    bool IsModalUp() const { return modalLoop_ != nullptr; }

    // --- properties ---
    QString Caption() const;
    void SetCaption(const QString& caption);
    std::int16_t WindowState() const;
    void SetWindowState(std::int16_t state);
    std::int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::int16_t style);
    bool ShowInTaskbar() const { return showInTaskbar_; }
    void SetShowInTaskbar(bool show);
    bool ControlBox() const { return controlBox_; }
    void SetControlBox(bool on);
    bool MinButton() const { return minButton_; }
    void SetMinButton(bool on);
    bool MaxButton() const { return maxButton_; }
    void SetMaxButton(bool on);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    QIcon Icon() const;
    void SetIcon(const QIcon& icon);
    // 0 manual, 2 centre of the screen when first shown.
    std::int16_t StartUpPosition() const { return startUpPosition_; }
    void SetStartUpPosition(std::int16_t p) { startUpPosition_ = p; }
    // Shows the menu's items as a pop-up at the pointer; returns when the
    // menu closes (a chosen item's Click has run by then).
    void PopupMenu(Menu& menu);

    // --- events ---
    std::function<void()> onLoad;
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;
    std::function<void()> onResize;
    std::function<void()> onPaint;
    std::function<void(std::int16_t& cancel, std::int16_t unloadMode)> onQueryUnload;
    std::function<void(std::int16_t& cancel)> onUnload;

    // --- used by the controls of this form ---
    void RaiseKeyDown(std::int16_t& code, std::int16_t shift);
    void RaiseKeyUp(std::int16_t& code, std::int16_t shift);
    void RaiseKeyPress(std::int16_t& ascii);
    bool PressDefaultOrCancel(bool cancel, Control* from);
    void SetDefaultButton(CommandButton* b);
    void SetCancelButton(CommandButton* b);
    void AddTimer(Timer* t);
    void RemoveTimer(Timer* t);
    void AddMenu(Menu* m);
    void RemoveMenu(Menu* m);
    const std::vector<Menu*>& Menus() const { return menus_; }

    // Set by FormHolder: frees the form after an unload.
    std::function<void()> releaseHook;
    // Frees this form once the event loop comes back, and not before its
    // modal Show has returned: a handler that runs a nested loop (a file
    // dialog) may still be on the stack under the loop that unloaded it.
    void FreeWhenDone();

    bool BeforeEvent(QEvent* e) override;
    void AfterEvent(QEvent* e) override;

  protected:
    void ApplyGeometry() override;
    float OwnUnitsPerPixel() const override { return UnitsPerPixel(); }

  private:
    void ApplyWindowFlags();
    // A fixed dialog border without minimize and maximize, not in the task
    // bar: the window manager is asked for that frame beyond Qt's flags.
    bool AsksDialogFrame() const {
        return borderStyle_ == vbFixedDialog && !showInTaskbar_ && !minButton_ && !maxButton_;
    }
    void CentreOnScreen();

    bool loaded_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool shownOnce_ = false;
    std::int16_t borderStyle_ = vbSizable;
    bool showInTaskbar_ = true;
    bool controlBox_ = true;
    bool minButton_ = true;
    bool maxButton_ = true;
    bool keyPreview_ = false;
    std::int16_t startUpPosition_ = 0;
    CommandButton* defaultButton_ = nullptr;
    CommandButton* cancelButton_ = nullptr;
    std::vector<Timer*> timers_;
    std::vector<Menu*> menus_;
    QEventLoop* modalLoop_ = nullptr;
    bool freeAfterModal_ = false;
};

// The lazy global reference to a form: `kForm->Caption()` makes and loads
// the form on first use. Hold one per form, as a function-local static or a
// namespace-scope object of the player.
//
// The holder has no destructor: a form still loaded when the process ends
// is left to the process's end. A static destructor runs after the
// toolkit's own teardown (or from inside it, when the toolkit calls exit()
// itself), when freeing a widget is no longer safe.
template <class T>
class FormHolder {
  public:
    constexpr FormHolder() = default;
    FormHolder(const FormHolder&) = delete;
    FormHolder& operator=(const FormHolder&) = delete;

    T& Get() {
        if (form_ != nullptr) return *form_;
        form_ = new T();
        T* made = form_;
        made->releaseHook = [this, made] {
            if (form_ != made) return;
            form_ = nullptr;
            made->FreeWhenDone();
        };
        made->Load();  // Load may reference the form again, or unload it
        return *made;
    }
    T* operator->() { return &Get(); }
    T& operator*() { return Get(); }

    // Without making the form.
    bool IsLoaded() const { return form_ != nullptr && form_->IsLoaded(); }
    T* IfLoaded() { return IsLoaded() ? form_ : nullptr; }
    // Unloads the form when it is loaded; false when a handler cancelled.
    bool Unload(std::int16_t mode = vbFormCode) { return form_ == nullptr || form_->Unload(mode); }

  private:
    T* form_ = nullptr;  // owned; freed after its unload, never at exit
};

// Forms loaded now, in the order they were loaded.
std::vector<Form*> LoadedForms();
// Modal Show loops that have not returned yet: a form unloaded while its
// loop runs still counts until its Show has returned to the caller.
int ModalLoopsRunning();

// The primary screen's size in twips (pixels x 15).
float ScreenWidth();
float ScreenHeight();

}  // namespace tolvanix::platform::forms
