// The Flash movie reader with one frame drawn: any bytes either fail to read
// or read into a movie of at least one frame, within the caps, whose first
// frame draws, whose timeline moves on and jumps, whose buttons take the
// pointer and the keys, and whose frame numbers stay inside the movie.
#include <QGuiApplication>
#include <QImage>

#include "fuzz_check.h"
#include "platform/flash/swf_button.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"

using namespace tolvanix::platform::swf;

namespace {

// Smaller caps than a player's, so that each input costs little.
SwfLimits FuzzLimits() {
    SwfLimits l;
    l.maxMovieBytes = 8 << 20;
    l.maxFilterPixels = 1 << 20;
    l.maxTags = 1 << 16;
    l.maxBitmapPixels = 1 << 20;
    l.maxCachedPixels = 4 << 20;
    l.maxShapeEdges = 1 << 16;
    l.maxLiveEdges = 1 << 18;
    l.maxInstances = 2000;
    l.maxFrameWork = 1 << 18;
    l.maxTagsPerStep = 1 << 18;
    l.maxClipsPerStep = 5000;
    l.maxActionsPerBlock = 10000;
    l.maxActionsPerFrame = 20000;
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Stream video decodes in GStreamer, which is not what this target
    // checks (fuzz_swf_av.cpp reads the video data): no decoder here.
    SetVideoDecoderFactory([](std::shared_ptr<const SwfMovie>, const VideoStream&) { return nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SwfLimits limits = FuzzLimits();
    SwfMovieResult result = ReadSwf(tolvanix::fuzz::Bytes(data, size), limits);
    auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&result);
    if (movie == nullptr) return 0;
    FUZZ_CHECK((*movie)->Main().FrameCount() > 0);
    FUZZ_CHECK((*movie)->Bytes().size() <= limits.maxMovieBytes);
    FUZZ_CHECK((*movie)->FrameRate() > 0);

    Stage stage(*movie);
    QImage picture(64, 48, QImage::Format_RGB32);
    Renderer(stage).Draw(picture);
    const int frames = stage.FrameCount();
    for (int i = 0; i < 2; ++i) {
        stage.Advance();
        FUZZ_CHECK(stage.CurrentFrame() >= 0 && stage.CurrentFrame() < frames);
    }
    // The frame's own actions may jump on from where a jump lands.
    for (const int frame : {frames - 1, 0, frames / 2}) {
        stage.GotoFrame(frame);
        FUZZ_CHECK(stage.CurrentFrame() >= 0 && stage.CurrentFrame() < frames);
    }
    FUZZ_CHECK(stage.LiveClips() <= limits.maxInstances);
    // The pointer over the middle and the quarters of the stage: moved,
    // pressed, dragged, released, pressed again with its release lost; keys.
    const TwipsRect& area = (*movie)->Stage();
    const double w = static_cast<double>(area.Width()), h = static_cast<double>(area.Height());
    const QPointF points[] = {{area.xMin + w / 2, area.yMin + h / 2},
                              {area.xMin + w / 4, area.yMin + h / 4},
                              {area.xMin + w * 3 / 4, area.yMin + h * 3 / 4}};
    for (const QPointF& at : points) {
        stage.Input().PointerMove(at, false);
        stage.Input().PointerDown(at);
        stage.Input().PointerMove(at + QPointF(w / 4, 0), true);
        stage.Input().PointerMove(at, true);
        stage.Input().PointerUp(at);
        stage.Input().PointerDown(at);
        stage.Input().PointerMove(at, false);
        FUZZ_CHECK(stage.CurrentFrame() >= 0 && stage.CurrentFrame() < frames);
    }
    for (const int key : {13, int{'a'}, 1}) stage.Input().KeyDown(key);
    stage.Advance();
    stage.Input().PointerLeft();
    Renderer(stage).Draw(picture);
    FUZZ_CHECK(stage.CurrentFrame() >= 0 && stage.CurrentFrame() < frames);
    FUZZ_CHECK(stage.LiveClips() <= limits.maxInstances);
    return 0;
}
