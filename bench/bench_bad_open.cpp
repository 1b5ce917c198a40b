// Opens of broken files on the engine, as the player opens a file (source,
// its pins rendered, else the whole file; the length; seeking; run), with
// the desktop's own sound output. Prints for each file
//   file=NAME rounds=N median_ms=M max_ms=X timeouts=T
// where an open ends on the engine's error, on playing what is there, or
// (timeouts) on the engine's 10 s bound.
//
// Usage: tolvanix_bench_bad_open [--rounds N] FILE...
#include <gst/gst.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/media/filgraph.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/gst_renderers.h"

namespace {

using namespace tolvanix::platform;

// The steps of the player's open; true when one waited out the bound.
bool OpenOnce(const QString& path) {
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
        steps.push_back(graph->CanSeekForward().status());
        steps.push_back(graph->Run());
    }
    return std::find(steps.begin(), steps.end(), HResult::Timeout) != steps.end();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 20;
    QStringList files;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            files << QFileInfo(args[i]).absoluteFilePath();
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: tolvanix_bench_bad_open [--rounds N] FILE...\n");
        return 2;
    }
    gst::SetAudioSinkMaker([] { return gst_element_factory_make("autoaudiosink", nullptr); });
    for (const QString& file : files) {
        std::vector<qint64> ms;
        int timeouts = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            timeouts += OpenOnce(file) ? 1 : 0;
            ms.push_back(clock.elapsed());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("file=%s rounds=%d median_ms=%lld max_ms=%lld timeouts=%d\n",
                    QFileInfo(file).fileName().toLocal8Bit().constData(), rounds,
                    static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()), timeouts);
    }
    gst::SetAudioSinkMaker({});
    return 0;
}
