// The DVD host form on the scripted navigator: where it sits and how it is
// sized, its window procedure, and the control's mouse and keys (the drag
// band, the control bar's band, double click, the pop-up menu and the key
// tables). The control reports the mouse in twips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "core/dvd_fixture.h"
#include "core/program_settings.h"
#include "dialogs/regist_form.h"
#include "mainwindow/popup_menu.h"
#include "mainwindow/window_procs.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "videowindow/video_fixture.h"

namespace tolvanix {
namespace {

namespace win = platform;

// Each test starts with a two-title DVD opened through OpenMediaFile and the video window shown,
// so the host form and its control exist before any test body runs.
class DvdHost : public test::DvdFixture {
  protected:
    // gVideoHide is cleared before the open so the video window comes up; the two asserts stop a
    // test at once when the first title or the window did not appear.
    void SetUp() override {
        DvdFixture::SetUp();
        gVideoHide = 0;
        OpenMediaFile(Disc(TwoTitles()));
        ASSERT_EQ(gMediaName, "Title-1");
        ASSERT_TRUE(vForm->Visible());
    }
    // Undoes the globals the tests change (hover setting, dialog handle, full screen) before the
    // base tear-down, so none of them reaches a later test.
    void TearDown() override {
        gShowCtlBarOnHover = 0;
        gDialogWnd = 0;
        gFullScreen = 0;
        DvdFixture::TearDown();
    }
    // Events fires the control's mouse handlers directly, with positions in twips; Window is the
    // widget that real Qt events go to, with positions in pixels.
    const platform::VidControlEvents& Events() const { return Dvd().Events(); }
    QWidget* Window() const { return Dvd().Window(); }
};

TEST_F(DvdHost, SitsInThePictureAndFollowsItsSize) {
    QWidget* host = mForm->widget();
    EXPECT_FALSE(host->isWindow()) << "never a window of its own";
    EXPECT_EQ(host->parentWidget(), vForm->PicVideo.widget());
    EXPECT_TRUE(host->isVisible());
    // The host's window procedure is replaced by DvdWndProc, and the replaced one is kept in
    // gDvdOldWndProc so that messages it does not handle can be passed on.
    EXPECT_EQ(win::GetWindowProc(gDvdWnd), win::WndProcIdOf(DvdWndProc));
    EXPECT_NE(gDvdOldWndProc, 0);
    EXPECT_TRUE(win::AcceptsFiles(gDvdWnd));
    // Only the first three navigator calls are checked, in order; later calls may follow them.
    const QStringList calls = Calls();
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(0, 3), QStringList({"View DVD:", "ColorKey 0", "DisplaySize 0"}));

    VForm& video = *vForm;
    // After the resize events run, the host must match the picture box's new size, and the
    // control's window must fill it from its top-left corner.
    video.SetWidth(video.Width() + 1500);
    video.SetHeight(video.Height() + 750);
    QApplication::processEvents();
    EXPECT_EQ(host->size(), video.PicVideo.widget()->size());
    EXPECT_EQ(Window()->geometry(), QRect(QPoint(0, 0), video.PicVideo.widget()->size()));
}

TEST_F(DvdHost, ItsWindowProcedureOpensDroppedFiles) {
    const QString clip = File("dropped.mp4", 5);
    // The recorder watches the old procedure: a drop handled by the host must not also be passed
    // on to it.
    test::Recorder passedOn(gDvdOldWndProc);
    EXPECT_EQ(win::SendMessage(gDvdWnd, win::WM_DROPFILES, win::MakeDrop({clip}), 0), 0);
    EXPECT_FALSE(passedOn.Saw(win::WM_DROPFILES));
    EXPECT_EQ(gMediaKind, MediaFile);
    EXPECT_EQ(gMediaPath, clip);
    EXPECT_FALSE(mForm.IsLoaded()) << "a file takes the host down";
}

TEST_F(DvdHost, ThePointerShowsTheControlBarInItsBand) {
    VForm& video = *vForm;
    // band is the first pixel row of the control bar. The cases multiply it by 15 because the
    // control reports twips, 15 to a pixel.
    const float band = video.ScaleHeight() - video.PicBoxCtlBar.Height();  // pixels
    struct Case {
        std::int16_t setting;
        float yTwips;
        bool shown;
    };
    // Twips become whole pixels by dropping the fraction. band*15-1 is the last twip of the row
    // above the band, so it stays outside; (band+3)*15+14.9 is still inside pixel row band+3.
    const Case cases[] = {
        {1, band * 15, true},
        {1, band * 15 - 1, false},  // whole pixels: still the pixel above the band
        {1, (band + 3) * 15 + 14.9f, true},
        {1, 0, false},
        {0, band * 15, false},  // the setting off changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yTwips);
        // Each case starts with the bar hidden and its hide timer off, so both states show only
        // what this one move did.
        video.PicBoxCtlBar.SetVisible(false);
        video.TimerHidevFormCtlBar.SetEnabled(false);
        gShowCtlBarOnHover = c.setting;
        Events().mouseMove(0, 0, 300, c.yTwips);
        EXPECT_EQ(video.PicBoxCtlBar.Visible(), c.shown);
        EXPECT_EQ(video.TimerHidevFormCtlBar.Enabled(), c.shown);
    }
    // From the window itself, in pixels: the bar's band shows it.
    gShowCtlBarOnHover = 1;
    // A real move, already in pixels, so y equals band with no conversion.
    test::Mouse(Window(), QEvent::MouseMove, {20, static_cast<int>(band)}, Qt::NoButton);
    EXPECT_TRUE(video.PicBoxCtlBar.Visible());
}

TEST_F(DvdHost, ALeftPressInTheTopBandDragsTheVideoWindow) {
    struct Case {
        const char* mode;
        std::int16_t button;
        float yTwips;
        bool drags;
    };
    // The top band is the first 25 pixel rows: 24*15+14 twips is the last twip of row 24 and
    // drags, while 25*15 is row 25 and does not. Mode "N" never drags, and button 3 is left and
    // right held together.
    const Case cases[] = {
        {"Y", 1, 24 * 15 + 14, true}, {"S", 1, 0, true},        {"Y", 1, 25 * 15, false},
        {"N", 1, 10 * 15, false},     {"Y", 3, 10 * 15, false},  // left with right is no left press
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.button << " " << c.yTwips);
        gVideoShowMode = c.mode;
        // A drag shows up as WM_NCLBUTTONDOWN passed on to the video window's old procedure.
        test::Recorder passedOn(gVideoOldWndProc);
        // The main window is made active first, so that the video window being active afterwards
        // proves the press activated it.
        win::SetActiveWindow(kForm->hWnd());
        Events().mouseDown(c.button, 0, 100, c.yTwips);
        Events().mouseUp(c.button, 0, 100, c.yTwips);
        EXPECT_EQ(passedOn.Saw(win::WM_NCLBUTTONDOWN), c.drags);
        EXPECT_EQ(win::GetActiveWindow(), vForm->hWnd()) << "every press activates the video window";
    }
    gVideoShowMode = kShowNormal;
}

TEST_F(DvdHost, TheRightButtonPreparesThePopUpMenuAndShowsIt) {
    // The press prepares it: the titles and the DVD commands are in it.
    Events().mouseDown(2, 0, 100, 100);
    ZqMenu& m = rForm->PopupItems();
    EXPECT_TRUE(m.DVDMenuTitle.Visible());
    ASSERT_TRUE(m.MyDiscFile.Exists(2));
    // Title-1 is playing, so the first title entry is the one checked.
    EXPECT_TRUE(m.MyDiscFile(1).Checked());
    // The release pops it up at the pointer; choosing Title-2 plays it.
    QString popped;
    // While the pop-up is up, its own event loop runs inside the click. The 10 ms timer records
    // the pop-up's name and closes it, so that test::Click can return.
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) return;
        popped = popup->objectName();
        popup->close();
    });
    chooser.start();
    test::Click(Window(), {30, 30}, Qt::RightButton);
    chooser.stop();
    EXPECT_EQ(popped, "zqMenu");
    // The entry's click handler is called directly, as if it had been chosen from the open menu.
    m.MyDiscFile(2).onClick();
    EXPECT_EQ(gMediaName, "Title-2");
}

TEST_F(DvdHost, DoubleClickActivatesTheMainWindowOrTheVideoWindow) {
    for (const std::int16_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        gDblClickActivatesMain = flag;
        // The window the double click should activate is made inactive first, so every case shows
        // a change.
        win::SetActiveWindow(flag == 1 ? vForm->hWnd() : kForm->hWnd());
        test::DoubleClick(Window(), {40, 100});
        EXPECT_EQ(win::GetActiveWindow(), flag == 1 ? kForm->hWnd() : vForm->hWnd());
    }
    // Puts the setting back to 1 for later tests.
    gDblClickActivatesMain = 1;
}

TEST_F(DvdHost, KeysGoToTheKeyTables) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        bool dialogUp;
        std::function<bool()> happened;
    };
    // The cases run in order and share state: the second Ctrl+F undoes the first, and Alt+K
    // returns to Title-1 after Alt+N; the later cases expect that state.
    const Case cases[] = {
        {"Ctrl+F goes full screen", Qt::Key_F, Qt::ControlModifier, false, [] { return gFullScreen == 1; }},
        {"Ctrl+F back", Qt::Key_F, Qt::ControlModifier, false, [] { return gFullScreen == 0; }},
        {"Alt+N plays the next title", Qt::Key_N, Qt::AltModifier, false,
         [] { return gMediaName == QLatin1String("Title-2"); }},
        {"Alt+K the previous one", Qt::Key_K, Qt::AltModifier, false,
         [] { return gMediaName == QLatin1String("Title-1"); }},
        {"nothing while a dialog is up", Qt::Key_N, Qt::AltModifier, true,
         [] { return gMediaName == QLatin1String("Title-1"); }},
        {"Ctrl+Shift is in no table", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false,
         [] { return gFullScreen == 0; }},
        {"a plain digit chooses no DVD title", Qt::Key_2, Qt::NoModifier, false,
         [] { return gMediaName == QLatin1String("Title-1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The main window's handle in gDialogWnd stands for an open dialog. It is cleared right
        // after the key, so the following cases see no dialog.
        gDialogWnd = c.dialogUp ? kForm->hWnd() : 0;
        test::Key(Window(), c.key, c.mods);
        gDialogWnd = 0;
        EXPECT_TRUE(c.happened());
    }
}

}  // namespace
}  // namespace tolvanix
