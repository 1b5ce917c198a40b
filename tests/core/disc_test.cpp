// Discs on the simulated engine: which layout a folder drive is recognised
// as, the two entry lists and the first entry, the four disc ticks with
// play-all, loop and failed entries, stopping an entry and closing the
// disc, and the bounds a disc's contents cannot cross.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/component_readiness.h"
#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/play_tick.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/status_texts.h"
#include "core/transport.h"
#include "mainwindow/main_form.h"
#include "platform/devices/devices.h"
#include "play_fixture.h"
#include "support/failure_reports.h"

namespace tolvanix {
namespace {

using platform::SimulatedFile;

class Disc : public test::PlayFixture {
  protected:
    // The disc and its lists are gone, the list choice and index back at
    // their start.
    static void ExpectDiscEnded() {
        EXPECT_TRUE(gDiscRoot.isEmpty());
        EXPECT_TRUE(gDiscFilePattern.isEmpty());
        EXPECT_TRUE(gDiscMenuPattern.isEmpty());
        EXPECT_TRUE(gDiscFileEntries.isEmpty());
        EXPECT_TRUE(gDiscMenuEntries.isEmpty());
        EXPECT_EQ(gDiscFromMenuList, DiscListMenu);
        EXPECT_EQ(gDiscFileIndex, 1);
    }
    void TearDown() override {
        CloseMediaAndVideo(CloseIdle);
        gDiscFileExt.clear();
        gDiscFilePrefix.clear();
        gDiscFileDir.clear();
        gDiscMenuExt.clear();
        gDiscMenuPrefix.clear();
        gDiscMenuDir.clear();
        gTotalTimeFlag.clear();
        test::PlayFixture::TearDown();
    }

    // A disc folder holding the files (relative names), each playing as
    // the engine is told; answers its root with "/".
    QString MakeDisc(const QString& name, const QStringList& files, SimulatedFile file = {}) {
        const QString root = dir_.path() + "/" + name + "/";
        for (const QString& f : files) {
            const QString path = root + f;
            QDir().mkpath(GetFileFolder(path));
            test::Put(path, "x");
            media_->AddFile(path, file);
        }
        QDir().mkpath(root);
        return root;
    }
    void SetFile(const QString& path, SimulatedFile file) { media_->AddFile(path, std::move(file)); }
};

TEST_F(Disc, EachLayoutOpensItsListsAndPlaysItsFirstEntry) {
    struct Case {
        const char* what;
        QStringList files;
        bool custom;  // the custom layout of the settings is set
        const char* filePattern;
        const char* menuPattern;
        QStringList fileEntries;
        const char* first;  // the entry that plays first
        std::int16_t fromMenu;
    };
    const Case cases[] = {
        {"video CD with a menu",
         {"MPEGAV/AVSEQ01.DAT", "SEGMENT/ITEM0001.DAT"},
         false,
         "MPEGAV/*.DAT",
         "SEGMENT/ITEM*.DAT",
         {"AVSEQ01.DAT"},
         "ITEM0001.DAT",
         DiscListMenu},
        {"video CD in lower case",
         {"mpegav/avseq01.dat", "segment/item0001.dat"},
         false,
         "mpegav/*.DAT",
         "segment/ITEM*.DAT",
         {"avseq01.dat"},
         "item0001.dat",
         DiscListMenu},
        {"video CD without a menu",
         {"MPEGAV/AVSEQ01.DAT"},
         false,
         "MPEGAV/*.DAT",
         "",
         {"AVSEQ01.DAT"},
         "AVSEQ01.DAT",
         DiscListFiles},
        {"video CD wins over a DVD folder",
         {"MPEGAV/AVSEQ01.DAT", "VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.VOB"},
         false,
         "MPEGAV/*.DAT",
         "",
         {"AVSEQ01.DAT"},
         "AVSEQ01.DAT",
         DiscListFiles},
        {"audio CD wins over a DVD folder",
         {"Track01.cda", "VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.VOB"},
         false,
         "TRACK*.CDA",
         "",
         {"Track01.cda"},
         "Track01.cda",
         DiscListFiles},
        {"a video CD gets the custom menu list",
         {"MPEGAV/AVSEQ01.DAT", "Menu/M1.MP4"},
         true,
         "MPEGAV/*.DAT",
         "Menu/M*.MP4",
         {"AVSEQ01.DAT"},
         "M1.MP4",
         DiscListMenu},
        {"the custom layout with its menu",
         {"Movies/clip1.mp4", "Menu/M1.MP4"},
         true,
         "Movies/CLIP*.MP4",
         "Menu/M*.MP4",
         {"clip1.mp4"},
         "M1.MP4",
         DiscListMenu},
        {"a DVD without its VOB falls to the custom layout",
         {"VIDEO_TS/VIDEO_TS.IFO", "MOVIES/CLIP1.MP4"},
         true,
         "MOVIES/CLIP*.MP4",
         "",
         {"CLIP1.MP4"},
         "CLIP1.MP4",
         DiscListFiles},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.custom) {
            SaveMySetting(kSectionMyDisc, "FileExte", "MP4");
            SaveMySetting(kSectionMyDisc, "FilePref", "CLIP");
            SaveMySetting(kSectionMyDisc, "FilePath", "MOVIES");
            SaveMySetting(kSectionMyDisc, "MenuExte", "MP4");
            SaveMySetting(kSectionMyDisc, "MenuPref", "M");
            SaveMySetting(kSectionMyDisc, "MenuPath", "MENU");
        } else {
            SaveMySetting(kSectionMyDisc, "FileExte", "");
            SaveMySetting(kSectionMyDisc, "MenuExte", "");
        }
        LoadMySet();
        const QString root = MakeDisc(QString::number(++n), c.files);
        OpenCompactDisc(root);
        EXPECT_EQ(gMediaKind, MediaDisc);
        EXPECT_EQ(gDiscRoot, root);
        EXPECT_EQ(gDiscFilePattern, c.filePattern);
        EXPECT_EQ(gDiscMenuPattern, c.menuPattern);
        EXPECT_EQ(gDiscFileEntries, c.fileEntries);
        EXPECT_EQ(gDiscFromMenuList, c.fromMenu);
        EXPECT_EQ(gMediaName, c.first);
        EXPECT_TRUE(QFile::exists(gMediaPath)) << gMediaPath.toStdString();
        EXPECT_EQ(Info(), kStatusPlaying + c.first);
        EXPECT_EQ(gCdPlayAll, 1);
        EXPECT_EQ(gDiscFileIndex, 1);
        EXPECT_EQ(gDiscMenuFileIndex, 1);
        EXPECT_TRUE(Ticking());
    }
}

TEST_F(Disc, WhatMatchesNoLayoutLeavesEverythingAsItWas) {
    gDiscFileExt.clear();  // no custom layout: its files alone never match
    const QString playing = File("clip.mp4", 5);
    OpenMediaFile(playing);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    const QString cases[] = {
        MakeDisc("a", {"Movies/CLIP1.MP4"}),
        MakeDisc("b", {"VIDEO_TS/VIDEO_TS.VOB"}),  // a DVD needs both of its files
        MakeDisc("c", {"MPEGAV/readme.txt", "track01.wav"}),
        MakeDisc("d", {}),
        dir_.path() + "/no/such/disc/",
        QString(),
    };
    for (const QString& root : cases) {
        SCOPED_TRACE(root.toStdString());
        OpenCompactDisc(root);
        EXPECT_EQ(gMediaKind, MediaFile);
        EXPECT_EQ(gMediaPath, playing);
        EXPECT_EQ(Info(), kStatusPlaying + QStringLiteral("clip.mp4"));
        EXPECT_TRUE(gDiscRoot.isEmpty());
    }
}

TEST_F(Disc, ADvdFolderGoesToTheDvdEngine) {
    // Without a DVD control the open fails, and says so in the log.
    test::ExpectedFailures failures;
    const QString root =
        MakeDisc("dvd", {"video_ts/video_ts.ifo", "video_ts/video_ts.vob", "Movies/CLIP1.MP4"});
    SaveMySetting(kSectionMyDisc, "FileExte", "MP4");
    SaveMySetting(kSectionMyDisc, "FilePath", "MOVIES");
    LoadMySet();
    OpenCompactDisc(root);
    // Never the custom layout, and the disc lists stay empty.
    EXPECT_NE(gMediaKind, MediaDisc);
    EXPECT_TRUE(gDiscRoot.isEmpty());
    if (!CheckMSVidControl()) {
        EXPECT_EQ(Info(), QStringLiteral("无法构建MSVidWebDVD"));
    } else {
        EXPECT_EQ(gMediaKind, MediaDvd);
        EXPECT_EQ(gMediaPath, root + "video_ts/video_ts.ifo") << "the names as the disc has them";
    }
}

TEST_F(Disc, OpeningADiscLeavesPlayListModeAndShowsTheDriveFirst) {
    const QString a = File("a.mp4", 5);
    SetPlayList({a});
    SetListPlayMode();
    kForm->ListJustFile.SetItemData(0, 1);
    OpenMediaByKind(a);
    QStringList seen;
    kForm->LabPlayInfo.onChange = [&] { seen << kForm->LabPlayInfo.Caption(); };
    platform::ScopedDriveTable table;
    const QString root = table.Mount(MakeDisc("vcd", {"MPEGAV/AVSEQ01.DAT"}), platform::DRIVE_CDROM);
    OpenCompactDisc(QStringLiteral("D:"));
    kForm->LabPlayInfo.onChange = nullptr;
    EXPECT_EQ(gDiscRoot, root);
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(kForm->ListJustFile.ItemData(0), 0);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("正在检查光驱 D:"));
    EXPECT_EQ(seen[seen.size() - 2], kStatusLoading + "AVSEQ01.DAT");
    EXPECT_EQ(seen.last(), kStatusPlaying + "AVSEQ01.DAT");
    // A root that an arrival names shows its drive's caption too.
    seen.clear();
    kForm->LabPlayInfo.onChange = [&] { seen << kForm->LabPlayInfo.Caption(); };
    OpenCompactDisc(root);
    kForm->LabPlayInfo.onChange = nullptr;
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[0], QStringLiteral("正在检查光驱 D:"));
    // A drive without a disc, or one that is no optical drive, opens nothing.
    CloseMediaCommand();
    table.Unmount(root);
    OpenCompactDisc(QStringLiteral("D:"));
    OpenCompactDisc(QStringLiteral("E:"));
    EXPECT_EQ(gMediaKind, MediaNone);
}

// --- the ticks ------------------------------------------------------------------

// A video CD whose menu list and disc-file list hold three entries each,
// playing for the seconds given.
class DiscTicks : public Disc {
  protected:
    void Open(double seconds = 5) {
        SimulatedFile f;
        f.duration = seconds;
        root_ = MakeDisc("vcd",
                         {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/AVSEQ03.DAT",
                          "SEGMENT/ITEM0001.DAT", "SEGMENT/ITEM0002.DAT", "SEGMENT/ITEM0003.DAT"},
                         f);
        OpenCompactDisc(root_);
        ASSERT_EQ(gMediaKind, MediaDisc);
    }
    // Plays entry k of the list as the submenu's click does.
    void Choose(std::int16_t list, std::int16_t k) {
        gDiscFromMenuList = list;
        StopDiscFile();
        PlayDiscFile(list, k);
        (list == DiscListMenu ? gDiscMenuFileIndex : gDiscFileIndex) = k;
    }
    // Entry k of the list; the entries stand in the order the folder
    // lists them, which is not the order of their names.
    static QString Name(std::int16_t list, int k) {
        return (list == DiscListMenu ? gDiscMenuEntries : gDiscFileEntries).at(k - 1);
    }
    static std::int16_t Index(std::int16_t list) {
        return list == DiscListMenu ? gDiscMenuFileIndex : gDiscFileIndex;
    }
    QString root_;
};

constexpr std::int16_t kLists[] = {DiscListMenu, DiscListFiles};

TEST_F(DiscTicks, PlayAllWalksItsOwnListToTheEnd) {
    for (const std::int16_t list : kLists) {
        SCOPED_TRACE(list);
        Open();
        Choose(list, 1);
        Play(5200);
        EXPECT_EQ(gMediaName, Name(list, 2));
        EXPECT_EQ(Index(list), 2);
        EXPECT_EQ(gDiscFromMenuList, list) << "never into the other list";
        Play(5200);
        EXPECT_EQ(gMediaName, Name(list, 3));
        // The last entry ends without loop.
        Play(5200);
        EXPECT_EQ(gMediaName, Name(list, 3));
        EXPECT_EQ(gPlayState, PlayEnded);
        EXPECT_EQ(Info(), kStatusEnded + Name(list, 3));
        EXPECT_EQ(Marker(), static_cast<float>(gPartEnd));
        // Moving the marker back left of the range end resumes it.
        SetPlayPosMarker(1500);
        MoveGraphTo(2.5);
        Tick();
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(Info(), kStatusPlaying + Name(list, 3));
        // With loop on, the end of the last entry starts entry 1.
        gLoopPlay = 1;
        Play(5200);
        EXPECT_EQ(gMediaName, Name(list, 1));
        EXPECT_EQ(Index(list), 1);
        gLoopPlay = 0;
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(DiscTicks, WithoutPlayAllAnEntryEndsOrLoopsButNeverMovesOn) {
    for (const std::int16_t list : kLists) {
        SCOPED_TRACE(list);
        Open();
        Choose(list, 1);
        gCdPlayAll = 0;
        Play(5200);
        EXPECT_EQ(gMediaName, Name(list, 1));
        EXPECT_EQ(gPlayState, PlayEnded);
        EXPECT_EQ(Info(), kStatusEnded + Name(list, 1));
        Play(1000);
        EXPECT_EQ(gPlayState, PlayEnded) << "the ended entry stays parked";
        // Loop restarts the same entry from the range start.
        gLoopPlay = 1;
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 1));
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_LT(GraphSeconds(), 0.5);
        // Play-all turned on while a middle entry has ended: the next tick
        // starts the following one.
        gLoopPlay = 0;
        Play(5200);
        ASSERT_EQ(gPlayState, PlayEnded);
        gCdPlayAll = 1;
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 2));
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(DiscTicks, FailedAndStandaloneEntries) {
    for (const std::int16_t list : kLists) {
        SCOPED_TRACE(list);
        Open();
        SimulatedFile broken;
        broken.openFails = true;
        SimulatedFile shortOne;
        shortOne.duration = 1.0;  // stand-alone
        const QString folder = root_ + (list == DiscListMenu ? "SEGMENT/" : "MPEGAV/");
        SetFile(folder + Name(list, 1), broken);
        SetFile(folder + Name(list, 2), shortOne);
        SetFile(folder + Name(list, 3), broken);

        // Play-all off: the failed look stays, the entry is not tried again.
        gCdPlayAll = 0;
        Choose(list, 1);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(Info(), kStatusFailed + Name(list, 1));
        const int made = media_->GraphsMade();
        Play(1000);
        EXPECT_EQ(TimeText(), QStringLiteral("0:00/0:00"));
        EXPECT_EQ(Button(), QStringLiteral("||"));
        EXPECT_EQ(Marker(), static_cast<float>(gPartStart));
        EXPECT_EQ(media_->GraphsMade(), made);

        // Play-all on: a failed entry is skipped at the next tick, the
        // stand-alone one too; the failed last one without loop rests.
        gCdPlayAll = 1;
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 2));
        EXPECT_EQ(gOpenMode, OpenStandalone);
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 3));
        EXPECT_EQ(gOpenMode, OpenNone);
        Play(1000);
        EXPECT_EQ(gMediaName, Name(list, 3));
        EXPECT_EQ(Info(), kStatusFailed + Name(list, 3));
        EXPECT_EQ(Button(), QStringLiteral("||"));
        // With loop on it goes round to entry 1.
        gLoopPlay = 1;
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 1));
        gLoopPlay = 0;
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(DiscTicks, AOneEntryListLoopsWhenItPlaysAndRestsWhenItFailed) {
    SimulatedFile f;
    f.duration = 3;
    root_ = MakeDisc("one", {"MPEGAV/AVSEQ01.DAT"}, f);
    OpenCompactDisc(root_);
    ASSERT_EQ(gDiscFromMenuList, DiscListFiles);
    gLoopPlay = 1;
    const int made = media_->GraphsMade();
    Play(3200);
    EXPECT_GT(media_->GraphsMade(), made) << "opened again";
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(gDiscFileIndex, 1);

    SimulatedFile broken;
    broken.openFails = true;
    SetFile(root_ + "MPEGAV/AVSEQ01.DAT", broken);
    Choose(DiscListFiles, 1);
    const int failedAt = media_->GraphsMade();
    Play(1000);
    EXPECT_EQ(media_->GraphsMade(), failedAt) << "a failed single entry is not retried";
    EXPECT_EQ(Info(), kStatusFailed + QStringLiteral("AVSEQ01.DAT"));
}

TEST_F(DiscTicks, NothingChangesWhileTheMarkerIsDragged) {
    Open(3);
    gBarDragging = -1;
    Play(4000);
    EXPECT_EQ(gMediaName, Name(DiscListMenu, 1));
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Marker(), 0.0f) << "the marker is not moved either";
    gBarDragging = 0;
    Tick();
    EXPECT_EQ(gMediaName, Name(DiscListMenu, 2));
}

TEST_F(DiscTicks, TheRangeHoldsAndTheRemainingTimeCountsWholeSeconds) {
    Open(125);  // 2:05
    gCdPlayAll = 0;
    gTotalTimeFlag = kTimeRemaining;
    MoveGraphTo(59.9);
    Tick();
    EXPECT_EQ(TimeText(), QStringLiteral("0:59/1:06"));
    // Below the range start the position goes back to it.
    gPartStart = 1500;
    Tick();
    EXPECT_EQ(Marker(), 1500.0f);
    EXPECT_NEAR(GraphSeconds(), 62.5, 0.01);
}

TEST_F(DiscTicks, StoppingAnEntryKeepsTheDiscAndClosingEndsIt) {
    Open();
    Play(1000);
    const std::int32_t position = gPosition;
    StopDiscFile();
    EXPECT_EQ(gMediaKind, MediaDisc);
    EXPECT_EQ(TimeText(), QString());
    EXPECT_EQ(Button(), QStringLiteral(">"));
    EXPECT_EQ(gPosition, position);
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_TRUE(gMediaPath.isEmpty());
    EXPECT_FALSE(Ticking());
    EXPECT_EQ(gDiscMenuEntries.size(), 3);
    EXPECT_EQ(DiscEntryPath(DiscListFiles, 3), root_ + "MPEGAV/" + gDiscFileEntries.at(2));
    EXPECT_EQ(DiscEntryPath(DiscListFiles, 4), QString());
    EXPECT_EQ(DiscEntryPath(DiscListMenu, 0), QString());

    gCdPlayAll = 0;
    gDiscFromMenuList = DiscListFiles;
    gDiscFileIndex = 2;
    StopCurrentMedia();
    EXPECT_EQ(gMediaKind, MediaNone);
    ExpectDiscEnded();
    EXPECT_EQ(gCdPlayAll, 1);
}

// Stand-alone media cannot seek, so restoring an entry opens it again: as a
// disc entry, with its disc and its lists as they were.
TEST_F(DiscTicks, RestoreOpensAStandaloneEntryAgainInItsList) {
    for (const std::int16_t list : kLists) {
        SCOPED_TRACE(list);
        Open();
        SimulatedFile shortOne;
        shortOne.duration = 1.0;
        const QString folder = root_ + (list == DiscListMenu ? "SEGMENT/" : "MPEGAV/");
        SetFile(folder + Name(list, 2), shortOne);
        Choose(list, 2);
        ASSERT_EQ(gOpenMode, OpenStandalone);
        ASSERT_GT(gPlayState, 0);
        const QStringList files = gDiscFileEntries, menus = gDiscMenuEntries;
        const int made = media_->GraphsMade();
        kForm->LabPlayInfo.SetCaption("-");
        RestorePlayStart();
        EXPECT_EQ(media_->GraphsMade(), made + 1) << "opened again";
        EXPECT_EQ(media_->LiveGraphs().size(), 1u) << "the old graph released";
        EXPECT_EQ(gMediaKind, MediaDisc);
        EXPECT_EQ(gMediaPath, folder + Name(list, 2));
        EXPECT_EQ(gOpenMode, OpenStandalone);
        EXPECT_EQ(Info(), kStatusStandalone + Name(list, 2));
        EXPECT_EQ(gDiscRoot, root_);
        EXPECT_EQ(gDiscFileEntries, files);
        EXPECT_EQ(gDiscMenuEntries, menus);
        EXPECT_EQ(gDiscFromMenuList, list);
        EXPECT_EQ(Index(list), 2);
        EXPECT_TRUE(Ticking());
        // It stays in its list: the next tick after its end moves on.
        Tick();
        EXPECT_EQ(gMediaName, Name(list, 3));
        EXPECT_EQ(Index(list), 3);
        CloseMediaAndVideo(CloseIdle);
    }
}

// Right after an entry failed to open nothing is open (open mode 0): the
// user's close stops no engine and leaves the disc with its lists, while
// the stop before a new open closes the disc.
TEST_F(DiscTicks, AfterAFailedEntryCloseKeepsTheDiscAndStopEndsIt) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "StopCurrentMedia" : "CloseMedia(CloseIdle)");
        Open();
        SimulatedFile broken;
        broken.openFails = true;
        SetFile(root_ + "MPEGAV/" + Name(DiscListFiles, 2), broken);
        Choose(DiscListFiles, 2);
        ASSERT_EQ(gOpenMode, OpenNone);
        ASSERT_EQ(gMediaKind, MediaDisc);
        const QStringList files = gDiscFileEntries, menus = gDiscMenuEntries;
        const QString filePattern = gDiscFilePattern, menuPattern = gDiscMenuPattern;
        stop ? StopCurrentMedia() : CloseMedia(CloseIdle);
        EXPECT_EQ(gMediaKind, MediaNone);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_FALSE(Ticking());
        if (stop) {
            ExpectDiscEnded();
        } else {
            EXPECT_EQ(Info(), gIdleInfoText);
            EXPECT_EQ(gDiscRoot, root_);
            EXPECT_EQ(gDiscFilePattern, filePattern);
            EXPECT_EQ(gDiscMenuPattern, menuPattern);
            EXPECT_EQ(gDiscFileEntries, files);
            EXPECT_EQ(gDiscMenuEntries, menus);
            EXPECT_EQ(gDiscFromMenuList, DiscListFiles);
            EXPECT_EQ(gDiscFileIndex, 2);
        }
        EXPECT_TRUE(media_->LiveGraphs().empty());
        CloseMediaAndVideo(CloseIdle);
        StopCurrentMedia();
    }
}

// The main window's close releases a playing entry's graph and leaves its
// disc as it is, where every other stop closes the disc as well.
TEST_F(DiscTicks, TheMainWindowsCloseReleasesAnEntrysGraphAndLeavesItsDisc) {
    Open();
    Play(1000);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    const QStringList files = gDiscFileEntries, menus = gDiscMenuEntries;
    ExitPlayer();
    EXPECT_TRUE(media_->LiveGraphs().empty());
    EXPECT_EQ(gDiscRoot, root_);
    EXPECT_EQ(gDiscFileEntries, files);
    EXPECT_EQ(gDiscMenuEntries, menus);
    CloseCompactDisc();
}

// --- bounds -----------------------------------------------------------------------

TEST_F(Disc, AnEntryLinkedOffTheDiscIsNotOpened) {
    const QString outside = File("outside.mp4", 5);
    const QString root = MakeDisc("vcd", {"MPEGAV/AVSEQ02.DAT"});
    ASSERT_TRUE(QFile::link(outside, root + "MPEGAV/AVSEQ01.DAT"));
    OpenCompactDisc(root);
    ASSERT_EQ(gDiscFileEntries.size(), 2);
    const std::int16_t linked = gDiscFileEntries.indexOf("AVSEQ01.DAT") + 1;
    StopDiscFile();
    PlayDiscFile(DiscListFiles, linked);
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_EQ(Info(), kStatusFailed + QStringLiteral("AVSEQ01.DAT"));
    EXPECT_TRUE(Ticking());
    // A link that stays on the disc plays.
    QFile::remove(root + "MPEGAV/AVSEQ01.DAT");
    ASSERT_TRUE(QFile::link(root + "MPEGAV/AVSEQ02.DAT", root + "MPEGAV/AVSEQ01.DAT"));
    SetFile(root + "MPEGAV/AVSEQ01.DAT", {});
    StopDiscFile();
    PlayDiscFile(DiscListFiles, linked);
    EXPECT_EQ(gOpenMode, OpenSeekable);
}

TEST_F(Disc, AListStopsAtItsSixteenBitLimit) {
    const QString root = MakeDisc("big", {});
    QDir().mkpath(root + "MPEGAV");
    const QByteArray folder = QFile::encodeName(root + "MPEGAV/");
    for (int i = 0; i < 40000; ++i) {
        const QByteArray path = folder + QByteArray::number(i) + ".DAT";
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    OpenCompactDisc(root);
    EXPECT_EQ(gMediaKind, MediaDisc);
    // The first names of the folder, in its own order, unsorted.
    const QStringList listed = QDir(root + "MPEGAV").entryList(QDir::Files, QDir::Unsorted);
    ASSERT_EQ(listed.size(), 40000);
    EXPECT_EQ(gDiscFileEntries, listed.mid(0, kMaxDiscEntries));
    // Its entries are empty files: the first fails and the disc stays open.
    EXPECT_EQ(Info(), kStatusFailed + gDiscFileEntries.first());
    EXPECT_EQ(DiscEntryPath(DiscListFiles, kMaxDiscEntries), root + "MPEGAV/" + gDiscFileEntries.last());
}

}  // namespace
}  // namespace tolvanix
