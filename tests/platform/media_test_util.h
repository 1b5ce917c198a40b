// Helpers of the media engine tests: building a graph the way the player
// does, and waiting on the real engine with a deadline.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

#include "platform/media/filgraph.h"
#include "support/wait_for.h"

namespace tolvanix::platform {

// A failing comparison of results names them.
inline void PrintTo(HResult hr, std::ostream* os) {
    // Ok and False, then the failures from -1 down.
    static const char* const kNames[] = {"Ok",           "False",        "Fail",      "NotImpl",
                                         "NoInterface",  "InvalidArg",   "Pointer",   "OutOfMemory",
                                         "Unexpected",   "NotConnected", "Timeout",   "CannotRender",
                                         "FileNotFound", "NotSeekable",  "GraphGone", "AlreadyConnected"};
    const int v = static_cast<int>(hr);
    const int i = v >= 0 ? v : 1 - v;
    if ((v == 0 || v == 1 || v < 0) && i < static_cast<int>(std::size(kNames)))
        *os << kNames[i];
    else
        *os << "HResult(" << v << ")";
}

}  // namespace tolvanix::platform

namespace tolvanix::test {

// Adds the file's source filter and renders each of its output pins.
inline platform::HResult BuildFileGraph(platform::FilgraphManager& graph, const QString& path) {
    auto source = graph.AddSourceFilter(path);
    if (!source) return source.status();
    auto pins = (*source)->Pins();
    if (!pins) return pins.status();
    for (const auto& pin : *pins) {
        auto direction = pin->Direction();
        if (!direction || *direction != platform::PinDirection::Output) continue;
        const platform::HResult hr = pin->Render();
        if (platform::Failed(hr)) return hr;
    }
    return platform::HResult::Ok;
}

// What each step of the player's open returned: the source and its pins
// (else the whole file at once), the length, and with a length, seeking,
// the run and the state.
struct PlayerOpen {
    std::vector<platform::HResult> steps;
    platform::HResult opened = platform::HResult::Fail;  // the source, or the whole file
    bool hasLength = false;
};

inline PlayerOpen OpenAsThePlayer(platform::FilgraphManager& graph, const QString& path) {
    PlayerOpen open;
    open.steps.push_back(BuildFileGraph(graph, path));
    if (platform::Failed(open.steps.back())) open.steps.push_back(graph.RenderFile(path));
    open.opened = open.steps.back();
    const auto duration = graph.Duration();
    open.steps.push_back(duration.status());
    open.hasLength = duration.ok();
    if (open.hasLength) {
        open.steps.push_back(graph.CanSeekForward().status());
        open.steps.push_back(graph.Run());
        open.steps.push_back(graph.GetState(0).status());
    }
    return open;
}

inline double PositionOf(platform::IMediaPosition& position) {
    return position.CurrentPosition().value_or(-1.0);
}

}  // namespace tolvanix::test
