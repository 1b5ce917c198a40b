// Opens of broken files on the engine, as the player opens a file (source,
// its pins rendered, else the whole file; the length; seeking; run; the
// graph released), with the desktop's own sound output, all on the thread
// that stands for the player's interface. Prints for each file
//   file=NAME rounds=N median_ms=M max_ms=X timeouts=T plays=P seeks=S
// where an open ends on the engine's error, on playing what is there, or
// (timeouts) on the engine's 10 s bound; plays counts the opens that gave a
// length, seeks those that could seek too.
//
// Usage: tolvanix_bench_bad_open [--rounds N] [--damaged FIXTURE_DIR] FILE...
//   --damaged makes every damaged kind of every built-in type from the
//   test media (tests/support/damaged_media.h) and opens those as well.
#include <gst/gst.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/media/filgraph.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/gst_renderers.h"
#include "support/damaged_media.h"

namespace {

using namespace tolvanix::platform;

struct Outcome {
    bool timedOut = false;
    bool plays = false;
    bool seeks = false;
};

// The steps of the player's open.
Outcome OpenOnce(const QString& path) {
    Outcome outcome;
    auto graph = CreateGstFilgraph();
    std::vector<HResult> steps;
    HResult hr = HResult::Fail;
    if (auto source = graph->AddSourceFilter(path)) {
        hr = HResult::Ok;
        for (const auto& pin : (*source)->Pins().value_or({})) {
            if (pin->Direction().value_or(PinDirection::Input) != PinDirection::Output) continue;
            if (Failed(hr = pin->Render())) break;
        }
    } else {
        hr = source.status();
    }
    steps.push_back(hr);
    if (Failed(hr)) steps.push_back(graph->RenderFile(path));
    const auto duration = graph->Duration();
    steps.push_back(duration.status());
    if (duration.ok()) {
        outcome.plays = true;
        const auto forward = graph->CanSeekForward();
        steps.push_back(forward.status());
        outcome.seeks = forward.value_or(0) != 0;
        steps.push_back(graph->Run());
    }
    outcome.timedOut = std::find(steps.begin(), steps.end(), HResult::Timeout) != steps.end();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 20;
    QStringList files;
    QTemporaryDir damagedDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size()) {
            rounds = std::max(1, args[++i].toInt());
        } else if (args[i] == "--damaged" && i + 1 < args.size()) {
            const auto made = tolvanix::test::MakeDamagedMedia(args[++i], damagedDir.path());
            if (made.empty()) {
                std::fprintf(stderr, "no test media in %s\n", qPrintable(args[i]));
                return 2;
            }
            for (const auto& file : made) files << file.path;
        } else {
            files << QFileInfo(args[i]).absoluteFilePath();
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: tolvanix_bench_bad_open [--rounds N] [--damaged FIXTURE_DIR] FILE...\n");
        return 2;
    }
    gst::SetAudioSinkMaker([] { return gst_element_factory_make("autoaudiosink", nullptr); });
    for (const QString& file : files) {
        std::vector<qint64> ms;
        int timeouts = 0;
        int plays = 0;
        int seeks = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            const Outcome outcome = OpenOnce(file);
            ms.push_back(clock.elapsed());
            timeouts += outcome.timedOut ? 1 : 0;
            plays += outcome.plays ? 1 : 0;
            seeks += outcome.seeks ? 1 : 0;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("file=%s rounds=%d median_ms=%lld max_ms=%lld timeouts=%d plays=%d seeks=%d\n",
                    QFileInfo(file).fileName().toLocal8Bit().constData(), rounds,
                    static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()), timeouts,
                    plays, seeks);
        std::fflush(stdout);
    }
    gst::SetAudioSinkMaker({});
    return 0;
}
