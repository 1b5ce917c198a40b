// The main window's start values, the settings it applies to itself and the
// recent-file list's storage.
#include "core/component_readiness.h"
#include "core/disc_recognition.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/sound_control.h"
#include "core/status_texts.h"
#include "core/utilities.h"
#include "mainwindow/app_icons.h"
#include "mainwindow/main_form.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {

namespace {

// At start only the first fifteen are read, although twenty are written.
constexpr int kRecentReadCount = 15;

}  // namespace

void InitPlayerDefaults() {
    gDefaultPatterns = kBuiltInPatterns;
    gBarWidth = 3000;
    gVideoBarWidth = 3000;
    gVideoCloseStops = 1;
    gListPanelShown = 0;
    gListRows = GetListRowsByLangDll();
    gDialogWnd = 0;
    gCommonDialogWnd = 0;
    gBarDragging = kFalse;
    gListTracking = kFalse;
    gInfoScrollStep = 15;
    gOpenDialogKind = DialogOpen;
    gSettingsPage = 1;
    InitSegmentRanges();
    gVolumeStep = 6;
    gChannelMode = ChannelModeStereo;
    SetWaveVolume(ChannelModeStereo, gVolumeStep * kLevelPerStep);
    kForm->LabVolume.SetHeight(static_cast<float>(gVolumeStep * 18));
    kForm->LabVolume.SetTop(180 - kForm->LabVolume.Height());
    SetSpeakerMute(kFalse);
    gMuted = 0;
    InitCompactDisc();
}

void ApplyMySet() {
    KForm& form = *kForm;
    gMediaPatterns = JoinMediaPatterns(gDefaultPatterns, gCustomPatterns);
    // Any other value than "Y" or "N" leaves the icon and the logo as they are.
    if (gIconFlag == u"Y") {
        form.SetIcon(QIcon(QPixmap::fromImage(form.ImagekFormMyICO.GetPicture().Image())));
    } else if (gIconFlag == u"N") {
        form.SetIcon(AppIcon(kIconMain));
    }
    if (gImageFlag == u"Y") {
        form.ImagekForm.SetPicture(form.ImagekFormMyPic.GetPicture());
    } else if (gImageFlag == u"N") {
        form.ImagekForm.SetPicture(AppPicture(kIconMain));
    }
    form.LabPlayTime.SetToolTipText(gTotalTimeFlag == kTimeTotal ? QStringLiteral("总时间")
                                                                 : QStringLiteral("剩余时间"));
    ShowStatus(gIdleInfoText);
}

void LoadMyRecentFile() {
    ListBox& list = kForm->ListMyRecentFile;
    list.Clear();
    for (int i = 1; i <= kRecentReadCount; ++i) {
        const QString v = GetMySetting(kSectionMyFile, QString(QChar(64 + i)));
        // Only absolute paths of files that are still there and playable;
        // Linux paths are case-sensitive, so duplicates compare exactly.
        if (v.isEmpty() || !v.startsWith(u'/') || ExistingFile(v).isEmpty()) continue;
        if (ListFindPath(list.items(), v) >= 0 || !IsPlayableInList(v)) continue;
        list.AddItem(v);
    }
}

void SaveMyRecentFile() {
    // The key exists even for an empty list.
    SaveMyLetterList(kSectionMyFile, kForm->ListMyRecentFile.items());
}

}  // namespace tolvanix
