#include "mainwindow/form_helpers.h"

#include <exception>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/step_guard.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "dialogs/associations_dialog.h"
#include "dialogs/custom_types_dialog.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/regist_form.h"
#include "dialogs/settings_dialog.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/picture.h"
#include "platform/shell/process.h"
#include "platform/win/desktop_windows.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
#include "videowindow/video_form.h"

namespace tolvanix {

void SetFormTopmost(platform::forms::Form& form, std::int16_t flag) {
    Guarded([&] {
        platform::SetWindowPos(form.hWnd(), flag == kTrue ? platform::HWND_TOPMOST : platform::HWND_NOTOPMOST,
                               0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_SHOWWINDOW);
    });
}

std::int32_t LoadIcon16(const QString& path) {
    return GuardedOr<std::int32_t>(0, [&]() -> std::int32_t {
        if (!platform::forms::LoadIconFile(path, 16, 16)) return 0;
        const std::optional<platform::forms::Picture> picture = platform::forms::TryLoadPicture(path);
        return picture ? picture->Handle() : 0;
    });
}

std::int32_t LoadPictureHandle(const QString& path) {
    return GuardedOr<std::int32_t>(0, [&]() -> std::int32_t {
        const std::optional<platform::forms::Picture> picture = platform::forms::TryLoadPicture(path);
        return picture ? picture->Handle() : 0;
    });
}

void SetCustomPicture(CustomPicture which, const QString& path) {
    KForm& form = *kForm;
    Image& image = which == CustomPicture::Icon ? form.ImagekFormMyICO : form.ImagekFormMyPic;
    image.SetPicture(platform::forms::LoadPicture(path));
}

bool IsCursorOverForm(platform::forms::Form& form) {
    return GuardedOr<bool>(false, [&]() -> bool { return platform::IsCursorOverWindow(form.hWnd()); });
}

namespace {

// Neither window is made here for this: one that is not loaded takes no
// input anyway.
void EnableMainForm(platform::forms::Form* form, bool enable) {
    Guarded([&] {
        if (form != nullptr) form->SetEnabled(enable);
    });
}

// The folders xdg-open is looked for in; never the caller's PATH.
constexpr const char* kDocumentOpeners[] = {"/usr/bin/xdg-open", "/bin/xdg-open", "/usr/local/bin/xdg-open"};

DocumentOpener& Opener() {
    static DocumentOpener opener = OpenDocument;
    return opener;
}

}  // namespace

void DisableMainForms() {
    EnableMainForm(kForm.IfLoaded(), false);
    EnableMainForm(vForm.IfLoaded(), false);
}

void EnableMainForms() {
    EnableMainForm(kForm.IfLoaded(), true);
    EnableMainForm(vForm.IfLoaded(), true);
    // Every opener ends its dialog here, the play modes back already; what
    // came meanwhile (a hand-over, a disc's auto-play) runs before the opener
    // acts on the answer, so the user's own choice comes last.
    RunActionsAfterDialog();
}

void ToggleTopmost() {
    std::int16_t flag = kFalse;
    if (gTopmost == 0) {
        gTopmost = 1;
        flag = kTrue;
    } else {
        gTopmost = 0;
    }
    SetFormTopmost(*kForm, flag);
    if (gVideoShown == 1 && gVideoHide == 0) {
        // The list is hidden while the video window changes its layer.
        KForm& form = *kForm;
        Guarded([&] { form.ListJustFile.SetVisible(false); });
        SetFormTopmost(*vForm, flag);
        Guarded([&] { form.ListJustFile.SetVisible(true); });
    }
}

void ShowModalDialog(const std::function<platform::forms::Form&()>& makeDialog) {
    // Which window owns the dialog is read before both are disabled.
    platform::Hwnd active = 0;
    Guarded([&] { active = platform::GetActiveWindow(); });
    DisableMainForms();
    Guarded([] { SuspendPlayModes(); });
    Guarded([&] {
        if (active == 0) return;
        KForm* main = kForm.IfLoaded();
        VForm* video = vForm.IfLoaded();
        platform::forms::Form* owner = nullptr;
        if (main != nullptr && active == main->hWnd())
            owner = main;
        else if (video != nullptr && active == video->hWnd())
            owner = video;
        if (owner == nullptr) return;
        makeDialog().Show(platform::forms::vbModal, owner);
    });
    gDialogWnd = 0;
    Guarded([] { ResumePlayModes(); });
    EnableMainForms();
}

platform::forms::FileDialogAnswer ShowModalFileDialog(const platform::forms::FileDialogRequest& request,
                                                      FileDialogKind kind, PlayModes modes) {
    DisableMainForms();
    if (modes == PlayModes::Parked) Guarded([] { SuspendPlayModes(); });
    platform::forms::FileDialogAnswer answer;
    Guarded([&] {
        answer = kind == FileDialogKind::Open ? platform::forms::ShowOpenFileDialog(request)
                                              : platform::forms::ShowSaveFileDialog(request);
    });
    gCommonDialogWnd = 0;
    Guarded([] { kForm->Refresh(); });
    Guarded([] {
        if (gVideoShown == 1 && gVideoHide == 0) {
            if (VForm* video = vForm.IfLoaded()) video->Refresh();
        }
    });
    if (modes == PlayModes::Parked) Guarded([] { ResumePlayModes(); });
    EnableMainForms();
    return answer;
}

void ShowModalDialog(platform::forms::Form& dialog) {
    ShowModalDialog([&dialog]() -> platform::forms::Form& { return dialog; });
}

void ShowMediaProperties() {
    if (ExistingFile(gMediaPath).isEmpty()) return;
    if (gMediaKind != MediaFile && gMediaKind != MediaFlash && gMediaKind != MediaDisc) return;
    ShowModalDialogOf(aForm);
}

void ShowSetupDialog() {
    ShowModalDialogOf(sForm);
}

void ShowConnectDialog() {
    ShowModalDialogOf(cForm);
}

void ShowExtendDialog() {
    ShowModalDialogOf(eForm);
}

// The registration dialog and the about box also host the pop-up menus and
// may be loaded already; each is loaded here when it is not.
void ShowRegistDialog() {
    ShowModalDialog(*rForm);
}

void ShowAboutDialog() {
    ShowModalDialog(*bForm);
}

void ShowHelp() {
    Guarded([] {
        const QString title =
            LoadResString(kStrChineseName) + LoadResString(kStrVersion) + QStringLiteral(" 帮助");
        // The viewer is another program: the desktop's windows are searched.
        if (platform::MaximizeDesktopWindow(title)) return;
        const QString help = ExistingFile(gAppDir + QStringLiteral("zqHelp.chm"));
        if (help.isEmpty()) return;
        // Shown maximized, as it comes up.
        if (Opener()(help)) platform::MaximizeDesktopWindowWhenShown(title);
    });
}

bool OpenDocument(const QString& path) {
    for (const char* program : kDocumentOpeners) {
        const QString opener = QString::fromLatin1(program);
        if (!platform::IsStartableProgram(opener)) continue;
        // The path is one argument: no shell ever sees it.
        return platform::StartDetachedProcess(opener, {path});
    }
    return false;
}

void SetDocumentOpener(DocumentOpener opener) {
    Opener() = opener ? std::move(opener) : DocumentOpener(OpenDocument);
}

}  // namespace tolvanix
