/*
 * Builds the file associations dialog. Design places sixteen check boxes from the kBoxPlaces
 * table, one for each entry of kAssociatedTypes, and then places the five buttons. On load, the
 * boxes and the four action buttons are enabled only when an installed executable is known, and
 * ShowFileTypeState is run for each box. The action buttons call ConnectTypes or DisconnectTypes
 * with or without tickedOnly; these walk icon indices 1 to 16 and then unload the dialog, while
 * Comm5 only unloads it.
 */
#include "dialogs/associations_dialog.h"

#include "core/startup.h"
#include "dialogs/file_associations.h"
#include "platform/forms/units.h"

namespace tolvanix {

platform::forms::FormHolder<CForm> cForm;

namespace {

using platform::forms::RGB;

constexpr std::int32_t kBlue = RGB(0, 0, 255);

// Positions are in twips. Entry i-1 belongs to icon index i, so box 1 sits at left 488 and top
// 360, and box 2 sits beside it at left 1688.
struct BoxPlace {
    float top, left;
};
// By icon index 1 to 16.
constexpr BoxPlace kBoxPlaces[16] = {
    {360, 488},  {360, 1688},  {720, 488},  {720, 1688},  {1080, 488}, {1080, 1688},
    {1440, 488}, {1440, 1688}, {1800, 488}, {1800, 1688}, {2160, 480}, {2160, 1680},
    {2520, 480}, {2520, 1680}, {2880, 480}, {2880, 1680},
};
constexpr float kBoxWidth = 855;
constexpr float kBoxHeight = 270;

void Button(platform::forms::CommandButton& button, const char16_t* caption, float left, float top,
            float width) {
    button.SetCaption(QString::fromUtf16(caption));
    button.Move(left, top, width, 375);
    UseDialogFont(button, kDefaultFontSize);
}

}  // namespace

CForm::CForm() : DialogFrame("cForm", u"关联文件", 3030, 4545) {
    Design();
    onLoad = [this] { Form_Load(); };
    Comm1.onClick = [this] { ConnectTypes(true); };
    Comm2.onClick = [this] { DisconnectTypes(true); };
    Comm3.onClick = [this] { ConnectTypes(false); };
    Comm4.onClick = [this] { DisconnectTypes(false); };
    Comm5.onClick = [this] { Unload(); };
}

void CForm::Design() {
    Shape1.Move(255, 240, 2535, 3015);
    Shape1.SetBorderColor(kBlue);
    for (int i = 1; i <= 16; ++i) {
        platform::forms::CheckBox& box = Check(i);
        const BoxPlace& place = kBoxPlaces[i - 1];
        box.Move(place.left, place.top, kBoxWidth, kBoxHeight);
        // The caption is a dot followed by the type, so a type "AVI" shows as ".AVI".
        box.SetCaption(u'.' + QLatin1String(kAssociatedTypes[i - 1]));
        // Every box starts in the not-associated colour until Form_Load runs ShowFileTypeState for
        // it.
        box.SetBackColor(NotAssociatedColor());
        box.SetForeColor(kBlue);
        UseDialogFont(box, kDefaultFontSize);
    }
    Button(Comm1, u"关联选择类型", 165, 3420, 1260);
    Button(Comm2, u"注销选择类型", 1605, 3420, 1260);
    Button(Comm3, u"关联所有类型", 165, 3960, 1260);
    Button(Comm4, u"注销所有类型", 1605, 3960, 1260);
    // Outside the visible area: only Esc reaches it.
    Button(Comm5, u"取  消", -1560, 3960, 1335);
    Comm5.SetCancel(true);
}

void CForm::Form_Load() {
    // An empty executable path disables all sixteen boxes and the four action buttons, which
    // leaves only Esc and the close box.
    const bool enabled = !InstalledExecutable().isEmpty();
    for (platform::forms::CheckBox& box : Checks) box.SetEnabled(enabled);
    for (platform::forms::CommandButton* button : {&Comm1, &Comm2, &Comm3, &Comm4})
        button->SetEnabled(enabled);
    // The state of each type is shown whether or not the controls are enabled.
    for (int i = 1; i <= 16; ++i) ShowFileTypeState(QLatin1String(kAssociatedTypes[i - 1]), Check(i));
    // Focus goes to Comm1 only when it is enabled.
    if (enabled) Comm1.SetFocus();
}

void CForm::ConnectTypes(bool tickedOnly) {
    for (int i = 1; i <= 16; ++i)
        if (!tickedOnly || Check(i).Value() == platform::forms::vbChecked)
            ConnectFileType(QLatin1String(kAssociatedTypes[i - 1]), static_cast<std::int16_t>(i));
    // The dialog closes even when no box was ticked.
    Unload();
}

void CForm::DisconnectTypes(bool tickedOnly) {
    for (int i = 1; i <= 16; ++i)
        if (!tickedOnly || Check(i).Value() == platform::forms::vbChecked)
            DisconnectFileType(QLatin1String(kAssociatedTypes[i - 1]));
    Unload();
}

}  // namespace tolvanix
