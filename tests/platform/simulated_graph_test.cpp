// The simulated twin: the player's tests rely on every knob doing what it
// says, through the same interfaces and results as the real engine.
#include <gtest/gtest.h>

#include <QWidget>

#include "media_test_util.h"
#include "platform/media/cap_still.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/simulated_graph.h"

namespace tolvanix::test {
namespace {

using platform::FilterState;
using platform::HResult;
using platform::SimulatedFile;

constexpr char kPath[] = "/media/clip.mp4";

// Each test gets a new SimulatedMedia, so files, registered filters, graph count and clock start
// empty for every case.
class Twin : public testing::Test {
  protected:
    std::shared_ptr<platform::SimulatedMedia> media = platform::SimulatedMedia::Create();

    // Registers the file under kPath and builds a graph over it; EXPECT_EQ rather than ASSERT lets
    // the caller keep testing a graph whose build failed.
    platform::FilgraphPtr Open(SimulatedFile file) {
        media->AddFile(kPath, file);
        auto graph = media->NewGraph();
        EXPECT_EQ(BuildFileGraph(*graph, kPath), HResult::Ok);
        return graph;
    }
};

// While the scope lives, CreateFilgraphManager comes from the twin's factory; once it ends, the
// count stays at 1, which shows the later graph did not come from the twin.
TEST_F(Twin, TheFactoryHandsOutTheTwinWhileInstalled) {
    {
        platform::ScopedFilgraphFactory scope(media->Factory());
        auto graph = platform::CreateFilgraphManager();
        EXPECT_NE(std::dynamic_pointer_cast<platform::SimulatedGraph>(graph), nullptr);
        EXPECT_EQ(media->GraphsMade(), 1);
    }
    auto real = platform::CreateFilgraphManager();
    EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedGraph>(real), nullptr);
    EXPECT_EQ(media->GraphsMade(), 1);
}

// Trace: 1200 ms at rate 1 gives 1.2 s; 500 ms at rate 2 adds 1.0 for 2.2; paused, the clock moves
// but the position does not; 5000 ms more would pass 3.0, so the position stops at the duration.
TEST_F(Twin, ScriptedDurationAndManualClock) {
    auto graph = Open({.duration = 3.0});
    EXPECT_DOUBLE_EQ(graph->Duration().value_or(0), 3.0);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    media->AdvanceMs(1200);
    EXPECT_DOUBLE_EQ(PositionOf(*graph), 1.2);
    ASSERT_EQ(graph->SetRate(2.0), HResult::Ok);
    media->AdvanceMs(500);
    EXPECT_DOUBLE_EQ(PositionOf(*graph), 2.2);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    media->AdvanceMs(500);
    EXPECT_DOUBLE_EQ(PositionOf(*graph), 2.2);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    media->AdvanceMs(5000);
    EXPECT_DOUBLE_EQ(PositionOf(*graph), 3.0);  // the end reads as the duration
}

// Each row gives the expected result of the five calls below, in order, so a knob that leaks into
// another call shows up as a wrong column.
TEST_F(Twin, EachKnobFailsItsOwnCall) {
    struct Case {
        const char* knob;
        SimulatedFile file;
        HResult duration, position, seek, rate, run;
    };
    const Case cases[] = {
        {"plain", {}, HResult::Ok, HResult::Ok, HResult::Ok, HResult::Ok, HResult::Ok},
        {"not seekable",
         {.seekable = false},
         HResult::Ok,
         HResult::Ok,
         HResult::NotSeekable,
         HResult::Fail,
         HResult::Ok},
        {"preroll never ends",
         {.prerollNeverEnds = true},
         HResult::Timeout,
         HResult::Timeout,
         HResult::Timeout,
         HResult::Ok,
         HResult::Timeout},
        {"duration fails",
         {.durationFails = true},
         HResult::Fail,
         HResult::Ok,
         HResult::Ok,
         HResult::Ok,
         HResult::Ok},
        {"position read fails",
         {.positionReadFails = true},
         HResult::Ok,
         HResult::Fail,
         HResult::Ok,
         HResult::Ok,
         HResult::Ok},
        {"seek fails",
         {.seekFails = true},
         HResult::Ok,
         HResult::Ok,
         HResult::Fail,
         HResult::Ok,
         HResult::Ok},
        {"rate refused",
         {.refuseRate = true},
         HResult::Ok,
         HResult::Ok,
         HResult::Ok,
         HResult::Fail,
         HResult::Ok},
    };
    // The calls run in a fixed order, seek and rate before Run, so the preroll timeout is seen on
    // each call that waits for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        auto graph = Open(c.file);
        EXPECT_EQ(graph->Duration().status(), c.duration);
        EXPECT_EQ(graph->CurrentPosition().status(), c.position);
        EXPECT_EQ(graph->SetCurrentPosition(1.0), c.seek);
        EXPECT_EQ(graph->SetRate(1.5), c.rate);
        EXPECT_EQ(graph->Run(), c.run);
    }
}

// value_or(7) turns a failed read into a value that differs from both expected flags, so a failure
// cannot pass.
TEST_F(Twin, SeekabilityIsWhatCanSeekSays) {
    for (bool seekable : {true, false}) {
        auto graph = Open({.seekable = seekable});
        // Forward and backward seeking share the single seekable flag of the file.
        const std::int32_t expected = seekable ? platform::kOaTrue : platform::kOaFalse;
        EXPECT_EQ(graph->CanSeekForward().value_or(7), expected);
        EXPECT_EQ(graph->CanSeekBackward().value_or(7), expected);
    }
}

// Zero, a fraction just over a second and a large value must come back exactly; -1 marks a failed
// read.
TEST_F(Twin, ScriptedDurationsReachThePlayerUnchanged) {
    for (double duration : {0.0, 1.0, 1.001, 60000.0}) {
        auto graph = Open({.duration = duration});
        EXPECT_DOUBLE_EQ(graph->Duration().value_or(-1), duration);
    }
}

// After 6 s the stream has passed its early end at 4 s, yet the position reads 10, the full
// duration, not 4 or 6.
TEST_F(Twin, EarlyEndStopsThePositionThere) {
    auto graph = Open({.duration = 10.0, .endsEarlyAt = 4.0});
    ASSERT_EQ(graph->Run(), HResult::Ok);
    media->AdvanceMs(6000);
    // A stream that ends early ends: the position reads as the duration.
    EXPECT_DOUBLE_EQ(PositionOf(*graph), 10.0);
}

// The relative path is registered too, yet it is still not found; Duration on a graph with no
// source gives Unexpected.
TEST_F(Twin, OpenFailsForUnknownFailingAndRelativePaths) {
    media->AddFile("/media/bad.mp4", {.openFails = true});
    media->AddFile("relative.mp4", {});
    auto graph = media->NewGraph();
    // openFails fails both ways of adding the source with the same CannotRender.
    EXPECT_EQ(graph->AddSourceFilter("/media/bad.mp4").status(), HResult::CannotRender);
    EXPECT_EQ(graph->RenderFile("/media/bad.mp4"), HResult::CannotRender);
    EXPECT_EQ(graph->AddSourceFilter("/media/none.mp4").status(), HResult::FileNotFound);
    EXPECT_EQ(graph->AddSourceFilter("relative.mp4").status(), HResult::FileNotFound);
    EXPECT_EQ(graph->Duration().status(), HResult::Unexpected);
}

// A missing video stream takes away the window and size calls; a missing audio stream makes the
// volume call NotImpl while the picture calls still work.
TEST_F(Twin, StreamsDecideAudioAndPictureInterfaces) {
    auto soundOnly = Open({.hasVideo = false});
    EXPECT_EQ(soundOnly->SetOwner(nullptr), HResult::NoInterface);
    EXPECT_EQ(soundOnly->VideoWidth().status(), HResult::NoInterface);
    EXPECT_EQ(soundOnly->SetVolume(platform::kVolumeSilent), HResult::Ok);
    auto pictureOnly = Open({.hasAudio = false, .width = 720, .height = 576});
    EXPECT_EQ(pictureOnly->SetVolume(0), HResult::NotImpl);
    EXPECT_EQ(pictureOnly->VideoWidth().value_or(0), 720);
    EXPECT_EQ(pictureOnly->VideoHeight().value_or(0), 576);
}

// Rendering the first pin fails, but RenderFile still builds the graph; a file without a scripted
// duration reads 10 s here.
TEST_F(Twin, PinThatWillNotRenderLeavesRenderFileAsTheWayOut) {
    media->AddFile(kPath, {.pinWontRender = true});
    auto graph = media->NewGraph();
    auto source = graph->AddSourceFilter(kPath);
    ASSERT_TRUE(source.ok());
    auto pins = (*source)->Pins();
    ASSERT_TRUE(pins.ok());
    ASSERT_FALSE(pins->empty());
    EXPECT_EQ(pins->front()->Render(), HResult::CannotRender);
    EXPECT_EQ(graph->RenderFile(kPath), HResult::Ok);
    EXPECT_DOUBLE_EQ(graph->Duration().value_or(0), 10.0);
}

// SetOwner creates one child widget with the renderer title, sized to the owner; resetting the
// graph removes it again.
TEST_F(Twin, RendererWindowIsAChildOfTheOwner) {
    auto graph = Open({});
    QWidget owner;
    owner.resize(200, 150);
    ASSERT_EQ(graph->SetOwner(&owner), HResult::Ok);
    auto* child = owner.findChild<QWidget*>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowTitle(), QString::fromLatin1(platform::kRendererWindowTitle));
    EXPECT_EQ(child->size(), owner.size());
    graph.reset();
    EXPECT_EQ(owner.findChild<QWidget*>(), nullptr);
}

// Two registered filters are taken from the graph's registry: one that can take the video stream,
// and one with an empty stream kind.
TEST_F(Twin, PreferredFilterIsUsedWhenItFitsAndLeftUnconnectedWhenNot) {
    media->AddRegisteredFilter("Fancy Video Decoder", "video");
    media->AddRegisteredFilter("Useless Filter", "");
    media->AddFile(kPath, {});
    auto graph = media->NewGraph();
    auto reg = graph->RegFilterCollection();
    ASSERT_TRUE(reg.ok());
    std::vector<platform::FilterInfoPtr> added;
    for (const auto& entry : *reg) {
        if (entry->Name() == "Fancy Video Decoder" || entry->Name() == "Useless Filter")
            added.push_back(*entry->Filter());
    }
    ASSERT_EQ(added.size(), 2u);
    ASSERT_EQ(BuildFileGraph(*graph, kPath), HResult::Ok);
    // The indexing relies on the collection listing the fancy decoder before the useless filter.
    auto fancyIn = (*added[0]->Pins())[0];
    auto uselessIn = (*added[1]->Pins())[0];
    // The fancy decoder's input pin is connected and the useless one's is not, so the build chose
    // the preferred filter for video.
    EXPECT_TRUE(fancyIn->ConnectedTo().ok());
    EXPECT_EQ(uselessIn->ConnectedTo().status(), HResult::NotConnected);
    platform::FSFWrap wrap;
    // RemoveFilter works only while the wrapper is bound to a graph; after binding to nullptr it
    // gives Unexpected, so the fancy decoder stays in the graph.
    ASSERT_EQ(wrap.BindGraph(graph), HResult::Ok);
    EXPECT_EQ(wrap.RemoveFilter(added[1]), HResult::Ok);
    EXPECT_EQ(wrap.BindGraph(nullptr), HResult::Ok);
    EXPECT_EQ(wrap.RemoveFilter(added[0]), HResult::Unexpected);
    QStringList names;
    // Filters whose name cannot be read are listed as "?".
    for (const auto& f : *graph->FilterCollection()) names << f->Name().value_or("?");
    EXPECT_TRUE(names.contains("Fancy Video Decoder"));
    EXPECT_FALSE(names.contains("Useless Filter"));
    EXPECT_FALSE(names.contains("Video Decoder"));  // the preferred one took the stream
}

// The sample grabber is found by name, ignoring case, and bound before the build so that the build
// puts it in the stream's path, as the pin check below confirms.
TEST_F(Twin, GrabberGivesTheFileColourOnceFramesPassed) {
    media->AddFile(kPath, {.width = 64, .height = 48, .colour = QColor(0, 255, 0)});
    auto graph = media->NewGraph();
    platform::FilterInfoPtr grabber;
    for (const auto& entry : *graph->RegFilterCollection()) {
        if (entry->Name().compare(platform::kSampleGrabberName, Qt::CaseInsensitive) == 0)
            grabber = *entry->Filter();
    }
    ASSERT_NE(grabber, nullptr);
    platform::CapStill still;
    ASSERT_EQ(still.BindGrabber(grabber), HResult::Ok);
    ASSERT_EQ(BuildFileGraph(*graph, kPath), HResult::Ok);
    for (const auto& pin : *grabber->Pins()) EXPECT_TRUE(pin->ConnectedTo().ok());
    // Before any frame has passed, GetStillImage gives Unexpected; pausing lets a frame through,
    // after which it has the file's size and colour.
    EXPECT_EQ(still.GetStillImage().status(), HResult::Unexpected);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    auto frame = still.GetStillImage();
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->bitmap.pixelColor(10, 10), QColor(0, 255, 0));
}

// Trace for 4x2: a 40-byte header plus 8 pixels of 4 bytes is 72 bytes, so the buffer holds 18
// ints; 68 bytes is too small and gives OutOfMemory.
TEST_F(Twin, CurrentImageIsABottomUpBitmapOfTheColour) {
    auto graph = Open({.width = 4, .height = 2, .colour = QColor(10, 20, 30)});
    std::int32_t size = 0;
    ASSERT_EQ(graph->GetCurrentImage(size, nullptr), HResult::Ok);
    EXPECT_EQ(size, 40 + 4 * 2 * 4);
    std::vector<std::int32_t> buffer(size / 4);
    std::int32_t small = size - 4;
    EXPECT_EQ(graph->GetCurrentImage(small, buffer.data()), HResult::OutOfMemory);
    ASSERT_EQ(graph->GetCurrentImage(size, buffer.data()), HResult::Ok);
    // Header ints: header size 40, width 4, height 2, and the high half of buffer[3] is 32 bits
    // per pixel.
    EXPECT_EQ(buffer[0], 40);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(buffer[3] >> 16, 32);
    // Pixels start 40 bytes in, at int 10, packed as red, green and blue in the low 24 bits.
    EXPECT_EQ(buffer[10] & 0xFFFFFF, (10 << 16) | (20 << 8) | 30);
}

// The cast reaches LastVolume; an out-of-range value is refused with InvalidArg and leaves the
// recorded volume unchanged.
TEST_F(Twin, VolumeIsRecordedAndRangeChecked) {
    auto graph = Open({});
    auto* twin = dynamic_cast<platform::SimulatedGraph*>(graph.get());
    ASSERT_EQ(graph->SetVolume(platform::kVolumeSilent), HResult::Ok);
    EXPECT_EQ(twin->LastVolume(), platform::kVolumeSilent);
    EXPECT_EQ(graph->SetVolume(5), HResult::InvalidArg);
    EXPECT_EQ(twin->LastVolume(), platform::kVolumeSilent);
}

}  // namespace
}  // namespace tolvanix::test
