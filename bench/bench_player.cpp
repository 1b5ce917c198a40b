// Our side of the player benchmarks: plays one file through N graphs of the
// GStreamer engine at once, each painting into its own top-level window of
// the video's size, until every graph has reached the end.
//
// Prints "OPEN" right before the first RenderFile and "PLAYING" once every
// graph runs, then for each graph one line
//   graph=I frames=PAINTED maxlag_ms=WORST
// where PAINTED counts the renderer window's paints (one per shown frame) and
// WORST is how far its position fell behind the wall clock.
//
// Usage: tolvanix_bench_player [--graphs N] FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/media/filgraph.h"
#include "platform/media/filgraph_factory.h"

namespace {

using namespace tolvanix::platform;

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Graph {
    FilgraphPtr graph;
    std::unique_ptr<QWidget> owner;
    PaintCounter counter;
    double duration = 0;
    double max_lag = 0;
    bool ended = false;
};

int Fail(const char* what, int graph, HResult hr) {
    std::fprintf(stderr, "graph %d: %s failed (%d)\n", graph + 1, what, static_cast<int>(hr));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Sound goes to the engine's silent, clock-keeping sink, as gst-play's
    // does in the comparison (fakesink sync=true): no sound server here.
    if (qEnvironmentVariableIsEmpty("TOLVANIX_AUDIO_SINK")) qputenv("TOLVANIX_AUDIO_SINK", "fakesink");
    QApplication app(argc, argv);

    int count = 1;
    QString file;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--graphs" && i + 1 < args.size()) {
            count = std::max(1, args[++i].toInt());
        } else {
            file = QFileInfo(args[i]).absoluteFilePath();
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: tolvanix_bench_player [--graphs N] FILE\n");
        return 2;
    }

    std::vector<std::unique_ptr<Graph>> graphs;
    for (int i = 0; i < count; ++i) {
        auto g = std::make_unique<Graph>();
        g->graph = CreateGstFilgraph();
        g->owner = std::make_unique<QWidget>();
        g->owner->setWindowTitle(QStringLiteral("bench %1").arg(i + 1));
        g->owner->show();
        graphs.push_back(std::move(g));
    }
    QApplication::processEvents();

    std::printf("OPEN\n");
    std::fflush(stdout);
    for (size_t i = 0; i < graphs.size(); ++i) {
        Graph& g = *graphs[i];
        const int n = static_cast<int>(i);
        if (const HResult hr = g.graph->RenderFile(file); Failed(hr)) return Fail("RenderFile", n, hr);
        // Reading the duration prerolls the graph.
        const auto duration = g.graph->Duration();
        if (!duration) return Fail("Duration", n, duration.status());
        g.duration = *duration;
        const auto width = g.graph->VideoWidth();
        const auto height = g.graph->VideoHeight();
        if (width && height) g.owner->resize(*width, *height);
        if (const HResult hr = g.graph->SetOwner(g.owner.get()); Failed(hr)) return Fail("SetOwner", n, hr);
    }
    for (size_t i = 0; i < graphs.size(); ++i) {
        if (const HResult hr = graphs[i]->graph->Run(); Failed(hr))
            return Fail("Run", static_cast<int>(i), hr);
    }
    for (size_t i = 0; i < graphs.size(); ++i) {
        const auto state = graphs[i]->graph->GetState(10000);
        if (!state) return Fail("GetState", static_cast<int>(i), state.status());
        if (*state != FilterState::Running)
            return Fail("reaching the running state", static_cast<int>(i), HResult::Fail);
    }
    std::printf("PLAYING\n");
    std::fflush(stdout);
    QElapsedTimer since_playing;
    since_playing.start();

    for (auto& g : graphs) {
        for (QWidget* child : g->owner->findChildren<QWidget*>()) {
            if (child->windowTitle() == QLatin1String(kRendererWindowTitle))
                child->installEventFilter(&g->counter);
        }
    }

    // The end of a graph shows as its position reading the duration.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double wall = since_playing.elapsed() / 1000.0;
        bool all_ended = true;
        for (auto& g : graphs) {
            if (g->ended) continue;
            const double position = g->graph->CurrentPosition().value_or(0);
            if (wall > 1.0) g->max_lag = std::max(g->max_lag, wall - position);
            if (g->duration > 0 && position >= g->duration - 0.001) g->ended = true;
            all_ended = all_ended && g->ended;
        }
        if (all_ended || wall > 3 * graphs.front()->duration + 20) QApplication::quit();
    });
    poll.start(20);
    QApplication::exec();

    bool all_ended = true;
    for (size_t i = 0; i < graphs.size(); ++i) {
        std::printf("graph=%zu frames=%d maxlag_ms=%.0f\n", i + 1, graphs[i]->counter.paints,
                    graphs[i]->max_lag * 1000);
        all_ended = all_ended && graphs[i]->ended;
    }
    std::fflush(stdout);
    for (auto& g : graphs) g->graph->Stop();
    return all_ended ? 0 : 1;
}
