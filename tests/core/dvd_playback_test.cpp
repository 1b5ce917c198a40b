// DVD playback on the scripted navigator: the open in title play and in
// menu play, its failures, the play tick's moves between titles and between
// menu and title play, the bounded fallback between a title and the title
// menu, seeks, speeds, previous and next, the title items and the disc's
// menus, and the release.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "core/component_readiness.h"
#include "core/disc_recognition.h"
#include "core/dvd_fixture.h"
#include "core/play_modes.h"
#include "core/prev_next.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "dialogs/regist_form.h"
#include "mainwindow/popup_menu.h"
#include "platform/devices/devices.h"
#include "platform/media_test_util.h"
#include "platform/widget_events.h"
#include "platform/win/window_services.h"
#include "support/failure_reports.h"
#include "videowindow/picture_saving.h"

namespace tolvanix {
namespace {

using platform::ScriptedDisc;
using platform::ScriptedTitle;

// Adds no members of its own. Each test gets a fresh scripted navigator and control factory from
// DvdFixture::SetUp, so discs registered by one test are not there in the next.
class DvdPlayback : public test::DvdFixture {};

// Each case opens a different scripted disc and checks the whole state the open leaves behind. The
// expected numbers match a bar of 3000 units: the hour-long title has 3590 s of play time (3600
// less 10), and gPartStart 1500 is half of that, 1795 s, which is the start code 00:29:55:00.
TEST_F(DvdPlayback, OpensInTitlePlayOrInMenuPlay) {
    struct Case {
        const char* what;
        ScriptedDisc disc;
        std::int32_t partStart;  // bar units
        QString name;
        std::int16_t mode;
        std::int32_t duration;
        QString startCode;  // the PlayAtTime of the open; "" for none
        std::int32_t baseRate;
        int titles;
    };
    ScriptedDisc menu = MenuDisc();
    ScriptedDisc hour;
    hour.titles = {{.seconds = 3600}};
    ScriptedDisc fast = TwoTitles();
    fast.baseRate = 2.5;  // rounds to the even 2
    ScriptedDisc many;
    for (int i = 0; i < 99; ++i) many.titles.push_back({.seconds = 20 + i});
    // Durations are each first title less 10 s. Two titles: 14 − 10 = 4. Hour: 3600 − 10 = 3590.
    // 99 titles: the first is 20 s, so 10. The menu disc opens in menu play and has no duration.
    const Case cases[] = {
        {"two titles", TwoTitles(), 0, "Title-1", OpenSeekable, 4, "00:00:00:00", 1, 2},
        {"a title menu first", menu, 0, "DVDFile", OpenStandalone, 0, "", 1, 2},
        {"part play from the middle", hour, 1500, "Title-1", OpenSeekable, 3590, "00:29:55:00", 1, 1},
        {"an odd base rate", fast, 0, "Title-1", OpenSeekable, 4, "00:00:00:00", 2, 2},
        {"99 titles", many, 0, "Title-1", OpenSeekable, 10, "00:00:00:00", 1, 99},
    };
    // The counter gives each case its own folder (d1, d2, …), so no case's disc is registered at a
    // path another case already used.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Releases the previous case's DVD first, so that Dvd() and Calls() refer to the control
        // this open makes.
        CloseMediaCommand();
        // Set before the open, because the open reads it to place the start of play (the
        // PlayAtTime code).
        gPartStart = c.partStart;
        const QString ifo = Disc(c.disc, QStringLiteral("d%1").arg(++n));
        OpenMediaFile(ifo);
        EXPECT_EQ(gMediaKind, MediaDvd);
        EXPECT_EQ(gMediaPath, ifo);
        EXPECT_EQ(gMediaName, c.name);
        EXPECT_EQ(Info(), "正在播放 " + c.name);
        EXPECT_EQ(gOpenMode, c.mode);
        EXPECT_EQ(gPlayState, PlayPlaying);
        // The button shows "||" because the DVD is playing, so the next press pauses.
        EXPECT_EQ(Button(), "||");
        EXPECT_EQ(gDuration, c.duration);
        EXPECT_EQ(gBaseRate, c.baseRate);
        EXPECT_FLOAT_EQ(gSpeed, 1.0f);
        EXPECT_TRUE(Ticking());
        EXPECT_EQ(gDiscFileEntries.size(), c.titles);
        EXPECT_EQ(gDiscFileEntries.value(0), "Title-1");
        // QList::value returns an empty string past the end, so a list that is too short fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(gDiscFileEntries.value(c.titles - 1), QStringLiteral("Title-%1").arg(c.titles));
        EXPECT_EQ(Dvd().ViewName(), "DVD:");
        EXPECT_EQ(Dvd().Folder(), GetFileFolder(ifo));
        EXPECT_EQ(Dvd().RunState(), platform::kVidStateRunning);
        // Only menu play opens without a start time. Every title-play open asks for one, even at
        // 00:00:00:00.
        if (c.startCode.isEmpty())
            EXPECT_FALSE(Calls().join(u'|').contains("PlayAtTime"));
        else
            EXPECT_TRUE(Called("PlayAtTime " + c.startCode)) << Calls().join(u'|').toStdString();
        // The host sits in the picture host, sized to it, never on its own.
        ASSERT_TRUE(mForm.IsLoaded());
        // The DVD host is the loaded mForm window, parented to the video window's picture box and
        // sized to it.
        EXPECT_EQ(gDvdWnd, mForm->hWnd());
        EXPECT_EQ(platform::GetParent(gDvdWnd), vForm->PicVideo.hWnd());
        EXPECT_EQ(mForm->widget()->size(), vForm->PicVideo.widget()->size());
        EXPECT_EQ(Dvd().Window()->size(), vForm->PicVideo.widget()->size());
        EXPECT_EQ(gVideoShown, 1);
        // No recent entry for a DVD.
        EXPECT_FALSE(kForm->ListMyRecentFile.items().contains(ifo));
    }
    // gPartStart is a global, so it is put back to 0 here or later tests would start part-way
    // through.
    gPartStart = 0;
}

// Every way of opening that fails must end in the same stopped state, with no host and no control
// left. The tick must still run afterwards.
TEST_F(DvdPlayback, AFailedOpenSaysSoAndTheTickShowsNoTime) {
    // The failures this case scripts are logged.
    test::ExpectedFailures failures;
    struct Case {
        const char* what;
        std::function<QString()> make;  // the path to open
        bool folderGiven;               // the control was asked to read the folder
    };
    // Builds a good two-title disc in the folder named by the first path segment, then overwrites
    // the named file. For example, "a/VIDEO_TS.IFO" gives folder "a" with an empty VIDEO_TS.IFO.
    const auto withFile = [this](const char* file, const QByteArray& bytes) {
        return [this, file, bytes] {
            const QString ifo = Disc(TwoTitles(), QString::fromLatin1(file).section(u'/', 0, 0));
            test::Put(GetFileFolder(ifo) + QString::fromLatin1(file).section(u'/', 1), bytes);
            return ifo;
        };
    };
    // Registers a two-title disc after the case has changed its script. The files on disk stay
    // valid, so only the control's behaviour fails.
    const auto withDisc = [this](const char* name, std::function<void(ScriptedDisc&)> change) {
        return [this, name, change] {
            ScriptedDisc d = TwoTitles();
            change(d);
            return Disc(d, QString::fromLatin1(name));
        };
    };
    // Sets one engine fault flag through a pointer to member. The loop clears all flags before
    // each case, so only this case sees it.
    const auto withFault = [this](const char* name, bool platform::ScriptedEngineFaults::*fault) {
        return [this, name, fault] {
            dvd_->faults.*fault = true;
            return Disc(TwoTitles(), QString::fromLatin1(name));
        };
    };
    const Case cases[] = {
        {"an empty IFO", withFile("a/VIDEO_TS.IFO", ""), false},
        {"an empty VOB", withFile("b/VIDEO_TS.VOB", ""), false},
        {"no VOB",
         [this] {
             // Removes the VOB after the disc is registered.
             const QString ifo = Disc(TwoTitles(), "c");
             QFile::remove(GetFileFolder(ifo) + "VIDEO_TS.VOB");
             return ifo;
         },
         false},
        {"another file of a folder without VIDEO_TS.IFO",
         [this] {
             // Removes VIDEO_TS.IFO and opens another file of the same folder. chopped(1) drops
             // the trailing slash that Disc's folder path ends with.
             const QString ifo = Disc(TwoTitles(), "e");
             QFile::remove(ifo);
             return test::MakeFile(GetFileFolder(ifo).chopped(1), "VTS_01_0.IFO");
         },
         false},
        {"a disc the engine cannot read",
         [this] {
             // This folder is never passed to dvd_->AddDisc, so the navigator has no script for
             // it. The folder still reaches the control, which is why folderGiven is true.
             QDir().mkpath(dir_.path() + "/f/VIDEO_TS");
             test::Put(dir_.path() + "/f/VIDEO_TS/VIDEO_TS.VOB", "x");
             return test::MakeFile(dir_.path() + "/f/VIDEO_TS", "VIDEO_TS.IFO");
         },
         true},
        {"no titles", withDisc("g", [](ScriptedDisc& d) { d.titles.clear(); }), true},
        {"a graph not built", withDisc("h", [](ScriptedDisc& d) { d.stateAfterBuild = 5; }), true},
        {"no title count", withDisc("i", [](ScriptedDisc& d) { d.titleCountFails = true; }), true},
        {"a refused run", withDisc("j", [](ScriptedDisc& d) { d.runFails = true; }), true},
        {"a refused start time", withDisc("k", [](ScriptedDisc& d) { d.playAtTimeFails = true; }), true},
        {"a failed build", withFault("l", &platform::ScriptedEngineFaults::buildFails), false},
        {"no DVD input", withFault("m", &platform::ScriptedEngineFaults::noInput), false},
        {"no DVD view", withFault("n", &platform::ScriptedEngineFaults::viewFails), false},
        {"no control", withFault("o", &platform::ScriptedEngineFaults::cannotMakeControl), false},
    };
    // Cases marked false are refused before SetDvdDirectory is ever called on a control.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMediaCommand();
        // Unloads the host form and flushes its deferred deletion, so the gDvdWnd check below sees
        // only what this failed open left.
        mForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears any fault the previous withFault case set.
        dvd_->faults = {};
        const QString path = c.make();
        OpenMediaFile(path);
        EXPECT_EQ(gMediaKind, MediaDvd);
        EXPECT_EQ(gMediaPath, path);
        EXPECT_EQ(Info(), "无法播放 " + GetFileName(path));
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(gPlayState, PlayStopped);
        EXPECT_EQ(Button(), ">");
        EXPECT_TRUE(gDiscFileEntries.isEmpty());
        EXPECT_EQ(gVideoShown, 0) << "the video window is closed";
        EXPECT_FALSE(vForm->Visible());
        EXPECT_EQ(gDvdWnd, 0);
        EXPECT_FALSE(gWebDvd);
        EXPECT_TRUE(Ticking());
        // When no control was made (for example, cannotMakeControl), there is no call log to
        // check.
        if (dvd_->Newest() != nullptr) {
            // The folder reaches the control only in the cases marked folderGiven. Every control
            // that was made must still be decomposed.
            EXPECT_EQ(Called("SetDvdDirectory " + GetFileFolder(path)), c.folderGiven);
            EXPECT_TRUE(Called("Decompose")) << "released";
        }
        // The next tick runs for the failed DVD: "||" and no time.
        Tick();
        // The DVD kind survives the failure, so the tick treats it as a DVD: "||" with a zero
        // time.
        EXPECT_EQ(Button(), "||");
        EXPECT_EQ(TimeText(), "0:00/0:00");
        EXPECT_EQ(Info(), "无法播放 " + GetFileName(path));
    }
    // Leaves the shared fault set empty for later tests.
    dvd_->faults = {};
}

// With the engine missing, the open fails with its own message, and the navigator makes no control
// at all.
TEST_F(DvdPlayback, WithoutTheEngineADvdCannotBeBuilt) {
    // Before the scope, the check only reflects whether the engine is really there.
    EXPECT_EQ(CheckMSVidControl(), platform::DvdEngineReady());
    // The engine counts as missing while this object lives.
    platform::ScopedDvdEngineMissing missing;
    EXPECT_FALSE(CheckMSVidControl());
    const QString ifo = Disc(TwoTitles());
    OpenMediaFile(ifo);
    EXPECT_EQ(Info(), "无法构建MSVidWebDVD");
    EXPECT_EQ(gMediaKind, MediaDvd);
    EXPECT_EQ(dvd_->ControlsMade(), 0);
}

// Title 1 of 14 s has 4 s of play time and title 2 of 16 s has 6 s. The tick moves on when the
// time reaches that duration.
TEST_F(DvdPlayback, TheTickFollowsTheTitleAndMovesOnTenSecondsBeforeItsEnd) {
    OpenMediaFile(Disc(TwoTitles()));
    ASSERT_EQ(gMediaName, "Title-1");
    // Ten 200 ms steps, each advancing the navigator clock and then ticking. At 2 s of 4, the
    // marker is 1500, half of the 3000 bar.
    PlayDvd(2000);
    EXPECT_EQ(gPosition, 2);
    EXPECT_EQ(TimeText(), "0:02/0:04");
    EXPECT_EQ(Marker(), 1500);
    // At 4 s of 14 the title counts as ended: title 2 starts.
    PlayDvd(2000);
    EXPECT_EQ(gMediaName, "Title-2");
    EXPECT_EQ(Info(), "正在播放 Title-2");
    EXPECT_EQ(Dvd().TitleNow(), 2);
    EXPECT_EQ(gDuration, 6);
    EXPECT_EQ(gOpenMode, OpenSeekable);
    // At the end of the last title without loop: the end.
    PlayDvd(6200);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 Title-2");
    EXPECT_EQ(Button(), ">");
    // At the end the marker rests at gPartEnd and the time shows the full 0:06/0:06.
    EXPECT_EQ(Marker(), gPartEnd);
    EXPECT_EQ(TimeText(), "0:06/0:06");
    // It stays there; with loop on, title 1 plays again.
    PlayDvd(1000);
    EXPECT_EQ(gPlayState, PlayEnded);
    // Loop is read by the tick, so a single tick after switching it on restarts from title 1.
    gLoopPlay = 1;
    Tick();
    EXPECT_EQ(gMediaName, "Title-1");
    EXPECT_EQ(gPlayState, PlayPlaying);
    // Resets the global loop flag for later tests.
    gLoopPlay = 0;
}

// With loop on from the start: 4 s ends title 1, and 6 s more ends title 2. Title 1 then follows
// instead of the end.
TEST_F(DvdPlayback, LoopStartsTitleOneAfterTheLastTitle) {
    gLoopPlay = 1;
    OpenMediaFile(Disc(TwoTitles()));
    // Twenty steps reach the 4 s that title 1 is given.
    PlayDvd(4000);
    ASSERT_EQ(gMediaName, "Title-2");
    PlayDvd(6000);
    EXPECT_EQ(gMediaName, "Title-1");
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Dvd().TitleNow(), 1);
    gLoopPlay = 0;
}

// Covers three moves made by the tick: a title too short for play time goes to its menu, a pressed
// menu button enters title play, and the disc's own return to a menu goes back to menu play.
TEST_F(DvdPlayback, TheTickGoesBetweenMenuPlayAndTitlePlay) {
    // A title of 10 s or less gets no time: its menu shows instead.
    ScriptedDisc shortTitle = MenuDisc();
    // The menu disc's script, but opened straight into title 1, cut to 10 s so it gets a duration
    // of 0.
    shortTitle.startsInMenu = false;
    shortTitle.titles[0].seconds = 10;
    OpenMediaFile(Disc(shortTitle, "short"));
    EXPECT_EQ(gMediaName, "Title-1");
    EXPECT_EQ(gDuration, 0);
    Tick();
    EXPECT_EQ(gMediaName, "DVDFile");
    EXPECT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(Dvd().MenuNow(), platform::kDvdMenuTitle);
    // A second tick in menu play shows no time and keeps "||".
    Tick();
    EXPECT_EQ(TimeText(), "0:00/0:00");
    EXPECT_EQ(Button(), "||");

    // A menu button starts its title; the next tick switches to title play
    // and moves to the range start a second time.
    CloseMediaCommand();
    // Half the bar. On title 2's 6 s of play time this is 3 s, the expected PlayAtTime
    // 00:00:03:00.
    gPartStart = 1500;
    OpenMediaFile(Disc(MenuDisc(), "menu"));
    ASSERT_EQ(gMediaName, "DVDFile");
    // The scripted press changes the disc's title without the player knowing. Clearing the calls
    // leaves only what the next tick asks for.
    ASSERT_TRUE(Dvd().PressMenuButton(2));
    Dvd().ClearCalls();
    Tick();
    EXPECT_EQ(gMediaName, "Title-2");
    EXPECT_EQ(Info(), "正在播放 Title-2");
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(gDuration, 6);
    EXPECT_TRUE(Called("PlayAtTime 00:00:03:00")) << Calls().join(u'|').toStdString();
    EXPECT_EQ(Marker(), 1500);

    // The disc going back to its menu by itself (its title over): the tick
    // shows the title menu, in menu play.
    gPartStart = 0;
    // The call goes straight to the control, bypassing the player's menu commands. The tick still
    // lands on the title menu, not the root menu it was given.
    gWebDvd->ShowMenu(platform::kDvdMenuRoot);
    Tick();
    EXPECT_EQ(gMediaName, "DVDFile");
    EXPECT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(Dvd().MenuNow(), platform::kDvdMenuTitle);
}

// After a button press in menu play, the switch to title play must finish even when the control
// refuses Run or PlayAtTime.
TEST_F(DvdPlayback, TheSwitchToTitlePlayKeepsGoingWhenTheControlFails) {
    // The failures this case scripts are logged.
    test::ExpectedFailures failures;
    for (const bool runFails : {true, false}) {
        SCOPED_TRACE(runFails);
        CloseMediaCommand();
        // Different folder names keep the two scripted discs apart.
        const QString ifo = Disc(MenuDisc(), runFails ? "r" : "p");
        OpenMediaFile(ifo);
        ASSERT_EQ(gOpenMode, OpenStandalone);
        // Changing the registered script after the open affects only the calls that follow: here,
        // the tick's switch.
        ScriptedDisc* disc = dvd_->FindDisc(GetFileFolder(ifo));
        // Exactly one of the two calls fails in each pass.
        disc->runFails = runFails;
        disc->playAtTimeFails = !runFails;
        ASSERT_TRUE(Dvd().PressMenuButton(1));
        Tick();
        EXPECT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(gMediaName, "Title-1");
        EXPECT_EQ(gDuration, 4);
        EXPECT_TRUE(Ticking());
        // Five more steps confirm the mode holds after the failed call.
        PlayDvd(1000);
        EXPECT_EQ(gOpenMode, OpenSeekable);
    }
}

// A refused title falls back to the title menu, and a refused title menu falls back to title 1.
// Either way there is at most one fallback: the expected call lists never have a third entry, even
// when both are refused.
TEST_F(DvdPlayback, ATitleOrAMenuThatCannotBeReachedFallsBackOnce) {
    // The failures this case scripts are logged.
    test::ExpectedFailures failures;
    struct Case {
        const char* what;
        std::function<void(ScriptedDisc&)> change;
        std::function<void()> command;
        QString name;  // afterwards
        std::int16_t mode;
        QStringList calls;  // the control's title and menu calls, in order
    };
    const Case cases[] = {
        {"a refused title shows the title menu",
         [](ScriptedDisc& d) { d.titles[1].refusePlay = true; },
         [] { PlayDvdTitle(2); },
         "DVDFile",
         OpenStandalone,
         {"PlayTitle 2", "ShowMenu 2"}},
        {"a title out of reach shows the title menu",
         [](ScriptedDisc& d) { d.titles[1].unreachable = true; },
         [] { PlayDvdTitle(2); },
         "DVDFile",
         OpenStandalone,
         {"PlayTitle 2", "ShowMenu 2"}},
        {"a missing title menu plays title 1",
         [](ScriptedDisc& d) { d.missingMenus = {2}; },
         [] { ShowDvdMenu(2); },
         "Title-1",
         OpenSeekable,
         {"ShowMenu 2", "PlayTitle 1"}},
        {"a title menu that keeps the title changes nothing",
         [](ScriptedDisc& d) { d.menuKeepsTitle = true; },
         [] { ShowDvdMenu(2); },
         "Title-1",
         OpenSeekable,
         {"ShowMenu 2"}},
        {"both refused: menu play, nothing more",
         [](ScriptedDisc& d) {
             d.titles[1].refusePlay = true;
             d.missingMenus = {2};
         },
         [] { PlayDvdTitle(2); },
         "DVDFile",
         OpenStandalone,
         {"PlayTitle 2", "ShowMenu 2"}},
        {"both refused the other way round",
         [](ScriptedDisc& d) {
             d.titles[0].refusePlay = true;
             d.missingMenus = {3};
         },
         [] { ShowDvdMenu(3); },
         "DVDFile",
         OpenStandalone,
         {"ShowMenu 3", "PlayTitle 1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMediaCommand();
        // A fresh two-title disc per case, in folders f1 to f6.
        ScriptedDisc d = TwoTitles();
        c.change(d);
        OpenMediaFile(Disc(d, QStringLiteral("f%1").arg(++n)));
        ASSERT_EQ(gMediaName, "Title-1");
        // Drops the open's calls, so only the command's title and menu calls are compared.
        Dvd().ClearCalls();
        c.command();
        QStringList calls;
        // Keeps only PlayTitle and ShowMenu calls, in the order made.
        for (const QString& call : Calls())
            if (call.startsWith("PlayTitle") || call.startsWith("ShowMenu")) calls << call;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(gMediaName, c.name);
        EXPECT_EQ(gOpenMode, c.mode);
        // The play state stays playing whichever way the fallback ends.
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(Info(), "正在播放 " + c.name);
        Tick();  // the tick keeps going
        EXPECT_TRUE(Ticking());
    }
}

// Title numbers are clamped to 1..count. Previous and next stop at the ends and restart the
// current title. Every title change starts at 0 s at normal speed.
TEST_F(DvdPlayback, TitleChoicesStayWithinTheDisc) {
    OpenMediaFile(Disc(TwoTitles()));
    struct Step {
        const char* what;
        std::function<void()> command;
        std::int32_t title;  // playing afterwards
    };
    const Step steps[] = {
        {"title 0 is title 1", [] { PlayDvdTitle(0); }, 1},
        {"next", PlayNext, 2},
        {"next at the last title restarts it", PlayNext, 2},
        {"above the count is the last", [] { PlayDvdTitle(7); }, 2},
        {"previous", PlayPrevious, 1},
        {"previous at the first restarts it", PlayPrevious, 1},
        {"a negative number is title 1", [] { PlayDvdTitle(-3); }, 1},
        {"restore plays the title again", RestorePlayStart, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step starts with the clock 1 s in and double speed, so the reset to 00:00:00:00 and
        // speed 1 is visible.
        PlayDvd(1000);
        gSpeed = 2.0f;
        Dvd().ClearCalls();
        s.command();
        EXPECT_EQ(Dvd().TitleNow(), s.title);
        EXPECT_EQ(gMediaName, QStringLiteral("Title-%1").arg(s.title));
        EXPECT_TRUE(Called(QStringLiteral("PlayTitle %1").arg(s.title)));
        EXPECT_TRUE(Called("PlayAtTime 00:00:00:00"));
        EXPECT_FLOAT_EQ(gSpeed, 1.0f);
        EXPECT_EQ(Dvd().SecondsNow(), 0.0);
    }
    // In menu play previous and next do nothing; restore shows the title menu.
    ShowDvdMenu(2);
    ASSERT_EQ(gOpenMode, OpenStandalone);
    Dvd().ClearCalls();
    PlayNext();
    PlayPrevious();
    EXPECT_TRUE(Calls().isEmpty());
    RestorePlayStart();
    EXPECT_EQ(Calls(), QStringList({"ShowMenu 2"}));
}

// Play/pause and the pause under a thumb drag halt the control itself; only
// the command changes the play state.
TEST_F(DvdPlayback, PlayPauseAndTheDragsPauseReachTheControl) {
    // TogglePlayPause changes both gPlayState and the control's run state. PauseMedia halts only
    // the control.
    OpenMediaFile(Disc(TwoTitles()));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    ASSERT_EQ(Dvd().RunState(), platform::kVidStateRunning);
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Dvd().RunState(), platform::kVidStatePaused);
    EXPECT_EQ(Info(), "暂停播放 Title-1");
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Dvd().RunState(), platform::kVidStateRunning);
    EXPECT_EQ(Info(), "正在播放 Title-1");
    // The play state still says playing, so a later resume can follow it.
    PauseMedia();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Dvd().RunState(), platform::kVidStatePaused);
}

// Each case starts from 100 s into the 3600 s title, which has 3590 s of play time. Step forward
// gives 110 s (00:01:50:00). Step back gives 90 s (00:01:30:00). SeekTo(1234) is 00:20:34:00.
// SeekTo(9999) is held at 3590 s, 00:59:50:00, and is not resumed.
TEST_F(DvdPlayback, SeeksPauseAtTheNewTimeAndResumeAsThePlayStateSays) {
    ScriptedDisc hour;
    hour.titles = {{.seconds = 3600}};
    OpenMediaFile(Disc(hour));
    struct Case {
        const char* what;
        std::int16_t state;
        float speed;
        std::function<void()> command;
        QString code;
        bool running;  // afterwards
    };
    const Case cases[] = {
        {"step forward", PlayPlaying, 1.0f, StepForward, "00:01:50:00", true},
        {"step back while paused", PlayPaused, 1.0f, StepBackward, "00:01:30:00", false},
        {"a seek at double speed", PlayPlaying, 2.0f, [] { SeekTo(1234); }, "00:20:34:00", true},
        {"past the end stops there", PlayPlaying, 1.0f, [] { SeekTo(9999); }, "00:59:50:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayState = PlayPlaying;
        // Puts the title at 100 s and running. One step of the clock lets the tick read that
        // position.
        SeekDvd(100);
        RunDvd();
        PlayDvd(200);
        ASSERT_EQ(gPosition, 100);
        gPlayState = c.state;
        gSpeed = c.speed;
        Dvd().ClearCalls();
        c.command();
        const QStringList calls = Calls();
        EXPECT_TRUE(calls.contains("Pause"));
        EXPECT_TRUE(calls.contains("PlayAtTime " + c.code)) << calls.join(u'|').toStdString();
        // A rate reset is sent only when the speed was not already 1.
        EXPECT_EQ(calls.contains("SetRate 1"), c.speed != 1.0f);
        EXPECT_FLOAT_EQ(gSpeed, 1.0f);
        EXPECT_EQ(Dvd().RunState() == platform::kVidStateRunning, c.running);
    }
    // Menu play cannot seek.
    ShowDvdMenu(2);
    Dvd().ClearCalls();
    // Menu play has no time to seek in, so SeekDvd makes no calls.
    SeekDvd(30);
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(DvdPlayback, SpeedsSetTheRateOnlyInTitlePlay) {
    // The scripted control refuses some calls: each refusal is logged.
    test::ExpectedFailures failures;
    // Saved and set to 0.25, so SetSpeedK1 takes the speed from 1 to 1.25. The old step is put
    // back at the end.
    const float step = gSpeedStep;
    gSpeedStep = 0.25f;
    struct Case {
        const char* what;
        std::function<void(ScriptedDisc&)> change;
        std::int16_t state;
        bool menu;
        float speed;   // gSpeed afterwards
        QString call;  // "" for none
        bool resumed;
    };
    const auto none = [](ScriptedDisc&) {};
    // The rate sent is the speed times the disc's base rate: 1.25 × 2 = 2.5. When the rate is
    // refused or the base rate cannot be read, gSpeed stays 1.
    const Case cases[] = {
        {"faster", none, PlayPlaying, false, 1.25f, "SetRate 1.25", false},
        {"faster while paused resumes first", none, PlayPaused, false, 1.25f, "SetRate 1.25", true},
        {"on a base rate of 2", [](ScriptedDisc& d) { d.baseRate = 2; }, PlayPlaying, false, 1.25f,
         "SetRate 2.5", false},
        {"a refused rate", [](ScriptedDisc& d) { d.refuseRate = true; }, PlayPlaying, false, 1.0f,
         "SetRate 1.25", false},
        {"no base rate", [](ScriptedDisc& d) { d.rateReadFails = true; }, PlayPlaying, false, 1.0f, "",
         false},
        {"in menu play", none, PlayPlaying, true, 1.0f, "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMediaCommand();
        ScriptedDisc d = TwoTitles();
        c.change(d);
        // A separate folder, s1 to s6, for each case's changed script.
        OpenMediaFile(Disc(d, QStringLiteral("s%1").arg(++n)));
        if (c.menu) ShowDvdMenu(2);
        // Pauses through the command, so the case checks that SetSpeedK1 resumes first.
        if (c.state == PlayPaused) TogglePlayPause();
        ASSERT_EQ(gPlayState, c.state);
        Dvd().ClearCalls();
        SetSpeedK1();
        EXPECT_FLOAT_EQ(gSpeed, c.speed);
        QStringList rates;
        for (const QString& call : Calls())
            if (call.startsWith("SetRate")) rates << call;
        EXPECT_EQ(rates, c.call.isEmpty() ? QStringList() : QStringList{c.call});
        if (c.resumed) {
            EXPECT_EQ(gPlayState, PlayPlaying);
            EXPECT_EQ(Dvd().RunState(), platform::kVidStateRunning);
        }
    }
    // Restores the global step for later tests.
    gSpeedStep = step;
}

// At 95 s of 3590: remaining is 3495 s, shown as 58:15. Total shows 59:50. Only the flag changes
// between the two ticks.
TEST_F(DvdPlayback, TheRemainingTimeCountsDownToZero) {
    ScriptedDisc hour;
    hour.titles = {{.seconds = 3600}};
    gTotalTimeFlag = kTimeRemaining;
    OpenMediaFile(Disc(hour));
    // Moves to 95 s and runs, so the next tick reads that time.
    SeekDvd(95);
    RunDvd();
    Tick();
    EXPECT_EQ(TimeText(), "1:35/58:15");
    gTotalTimeFlag = kTimeTotal;
    Tick();
    EXPECT_EQ(TimeText(), "1:35/59:50");
}

// Covers the disc submenu: title items, the six menu items, and a click on the disc's own menu
// picture.
TEST_F(DvdPlayback, TheDiscSubmenuPlaysTitlesAndShowsTheDiscsMenus) {
    OpenMediaFile(Disc(MenuDisc()));
    ZqMenu& m = rForm->PopupItems();
    // Builds the popup's items, which the reference taken above then reads.
    rForm->zqMenu_Click();
    ASSERT_TRUE(m.MyDiscFile.Exists(2));
    EXPECT_EQ(m.MyDiscFile(2).Caption(), "Title-2");
    // A title item during menu play starts the title at once; the mode
    // follows at the next tick.
    m.MyDiscFile(2).onClick();
    EXPECT_EQ(Dvd().TitleNow(), 2);
    EXPECT_EQ(gMediaName, "Title-2");
    // The item only asks the control. gOpenMode is left to the next tick.
    EXPECT_EQ(gOpenMode, OpenStandalone);
    Tick();
    EXPECT_EQ(gOpenMode, OpenSeekable);
    rForm->zqMenu_Click();
    EXPECT_TRUE(m.MyDiscFile(2).Checked());

    struct Item {
        Menu* item;
        QString call;
        bool menuPlay;  // the title or root menu: menu play afterwards
    };
    // Each item's expected ShowMenu number. Only the root and title menus put the player in menu
    // play.
    const Item items[] = {
        {&m.DVDMenuChapter, "ShowMenu 7", false}, {&m.DVDMenuSubTitle, "ShowMenu 4", false},
        {&m.DVDMenuAudio, "ShowMenu 5", false},   {&m.DVDMenuAngle, "ShowMenu 6", false},
        {&m.DVDMenuRoot, "ShowMenu 3", true},     {&m.DVDMenuTitle, "ShowMenu 2", true},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.call.toStdString());
        // Returns to title play of title 1 before each item, so every item starts from the same
        // state.
        PlayDvdTitle(1);
        Tick();
        ASSERT_EQ(gOpenMode, OpenSeekable);
        Dvd().ClearCalls();
        i.item->onClick();
        EXPECT_EQ(Calls(), QStringList{i.call});
        EXPECT_EQ(gOpenMode, i.menuPlay ? OpenStandalone : OpenSeekable);
        EXPECT_EQ(gMediaName, i.menuPlay ? "DVDFile" : "Title-1");
    }
    // A click on the menu's second button starts title 2.
    Tick();
    const QSize size = Dvd().Window()->size();
    ASSERT_GT(size.height(), 0);
    // Only a press is sent. The test expects this point of the scripted menu to hit button 2, and
    // the next tick to take title 2 into title play.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, size.height() * 3 / 4),
                      QPointF(10, size.height() * 3 / 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dvd().Window(), &press);
    Tick();
    EXPECT_EQ(gMediaName, "Title-2");
    EXPECT_EQ(gOpenMode, OpenSeekable);
}

// Another DVD reuses the host window. Closing the DVD stops and decomposes the control and clears
// every DVD global. Opening a plain file after a DVD unloads the host.
TEST_F(DvdPlayback, TheReleaseEmptiesEverythingAndANewDvdReusesTheHost) {
    const QString first = Disc(TwoTitles(), "one");
    const QString vob = GetFileFolder(first) + "VIDEO_TS.VOB";
    // Makes the VOB known to the simulated media, so its graph can be rendered.
    media_->AddFile(vob, {});
    OpenMediaFile(first);
    // Held weakly, so the test can tell whether the graph was destroyed when the next DVD opened.
    std::weak_ptr<platform::SimulatedGraph> firstVob;
    {
        const auto vobGraph = std::dynamic_pointer_cast<platform::SimulatedGraph>(gDvdVobGraph);
        ASSERT_TRUE(vobGraph);
        firstVob = vobGraph;
        // The graph of the VOB is rendered once the open is over, and never runs.
        EXPECT_TRUE(vobGraph->Path().isEmpty());
        // The render waits for posted events. Until then the graph's path is empty.
        QCoreApplication::processEvents();
        EXPECT_EQ(vobGraph->Path(), vob);
        EXPECT_EQ(vobGraph->RunState(), platform::FilterState::Stopped);
    }
    // Kept to show the second open keeps the same window.
    const Hwnd host = gDvdWnd;

    // Another DVD: the stop releases the first, the host stays in place.
    OpenMediaFile(Disc(MenuDisc(), "two"));
    EXPECT_EQ(gDvdWnd, host);
    EXPECT_EQ(gMediaName, "DVDFile");
    EXPECT_TRUE(firstVob.expired()) << "the first VOB graph is gone";
    EXPECT_TRUE(gDvdVobGraph);

    // Taken before the close, so its call log can be read after the player has dropped it.
    platform::ScriptedVidControl& control = Dvd();
    CloseMediaCommand();
    EXPECT_TRUE(control.Calls().contains("Stop"));
    // Decompose is the last call the control gets.
    EXPECT_EQ(control.Calls().last(), "Decompose");
    EXPECT_FALSE(gWebDvd);
    EXPECT_FALSE(gDvdVobGraph);
    EXPECT_TRUE(gDiscFileEntries.isEmpty());
    EXPECT_FALSE(mForm.IsLoaded());
    EXPECT_EQ(gDvdWnd, 0);
    EXPECT_EQ(gMediaKind, MediaNone);

    // A file after a DVD takes the host down.
    OpenMediaFile(first);
    ASSERT_TRUE(mForm.IsLoaded());
    OpenMediaFile(File("clip.mp4", 5));
    EXPECT_FALSE(mForm.IsLoaded());
    EXPECT_EQ(gDvdWnd, 0);
}

TEST_F(DvdPlayback, TheDvdPictureIsSavedFromTheRenderer) {
    // Lets the video window show during the open.
    gVideoHide = 0;
    ScriptedDisc d = TwoTitles();
    // A small picture, so the copy's size and its centre pixel (32, 24 of 64 × 48) can be checked
    // exactly.
    d.pictureSize = QSize(64, 48);
    d.titles[0].colour = QColor(10, 200, 30);
    OpenMediaFile(Disc(d));
    VForm& video = *vForm;
    video.PicCopy.SetAutoRedraw(true);
    CaptureDvdFrame();
    EXPECT_TRUE(gDvdRenderer);
    EXPECT_EQ(video.PicCopy.Width(), 64);
    EXPECT_EQ(video.PicCopy.Height(), 48);
    // The centre pixel carries title 1's scripted colour.
    EXPECT_EQ(video.PicCopy.Snapshot().pixelColor(32, 24), QColor(10, 200, 30));
    CloseMediaCommand();
    EXPECT_FALSE(gDvdRenderer);
}

TEST_F(DvdPlayback, ADvdInAnOpticalDriveOpensWithItsTitlesInTheSubmenu) {
    // As the disc shows its names: upper case, and the lower case Linux
    // shows for plain ISO 9660 names.
    for (const bool lower : {false, true}) {
        SCOPED_TRACE(lower);
        CloseMediaCommand();
        platform::ScopedDriveTable table;
        // Separate folders for the two passes, each mounted as the drive.
        const QString disc = dir_.path() + (lower ? "/lower" : "/upper");
        const QString folder = disc + (lower ? "/video_ts/" : "/VIDEO_TS/");
        QDir().mkpath(folder);
        // The four files the disc check looks for, in the case of the pass.
        for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            test::Put(folder + (lower ? QString::fromLatin1(name).toLower() : QString::fromLatin1(name)),
                      "x");
        const QString root = table.Mount(disc, platform::DRIVE_CDROM);
        test::Drain();  // its arrival, before start-up has finished
        // Registered under the mounted path, so the drive open finds the scripted disc at the
        // folder it resolves.
        dvd_->AddDisc(root + (lower ? "video_ts/" : "VIDEO_TS/"), TwoTitles());
        OpenCompactDisc(QStringLiteral("D:"));
        EXPECT_EQ(gMediaKind, MediaDvd);
        EXPECT_EQ(gMediaPath, root + (lower ? "video_ts/video_ts.ifo" : "VIDEO_TS/VIDEO_TS.IFO"));
        EXPECT_EQ(gMediaName, "Title-1");
        EXPECT_EQ(gOpenMode, OpenSeekable);
        EXPECT_TRUE(gDiscRoot.isEmpty()) << "a DVD is no disc list";
        ZqMenu& m = rForm->PopupItems();
        rForm->zqMenu_Click();
        ASSERT_TRUE(m.MyDisc(1).Visible());
        EXPECT_EQ(m.MyDisc(1).Caption(), "D:");
        EXPECT_TRUE(m.MyDisc(1).Checked()) << "the drive of the open DVD";
        ASSERT_TRUE(m.MyDiscFile.Exists(2));
        EXPECT_EQ(m.MyDiscFile(1).Caption(), "Title-1");
        EXPECT_EQ(m.MyDiscFile(2).Caption(), "Title-2");
        EXPECT_TRUE(m.MyDiscFile(1).Checked());
        // Play-all is shown checked but disabled while a DVD is open.
        EXPECT_TRUE(m.PlayAllFile.Checked());
        EXPECT_FALSE(m.PlayAllFile.Enabled());
        EXPECT_TRUE(m.DVDMenuRoot.Visible());
        m.MyDiscFile(2).onClick();
        EXPECT_EQ(gMediaName, "Title-2");
        // The disc leaving its drive closes the DVD.
        gStartupDone = 1;
        ASSERT_TRUE(table.Unmount(root));
        // The removal arrives asynchronously, so the test waits up to 20 s for the eject message.
        EXPECT_TRUE(
            test::WaitFor([this] { return Info() == QStringLiteral("光碟设备已弹出无法播放"); }, 20000));
        gStartupDone = 0;
        // The close left by the removal: no open mode, no host, no title items.
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_FALSE(mForm.IsLoaded());
        EXPECT_TRUE(gDiscFileEntries.isEmpty());
    }
}

}  // namespace
}  // namespace tolvanix
