// Handles, message dispatch and subclass chains on real widgets.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "support/failure_reports.h"
#include "widget_events.h"

using namespace tolvanix::platform;
using tolvanix::test::Click;
using tolvanix::test::Drain;

namespace {

// Records which of ProcA and ProcB saw WM_USER + 1, in call order. The fixture clears it before
// each case so traces do not carry over between tests.
std::vector<std::string> g_trace;
// The ids that SetWindowProc answered when ProcA and ProcB were installed. Each procedure forwards
// to its own saved id, and that is what links the chain.
WndProcId g_prevA = 0;
WndProcId g_prevB = 0;

// Records WM_USER + 1 and forwards it. It answers WM_USER + 2 with 42 itself, without forwarding.
// Everything else goes to g_prevA, which must be set before any message reaches ProcA.
LResult ProcA(Hwnd h, Uint m, WParam w, LParam l) {
    if (m == WM_USER + 1) g_trace.push_back("A");
    if (m == WM_USER + 2) return 42;  // A answers this one itself
    return CallWindowProc(g_prevA, h, m, w, l);
}

// Records WM_USER + 1 and forwards every message unchanged to g_prevB, so its answer is whatever
// the procedure below it returns.
LResult ProcB(Hwnd h, Uint m, WParam w, LParam l) {
    if (m == WM_USER + 1) g_trace.push_back("B");
    return CallWindowProc(g_prevB, h, m, w, l);
}

// Throws on WM_USER + 1 and answers 0 to everything else without forwarding. The test uses it to
// show that dispatch catches the exception and still hands the message down.
LResult ThrowingProc(Hwnd, Uint m, WParam, LParam) {
    if (m == WM_USER + 1) throw std::runtime_error("broken procedure");
    return 0;
}

class WindowProcedures : public ::testing::Test {
  protected:
    void SetUp() override { g_trace.clear(); }
};

// A handle must stay bound to its widget, and once the widget is destroyed every call on the old
// handle must fail or answer an empty value instead of reaching the freed widget.
TEST_F(WindowProcedures, HandlesArePositiveDistinctAndDieWithTheirWidget) {
    auto a = std::make_unique<QWidget>();
    auto b = std::make_unique<QWidget>();
    const Hwnd ha = HandleOf(a.get());
    const Hwnd hb = HandleOf(b.get());
    EXPECT_GT(ha, 0);
    EXPECT_GT(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(HandleOf(a.get()), ha) << "the same widget keeps its handle";
    EXPECT_EQ(WidgetOf(ha), a.get());
    EXPECT_EQ(HandleOf(nullptr), 0);

    // Destroying the widget is what invalidates ha. Each call below checks the failure value of
    // one service: 0 for SendMessage and the procedure calls, false for the boolean ones, and an
    // empty string for the text.
    a.reset();
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_EQ(WidgetOf(ha), nullptr);
    EXPECT_EQ(SendMessage(ha, WM_USER + 2, 0, 0), 0);
    EXPECT_FALSE(PostMessage(ha, WM_USER, 0, 0));
    EXPECT_EQ(SetWindowProc(ha, ProcA), 0);
    EXPECT_EQ(GetWindowProc(ha), 0);
    EXPECT_FALSE(ShowWindow(ha, SW_SHOW));
    EXPECT_FALSE(SetWindowPos(ha, 0, 1, 1, 1, 1, 0));
    EXPECT_EQ(GetWindowText(ha), QString());

    // A new widget is made after the old one died, so an allocator that reused handles would offer
    // ha again; the test requires that it does not.
    auto c = std::make_unique<QWidget>();
    EXPECT_NE(HandleOf(c.get()), ha) << "a handle is never given to a newer window";
}

// Builds the chain default, then ProcA, then ProcB by installing them in that order. It then
// removes them by restoring the saved ids, newest first.
TEST_F(WindowProcedures, SubclassChainPassesOnAndGivesBack) {
    QWidget w;
    const Hwnd h = HandleOf(&w);
    EXPECT_EQ(GetWindowProc(h), kDefaultWndProcId);

    // SetWindowProc answers the id it replaced. Storing it in g_prevA before any message arrives
    // is what lets ProcA forward.
    g_prevA = SetWindowProc(h, ProcA);
    EXPECT_EQ(g_prevA, kDefaultWndProcId) << "installing answers the procedure it replaced";
    g_prevB = SetWindowProc(h, ProcB);
    EXPECT_EQ(g_prevB, WndProcIdOf(ProcA));

    // Dispatch enters the newest procedure, ProcB. It records "B" and forwards to ProcA, which
    // records "A" and forwards to the default.
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"B", "A"})) << "newest first, then the previous one";
    // WM_USER + 2 passes through ProcB. ProcA stops it and answers 42, and ProcB returns that
    // value as its own.
    EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 42) << "B passes on and returns A's answer";

    // Giving B's previous procedure back removes B.
    EXPECT_EQ(SetWindowProcId(h, g_prevB), WndProcIdOf(ProcB));
    // Cleared so that only the next send's trace is compared.
    g_trace.clear();
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A"}));

    // Restoring the default id removes ProcA too. WM_USER + 2 now reaches only the default
    // procedure, which answers 0 and records nothing.
    EXPECT_EQ(SetWindowProcId(h, g_prevA), WndProcIdOf(ProcA));
    EXPECT_EQ(GetWindowProc(h), kDefaultWndProcId);
    g_trace.clear();
    EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 0);
    EXPECT_TRUE(g_trace.empty());
}

// The throwing procedure sits above ProcA. Dispatch must report the exception exactly once and
// still pass the message down to ProcA.
TEST_F(WindowProcedures, ThrowingProcedureIsLoggedOnceAndTheMessageGoesOn) {
    QWidget w;
    const Hwnd h = HandleOf(&w);
    g_prevA = SetWindowProc(h, ProcA);
    SetWindowProc(h, ThrowingProc);
    // Created before the send so that it collects the report raised while the message is
    // dispatched.
    tolvanix::test::ExpectedFailures failures;
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A"})) << "the message reaches the procedure below";
    ASSERT_EQ(failures.Count(), 1);
    EXPECT_TRUE(failures.Lines()[0].contains("broken procedure")) << failures.Lines()[0].toStdString();
}

// A posted message is queued and delivered only when events are drained. One still queued when its
// window is destroyed must be dropped.
TEST_F(WindowProcedures, PostedMessagesArriveLaterAndOnlyAtLiveWindows) {
    auto w = std::make_unique<QWidget>();
    const Hwnd h = HandleOf(w.get());
    int received = 0;
    // Counts only WM_DEVICECHANGE carrying DBT_DEVICEARRIVAL, and hands every message on to
    // DefWindowProc.
    SetWindowProcId(h, RegisterWndProc([&](Hwnd hh, Uint m, WParam wp, LParam lp) -> LResult {
                        if (m == WM_DEVICECHANGE && wp == DBT_DEVICEARRIVAL) ++received;
                        return DefWindowProc(hh, m, wp, lp);
                    }));
    EXPECT_TRUE(PostMessage(h, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0));
    EXPECT_EQ(received, 0) << "posting does not deliver at once";
    Drain();
    EXPECT_EQ(received, 1);

    // This post is queued while the widget lives, and the widget is destroyed before draining, so
    // the count must stay at 1.
    EXPECT_TRUE(PostMessage(h, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0));
    w.reset();
    Drain();  // must not touch the destroyed widget
    EXPECT_EQ(received, 1);
}

// A real click: a procedure that passes everything on leaves Qt's own
// handling alone; one that keeps WM_LBUTTONDOWN takes the click away.
TEST_F(WindowProcedures, UnhandledEventsReachQtAndConsumedOnesDoNot) {
    // Sized so that the click point (5, 6) falls inside the button.
    QPushButton button;
    button.resize(40, 20);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    const Hwnd h = HandleOf(&button);
    std::vector<Uint> seen;
    bool eatDown = false;
    // Records every message in arrival order. While eatDown is set, it answers WM_LBUTTONDOWN
    // itself, so the default procedure, and with it the button's own press handling, never sees
    // the press.
    const WndProcId own = RegisterWndProc([&](Hwnd hh, Uint m, WParam wp, LParam lp) -> LResult {
        seen.push_back(m);
        if (m == WM_LBUTTONDOWN && eatDown) return 0;
        return CallWindowProc(kDefaultWndProcId, hh, m, wp, lp);
    });
    SetWindowProcId(h, own);

    // One press and release at (5, 6) with Shift held. Both pass through the procedure to the
    // default, so the button emits clicked once.
    Click(&button, {5, 6}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 1);
    // Asserted first so that reading seen[0] and seen[1] cannot run past the end.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], WM_LBUTTONDOWN);
    EXPECT_EQ(seen[1], WM_LBUTTONUP);

    // With the press answered by the procedure, the release alone makes no click.
    eatDown = true;
    Click(&button, {5, 6});
    EXPECT_EQ(clicks, 1) << "the button never saw its press";
}

// A right press at (17, 29) with Control held must arrive as WM_RBUTTONDOWN. The position is
// packed into LParam, and the buttons and keys arrive as MK_ flags in WParam.
TEST_F(WindowProcedures, MouseMessagesCarryPositionAndKeys) {
    QWidget w;
    w.resize(100, 100);
    const Hwnd h = HandleOf(&w);
    WParam keys = 0;
    LParam where = 0;
    Uint msg = 0;
    SetWindowProcId(h, RegisterWndProc([&](Hwnd hh, Uint m, WParam wp, LParam lp) -> LResult {
                        if (m == WM_RBUTTONDOWN) {
                            msg = m;
                            keys = wp;
                            where = lp;
                        }
                        return DefWindowProc(hh, m, wp, lp);
                    }));
    tolvanix::test::Mouse(&w, QEvent::MouseButtonPress, {17, 29}, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(msg, WM_RBUTTONDOWN);
    // The low and high words of LParam are read as signed values: x is 17 and y is 29, in widget
    // coordinates.
    EXPECT_EQ(LoWordSigned(where), 17);
    EXPECT_EQ(HiWordSigned(where), 29);
    // Both the right-button and Control bits must be set. The left-button bit must stay clear,
    // since only the right button was pressed.
    EXPECT_EQ(keys & (MK_RBUTTON | MK_CONTROL), MK_RBUTTON | MK_CONTROL);
    EXPECT_EQ(keys & MK_LBUTTON, 0);
}

// A WM_CLOSE that the procedure answers itself vetoes the close. One passed on to DefWindowProc
// closes the window.
TEST_F(WindowProcedures, CloseRequestKeptByTheProcedureLeavesTheWindowOpen) {
    QWidget w;
    w.show();
    const Hwnd h = HandleOf(&w);
    bool keep = true;
    int closes = 0;
    SetWindowProcId(h, RegisterWndProc([&](Hwnd hh, Uint m, WParam wp, LParam lp) -> LResult {
                        if (m == WM_CLOSE) {
                            ++closes;
                            if (keep) return 0;
                        }
                        return DefWindowProc(hh, m, wp, lp);
                    }));
    // The toolkit's close request reaches the procedure as WM_CLOSE. While keep is true the
    // procedure answers 0, so the window stays visible.
    w.close();  // a real close event
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(w.isVisible());
    keep = false;
    // With keep cleared, the message goes on to DefWindowProc, which closes the widget. The count
    // reaching 2 rather than 3 shows the close is not routed through the procedure again.
    SendMessage(h, WM_CLOSE, 0, 0);  // as the player's CloseOpenDialog sends it
    EXPECT_EQ(closes, 2) << "the toolkit's own close is not raised a second time";
    EXPECT_FALSE(w.isVisible());
}

// Offscreen there is no X11 for this program: hot keys fail cleanly and
// never grab keys of the desktop the tests run on.
TEST(HotKeysOffscreen, RegistrationFailsCleanly) {
    // With no X display, both hot key paths fail: RegisterHotKey reports kNoDisplay and
    // WM_SETHOTKEY answers 2.
    QWidget w;
    const Hwnd h = HandleOf(&w);
    EXPECT_FALSE(HotKeyDisplayAvailable());
    EXPECT_EQ(RegisterHotKey(h, 1, MOD_CONTROL, 0x4A), HotKeyStatus::kNoDisplay);
    EXPECT_EQ(SendMessage(h, WM_SETHOTKEY, 0x24A, 0), 2);
    EXPECT_EQ(SendMessage(h, WM_SETHOTKEY, 0x200 | 0x15D, 0), -1) << "a key without an X key is invalid";
    // A null handle is answered with kInvalid rather than kNoDisplay.
    EXPECT_EQ(RegisterHotKey(0, 1, MOD_CONTROL, 0x4A), HotKeyStatus::kInvalid);
}

TEST(ListAndEditRequests, FindStringExactIgnoresCaseAndWrapsFromTheStart) {
    QListWidget list;
    list.addItems({"alpha.mp3", "Beta.MP3", "gamma.avi", "BETA.mp3"});
    const Hwnd h = HandleOf(&list);
    // start is the index after which the search begins, and -1 searches from the top. With start
    // 3, the last row, the search wraps to row 0 and finds row 1 before coming back to row 3
    // itself.
    struct Row {
        const char* text;
        WParam start;
        LResult expected;
    } rows[] = {
        {"beta.mp3", -1, 1},                      // first match from the top, case ignored
        {"beta.mp3", 1, 3},                       // search starts after item 1
        {"beta.mp3", 3, 1},                       // wraps around past the end
        {"Gamma.AVI", -1, 2}, {"gamma", -1, -1},  // exact, not a prefix
        {"", -1, -1},
    };
    // text lives until SendMessage returns, so the pointer passed as LParam stays valid for the
    // whole call.
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, r.start, reinterpret_cast<LParam>(&text)), r.expected)
            << r.text << " from " << r.start;
    }
    // Searching leaves the list as it was, with four items.
    EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 4);
}

TEST(ListAndEditRequests, SelectAllAndLimitOnAnEditBox) {
    QLineEdit edit;
    edit.setText(QStringLiteral("00:01:02"));
    const Hwnd h = HandleOf(&edit);
    // An end of -1 means the end of the text, so all eight characters of "00:01:02" are selected.
    SendMessage(h, EM_SETSEL, 0, -1);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("00:01:02"));
    // The WParam of EM_LIMITTEXT becomes the edit's maximum length.
    SendMessage(h, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(edit.maxLength(), 4);
}

}  // namespace
