// "应用" of the settings dialog: the pages in a fixed order, each setting
// validated, stored, mirrored and put into effect where the running player
// can take it; then the dialog is the active window again.
#include <QIcon>
#include <QPixmap>

#include <vector>

#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "dialogs/settings_dialog.h"
#include "mainwindow/app_icons.h"
#include "mainwindow/main_form.h"
#include "platform/text/val.h"
#include "platform/win/window_services.h"
#include "videowindow/frame_modes.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::vbChecked;
using platform::forms::vbUnchecked;

constexpr char kYes[] = "Y";
constexpr char kNo[] = "N";
// The menu-file layout of a custom disc: start-up reads it, nothing in the
// player writes it, so Apply keeps it as it was stored.
constexpr const char* kMenuLayoutNames[] = {"MenuExte", "MenuPref", "MenuPath"};

void Save(const char* name, const QString& value) {
    SaveMySetting(QLatin1String(kSectionMySet), QLatin1String(name), value);
}

QString Flag(bool on) {
    return QLatin1String(on ? kYes : kNo);
}

bool Ticked(const platform::forms::CheckBox& box) {
    return box.Value() == vbChecked;
}

// The file or disc entry shown is opened again with the new capture
// options; other kinds are left alone.
void OpenAgainForCapture() {
    if (gOpenMode <= OpenNone || gVideoShown != 1) return;
    if (gMediaKind == MediaFile || gMediaKind == MediaDisc) OpenMediaAgain();
}

// The chosen custom file is taken while it is there, with the picture the
// dialog shows going to the main window's hidden image; else both go.
void TakeChosenFile(QString& chosen, QString& applied, platform::forms::Image& shown,
                    platform::forms::Image& hidden) {
    if (!chosen.isEmpty() && !ExistingFile(chosen).isEmpty()) {
        applied = chosen;
        hidden.SetPicture(shown.GetPicture());
        return;
    }
    chosen.clear();
    applied.clear();
    shown.SetPicture({});
    hidden.SetPicture({});
}

}  // namespace

std::vector<SForm::ApplyStep> SForm::ApplySteps() {
    return {
        {"1 custom icon file", [](SForm& d) { d.ApplyIconFile(); }},
        {"2 icon", [](SForm& d) { d.ApplyIcon(); }},
        {"3 custom face picture", [](SForm& d) { d.ApplyImageFile(); }},
        {"4 face picture", [](SForm& d) { d.ApplyImage(); }},
        {"5 time display", [](SForm& d) { d.ApplyTimeDisplay(); }},
        {"6 idle text", [](SForm& d) { d.ApplyIdleText(); }},
        {"7 double click", [](SForm& d) { d.ApplyDoubleClick(); }},
        {"8 frame mode", [](SForm& d) { d.ApplyFrameMode(); }},
        {"9 caption box", [](SForm& d) { d.EnableCaption(); }},
        {"10 initial width", [](SForm& d) { d.ApplyInitialWidth(); }},
        {"11 minimum width", [](SForm& d) { d.ApplyMinimumWidth(); }},
        {"12 caption", [](SForm& d) { d.ApplyCaption(); }},
        {"13 control bar", [](SForm& d) { d.ApplyControlBar(); }},
        {"14 disc layout", [](SForm& d) { d.ApplyDiscLayout(); }},
        {"15 speed step", [](SForm& d) { d.ApplySpeedStep(); }},
        {"16 auto play and recent list", [](SForm& d) { d.ApplyAutoPlay(); }},
        {"17 Flash stand-alone", [](SForm& d) { d.ApplyFlashSelfMode(); }},
        {"18 Alt+B capture", [](SForm& d) { d.ApplyAltCapture(); }},
        {"19 sample-grabber capture", [](SForm& d) { d.ApplyGrabberCapture(); }},
        {"20 active again", [](SForm& d) { platform::SetActiveWindow(d.hWnd()); }},
    };
}

void SForm::Apply(const std::vector<ApplyStep>& steps) {
    // Each step is complete before the next begins; one that fails ends
    // alone, and the next one still runs. What they store reaches the file
    // in one write.
    SettingsBatch batch;
    for (const ApplyStep& step : steps) Guarded(step.name, [&] { step.run(*this); });
}

void SForm::Apply() {
    Apply(ApplySteps());
}

// 1: the custom icon, taken only while its file is there.
void SForm::ApplyIconFile() {
    TakeChosenFile(ChosenIcoPath, gMyIcoPath, Image12, kForm->ImagekFormMyICO);
    Save("MyIco", gMyIcoPath);
}

void SForm::ApplyIcon() {
    KForm& main = *kForm;
    if (gMyIcoPath.isEmpty()) ChooseIcon(1);
    if (!gMyIcoPath.isEmpty() && IcoChoice == 2) {
        main.SetIcon(QIcon(QPixmap::fromImage(main.ImagekFormMyICO.GetPicture().Image())));
        gIconFlag = QLatin1String(kYes);
    } else {
        main.SetIcon(AppIcon(kIconMain));
        gIconFlag = QLatin1String(kNo);
    }
    Save("IcoFlag", gIconFlag);
}

// 3, 4: the face picture, the same way.
void SForm::ApplyImageFile() {
    TakeChosenFile(ChosenImagePath, gMyImagePath, Image14, kForm->ImagekFormMyPic);
    Save("MyImage", gMyImagePath);
}

void SForm::ApplyImage() {
    KForm& main = *kForm;
    if (gMyImagePath.isEmpty()) ChooseImage(1);
    if (!gMyImagePath.isEmpty() && ImageChoice == 2) {
        main.ImagekForm.SetPicture(main.ImagekFormMyPic.GetPicture());
        gImageFlag = QLatin1String(kYes);
    } else {
        main.ImagekForm.SetPicture(AppPicture(kIconMain));
        gImageFlag = QLatin1String(kNo);
    }
    Save("ImageFlag", gImageFlag);
}

// 5: the labels follow at their next update.
void SForm::ApplyTimeDisplay() {
    const bool total = Option11.Value();
    const QString tip = total ? QStringLiteral("总时间") : QStringLiteral("剩余时间");
    kForm->LabPlayTime.SetToolTipText(tip);
    vForm->LabPlayTime.SetToolTipText(tip);
    gTotalTimeFlag = QLatin1String(total ? kTimeTotal : kTimeRemaining);
    Save("TotalTimeFlag", gTotalTimeFlag);
}

void SForm::ApplyIdleText() {
    const QString idle = TrimBlanks(Text11.Text());
    Text11.SetText(idle.isEmpty() ? LoadResString(kStrIdleInfo) : idle);
    gIdleInfoText = Text11.Text();
    Save("zqLabCaptionInfo", gIdleInfoText);
    if (gMediaPath.isEmpty()) ShowStatus(gIdleInfoText);
}

void SForm::ApplyDoubleClick() {
    gDblClickActivatesMain = Ticked(Check11) ? 1 : 0;
    Save("DBVideoActzqFlag", Flag(Ticked(Check11)));
}

void SForm::ApplyFrameMode() {
    const QString mode = QLatin1String(Option22.Value()   ? kShowSimple
                                       : Option23.Value() ? kShowMinimal
                                                          : kShowNormal);
    if (gVideoShown == 1 && (gVideoHide != 0 || gFullScreen != 0)) {
        ShowFrameMode(gVideoShowMode);
    } else if (gVideoShown == 0) {
        gVideoShowMode = mode;
        Save("VideoShowModeFlag", mode);
    } else {
        VForm& video = *vForm;
        if (video.WindowState() == platform::forms::vbMinimized)
            video.SetWindowState(platform::forms::vbNormal);
        if (mode == QLatin1String(kShowSimple))
            SetVideoModeSimple();
        else if (mode == QLatin1String(kShowMinimal))
            SetVideoModeMinimum();
        else
            SetVideoModeNormal();
    }
}

// 10, 11: the widths, replaced when outside their ranges.
void SForm::ApplyInitialWidth() {
    const QString init = AcceptedWidthText(Text21.Text(), 400, 600, LoadResString(kStrVideoInitWidth));
    gVideoInitWidth = static_cast<std::int32_t>(platform::Val(init));
    Text21.SetText(QString::number(gVideoInitWidth));
    Save("VideoInitWidth", Text21.Text());
}

void SForm::ApplyMinimumWidth() {
    const QString least = AcceptedWidthText(Text22.Text(), 250, 350, LoadResString(kStrVideoMinWidth));
    gVideoMinWidth = static_cast<std::int32_t>(platform::Val(least));
    Text22.SetText(QString::number(gVideoMinWidth));
    Save("VideoMinWidth", Text22.Text());
}

// 12: the caption takes effect at the window's next caption.
void SForm::ApplyCaption() {
    if (CaptionRuleHolds()) {
        const QString caption = TrimBlanks(Text23.Text());
        Text23.SetText(caption.isEmpty() ? LoadResString(kStrVideoCaption) : caption);
        gVideoCaption = Text23.Text();
        Save("VideoCaptionInfo", gVideoCaption);
    } else {
        Text23.SetText(gVideoCaption);
    }
}

void SForm::ApplyControlBar() {
    gShowCtlBarOnHover = Ticked(Check21) ? 1 : 0;
    Save("VideoShowCtlBarFlag", Flag(Ticked(Check21)));
}

// 14: the disc layout, the whole key in one write.
void SForm::ApplyDiscLayout() {
    QList<std::pair<QString, QString>> disc;
    // A stored extension that names no entry (start-up takes any part
    // of the built-in patterns) shows none: the layout in effect stays.
    const QString extension = Combo31.ListIndex() < 0 ? gDiscFileExt : Combo31.Text();
    if (!extension.isEmpty() && extension != QLatin1String(kNoDiscLayout)) {
        gDiscFileExt = extension;
        disc.append({QStringLiteral("FileExte"), gDiscFileExt});
        const QString prefix = TrimBlanks(Text32.Text());
        if (!prefix.isEmpty() && IsBadNamePrefix(prefix) == 0) {
            Text32.SetText(prefix);
            gDiscFilePrefix = prefix;
            disc.append({QStringLiteral("FilePref"), prefix});
        } else {
            Text32.SetText(QString());
            gDiscFilePrefix.clear();
        }
        const QString folder = TrimBlanks(Text31.Text());
        if (!folder.isEmpty() && IsBadFolderName(folder) == 0) {
            Text31.SetText(folder);
            gDiscFileDir = folder;
            disc.append({QStringLiteral("FilePath"), folder});
        } else {
            Text31.SetText(QString());
            gDiscFileDir.clear();
        }
    } else {
        gDiscFileExt.clear();
        gDiscFilePrefix.clear();
        gDiscFileDir.clear();
    }
    for (const char* name : kMenuLayoutNames) {
        const QString stored = GetMySetting(QLatin1String(kSectionMyDisc), QLatin1String(name));
        if (!stored.isEmpty()) disc.append({QLatin1String(name), stored});
    }
    ReplaceMySection(QLatin1String(kSectionMyDisc), disc);
}

// 15: the current speed stays.
void SForm::ApplySpeedStep() {
    gSpeedStep = static_cast<float>(platform::Val(Combo32.Text()));
    Save("SpeedRange", SpeedRangeText(Combo32.Text()));
}

void SForm::ApplyAutoPlay() {
    gAutoPlaySaveFile = Ticked(Check31) ? 1 : 0;
    Save("AutoPlaySaveFileFlag", Flag(Ticked(Check31)));
    gAutoPlayDisc = Ticked(Check32) ? 1 : 0;
    Save("PlayCompactFlag", Flag(Ticked(Check32)));
    gSaveRecentOnExit = Ticked(Check33) ? 1 : 0;
    Save("SaveRecentFlag", Flag(Ticked(Check33)));
}

// 17: a shown movie opens again under the new mode.
void SForm::ApplyFlashSelfMode() {
    Save("FlashSelfModeFlag", Flag(Ticked(Check34)));
    const std::int16_t self = Ticked(Check34) ? 1 : 0;
    if (self == gFlashSelfMode) return;
    gFlashSelfMode = self;
    if (gMediaKind == MediaFlash && gOpenMode > OpenNone && gVideoShown == 1) OpenMediaAgain();
}

// 18, 19: the capture options; the shown media opens again with them.
void SForm::ApplyAltCapture() {
    if (SegmentPreviewRuns()) {
        Check35.SetValue(gAltGraphCapture == 1 ? vbChecked : vbUnchecked);
        return;
    }
    Save("OpenAltBSavePictureFlag", Flag(Ticked(Check35)));
    const std::int16_t alt = Ticked(Check35) ? 1 : 0;
    if (alt == gAltGraphCapture) return;
    gAltGraphCapture = alt;
    OpenAgainForCapture();
}

void SForm::ApplyGrabberCapture() {
    if (SegmentPreviewRuns()) {
        Check36.SetValue(gGrabberCapture == 1 ? vbChecked : vbUnchecked);
        return;
    }
    const std::int16_t grabber = Ticked(Check36) ? 1 : 0;
    if (grabber == gGrabberCapture) return;
    gGrabberCapture = grabber;
    OpenAgainForCapture();
}

}  // namespace tolvanix
