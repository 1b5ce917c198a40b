// Building a file's graph on the simulated engine: the preferred filters of
// the extension, the frame grabber, the rendering of each source pin and
// the whole-file render that stands in when a pin does not render.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/graph_build.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/simulated_player.h"
#include "platform/media/filgraph_factory.h"

namespace tolvanix {
namespace {

using platform::FilgraphPtr;
using platform::SimulatedFile;

// The names of the graph's filters, in the order they were added.
QStringList FilterNames(const FilgraphPtr& graph) {
    QStringList names;
    for (const auto& filter : *graph->FilterCollection()) names << *filter->Name();
    return names;
}

// Names of the filters whose every pin is connected.
QStringList ConnectedNames(const FilgraphPtr& graph) {
    QStringList names;
    for (const auto& filter : *graph->FilterCollection()) {
        bool all = true;
        for (const auto& pin : *filter->Pins()) all = all && pin->ConnectedTo().ok();
        if (all) names << *filter->Name();
    }
    return names;
}

class GraphBuild : public test::SimulatedPlayer {
  protected:
    void SetUp() override {
        SimulatedPlayer::SetUp();
        media_->AddRegisteredFilter("Fine Video Decoder", "video");
        media_->AddRegisteredFilter("Fine Audio Decoder", "audio");
        media_->AddRegisteredFilter("Useless Filter", "");
        gGrabberReady = 0;
    }
    void Prefer(const QString& ext, const QString& value, const QString& name) {
        ASSERT_TRUE(SaveMySetting(FilterSection(ext), value, name));
    }
    FilgraphPtr Built(const QString& path, bool preview = false) {
        FilgraphPtr graph = platform::CreateFilgraphManager();
        if (preview) {
            BuildPreviewGraph(graph, path);
        } else {
            BuildGraph(graph, path);
        }
        return graph;
    }
};

TEST_F(GraphBuild, PreferredFiltersAreUsedWhenTheyFitAndTakenOutWhenNot) {
    struct Case {
        const char* what;
        QStringList values;  // "A", "B", "C" in this order; "" leaves one out
        QStringList expected;
    };
    const QString src = AddFile("a.mkv");
    const Case cases[] = {
        {"no preferred filters",
         {},
         {src, "Video Decoder", "Video Renderer", "Audio Decoder", "Audio Renderer"}},
        {"one that fits the picture",
         {"Fine Video Decoder"},
         {"Fine Video Decoder", src, "Video Renderer", "Audio Decoder", "Audio Renderer"}},
        {"one that takes nothing goes again",
         {"Useless Filter"},
         {src, "Video Decoder", "Video Renderer", "Audio Decoder", "Audio Renderer"}},
        {"names compare with case",
         {"fine video decoder"},
         {src, "Video Decoder", "Video Renderer", "Audio Decoder", "Audio Renderer"}},
        {"the same filter twice is added once",
         {"Fine Audio Decoder", "Fine Audio Decoder"},
         {"Fine Audio Decoder", src, "Video Decoder", "Video Renderer", "Audio Renderer"}},
        {"three at once",
         {"Useless Filter", "Fine Audio Decoder", "Fine Video Decoder"},
         {"Fine Audio Decoder", "Fine Video Decoder", src, "Video Renderer", "Audio Renderer"}},
        {"a blank name is nothing",
         {"  ", "", "Unknown Filter"},
         {src, "Video Decoder", "Video Renderer", "Audio Decoder", "Audio Renderer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* value : {"A", "B", "C"}) Prefer("MKV", value, "");
        for (int i = 0; i < c.values.size(); ++i) Prefer("MKV", QString(QChar('A' + i)), c.values[i]);
        const FilgraphPtr graph = Built(src);
        EXPECT_EQ(FilterNames(graph), c.expected);
        EXPECT_EQ(ConnectedNames(graph).size(), c.expected.size());  // nothing left dangling
    }
}

TEST_F(GraphBuild, TheFrameGrabberStaysOnlyWhenEveryPinGotConnected) {
    gGrabberCapture = 1;
    gAltGraphCapture = 0;
    const FilgraphPtr video = Built(AddFile("v.mp4"));
    EXPECT_TRUE(FilterNames(video).contains("SampleGrabber"));
    EXPECT_TRUE(ConnectedNames(video).contains("SampleGrabber"));
    EXPECT_EQ(gGrabberReady, 1);
    // The still capture is bound to it: frames come once the graph runs.
    ASSERT_NE(gStillCapture, nullptr);
    EXPECT_FALSE(gStillCapture->GetStillImage().ok());
    ASSERT_TRUE(platform::Succeeded(video->Run()));
    auto still = gStillCapture->GetStillImage();
    ASSERT_TRUE(still.ok());
    EXPECT_EQ(still->width, 320);

    // Sound only: the grabber stays unconnected and goes.
    const FilgraphPtr sound = Built(AddFile("s.mp3", {.hasVideo = false}));
    EXPECT_FALSE(FilterNames(sound).contains("SampleGrabber"));
    EXPECT_EQ(gGrabberReady, 0);
}

TEST_F(GraphBuild, NoGrabberWithoutTheSettingOrWithTheAlternateGraph) {
    struct Case {
        std::int16_t grabber, alternate;
    };
    const QString path = AddFile("v.mp4");
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0, 1}}) {
        gGrabberCapture = c.grabber;
        gAltGraphCapture = c.alternate;
        gGrabberReady = 0;
        const FilgraphPtr graph = Built(path);
        EXPECT_FALSE(FilterNames(graph).contains("SampleGrabber")) << c.grabber << c.alternate;
        EXPECT_EQ(gGrabberReady, 0);
    }
    // The preview never gets one, and leaves the flag alone.
    gGrabberCapture = 1;
    gAltGraphCapture = 0;
    gGrabberReady = 1;
    const FilgraphPtr preview = Built(path, true);
    EXPECT_FALSE(FilterNames(preview).contains("SampleGrabber"));
    EXPECT_EQ(gGrabberReady, 1);
}

TEST_F(GraphBuild, TheWholeFileRenderReplacesAHalfRenderedSource) {
    // The picture renders, then the sound pin fails: what the source
    // rendered goes before the whole file is rendered, so every stream is
    // rendered exactly once.
    gGrabberCapture = 1;
    gAltGraphCapture = 0;
    Prefer("MP4", "A", "Useless Filter");
    const QString path = AddFile("half.mp4", {.audioPinWontRender = true});
    const FilgraphPtr graph = Built(path);
    const QStringList names = FilterNames(graph);
    EXPECT_EQ(names.count(path), 1);
    EXPECT_EQ(names.count("Video Renderer"), 1);
    EXPECT_EQ(names.count("Audio Renderer"), 1);
    EXPECT_EQ(names.count("Video Decoder"), 1);
    // The grabber and the preferred filter stay, as nothing after the
    // fallback judges them; the grabber is used again by the render.
    EXPECT_TRUE(names.contains("Useless Filter"));
    EXPECT_TRUE(ConnectedNames(graph).contains("SampleGrabber"));
    EXPECT_EQ(gGrabberReady, 0);
    EXPECT_TRUE(platform::Succeeded(graph->Run()));

    // When no pin renders the result is the same single rendering.
    const FilgraphPtr none = Built(AddFile("none.mp4", {.pinWontRender = true}));
    EXPECT_EQ(FilterNames(none).count("Video Renderer"), 1);
    EXPECT_EQ(FilterNames(none).count("Audio Renderer"), 1);
}

TEST_F(GraphBuild, AFileTheEngineCannotOpenLeavesAGraphWithoutDuration) {
    gGrabberCapture = 0;
    const FilgraphPtr graph = Built(AddFile("bad.mp4", {.openFails = true}));
    EXPECT_TRUE(FilterNames(graph).isEmpty());
    EXPECT_FALSE(graph->Duration().ok());
    // A graph of nothing is left alone.
    BuildGraph(nullptr, "/nowhere.mp4");
}

TEST_F(GraphBuild, ReadinessFollowsTheEngine) {
    EXPECT_TRUE(CheckDirectShow());
    media_->SetEngineMissing(true);
    EXPECT_FALSE(CheckDirectShow());
    EXPECT_TRUE(CheckCapStill());
    EXPECT_TRUE(CheckFSFWrap());
}

TEST_F(GraphBuild, GraphHasFilterIgnoresCase) {
    const FilgraphPtr graph = Built(AddFile("x.mp4"));
    EXPECT_EQ(GraphHasFilter(graph, "video renderer"), 1);
    EXPECT_EQ(GraphHasFilter(graph, "Video Renderer"), 1);
    EXPECT_EQ(GraphHasFilter(graph, "Video"), 0);
    EXPECT_EQ(GraphHasFilter(nullptr, "Video Renderer"), 0);
}

}  // namespace
}  // namespace tolvanix
