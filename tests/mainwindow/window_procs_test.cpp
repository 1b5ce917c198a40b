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

namespace tolvanix {
namespace {

using namespace platform;

class WindowProcs : public test::MainWindowTest {};

TEST_F(WindowProcs, PlayListRowsHighlightedAndMarked) {
    KForm& form = *kForm;
    ListBox& list = form.ListJustFile;
    list.SetOwnerDrawFixed(true);
    list.Move(0, 0, 3000, 1200);
    form.PicPlayList.SetVisible(true);
    list.SetVisible(true);
    list.Clear();
    for (const char* row : {"1. first.avi", "2. second.avi", "3. third.avi"})
        list.AddItem(QString::fromUtf8(row));
    list.SetItemData(1, 1);  // the playing row
    list.SetListIndex(0);
    const auto rowPixels = [&](int row) {
        QImage shot = list.widget()->grab().toImage();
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
    list.SetListIndex(2);
    EXPECT_EQ(rowPixels(2).background, QColor(192, 255, 255));
    EXPECT_EQ(rowPixels(0).background, QColor(255, 192, 255));
    // While the user moves over the list, only the row with the focus shows
    // it, not the selected one.
    list.widget()->clearFocus();
    gListTracking = kTrue;
    EXPECT_EQ(rowPixels(2).background, QColor(255, 192, 255));
    gListTracking = kFalse;
}

TEST_F(WindowProcs, TheDialogsTextBoxesSelectAllAndTakeNoPaste) {
    forms::Form dialog(QStringLiteral("testDialog"));
    dialog.Load();
    forms::TextBox box(&dialog, QStringLiteral("Text1"));
    box.SetText(QStringLiteral("C:/some words here"));
    dialog.Show();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Without the procedure a paste lands: the test would see it.
    box.SetSelStart(0);
    box.SetSelLength(0);
    SendMessage(box.hWnd(), WM_PASTE, 0, 0);
    EXPECT_TRUE(box.Text().startsWith("pasted"));
    box.SetText(QStringLiteral("C:/some words here"));

    gTextOldWndProc = SetWindowProc(box.hWnd(), TextBoxWndProc);
    SendMessage(box.hWnd(), WM_PASTE, 0, 0);
    EXPECT_EQ(box.Text(), "C:/some words here");
    test::DoubleClick(box.widget(), {30, 5});
    EXPECT_EQ(box.SelText(), "C:/some words here");
    SetWindowProcId(box.hWnd(), gTextOldWndProc);
    dialog.Unload();
}

TEST_F(WindowProcs, TheDvdHostOpensWhatIsDroppedOnIt) {
    QTemporaryDir dir;
    const QString clip = test::MakeFile(dir.path(), "drop.mp3");
    QWidget host;
    const Hwnd h = HandleOf(&host);
    gDvdOldWndProc = SetWindowProc(h, DvdWndProc);
    const int before = OpenDropCount();
    EXPECT_EQ(SendMessage(h, WM_DROPFILES, MakeDrop({clip}), 0), 0);
    EXPECT_EQ(gMediaPath, clip) << "the dropped file was opened";
    EXPECT_TRUE(kForm->LabPlayInfo.Caption().endsWith("drop.mp3"));
    EXPECT_EQ(OpenDropCount(), before) << "the drop is finished";
    SetWindowProcId(h, gDvdOldWndProc);
}

TEST_F(WindowProcs, TheFlashWindowTakesAltKeysDoubleClicksAndTheRightButton) {
    QWidget player;
    player.show();
    const Hwnd h = HandleOf(&player);
    gFlashOldWndProc = SetWindowProc(h, FlashWndProc);

    // The right button prepares the pop-up menu on rForm.
    EXPECT_FALSE(rForm.IsLoaded());
    EXPECT_EQ(SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 5)), 0);
    EXPECT_TRUE(rForm.IsLoaded());
    EXPECT_FALSE(rForm->Visible());

    // A double click activates the main window when the setting asks for it.
    const Hwnd main = kForm->hWnd();
    gDblClickActivatesMain = 1;
    kForm->SetWindowState(forms::vbMinimized);
    EXPECT_EQ(SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(5, 5)), 0);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetActiveWindow(), main);
    gDblClickActivatesMain = 0;

    // Alt with a key: a real keystroke goes to the Alt table and stops here.
    EXPECT_EQ(SendMessage(h, WM_SYSKEYDOWN, 'X', 0), 0);
    EXPECT_TRUE(kForm.IsLoaded()) << "lParam 0 is no keystroke";
    EXPECT_EQ(SendMessage(h, WM_SYSKEYDOWN, 'X', 1), 0);
    EXPECT_FALSE(kForm.IsLoaded()) << "Alt+X ended the player";
    SetWindowProcId(h, gFlashOldWndProc);
}

TEST_F(WindowProcs, TheOpenDialogHookRecordsTheDialogAndNamesItsButton) {
    struct Case {
        std::int16_t kind;
        QString caption;  // empty: the dialog's own
    };
    const Case cases[] = {{DialogOpen, {}},
                          {DialogImport, QStringLiteral("导入(&L)")},
                          {DialogInsert, QStringLiteral("插入(&S)")},
                          {DialogAppend, QStringLiteral("添加(&A)")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gOpenDialogKind = c.kind;
        gCommonDialogWnd = 0;
        forms::FileDialogRequest request;
        request.title = QStringLiteral("打开文件");
        request.centre = false;
        HookOpenDialog(request);
        EXPECT_TRUE(request.centre);
        QString accept;
        Hwnd recorded = 0, active = 0;
        forms::SetFileDialogScript([&](QFileDialog* d) {
            accept = d->labelText(QFileDialog::Accept);
            recorded = gCommonDialogWnd;
            active = forms::ActiveFileDialog();
            d->reject();
        });
        forms::ShowOpenFileDialog(request);
        forms::SetFileDialogScript({});
        EXPECT_NE(recorded, 0);
        EXPECT_EQ(recorded, active);
        if (c.caption.isEmpty())
            EXPECT_FALSE(accept.contains(QStringLiteral("(&")));
        else
            EXPECT_EQ(accept, c.caption);
    }
    gOpenDialogKind = DialogOpen;
}

}  // namespace
}  // namespace tolvanix
