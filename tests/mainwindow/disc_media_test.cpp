// A video CD in a folder drive on the real engine, as a user plays it: the
// drive in the disc submenu, the menu list first with play-all moving on,
// the number keys, previous and next, and the disc leaving its drive while
// an entry plays. Once in upper-case names, once in the lower-case names
// Linux shows for most plain ISO 9660 discs. And an audio CD, whose tracks
// stand in its drive's folder of track files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/disc_playback.h"
#include "core/open_road.h"
#include "core/prev_next.h"
#include "core/status_texts.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/popup_menu.h"
#include "platform/devices/devices.h"
#include "platform/media_test_util.h"
#include "platform/widget_events.h"
#include "support/test_env.h"

namespace tolvanix {
namespace {

using test::WaitFor;
constexpr int kGenerousMs = 20000;

class DiscMedia : public test::MainWindowTest {
  protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        gVideoHide = 1;  // the picture is not what these tests look at
    }
    void TearDown() override {
        CloseMediaAndVideo(CloseIdle);
        test::MainWindowTest::TearDown();
    }
    static std::vector<std::int16_t> Marked(platform::forms::ControlArray<Menu>& items) {
        std::vector<std::int16_t> out;
        for (std::int16_t i : items.Indices())
            if (items(i).Checked() && items(i).Visible()) out.push_back(i);
        return out;
    }
};

TEST_F(DiscMedia, AVideoCdPlaysItsMenuListThenTheEntriesChosen) {
    struct Case {
        const char* fixture;
        QString (*name)(const char*);
    };
    const Case cases[] = {
        {"vcd", [](const char* n) { return QString::fromLatin1(n); }},
        {"vcd_lower", [](const char* n) { return QString::fromLatin1(n).toLower(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        platform::ScopedDriveTable table;
        const QString root = table.Mount(test::FixturePath(c.fixture), platform::DRIVE_CDROM);
        rForm->zqMenu_Click();
        ZqMenu& m = rForm->PopupItems();
        ASSERT_TRUE(m.MyDisc(1).Visible());
        ASSERT_EQ(m.MyDisc(1).Caption(), QStringLiteral("D:"));
        m.MyDisc(1).PerformClick();

        // The menu list first, its first entry marked.
        EXPECT_EQ(gMediaName, c.name("ITEM0001.DAT"));
        EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusPlaying + c.name("ITEM0001.DAT"));
        EXPECT_EQ(gOpenMode, OpenSeekable);
        rForm->zqMenu_Click();
        EXPECT_EQ(Marked(m.MyMenuFile), std::vector<std::int16_t>{1});
        EXPECT_EQ(Marked(m.MyDisc), std::vector<std::int16_t>{1});

        // At its end play-all moves on, and after the last entry it ends.
        ASSERT_TRUE(WaitFor([&] { return gMediaName == c.name("ITEM0002.DAT"); }, kGenerousMs));
        EXPECT_EQ(gDiscMenuFileIndex, 2);
        rForm->zqMenu_Click();
        EXPECT_EQ(Marked(m.MyMenuFile), std::vector<std::int16_t>{2});
        ASSERT_TRUE(WaitFor([] { return gPlayState == PlayEnded; }, kGenerousMs));
        EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusEnded + c.name("ITEM0002.DAT"));

        // The number keys pick an entry of the disc-file list.
        DispatchKeyDown('2', 0);
        EXPECT_EQ(gMediaPath, root + c.name("MPEGAV/AVSEQ02.DAT"));
        EXPECT_EQ(gDiscFromMenuList, DiscListFiles);
        EXPECT_EQ(gOpenMode, OpenSeekable);
        rForm->zqMenu_Click();
        EXPECT_EQ(Marked(m.MyDiscFile), std::vector<std::int16_t>{2});
        EXPECT_TRUE(Marked(m.MyMenuFile).empty());
        PlayPrevious();
        EXPECT_EQ(gMediaName, c.name("AVSEQ01.DAT"));
        EXPECT_EQ(gDiscFileIndex, 1);
        PlayNext();
        EXPECT_EQ(gMediaName, c.name("AVSEQ02.DAT"));
        EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusPlaying + c.name("AVSEQ02.DAT"));

        // The disc leaves its drive while the entry plays.
        ASSERT_TRUE(table.Unmount(root));
        ASSERT_TRUE(
            WaitFor([] { return kForm->LabPlayInfo.Caption() == QStringLiteral("光碟设备已弹出无法播放"); },
                    kGenerousMs));
        EXPECT_TRUE(gDiscRoot.isEmpty());
        EXPECT_TRUE(gDiscFileEntries.isEmpty());
        EXPECT_TRUE(gDiscMenuEntries.isEmpty());
        EXPECT_EQ(gOpenMode, OpenNone);
    }
}

TEST_F(DiscMedia, AnAudioCdPlaysItsTracksFromItsDrive) {
    platform::CdToc toc;
    toc.tracks = {{1, true, 0, 150}, {2, true, 150, 150}, {3, false, 300, 7500}};
    toc.leadOut = 7800;
    // No drive of that name here: its second track has no source to play.
    const QString drive = QStringLiteral("/dev/sr21");
    const std::map<int, QString> sounds = {{1, test::FixturePath("clip.wav")}};
    platform::ScopedDriveTable table;
    QString root = table.InsertAudioCd(toc, drive, sounds);
    rForm->zqMenu_Click();
    ZqMenu& m = rForm->PopupItems();
    ASSERT_EQ(m.MyDisc(1).Caption(), QStringLiteral("Y:"));
    m.MyDisc(1).PerformClick();
    EXPECT_EQ(gDiscFilePattern, QStringLiteral("TRACK*.CDA"));
    EXPECT_TRUE(gDiscMenuPattern.isEmpty());
    EXPECT_EQ(gDiscFileEntries, QStringList({"Track01.cda", "Track02.cda"}));
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusPlaying + "Track01.cda");
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_NEAR(gDuration, 2000, 50) << "the track's sound";

    // The disc leaves while its track plays: the disc closes, its folder goes.
    ASSERT_TRUE(table.Unmount(root));
    ASSERT_TRUE(
        WaitFor([] { return kForm->LabPlayInfo.Caption() == QStringLiteral("光碟设备已弹出无法播放"); },
                kGenerousMs));
    EXPECT_TRUE(gDiscFileEntries.isEmpty());
    EXPECT_FALSE(QFile::exists(root + "Track01.cda"));

    // A track without a source fails, and so does a track file elsewhere.
    root = table.InsertAudioCd(toc, drive, sounds);
    OpenCompactDisc(QStringLiteral("Y:"));
    ASSERT_EQ(gDiscRoot, root);
    rForm->zqMenu_Click();
    m.MyDiscFile(2).PerformClick();
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusFailed + "Track02.cda");
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.path() + "/Track01.cda";
    ASSERT_TRUE(QFile::copy(root + "Track01.cda", copy));
    OpenMediaFile(copy);
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusFailed + "Track01.cda");
    EXPECT_EQ(gOpenMode, OpenNone);
}

}  // namespace
}  // namespace tolvanix
