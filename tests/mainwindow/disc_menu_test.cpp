// The disc submenu of the pop-up menu: the optical drives under their
// captions, the states of play-all and the entry lists for no disc, a disc
// and a DVD, their clicks, and a disc that leaves its drive while an entry
// plays.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/component_readiness.h"
#include "core/disc_playback.h"
#include "core/dvd_playback.h"
#include "core/open_road.h"
#include "core/status_texts.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/popup_menu.h"
#include "platform/devices/devices.h"
#include "platform/widget_events.h"
#include "support/failure_reports.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::DRIVE_CDROM;
using platform::DRIVE_REMOVABLE;
using platform::forms::ControlArray;

class DiscMenu : public test::MainWindowTest {
  protected:
    static ZqMenu& Items() { return rForm->PopupItems(); }
    static void Prepare() { rForm->zqMenu_Click(); }

    // The captions of the array's visible items.
    static QStringList Shown(ControlArray<Menu>& items) {
        QStringList out;
        for (std::int16_t i : items.Indices())
            if (items(i).Visible()) out << items(i).Caption();
        return out;
    }
    // The indexes of the array's marked items.
    static std::vector<std::int16_t> Marked(ControlArray<Menu>& items) {
        std::vector<std::int16_t> out;
        for (std::int16_t i : items.Indices())
            if (items(i).Checked()) out.push_back(i);
        return out;
    }
    static bool DvdItemsShown() {
        ZqMenu& m = Items();
        return m.DVDMenuRoot.Visible() && m.DVDMenuTitle.Visible() && m.DVDMenuChapter.Visible() &&
               m.DVDMenuSubTitle.Visible() && m.DVDMenuAudio.Visible() && m.DVDMenuAngle.Visible();
    }
    static bool AnyDvdItemShown() {
        ZqMenu& m = Items();
        return m.DVDMenuRoot.Visible() || m.DVDMenuTitle.Visible() || m.DVDMenuChapter.Visible() ||
               m.DVDMenuSubTitle.Visible() || m.DVDMenuAudio.Visible() || m.DVDMenuAngle.Visible();
    }

    // A video CD's folder: two files in MPEGAV, two in SEGMENT (one byte
    // each: the engine refuses them, which is all these tests need).
    QString VideoCd() {
        const QString root = disc_.path() + "/";
        for (const char* f :
             {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "SEGMENT/ITEM0001.DAT", "SEGMENT/ITEM0002.DAT"}) {
            QDir().mkpath(GetFileFolder(root + f));
            test::Put(root + f, "x");
        }
        return root;
    }

    QTemporaryDir disc_;
};

TEST_F(DiscMenu, WithNothingOpenOnlyTheDrivesShow) {
    platform::ScopedDriveTable table;
    Prepare();
    ZqMenu& m = Items();
    EXPECT_TRUE(Shown(m.MyDisc).isEmpty()) << "no optical drive, no drive item";
    EXPECT_FALSE(m.JG131.Visible());
    EXPECT_FALSE(m.PlayAllFile.Visible());
    EXPECT_FALSE(m.JG132.Visible());
    EXPECT_TRUE(Shown(m.MyDiscFile).isEmpty());
    EXPECT_FALSE(m.JG133.Visible());
    EXPECT_TRUE(Shown(m.MyMenuFile).isEmpty());
    EXPECT_FALSE(m.JG134.Visible());
    EXPECT_FALSE(AnyDvdItemShown());

    // Optical drives with and without a disc, in the order of their
    // captions; other drives are not offered.
    QTemporaryDir stick;
    table.AddEmptyOpticalDrive(QStringLiteral("/dev/sr2"));
    table.Mount(stick.path(), DRIVE_REMOVABLE);
    table.Mount(disc_.path(), DRIVE_CDROM, QStringLiteral("/dev/sr0"));
    table.AddEmptyOpticalDrive(QStringLiteral("/dev/sr30"));  // beyond "Z:"
    Prepare();
    EXPECT_EQ(Shown(m.MyDisc), QStringList({"D:", "F:"}));
    EXPECT_TRUE(Marked(m.MyDisc).empty());
    // The drive keeps its caption when its disc leaves and when it comes back.
    table.Unmount(disc_.path());
    Prepare();
    EXPECT_EQ(Shown(m.MyDisc), QStringList({"D:", "F:"}));
    table.Mount(disc_.path(), DRIVE_CDROM, QStringLiteral("/dev/sr0"));
    Prepare();
    EXPECT_EQ(Shown(m.MyDisc), QStringList({"D:", "F:"}));
    EXPECT_FALSE(m.PlayAllFile.Visible());
}

TEST_F(DiscMenu, AnOpenDiscShowsItsListsAndMarksItsEntry) {
    platform::ScopedDriveTable table;
    const QString root = table.Mount(VideoCd(), DRIVE_CDROM);
    Prepare();
    ZqMenu& m = Items();
    ASSERT_EQ(Shown(m.MyDisc), QStringList({"D:"}));
    m.MyDisc(1).PerformClick();
    ASSERT_EQ(gDiscRoot, root);
    // The folder stands for an ISO 9660 disc, which lists by name.
    EXPECT_EQ(gDiscMenuEntries, QStringList({"ITEM0001.DAT", "ITEM0002.DAT"}));
    EXPECT_EQ(gMediaPath, root + "SEGMENT/ITEM0001.DAT");

    Prepare();
    EXPECT_EQ(Marked(m.MyDisc), std::vector<std::int16_t>{1});
    EXPECT_TRUE(m.JG131.Visible());
    EXPECT_TRUE(m.PlayAllFile.Visible());
    EXPECT_TRUE(m.PlayAllFile.Checked());
    EXPECT_TRUE(m.PlayAllFile.Enabled());
    EXPECT_TRUE(m.JG132.Visible());
    EXPECT_EQ(Shown(m.MyDiscFile), QStringList({"AVSEQ01.DAT", "AVSEQ02.DAT"}));
    EXPECT_TRUE(Marked(m.MyDiscFile).empty()) << "the entry comes from the menu list";
    EXPECT_TRUE(m.JG133.Visible());
    EXPECT_EQ(Shown(m.MyMenuFile), QStringList({"ITEM0001.DAT", "ITEM0002.DAT"}));
    EXPECT_EQ(Marked(m.MyMenuFile), std::vector<std::int16_t>{1});
    EXPECT_FALSE(m.JG134.Visible());
    EXPECT_FALSE(AnyDvdItemShown());

    // An entry of the other list.
    m.MyDiscFile(2).PerformClick();
    EXPECT_EQ(gDiscFromMenuList, DiscListFiles);
    EXPECT_EQ(gDiscFileIndex, 2);
    EXPECT_EQ(gMediaPath, root + "MPEGAV/AVSEQ02.DAT");
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusFailed + "AVSEQ02.DAT");
    Prepare();
    EXPECT_EQ(Marked(m.MyDiscFile), std::vector<std::int16_t>{2});
    EXPECT_TRUE(Marked(m.MyMenuFile).empty());
    m.MyMenuFile(2).PerformClick();
    EXPECT_EQ(gDiscFromMenuList, DiscListMenu);
    EXPECT_EQ(gDiscMenuFileIndex, 2);
    EXPECT_EQ(gMediaPath, root + "SEGMENT/ITEM0002.DAT");

    // Play-all turns off and on again.
    m.PlayAllFile.PerformClick();
    EXPECT_EQ(gCdPlayAll, 0);
    Prepare();
    EXPECT_FALSE(m.PlayAllFile.Checked());
    m.PlayAllFile.PerformClick();
    EXPECT_EQ(gCdPlayAll, 1);

    // The lists live with the disc, not with the menu's form.
    rForm.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Prepare();
    EXPECT_EQ(Shown(Items().MyDiscFile), QStringList({"AVSEQ01.DAT", "AVSEQ02.DAT"}));
    EXPECT_EQ(Marked(Items().MyMenuFile), std::vector<std::int16_t>{2});

    // Closed, the disc part goes.
    CloseMediaCommand();
    Prepare();
    EXPECT_FALSE(Items().PlayAllFile.Visible());
    EXPECT_TRUE(Shown(Items().MyDiscFile).isEmpty());
    EXPECT_TRUE(Shown(Items().MyMenuFile).isEmpty());
    EXPECT_TRUE(Marked(Items().MyDisc).empty());
}

TEST_F(DiscMenu, AnOpenDvdListsItsTitles) {
    // The DVD is open in the play state only, with no engine behind it: the
    // calls to its control fail, and each failure is logged.
    test::ExpectedFailures failures;
    platform::ScopedDriveTable table;
    const QString root = table.Mount(disc_.path(), DRIVE_CDROM);
    for (const std::int16_t mode : {OpenSeekable, OpenStandalone}) {
        SCOPED_TRACE(mode);
        Opened(MediaDvd, mode, PlayPlaying, root + "VIDEO_TS/VIDEO_TS.IFO");
        gDiscFileEntries = QStringList({"Title-1", "Title-2"});
        Prepare();
        ZqMenu& m = Items();
        EXPECT_EQ(Marked(m.MyDisc), std::vector<std::int16_t>{1}) << "the drive of the open DVD";
        EXPECT_TRUE(m.PlayAllFile.Visible());
        EXPECT_TRUE(m.PlayAllFile.Checked());
        EXPECT_FALSE(m.PlayAllFile.Enabled());
        EXPECT_EQ(Shown(m.MyDiscFile), QStringList({"Title-1", "Title-2"}));
        const std::int32_t current = mode == OpenSeekable ? GetDvdCurrentTitle() : 0;
        std::vector<std::int16_t> expected;
        if (current == 1 || current == 2) expected.push_back(static_cast<std::int16_t>(current));
        EXPECT_EQ(Marked(m.MyDiscFile), expected);
        EXPECT_TRUE(Shown(m.MyMenuFile).isEmpty());
        EXPECT_TRUE(m.JG133.Visible());
        EXPECT_TRUE(DvdItemsShown());
    }
    // A DVD that failed to open shows no disc part.
    gOpenMode = OpenNone;
    Prepare();
    EXPECT_FALSE(Items().PlayAllFile.Visible());
    EXPECT_FALSE(AnyDvdItemShown());
    gDiscFileEntries.clear();
}

TEST_F(DiscMenu, ADiscLeavingItsDriveClosesIt) {
    platform::ScopedDriveTable table;
    const QString root = table.Mount(VideoCd(), DRIVE_CDROM);
    test::Drain();  // the arrival, with auto-play off
    ASSERT_EQ(gMediaKind, MediaNone);
    OpenCompactDisc(QStringLiteral("D:"));
    ASSERT_EQ(gMediaKind, MediaDisc);
    table.Unmount(root);
    test::Drain();
    // Also with its entry failed to open (a playing one: the media test).
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), QStringLiteral("光碟设备已弹出无法播放"));
    EXPECT_EQ(gOpenMode, OpenNone);
}

TEST_F(DiscMenu, ADiscArrivingIsOpenedWhenTheSettingSaysSo) {
    platform::ScopedDriveTable table;
    gAutoPlayDisc = 1;
    const QString root = table.Mount(VideoCd(), DRIVE_CDROM);
    test::Drain();
    EXPECT_EQ(gMediaKind, MediaDisc);
    EXPECT_EQ(gDiscRoot, root);
    gAutoPlayDisc = 0;
}

}  // namespace
}  // namespace tolvanix
