// The open road on the simulated engine: which files open and how, what
// each stop and close leaves behind, the recent list, seeks inside the play
// range, the play-list marks and modes, and the open-file dialog.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "core/program_settings.h"
#include "core/simulated_player.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "platform/dvd/vid_control.h"
#include "platform/flash/scripted_flash.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/form.h"
#include "platform/media/filgraph_factory.h"

namespace tolvanix {
namespace {

using platform::FilterState;
using platform::SimulatedFile;
using platform::forms::RGB;

// Adds to SimulatedPlayer a read of the recent-file list and a teardown step for the scripted open
// dialog.
class OpenRoad : public test::SimulatedPlayer {
  protected:
    // The dialog script is cleared before the base teardown so that an answer set by
    // AnswerOpenDialog cannot reach a dialog in a later test.
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        SimulatedPlayer::TearDown();
    }
    // The recent-file list box's rows; the recent-list test below shows the newest comes first.
    QStringList Recent() const { return kForm->ListMyRecentFile.items(); }
};

// Each row closes, empties the recent list and opens one file, then checks the kind, status line,
// recent entry and tick. An upper-case extension still plays; an unknown extension or none changes
// nothing; the DVD and Flash files fail with their engines' close texts, and only the Flash file
// still joins the recent list.
TEST_F(OpenRoad, OpenMediaFileChoosesByExtensionAndKeepsTheRecentList) {
    // A machine without the DVD and Flash engines: their rows show their
    // close texts.
    platform::ScopedDvdEngineMissing noDvdEngine;
    // A scripted Flash engine marked missing, installed as the control factory for this test's
    // lifetime by the scoped object on the next line.
    const auto noFlash = platform::ScriptedMovies::Create();
    noFlash->SetEngineMissing(true);
    platform::ScopedFlashControlFactory noFlashEngine(noFlash->Factory());
    struct Case {
        const char* name;
        std::int16_t kind;  // gMediaKind afterwards
        QString status;     // "" for none: the line keeps the idle text
        bool recent;
    };
    const Case cases[] = {
        {"song.mp3", MediaFile, "正在播放 song.mp3", true},
        {"Movie.MKV", MediaFile, "正在播放 Movie.MKV", true},
        {"notes.xyz", MediaNone, "", false},  // not a playable type: no trace at all
        {"README", MediaNone, "", false},
        {"VIDEO_TS.IFO", MediaDvd, "无法构建MSVidWebDVD", false},
        {"clip.swf", MediaFlash, "无法构建ShockwaveFlash", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing and clearing before each row leaves the recent list holding at most this row's
        // entry.
        CloseMediaCommand();
        kForm->ListMyRecentFile.Clear();
        const QString path = AddFile(c.name);
        OpenMediaFile(path);
        EXPECT_EQ(gMediaKind, c.kind);
        EXPECT_EQ(Status(), c.status.isEmpty() ? gIdleInfoText : c.status);
        EXPECT_EQ(Recent(), c.recent ? QStringList{path} : QStringList{});
        // A file of no playable kind leaves the path empty and the tick off; every other kind
        // keeps its path and turns the tick on, even when its engine is missing.
        if (c.kind == MediaNone) {
            EXPECT_TRUE(gMediaPath.isEmpty());
            EXPECT_FALSE(Ticking());
        } else {
            EXPECT_EQ(gMediaPath, path);
            EXPECT_TRUE(Ticking());
        }
    }
}

TEST_F(OpenRoad, ReopeningTheOpenFileByItsOwnPathOpensItAgain) {
    // The stop before the open clears gMediaPath; the open must still have
    // the path it was handed.
    const QString path = AddFile("again.mp4");
    OpenMediaFile(path);
    ASSERT_EQ(gMediaPath, path);
    for (auto open : {&OpenMediaFile, &OpenMediaFileAnyType}) {
        open(gMediaPath);
        EXPECT_EQ(gMediaPath, path);
        EXPECT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(Status(), "正在播放 again.mp4");
    }
}

// With the graph engine missing, the open ends in the FilgraphManager close text; kind, path, name
// and recent entry stay, the mode is none, the tick runs and the video window is never loaded.
TEST_F(OpenRoad, AMissingEngineClosesWithItsTextAndKeepsTheFile) {
    const QString path = AddFile("a.mp4");
    media_->SetEngineMissing(true);
    OpenMediaFile(path);
    EXPECT_EQ(Status(), "无法构建FilgraphManager");
    EXPECT_TRUE(Ticking());
    EXPECT_EQ(gMediaKind, MediaFile);
    EXPECT_EQ(gMediaPath, path);
    EXPECT_EQ(gMediaName, "a.mp4");
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_EQ(Recent(), QStringList{path});
    EXPECT_FALSE(vForm.IsLoaded());
}

// Three ways to fail: a source the engine cannot open, an empty file on the disk, and a path with
// no file at all. Each follows a good open, so the failed open must also let the earlier file's
// graph go.
TEST_F(OpenRoad, BadInputsShowCannotPlayAndTouchNothingElse) {
    const QString good = AddFile("good.mp4");
    const QString text = AddFile("text.mp4", {.openFails = true});
    const QString empty = dir_.path() + "/empty.mp4";
    test::Put(empty, QByteArray());
    const QString missing = dir_.path() + "/missing.mp4";
    for (const QString& path : {text, empty, missing}) {
        SCOPED_TRACE(path.toStdString());
        OpenMediaFile(good);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        gLoopPlay = 1;
        OpenMediaFile(path);
        EXPECT_EQ(Status(), "无法播放 " + GetFileName(path));
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(gPlayState, PlayStopped);
        EXPECT_TRUE(Ticking());
        EXPECT_EQ(gLoopPlay, 1);  // the user's modes stay
        EXPECT_EQ(gVideoShown, 0);
        EXPECT_TRUE(media_->LiveGraphs().empty());  // the earlier file is gone too
        // A failed file of a listed type still goes to the front of the recent list.
        EXPECT_EQ(Recent().front(), path);
    }
    // A file of an unlisted type, tried on purpose: no recent entry.
    const QString odd = AddFile("odd.xyz", {.openFails = true});
    // OpenMediaFileAnyType tries a file whatever its extension; the failure is shown but no recent
    // entry is made.
    OpenMediaFileAnyType(odd);
    EXPECT_EQ(Status(), "无法播放 odd.xyz");
    EXPECT_NE(Recent().front(), odd);
}

// Twenty entries at most: a new path pushes out the oldest, and a path already listed moves to the
// front instead of appearing twice.
TEST_F(OpenRoad, TheRecentListKeepsTwentyDistinctPathsNewestFirst) {
    for (int i = 0; i < 20; ++i) AddRecentFile(QString("/m/%1.mp3").arg(i));
    ASSERT_EQ(Recent().size(), 20);
    // The 21st path drops /m/0.mp3, the oldest.
    AddRecentFile("/m/new.mp3");
    EXPECT_EQ(Recent().size(), 20);
    EXPECT_EQ(Recent().front(), "/m/new.mp3");
    EXPECT_FALSE(Recent().contains("/m/0.mp3"));
    // /m/10.mp3 is already listed: it moves to the front, the count stays 20 and it appears once.
    AddRecentFile("/m/10.mp3");
    EXPECT_EQ(Recent().size(), 20);
    EXPECT_EQ(Recent().front(), "/m/10.mp3");
    EXPECT_EQ(Recent().count("/m/10.mp3"), 1);
    // Linux names are case-sensitive: another case is another file.
    AddRecentFile("/m/NEW.mp3");
    EXPECT_EQ(Recent().mid(0, 3), (QStringList{"/m/NEW.mp3", "/m/10.mp3", "/m/new.mp3"}));
}

// Each row opens movie.mp4, sets loop, range 600..2400 and speed 1.5, runs one stop or close, and
// compares the globals and the form with its expectations.
TEST_F(OpenRoad, StopsAndClosesLeaveWhatTheirTableSays) {
    // Whether the engine is released, the video window unloaded, the path and kind kept, the loop
    // and range kept and gVideoShown kept.
    struct Expect {
        bool engineReleased, videoUnloaded, mediaKept, modesKept, videoShownKept;
        QString status;  // "-" unchanged
        // Whether the update tick is on afterwards.
        bool tick;
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        Expect e;
    };
    // The stop keeps modes and gVideoShown but not the file, with the tick off; both user closes
    // drop everything, and CloseMediaCommand also unloads the window; the engine and device closes
    // keep file and modes, clear gVideoShown and show their text; CloseVideoWindows keeps engine,
    // file and modes but unloads the window and clears gVideoShown.
    const Case cases[] = {
        {"stop before an open", [] { StopCurrentMedia(); }, {true, false, false, true, true, "-", false}},
        {"user close", [] { CloseMedia(CloseIdle); }, {true, false, false, false, false, "", false}},
        {"user close with the window",
         [] { CloseMediaCommand(); },
         {true, true, false, false, false, "", false}},
        {"no engine",
         [] { CloseMedia(CloseNoDirectShow); },
         {true, false, true, true, false, "无法构建FilgraphManager", true}},
        {"disc ejected",
         [] { CloseMedia(CloseDiscEjected); },
         {true, false, true, true, false, "光碟设备已弹出无法播放", true}},
        {"drive removed",
         [] { CloseMedia(CloseDeviceRemoved); },
         {true, false, true, true, false, "移动存储设备已拆除无法播放", true}},
        {"video windows only", [] { CloseVideoWindows(); }, {false, true, true, true, false, "-", true}},
    };
    const QString path = AddFile("movie.mp4", {.duration = 60.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from a full close and a fresh open with the video window up.
        CloseMediaCommand();
        OpenMediaFile(path);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gVideoShown, 1);
        gLoopPlay = 1;
        gPartPlay = 1;
        gPartStart = 600;
        gPartEnd = 2400;
        gSpeed = 1.5f;
        const QString before = Status();
        c.run();
        EXPECT_EQ(gMediaControl == nullptr, c.e.engineReleased);
        EXPECT_EQ(!vForm.IsLoaded(), c.e.videoUnloaded);
        EXPECT_EQ(gMediaPath == path, c.e.mediaKept);
        EXPECT_EQ(gMediaKind == MediaFile, c.e.mediaKept);
        EXPECT_EQ(gLoopPlay == 1 && gPartStart == 600 && gPartEnd == 2400, c.e.modesKept);
        EXPECT_EQ(gVideoShown == 1, c.e.videoShownKept);
        // Any release of the engine also resets the mode, duration, speed, the play button caption
        // and the play time.
        if (c.e.engineReleased) {
            EXPECT_EQ(gOpenMode, OpenNone);
            EXPECT_EQ(gDuration, 0);
            EXPECT_EQ(gSpeed, 1.0f);
            EXPECT_EQ(kForm->LabCtlButton(1).Caption(), ">");
            EXPECT_EQ(kForm->LabPlayTime.Caption(), "");
        } else {
            EXPECT_EQ(gOpenMode, OpenSeekable);
        }
        EXPECT_EQ(Status(), c.e.status == "-" ? before : c.e.status.isEmpty() ? gIdleInfoText : c.e.status);
        EXPECT_EQ(Ticking(), c.e.tick);
        // Where the modes go, the range end returns to the full bar width.
        if (!c.e.modesKept) {
            EXPECT_EQ(gPartEnd, gBarWidth);
        }
    }
}

// The user's close leaves nothing for the next open; a close for a missing
// engine or a drive gone keeps the file (the next file is its neighbour),
// the loop and the range (the next file starts at the range's start). After
// every close the next file plays at normal speed, and the device closes,
// which may come while a dialog is up, keep the modes the dialog parked.
TEST_F(OpenRoad, WhatEachCloseReasonLeavesForTheNextOpen) {
    // kept: whether the close leaves file, loop and range for the next open; dialogUp: whether the
    // close runs between SuspendPlayModes and ResumePlayModes, as a device close can while a
    // dialog is up.
    const struct {
        std::int16_t code;
        bool kept;
        bool dialogUp;
    } cases[] = {
        {CloseIdle, false, false}, {CloseNoDirectShow, true, false}, {CloseNoFlash, true, false},
        {CloseNoDvd, true, false}, {CloseDiscEjected, true, true},   {CloseDeviceRemoved, true, true},
    };
    const QString older = AddFile("older.mp4", {.duration = 60.0});
    const QString closed = AddFile("closed.mp4", {.duration = 60.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CloseMediaCommand();
        kForm->ListMyRecentFile.Clear();
        OpenMediaFile(older);
        OpenMediaFile(closed);  // the newest recent file, older the one after it
        ASSERT_EQ(gOpenMode, OpenSeekable);
        // Loop and part play on, the range over the second half of the bar, and the speed raised
        // one step, all before the close.
        ToggleLoopPlay();
        TogglePartPlay();
        gPartStart = 1500;  // the second half
        gPartEnd = 3000;
        SetSpeedK1();
        ASSERT_GT(gSpeed, 1.0f);
        if (c.dialogUp) SuspendPlayModes();
        CloseMedia(c.code);
        if (c.dialogUp) ResumePlayModes();

        // With the file kept, PlayNext moves on from closed.mp4 to older.mp4, the recent entry
        // after it; without it, PlayNext opens closed.mp4, the newest entry.
        PlayNext();
        EXPECT_EQ(gMediaPath, c.kept ? older : closed);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        // A kept range starts the next file at 1500/3000 of 60000 ms, which is 30000 ms.
        EXPECT_EQ(GetGraphPosition(), c.kept ? 30000 : 0);
        EXPECT_EQ(gLoopPlay, c.kept ? 1 : 0);
        EXPECT_EQ(gPartPlay, c.kept ? 1 : 0);
        EXPECT_EQ(gPartEditable, c.kept ? 1 : 0);
        // The range end is 3000 either way.
        EXPECT_EQ(gPartEnd, 3000);
        // The speed is back to normal after every close, on gSpeed and on the engine, and a new
        // step up still takes effect.
        EXPECT_EQ(gSpeed, 1.0f);
        EXPECT_DOUBLE_EQ(*gMediaPosition->Rate(), 1.0);
        SetSpeedK1();
        EXPECT_GT(*gMediaPosition->Rate(), 1.0) << "the faster speed is the next file's to choose again";
    }
}

// A CloseIdle with no file open still resets the form: the play-way shapes on both forms, the
// local flag and its timer, the option buttons, single-file mode and the whole range.
TEST_F(OpenRoad, TheIdleCloseRestoresTheIdleLookEvenWithNothingOpen) {
    // Every value set here differs from the idle look, so each check below shows the close itself
    // restored it.
    gPartPlay = 1;
    gPartStart = 300;
    gPartEnd = 900;
    gListPlay = ListModeList;
    kForm->Option2.SetValue(true);
    kForm->LabLocalFlag.SetVisible(true);
    kForm->TimerFlashLocalColor.SetEnabled(true);
    kForm->TimerUpdatePlayInfo.SetEnabled(true);
    CloseMedia(CloseIdle);
    KForm& form = *kForm;
    EXPECT_EQ(Status(), gIdleInfoText);
    EXPECT_EQ(form.ShapePlayWay.BackColor(), RGB(255, 128, 255));
    EXPECT_EQ(form.ShapePlayWay.BorderColor(), RGB(255, 128, 255));
    EXPECT_EQ(form.ShapePlayWay.Left(), 60);
    EXPECT_EQ(form.ShapePlayWay.Width(), gBarWidth);
    EXPECT_EQ(gVideoBarWidth, 4200);
    EXPECT_EQ(vForm->ShapePlayWay.Left(), 60);
    EXPECT_EQ(vForm->ShapePlayWay.Width(), 4200);
    EXPECT_EQ(vForm->ShapePlayWay.BorderColor(), RGB(255, 128, 255));
    EXPECT_FALSE(form.LabLocalFlag.Visible());
    EXPECT_EQ(form.LabLocalFlag.BackColor(), RGB(255, 192, 128));
    EXPECT_FALSE(form.TimerFlashLocalColor.Enabled());
    EXPECT_TRUE(form.Option1.Value());
    EXPECT_FALSE(form.Option2.Value());
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(gPartEnd, gBarWidth);
    EXPECT_FALSE(Ticking());
}

// A disc close first unloads the form whose window is recorded in gDialogWnd, then shows its own
// text.
TEST_F(OpenRoad, ADeviceGoingAwayClosesTheOpenDialogFirst) {
    platform::forms::Form dialog("testDialog");
    dialog.Load();
    dialog.Show();
    gDialogWnd = dialog.hWnd();
    CloseMedia(CloseDiscEjected);
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_EQ(Status(), "光碟设备已弹出无法播放");
    // With no window recorded, CloseOpenDialog has nothing to close and must return quietly.
    gDialogWnd = 0;
    CloseOpenDialog();  // nothing recorded: nothing to close
}

// SeekTo keeps the position inside the range: before the start goes to the start, at or past the
// end goes to the end and pauses; inside, a paused file stays paused and an ended one runs again.
TEST_F(OpenRoad, SeekToStaysInsideThePlayRange) {
    const QString path = AddFile("range.mp4", {.duration = 30.0});
    struct Case {
        const char* what;
        std::int16_t state;
        std::int32_t to;
        std::int32_t at;  // where the graph is afterwards
        FilterState run;
    };
    // Range 1000..2000 of 3000 over 30 s: 10 s to 20 s.
    const Case cases[] = {
        {"inside, playing", PlayPlaying, 15000, 15000, FilterState::Running},
        {"inside, paused", PlayPaused, 15000, 15000, FilterState::Paused},
        {"inside, ended", PlayEnded, 12000, 12000, FilterState::Running},
        {"at the start", PlayPlaying, 10000, 10000, FilterState::Running},
        {"before the start", PlayPlaying, 100, 10000, FilterState::Running},
        {"at the end", PlayPlaying, 20000, 20000, FilterState::Paused},
        {"beyond the file", PlayPlaying, 99000, 20000, FilterState::Paused},
    };
    OpenMediaFile(path);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    gPartPlay = 1;
    gPartStart = 1000;
    gPartEnd = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayState = c.state;
        // The tick goes off before each seek, so the Ticking() check shows SeekTo turned it on.
        kForm->TimerUpdatePlayInfo.SetEnabled(false);
        SeekTo(c.to);
        EXPECT_EQ(GetGraphPosition(), c.at);
        EXPECT_EQ(MainGraph()->RunState(), c.run);
        EXPECT_EQ(gPlayState, c.state);  // the tick judges the end
        EXPECT_TRUE(Ticking());
    }
    // Nothing for a stand-alone file or a stopped one.
    gPlayState = PlayStopped;
    // A stopped file takes no seek: the position stays at 20000 from the last row.
    SeekTo(15000);
    EXPECT_EQ(GetGraphPosition(), 20000);
    OpenMediaFile(AddFile("short.mp4", {.duration = 1.0}));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    // A stand-alone file ignores the seek: after 300 ms of play it is still at 300.
    media_->AdvanceMs(300);
    SeekTo(0);
    EXPECT_EQ(GetGraphPosition(), 300);
}

// PauseMedia pauses the graph but leaves gPlayState at playing; a 0.9 s stand-alone file is not
// paused at all.
TEST_F(OpenRoad, PauseMediaPausesTheEngineOnly) {
    OpenMediaFile(AddFile("p.mp4"));
    PauseMedia();
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Paused);
    EXPECT_EQ(gPlayState, PlayPlaying);
    OpenMediaFile(AddFile("s.mp4", {.duration = 0.9}));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    PauseMedia();
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Running);
}

// MarkPlayListItem sets ItemData 1 on its row and 0 on all others, and scrolls by pages of
// gListRows rows only when the row is out of view: with 6 rows, row 7 from top 0 moves the top to
// 6 and row 12 to 12, while row 8 with top 6 is already shown and stays.
TEST_F(OpenRoad, MarkPlayListItemMarksOneRowAndScrollsItsPageIntoView) {
    ListBox& list = kForm->ListJustFile;
    for (int i = 0; i < 20; ++i) list.AddItem(QString("%1. f%1.mp3").arg(i + 1));
    gListRows = 6;
    struct Case {
        std::int32_t row, topBefore, topAfter;
    };
    for (const Case c :
         {Case{7, 0, 6}, Case{5, 0, 0}, Case{11, 0, 6}, Case{12, 0, 12}, Case{0, 12, 0}, Case{8, 6, 6}}) {
        list.SetTopIndex(c.topBefore);
        MarkPlayListItem(c.row);
        for (int r = 0; r < list.ListCount(); ++r) ASSERT_EQ(list.ItemData(r), r == c.row ? 1 : 0) << r;
        EXPECT_EQ(list.TopIndex(), c.topAfter) << c.row;
    }
    // ClearPlayListMarks sets every row's ItemData back to 0.
    ClearPlayListMarks();
    for (int r = 0; r < list.ListCount(); ++r) EXPECT_EQ(list.ItemData(r), 0);
}

TEST_F(OpenRoad, PlayModesSetTheFlagAndTheOptionButtons) {
    SetListPlayMode();
    EXPECT_EQ(gListPlay, ListModeList);
    EXPECT_FALSE(kForm->Option1.Value());
    EXPECT_TRUE(kForm->Option2.Value());
    SetSinglePlayMode();
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_TRUE(kForm->Option1.Value());
    EXPECT_FALSE(kForm->Option2.Value());
    // An open always returns to single-file mode and clears the marks.
    kForm->ListJustFile.AddItem("1. a.mp3");
    MarkPlayListItem(0);
    SetListPlayMode();
    OpenMediaFile(AddFile("a.mp3"));
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(kForm->ListJustFile.ItemData(0), 0);
}

// Chooses the file in the open dialog, or cancels it (empty name).
void AnswerOpenDialog(const QString& file, QStringList* filters = nullptr, QString* title = nullptr,
                      QString* folder = nullptr) {
    // Records the filters, title and folder the dialog shows, then cancels when the name is empty,
    // or types the name into the dialog's file name field and accepts.
    platform::forms::SetFileDialogScript([=](QFileDialog* d) {
        if (filters) *filters = d->nameFilters();
        if (title) *title = d->windowTitle();
        if (folder) *folder = d->directory().absolutePath();
        if (file.isEmpty()) {
            d->reject();
            return;
        }
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog*>(d)->accept();
    });
}

TEST_F(OpenRoad, TheOpenDialogOffersEveryTypeAndOpensTheChosenFile) {
    const QString path = AddFile("film.mp4");
    gLastOpenDir = dir_.path() + "/";
    gLoopPlay = 1;
    QStringList filters;
    QString title, folder;
    AnswerOpenDialog(path, &filters, &title, &folder);
    ShowOpenFileDialog();
    EXPECT_EQ(title, "打开文件");
    EXPECT_EQ(folder, dir_.path());
    // 18 filters: media files first, with *.IFO among them, the Real files at index 13 and all
    // files last.
    ASSERT_EQ(filters.size(), 18);
    EXPECT_TRUE(filters.front().startsWith("媒体文件"));
    EXPECT_TRUE(filters.front().contains("*.IFO"));
    EXPECT_TRUE(filters.at(13).startsWith("Real文件"));
    EXPECT_TRUE(filters.back().startsWith("所有文件"));
    // The dialog window global is cleared once the dialog closes.
    EXPECT_EQ(gCommonDialogWnd, 0);
    EXPECT_EQ(gLoopPlay, 1);  // parked while it was up, back afterwards
    EXPECT_EQ(Status(), "正在播放 film.mp4");
    EXPECT_EQ(Recent(), QStringList{path});
    // Opening from the folder the dialog started in leaves gLastOpenDir as it was.
    EXPECT_EQ(gLastOpenDir, dir_.path() + "/");
}

// A missing last folder makes the dialog start in gAppDir; a cancel changes neither gLastOpenDir,
// nor the loop mode, nor the media kind.
TEST_F(OpenRoad, TheOpenDialogCancelledOrGivenAnUnlistedFile) {
    QTemporaryDir appDir;
    gAppDir = appDir.path() + "/";
    gLastOpenDir = "/no/such/folder/";
    gLoopPlay = 1;
    QString folder;
    AnswerOpenDialog(QString(), nullptr, nullptr, &folder);
    ShowOpenFileDialog();
    EXPECT_EQ(QDir(folder), QDir(gAppDir));  // the last folder is gone
    EXPECT_EQ(gLastOpenDir, "/no/such/folder/");
    EXPECT_EQ(gLoopPlay, 1);
    EXPECT_EQ(gMediaKind, MediaNone);

    // An .ogg file chosen in the dialog is tried through the graph and plays, makes no recent
    // entry, and moves gLastOpenDir to its folder.
    const QString odd = AddFile("tune.ogg");
    AnswerOpenDialog(odd);
    ShowOpenFileDialog();
    EXPECT_EQ(Status(), "正在播放 tune.ogg");  // tried through the graph
    EXPECT_TRUE(Recent().isEmpty());
    EXPECT_EQ(gLastOpenDir, dir_.path() + "/");
}

}  // namespace
}  // namespace tolvanix
