/*
 * Edits the user's custom file types. Form_Load fills List1 with the fixed built-in rows and fills
 * List2 from gCustomPatterns through CustomTypesOf. Add and Delete change only List2. Apply saves
 * List2 (capped at 26 entries) under kSectionMyType, rebuilds gCustomPatterns with PatternsOf, and
 * then recombines gMediaPatterns from the default and custom patterns. Cancel or Esc unloads the
 * dialog without applying, and a double click on the second heading reloads List2 from the applied
 * patterns.
 */
#include "dialogs/custom_types_dialog.h"

#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/utilities.h"
#include "platform/forms/units.h"

namespace tolvanix {

platform::forms::FormHolder<EForm> eForm;

namespace {

using platform::forms::RGB;

// This cap is enforced both in Add and in Apply.
constexpr int kMaxCustomTypes = 26;
// List1 shows WMV before RM, unlike the built-in patterns.
constexpr const char* kBuiltInRows[] = {"CDA", "MID", "MP3", "WAV", "WMA", "ASF", "AVI",  "DAT",
                                        "FLV", "MKV", "MP4", "MPG", "WMV", "RM",  "RMVB", "SWF"};
constexpr std::int32_t kRed = RGB(255, 0, 0);
constexpr std::int32_t kBlue = RGB(0, 0, 255);
constexpr std::int32_t kListColor = RGB(255, 192, 255);
constexpr std::int32_t kWhite = RGB(255, 255, 255);

void Heading(platform::forms::Label& label, const char16_t* caption) {
    label.SetCaption(QString::fromUtf16(caption));
    label.SetForeColor(kRed);
    label.SetBackStyle(0);
    UseDialogFont(label, 12);
}

void TypeList(platform::forms::ListBox& list) {
    list.SetBackColor(kListColor);
    list.SetForeColor(kBlue);
    UseDialogFont(list);
}

void Button(platform::forms::CommandButton& button, const char16_t* caption, float points) {
    button.SetCaption(QString::fromUtf16(caption));
    UseDialogFont(button, points);
}

}  // namespace

// Splits the text at each ";" and drops the first two characters of every part without checking
// them. "*.TS;*.OGG" gives TS and OGG, while a part of two characters or fewer adds nothing, so
// ";;*." gives an empty list.
QStringList CustomTypesOf(const QString& patterns) {
    QStringList types;
    QString s = patterns;
    while (!s.isEmpty()) {
        const qsizetype semicolon = s.indexOf(u';');
        const QString part = semicolon < 0 ? s : s.left(semicolon);
        s = semicolon < 0 ? QString() : s.mid(semicolon + 1);
        const QString type = part.mid(2);  // without "*."
        if (!type.isEmpty()) types << type;
    }
    return types;
}

// The types "TS" and "OGG" give "*.TS;*.OGG", and an empty list gives an empty string. For types
// without ";", CustomTypesOf then returns the same list.
QString PatternsOf(const QStringList& types) {
    QStringList patterns;
    for (const QString& type : types) patterns << "*." + type;
    return patterns.join(u';');
}

EForm::EForm() : DialogFrame("eForm", u"扩展类型", 3825, 4140) {
    Design();
    onLoad = [this] { Form_Load(); };
    Comm3.onClick = [this] { Add(); };
    Comm4.onClick = [this] { Delete(); };
    Comm1.onClick = [this] {
        Apply();
        Unload();
    };
    Comm2.onClick = [this] { Unload(); };
    Lab2.onDblClick = [this] { Lab2_DblClick(); };
}

void EForm::Design() {
    Shape1.Move(165, 90, 1590, 3930);
    Shape1.SetBorderColor(kBlue);
    Shape2.Move(1740, 90, 1920, 3930);
    Shape2.SetBorderColor(kBlue);
    Lab1.Move(255, 157, 1455, 255);
    Heading(Lab1, u"默认文件类型");
    Lab2.Move(1815, 157, 1695, 255);
    Heading(Lab2, u"自定义文件类型");
    List1.Move(345, 510, 1230, 3390);
    TypeList(List1);
    List2.Move(1867, 517, 1230, 1920);
    TypeList(List2);
    Text1.Move(1867, 2550, 1230, 315);
    Text1.SetBackColor(kWhite);
    Text1.SetForeColor(kBlue);
    Text1.SetBorderStyle(0);
    UseDialogFont(Text1, 14.25f);
    Comm4.Move(3187, 750, 390, 525);
    Button(Comm4, u"删除", 10.5f);
    Comm3.Move(3187, 1665, 390, 525);
    Button(Comm3, u"添加", 10.5f);
    Comm1.Move(2213, 3000, 975, 375);
    Button(Comm1, u"应用", 12);
    Comm2.Move(2213, 3525, 975, 375);
    Button(Comm2, u"取消", 12);
    Comm2.SetCancel(true);
}

void EForm::Form_Load() {
    for (const char* type : kBuiltInRows) List1.AddItem(QLatin1String(type));
    Text1.SetText(QString());
    ShowMyTypeList();
    // Typed extensions are limited to four characters.
    Text1.SetMaxLength(4);
    Text1.SetFocus();
}

void EForm::ShowMyTypeList() {
    List2.Clear();
    for (const QString& type : CustomTypesOf(gCustomPatterns)) List2.AddItem(type);
}

void EForm::Add() {
    // When the list is full at 26 entries, the input is ignored and the text box is left as it is.
    if (List2.ListCount() >= kMaxCustomTypes) return;
    const QString t = TrimBlanks(Text1.Text());
    // The text is added only when IsBadCustomType passes it and ListFindExact finds the trimmed
    // text in neither list. The text box is cleared whether or not it was added.
    if (!IsBadCustomType(t) && ListFindExact(List2.items(), t) < 0 && ListFindExact(List1.items(), t) < 0)
        List2.SetListIndex(List2.AddItem(t.toUpper()));
    Text1.SetText(QString());
    Text1.SetFocus();
}

void EForm::Delete() {
    const int i = List2.ListIndex();
    if (i < 0) return;
    const int n = List2.ListCount();
    List2.RemoveItem(i);
    // After removing index i out of n rows, the selection stays at i unless i was the last row, in
    // which case it moves to i-1. Deleting the only row (i=0, n=1) sets -1, which leaves no
    // selection.
    List2.SetListIndex(i < n - 1 ? i : i - 1);
}

void EForm::Apply() {
    // mid(0, 26) keeps at most 26 entries even if List2 holds more.
    const QStringList types = List2.items().mid(0, kMaxCustomTypes);
    // One write: the key never holds a half-written list. A failed write is
    // not reported; the running player uses the new list all the same.
    SaveMyLetterList(kSectionMyType, types);
    gCustomPatterns = PatternsOf(types);
    // The playable patterns are rebuilt from both lists, so the new custom types take effect at
    // once.
    gMediaPatterns = JoinMediaPatterns(gDefaultPatterns, gCustomPatterns);
}

}  // namespace tolvanix
