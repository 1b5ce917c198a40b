// The Flash control of our engine as the player uses it: loading at once,
// playing by itself at the movie's rate, the player window found by its
// class, painting what RenderFrame draws, following its host's size, and
// its input going through the window procedures.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/flash/shockwave_flash.h"
#include "platform/flash/swf_control.h"
#include "platform/flash/swf_sound.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
#include "support/test_files.h"
#include "swf_test_util.h"
#include "widget_events.h"

namespace tolvanix::test {
namespace {

using namespace platform;
using swf::MovieWriter;
using swf::StopAt20Movie;

struct Host {
    QWidget widget;
    QTemporaryDir dir;
    FlashControlPtr control;

    Host() {
        widget.resize(320, 240);
        widget.show();
        control = CreateShockwaveFlash(&widget);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        Put(path, bytes);
        return path;
    }
};

// Polls until the condition holds or a generous deadline passes.
template <class Condition>
bool Eventually(Condition condition, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(SwfControl, TheEngineMakesControlsWithAPlayerWindowOfTheClassAskedFor) {
    EXPECT_TRUE(FlashEngineReady());
    Host host;
    ASSERT_NE(host.control, nullptr);
    QWidget* window = host.control->PlayerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &host.widget);
    const Hwnd found =
        FindWindowEx(HandleOf(&host.widget), 0, QString::fromLatin1(kFlashPlayerWindowClass), {});
    EXPECT_EQ(found, HandleOf(window));
    EXPECT_EQ(window->size(), host.widget.size());
    EXPECT_EQ(host.control->ReadyState().value_or(-1), 0);
}

TEST(SwfControl, AMovieLoadsAtOnceAndPlaysByItselfUntilItsStopAction) {
    Host host;
    const QString path = host.Write("stop.swf", StopAt20Movie());
    ASSERT_EQ(host.control->SetMovie(path), HResult::Ok);
    EXPECT_EQ(host.control->Movie(), path);
    EXPECT_EQ(host.control->ReadyState().value_or(0), kFlashReadyLoaded);
    EXPECT_EQ(host.control->TotalFrames().value_or(0), 40);
    EXPECT_DOUBLE_EQ(host.control->FrameRate().value_or(0), 60);
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 0);
    EXPECT_TRUE(host.control->Playing().value_or(false));
    EXPECT_TRUE(Eventually([&] { return !host.control->Playing().value_or(true); }));
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 20);
    EXPECT_FALSE(host.control->IsPlaying().value_or(true));
    // Play goes on to the last frame, where the movie stops for good.
    ASSERT_EQ(host.control->Play(), HResult::Ok);
    EXPECT_TRUE(Eventually([&] { return !host.control->Playing().value_or(true); }));
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 39);
}

TEST(SwfControl, StopHaltsWhereItIsAndGotoFrameLeavesThePlayStateAlone) {
    Host host;
    ASSERT_EQ(host.control->SetMovie(host.Write("stop.swf", StopAt20Movie())), HResult::Ok);
    ASSERT_EQ(host.control->Stop(), HResult::Ok);
    const int at = host.control->FrameNum().value_or(-1);
    EXPECT_FALSE(host.control->Playing().value_or(true));
    ASSERT_EQ(host.control->GotoFrame(30), HResult::Ok);
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 30);
    EXPECT_FALSE(host.control->Playing().value_or(true));
    ASSERT_EQ(host.control->GotoFrame(1000), HResult::Ok);
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 39);
    ASSERT_EQ(host.control->GotoFrame(-1), HResult::Ok);
    EXPECT_EQ(host.control->FrameNum().value_or(-1), 0);
    EXPECT_LE(at, 20);
    ASSERT_EQ(host.control->Play(), HResult::Ok);
    ASSERT_EQ(host.control->GotoFrame(5), HResult::Ok);
    EXPECT_TRUE(host.control->Playing().value_or(false));
}

TEST(SwfControl, OneBlankUnloadsAndIsNeverOpened) {
    Host host;
    // A movie under the name " " where a relative open would find it.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(host.dir.path()));
    host.Write(" ", StopAt20Movie());
    ASSERT_EQ(host.control->SetMovie(host.Write("stop.swf", StopAt20Movie())), HResult::Ok);
    EXPECT_EQ(host.control->SetMovie(" "), HResult::Ok);
    EXPECT_EQ(host.control->Movie(), " ");
    EXPECT_EQ(host.control->ReadyState().value_or(-1), 0);
    EXPECT_EQ(host.control->TotalFrames().value_or(-1), 0);
    EXPECT_FALSE(host.control->Playing().value_or(true));
    EXPECT_TRUE(host.control->RenderFrame(QSize(16, 12)).isNull());
    // Relative paths are not looked up either.
    EXPECT_TRUE(Failed(host.control->SetMovie("stop.swf")));
    EXPECT_EQ(host.control->ReadyState().value_or(-1), 0);
    QDir::setCurrent(saved);
}

TEST(SwfControl, MoviesThatCannotBeShownDoNotLoad) {
    Host host;
    MovieWriter abc(QSize(100, 100), 24, 9);
    abc.Tag(82, QByteArray(8, '\0'));
    abc.ShowFrame();
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"newer bytecode", abc.Finish()},
        {"text", "not a movie at all\n"},
        {"cut header", StopAt20Movie().left(12)},
        {"empty", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Loaded first, so a failure must also drop the movie before it.
        ASSERT_EQ(host.control->SetMovie(host.Write("good.swf", StopAt20Movie())), HResult::Ok);
        EXPECT_TRUE(Failed(host.control->SetMovie(host.Write("bad.swf", row.bytes))));
        EXPECT_NE(host.control->ReadyState().value_or(kFlashReadyLoaded), kFlashReadyLoaded);
        EXPECT_EQ(host.control->TotalFrames().value_or(-1), 0);
    }
    EXPECT_TRUE(Failed(host.control->SetMovie(host.dir.filePath("missing.swf"))));
}

TEST(SwfControl, TheWindowPaintsWhatRenderFrameDrawsAndFollowsItsHost) {
    Host host;
    ASSERT_EQ(host.control->SetMovie(host.Write("vector.swf", swf::VectorMovie())), HResult::Ok);
    host.control->Stop();
    host.control->GotoFrame(1);
    QWidget* window = host.control->PlayerWindow();
    // Moved into another parent, as the player does, it still takes the
    // host's size.
    QWidget picture;
    picture.resize(500, 400);
    picture.show();
    ASSERT_NE(SetParent(HandleOf(window), HandleOf(&picture)), 0);
    host.widget.resize(400, 200);
    EXPECT_EQ(window->size(), QSize(400, 200));
    QImage printed;
    ASSERT_TRUE(PrintWindow(HandleOf(window), &printed));
    const QImage rendered = host.control->RenderFrame(QSize(400, 200));
    ASSERT_EQ(printed.size(), rendered.size());
    EXPECT_EQ(printed.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32));
    // Letterboxed: a 4:3 stage in a 2:1 window.
    EXPECT_EQ(rendered.pixelColor(10, 100), QColor(0, 0, 0));
    EXPECT_TRUE(Near(rendered.pixelColor(200, 100), swf::kNavy));
    SetParent(HandleOf(window), HandleOf(&host.widget));
}

TEST(SwfControl, InputReachesTheWindowProceduresAndStopsAtTheWindow) {
    Host host;
    QWidget* window = host.control->PlayerWindow();
    const Hwnd h = HandleOf(window);
    std::vector<std::pair<Uint, LParam>> seen;
    WndProcId previous = 0;
    previous = SetWindowProcId(
        h, RegisterWndProc([&](Hwnd hw, Uint msg, WParam w, LParam l) -> LResult {
            if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_KEYDOWN || msg == WM_MOUSEMOVE)
                seen.emplace_back(msg, msg == WM_KEYDOWN ? w : l);
            return CallWindowProc(previous, hw, msg, w, l);
        }));
    // Counts the input that comes on to the host after the window.
    struct Counter : QObject {
        int input = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            const QEvent::Type t = e->type();
            if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::KeyPress)
                ++input;
            return false;
        }
    } host_input;
    host.widget.installEventFilter(&host_input);
    Mouse(window, QEvent::MouseButtonPress, QPoint(30, 40));
    Mouse(window, QEvent::MouseButtonRelease, QPoint(30, 40));
    Mouse(window, QEvent::MouseMove, QPoint(31, 42), Qt::NoButton);
    Mouse(window, QEvent::MouseButtonPress, QPoint(5, 6), Qt::RightButton);
    Mouse(window, QEvent::MouseButtonRelease, QPoint(5, 6), Qt::RightButton);
    Key(window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(WM_LBUTTONDOWN, MakeLParam(30, 40)));
    EXPECT_EQ(seen[1], std::make_pair(WM_MOUSEMOVE, MakeLParam(31, 42)));
    EXPECT_EQ(seen[2], std::make_pair(WM_RBUTTONUP, MakeLParam(5, 6)));
    EXPECT_EQ(seen[3], std::make_pair(WM_KEYDOWN, LParam{'P'}));
    // What the procedures pass on stays in the player window, as a windowed
    // control keeps its own input.
    EXPECT_EQ(host_input.input, 0);
}

// The movie stops behind its "play" button at (60,40)-(100,80) of 160x120,
// here twice the size: (120,80)-(200,160) of the window.
TEST(SwfControl, TheMoviesButtonsReactInThePlayerWindow) {
    Host host;
    ASSERT_EQ(host.control->SetMovie(host.Write("play.swf", swf::PlayButtonMovie())), HResult::Ok);
    QWidget* window = host.control->PlayerWindow();
    const auto shown = [&] { return host.control->RenderFrame(window->size()).pixelColor(160, 120); };
    ASSERT_TRUE(Eventually([&] { return Near(shown(), swf::kGreen); }));
    EXPECT_NE(window->cursor().shape(), Qt::PointingHandCursor);

    Mouse(window, QEvent::MouseMove, QPoint(160, 120), Qt::NoButton);
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Near(shown(), swf::kYellow));
    // The right button is not the movie's.
    Mouse(window, QEvent::MouseButtonPress, QPoint(160, 120), Qt::RightButton);
    EXPECT_TRUE(Near(shown(), swf::kYellow));
    Mouse(window, QEvent::MouseButtonRelease, QPoint(160, 120), Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.control->Playing().value_or(true));
    Mouse(window, QEvent::MouseMove, QPoint(110, 120), Qt::NoButton);
    EXPECT_NE(window->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Near(shown(), swf::kGreen));

    // The second press of a double click, with the first click taken
    // elsewhere, presses; its release plays the movie.
    Mouse(window, QEvent::MouseMove, QPoint(125, 85), Qt::NoButton);
    Mouse(window, QEvent::MouseButtonDblClick, QPoint(125, 85));
    EXPECT_TRUE(Near(shown(), swf::kOrange));
    EXPECT_FALSE(host.control->Playing().value_or(true));
    Mouse(window, QEvent::MouseButtonRelease, QPoint(125, 85));
    EXPECT_TRUE(host.control->Playing().value_or(false));
    EXPECT_TRUE(Eventually([&] { return host.control->FrameNum().value_or(0) == 9; }));
    EXPECT_TRUE(Near(shown(), swf::kBlue));
    EXPECT_NE(window->cursor().shape(), Qt::PointingHandCursor) << "the button went from under the pointer";
}

TEST(SwfControl, KeysReachButtonsByTheirButtonCodes) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int code;
    } rows[] = {
        {Qt::Key_Left, Qt::NoModifier, {}, 1},
        {Qt::Key_Right, Qt::NoModifier, {}, 2},
        {Qt::Key_Home, Qt::NoModifier, {}, 3},
        {Qt::Key_End, Qt::NoModifier, {}, 4},
        {Qt::Key_Insert, Qt::NoModifier, {}, 5},
        {Qt::Key_Delete, Qt::NoModifier, {}, 6},
        {Qt::Key_Backspace, Qt::NoModifier, {}, 8},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {Qt::Key_Up, Qt::NoModifier, {}, 14},
        {Qt::Key_Down, Qt::NoModifier, {}, 15},
        {Qt::Key_PageUp, Qt::NoModifier, {}, 16},
        {Qt::Key_PageDown, Qt::NoModifier, {}, 17},
        {Qt::Key_Tab, Qt::NoModifier, "\t", 18},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 19},
        {Qt::Key_A, Qt::NoModifier, "a", 'a'},
        {Qt::Key_A, Qt::ShiftModifier, "A", 'A'},
        {Qt::Key_Space, Qt::NoModifier, " ", ' '},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier, "~", '~'},
        // Ctrl+P types no character; F5 and a character beyond ASCII are no button keys.
        {Qt::Key_P, Qt::ControlModifier, "\x10", 0},
        {Qt::Key_F5, Qt::NoModifier, {}, 0},
        {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), 0},
    };
    for (const auto& row : rows) {
        const QKeyEvent e(QEvent::KeyPress, row.key, row.mods, row.text);
        EXPECT_EQ(platform::swf::ButtonKeyOf(e), row.code) << row.key;
    }
}

TEST(SwfControl, TheRateOfTheMovieSetsThePace) {
    // 40 frames at 60 fps reach the stop at frame 20 in a third of a second;
    // at 5 fps they would need four. Only the order is checked, never a bound.
    Host fast, slow;
    MovieWriter slowMovie(QSize(100, 100), 5);
    for (int i = 0; i < 40; ++i) slowMovie.ShowFrame();
    ASSERT_EQ(fast.control->SetMovie(fast.Write("fast.swf", StopAt20Movie())), HResult::Ok);
    ASSERT_EQ(slow.control->SetMovie(slow.Write("slow.swf", slowMovie.Finish())), HResult::Ok);
    EXPECT_TRUE(Eventually([&] { return !fast.control->Playing().value_or(true); }));
    EXPECT_LT(slow.control->FrameNum().value_or(99), 20);
}

// A sound player whose clock the test sets.
struct ClockOnly : platform::swf::ISwfSoundPlayer {
    std::optional<int>* clock;
    explicit ClockOnly(std::optional<int>* c) : clock(c) {}
    std::optional<int> ClockFrame() override { return *clock; }
    void Play(int) override {}
    void Pause() override {}
    void Seek(int) override {}
    void StartSound(const platform::swf::EventSound&, const platform::swf::SoundInfo&) override {}
    void StopSound(std::uint16_t) override {}
    void StopAllSounds() override {}
};

TEST(SwfControl, AStreamSoundsClockPacesTheTimeline) {
    std::optional<int> clock;
    platform::swf::SetSoundPlayerFactory(
        [&](std::shared_ptr<const platform::swf::SwfMovie>) { return std::make_unique<ClockOnly>(&clock); });
    MovieWriter m(QSize(100, 100), 10);
    for (int i = 0; i < 200; ++i) m.ShowFrame();
    Host host;
    platform::swf::SwfControl control(&host.widget);
    ASSERT_EQ(control.SetMovie(host.Write("long.swf", m.Finish())), HResult::Ok);
    const struct {
        std::optional<int> heard;
        int frame;
    } rows[] = {
        {10, 10},  // behind the sound: frames are run undrawn to catch up
        {5, 10},   // ahead of it: the timeline waits
        {10, 10},        {11, 11}, {std::nullopt, 12},  // no clock (the sound ran out): the frame rate
        {150, 12 + 64},                                 // a long way behind: so many frames a tick at most
        {150, 12 + 128},
    };
    for (const auto& row : rows) {
        clock = row.heard;
        control.Tick();
        EXPECT_EQ(control.FrameNum().value_or(-1), row.frame) << row.heard.value_or(-1);
    }
    platform::swf::SetSoundPlayerFactory({});
}

}  // namespace
}  // namespace tolvanix::test
