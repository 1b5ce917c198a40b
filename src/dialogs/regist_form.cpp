/*
 * Builds and runs the decoder registration dialog. The constructor lays out three pack check
 * boxes, each with a hidden failure line under it, and the register, unregister and cancel
 * buttons, then wires their events. Loading enables the boxes and the two action buttons only when
 * PackFolder() gives a non-empty path. Register and Unregister act on each ticked pack in turn. A
 * registration that returns false reveals its pack's failure line, and a click on the form or a
 * box hides all three lines again.
 */
#include "dialogs/regist_form.h"

#include "dialogs/decoder_packs.h"
#include "mainwindow/popup_menu.h"
#include "platform/forms/units.h"

namespace tolvanix {

platform::forms::FormHolder<RForm> rForm;

namespace {

using platform::forms::RGB;

// Every pack box shares the same left edge, width and height, so only its top differs from row to
// row.
void PackBox(platform::forms::CheckBox& box, const char16_t* caption, float top) {
    box.SetCaption(QString::fromUtf16(caption));
    box.Move(1103, top, 1680, 330);
    box.SetBackColor(RGB(255, 192, 255));
    box.SetForeColor(RGB(0, 0, 255));
    UseDialogFont(box);
}

// Each failure line starts hidden and empty; ShowFailure is what reveals it.
void FailureLine(platform::forms::Label& line, float left, float top) {
    line.Move(left, top, 3690, 180);
    line.SetBackColor(RGB(192, 255, 255));
    line.SetForeColor(RGB(255, 0, 0));
    line.SetAlignment(platform::forms::vbCenter);
    // Sized for the longest of the three texts.
    UseDialogFont(line, kDefaultFontSize, QString::fromUtf16(kFFDShowIncomplete));
    line.SetVisible(false);
}

void Button(platform::forms::CommandButton& button, const char16_t* caption, float left, float top,
            float width, float height) {
    button.SetCaption(QString::fromUtf16(caption));
    button.Move(left, top, width, height);
    UseDialogFont(button, kDefaultFontSize);
}

// Called only from Register after ClearRegistInfo, so a visible line always belongs to the latest
// registration.
void ShowFailure(platform::forms::Label& line, const char16_t* text) {
    line.SetCaption(QString::fromUtf16(text));
    line.SetVisible(true);
}

}  // namespace

// The pop-up menu's items are made with the form and go with it.
RForm::RForm() : DialogFrame("rForm", u"注册滤镜", 3900, 3030), popup_(std::make_unique<ZqMenu>(this)) {
    Design();
    onLoad = [this] { Form_Load(); };
    // A click on the form background or on any pack box hides the failure lines, so old lines go
    // once the choice changes.
    onClick = [this] { ClearRegistInfo(); };
    for (platform::forms::CheckBox* box : {&Check1, &Check2, &Check3})
        box->onClick = [this] { ClearRegistInfo(); };
    Comm1.onClick = [this] { Register(); };
    Comm2.onClick = [this] { Unregister(); };
    Comm3.onClick = [this] { Unload(); };
}

RForm::~RForm() = default;

void RForm::Design() {
    PackBox(Check1, u"FFDShow解码器", 172);
    FailureLine(Lab1, 113, 502);
    PackBox(Check2, u"Haali解码器", 802);
    FailureLine(Lab2, 98, 1132);
    PackBox(Check3, u"Real解码器", 1440);
    FailureLine(Lab3, 98, 1770);
    Button(Comm1, u"注册", 878, 2085, 855, 330);
    Button(Comm2, u"注销", 878, 2565, 855, 330);
    Button(Comm3, u"取消", 2168, 2265, 855, 375);
    // Esc triggers 取消, which unloads the form.
    Comm3.SetCancel(true);
    // Outside the client area.
    Button(CommGetFocus, u"CommGetFocus", -2700, 0, 1350, 270);
}

// Only here: a pack folder that appears or goes while the form stays
// loaded changes nothing until the form is loaded again.
void RForm::Form_Load() {
    const bool enabled = !PackFolder().isEmpty();
    for (platform::forms::Control* c :
         std::initializer_list<platform::forms::Control*>{&Check1, &Check2, &Check3, &Comm1, &Comm2})
        c->SetEnabled(enabled);
}

void RForm::ClearRegistInfo() {
    for (platform::forms::Label* line : {&Lab1, &Lab2, &Lab3}) {
        line->SetCaption(QString());
        line->SetVisible(false);
    }
}

void RForm::Register() {
    ClearRegistInfo();
    // Each pack is tried on its own: a failure of one does not stop the next. Only a ticked pack
    // whose registration returns false shows its line.
    if (Check1.Value() == platform::forms::vbChecked && !RegistFFDShow())
        ShowFailure(Lab1, kFFDShowIncomplete);
    if (Check2.Value() == platform::forms::vbChecked && !RegistHaali()) ShowFailure(Lab2, kHaaliIncomplete);
    if (Check3.Value() == platform::forms::vbChecked && !RegistReal()) ShowFailure(Lab3, kRealIncomplete);
}

void RForm::Unregister() {
    ClearRegistInfo();
    // Unregistration returns nothing that is checked, so no failure line can appear here; the
    // lines are only cleared.
    if (Check1.Value() == platform::forms::vbChecked) UnRegistFFDShow();
    if (Check2.Value() == platform::forms::vbChecked) UnRegistHaali();
    if (Check3.Value() == platform::forms::vbChecked) UnRegistReal();
}

}  // namespace tolvanix
