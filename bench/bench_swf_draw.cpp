// Drawing time of one Flash frame: the vector fixture (gradients, curves, a
// line, text and a sprite), the effects fixture (shape tweens, filters,
// blend modes and text fields, frame by frame as it plays, against its frame
// interval) and a frame of a JPEG movie, drawn at a size again and again into
// a picture, as the player window draws each frame. Prints the median, the
// 95th percentile and the mean per frame.
//
// Usage: tolvanix_bench_swf_draw [WIDTH HEIGHT [FRAMES [JPEG_MOVIE]]]
//        (default 1280 720 500)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"
#include "support/swf_draw_fixtures.h"
#include "support/swf_fixtures.h"

using namespace tolvanix::platform::swf;

namespace {

void Measure(const char* name, Stage& stage, QSize size, int frames, bool advance) {
    QImage picture(size, QImage::Format_RGB32);
    Renderer renderer(stage);
    renderer.Draw(picture);  // the bitmaps are decoded once, as in play
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        if (advance) {
            stage.GotoFrame(i % stage.FrameCount());
        }
        QElapsedTimer t;
        t.start();
        renderer.Draw(picture);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("%-28s %5dx%-5d median %6.3f ms   p95 %6.3f ms   mean %6.3f ms   (%d frames)\n", name,
                size.width(), size.height(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], mean, frames);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QSize size(argc > 2 ? std::atoi(argv[1]) : 1280, argc > 2 ? std::atoi(argv[2]) : 720);
    const int frames = argc > 3 ? std::atoi(argv[3]) : 500;
    SwfMovieResult vector = ReadSwf(tolvanix::test::swf::VectorMovie());
    if (!std::holds_alternative<std::shared_ptr<const SwfMovie>>(vector)) {
        std::fprintf(stderr, "the vector fixture does not load\n");
        return 1;
    }
    Stage stage(std::get<std::shared_ptr<const SwfMovie>>(vector));
    Measure("vector fixture, one frame", stage, size, frames, false);
    SwfMovieResult effects = ReadSwf(tolvanix::test::swf::EffectsMovie());
    if (!std::holds_alternative<std::shared_ptr<const SwfMovie>>(effects)) {
        std::fprintf(stderr, "the effects fixture does not load\n");
        return 1;
    }
    Stage tweens(std::get<std::shared_ptr<const SwfMovie>>(effects));
    // Each frame a new ratio of its tweens, as the movie plays.
    Measure("effects fixture, each frame", tweens, size, frames, true);
    std::printf("%-28s %.3f ms a frame at %.0f fps\n", "effects fixture interval",
                1000 / tweens.Movie().FrameRate(), tweens.Movie().FrameRate());
    if (argc > 4) {
        SwfMovieResult jpeg = ReadSwfFile(QString::fromLocal8Bit(argv[4]));
        if (!std::holds_alternative<std::shared_ptr<const SwfMovie>>(jpeg)) {
            std::fprintf(stderr, "%s does not load\n", argv[4]);
            return 1;
        }
        Stage movie(std::get<std::shared_ptr<const SwfMovie>>(jpeg));
        Measure("JPEG movie, one frame", movie, size, frames, false);
        // Each frame a new bitmap to decode, as the movie plays.
        Measure("JPEG movie, frame by frame", movie, size, std::min(frames, movie.FrameCount()), true);
    }
    return 0;
}
