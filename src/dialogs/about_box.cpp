/*
 * Builds the about box. The constructor builds the hosted play-list menu through DesignListMenu,
 * places the fixed controls through Design, and hooks Form_Load to onLoad. Form_Load fills in the
 * icon, the program name and the version line from the string resources each time the form loads.
 * Both buttons only unload the form, so OK, Enter and Esc all close it the same way.
 */
#include "dialogs/about_box.h"

#include "core/string_table.h"
#include "mainwindow/app_icons.h"

namespace tolvanix {

platform::forms::FormHolder<BForm> bForm;

namespace {

using platform::forms::RGB;

// Fixed texts of the about box.
constexpr char16_t kBuildMonth[] = u"2024年12月编译";
constexpr char16_t kCredit[] = u"青柚工作室";

// Places a transparent label (back style 0) at the fixed height of 210 twips and sets its text
// colour. The caption and the font come afterwards, because UseDialogFont fits the caption that is
// already set.
void Line(platform::forms::Label& label, float left, float top, float width, std::int32_t colour) {
    label.Move(left, top, width, 210);
    label.SetBackStyle(0);
    label.SetForeColor(colour);
}

}  // namespace

// Only the first "V" is replaced, and the match is case-sensitive. "Player V1.0" becomes "Player
// 版本：1.0", while a text with only a lower-case "v", or with no "v" at all, comes back unchanged.
QString VersionLine(const QString& version) {
    QString line = version;
    const qsizetype v = line.indexOf(u'V', 0, Qt::CaseSensitive);
    if (v >= 0) line.replace(v, 1, QStringLiteral("版本："));
    return line;
}

BForm::BForm() : DialogFrame("bForm", u"关于", 2460, 1995) {
    DesignListMenu();
    Design();
    // The name and the version are read on every load, not when the form is constructed.
    onLoad = [this] { Form_Load(); };
    Comm1.onClick = [this] { Unload(); };
    Comm2.onClick = [this] { Unload(); };
}

void BForm::Design() {
    Image1.Move(203, 191, 690, 690);
    Image1.SetStretch(true);
    Line(Lab1, 1043, 191, 1215, RGB(0, 0, 255));
    Line(Lab2, 1043, 631, 1215, RGB(0, 0, 255));
    Line(Lab3, 390, 1065, 1680, RGB(0, 255, 0));
    Lab3.SetCaption(QString::fromUtf16(kBuildMonth));
    // The caption is set before the font so the size fit is measured against this text.
    UseDialogFont(Lab3);
    Line(Lab4, 203, 1515, 1095, RGB(255, 128, 255));
    Lab4.SetCaption(QString::fromUtf16(kCredit));
    UseDialogFont(Lab4);
    Comm1.SetCaption(QStringLiteral("确定"));
    Comm1.Move(1403, 1429, 855, 375);
    UseDialogFont(Comm1);
    Comm1.SetDefault(true);
    // Outside the visible area: only Esc reaches it.
    Comm2.SetCaption(QStringLiteral("取消"));
    Comm2.Move(-870, 0, 780, 360);
    Comm2.SetCancel(true);
}

void BForm::Form_Load() {
    // The program file's own icon is drawn as the main window's icon.
    Image1.SetPicture(AppPicture(kIconMain));
    // Lab1 and Lab2 get their captions before UseDialogFont for the same reason as Lab3.
    Lab1.SetCaption(LoadResString(kStrChineseName));
    UseDialogFont(Lab1);
    Lab2.SetCaption(VersionLine(LoadResString(kStrVersion)));
    UseDialogFont(Lab2);
}

}  // namespace tolvanix
