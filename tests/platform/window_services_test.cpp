// Window services on real widgets: activation, enabling, showing, topmost,
// regions, the cursor, the screen, child search and re-parenting; pop-up
// menus of forms at the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "platform/forms/forms.h"
#include "platform/win/win.h"
#include "widget_events.h"

using namespace tolvanix::platform;
using namespace tolvanix::platform::forms;
using tolvanix::test::ChooseFromNextPopup;

namespace {

// Each setter answers the earlier state. SetActiveWindow answers the window that was active
// before, EnableWindow answers whether the window was disabled, and ShowWindow with SW_HIDE
// answers true for a window that was visible.
TEST(WindowServices, ActivationEnablingAndShowStates) {
    QWidget a, b;
    a.setGeometry(10, 10, 100, 50);
    b.setGeometry(200, 10, 100, 50);
    a.show();
    b.show();
    const Hwnd ha = HandleOf(&a), hb = HandleOf(&b);
    // Activating ha first gives a known previous window for the next call to report.
    SetActiveWindow(ha);
    EXPECT_EQ(GetActiveWindow(), ha);
    EXPECT_EQ(SetActiveWindow(hb), ha) << "answers the window that was active";
    EXPECT_EQ(GetActiveWindow(), hb);

    EXPECT_FALSE(EnableWindow(ha, false)) << "it was enabled";
    EXPECT_FALSE(IsWindowEnabled(ha));
    EXPECT_TRUE(EnableWindow(ha, true)) << "it was disabled";
    EXPECT_TRUE(IsWindowEnabled(ha));

    EXPECT_TRUE(ShowWindow(ha, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(ha));
    ShowWindow(ha, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(ha));
    // The geometry is saved before minimizing so the test can check that restore puts the window
    // back at the same place and size.
    const QRect before = a.frameGeometry();
    ShowWindow(ha, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(ha));
    ShowWindow(ha, SW_RESTORE);
    EXPECT_FALSE(IsIconic(ha));
    EXPECT_EQ(a.frameGeometry(), before) << "restored in place";
}

// The flags keep the position and size while setting or clearing topmost. SWP_SHOWWINDOW also
// shows a window that was never shown.
TEST(WindowServices, TopmostOnAndOffKeepsPlaceAndSizeAndShowsTheWindow) {
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.setGeometry(120, 90, 368, 40);
    const Hwnd h = HandleOf(&w);
    // The player's SetFormTopmost: insert-after topmost, no move, no size, show.
    ASSERT_TRUE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW));
    EXPECT_TRUE(IsTopmost(h));
    EXPECT_TRUE(w.isVisible()) << "SWP_SHOWWINDOW shows a hidden window";
    EXPECT_EQ(w.frameGeometry(), QRect(120, 90, 368, 40));
    ASSERT_TRUE(SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW));
    EXPECT_FALSE(IsTopmost(h));
    EXPECT_EQ(w.frameGeometry(), QRect(120, 90, 368, 40));
    // Switching topmost can re-create the native window, and the handle must still refer to the
    // same widget afterwards.
    EXPECT_TRUE(IsWindow(h)) << "the handle survives the re-created native window";
}

TEST(WindowServices, RoundedAndCombinedRegionsShapeTheWindow) {
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.setGeometry(0, 0, 368, 162);
    const Hwnd h = HandleOf(&w);
    // Right and bottom are exclusive, and the corners are cut by an 11 by 11 ellipse. So (0, 0) is
    // outside, (6, 0) on the top edge and (184, 20) in the middle are inside, and row 40 is
    // outside.
    const Hrgn strip = CreateRoundRectRgn(0, 0, 368, 40, 11, 11);
    const Hrgn panel = CreateRoundRectRgn(0, 42, 368, 162, 11, 11);
    ASSERT_NE(strip, 0);
    EXPECT_TRUE(PtInRegion(strip, 184, 20));
    EXPECT_FALSE(PtInRegion(strip, 0, 0)) << "the corner is rounded off";
    EXPECT_TRUE(PtInRegion(strip, 6, 0)) << "the top edge starts past the corner";
    EXPECT_FALSE(PtInRegion(strip, 184, 40)) << "the bottom edge is outside";
    // The union is written into strip itself, and two separate pieces give COMPLEXREGION. Rows 40
    // and 41 belong to neither piece, so (184, 41) stays out.
    EXPECT_EQ(CombineRgn(strip, strip, panel, RGN_OR), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(strip, 184, 41)) << "two rows between strip and panel stay out";
    EXPECT_TRUE(PtInRegion(strip, 184, 100));
    // A second delete of the same region fails. Using the deleted region as an operand makes
    // CombineRgn answer RGN_ERROR.
    EXPECT_TRUE(DeleteObject(panel));
    EXPECT_FALSE(DeleteObject(panel));
    EXPECT_EQ(CombineRgn(strip, strip, panel, RGN_OR), RGN_ERROR) << "a deleted region fails";

    // After SetWindowRgn the window owns strip, so the shape is checked through w.mask(), and
    // PtInRegion on strip answers false.
    ASSERT_TRUE(SetWindowRgn(h, strip, true));
    EXPECT_FALSE(w.mask().isEmpty());
    EXPECT_TRUE(w.mask().contains(QPoint(184, 100)));
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(PtInRegion(strip, 184, 20)) << "the window owns the region now";
    // A null region removes the mask.
    ASSERT_TRUE(SetWindowRgn(h, 0, true));
    EXPECT_TRUE(w.mask().isEmpty());
}

// IsCursorOverWindow treats a point over a child as over its top-level window, while
// WindowFromPoint names the child itself.
TEST(WindowServices, CursorOverAWindowCountsItsChildren) {
    QWidget main(nullptr, Qt::FramelessWindowHint);
    main.setGeometry(100, 100, 200, 100);
    QPushButton child(&main);
    child.setGeometry(10, 10, 50, 20);
    QWidget other(nullptr, Qt::FramelessWindowHint);
    other.setGeometry(400, 100, 100, 100);
    main.show();
    other.show();
    const Hwnd hm = HandleOf(&main), hc = HandleOf(&child), ho = HandleOf(&other);

    // Points are in screen coordinates. main covers x 100 to 299 and y 100 to 199, and its child
    // covers x 110 to 159 and y 110 to 129, so (115, 115) lands on the child.
    struct Row {
        QPoint at;
        bool overMain;
        bool overOther;
    } rows[] = {
        {{115, 115}, true, false},  // on the child button
        {{250, 150}, true, false},  // on the window itself
        {{450, 150}, false, true},
        {{350, 300}, false, false},  // on nothing
    };
    for (const Row& r : rows) {
        // The cursor is moved through Qt and read back with GetCursorPos to show that both agree.
        QCursor::setPos(r.at);
        Point p{};
        GetCursorPos(&p);
        EXPECT_EQ(QPoint(p.x, p.y), r.at);
        EXPECT_EQ(IsCursorOverWindow(hm), r.overMain) << r.at.x() << "," << r.at.y();
        EXPECT_EQ(IsCursorOverWindow(ho), r.overOther) << r.at.x() << "," << r.at.y();
    }
    EXPECT_EQ(WindowFromPoint(Point{115, 115}), hc);
}

// The window is never shown, yet PrintWindow must still render it, filled with the palette colour
// because autoFillBackground is set.
TEST(WindowServices, PrintWindowPaintsAHiddenWindow) {
    QWidget w;
    w.resize(30, 20);
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));
    w.setPalette(p);
    QImage shot;
    ASSERT_TRUE(PrintWindow(HandleOf(&w), &shot));
    EXPECT_EQ(shot.size(), QSize(30, 20));
    EXPECT_EQ(shot.pixelColor(15, 10), QColor(0, 128, 128));
    EXPECT_FALSE(PrintWindow(0, &shot));
}

// Forms sizes use 15 units per pixel, so an 800-pixel-wide screen gives 12000.
TEST(WindowServices, ScreenSizeAndWorkArea) {
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), s.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), s.height());
    // Only a positive width and a bottom within the screen height are required, since the work
    // area can be smaller than the screen.
    const Rect work = GetWorkArea();
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_LE(work.bottom, s.height());
    EXPECT_FLOAT_EQ(forms::ScreenWidth(), s.width() * 15.0f);
    EXPECT_FLOAT_EQ(forms::ScreenHeight(), s.height() * 15.0f);
}

// FindWindowEx searches only the direct children of the parent, in order, starting after the given
// child. It matches an exact class name or an exact title. SetParent moves a window and answers
// its earlier parent.
TEST(WindowServices, FindChildByClassOrTitleAndReparentIt) {
    QWidget host, picture;
    QWidget player(&host), second(&host), renderer(&picture);
    const Hwnd hh = HandleOf(&host), hp = HandleOf(&picture);
    const Hwnd hPlayer = HandleOf(&player), hSecond = HandleOf(&second), hRenderer = HandleOf(&renderer);
    // Both children get the same class name so that the order of the search can be checked.
    SetWindowClassName(hPlayer, QStringLiteral("MacromediaFlashPlayerActiveX"));
    SetWindowClassName(hSecond, QStringLiteral("MacromediaFlashPlayerActiveX"));
    SetWindowText(hRenderer, QStringLiteral("ActiveMovie Window"));

    // A null child makes the search start at the first child.
    EXPECT_EQ(FindWindowEx(hh, 0, QStringLiteral("MacromediaFlashPlayerActiveX"), QString()), hPlayer);
    EXPECT_EQ(FindWindowEx(hh, hPlayer, QStringLiteral("MacromediaFlashPlayerActiveX"), QString()), hSecond)
        << "the search goes on after the given child";
    EXPECT_EQ(FindWindowEx(hh, hSecond, QStringLiteral("MacromediaFlashPlayerActiveX"), QString()), 0);
    EXPECT_EQ(FindWindowEx(hp, 0, QString(), QStringLiteral("ActiveMovie Window")), hRenderer);
    EXPECT_EQ(FindWindowEx(hp, 0, QString(), QStringLiteral("activemovie window")), 0)
        << "titles match exactly";
    EXPECT_EQ(FindWindowEx(hh, 0, QString(), QStringLiteral("ActiveMovie Window")), 0)
        << "direct children only";

    EXPECT_EQ(GetParent(hPlayer), hh);
    EXPECT_EQ(SetParent(hPlayer, hp), hh) << "answers the previous parent";
    EXPECT_EQ(GetParent(hPlayer), hp);
    EXPECT_TRUE(IsChild(hp, hPlayer));
    ASSERT_TRUE(MoveWindow(hPlayer, 0, 0, 320, 240, true));
    EXPECT_EQ(player.geometry(), QRect(0, 0, 320, 240));
    // Re-parenting a window into itself or into its own descendant is refused with 0, and the
    // parent stays hp.
    EXPECT_EQ(SetParent(hPlayer, hPlayer), 0) << "not into itself";
    EXPECT_EQ(SetParent(hp, hPlayer), 0) << "not into its own child";
    // Moving player back puts it after second among host's children, so second is now the first
    // match.
    EXPECT_EQ(SetParent(hPlayer, hh), hp);
    EXPECT_EQ(FindWindowEx(hh, 0, QStringLiteral("MacromediaFlashPlayerActiveX"), QString()), hSecond);
}

// PopupMenu opens zqMenu at the cursor and does not return until a choice is made. The helper
// picks the speed submenu and then its first item, whose onClick runs before PopupMenu returns.
TEST(PopupMenus, AFormsMenuPopsUpAtThePointerAndRunsTheChosenItem) {
    Form rForm("rForm");
    Menu zqMenu{&rForm, "zqMenu", ""};
    Menu openFile{&zqMenu, "OpenFile", "打开文件(&O)... Ctrl + O"};
    Menu sep{&zqMenu, "JG11", "-"};
    Menu speed{&zqMenu, "MediaSpeed", "播放速度(&S)"};
    Menu m3{&speed, "SpeedM3", "慢三(&2)    Ctrl + 2"};
    Menu mk{&speed, "SpeedMK", "正常(&5)    Ctrl + 5"};
    Menu hidden{&zqMenu, "MediaSetPart", "设置局部(&L)... Ctrl + L"};
    hidden.SetVisible(false);
    mk.SetChecked(true);
    QString clicked;
    openFile.onClick = [&] { clicked = "OpenFile"; };
    m3.onClick = [&] { clicked = "SpeedM3"; };

    QCursor::setPos(300, 200);
    QStringList offered;
    // The helper is armed before the menu opens. It chooses by the caption path and collects the
    // captions offered at the top level into offered.
    ChooseFromNextPopup({QStringLiteral("播放速度(&S)"), QStringLiteral("慢三(&2)    Ctrl + 2")}, &offered);
    rForm.PopupMenu(zqMenu);
    EXPECT_EQ(clicked, QStringLiteral("SpeedM3")) << "the click ran before PopupMenu returned";
    // The four entries are open file, the separator, the speed submenu and the hidden item, which
    // stays in the menu but is not visible.
    EXPECT_EQ(offered.size(), 4) << "separators count, the hidden item is still in the menu";
    EXPECT_TRUE(mk.action()->isChecked());
    EXPECT_FALSE(hidden.action()->isVisible());
    EXPECT_TRUE(sep.action()->isSeparator());
}

}  // namespace
