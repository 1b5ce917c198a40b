// The player's DVD branch on the real DVD engine, over the DVD folders the
// fixtures make: title 1 plays in title play, the titles are the submenu's
// items, a title item, previous and next move between titles; the menu disc
// opens in menu play, a click on its second button starts title 2 and the
// title-menu command brings the menu back; damaged folders fail with
// "无法播放 " without holding the player up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <functional>

#include "core/disc_recognition.h"
#include "core/dvd_host.h"
#include "core/dvd_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "core/program_settings.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/main_form.h"
#include "mainwindow/popup_menu.h"
#include "platform/devices/devices.h"
#include "platform/media_test_util.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "support/failure_reports.h"
#include "support/forms.h"
#include "support/saved_picture.h"
#include "support/test_env.h"
#include "support/x11_child.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

constexpr int kGenerousMs = 20000;

QString DvdFixture(const char* disc) {
    return test::FixturePath(QStringLiteral("dvds/%1/VIDEO_TS/VIDEO_TS.IFO").arg(QString::fromLatin1(disc)));
}

class DvdMedia : public ::testing::Test {
  protected:
    void SetUp() override {
        Unload();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        (void)*kForm;
        gVideoHide = 0;
        ASSERT_TRUE(CheckEngine());
    }
    void TearDown() override {
        CloseMediaCommand();
        mForm.Unload();
        Unload();
    }
    static void Unload() {
        vForm.Unload();
        kForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static bool CheckEngine() { return platform::DvdEngineReady(); }
    static QString Info() { return kForm->LabPlayInfo.Caption(); }
    // The play tick as its timer fires it, with real time passing, until done.
    static bool TickUntil(const std::function<bool()>& done, int ms = kGenerousMs) {
        return test::WaitFor(
            [&] {
                if (kForm->TimerUpdatePlayInfo.Enabled()) kForm->TimerUpdatePlayInfo.Tick();
                return done();
            },
            ms);
    }
    static ZqMenu& PreparedMenu() {
        rForm->zqMenu_Click();
        return rForm->PopupItems();
    }
    // The disc's picture shows a menu button's yellow highlight at a point.
    static bool MenuHighlightAt(QPoint onDisc) {
        auto renderer = mForm->zqDVD().VideoRendererActive();
        if (!renderer || !*renderer) return false;
        const auto picture = (*renderer)->Capture();
        if (!picture || !picture->rect().contains(onDisc)) return false;
        const QColor c = picture->pixelColor(onDisc);
        return c.red() > 200 && c.green() > 200 && c.blue() < 60;
    }
    // A left click on the DVD picture at a point of the disc's 720 x 576
    // picture, which the window stretches over itself.
    static void ClickPicture(QPointF onDisc) {
        QWidget* window = mForm->zqDVD().Window();
        ASSERT_NE(window, nullptr);
        const QPointF at(onDisc.x() * window->width() / 720.0, onDisc.y() * window->height() / 576.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, window->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        }
    }
};

TEST_F(DvdMedia, TitlesPlayAndTheSubmenuListsThem) {
    OpenMediaFile(DvdFixture("titles"));
    ASSERT_EQ(Info(), "正在播放 Title-1");
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(gDuration, 4) << "14 s less 10";
    EXPECT_GT(gBaseRate, 0);
    EXPECT_TRUE(vForm->Visible());
    ZqMenu& m = PreparedMenu();
    ASSERT_TRUE(m.MyDiscFile.Exists(2));
    EXPECT_EQ(m.MyDiscFile(1).Caption(), "Title-1");
    EXPECT_EQ(m.MyDiscFile(2).Caption(), "Title-2");
    EXPECT_TRUE(m.MyDiscFile(1).Checked());
    EXPECT_TRUE(TickUntil([] { return gPosition >= 1; })) << "title 1 plays on";

    m.MyDiscFile(2).onClick();
    EXPECT_EQ(Info(), "正在播放 Title-2");
    EXPECT_EQ(GetDvdCurrentTitle(), 2);
    EXPECT_EQ(gDuration, 6);
    PlayPrevious();
    EXPECT_EQ(GetDvdCurrentTitle(), 1);
    EXPECT_EQ(gMediaName, "Title-1");
    PlayNext();
    EXPECT_EQ(GetDvdCurrentTitle(), 2);
    EXPECT_EQ(gMediaName, "Title-2");
    // At 10 s before its end the last title parks at the end.
    EXPECT_TRUE(TickUntil([] { return gPlayState == PlayEnded; }));
    EXPECT_EQ(Info(), "结束播放 Title-2");
}

// Ctrl+B while title 1 (solid red) plays saves the disc's own picture.
TEST_F(DvdMedia, CtrlBSavesTheTitlesPicture) {
    OpenMediaFile(DvdFixture("titles"));
    ASSERT_EQ(Info(), "正在播放 Title-1");
    ASSERT_TRUE(TickUntil([] { return gPosition >= 1; }));
    test::AnswerSaveDialog("dvd.BMP");
    test::Key(vForm->widget(), Qt::Key_B, Qt::ControlModifier);
    platform::forms::SetFileDialogScript({});
    const QImage saved = test::SavedPicture("dvd.BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(720, 576)) << "the disc's picture";
    const QColor centre = test::CentreColour(saved);
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 60) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 60) << centre.name().toStdString();
}

TEST_F(DvdMedia, TheMenuDiscShowsItsMenuAndItsButtonsStartTheTitles) {
    OpenMediaFile(DvdFixture("menu"));
    ASSERT_EQ(Info(), "正在播放 DVDFile");
    EXPECT_EQ(gOpenMode, OpenStandalone);
    // Once the menu shows with its first button highlighted, its second
    // button starts title 2.
    ASSERT_TRUE(test::WaitFor([] { return MenuHighlightAt({220, 290}); }, kGenerousMs));
    ClickPicture({500, 290});
    EXPECT_TRUE(TickUntil([] { return gOpenMode == OpenSeekable; }));
    EXPECT_EQ(gMediaName, "Title-2");
    // The title-menu command brings the menu back.
    PreparedMenu().DVDMenuTitle.onClick();
    EXPECT_EQ(gMediaName, "DVDFile");
    EXPECT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(Info(), "正在播放 DVDFile");
}

TEST_F(DvdMedia, ADvdInAnOpticalDriveOpensThroughTheDvdEngine) {
    platform::ScopedDriveTable table;
    const QString root =
        table.Mount(GetFileFolder(GetFileFolder(DvdFixture("titles")).chopped(1)), platform::DRIVE_CDROM);
    OpenCompactDisc(QStringLiteral("D:"));
    EXPECT_EQ(gMediaPath, root + "VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(Info(), "正在播放 Title-1");
    ZqMenu& m = PreparedMenu();
    EXPECT_TRUE(m.MyDisc(1).Checked());
    ASSERT_TRUE(m.MyDiscFile.Exists(2));
    EXPECT_EQ(m.MyDiscFile(2).Caption(), "Title-2");
    m.MyDiscFile(2).onClick();
    EXPECT_EQ(GetDvdCurrentTitle(), 2);
}

TEST_F(DvdMedia, ADiscOfNinetyNineShortTitlesShowsItsMenu) {
    OpenMediaFile(DvdFixture("many"));
    ASSERT_EQ(gDiscFileEntries.size(), 99);
    EXPECT_EQ(gDiscFileEntries.last(), "Title-99");
    // Titles of 1 s get no time: the title menu shows instead.
    EXPECT_TRUE(TickUntil([] { return gMediaName == QLatin1String("DVDFile"); }));
    EXPECT_EQ(gOpenMode, OpenStandalone);
}

TEST_F(DvdMedia, DamagedFoldersFailAndReadableOnesPlay) {
    // A folder that cannot be opened is logged as a failed open.
    test::ExpectedFailures failures;
    // The titles disc with an empty VIDEO_TS.VOB: refused before the engine
    // is asked.
    QTemporaryDir copy;
    const QString folder = copy.path() + "/VIDEO_TS/";
    QDir().mkpath(folder);
    for (const QString& name : QDir(GetFileFolder(DvdFixture("titles"))).entryList(QDir::Files))
        QFile::copy(GetFileFolder(DvdFixture("titles")) + name, folder + name);
    QFile(folder + "VIDEO_TS.VOB").resize(0);
    struct Case {
        QString path;
        QString status;
    };
    const Case cases[] = {
        {folder + "VIDEO_TS.IFO", "无法播放 VIDEO_TS.IFO"},
        {DvdFixture("bad/empty_vob"), "无法播放 VIDEO_TS.IFO"},
        {DvdFixture("bad/no_vob"), "无法播放 VIDEO_TS.IFO"},
        {DvdFixture("bad/damaged_both"), "无法播放 VIDEO_TS.IFO"},
        {DvdFixture("bad/truncated_ifo"), "无法播放 VIDEO_TS.IFO"},
        {DvdFixture("bad/no_titles"), "无法播放 VIDEO_TS.IFO"},
        // What is readable plays: the backup of a damaged IFO, the start of
        // a cut title.
        {DvdFixture("bad/damaged_ifo"), "正在播放 Title-1"},
        {DvdFixture("bad/truncated_vob"), "正在播放 Title-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CloseMediaCommand();
        OpenMediaFile(c.path);
        EXPECT_EQ(Info(), c.status);
        EXPECT_EQ(gOpenMode, c.status.startsWith(u"无法") ? OpenNone : OpenSeekable);
        EXPECT_TRUE(kForm->TimerUpdatePlayInfo.Enabled());
    }
}

// --- on a real X server -------------------------------------------------------

constexpr char kX11ChildVariable[] = "TOLVANIX_DVD_X11_CHILD";

bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 24;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

// What the screen shows at the DVD host's centre and a few pixels inside
// each of its corners.
struct HostPixels {
    QColor centre;
    std::array<QColor, 4> corners;
};

HostPixels ScreenOverTheHost() {
    QWidget* host = mForm->widget();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QPoint origin = host->mapToGlobal(QPoint(0, 0));
    const int right = host->width() - 4;
    const int bottom = host->height() - 4;
    const auto at = [&](int x, int y) { return shot.pixelColor(origin + QPoint(x, y)); };
    return {at(host->width() / 2, host->height() / 2),
            {at(3, 3), at(right, 3), at(3, bottom), at(right, bottom)}};
}

// On the screen the host shows the disc's picture alone, up to its corners:
// no other window of the video window covers any part of it, while the menu
// disc's still menu (dark grey round its buttons) and while a title (solid
// red) plays. The menu comes first: what a window left over it would show is
// what was there before, so the title after it shows that too.
class DvdX11Child : public DvdMedia {};

TEST_F(DvdX11Child, NothingButThePictureShowsInTheHost) {
    if (!test::RunsAsX11Child(kX11ChildVariable))
        GTEST_SKIP() << "runs only under Xvfb, started by DvdDesktop";
    struct Step {
        const char* disc;
        QColor picture;  // the picture's colour at the host's centre
    };
    for (const Step& step : {Step{"menu", QColor(48, 48, 48)}, Step{"titles", QColor(255, 0, 0)}}) {
        SCOPED_TRACE(step.disc);
        OpenMediaFile(DvdFixture(step.disc));
        ASSERT_TRUE(vForm->Visible());
        ASSERT_TRUE(
            test::WaitFor([&] { return Near(ScreenOverTheHost().centre, step.picture); }, kGenerousMs))
            << ScreenOverTheHost().centre.name().toStdString();
        // Whatever else the player would draw comes by its next ticks and
        // the events they post.
        ASSERT_TRUE(test::WaitForPlayTicks(2));
        ASSERT_TRUE(test::WaitForPostedEvents());
        const HostPixels pixels = ScreenOverTheHost();
        for (std::size_t i = 0; i < pixels.corners.size(); ++i)
            EXPECT_TRUE(Near(pixels.corners[i], step.picture))
                << "corner " << i << " shows " << pixels.corners[i].name().toStdString();
    }
}

TEST(DvdDesktop, NothingButThePictureShowsInTheHostOnARealXServer) {
    if (test::RunsAsX11Child(kX11ChildVariable)) GTEST_SKIP() << "the parent case";
    test::RunX11Child(kX11ChildVariable, QStringLiteral("DvdX11Child.*"), 1);
}

}  // namespace
}  // namespace tolvanix
