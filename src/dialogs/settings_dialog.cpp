/*
 * Builds the settings dialog sForm and drives its interactive side. Design lays out three coloured
 * pages under three tab labels, Wire attaches the events, and Form_Load fills each control from
 * the global settings when the form loads. The tabs switch pages through ShowPage. The icon and
 * face-picture rows keep a default-or-custom choice in IcoChoice and ImageChoice, and the picked
 * paths in ChosenIcoPath and ChosenImagePath, which the apply steps read later. The width check,
 * the speed-range text and the caption and segment-preview rules are free functions here that the
 * apply steps share; Cancel only unloads the form.
 */
#include "dialogs/settings_dialog.h"

#include <QIcon>
#include <QLocale>
#include <QPixmap>

#include <cmath>
#include <exception>

#include "core/graph_build.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/step_guard.h"
#include "core/string_table.h"
#include "mainwindow/app_icons.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/picture.h"
#include "platform/text/val.h"

namespace tolvanix {

platform::forms::FormHolder<SForm> sForm;

namespace {

using platform::forms::RGB;
using platform::forms::vbChecked;
using platform::forms::vbUnchecked;

constexpr std::int32_t kBlue = RGB(0, 0, 255);
constexpr std::int32_t kRed = RGB(255, 0, 0);
constexpr std::int32_t kBlack = RGB(0, 0, 0);
constexpr std::int32_t kWhite = RGB(255, 255, 255);
constexpr std::int32_t kChosen = RGB(255, 0, 0);
constexpr std::int32_t kNotChosen = RGB(0, 255, 255);
constexpr std::int32_t kRowTitleBack = RGB(128, 255, 255);
// Indexed by page number 1 to 3, so kPageColour[n] colours page n's tab, background and choices;
// no page uses entry 0.
constexpr std::int32_t kPageColour[4] = {0, RGB(0, 255, 255), RGB(255, 192, 255), RGB(255, 192, 192)};

// The text boxes' size in their 210-twip rows (a caption is fitted, a box's
// text cannot be known in advance).
constexpr float kBoxPoints = 9.0f;

const char* const kDiscExtensions[] = {"CDA", "MID", "MP3", "WAV", "WMA", "ASF",  "AVI", "DAT",
                                       "FLV", "MKV", "MP4", "MPG", "RM",  "RMVB", "WMV", "SWF"};
// ShowSpeedStep falls back to "0.3" when the stored step matches none of these, and SpeedRangeText
// measures from 0.3.
const char* const kSpeedSteps[] = {"0.1", "0.2", "0.3", "0.4", "0.5"};

// A tab label on the top strip; a click on it shows its page (see Wire).
void Tab(platform::forms::Label& tab, const char16_t* caption, float left, float width, std::int32_t colour) {
    tab.SetCaption(QString::fromUtf16(caption));
    tab.Move(left, 120, width, 240);
    tab.SetAlignment(platform::forms::vbCenter);
    tab.SetForeColor(kBlue);
    tab.SetBackColor(colour);
    UseDialogFont(tab);
}

// All three pages take the same rectangle. ShowPage makes one visible at a time, so they stack
// over one another.
void Page(platform::forms::PictureBox& page, std::int32_t colour) {
    page.Move(120, 360, 3930, 3420);
    page.SetBorderStyle(0);
    page.SetBackColor(colour);
}

// The dotted flag picks border style 3 for the inner frames and 1 for the solid outer ones.
void Frame(platform::forms::Shape& shape, float left, float top, float width, float height, bool dotted) {
    shape.Move(left, top, width, height);
    shape.SetBorderColor(kBlue);
    shape.SetBorderStyle(dotted ? 3 : 1);
}

void Title(platform::forms::Label& label, const char16_t* caption, float left, float top, float width,
           float height, float points) {
    label.SetCaption(QString::fromUtf16(caption));
    label.Move(left, top, width, height);
    label.SetForeColor(kRed);
    label.SetBackStyle(0);
    UseDialogFont(label, points);
}

// "图标" and "图像": two characters stacked on their own background.
void RowTitle(platform::forms::Label& label, const char16_t* caption, float top) {
    // Word wrap on a label 240 twips wide stacks the two characters. BackStyle is set back to 1
    // after Title, because Title sets it to 0.
    label.SetWordWrap(true);
    Title(label, caption, 390, top, 240, 480, 12);
    label.SetBackStyle(1);
    label.SetBackColor(kRowTitleBack);
}

// The narrow labels stand their characters one above the other.
void Vertical(platform::forms::Label& label, const char16_t* caption, float left, float top, float height) {
    label.SetCaption(QString::fromUtf16(caption));
    label.Move(left, top, 255, height);
    label.SetForeColor(kBlue);
    label.SetAlignment(platform::forms::vbCenter);
    label.SetWordWrap(true);
    UseDialogFont(label);
}

void PictureFrame(platform::forms::PictureBox& frame, platform::forms::Image& image, float left, float top,
                  std::int32_t colour) {
    frame.Move(left, top, 630, 630);
    frame.SetBorderStyle(0);
    frame.SetBackColor(colour);
    image.Move(0, 0, 630, 630);
    image.SetStretch(true);
}

void Box(platform::forms::TextBox& box, float left, float top, float width) {
    box.Move(left, top, width, 210);
    box.SetBorderStyle(0);
    box.SetForeColor(kBlue);
    UseDialogFont(box, kBoxPoints);
}

// Only option buttons and check boxes carry a caption, so the casts choose the setter; any other
// control is just placed and coloured. The background takes the page colour so the choice blends
// into its page.
void Choice(platform::forms::Control& c, const char16_t* caption, float left, float top, float width,
            float height, std::int32_t page, float points = kDefaultFontSize) {
    if (auto* o = dynamic_cast<platform::forms::OptionButton*>(&c))
        o->SetCaption(QString::fromUtf16(caption));
    if (auto* b = dynamic_cast<platform::forms::CheckBox*>(&c)) b->SetCaption(QString::fromUtf16(caption));
    c.Move(left, top, width, height);
    c.SetForeColor(kBlack);
    c.SetBackColor(page);
    UseDialogFont(c, points);
}

// All buttons share one row below the pages, at top 3930; only the left edge differs.
void Button(platform::forms::CommandButton& b, const char16_t* caption, float left) {
    b.SetCaption(QString::fromUtf16(caption));
    b.Move(left, 3930, 1335, 375);
    UseDialogFont(b, 15);
}

// A digit filter key: "0".."9" and Backspace.
bool DigitKey(std::int16_t ascii) {
    return ascii == 8 || (ascii >= '0' && ascii <= '9');
}

// An empty text passes; any character outside 0 to 9 fails it.
bool AllDigits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Paints the chosen label of a default/custom pair red and the other cyan. ChooseIcon and
// ChooseImage keep the colours in step with their choice value.
void Pair(platform::forms::Label& red, platform::forms::Label& other) {
    red.SetBackColor(kChosen);
    other.SetBackColor(kNotChosen);
}

}  // namespace

// Gives the stored range value as the distance of the step from 0.3 in tenths: "0.5" gives 2 and
// "0.3" gives 0.
QString SpeedRangeText(const QString& step) {
    const double n = (platform::Val(step) - 0.3) * 10.0;
    // Fifteen significant digits, as a double shows: 0.1 gives -2, not
    // -1.99999999999999989.
    QString text = QString::number(n, 'g', 15);
    // A negative zero would format as "-0", so it is written as plain "0".
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

QString AcceptedWidthText(const QString& typed, int low, int high, const QString& fallback) {
    const double w = platform::Val(typed);
    return w >= low && w <= high ? typed : fallback;
}

bool CaptionRuleHolds() {
    // With no video window shown the caption may always be edited. With one shown, it may be
    // edited only in normal mode, out of full screen, and when gVideoShown is exactly 1.
    if (gVideoShown == 0) return true;
    return gVideoShowMode == QLatin1String(kShowNormal) && gVideoShown == 1 && gFullScreen == 0;
}

bool SegmentPreviewRuns() {
    // True while a seekable file plays in the segment view with its video shown. The capture boxes
    // are then locked, both at load and in Apply.
    return gMediaKind == MediaFile && gOpenMode == OpenSeekable && gVideoShown == 1 &&
           gViewMode == ViewSegments;
}

// Layout and events are set once at construction; the values come in at each load through
// Form_Load.
SForm::SForm() : DialogFrame("sForm", u"基本设置", 4170, 4425) {
    Design();
    Wire();
    onLoad = [this] { Form_Load(); };
}

void SForm::Design() {
    Tab(Lab01, u"控制窗口", 120, 1305, kPageColour[1]);
    Tab(Lab02, u"视频窗口", 1430, 1320, kPageColour[2]);
    Tab(Lab03, u"播放参数", 2750, 1305, kPageColour[3]);
    Page(PicBack1, kPageColour[1]);
    Page(PicBack2, kPageColour[2]);
    Page(PicBack3, kPageColour[3]);

    // Page 1.
    const float rows1[][5] = {{120, 120, 3690, 810, 0},  {120, 960, 3690, 810, 0},  {120, 1800, 3690, 360, 0},
                              {120, 2190, 3690, 660, 0}, {120, 2880, 3690, 420, 0}, {120, 120, 780, 810, 1},
                              {120, 960, 780, 810, 1},   {120, 1800, 780, 360, 1}};
    // Each row of rows1 holds left, top, width, height and a dotted flag for the shape of the same
    // index. The loop runs over Shapes1's size, so the table needs a row for each of its shapes.
    for (size_t i = 0; i < Shapes1.size(); ++i)
        Frame(Shapes1[i], rows1[i][0], rows1[i][1], rows1[i][2], rows1[i][3], rows1[i][4] != 0);
    const std::int32_t page1 = kPageColour[1];
    RowTitle(Lab11, u"图标", 285);
    Vertical(Lab12, u"默 认", 1185, 210, 630);
    PictureFrame(Picture11, Image11, 1440, 210, page1);
    Vertical(Lab13, u"自定义", 2565, 210, 630);
    PictureFrame(Picture12, Image12, 2820, 210, kWhite);
    RowTitle(Lab14, u"图像", 1125);
    Vertical(Lab15, u"默  认", 1200, 1050, 630);
    PictureFrame(Picture13, Image13, 1440, 1050, kWhite);
    Vertical(Lab16, u"自定义", 2580, 1050, 630);
    PictureFrame(Picture14, Image14, 2820, 1050, kWhite);
    Title(Lab17, u"时间栏", 240, 1905, 570, 165, kDefaultFontSize);
    // Lab17 gets the opaque row-title background that Title left transparent.
    Lab17.SetBackStyle(1);
    Lab17.SetBackColor(kRowTitleBack);
    Choice(Option11, u"总时间", 1200, 1890, 840, 180, page1);
    Choice(Option12, u"剩余时间", 2280, 1890, 1020, 180, page1);
    Title(Lab18, u"信息栏初始内容", 1215, 2280, 1500, 210, kDialogFontSize);
    Box(Text11, 135, 2550, 3660);
    Choice(Check11, u"双击视频窗口激活控制窗口", 735, 3015, 2460, 180, page1);

    // Page 2.
    const float rows2[][5] = {{120, 120, 3690, 660, 0},  {120, 120, 735, 660, 1},
                              {120, 840, 3690, 480, 0},  {120, 1380, 3690, 480, 0},
                              {120, 1920, 3690, 720, 0}, {120, 2700, 3690, 600, 0}};
    // As on page 1: one row per shape in Shapes2, with the last column choosing a dotted frame.
    for (size_t i = 0; i < Shapes2.size(); ++i)
        Frame(Shapes2[i], rows2[i][0], rows2[i][1], rows2[i][2], rows2[i][3], rows2[i][4] != 0);
    const std::int32_t page2 = kPageColour[2];
    Lab21.SetWordWrap(true);
    Title(Lab21, u"显示模式", 240, 210, 480, 480, 12);
    Choice(Option21, u"普通", 1020, 345, 780, 210, page2, kDialogFontSize);
    Choice(Option22, u"简单", 1980, 345, 780, 210, page2, kDialogFontSize);
    Choice(Option23, u"最小", 2940, 345, 780, 210, page2, kDialogFontSize);
    Title(Lab22, u"初始宽度", 705, 960, 960, 240, 12);
    Box(Text21, 1920, 960, 1215);
    Text21.SetToolTipText(QStringLiteral("400~600"));
    Title(Lab23, u"最小宽度", 705, 1500, 960, 240, 12);
    Box(Text22, 1920, 1500, 1215);
    Text22.SetToolTipText(QStringLiteral("250~350"));
    Title(Lab24, u"标题栏内容", 1425, 2040, 1080, 210, kDialogFontSize);
    Box(Text23, 135, 2325, 3660);
    Choice(Check21, u"允许显示控制栏", 1200, 2910, 1560, 210, page2);

    // Page 3.
    const float rows3[][4] = {{120, 120, 3690, 1020}, {120, 1200, 3690, 450}, {120, 1710, 3690, 1590}};
    // All of page 3's frames are solid, so its table has no fifth column.
    for (size_t i = 0; i < Shapes3.size(); ++i)
        Frame(Shapes3[i], rows3[i][0], rows3[i][1], rows3[i][2], rows3[i][3], false);
    const std::int32_t page3 = kPageColour[3];
    Title(Lab31, u"自定义光碟文件", 1125, 210, 1680, 240, 12);
    Title(Lab32, u"相对路径", 240, 495, 960, 240, 12);
    Box(Text31, 1200, 510, 2520);
    Title(Lab33, u"前缀", 210, 795, 480, 240, 12);
    Box(Text32, 720, 810, 1140);
    Title(Lab34, u"扩展名", 1950, 795, 720, 240, 12);
    Combo31.Move(2700, 750, 1020, 300);
    UseDialogFont(Combo31, kBoxPoints);
    Title(Lab35, u"播放速度调整幅度", 240, 1320, 1920, 240, 12);
    Combo32.Move(2400, 1275, 1110, 300);
    UseDialogFont(Combo32, kBoxPoints);
    Choice(Check31, u"自动播放保存文件", 660, 1800, 1740, 180, page3);
    Choice(Check32, u"光碟插入后自动播放", 660, 2031, 1920, 180, page3);
    Choice(Check33, u"退出时保存播放历史", 660, 2262, 1920, 210, page3);
    Choice(Check34, u"独立播放Flash文件", 660, 2523, 1830, 210, page3);
    Choice(Check35, u"启用Alt+B保存图像", 660, 2784, 1830, 210, page3);
    Choice(Check36, u"启用SampleGrabber保存图像", 660, 3045, 2550, 210, page3);

    Button(Comm1, u"应用", 533);
    Button(Comm2, u"取消", 2303);
    // Esc triggers 取消, which only unloads the form.
    Comm2.SetCancel(true);
}

void SForm::Wire() {
    Lab01.onClick = [this] { ShowPage(1); };
    Lab02.onClick = [this] { ShowPage(2); };
    Lab03.onClick = [this] { ShowPage(3); };
    // A click on 默认 or 自定义 chooses that source; a double click on the row title returns to the
    // default.
    Lab12.onClick = [this] { ChooseIcon(1); };
    Lab13.onClick = [this] { ChooseIcon(2); };
    Lab11.onDblClick = [this] { ChooseIcon(1); };
    Lab15.onClick = [this] { ChooseImage(1); };
    Lab16.onClick = [this] { ChooseImage(2); };
    Lab14.onDblClick = [this] { ChooseImage(1); };
    // A double click on a custom picture opens the file picker. The tool tip shows the path chosen
    // so far, which is the one Apply takes.
    Image12.onDblClick = [this] { PickIcon(); };
    Image14.onDblClick = [this] { PickImage(); };
    Image12.onMouseMove = [this](std::int16_t, std::int16_t, float, float) {
        Image12.SetToolTipText(ChosenIcoPath);
    };
    Image14.onMouseMove = [this](std::int16_t, std::int16_t, float, float) {
        Image14.SetToolTipText(ChosenImagePath);
    };
    // Double clicks on the titles put each setting's default back into the dialog; nothing is
    // stored here.
    Lab17.onDblClick = [this] { Option11.SetValue(true); };
    Lab18.onDblClick = [this] { Text11.SetText(LoadResString(kStrIdleInfo)); };
    Lab21.onDblClick = [this] { ShowFrameMode(QLatin1String(kShowNormal)); };
    Lab22.onDblClick = [this] {
        // The default width is read from the string table as text and shown as a rounded whole
        // number, since the box accepts digits only.
        Text21.SetText(QString::number(std::lround(platform::Val(LoadResString(kStrVideoInitWidth)))));
    };
    Lab23.onDblClick = [this] {
        Text22.SetText(QString::number(std::lround(platform::Val(LoadResString(kStrVideoMinWidth)))));
    };
    Lab24.onDblClick = [this] { Text23.SetText(LoadResString(kStrVideoCaption)); };
    Lab31.onDblClick = [this] { ShowDiscLayout(); };
    Lab35.onDblClick = [this] { ShowSpeedStep(); };
    // These four take pastes; a double click selects their whole text.
    for (platform::forms::TextBox* box : {&Text11, &Text23, &Text31, &Text32})
        box->onDblClick = [box] {
            box->SetSelStart(0);
            box->SetSelLength(static_cast<int>(box->Text().size()));
        };
    for (platform::forms::TextBox* box : {&Text21, &Text22}) {
        box->onKeyPress = [](std::int16_t& ascii) {
            // Setting ascii to 0 drops the key, so anything other than a digit or Backspace is
            // ignored.
            if (!DigitKey(ascii)) ascii = 0;
        };
        box->SetInputRule(AllDigits);
    }
    Combo31.onClick = [this] { Combo31_Click(); };
    // Ticking either capture box runs the exclusion, which keeps Alt+B and clears the grabber box
    // whenever both are ticked.
    Check35.onClick = [this] { CaptureExclusion(); };
    Check36.onClick = [this] { CaptureExclusion(); };
    Comm1.onClick = [this] { Apply(); };
    Comm2.onClick = [this] { Unload(); };
}

void SForm::Form_Load() {
    // The whole filling runs as one guarded step rather than one step per setting.
    Guarded([&] {
        // 1, 2: the icon and the face picture with their choices.
        if (!gMyIcoPath.isEmpty()) Image12.SetPicture(kForm->ImagekFormMyICO.GetPicture());
        ChosenIcoPath = gMyIcoPath;
        // A stored flag other than "Y", the empty one included, selects the default.
        ChooseIcon(gIconFlag == u"Y" ? 2 : 1);
        if (!gMyImagePath.isEmpty()) Image14.SetPicture(kForm->ImagekFormMyPic.GetPicture());
        ChosenImagePath = gMyImagePath;
        ChooseImage(gImageFlag == u"Y" ? 2 : 1);
        Image11.SetPicture(AppPicture(kIconMain));
        Image13.SetPicture(AppPicture(kIconMain));
        // 3, 4.
        if (gTotalTimeFlag == QLatin1String(kTimeRemaining))
            Option12.SetValue(true);
        else
            Option11.SetValue(true);
        Text11.SetText(gIdleInfoText);
        Check11.SetValue(gDblClickActivatesMain == 1 ? vbChecked : vbUnchecked);
        // 5: the frame modes may change only while the window can take them.
        ShowFrameMode(gVideoShowMode);
        // The mode buttons stay usable only with no video window, or with one that is shown and
        // neither hidden nor full screen.
        const bool modes = gVideoShown == 0 || (gVideoShown == 1 && gVideoHide == 0 && gFullScreen == 0);
        for (platform::forms::OptionButton* o : {&Option21, &Option22, &Option23}) o->SetEnabled(modes);
        // 6, 7, 8.
        Text21.SetText(QString::number(gVideoInitWidth));
        Text22.SetText(QString::number(gVideoMinWidth));
        Text23.SetText(gVideoCaption);
        EnableCaption();
        Check21.SetValue(gShowCtlBarOnHover == 1 ? vbChecked : vbUnchecked);
        // 9, 10: the disc layout.
        for (const char* ext : kDiscExtensions) Combo31.AddItem(QLatin1String(ext));
        // The no-layout entry must come last, because ShowDiscLayout selects it as the last row
        // when no extension is stored.
        Combo31.AddItem(QLatin1String(kNoDiscLayout));
        // Must follow the AddItem calls, since it looks the stored extension up in the list.
        ShowDiscLayout();
        // 11: the dialog opens with the media at normal speed.
        if (gSpeed != 1.0f &&
            (gMediaKind == MediaFile || gMediaKind == MediaDisc || gMediaKind == MediaDvd) &&
            gOpenMode == OpenSeekable)
            SetSpeedMK();
        // 12, 13.
        for (const char* step : kSpeedSteps) Combo32.AddItem(QLatin1String(step));
        // Likewise runs after the steps are listed, so the stored step can be found among them.
        ShowSpeedStep();
        Check31.SetValue(gAutoPlaySaveFile == 1 ? vbChecked : vbUnchecked);
        Check32.SetValue(gAutoPlayDisc == 1 ? vbChecked : vbUnchecked);
        Check33.SetValue(gSaveRecentOnExit == 1 ? vbChecked : vbUnchecked);
        Check34.SetValue(gFlashSelfMode == 1 ? vbChecked : vbUnchecked);
        // 14, 15: the capture boxes.
        if (gAltGraphCapture == 1) {
            Check35.SetValue(vbChecked);
            Check36.SetValue(vbUnchecked);
        } else {
            Check35.SetValue(vbUnchecked);
            Check36.SetValue(gGrabberCapture == 1 ? vbChecked : vbUnchecked);
        }
        if (SegmentPreviewRuns()) {
            Check35.SetEnabled(false);
            Check36.SetEnabled(false);
        } else {
            Check35.SetEnabled(true);
            // The grabber box is usable only when both capability checks pass.
            Check36.SetEnabled(CheckCapStill() && CheckFSFWrap());
        }
        // 16, 17.
        ShowPage(gSettingsPage);
        Text11.SetMaxLength(kCaptionBytes);
        Text23.SetMaxLength(kCaptionBytes);
        // The folder name is limited to 24 characters, the prefix to 10 and the widths to three
        // digits, which covers 400 to 600 and 250 to 350.
        Text31.SetMaxLength(24);
        Text32.SetMaxLength(10);
        Text21.SetMaxLength(3);
        Text22.SetMaxLength(3);
        SubclassTextBoxes({&Text21, &Text22});
    });
}

void SForm::ShowPage(std::int16_t page) {
    // A page outside 1 to 3 changes neither the stored page nor what is shown. A valid page is
    // kept in gSettingsPage, which Form_Load shows at the next opening.
    if (page < 1 || page > 3) return;
    gSettingsPage = page;
    PicBack1.SetVisible(page == 1);
    PicBack2.SetVisible(page == 2);
    PicBack3.SetVisible(page == 3);
}

void SForm::ChooseIcon(std::int16_t choice) {
    // Choice 1 is the default; any other value marks the custom label. ApplyIcon takes the custom
    // icon only when this is 2 and a path is set.
    IcoChoice = choice;
    if (choice == 1)
        Pair(Lab12, Lab13);
    else
        Pair(Lab13, Lab12);
}

void SForm::ChooseImage(std::int16_t choice) {
    ImageChoice = choice;
    if (choice == 1)
        Pair(Lab15, Lab16);
    else
        Pair(Lab16, Lab15);
}

namespace {

// The picker's open dialog; "" when the user cancelled.
QString PickFile(platform::Hwnd owner, const char16_t* title, const char16_t* description,
                 const char* patterns) {
    // Opens in the program's folder with the single filter given; only the first file of the
    // answer is returned.
    platform::forms::FileDialogRequest request;
    request.title = QString::fromUtf16(title);
    request.filters = {{QString::fromUtf16(description), QLatin1String(patterns)}};
    request.filterIndex = 1;
    request.initialFolder = gAppDir;
    request.owner = owner;
    HookOpenDialog(request);
    const platform::forms::FileDialogAnswer answer = platform::forms::ShowOpenFileDialog(request);
    // Reset once the dialog has returned, whatever the answer was.
    gCommonDialogWnd = 0;
    if (!answer.ok || answer.files.isEmpty()) return {};
    return answer.files.front();
}

}  // namespace

bool SForm::TakeIconFile(const QString& path) {
    // Both tests run, as the picker has always made them.
    const bool picture = LoadPictureHandle(path) != 0;
    const bool icon = LoadIcon16(path) != 0;
    // A file that fails either load is refused, and the shown picture and the chosen path stay as
    // they were.
    if (!picture || !icon) return false;
    Image12.SetPicture(platform::forms::LoadPicture(path));
    ChosenIcoPath = path;
    return true;
}

bool SForm::TakeImageFile(const QString& path) {
    const bool picture = LoadPictureHandle(path) != 0;
    // As for the icon, a refused file leaves the picture and the path untouched.
    if (!picture) return false;
    Image14.SetPicture(platform::forms::LoadPicture(path));
    ChosenImagePath = path;
    return true;
}

void SForm::PickIcon() {
    const QString path = PickFile(hWnd(), u"选择图标", u"图标文件", "*.ICO");
    // A cancelled pick gives an empty path and changes nothing; the result of a refused file is
    // ignored, so no message appears either.
    if (!path.isEmpty()) TakeIconFile(path);
}

void SForm::PickImage() {
    const QString path = PickFile(hWnd(), u"选择图像", u"图像文件", "*.ICO;*.BMP;*.JPG");
    if (!path.isEmpty()) TakeImageFile(path);
}

void SForm::ShowFrameMode(const QString& mode) {
    // Any mode that is neither simple nor minimal, an empty one included, selects normal.
    if (mode == QLatin1String(kShowSimple))
        Option22.SetValue(true);
    else if (mode == QLatin1String(kShowMinimal))
        Option23.SetValue(true);
    else
        Option21.SetValue(true);
}

void SForm::EnableCaption() {
    Text23.SetEnabled(CaptionRuleHolds());
}

void SForm::ShowDiscLayout() {
    // An extension that is not in the list leaves the combo unselected but still shows the stored
    // prefix and folder. ApplyDiscLayout then falls back on gDiscFileExt, because nothing is
    // selected.
    if (!gDiscFileExt.isEmpty()) {
        const int row = static_cast<int>(Combo31.items().indexOf(gDiscFileExt));
        if (row >= 0) Combo31.SetListIndex(row);
        Text32.SetText(gDiscFilePrefix);
        Text31.SetText(gDiscFileDir);
    } else {
        // With no stored extension, the last entry, the no-layout one, is shown.
        Combo31.SetListIndex(Combo31.ListCount() - 1);
    }
    Combo31_Click();  // also when the entry shown was already selected
}

void SForm::Combo31_Click() {
    // The no-layout entry empties and locks the prefix and folder boxes. Any extension unlocks
    // them without refilling them.
    if (Combo31.Text() == QLatin1String(kNoDiscLayout)) {
        Text32.SetText(QString());
        Text31.SetText(QString());
        Text32.SetEnabled(false);
        Text31.SetEnabled(false);
    } else {
        Text32.SetEnabled(true);
        Text31.SetEnabled(true);
    }
}

void SForm::ShowSpeedStep() {
    // The step as a single shows with one decimal ("0.0").
    const QString shown = QString::number(static_cast<double>(gSpeedStep), 'f', 1);
    int row = static_cast<int>(Combo32.items().indexOf(shown));
    // A step that is not offered, such as 0.7, shows 0.3 instead; gSpeedStep itself is left as it
    // is.
    if (row < 0) row = static_cast<int>(Combo32.items().indexOf(QStringLiteral("0.3")));
    if (row >= 0) Combo32.SetListIndex(row);
}

void SForm::CaptureExclusion() {
    // Clears the grabber box only when both are ticked, so Alt+B wins whichever box was clicked.
    if (Check35.Value() == vbChecked && Check36.Value() != vbUnchecked) Check36.SetValue(vbUnchecked);
}

}  // namespace tolvanix
