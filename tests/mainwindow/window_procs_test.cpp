// The other window procedures: the play-list rows as the list's panel draws
// them, the Flash player window, the DVD host, the dialogs' text boxes and
// the hook of the open dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "core/status_texts.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/controls.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "support/test_files.h"
#include "videowindow/video_fixture.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using namespace platform;

// Uses the main-window fixture unchanged; each test below swaps in a procedure and puts the old
// one back.
class WindowProcs : public test::MainWindowTest {};

TEST_F(WindowProcs, PlayListRowsHighlightedAndMarked) {
    KForm& form = *kForm;
    ListBox& list = form.ListJustFile;
    // Owner-drawn fixed rows, so the list's panel procedure paints each row and the colours below
    // come from it.
    list.SetOwnerDrawFixed(true);
    list.Move(0, 0, 3000, 1200);
    form.PicPlayList.SetVisible(true);
    list.SetVisible(true);
    list.Clear();
    for (const char* row : {"1. first.avi", "2. second.avi", "3. third.avi"})
        list.AddItem(QString::fromUtf8(row));
    // Item data 1 marks the playing row; that row's text is drawn red rather than blue.
    list.SetItemData(1, 1);  // the playing row
    list.SetListIndex(0);
    // Grabs the list and returns one row's background, sampled 3 pixels from the right at the
    // row's middle height. It also counts strongly red and strongly blue pixels in the left half,
    // where the text lies.
    const auto rowPixels = [&](int row) {
        QImage shot = list.widget()->grab().toImage();
        // Row i spans y from i*h to (i+1)*h. With h = 16, row 1 covers 16 to 31 and its background
        // is sampled at y = 24.
        const int h = static_cast<int>(SendMessage(list.hWnd(), LB_GETITEMHEIGHT, 0, 0));
        struct {
            QColor background;
            int red = 0, blue = 0;
        } out;
        out.background = shot.pixelColor(shot.width() - 3, row * h + h / 2);
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 0; x < shot.width() / 2; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++out.red;
                if (c.blue() > 200 && c.green() < 80 && c.red() < 80) ++out.blue;
            }
        return out;
    };
    // With tracking off, the selected row gets the highlight background.
    gListTracking = kFalse;
    auto r0 = rowPixels(0), r1 = rowPixels(1), r2 = rowPixels(2);
    EXPECT_EQ(r0.background, QColor(192, 255, 255)) << "the selected row";
    EXPECT_EQ(r1.background, QColor(255, 192, 255));
    EXPECT_EQ(r2.background, QColor(255, 192, 255));
    EXPECT_GT(r0.blue, 0);
    EXPECT_EQ(r0.red, 0);
    EXPECT_GT(r1.red, 0) << "the playing row in red";
    EXPECT_EQ(r1.blue, 0);
    EXPECT_GT(r2.blue, 0);
    // Moving the selection moves the highlight: row 2 gains it and row 0 loses it.
    list.SetListIndex(2);
    EXPECT_EQ(rowPixels(2).background, QColor(192, 255, 255));
    EXPECT_EQ(rowPixels(0).background, QColor(255, 192, 255));
    // While the user moves over the list, only the row with the focus shows
    // it, not the selected one.
    list.widget()->clearFocus();
    gListTracking = kTrue;
    EXPECT_EQ(rowPixels(2).background, QColor(255, 192, 255));
    // Tracking is switched back off so later tests start from the selection-driven drawing.
    gListTracking = kFalse;
}

TEST_F(WindowProcs, TheDialogsTextBoxesSelectAllAndTakeNoPaste) {
    forms::Form dialog(QStringLiteral("testDialog"));
    dialog.Load();
    forms::TextBox box(&dialog, QStringLiteral("Text1"));
    box.SetText(QStringLiteral("C:/some words here"));
    dialog.Show();
    // The clipboard holds known text so a paste can be spotted.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Without the procedure a paste lands: the test would see it.
    box.SetSelStart(0);
    box.SetSelLength(0);
    SendMessage(box.hWnd(), WM_PASTE, 0, 0);
    EXPECT_TRUE(box.Text().startsWith("pasted"));
    box.SetText(QStringLiteral("C:/some words here"));

    // The old procedure is kept in gTextOldWndProc so TextBoxWndProc can pass other messages on to
    // it, and so it can be restored at the end.
    gTextOldWndProc = SetWindowProc(box.hWnd(), TextBoxWndProc);
    // The same paste that landed above is now swallowed, leaving the text unchanged.
    SendMessage(box.hWnd(), WM_PASTE, 0, 0);
    EXPECT_EQ(box.Text(), "C:/some words here");
    // A double click inside the text selects all of it, slash and spaces included, not one word.
    test::DoubleClick(box.widget(), {30, 5});
    EXPECT_EQ(box.SelText(), "C:/some words here");
    // The old procedure is restored before the dialog unloads.
    SetWindowProcId(box.hWnd(), gTextOldWndProc);
    dialog.Unload();
}

TEST_F(WindowProcs, TheDvdHostOpensWhatIsDroppedOnIt) {
    QTemporaryDir dir;
    // A real file on disk, so that opening the drop has something to open.
    const QString clip = test::MakeFile(dir.path(), "drop.mp3");
    QWidget host;
    const Hwnd h = HandleOf(&host);
    gDvdOldWndProc = SetWindowProc(h, DvdWndProc);
    const int before = OpenDropCount();
    // The drop is handled here and returns 0; the dropped path becomes gMediaPath.
    EXPECT_EQ(SendMessage(h, WM_DROPFILES, MakeDrop({clip}), 0), 0);
    EXPECT_EQ(gMediaPath, clip) << "the dropped file was opened";
    EXPECT_TRUE(kForm->LabPlayInfo.Caption().endsWith("drop.mp3"));
    // The drop count returns to its starting value, which shows the drop was finished.
    EXPECT_EQ(OpenDropCount(), before) << "the drop is finished";
    SetWindowProcId(h, gDvdOldWndProc);
}

TEST_F(WindowProcs, TheFlashWindowTakesAltKeysDoubleClicksAndTheRightButton) {
    QWidget player;
    player.show();
    const Hwnd h = HandleOf(&player);
    gFlashOldWndProc = SetWindowProc(h, FlashWndProc);

    {
        // The right button prepares the pop-up menu on rForm; neither
        // press nor release goes further.
        test::Recorder passedOn(gFlashOldWndProc);
        EXPECT_FALSE(rForm.IsLoaded());
        EXPECT_EQ(SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 5)), 0);
        // The right press loads rForm without showing it.
        EXPECT_TRUE(rForm.IsLoaded());
        EXPECT_FALSE(rForm->Visible());
        EXPECT_FALSE(passedOn.Saw(WM_RBUTTONDOWN));
    }

    // A double click activates the main window when the setting asks for
    // it, and stops there; without the setting it goes on.
    const Hwnd main = kForm->hWnd();
    // Flag 1 must restore and activate the main window and swallow the click. Flag 0 must leave it
    // minimised and pass the click on.
    for (const std::int16_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        test::Recorder passedOn(gFlashOldWndProc);
        gDblClickActivatesMain = flag;
        // Minimising first lets IsIconic show whether the double click reached the main window.
        kForm->SetWindowState(forms::vbMinimized);
        SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(5, 5));
        EXPECT_EQ(IsIconic(main), flag == 0);
        EXPECT_EQ(passedOn.Saw(WM_LBUTTONDBLCLK), flag == 0);
        if (flag == 1) {
            EXPECT_EQ(GetActiveWindow(), main);
        }
        kForm->SetWindowState(forms::vbNormal);
    }
    // The setting is cleared so later tests see its default.
    gDblClickActivatesMain = 0;

    // Alt with a key: a real keystroke goes to the Alt table and stops here.
    EXPECT_EQ(SendMessage(h, WM_SYSKEYDOWN, 'X', 0), 0);
    EXPECT_TRUE(kForm.IsLoaded()) << "lParam 0 is no keystroke";
    // In a Win32 key message the low word of lParam is the repeat count, so 1 marks a real
    // keystroke.
    EXPECT_EQ(SendMessage(h, WM_SYSKEYDOWN, 'X', 1), 0);
    EXPECT_FALSE(kForm.IsLoaded()) << "Alt+X ended the player";
    // The old procedure is put back so the widget's later messages take their normal path.
    SetWindowProcId(h, gFlashOldWndProc);
}

// The player window fills PicVideo: its pointer heights are the video
// window's pixels, measured as the picture's own rules measure them.
TEST_F(WindowProcs, TheFlashWindowShowsTheBarInItsBandAndDragsFromTheTop) {
    VForm& video = *vForm;
    video.Show();
    video.Move(video.Left(), video.Top(), 640 * 15, 480 * 15);
    QWidget player(video.PicVideo.widget());
    // The player covers PicVideo exactly, so its y values are the video window's pixels.
    player.setGeometry(QRect(QPoint(0, 0), video.PicVideo.widget()->size()));
    player.show();
    const Hwnd h = HandleOf(&player);
    gFlashOldWndProc = SetWindowProc(h, FlashWndProc);
    // The band is the height above the control bar. A move at or below it may show the bar.
    const int band = static_cast<int>(video.ScaleHeight() - video.PicBoxCtlBar.Height());
    // Leaves room for the smaller y values used below.
    ASSERT_GT(band, 400);

    struct Move {
        std::int16_t hover;
        std::int16_t mode;
        int y;
        bool shown;
    };
    // Only hover enabled with a seekable open shows the bar, and only from the band downward: y =
    // band shows it, band - 1 does not.
    const Move moves[] = {
        {1, OpenSeekable, band, true},       {1, OpenSeekable, band - 1, false},
        {1, OpenSeekable, band + 10, true},  {1, OpenSeekable, 100, false},
        {0, OpenSeekable, band + 10, false}, {1, OpenStandalone, band + 10, false},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.y);
        // The bar and its hide timer are reset before each move, so what is seen comes from this
        // move alone.
        video.PicBoxCtlBar.SetVisible(false);
        video.TimerHidevFormCtlBar.SetEnabled(false);
        gShowCtlBarOnHover = m.hover;
        gOpenMode = m.mode;
        test::Recorder passedOn(gFlashOldWndProc);
        SendMessage(h, WM_MOUSEMOVE, 0, MakeLParam(30, m.y));
        EXPECT_EQ(video.PicBoxCtlBar.Visible(), m.shown);
        EXPECT_EQ(video.TimerHidevFormCtlBar.Enabled(), m.shown);
        // Every move is passed on, whether or not the bar appears.
        EXPECT_TRUE(passedOn.Saw(WM_MOUSEMOVE));
    }
    // Above the band the bar goes again.
    gShowCtlBarOnHover = 1;
    gOpenMode = OpenSeekable;
    SendMessage(h, WM_MOUSEMOVE, 0, MakeLParam(30, band + 10));
    SendMessage(h, WM_MOUSEMOVE, 0, MakeLParam(30, 200));
    EXPECT_FALSE(video.PicBoxCtlBar.Visible());
    EXPECT_FALSE(video.TimerHidevFormCtlBar.Enabled());

    // A left press in the top 24 pixels moves the window in the frame
    // modes without a title bar; the press always goes on.
    struct Press {
        const char* mode;
        int y;
        bool moves;
    };
    // With mode Y or S, a press at y = 24 or y = 0 starts a move, while y = 25 or y = 300 does
    // not. Mode N never moves.
    for (const Press& p : {Press{"Y", 24, true}, Press{"S", 0, true}, Press{"Y", 25, false},
                           Press{"S", 300, false}, Press{"N", 10, false}}) {
        SCOPED_TRACE(p.y);
        gVideoShowMode = p.mode;
        test::Recorder formPassedOn(gVideoOldWndProc);
        test::Recorder passedOn(gFlashOldWndProc);
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(30, p.y));
        // The move shows up as WM_NCLBUTTONDOWN reaching the video form's saved procedure.
        EXPECT_EQ(formPassedOn.Saw(WM_NCLBUTTONDOWN), p.moves) << p.mode;
        EXPECT_TRUE(passedOn.Saw(WM_LBUTTONDOWN)) << p.mode;
    }
    SetWindowProcId(h, gFlashOldWndProc);
    // Globals go back to their defaults. gVideoCloseStops is held at 0 while the form unloads and
    // then set back to 1.
    gOpenMode = OpenNone;
    gShowCtlBarOnHover = 0;
    gVideoCloseStops = 0;
    vForm.Unload();
    gVideoCloseStops = 1;
}

TEST_F(WindowProcs, TheOpenDialogHookRecordsTheDialogAndNamesItsButton) {
    struct Case {
        std::int16_t kind;
        // An empty caption means the accept button keeps the toolkit's label.
        QString caption;  // empty: the dialog's own
    };
    const Case cases[] = {{DialogOpen, {}},
                          {DialogImport, QStringLiteral("导入(&L)")},
                          {DialogInsert, QStringLiteral("插入(&S)")},
                          {DialogAppend, QStringLiteral("添加(&A)")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gOpenDialogKind = c.kind;
        // Cleared so that a nonzero handle afterwards proves the hook recorded it.
        gCommonDialogWnd = 0;
        forms::FileDialogRequest request;
        request.title = QStringLiteral("打开文件");
        // Started false so that the check below shows the hook turns centring on.
        request.centre = false;
        HookOpenDialog(request);
        EXPECT_TRUE(request.centre);
        QString accept;
        Hwnd recorded = 0, active = 0;
        // Runs while the dialog is open: it captures the button label and both handles, then
        // rejects the dialog to close it.
        forms::SetFileDialogScript([&](QFileDialog* d) {
            accept = d->labelText(QFileDialog::Accept);
            recorded = gCommonDialogWnd;
            active = forms::ActiveFileDialog();
            d->reject();
        });
        forms::ShowOpenFileDialog(request);
        // The script is cleared so later dialogs are not driven by it.
        forms::SetFileDialogScript({});
        EXPECT_NE(recorded, 0);
        // The recorded handle must be the dialog actually shown.
        EXPECT_EQ(recorded, active);
        if (c.caption.isEmpty())
            EXPECT_EQ(accept, QFileDialog().labelText(QFileDialog::Accept)) << "the toolkit's own";
        else
            EXPECT_EQ(accept, c.caption);
    }
    // Put back to the plain open kind for later tests.
    gOpenDialogKind = DialogOpen;
}

}  // namespace
}  // namespace tolvanix
