// The picture of the GStreamer engine: the renderer's child window in its
// owner, painted from decoded frames at the child's size.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

#include "media_test_util.h"
#include "platform/media/filgraph_factory.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_services.h"
#include "support/test_env.h"

namespace tolvanix::test {
namespace {

using platform::HResult;

// colors.mp4: solid red for the first second, green for the second, blue for
// the third.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

// Each channel is compared on its own; the default tolerance of 24 allows for the compressed
// video's colour drift.
bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QWidget* RendererWindowOf(QWidget& owner) {
    // Searches only the owner's direct children and picks the one titled as the renderer window;
    // nullptr if none.
    for (auto* child : owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->windowTitle() == QString::fromLatin1(platform::kRendererWindowTitle)) return child;
    }
    return nullptr;
}

// Every pixel of what the window shows is the colour.
bool ShowsOnly(QWidget* window, QColor colour) {
    // A window that can't be grabbed counts as not showing the colour.
    const QImage image = window->grab().toImage();
    if (image.isNull()) return false;
    // Checks every 7th pixel in each direction: for a 200 x 150 window that is 29 x 22 = 638
    // points.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (!Near(image.pixelColor(x, y), colour)) return false;
        }
    }
    return true;
}

// A graph of the test file whose picture goes into a shown 200 x 150 owner, which also takes its
// messages.
struct PictureGraph {
    platform::FilgraphPtr graph = platform::CreateGstFilgraph();
    QWidget owner;

    explicit PictureGraph(const QString& file = "colors.mp4") {
        owner.resize(200, 150);
        owner.show();
        EXPECT_EQ(BuildFileGraph(*graph, FixturePath(file)), HResult::Ok);
        // Style 0 is set before the owner, so the renderer window is made as a plain child.
        EXPECT_EQ(graph->SetWindowStyle(0), HResult::Ok);
        EXPECT_EQ(graph->SetOwner(&owner), HResult::Ok);
        EXPECT_EQ(graph->SetMessageDrain(&owner), HResult::Ok);
    }
    // Pauses first, then seeks, so the seek yields a paused frame to paint.
    void PauseAt(double seconds) {
        ASSERT_EQ(graph->Pause(), HResult::Ok);
        ASSERT_EQ(graph->SetCurrentPosition(seconds), HResult::Ok);
    }
};

TEST(MediaPicture, RendererWindowIsAChildOfTheOwnerAtItsSize) {
    PictureGraph p;
    QWidget* window = RendererWindowOf(p.owner);
    ASSERT_NE(window, nullptr);
    // The child fills the owner exactly and is shown.
    EXPECT_EQ(window->geometry(), p.owner.rect());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(p.graph->Owner().value_or(nullptr), &p.owner);
}

TEST(MediaPicture, PaintsTheFrameOfTheTimeStretchedToTheWindow) {
    PictureGraph p;
    QWidget* window = RendererWindowOf(p.owner);
    ASSERT_NE(window, nullptr);
    const struct {
        double at;
        QColor colour;
        QSize size;
    } cases[] = {{0.5, kRed, {200, 150}}, {1.5, kGreen, {320, 240}}, {2.5, kBlue, {37, 501}}};
    for (const auto& c : cases) {
        window->setGeometry(QRect(QPoint(0, 0), c.size));
        p.PauseAt(c.at);
        ASSERT_TRUE(WaitFor([&] { return ShowsOnly(window, c.colour); }, test::kWaitMs))
            << c.at << " s at " << c.size.width() << "x" << c.size.height();
        // The grab's size proves the frame is painted at the child's size and not the video's 160
        // x 120.
        EXPECT_EQ(window->grab().size(), c.size);
    }
}

TEST(MediaPicture, KeepsPaintingWhenTheOwnerIsResizedOrItsWindowRecreated) {
    PictureGraph p;
    QWidget* window = RendererWindowOf(p.owner);
    ASSERT_NE(window, nullptr);
    p.PauseAt(0.5);
    ASSERT_TRUE(WaitFor([&] { return ShowsOnly(window, kRed); }, test::kWaitMs));
    p.owner.resize(640, 480);
    // Changing the window flags (as topmost does) re-creates the native window.
    p.owner.setWindowFlags(p.owner.windowFlags() | Qt::WindowStaysOnTopHint);
    // Changing the flags hides the owner, so it is shown again before the window is resized to it.
    p.owner.show();
    window->setGeometry(p.owner.rect());
    ASSERT_EQ(p.graph->SetCurrentPosition(1.5), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return ShowsOnly(window, kGreen); }, test::kWaitMs));
    // The recreated owner still holds the same renderer widget.
    EXPECT_EQ(RendererWindowOf(p.owner), window);
}

TEST(MediaPicture, OwnerByWindowHandleIsFoundAndMovedAsAWindow) {
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("colors.mp4")), HResult::Ok);
    QWidget owner;
    owner.resize(120, 90);
    owner.show();
    const platform::Hwnd handle = platform::HandleOf(&owner);
    // A handle 1000 past the owner's is expected to be refused with InvalidArg.
    EXPECT_EQ(graph->SetOwnerWindow(handle + 1000), HResult::InvalidArg);
    ASSERT_EQ(graph->SetOwnerWindow(handle), HResult::Ok);
    ASSERT_EQ(graph->SetMessageDrainWindow(handle), HResult::Ok);
    const platform::Hwnd video =
        platform::FindWindowEx(handle, 0, QString(), QString::fromLatin1(platform::kRendererWindowTitle));
    ASSERT_NE(video, 0);
    ASSERT_TRUE(platform::MoveWindow(video, 0, 0, 60, 45, true));
    QWidget* window = platform::WidgetOf(video);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    ASSERT_EQ(graph->SetCurrentPosition(1.5), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return ShowsOnly(window, kGreen); }, test::kWaitMs));
    // The picture follows the 60 x 45 size set through MoveWindow.
    EXPECT_EQ(window->grab().size(), QSize(60, 45));
    ASSERT_EQ(graph->SetOwnerWindow(0), HResult::Ok);
    // Clearing the owner takes the renderer window out of the old owner.
    EXPECT_EQ(
        platform::FindWindowEx(handle, 0, QString(), QString::fromLatin1(platform::kRendererWindowTitle)), 0);
}

TEST(MediaPicture, MovesToANewOwner) {
    PictureGraph p;
    QWidget second;
    second.resize(90, 60);
    second.show();
    ASSERT_EQ(p.graph->SetOwner(&second), HResult::Ok);
    // The window leaves the first owner and takes the new owner's 90 x 60 size.
    EXPECT_EQ(RendererWindowOf(p.owner), nullptr);
    QWidget* window = RendererWindowOf(second);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(90, 60));
    p.PauseAt(2.5);
    EXPECT_TRUE(WaitFor([&] { return ShowsOnly(window, kBlue); }, test::kWaitMs));
}

// Graphs cued at their places seek side by side; what is asked of each
// next waits for its own seek: its position and its image are the place's.
TEST(MediaPicture, CuedGraphsAnswerFromThePlaceTheyWereCuedAt) {
    const struct {
        double at;
        QColor colour;
    } places[] = {{0.5, kRed}, {1.5, kGreen}, {2.5, kBlue}};
    std::vector<platform::FilgraphPtr> graphs;
    for (const auto& place : places) {
        graphs.push_back(platform::CreateGstFilgraph());
        platform::FilgraphManager& g = *graphs.back();
        ASSERT_EQ(BuildFileGraph(g, FixturePath("colors.mp4")), HResult::Ok);
        // Seeking before Prepare must still make the cue start at that place.
        ASSERT_EQ(g.SetCurrentPosition(place.at), HResult::Ok);  // before the graph is ready
        ASSERT_EQ(g.Prepare(), HResult::Ok);
    }
    // All graphs are cued before any is queried, so their seeks run side by side.
    for (auto& g : graphs) ASSERT_EQ(g->Cue(), HResult::Ok);
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        SCOPED_TRACE(places[i].at);
        platform::FilgraphManager& g = *graphs[i];
        const int w = g.VideoWidth().value_or(0), h = g.VideoHeight().value_or(0);
        ASSERT_EQ(w, 160);
        ASSERT_EQ(h, 120);
        // Same layout as a bitmap: 10 header words then one word per pixel, 76840 bytes for 160 x
        // 120.
        std::vector<std::int32_t> dib(static_cast<std::size_t>(w * h + 10));
        std::int32_t size = static_cast<std::int32_t>(dib.size() * 4);
        ASSERT_EQ(g.GetCurrentImage(size, dib.data()), HResult::Ok);
        const auto pixel = static_cast<std::uint32_t>(dib[static_cast<std::size_t>(10 + 60 * w + 80)]);
        EXPECT_TRUE(Near(QColor((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF), places[i].colour))
            << std::hex << pixel;
        // The position reads back as the place cued, within 1 ms.
        EXPECT_NEAR(g.CurrentPosition().value_or(-1), places[i].at, 0.001);
        EXPECT_EQ(g.Pause(), HResult::Ok);
    }
}

// There is no frame after the end: a seek to it, or into the last frame's
// time, shows the last frame (blue), and the position reads as the place
// sought, whether the graph was sought before its first preroll or once
// paused elsewhere. Run from there, it ends at once, at the end.
TEST(MediaPicture, ASeekToTheVeryEndShowsTheLastFrame) {
    // Four runs: seeking before or after the first preroll, to the exact end or 0.01 s before it.
    for (const bool beforePreroll : {true, false}) {
        for (const double before : {0.0, 0.01}) {
            SCOPED_TRACE(testing::Message() << (beforePreroll ? "before" : "after") << " the preroll, "
                                            << before << " s before the end");
            PictureGraph p;
            QWidget* window = RendererWindowOf(p.owner);
            ASSERT_NE(window, nullptr);
            const double end = p.graph->Duration().value_or(0) - before;
            // The blue second ends near 3 s; a shorter duration would make the end checks
            // pointless.
            ASSERT_GT(end, 2.9);
            if (beforePreroll) {
                ASSERT_EQ(p.graph->SetCurrentPosition(end), HResult::Ok);
                ASSERT_EQ(p.graph->Pause(), HResult::Ok);
            } else {
                p.PauseAt(0.5);
                ASSERT_TRUE(WaitFor([&] { return ShowsOnly(window, kRed); }, test::kWaitMs));
                ASSERT_EQ(p.graph->SetCurrentPosition(end), HResult::Ok);
            }
            EXPECT_TRUE(WaitFor([&] { return ShowsOnly(window, kBlue); }, test::kWaitMs));
            // The position is the place sought, within 1e-6, not the last frame's start time.
            EXPECT_NEAR(p.graph->CurrentPosition().value_or(-1), end, 1e-6);
            ASSERT_EQ(p.graph->Run(), HResult::Ok);
            EXPECT_TRUE(
                WaitFor([&] { return p.graph->CurrentPosition().value_or(-1) >= end; }, test::kWaitMs));
            EXPECT_TRUE(ShowsOnly(window, kBlue));
        }
    }
}

TEST(MediaPicture, OwnerGoingAwayWhilePlayingHarmsNothing) {
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("colors.mp4")), HResult::Ok);
    {
        QWidget owner;
        owner.resize(100, 80);
        ASSERT_EQ(graph->SetOwner(&owner), HResult::Ok);
        // Playing at double speed makes the 0.2 s mark come sooner.
        ASSERT_EQ(graph->SetRate(2.0), HResult::Ok);
        ASSERT_EQ(graph->Run(), HResult::Ok);
        ASSERT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.2; }, test::kWaitMs));
    }
    // Frames keep coming with nowhere to go.
    const double gone = PositionOf(*graph);
    // The owner has gone with its scope; the graph must keep playing and move at least 0.3 s on.
    EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > gone + 0.3; }, test::kWaitMs));
    // Posted events are handled so none are left for the destroyed owner before a new one is set.
    ASSERT_TRUE(WaitForPostedEvents());
    QWidget next;
    ASSERT_EQ(graph->SetOwner(&next), HResult::Ok);
    // Setting a new owner afterwards still makes a renderer window.
    EXPECT_NE(RendererWindowOf(next), nullptr);
}

TEST(MediaPicture, ReleasingThePlayingGraphTakesItsWindowAway) {
    QWidget owner;
    owner.resize(100, 80);
    {
        auto graph = platform::CreateGstFilgraph();
        ASSERT_EQ(BuildFileGraph(*graph, FixturePath("colors.mp4")), HResult::Ok);
        ASSERT_EQ(graph->SetOwner(&owner), HResult::Ok);
        ASSERT_EQ(graph->Run(), HResult::Ok);
        ASSERT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.2; }, test::kWaitMs));
        ASSERT_NE(RendererWindowOf(owner), nullptr);
    }
    // Releasing the graph removes its child from the owner still alive.
    EXPECT_EQ(RendererWindowOf(owner), nullptr);
    // No repaint is left pending for the window that went.
    EXPECT_TRUE(WaitForPostedEvents());
}

TEST(MediaPicture, MouseInputGoesToTheMessageDrain) {
    PictureGraph p;
    // Records how many presses arrived, where in its own coordinates, and with what timestamp.
    struct Drain : QWidget {
        int presses = 0;
        QPoint at;
        quint64 stamp = 0;
        void mousePressEvent(QMouseEvent* e) override {
            ++presses;
            at = e->position().toPoint();
            stamp = e->timestamp();
        }
    } drain;
    drain.resize(300, 300);
    drain.show();
    ASSERT_EQ(p.graph->SetMessageDrain(&drain), HResult::Ok);
    QWidget* window = RendererWindowOf(p.owner);
    ASSERT_NE(window, nullptr);
    const QPointF local(10, 20);
    QMouseEvent press(QEvent::MouseButtonPress, local, window->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(123456);
    // The press goes straight to the renderer window, which must hand it on at once to the drain.
    QCoreApplication::sendEvent(window, &press);
    EXPECT_EQ(drain.presses, 1);
    // The point is remapped from the renderer window's coordinates to the drain's.
    EXPECT_EQ(drain.at, drain.mapFromGlobal(window->mapToGlobal(QPoint(10, 20))));
    // With its time: the toolkit tells a double click by the times of the
    // presses, and a press handed on without one undoes the next double click.
    EXPECT_EQ(drain.stamp, 123456u);
}

TEST(MediaPicture, FourGraphsOfOneFilePaintTheirOwnOwnersWithOneHeard) {
    std::vector<std::unique_ptr<PictureGraph>> graphs;
    // Start places in seconds for the four graphs; graph 3 starts in red like graph 0.
    const double starts[] = {0.2, 1.2, 2.2, 0.6};
    // A second of each colour: red, green, blue.
    const QColor colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 4; ++i) {
        graphs.push_back(std::make_unique<PictureGraph>());
        // Only graph 1 gets volume 0; the others are set to kVolumeSilent.
        ASSERT_EQ(graphs[i]->graph->SetVolume(i == 1 ? 0 : platform::kVolumeSilent), HResult::Ok);
        graphs[i]->PauseAt(starts[i]);
    }
    for (auto& g : graphs) ASSERT_EQ(g->graph->Run(), HResult::Ok);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(WaitFor([&] { return PositionOf(*graphs[i]->graph) > starts[i] + 0.15; }, test::kWaitMs));
        EXPECT_EQ(graphs[i]->graph->Volume().value_or(1), i == 1 ? 0 : platform::kVolumeSilent);
        ASSERT_EQ(graphs[i]->graph->Pause(), HResult::Ok);
        // Waits up to 2000 ms for the pause to settle before the position is read.
        graphs[i]->graph->GetState(2000);
        // Each shows the frame of its own place, wherever the others are
        // (the later ones play on while the earlier ones are looked at).
        const double at = PositionOf(*graphs[i]->graph);
        ASSERT_GE(at, starts[i]);
        ASSERT_LE(at, 3.0);
        // The position's whole second picks the colour, e.g. 1.4 s gives green; min keeps 3.0 s on
        // blue.
        const QColor colour = colours[std::min(static_cast<int>(at), 2)];
        QWidget* window = RendererWindowOf(graphs[i]->owner);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(WaitFor([&] { return ShowsOnly(window, colour); }, test::kWaitMs)) << at;
    }
}

}  // namespace
}  // namespace tolvanix::test
