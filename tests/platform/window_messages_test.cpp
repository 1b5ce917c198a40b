// Messages raised from real Qt events, the system menu, the caption drag
// with its clamp, owner-drawn rows and pastes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "move_clamp.h"
#include "platform/forms/forms.h"
#include "platform/win/win.h"
#include "widget_events.h"

using namespace tolvanix::platform;
using tolvanix::test::ChooseFromNextPopup;
using tolvanix::test::Drain;

namespace {

// One message as the procedure received it, with its parameters.
struct Seen {
    Uint msg;
    WParam w;
    LParam l;
};

// Records every message of one window and passes it on (or keeps the ones
// it is told to keep).
class Recorder {
  public:
    // A procedure is installed in front of the window's current one. Each message is appended to
    // seen first. onMessage may then keep the message with its own result; otherwise it goes on to
    // the replaced procedure, whose id SetWindowProcId returns into previous_.
    explicit Recorder(Hwnd h) : h_(h) {
        previous_ =
            SetWindowProcId(h, RegisterWndProc([this](Hwnd hh, Uint m, WParam w, LParam l) -> LResult {
                                seen.push_back({m, w, l});
                                if (onMessage) {
                                    LResult r = 0;
                                    if (onMessage(m, w, l, &r)) return r;
                                }
                                return CallWindowProc(previous_, hh, m, w, l);
                            }));
    }
    // The replaced procedure is put back, so the window's chain is left as it was found.
    ~Recorder() { SetWindowProcId(h_, previous_); }
    int Count(Uint m) const {
        int n = 0;
        for (const Seen& s : seen) n += s.msg == m ? 1 : 0;
        return n;
    }
    // The search runs from the end, so this returns the newest message of that kind, or nullptr if
    // there is none.
    const Seen* Last(Uint m) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->msg == m) return &*it;
        return nullptr;
    }
    std::vector<Seen> seen;
    // Answers true (and sets *result) to keep the message.
    std::function<bool(Uint, WParam, LParam, LResult*)> onMessage;

  private:
    Hwnd h_;
    WndProcId previous_ = 0;
};

// Of the three URLs, only the two local files arrive, in drop order. The handle gives the count,
// each path with its length, 0 for an index past the last file, and the drop point in the target's
// own coordinates.
TEST(DroppedFiles, SeveralLocalFilesArriveInOneDropHandle) {
    QTemporaryDir dir;
    const QString a = dir.filePath("第一.mp3"), b = dir.filePath("two words.avi");
    QWidget top;
    top.resize(100, 100);
    QWidget target(&top);  // a child window, as the face of the main window
    target.setGeometry(20, 20, 50, 50);
    top.show();
    const Hwnd h = HandleOf(&target);
    ASSERT_TRUE(DragAcceptFiles(h, true));
    Recorder rec(h);
    QStringList got;
    Point where{};
    rec.onMessage = [&](Uint m, WParam w, LParam, LResult* r) {
        if (m != WM_DROPFILES) return false;
        const auto drop = static_cast<Hdrop>(w);
        // Passing kDragQueryCount as the index asks for the number of files instead of a path.
        const Uint n = DragQueryFile(drop, kDragQueryCount, nullptr);
        for (Uint i = 0; i < n; ++i) {
            QString p;
            const Uint length = DragQueryFile(drop, i, &p);
            EXPECT_EQ(length, static_cast<Uint>(p.size()));
            got << p;
        }
        EXPECT_EQ(DragQueryFile(drop, n, nullptr), 0u) << "past the last file";
        DragQueryPoint(drop, &where);
        // This releases the handle. OpenDropCount reaching 0 below shows that no handle is left
        // open.
        DragFinish(drop);
        *r = 0;
        return true;
    };

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl("https://example.com/remote.mp3"), QUrl::fromLocalFile(b)});
    // DropOn maps (7, 9) into the top-level window's coordinates. DragQueryPoint gives them back
    // relative to the target.
    tolvanix::test::DropOn(&target, &mime, {7, 9});
    EXPECT_EQ(got, (QStringList{a, b})) << "local files only, in drop order";
    EXPECT_EQ(where.x, 7);
    EXPECT_EQ(where.y, 9);
    EXPECT_EQ(OpenDropCount(), 0);

    // Nothing local: no message. A window that does not accept files: none.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/x.mp3")});
    tolvanix::test::DropOn(&target, &remote, {7, 9});
    DragAcceptFiles(h, false);
    tolvanix::test::DropOn(&target, &mime, {7, 9});
    // Only the first drop made a message. The drop with remote files only made none, and so did
    // the drop after DragAcceptFiles(h, false).
    EXPECT_EQ(rec.Count(WM_DROPFILES), 1);
}

// When a drop is passed on unhandled to the default procedure, the handle is still released there,
// as OpenDropCount returning 0 shows.
TEST(DroppedFiles, ADropNobodyTakesIsReleased) {
    QWidget target;
    target.resize(30, 30);
    target.show();
    const Hwnd h = HandleOf(&target);
    DragAcceptFiles(h, true);
    Recorder rec(h);  // passes the drop on to the default procedure
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.mp3")});
    tolvanix::test::DropOn(&target, &mime, {3, 3});
    EXPECT_EQ(rec.Count(WM_DROPFILES), 1);
    EXPECT_EQ(OpenDropCount(), 0);
}

TEST(SystemMenu, EditedByPositionAndCommandAndChosenByAltSpace) {
    QWidget win;
    win.resize(200, 100);
    win.show();
    const Hwnd h = HandleOf(&win);
    const Hmenu sys = GetSystemMenu(h, false);
    ASSERT_NE(sys, 0);
    // The standard system menu starts with 7 items.
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    // Positions are removed from the highest down, so each removal leaves the lower positions
    // still to be removed in place. After this, restore, move and minimise remain at 0, 1 and 2.
    for (Uint pos : {6u, 5u, 4u, 2u}) EXPECT_TRUE(RemoveMenu(sys, pos, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(sys, 0), SC_RESTORE);
    EXPECT_EQ(GetMenuItemID(sys, 1), SC_MOVE);
    EXPECT_EQ(GetMenuItemID(sys, 2), SC_MINIMIZE);
    AppendMenu(sys, MF_SEPARATOR, 0, {});
    AppendMenu(sys, MF_STRING, 20100011, QStringLiteral("播放(&P)"));
    const Hmenu speed = CreatePopupMenu();
    AppendMenu(speed, MF_STRING, 20100035, QStringLiteral("正常(&5)"));
    AppendMenu(sys, MF_POPUP, speed, QStringLiteral("播放速度(&S)"));
    AppendMenu(sys, MF_STRING, 20100061, QStringLiteral("退出(&X)"));

    // By command, also inside the submenu.
    EXPECT_EQ(CheckMenuItem(sys, 20100035, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(sys, 20100035, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(ModifyMenu(sys, 20100011, MF_BYCOMMAND | MF_STRING, 20100011, QStringLiteral("暂停(&P)")));
    EXPECT_EQ(GetMenuString(sys, 20100011, MF_BYCOMMAND), QStringLiteral("暂停(&P)"));
    // EnableMenuItem also returns the previous state, so the second call reports the grey set by
    // the first.
    EXPECT_EQ(EnableMenuItem(sys, 20100061, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(sys, 20100061, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    // A command id that is in no menu gives kMenuFailed.
    EXPECT_EQ(CheckMenuItem(sys, 99, MF_BYCOMMAND), kMenuFailed);

    Recorder rec(h);
    // The label is set back on WM_INITMENUPOPUP, after the ModifyMenu above changed it. The menu
    // that opens therefore offers the first label again.
    rec.onMessage = [&](Uint m, WParam w, LParam, LResult*) {
        // Updated before it opens, as the player's procedure does.
        if (m == WM_INITMENUPOPUP && w == sys)
            ModifyMenu(sys, 20100011, MF_BYCOMMAND | MF_STRING, 20100011, QStringLiteral("播放(&P)"));
        return false;
    };
    QStringList offered;
    // The choice runs from a zero timer inside the menu's own event loop opened by Alt+Space. It
    // records the offered items, with separators as "-", and triggers the matching one.
    ChooseFromNextPopup({QStringLiteral("播放(&P)")}, &offered);
    tolvanix::test::Key(&win, Qt::Key_Space, Qt::AltModifier, " ");
    EXPECT_EQ(offered, (QStringList{"还原(&R)", "移动(&M)", "最小化(&N)", "-", "播放(&P)", "播放速度(&S)",
                                    "退出(&X)"}));
    ASSERT_NE(rec.Last(WM_SYSCOMMAND), nullptr);
    // Choosing an item sends WM_SYSCOMMAND with the item's id in wParam.
    EXPECT_EQ(rec.Last(WM_SYSCOMMAND)->w, 20100011);
    EXPECT_NE(rec.Last(WM_INITMENUPOPUP), nullptr);

    // A submenu item reaches the window the same way.
    ChooseFromNextPopup({QStringLiteral("播放速度(&S)"), QStringLiteral("正常(&5)")});
    // This opens the same menu. The two-step path walks into the submenu and triggers its item.
    TrackSystemMenu(h, 0, 0);
    EXPECT_EQ(rec.Last(WM_SYSCOMMAND)->w, 20100035);

    // Reverting gives the standard menu back.
    EXPECT_EQ(GetSystemMenu(h, true), 0);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(h, false)), 7);
}

TEST(SystemCommands, MinimiseAndRestoreThroughTheDefaultProcedure) {
    QWidget win;
    win.resize(100, 50);
    win.show();
    const Hwnd h = HandleOf(&win);
    SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(h));
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(IsWindowVisible(h));

    // Minimised and restored by the desktop (the task bar): the procedure
    // hears of it as the system commands.
    Recorder rec(h);
    win.showMinimized();
    win.showNormal();
    std::vector<WParam> commands;
    for (const Seen& s : rec.seen)
        if (s.msg == WM_SYSCOMMAND) commands.push_back(s.w);
    EXPECT_EQ(commands, (std::vector<WParam>{SC_MINIMIZE, SC_RESTORE}));
    EXPECT_FALSE(IsIconic(h)) << "reaching the default procedure changed nothing more";
}

// The clamp of the main window's procedure: 10 pixels from the left and
// top; the drag is done by the toolkit so every step passes through it.
TEST(CaptionDrag, FollowsTheMouseThroughTheMoveClamp) {
    // A frameless window has no frame, so its frame geometry is the position the clamp acts on.
    QWidget win(nullptr, Qt::FramelessWindowHint);
    win.setGeometry(100, 100, 120, 40);
    win.show();
    const Hwnd h = HandleOf(&win);
    const tolvanix::test::MoveClamp clamp(h);
    Recorder rec(h);

    struct Row {
        QPoint to;
        QPoint expected;
    } rows[] = {
        {{150, 130}, {140, 120}},  // a plain move
        {{0, 0}, {10, 10}},        // against the top-left corner: stops at (10, 10)
    };
    // Each row starts from (100, 100) with the pointer at (110, 110). The drag loop started by
    // WM_NCLBUTTONDOWN then consumes the posted moves and the release.
    for (const Row& r : rows) {
        win.move(100, 100);
        QCursor::setPos(110, 110);
        // The position actually reached is read back, and the moves are posted relative to it.
        const QPoint start = QCursor::pos();
        QCoreApplication::postEvent(
            &win, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(start + QPoint(5, 5)),
                                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        // The pointer moves by r.to minus (110, 110). For row 1 that is (40, 20), so the window
        // goes to (140, 120). For row 2 it is (-110, -110), which would give (-10, -10) and is
        // clamped to (10, 10).
        QCoreApplication::postEvent(
            &win, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(r.to - QPoint(110, 110) + start),
                                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            &win, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(r.to), Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier));
        ReleaseCapture();
        SendMessage(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);  // returns when the button is up
        EXPECT_EQ(win.frameGeometry().topLeft(), r.expected) << r.to.x() << "," << r.to.y();
    }
    // At least one position change per row reached the recorder, behind the clamp.
    EXPECT_GE(rec.Count(WM_WINDOWPOSCHANGED), 2);
}

// The system menu's Move: the window follows the mouse with no button held
// until a click, through the same clamp.
TEST(CaptionDrag, TheMenuMoveFollowsTheMouseUntilAClick) {
    QWidget win(nullptr, Qt::FramelessWindowHint);
    win.setGeometry(100, 100, 120, 40);
    win.show();
    const Hwnd h = HandleOf(&win);
    const tolvanix::test::MoveClamp clamp(h);
    QCursor::setPos(150, 120);
    const QPoint start = QCursor::pos();
    // No button is held during these moves. The first move goes down and right by (30, 40), and
    // the second goes far up and left. The press that follows ends the move.
    QCoreApplication::postEvent(
        &win, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(start + QPoint(30, 40)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &win, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(start - QPoint(500, 500)),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(&win, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(0, 0),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // SC_MOVE runs the loop that consumes the posted events. The far move would put the window off
    // screen, so it stops at the clamp's (10, 10).
    SendMessage(h, WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(win.frameGeometry().topLeft(), QPoint(10, 10)) << "followed the mouse into the clamp";
}

TEST(WindowPosition, ChangedAndMinMaxInfoFollowMovesAndSizes) {
    QWidget win(nullptr, Qt::FramelessWindowHint);
    win.setGeometry(50, 60, 300, 200);
    win.show();
    const Hwnd h = HandleOf(&win);
    Recorder rec(h);
    WindowPos changed{};
    // The recorder copies each WM_WINDOWPOSCHANGED record and answers WM_GETMINMAXINFO with a
    // minimum tracking size of 200x160.
    rec.onMessage = [&](Uint m, WParam, LParam l, LResult* r) {
        if (m == WM_WINDOWPOSCHANGED) changed = *reinterpret_cast<const WindowPos*>(l);
        if (m != WM_GETMINMAXINFO) return false;
        auto* info = reinterpret_cast<MinMaxInfo*>(l);
        info->minTrackSize = Point{200, 160};
        *r = 0;
        return true;
    };
    ASSERT_TRUE(MoveWindow(h, 70, 80, 320, 210, true));
    EXPECT_EQ(QRect(changed.x, changed.y, changed.cx, changed.cy), QRect(70, 80, 320, 210));
    EXPECT_EQ(win.frameGeometry(), QRect(70, 80, 320, 210));
    // The procedure is asked for the limits again, and Qt's minimum size takes them over.
    RefreshMinMaxInfo(h);
    EXPECT_EQ(win.minimumSize(), QSize(200, 160));
    // A resize below the minimum is raised to 200x160.
    win.resize(100, 100);
    EXPECT_EQ(win.size(), QSize(200, 160)) << "the window keeps the procedure's minimum";
}

TEST(Keys, KeyMessagesCarryVirtualKeysAndAltGoesToSysKeyDown) {
    QWidget win;
    win.setFocusPolicy(Qt::StrongFocus);
    const Hwnd h = HandleOf(&win);
    Recorder rec(h);
    // Ctrl+B and keypad 7 arrive as WM_KEYDOWN, so two in all. Alt+X arrives as WM_SYSKEYDOWN with
    // its virtual key 88, followed by one WM_SYSKEYUP.
    tolvanix::test::Key(&win, Qt::Key_B, Qt::ControlModifier);
    tolvanix::test::Key(&win, Qt::Key_X, Qt::AltModifier);
    tolvanix::test::Key(&win, Qt::Key_7, Qt::KeypadModifier, "7");
    ASSERT_NE(rec.Last(WM_KEYDOWN), nullptr);
    ASSERT_NE(rec.Last(WM_SYSKEYDOWN), nullptr);
    EXPECT_EQ(rec.Last(WM_SYSKEYDOWN)->w, 88);
    EXPECT_NE(rec.Last(WM_SYSKEYDOWN)->l, 0) << "a real keystroke never has lParam 0";
    EXPECT_EQ(rec.Last(WM_KEYDOWN)->w, 103) << "keypad 7";
    EXPECT_EQ(rec.Count(WM_KEYDOWN), 2);
    EXPECT_EQ(rec.Count(WM_SYSKEYUP), 1);
}

// Letters and main-row digits map to their ASCII codes, keypad digits to 96 plus the digit, and F1
// to F12 to 112 to 123. Meta has no virtual key and gives 0.
TEST(KeyCodes, QtKeysMapToVirtualKeysAndShiftStates) {
    struct Row {
        int qt;
        Qt::KeyboardModifiers mods;
        int vk;
    } rows[] = {
        {Qt::Key_A, Qt::NoModifier, 65},         {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48},         {Qt::Key_9, Qt::NoModifier, 57},
        {Qt::Key_0, Qt::KeypadModifier, 96},     {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_F1, Qt::NoModifier, 112},       {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Escape, Qt::NoModifier, 27},    {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13}, {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_Left, Qt::NoModifier, 37},      {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Minus, Qt::NoModifier, 189},    {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Meta, Qt::NoModifier, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(VirtualKeyFromQt(r.qt, r.mods), r.vk) << std::hex << r.qt;
    bool keypad = false;
    // 101 is 96 plus 5, so it maps back to Qt::Key_5 with the keypad flag set. 74 is a plain
    // letter and clears the flag.
    EXPECT_EQ(QtKeyFromVirtualKey(101, &keypad), Qt::Key_5);
    EXPECT_TRUE(keypad);
    EXPECT_EQ(QtKeyFromVirtualKey(74, &keypad), Qt::Key_J);
    EXPECT_FALSE(keypad);

    // The shift state adds 1 for Shift, 2 for Control and 4 for Alt; Control with Shift gives 3.
    // The keypad modifier adds nothing.
    struct Shift {
        Qt::KeyboardModifiers mods;
        std::int16_t state;
    } shifts[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::KeypadModifier, 0},
        {Qt::KeypadModifier | Qt::ControlModifier, 2},
    };
    for (const Shift& s : shifts) EXPECT_EQ(ShiftStateFromQt(s.mods), s.state);
}

// The text-box procedure of the dialogs: a double click selects all, a
// paste by any road (keys, middle click, the box's own menu) does nothing.
class PasteRoads : public ::testing::Test {
  protected:
    // The clipboard holds text, so any paste that got through would visibly change "12:34".
    void SetUp() override {
        QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
        edit.setText(QStringLiteral("12:34"));
        edit.resize(80, 20);
        edit.show();
        h = HandleOf(&edit);
    }
    QLineEdit edit;
    Hwnd h = 0;
};

TEST_F(PasteRoads, AProcedureThatSwallowsPasteStopsEveryRoad) {
    Recorder rec(h);
    // The recorder keeps WM_PASTE with result 0. It answers a double click with EM_SETSEL from 0
    // to -1, which selects the whole text.
    rec.onMessage = [&](Uint m, WParam, LParam, LResult* r) {
        if (m == WM_PASTE) {
            *r = 0;
            return true;
        }
        if (m == WM_LBUTTONDBLCLK) {
            SendMessage(h, EM_SETSEL, 0, -1);
            *r = 0;
            return true;
        }
        return false;
    };
    // The cursor is placed after the fifth and last character, where a paste would insert.
    edit.setCursorPosition(5);
    tolvanix::test::Key(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34"));
    EXPECT_EQ(rec.Count(WM_PASTE), 1);

    // A middle click is another way to paste, and it is stopped the same way.
    tolvanix::test::Click(&edit, {5, 5}, Qt::MiddleButton);
    EXPECT_EQ(rec.Count(WM_PASTE), 2);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34"));

    // Shift+Insert and dropped text are pastes too.
    tolvanix::test::Key(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(rec.Count(WM_PASTE), 3);
    QMimeData dragged;
    dragged.setText(QStringLiteral("99"));
    tolvanix::test::DropOn(&edit, &dragged, {5, 5});
    EXPECT_EQ(rec.Count(WM_PASTE), 4);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34"));

    // The paste action of the box's standard menu is found by its Qt object name, "edit-paste".
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the box's own menu is up";
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste")) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(rec.Count(WM_PASTE), 5);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34"));

    // With the procedure answering the double click, the whole text is selected instead of one
    // word.
    tolvanix::test::Mouse(&edit, QEvent::MouseButtonDblClick, {5, 5});
    EXPECT_EQ(edit.selectedText(), QStringLiteral("12:34")) << "the whole text, not a word";
}

// Without onMessage, WM_PASTE reaches the default procedure. The clipboard text is then inserted
// at the cursor, and a sent WM_PASTE pastes once more.
TEST_F(PasteRoads, PasteReachingTheDefaultProcedurePastes) {
    Recorder rec(h);
    edit.setCursorPosition(5);
    tolvanix::test::Key(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34粘贴"));
    SendMessage(h, WM_PASTE, 0, 0);
    EXPECT_EQ(edit.text(), QStringLiteral("12:34粘贴粘贴"));
    const int asked = rec.Count(WM_PASTE);
    QMimeData dragged;
    dragged.setText(QStringLiteral("99"));
    tolvanix::test::DropOn(&edit, &dragged, {5, 5});
    EXPECT_EQ(rec.Count(WM_PASTE), asked + 1) << "the drop asked, as a paste";
    EXPECT_TRUE(edit.text().contains(QStringLiteral("99")));
}

// Multi-line boxes and lists take the mouse through a viewport: the
// messages are still the box's own, and come before the form's events.
TEST(ViewportWindows, MultiLineBoxAndListRaiseTheirOwnMessagesFirst) {
    using namespace tolvanix::platform::forms;
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
    Form f("aForm");
    // The multi-line TextBox and the ListBox each take their mouse input through a viewport
    // widget.
    TextBox info{&f, "TextFilterInfo", -1, true};
    info.Move(0, 0, 3000, 1500);
    info.SetText(QStringLiteral("filter one\nfilter two"));
    ListBox list{&f, "ListJustFile"};
    list.Move(0, 1600, 3000, 1500);
    list.AddItem("1. a.mp3");
    f.Show();
    int vbDown = 0;
    // This counts the form's MouseDown event. It must stay 0 while the procedure keeps
    // WM_LBUTTONDOWN.
    info.onMouseDown = [&](std::int16_t, std::int16_t, float, float) { ++vbDown; };
    Recorder box(info.hWnd());
    box.onMessage = [&](Uint m, WParam, LParam, LResult* r) {
        if (m == WM_PASTE || m == WM_LBUTTONDOWN) {
            *r = 0;
            return true;
        }
        return false;
    };
    QWidget* viewport = info.text()->viewport();
    // The click goes to the viewport but is recorded as the box's own messages. Only the press is
    // kept, so the release passes on.
    tolvanix::test::Click(viewport, {10, 5});
    EXPECT_EQ(box.Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(box.Count(WM_LBUTTONUP), 1);
    EXPECT_EQ(vbDown, 0) << "the procedure kept the press from the form's event";

    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste")) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(box.Count(WM_PASTE), 1);
    // Text() reports line breaks as "\r\n". The paste was kept, so the text is unchanged.
    EXPECT_EQ(info.Text(), QStringLiteral("filter one\r\nfilter two"));

    Recorder rows(list.hWnd());
    // The right press on the list's viewport arrives at the list's procedure. The low word of
    // lParam holds x = 5.
    tolvanix::test::Mouse(list.list()->viewport(), QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
    ASSERT_NE(rows.Last(WM_RBUTTONDOWN), nullptr);
    EXPECT_EQ(LoWordSigned(rows.Last(WM_RBUTTONDOWN)->l), 5);
}

// Owner-drawn rows: the list's container measures once and draws each row.
TEST(OwnerDrawnRows, TheContainerMeasuresAndDrawsEveryRow) {
    using namespace tolvanix::platform::forms;
    Form f("lists");
    f.SetScaleMode(ScaleMode::kPixels);
    PictureBox panel{&f, "PicPlayList"};
    panel.Move(0, 0, 200, 120);
    panel.SetScaleMode(ScaleMode::kPixels);
    ListBox list{&panel, "ListJustFile"};
    list.Move(0, 0, 200, 120);
    list.AddItem("1. a.mp3");
    list.AddItem("2. b.mp3");
    // Item 1 gets the data value 1, which makes the procedure paint it red; row 0 is painted blue.
    list.SetItemData(1, 1);
    Recorder rec(panel.hWnd());
    std::vector<Uint> drawn;
    // The container answers WM_MEASUREITEM with a row height of 18. It draws each WM_DRAWITEM row
    // in its own colour and records its index.
    rec.onMessage = [&](Uint m, WParam, LParam l, LResult* r) {
        if (m == WM_MEASUREITEM) {
            reinterpret_cast<MeasureItemStruct*>(l)->itemHeight = 18;
            *r = 1;
            return true;
        }
        if (m != WM_DRAWITEM) return false;
        auto* dis = reinterpret_cast<DrawItemStruct*>(l);
        EXPECT_EQ(dis->ctlType, ODT_LISTBOX);
        EXPECT_EQ(dis->hwndItem, list.hWnd());
        const QRect row(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right - dis->rcItem.left,
                        dis->rcItem.bottom - dis->rcItem.top);
        dis->dc->fillRect(row, dis->itemData == 1 ? QColor(255, 0, 0) : QColor(0, 0, 255));
        drawn.push_back(dis->itemId);
        *r = 0;
        return true;
    };
    list.SetOwnerDrawFixed(true);
    // The height reported right after SetOwnerDrawFixed shows that the measurement happens in that
    // call.
    EXPECT_EQ(list.RowHeight(), 18);
    f.Show();
    const QImage shot = list.widget()->grab().toImage();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0u), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1u), drawn.end());
    const int x = 20;
    // y = 9 is the middle of row 0, and 18 + 9 = 27 is the middle of row 1.
    EXPECT_EQ(shot.pixelColor(x, 9), QColor(0, 0, 255)) << "row 0 as the container drew it";
    EXPECT_EQ(shot.pixelColor(x, 18 + 9), QColor(255, 0, 0)) << "row 1, 18 pixels high, marked";
}

TEST(DeviceChange, APostedNoticeCarriesItsVolumeRecord) {
    QWidget win;
    const Hwnd h = HandleOf(&win);
    Recorder rec(h);
    std::uint32_t mask = 0;
    // Flags start at 0xFFFF so that a notice which never reached the procedure would show.
    std::uint16_t flags = 0xFFFF;
    rec.onMessage = [&](Uint m, WParam, LParam l, LResult*) {
        if (m == WM_DEVICECHANGE && l != 0) {
            const auto* v = reinterpret_cast<const DevBroadcastVolume*>(l);
            mask = v->unitMask;
            flags = v->flags;
        }
        return false;
    };
    DevBroadcastVolume v;
    v.unitMask = 1u << 3;
    v.flags = DBTF_MEDIA;
    ASSERT_TRUE(PostDeviceChange(h, DBT_DEVICEARRIVAL, v));
    // The notice is posted, so it has not arrived yet. After Drain, the mask holds bit 3, which is
    // 8.
    EXPECT_EQ(mask, 0u);
    Drain();
    EXPECT_EQ(mask, 8u);
    EXPECT_EQ(flags, DBTF_MEDIA);
}

}  // namespace
