// Helpers of the media engine tests: building a graph the way the player
// does, and waiting on the real engine with a deadline.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include "platform/media/filgraph.h"
#include "support/wait_for.h"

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

inline double PositionOf(platform::IMediaPosition& position) {
    return position.CurrentPosition().value_or(-1.0);
}

}  // namespace tolvanix::test
