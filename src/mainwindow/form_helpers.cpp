#include "mainwindow/form_helpers.h"

#include <exception>

#include "core/playback_state.h"
#include "mainwindow/main_form.h"
#include "platform/forms/picture.h"
#include "platform/win/window_services.h"

namespace tolvanix {

void SetFormTopmost(platform::forms::Form& form, std::int16_t flag) {
    try {
        platform::SetWindowPos(form.hWnd(), flag == kTrue ? platform::HWND_TOPMOST : platform::HWND_NOTOPMOST,
                               0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_SHOWWINDOW);
    } catch (const std::exception&) {
    }
}

std::int32_t LoadIcon16(const QString& path) {
    try {
        if (!platform::forms::LoadIconFile(path, 16, 16)) return 0;
        const std::optional<platform::forms::Picture> picture = platform::forms::TryLoadPicture(path);
        return picture ? picture->Handle() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::int32_t LoadPictureHandle(const QString& path) {
    try {
        const std::optional<platform::forms::Picture> picture = platform::forms::TryLoadPicture(path);
        return picture ? picture->Handle() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void SetCustomPicture(CustomPicture which, const QString& path) {
    KForm& form = *kForm;
    Image& image = which == CustomPicture::Icon ? form.ImagekFormMyICO : form.ImagekFormMyPic;
    image.SetPicture(platform::forms::LoadPicture(path));
}

// The dialog wrapper, the openers and the help come with the play-list work.
bool IsCursorOverForm(platform::forms::Form&) {
    return false;
}
void DisableMainForms() {}
void EnableMainForms() {}
void ToggleTopmost() {}
void ShowModalDialog(platform::forms::Form&) {}
void ShowMediaProperties() {}
void ShowSetupDialog() {}
void ShowConnectDialog() {}
void ShowExtendDialog() {}
void ShowRegistDialog() {}
void ShowAboutDialog() {}
void ShowHelp() {}

}  // namespace tolvanix
