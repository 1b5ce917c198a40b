// Forms and controls on real widgets: life cycle, twips geometry, events,
// the barrier, control arrays, fonts and colours.
#include <gtest/gtest.h>

#include <QTextEdit>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "move_clamp.h"
#include "platform/forms/forms.h"
#include "platform/win/win.h"
#include "platform/win/window_keeper.h"
#include "support/failure_reports.h"
#include "widget_events.h"

using namespace tolvanix::platform;
using namespace tolvanix::platform::forms;
using tolvanix::test::Click;
using tolvanix::test::DoubleClick;
using tolvanix::test::Drain;

namespace {

// Keeps event names in the order they arrive. Tests compare the whole vector, so both the order
// and the number of events count.
struct Log {
    std::vector<QString> events;
    void Add(const QString& e) { events.push_back(e); }
};

// ProbeForm's handlers capture nothing but itself, so they write here. SetUp clears it, so each
// test compares only its own events.
Log g_log;
// Counts how often Load has run on the one shared form. A count of 2 shows that a fresh instance
// was built after an unload and the old one was not reused.
int g_loads = 0;

// A form holding a picture box with a label inside it and a command button. Its handlers write
// each life-cycle event into g_log, and the refuse field steers what QueryUnload answers.
class ProbeForm : public Form {
  public:
    ProbeForm() : Form("probeForm") {
        // Positions are in twips. At 15 twips per pixel this places the form at 100,100 pixels
        // with an outer size of 300 by 200 pixels.
        Move(1500, 1500, 4500, 3000);
        Pic.Move(0, 0, 3000, 1500);
        Lab.Move(150, 150, 1200, 300);
        // Load sets the caption. Reading Lab's caption later shows whether Load ran for the
        // instance being looked at.
        onLoad = [this] {
            ++g_loads;
            g_log.Add("Load");
            Lab.SetCaption("loaded");
        };
        onActivate = [] { g_log.Add("Activate"); };
        onResize = [] { g_log.Add("Resize"); };
        // Setting cancel to -1 keeps the form loaded. The mode is logged so tests can tell the
        // close box (0, as expected below) from a program's Unload (1).
        onQueryUnload = [this](std::int16_t& cancel, std::int16_t mode) {
            g_log.Add(QStringLiteral("QueryUnload %1").arg(mode));
            cancel = refuse ? -1 : 0;
        };
        onUnload = [](std::int16_t&) { g_log.Add("Unload"); };
    }
    bool refuse = false;
    // Fields are built in declaration order. Pic exists before Lab, which takes Pic as its
    // container.
    PictureBox Pic{this, "Pic"};
    Label Lab{&Pic, "Lab"};
    CommandButton Comm{this, "Comm"};
};

// One holder for the whole run, made on the first call by the function-local static. Any test that
// references it leaves it loaded, so TearDown must unload it.
FormHolder<ProbeForm>& probeForm() {
    static FormHolder<ProbeForm> f;
    return f;
}

class FormsTest : public ::testing::Test {
  protected:
    // The log and the load count are globals that live across tests, so they are reset before each
    // one.
    void SetUp() override {
        g_log = {};
        g_loads = 0;
    }
    // Unloads the shared form, whatever state the test left it in. Drain then runs its deferred
    // deletions, so the next test starts from an unloaded form.
    void TearDown() override {
        probeForm().Unload();
        Drain();
    }
};

// Qt's record of a top-level window follows the window manager's reports,
// which lag behind a request or miss one the manager dropped. The state the
// program asked for stands until the program takes it back: going back to
// normal takes back a full screen that Qt's record no longer shows, and a
// frame change remakes the window in the state asked for, not in the one
// Qt's record shows.
TEST_F(FormsTest, WindowStatesGoByWhatWasAskedNotByQtsRecord) {
    Form f("held");
    f.Show();
    QWidget* w = f.widget();
    const Hwnd h = f.hWnd();
    constexpr Qt::WindowStates kZoomed = Qt::WindowMaximized | Qt::WindowFullScreen;
    // ORs in set, masks out clear, then sends SWP_FRAMECHANGED with no move, size or z-order
    // change. That rebuilds the frame, and this is the step that must restore the state that was
    // asked for rather than the one in Qt's record.
    const auto refreshFrame = [&](std::int32_t set, std::int32_t clear) {
        SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) | set) & ~clear);
        SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    };

    // Records a full-screen request. The next line then overwrites Qt's record with no state.
    tolvanix::platform::detail::AskWindowState(w, Qt::WindowFullScreen);
    w->setWindowState(Qt::WindowNoState);  // as a report of the dropped request sets it
    refreshFrame(0, WS_CAPTION);
    // Masks off every bit except maximized and full screen, so an active or minimized bit does not
    // change the comparison.
    EXPECT_EQ(tolvanix::platform::detail::HeldWindowState(w) & kZoomed, Qt::WindowFullScreen)
        << "still asked for";
    // Going back to normal must clear the held full screen, even though Qt's record showed none by
    // then.
    f.SetWindowState(vbNormal);
    EXPECT_EQ(tolvanix::platform::detail::HeldWindowState(w) & kZoomed, Qt::WindowStates()) << "taken back";
    EXPECT_EQ(w->windowState() & kZoomed, Qt::WindowStates());

    // Taken back while Qt's record still shows it: a frame change does not
    // ask for it again.
    tolvanix::platform::detail::AskWindowState(w, Qt::WindowFullScreen);
    // Asking for no state after full screen takes the request back. The next line makes Qt's
    // record show full screen, and the frame change must not ask for it again.
    tolvanix::platform::detail::AskWindowState(w, Qt::WindowNoState);
    w->setWindowState(Qt::WindowFullScreen);  // the manager's report of the first request
    refreshFrame(WS_CAPTION, 0);
    EXPECT_EQ(tolvanix::platform::detail::HeldWindowState(w) & kZoomed, Qt::WindowStates());
    f.Unload();
}

// Trace of the holder. IsLoaded does not load the form; the first operator-> does. Unload logs
// "QueryUnload 1" and then "Unload". The next operator-> builds a new form and runs Load a second
// time.
TEST_F(FormsTest, FirstReferenceLoadsWithoutShowingAndUnloadFreesForANewLoad) {
    EXPECT_FALSE(probeForm().IsLoaded());
    EXPECT_EQ(probeForm()->Lab.Caption(), QStringLiteral("loaded")) << "the reference ran Load";
    EXPECT_TRUE(probeForm().IsLoaded());
    EXPECT_FALSE(probeForm()->Visible()) << "loaded is not visible";
    EXPECT_EQ(g_loads, 1);
    // Changed so a later read can tell a fresh instance, whose Load sets "loaded" again, from the
    // old one.
    probeForm()->Lab.SetCaption("changed");

    probeForm()->Show();
    EXPECT_TRUE(probeForm()->Visible());
    // The handle is kept past the unload so the test can check that the native window is
    // destroyed.
    const Hwnd h = probeForm()->hWnd();
    EXPECT_TRUE(IsWindow(h));

    g_log = {};
    EXPECT_TRUE(probeForm().Unload());
    EXPECT_EQ(g_log.events, (std::vector<QString>{"QueryUnload 1", "Unload"}));
    EXPECT_FALSE(probeForm().IsLoaded());
    // The native window goes only once the deferred deletion runs, so Drain comes before IsWindow.
    Drain();
    EXPECT_FALSE(IsWindow(h)) << "the unloaded form's window is gone";

    EXPECT_EQ(probeForm()->Lab.Caption(), QStringLiteral("loaded")) << "a fresh form, Load ran again";
    EXPECT_EQ(g_loads, 2);
}

// A form unloaded as the main loop ends is still freed before the
// application goes (nothing is left for the leak checker at exit).
TEST_F(FormsTest, AFormUnloadedAsTheLoopEndsIsFreed) {
    probeForm()->Show();
    // QPointer turns null when the widget is deleted. It can therefore report the deletion after
    // the form holding the widget is gone.
    QPointer<QWidget> window = probeForm()->widget();
    // A zero-delay timer fires inside exec, unloading the form and asking the loop to quit in the
    // same pass. The check after exec shows the deletion did not wait for a later event pass.
    QTimer::singleShot(0, [] {
        probeForm().Unload();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(window.isNull()) << "freed when the loop ended, without another event pass";
}

TEST_F(FormsTest, QueryUnloadCancelKeepsTheFormAndTheUserCloseSaysSo) {
    probeForm()->Show();
    // With refuse set, QueryUnload cancels. Closing must then leave the form both loaded and
    // visible.
    probeForm()->refuse = true;
    probeForm()->widget()->close();  // the close box
    EXPECT_TRUE(probeForm().IsLoaded());
    EXPECT_TRUE(probeForm()->Visible());
    EXPECT_EQ(g_log.events.back(), QStringLiteral("QueryUnload 0")) << "closed by the user";

    probeForm()->refuse = false;
    // WM_CLOSE sent through the window procedure takes the same QueryUnload path. With refuse
    // cleared, the form unloads.
    SendMessage(probeForm()->hWnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(probeForm().IsLoaded());
}

TEST_F(FormsTest, UnloadFromItsOwnHandlerIsSafe) {
    // The button's own Click handler unloads the form that owns the button. The button's widget is
    // still delivering that click when the unload happens.
    probeForm()->Comm.onClick = [] { probeForm().Unload(); };
    probeForm()->Show();
    QWidget* button = probeForm()->Comm.widget();
    Click(button);
    EXPECT_FALSE(probeForm().IsLoaded());
    Drain();
    // Still 1 after Drain: nothing referenced the holder again while the click was running, so no
    // second Load happened.
    EXPECT_EQ(g_loads, 1);
}

TEST_F(FormsTest, GeometryIsKeptAsLogicalTwips) {
    Form f("geometry");
    // With no border the outer frame equals the client area, so frameGeometry can be checked by
    // plain twips-to-pixels division.
    f.SetBorderStyle(vbBSNone);  // outer size = client size
    PictureBox box{&f, "box"};
    PictureBox pixels{&f, "pixels"};
    // The pixels box measures its children in pixels, while box keeps the default twips scale.
    pixels.SetScaleMode(ScaleMode::kPixels);
    Label inTwips{&box, "inTwips"};
    Label inPixels{&pixels, "inPixels"};

    // Each row gives a Left in twips and the pixel x it must land on at 15 twips per pixel.
    struct Row {
        float value;
        int pixelsFromTwips;
    } rows[] = {
        {0, 0}, {15, 1}, {22.5f, 2}, {37.5f, 2}, {5542.5f, 370}, {5910, 394}, {-2700, -180}, {7, 0},
    };
    // Halves round to even. 22.5 twips is 1.5 pixels and becomes 2; 37.5 is 2.5 and also becomes
    // 2; 5542.5 is 369.5 and becomes 370; 7 twips is under half a pixel and becomes 0. Left still
    // reads back the twips value given.
    for (const Row& r : rows) {
        inTwips.Move(r.value, 0, 300, 300);
        EXPECT_FLOAT_EQ(inTwips.Left(), r.value) << "reads back exactly";
        EXPECT_EQ(inTwips.widget()->x(), r.pixelsFromTwips) << r.value << " twips, halves to even";
    }
    // Inside a pixel-scale container, the numbers pass straight through to the widget's geometry.
    inPixels.Move(37, 5, 120, 40);
    EXPECT_EQ(inPixels.widget()->geometry(), QRect(37, 5, 120, 40));
    EXPECT_FLOAT_EQ(inPixels.Width(), 120);

    // 5910 twips is 394 pixels, and 5542.5 is 369.5, rounded to 370. The size 5520 by 600 twips
    // gives 368 by 40 pixels.
    f.Move(5910, 5542.5f, 5520, 600);
    EXPECT_FLOAT_EQ(f.Left(), 5910);
    EXPECT_FLOAT_EQ(f.Top(), 5542.5f);
    EXPECT_EQ(f.widget()->frameGeometry(), QRect(394, 370, 368, 40));
    // ScaleWidth equals the width in twips, because with no border the client area is the whole
    // form.
    EXPECT_FLOAT_EQ(f.ScaleWidth(), 5520);

    // The user resizing the form: the form takes the new pixel size over.
    f.Show();
    // A resize from outside the program is read back from the widget: 400 by 60 pixels times 15
    // gives 6000 by 900 twips.
    f.widget()->resize(400, 60);
    EXPECT_FLOAT_EQ(f.Width(), 6000);
    EXPECT_FLOAT_EQ(f.Height(), 900);
}

// The form's moves pass through the window procedure's clamp, and the form
// keeps the clamped place.
TEST_F(FormsTest, FormMovesPassThroughTheWindowProcedures) {
    Form f("clamped");
    // Per the assertions, MoveClamp holds the form's left edge at no less than 10 pixels until
    // GiveBack releases it.
    tolvanix::test::MoveClamp clamp(f.hWnd());
    // -300 twips is -20 pixels. The clamp raises it to 10 pixels, which reads back as 150 twips,
    // so the form keeps the place the procedure allowed.
    f.Move(-300, 3000);
    EXPECT_FLOAT_EQ(f.Left(), 150) << "10 pixels, as the procedure allowed";
    EXPECT_FLOAT_EQ(f.Top(), 3000);
    // With the clamp released, the same move is kept exactly as asked.
    clamp.GiveBack();
    f.Move(-300, 3000);
    EXPECT_FLOAT_EQ(f.Left(), -300);
}

TEST_F(FormsTest, MouseEventsClickAndDoubleClickInVbOrder) {
    Form f("mouse");
    // The form measures in pixels, but the picture box keeps its own twips scale, so the box's
    // mouse coordinates arrive in twips.
    f.SetScaleMode(ScaleMode::kPixels);
    PictureBox pic{&f, "pic"};
    pic.Move(0, 0, 100, 100);
    Log log;
    pic.onMouseDown = [&](std::int16_t b, std::int16_t s, float x, float y) {
        log.Add(QStringLiteral("Down %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y));
    };
    pic.onMouseUp = [&](std::int16_t b, std::int16_t, float, float) {
        log.Add(QStringLiteral("Up %1").arg(b));
    };
    pic.onClick = [&] { log.Add("Click"); };
    pic.onDblClick = [&] { log.Add("DblClick"); };
    f.Show();

    // Trace: the first press at 4,5 pixels is reported as 60,75 twips with button 1 (left) and
    // shift 0, then Up and Click. The second press raises DblClick in place of a second Down,
    // followed by its own Up.
    DoubleClick(pic.widget(), {4, 5});
    EXPECT_EQ(log.events, (std::vector<QString>{"Down 1 0 60 75", "Up 1", "Click", "DblClick", "Up 1"}))
        << "picture boxes report twips (their own scale mode)";

    log = {};
    // The right button is 2, and shift 3 is Shift (1) plus Ctrl (2). The right button gets Down
    // and Up but no Click.
    Click(pic.widget(), {2, 2}, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(log.events, (std::vector<QString>{"Down 2 3 30 30", "Up 2"}))
        << "no Click for the right button";
}

TEST_F(FormsTest, AThrowingHandlerIsLoggedOnceAndTheNextEventStillRuns) {
    Form f("barrier");
    CommandButton b{&f, "CommBad"};
    int calls = 0;
    b.onClick = [&] {
        ++calls;
        throw std::runtime_error("bad click");
    };
    f.Show();
    // While in scope, this catches failure reports so the expected ones don't fail the run. Count
    // and Lines read what was caught.
    tolvanix::test::ExpectedFailures failures;
    // Both clicks reach the handler. The first throw is caught at the barrier and leaves the
    // button and its handler working.
    Click(b.widget());
    Click(b.widget());
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(failures.Count(), 2) << "one report per failure";
    // The report names the handler as the control's name plus the event, and carries the
    // exception's message.
    EXPECT_TRUE(failures.Lines()[0].contains("CommBad_Click")) << failures.Lines()[0].toStdString();
    EXPECT_TRUE(failures.Lines()[0].contains("bad click"));
}

TEST_F(FormsTest, KeyPreviewGivesTheFormVirtualKeysFirst) {
    Form f("keys");
    TextBox t{&f, "Text1"};
    Log log;
    // With key preview on, the form's KeyDown runs before the focused control's and gets the same
    // code and shift.
    f.SetKeyPreview(true);
    f.onKeyDown = [&](std::int16_t& code, std::int16_t shift) {
        log.Add(QStringLiteral("form %1 %2").arg(code).arg(shift));
    };
    t.onKeyDown = [&](std::int16_t& code, std::int16_t shift) {
        log.Add(QStringLiteral("box %1 %2").arg(code).arg(shift));
    };
    f.Show();
    // Ctrl+P gives code 80, the key code of P, with shift 2 for Ctrl. Keypad 5 gives 101, the
    // keypad key's own code rather than 53 from the digit row. The keypad modifier adds no shift
    // bit.
    tolvanix::test::Key(t.widget(), Qt::Key_P, Qt::ControlModifier);
    tolvanix::test::Key(t.widget(), Qt::Key_5, Qt::KeypadModifier, "5");
    EXPECT_EQ(log.events, (std::vector<QString>{"form 80 2", "box 80 2", "form 101 0", "box 101 0"}));
}

TEST_F(FormsTest, EnterAndEscPressTheDefaultAndCancelButtons) {
    Form f("gForm");
    TextBox text{&f, "Text1"};
    CommandButton ok{&f, "CommOK"}, cancel{&f, "CommCancel"}, other{&f, "CommOther"};
    // Moved left of the client area so no click can reach it; only Esc can press it.
    cancel.Move(-870, 0);  // outside the visible area: reached by Esc only
    ok.SetDefault(true);
    cancel.SetCancel(true);
    QStringList pressed;
    ok.onClick = [&] { pressed << "ok"; };
    cancel.onClick = [&] { pressed << "cancel"; };
    other.onClick = [&] { pressed << "other"; };
    f.Show();
    // Enter in a text box presses the default button, and Esc presses the cancel button. When the
    // focused control is itself a button, Enter presses that button rather than the default.
    tolvanix::test::Key(text.widget(), Qt::Key_Return);
    tolvanix::test::Key(text.widget(), Qt::Key_Escape);
    tolvanix::test::Key(other.widget(), Qt::Key_Return);  // Enter on a button presses that button
    EXPECT_EQ(pressed, (QStringList{"ok", "cancel", "other"}));
}

TEST_F(FormsTest, AControlMadeOnAShownFormShowsToo) {
    Form f("late");
    f.Show();
    Label late{&f, "LabLate"};
    // A control made on a form that is already shown starts visible, both as a property and as a
    // widget.
    EXPECT_TRUE(late.Visible());
    EXPECT_TRUE(late.widget()->isVisible());
    late.SetVisible(false);
    EXPECT_FALSE(late.widget()->isVisible());
    f.Hide();
    // Visible reads the control's own flag, which SetVisible(false) set, not the hidden state of
    // its form.
    EXPECT_FALSE(late.Visible()) << "hidden by its own property";
    late.SetVisible(true);
    // The property turns true while the widget stays hidden. The widget shows only when both the
    // control and its form are visible.
    EXPECT_TRUE(late.Visible()) << "the property, although its form is hidden";
    EXPECT_FALSE(late.widget()->isVisible());
}

TEST_F(FormsTest, AFixedBorderKeepsTheSizeTheProgramGave) {
    Form f("aForm");
    f.SetBorderStyle(vbFixedDialog);
    f.Move(0, 0, 6210, 2010);
    f.Show();
    const QSize given = f.widget()->size();
    f.widget()->resize(given + QSize(50, 50));  // as a user's drag would
    EXPECT_EQ(f.widget()->size(), given);
    // Refusing a size change applies to outside resizes only. Sizes set by the program through the
    // property still take effect.
    f.SetHeight(4000);  // the unfolded dialog
    EXPECT_GT(f.widget()->height(), given.height());
}

TEST_F(FormsTest, ListBoxKeepsItemsDataAndRaisesClickOnIndexChange) {
    Form f("lists");
    ListBox list{&f, "ListJustFile"};
    int clicks = 0;
    list.onClick = [&] { ++clicks; };
    // AddItem without an index appends. With index 1 it inserts at that position and returns it,
    // so "2. b.mp3" lands between a and c.
    list.AddItem("1. a.mp3");
    list.AddItem("3. c.mp3");
    EXPECT_EQ(list.AddItem("2. b.mp3", 1), 1);
    EXPECT_EQ(list.items(), (QStringList{"1. a.mp3", "2. b.mp3", "3. c.mp3"}));
    EXPECT_EQ(list.ListIndex(), -1) << "adding selects nothing";
    EXPECT_EQ(clicks, 0);
    // Item data stays with item 2, and items never given data read 0. Setting ListIndex from code
    // raises Click once, while the adds raised none.
    list.SetItemData(2, 1);
    list.SetListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.ItemData(2), 1);
    EXPECT_EQ(list.ItemData(0), 0);
    // Index 3 is one past the last of three items, and -1 is below zero. Both raise FormsError.
    EXPECT_THROW(list.List(3), FormsError);
    EXPECT_THROW(list.RemoveItem(-1), FormsError);
    // Removing item 0 leaves two items.
    list.RemoveItem(0);
    EXPECT_EQ(list.ListCount(), 2);
}

// The Song names draw in the Song face, the Hei names in the Hei face.
TEST_F(FormsTest, TheFormsFontNamesMapToTheirInstalledFaces) {
    Form f("fonts");
    // The size is set before the label is made. A control takes the form's font when it is
    // created, so the label starts at 10.5 points.
    f.SetFontSize(10.5f);
    Label lab{&f, "LabFont"};
    EXPECT_EQ(lab.FontName(), QStringLiteral("宋体"));
    EXPECT_FLOAT_EQ(lab.FontSize(), 10.5f) << "controls take the form's font";
    const QString song = QStringLiteral("AR PL UMing CN");
    const QString hei = QStringLiteral("WenQuanYi Zen Hei");
    const std::pair<const char*, QString> rows[] = {{"宋体", song},    {"新宋体", song}, {"SimSun", song},
                                                    {"NSimSun", song}, {"黑体", hei},    {"SimHei", hei}};
    // Each name is checked twice: the mapping FaceForFontName returns, and the family QFontInfo
    // reports the label actually resolved, which differs if the face is not installed.
    for (const auto& [name, face] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FaceForFontName(QString::fromUtf8(name)), face);
        lab.SetFontName(QString::fromUtf8(name));
        EXPECT_EQ(QFontInfo(lab.widget()->font()).family(), face) << "what the label draws with";
    }
    // Names outside the table map to an empty string, so the system chooses the face.
    EXPECT_EQ(FaceForFontName(QStringLiteral("Arial")), QString()) << "other names are left to the system";
}

TEST_F(FormsTest, BackColorIsAVbRgbValueAndPaints) {
    Form f("colours");
    f.SetScaleMode(ScaleMode::kPixels);
    PictureBox pic{&f, "pic"};
    pic.Move(0, 0, 20, 20);
    // With no border, the pixel grabbed at 10,10 is back colour rather than frame.
    pic.SetBorderStyle(0);
    // Red, green and blue apart, so that bytes taken in the wrong order show.
    pic.SetBackColor(RGB(255, 128, 32));
    // RGB puts red in the low byte: 255 is FF, 128 is 80, 32 is 20, giving 0x2080FF.
    EXPECT_EQ(pic.BackColor(), 0x2080FF) << "red in the low byte";
    f.Show();
    const QImage shot = pic.widget()->grab().toImage();
    // The painted pixel must come out as 255,128,32, so the bytes are unpacked in the right order.
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(255, 128, 32));
}

// Each system colour the forms name takes the palette's colour of its role.
TEST_F(FormsTest, SystemColoursTakeTheirPaletteRoles) {
    // Each row pairs a colour value with the palette group and role it must resolve to. Only one
    // row reads the Disabled group.
    struct Row {
        std::uint32_t vb;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    const Row rows[] = {
        {0x80000005, QPalette::Active, QPalette::Base},
        {0x80000008, QPalette::Active, QPalette::Text},
        {0x8000000D, QPalette::Active, QPalette::Highlight},
        {0x8000000E, QPalette::Active, QPalette::HighlightedText},
        {0x8000000F, QPalette::Active, QPalette::Button},
        {0x80000010, QPalette::Active, QPalette::Dark},
        {0x80000011, QPalette::Disabled, QPalette::Text},
        {0x80000012, QPalette::Active, QPalette::ButtonText},
        {0x80000014, QPalette::Active, QPalette::Light},
        {0x80000015, QPalette::Active, QPalette::Shadow},
        {0x80000017, QPalette::Active, QPalette::ToolTipText},
        {0x80000018, QPalette::Active, QPalette::ToolTipBase},
        {0x80000004, QPalette::Active, QPalette::Window},
        {0x80000007, QPalette::Active, QPalette::WindowText},
    };
    // Compared against the application's current palette, so a hard-coded colour in the mapping
    // would fail on another theme.
    const QPalette system = QApplication::palette();
    for (const Row& r : rows) {
        SCOPED_TRACE(QString::number(r.vb, 16).toStdString());
        EXPECT_EQ(ColorFromVb(static_cast<std::int32_t>(r.vb)), system.color(r.group, r.role));
    }
    // The information line's colour is not the window's.
    EXPECT_NE(ColorFromVb(kColorInfoText), system.color(QPalette::Window));
}

// A disabled control of every kind draws its text in the system's grey,
// not in its ForeColor, and draws it in its ForeColor again once enabled.
TEST_F(FormsTest, DisabledControlsShowTheirTextGreyed) {
    Form f("disabled");
    f.SetScaleMode(ScaleMode::kPixels);
    Label label{&f, "Lab"};
    CheckBox check{&f, "Check"};
    OptionButton option{&f, "Option"};
    CommandButton button{&f, "Comm"};
    TextBox text{&f, "Text"};
    ComboBox combo{&f, "Combo", -1, 2};
    ListBox list{&f, "List"};
    label.SetCaption(QStringLiteral("注册注销"));
    check.SetCaption(QStringLiteral("注册注销"));
    option.SetCaption(QStringLiteral("注册注销"));
    button.SetCaption(QStringLiteral("注册注销"));
    text.SetText(QStringLiteral("注册注销"));
    combo.AddItem(QStringLiteral("注册注销"));
    combo.SetListIndex(0);
    list.AddItem(QStringLiteral("注册注销"));
    const QColor fore(220, 0, 0);
    // All seven kinds go through Control's shared interface. Each is placed 30 pixels below the
    // previous one, in a box 140 by 24 pixels.
    Control* controls[] = {&label, &check, &option, &button, &text, &combo, &list};
    float top = 0;
    for (Control* c : controls) {
        c->Move(0, top, 140, 24);
        c->SetFontSize(12);
        // 220,0,0 is far enough from grey and white that the ink count below tells them apart.
        c->SetForeColor(VbFromColor(fore));
        c->SetBackColor(RGB(255, 255, 255));
        // No focus: a focused box shows its text selected, not in its colours.
        c->widget()->setFocusPolicy(Qt::NoFocus);
        top += 30;
    }
    // 200 by 240 pixels in twips, tall enough for seven rows 30 pixels apart.
    f.Move(0, 0, 200 * 15, 240 * 15);
    f.Show();
    // Red ink is the ForeColor's; grey ink (neither red nor the white back)
    // is the disabled text's, with the control's own grey frame.
    struct Ink {
        int red = 0, grey = 0;
    };
    // Counts pixels in a grab. A pixel is red where red exceeds both green and blue by over 80. It
    // is grey where all channels lie within 30 of each other and the value is under 230, which
    // leaves out the white back. For example, 128,128,128 counts as grey, 220,0,0 as red, and
    // 255,255,255 as neither.
    const auto inkOf = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        Ink ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (p.red() > p.green() + 80 && p.red() > p.blue() + 80)
                    ++ink.red;
                else if (std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) <
                             30 &&
                         p.value() < 230)
                    ++ink.grey;
            }
        return ink;
    };
    for (Control* c : controls) {
        SCOPED_TRACE(c->Name().toStdString());
        const Ink enabled = inkOf(c->widget());
        // More than 20 red pixels shows the text drew in ForeColor. The enabled grey count is the
        // frame's, so the disabled grab must add over 20 more grey pixels for the text.
        EXPECT_GT(enabled.red, 20) << "enabled: in its ForeColor";
        c->SetEnabled(false);
        const Ink disabled = inkOf(c->widget());
        EXPECT_EQ(disabled.red, 0) << "disabled: nothing in its ForeColor";
        EXPECT_GT(disabled.grey, enabled.grey + 20) << "disabled: the text in grey";
        // Re-enabling must give back exactly the enabled count of red pixels.
        c->SetEnabled(true);
        EXPECT_EQ(inkOf(c->widget()).red, enabled.red);
    }
}

TEST_F(FormsTest, ControlArraysLoadAndUnloadAtRunTime) {
    Form f("arrays");
    // Design(0, ...) makes element 0. Load(n) makes element n from it, copying caption and
    // position and starting hidden. Wire's builder covers element 0 and later loads, giving each
    // click handler its own index.
    ControlArray<Label> labs;
    labs.Design(0, &f, "LabCtlButton");
    labs(0).Move(100, 200, 300, 400);
    labs(0).SetCaption("||");
    std::vector<int> clicked;
    labs.Wire([&](Label& l, std::int16_t i) { l.onClick = [&clicked, i] { clicked.push_back(i); }; });
    f.Show();

    // Element 5 copies caption "||" and Top 200 from element 0.
    Label& five = labs.Load(5);
    EXPECT_EQ(five.Index(), 5);
    EXPECT_FALSE(five.Visible()) << "a loaded control starts hidden";
    EXPECT_EQ(five.Caption(), QStringLiteral("||"));
    EXPECT_FLOAT_EQ(five.Top(), 200);
    five.SetVisible(true);
    Click(five.widget());
    Click(labs(0).widget());
    EXPECT_EQ(clicked, (std::vector<int>{5, 0})) << "handlers get the element's index";
    // LBound and UBound span 0 and 5, even though 1 to 4 were never loaded.
    EXPECT_EQ(labs.LBound(), 0);
    EXPECT_EQ(labs.UBound(), 5);

    // Each act must raise FormsError with its number: loading 5 again, reading the absent 3,
    // unloading the absent 3, and unloading design element 0.
    struct Bad {
        std::function<void()> act;
        int number;
    } bad[] = {
        {[&] { labs.Load(5); }, kErrAlreadyLoaded},
        {[&] { labs(3); }, kErrBadIndex},
        {[&] { labs.Unload(3); }, kErrBadIndex},
        {[&] { labs.Unload(0); }, kErrDesignElement},
    };
    for (const Bad& b : bad) {
        try {
            b.act();
            // Reached only when the act did not throw.
            ADD_FAILURE() << "no error for error " << b.number;
        } catch (const FormsError& e) {
            EXPECT_EQ(e.Number(), b.number);
        }
    }

    // Unloading an element from its own handler.
    labs(5).onClick = [&] { labs.Unload(5); };
    // Element 5 unloads itself from its own click. It leaves the array at once, so Exists is
    // false, but its widget is deleted only at Drain, after which Count is 1.
    QPointer<QWidget> w5 = labs(5).widget();
    Click(w5);
    EXPECT_FALSE(labs.Exists(5));
    Drain();
    EXPECT_TRUE(w5.isNull());
    EXPECT_EQ(labs.Count(), 1);
}

TEST_F(FormsTest, MenuArrayItemsLoadInPlaceAndClicksRunBehindTheBarrier) {
    Form f("menus");
    Menu top{&f, "zqMenu", ""};
    Menu open{&top, "OpenFile", "打开文件(&O)..."};
    ControlArray<Menu> recent;
    // Design element 1 sits between OpenFile and EmptyRecent. Loaded elements are placed beside it
    // in index order, so loading 3 before 2 still shows a, b, c.
    recent.Design(1, &top, "MyRecentFile", " ");
    Menu empty{&top, "EmptyRecent", "清空播放历史"};
    std::vector<int> chosen;
    recent.Wire([&](Menu& m, std::int16_t i) { m.onClick = [&chosen, i] { chosen.push_back(i); }; });
    recent.Load(3).SetCaption("/media/c.mp4");
    recent.Load(2).SetCaption("/media/b.mp4");
    recent(1).SetCaption("/media/a.mp4");

    QStringList texts;
    for (QAction* a : top.SubMenu()->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"打开文件(&O)...", "/media/a.mp4", "/media/b.mp4", "/media/c.mp4",
                                  "清空播放历史"}));

    // Triggering the action runs the handler with index 2. A disabled element's PerformClick runs
    // nothing.
    recent(2).action()->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    recent(2).SetEnabled(false);
    recent(2).PerformClick();
    EXPECT_EQ(chosen.size(), 1u) << "a disabled item does nothing";

    // UnloadRunTime removes the loaded elements 2 and 3 and keeps design element 1. After Drain,
    // three actions remain: OpenFile, element 1 and EmptyRecent.
    recent.UnloadRunTime();
    Drain();
    EXPECT_EQ(top.SubMenu()->actions().size(), 3);
    EXPECT_THROW(recent(2), FormsError) << "the loop over loaded items ends on the first missing index";
}

// The pop-up opens on a right button's release, at the pointer: further
// clicks of that button on it pick nothing, as in a menu of the left button.
TEST_F(FormsTest, APopupMenuPicksItsItemsWithTheLeftButtonOnly) {
    Form f("popup");
    Menu top{&f, "zqMenu", ""};
    Menu open{&top, "OpenFile", "打开文件(&O)..."};
    Menu exit{&top, "zqUnload", "退出(&X)"};
    std::vector<QString> chosen;
    // Each handler captures its own Menu pointer and records that menu's name.
    for (Menu* m : {&open, &exit}) m->onClick = [&chosen, m] { chosen.push_back(m->Name()); };

    struct Case {
        Qt::MouseButton button;
        bool picks;
    } cases[] = {{Qt::RightButton, false}, {Qt::MiddleButton, false}, {Qt::LeftButton, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        chosen.clear();
        bool openAfterClick = false;
        // Popup blocks in the menu's own loop, so the clicks come from a zero-delay timer that
        // fires inside that loop. It presses and releases over OpenFile's centre, notes whether
        // the menu stayed open, then hides it so Popup returns.
        QTimer::singleShot(0, [&] {
            QMenu* menu = top.SubMenu();
            const QPoint at = menu->actionGeometry(open.action()).center();
            const QPoint global = menu->mapToGlobal(at);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, at, global, c.button,
                              type == QEvent::MouseButtonPress ? Qt::MouseButtons(c.button) : Qt::NoButton,
                              Qt::NoModifier);
                QApplication::sendEvent(menu, &e);
            }
            openAfterClick = menu->isVisible();
            menu->hide();
        });
        top.Popup(QPoint(100, 100));
        EXPECT_EQ(chosen.empty(), !c.picks);
        EXPECT_EQ(openAfterClick, !c.picks) << "the menu stays open with nothing chosen";
    }
}

TEST_F(FormsTest, TimersFollowVbRules) {
    Form f("timers");
    Timer t{&f, "TimerUpdatePlayInfo"};
    int ticks = 0;
    t.onTimer = [&] { ++ticks; };
    // Enabled, but with Interval 0 the timer does not run. A non-zero Interval starts it.
    EXPECT_TRUE(t.Enabled()) << "enabled at design, but Interval 0 never fires";
    EXPECT_FALSE(t.IsRunning());

    t.SetInterval(100000);
    EXPECT_TRUE(t.IsRunning());
    // CountdownStarts counts restarts of the countdown, which lets a restart be told apart from a
    // call that changes nothing.
    const int starts = t.CountdownStarts();
    t.SetEnabled(true);
    EXPECT_EQ(t.CountdownStarts(), starts) << "enabling a running timer does not restart it";
    t.SetInterval(100000);
    EXPECT_EQ(t.CountdownStarts(), starts + 1) << "setting Interval restarts the count";
    t.SetEnabled(false);
    EXPECT_FALSE(t.IsRunning());
    // RemainingTime reads -1 while the timer is stopped.
    EXPECT_EQ(t.RemainingTime(), -1);
    t.SetEnabled(true);
    EXPECT_EQ(t.CountdownStarts(), starts + 2) << "off then on starts a full interval";

    // Tick runs the handler directly, without waiting out the interval.
    t.Tick();
    t.Tick();
    EXPECT_EQ(ticks, 2);

    // A tick does not re-enter its own handler; a throwing tick is logged.
    t.onTimer = [&] {
        ++ticks;
        t.Tick();
        throw std::runtime_error("tick failed");
    };
    {
        tolvanix::test::ExpectedFailures failures;
        t.Tick();
        EXPECT_EQ(ticks, 3);
        EXPECT_EQ(failures.Count(), 1);
    }
    // After a throw, the guard against re-entry must be cleared. Otherwise this Tick would be
    // skipped too.
    t.onTimer = [&] { ++ticks; };
    t.Tick();
    EXPECT_EQ(ticks, 4) << "the failed tick did not leave the timer stuck";
}

TEST_F(FormsTest, UnloadStopsTheFormsTimers) {
    // Dereferencing loads the shared form, which becomes the timer's parent. Unloading the form
    // must stop the timer.
    ProbeForm& pf = *probeForm();
    Timer t{&pf, "TimerScroll"};
    t.SetInterval(50);
    ASSERT_TRUE(t.IsRunning());
    probeForm().Unload();
    EXPECT_FALSE(t.IsRunning());
}

// A modal form runs its own loop; the owner's timer keeps ticking.
TEST_F(FormsTest, ModalShowKeepsOtherTimersRunning) {
    Form owner("owner");
    Form dialog("dialog");
    owner.Show();
    // Made after the owner is shown, with a 1 ms interval so it ticks while the dialog's loop
    // runs.
    Timer tick{&owner, "TimerUpdatePlayInfo"};
    int ticks = 0;
    // The third tick unloads the dialog. That ends the modal loop and lets Show return, so ticks
    // reads exactly 3.
    tick.onTimer = [&] {
        if (++ticks == 3) dialog.Unload();
    };
    tick.SetInterval(1);
    dialog.Load();
    // Show with vbModal blocks in the dialog's own loop until the dialog unloads.
    dialog.Show(vbModal, &owner);
    EXPECT_EQ(ticks, 3) << "Show returned after the owner's timer closed the dialog";
    EXPECT_FALSE(dialog.IsModalUp());
    EXPECT_FALSE(dialog.Visible());
}

// A modal form unloaded while a handler of it waits in a nested loop (a file
// dialog it opened) is freed only after its own Show has returned.
TEST_F(FormsTest, AModalFormUnloadedUnderANestedLoopLivesUntilItsShowReturns) {
    // The weak_ptr from AliveToken expires when the form is freed, so freeing can be observed
    // without touching the form.
    std::weak_ptr<bool> alive;
    bool handlerSawItsForm = false;
    bool aliveAfterNested = false;
    // Scheduled before Show(vbModal), so it fires inside the modal loop as one of the form's
    // handlers would. It opens a nested loop, in which the inner timer unloads the form and drains
    // deletions.
    QTimer::singleShot(0, [&] {
        ProbeForm& form = *probeForm();
        alive = form.AliveToken();
        QEventLoop nested;
        QTimer::singleShot(0, [&] {
            probeForm().Unload();  // the device notice closes the dialog
            Drain();               // deferred deletions run inside the nested loop
            nested.quit();
        });
        nested.exec();
        // Back from the nested loop, the form must still exist and still show Load's caption,
        // because its Show has not yet returned.
        aliveAfterNested = !alive.expired();
        handlerSawItsForm = aliveAfterNested && form.Lab.Caption() == QStringLiteral("loaded");
    });
    probeForm()->Show(vbModal);
    EXPECT_TRUE(aliveAfterNested) << "not freed while its modal loop ran";
    EXPECT_TRUE(handlerSawItsForm);
    // Unloaded but not yet freed. The Drain after Show returns frees it.
    EXPECT_FALSE(probeForm().IsLoaded());
    Drain();
    EXPECT_TRUE(alive.expired()) << "freed once Show had returned";
}

TEST_F(FormsTest, AMultiLineBoxHoldsItsLineBreaksAsCrLf) {
    Form f("F");
    TextBox box{&f, "Text1", -1, true};
    // Each CRLF is one line break, so the text reads back unchanged in four blocks: "one", an
    // empty line, "two" and "three".
    box.SetText("one\r\n\r\ntwo\r\nthree");
    EXPECT_EQ(box.Text(), "one\r\n\r\ntwo\r\nthree");
    EXPECT_EQ(static_cast<QTextEdit*>(box.widget())->document()->blockCount(), 4) << "one line each";
}

// A text box's limit counts the ANSI bytes the user types, pastes or commits
// through an input method; what is set by code is never cut.
TEST_F(FormsTest, TextLimitHoldsForTheUserNotForCode) {
    Form f("limits");
    TextBox box{&f, "Text1"};
    f.Show();
    QLineEdit* line = box.line();
    struct Case {
        const char* name;
        int limit;
        const char16_t* before;
        std::function<void()> edit;
        const char16_t* after;
    };
    // Each character goes in as a Key_A press carrying that character as its text. The text, not
    // the key, decides what is inserted.
    const auto type = [&](const char* text) {
        for (const char ch : QByteArray(text))
            tolvanix::test::Key(line, Qt::Key_A, Qt::NoModifier, QString(QLatin1Char(ch)));
    };
    // One input method event with only a commit string, as when a user finishes composing.
    const auto commit = [&](const char16_t* text) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf16(text));
        QApplication::sendEvent(line, &e);
    };
    // Goes through the clipboard and QLineEdit::paste, the path a user's paste takes.
    const auto paste = [&](const char16_t* text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf16(text));
        line->paste();
    };
    // Byte counts: 20 Chinese characters are 40 bytes, so a 32-byte limit keeps 16. "abc" is 3
    // bytes, and one more Chinese character makes 5, over 4, so the whole commit is refused rather
    // than cut. "ab" plus one makes exactly 4 and is taken.
    const Case cases[] = {
        {"typing stops at the limit", 6, u"", [&] { type("1234567"); }, u"123456"},
        {"a paste is cut to what fits", 6, u"12", [&] { paste(u"345678"); }, u"123456"},
        {"Chinese counts two bytes", 32, u"", [&] { paste(u"青柚播放器青柚播放器青柚播放器青柚播放器"); },
         u"青柚播放器青柚播放器青柚播放器青"},
        {"a commit that does not fit is refused", 4, u"abc", [&] { commit(u"青"); }, u"abc"},
        {"a commit that fits is taken", 4, u"ab", [&] { commit(u"青"); }, u"ab青"},
        {"no limit", 0, u"", [&] { type("12345678"); }, u"12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is set first and the starting text comes from code, so it is never cut. The
        // cursor goes to the end so each edit appends.
        box.SetMaxLength(c.limit);
        box.SetText(QString::fromUtf16(c.before));
        line->setCursorPosition(static_cast<int>(line->text().size()));
        c.edit();
        EXPECT_EQ(box.Text(), QString::fromUtf16(c.after));
    }
    // Ten characters set by code stay in full over a limit of 6. Backspace may shorten the text to
    // 9 while still over the limit, but typing "1" would lengthen it and is refused.
    box.SetMaxLength(6);
    box.SetText(QStringLiteral("1234567890"));
    EXPECT_EQ(box.Text(), QStringLiteral("1234567890")) << "code sets the whole text";
    line->setCursorPosition(10);
    tolvanix::test::Key(line, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(box.Text(), QStringLiteral("123456789")) << "an over-long text can still be shortened";
    type("1");
    EXPECT_EQ(box.Text(), QStringLiteral("123456789")) << "but not lengthened";
}

TEST_F(FormsTest, AnInputRuleRefusesTypedAndCommittedTextButNotCode) {
    Form f("rules");
    TextBox box{&f, "Text3"};
    f.Show();
    // The rule receives the whole proposed text and refuses any text that contains x.
    box.SetInputRule([](const QString& t) { return !t.contains(u'x'); });
    box.SetText(QStringLiteral("12"));
    box.line()->setCursorPosition(2);
    // The typed x is refused. The commit "3x" is then refused whole, so its "3" is not inserted
    // either.
    tolvanix::test::Key(box.line(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QInputMethodEvent e;
    e.setCommitString(QStringLiteral("3x"));
    QApplication::sendEvent(box.line(), &e);
    EXPECT_EQ(box.Text(), QStringLiteral("12"));
    // SetText from code skips the rule.
    box.SetText(QStringLiteral("x1"));
    EXPECT_EQ(box.Text(), QStringLiteral("x1"));
}

}  // namespace
