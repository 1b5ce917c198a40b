#include "core/graph_build.h"

#include <QCoreApplication>
#include <QStringList>

#include <vector>

#include "core/graph_playback.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/utilities.h"
#include "platform/media/filgraph_factory.h"

namespace tolvanix {

// Never freed by a static destructor: that would stop a graph and free its
// video widget after the application has gone, or from inside the toolkit
// when it calls exit() itself. A graph still open when the application
// object goes is let go then, while the widgets still stand.
platform::FilgraphPtr& gMediaControl = *new platform::FilgraphPtr;
std::shared_ptr<platform::IMediaPosition>& gMediaPosition = *new std::shared_ptr<platform::IMediaPosition>;
std::shared_ptr<platform::IBasicAudio>& gBasicAudio = *new std::shared_ptr<platform::IBasicAudio>;
std::shared_ptr<platform::IVideoWindow>& gVideoWindow = *new std::shared_ptr<platform::IVideoWindow>;
std::shared_ptr<platform::IBasicVideo2>& gBasicVideo = *new std::shared_ptr<platform::IBasicVideo2>;
std::shared_ptr<platform::CapStill>& gStillCapture = *new std::shared_ptr<platform::CapStill>;
platform::FilgraphPtr& gAltGraph = *new platform::FilgraphPtr;

namespace {

void ReleaseGraphsWithTheApplication() {
    ReleaseGraph();
    gStillCapture.reset();
}

[[maybe_unused]] const bool kReleasedWithTheApplication =
    (qAddPostRoutine(ReleaseGraphsWithTheApplication), true);

using platform::FilgraphPtr;
using platform::FilterInfoPtr;
using platform::PinDirection;

constexpr const char* kPreferredValues[] = {"A", "B", "C"};

QString GrabberName() {
    return QString::fromLatin1(platform::kSampleGrabberName);
}

QString PreferredFilterName(const QString& ext, const char* value) {
    return GetMySetting(FilterSection(ext), QString::fromLatin1(value));
}

QString FilterName(const FilterInfoPtr& filter) {
    if (!filter) return {};
    return filter->Name().value_or(QString());
}

// The filters the output pins of this one are connected to.
std::vector<FilterInfoPtr> DownstreamOf(const FilterInfoPtr& filter) {
    std::vector<FilterInfoPtr> next;
    auto pins = filter->Pins();
    if (!pins) return next;
    for (const auto& pin : *pins) {
        auto direction = pin->Direction();
        if (!direction || *direction != PinDirection::Output) continue;
        auto peer = pin->ConnectedTo();
        if (!peer) continue;
        auto owner = (*peer)->FilterInfo();
        if (owner) next.push_back(*owner);
    }
    return next;
}

// Takes the filter and everything rendered behind it out of the graph; the
// filters named in keep stay (unconnected once their neighbours are gone),
// so that the whole-file render can use them again.
void RemoveChain(const FilgraphPtr& graph, const FilterInfoPtr& filter, const QStringList& keep, int depth) {
    if (!filter || depth > 16) return;
    const std::vector<FilterInfoPtr> next = DownstreamOf(filter);
    const QString name = FilterName(filter);
    const bool kept = name.compare(GrabberName(), Qt::CaseInsensitive) == 0 || keep.contains(name);
    if (!kept) graph->RemoveFilter(filter);
    for (const auto& f : next) RemoveChain(graph, f, keep, depth + 1);
}

// Steps 2 to 4 of a build; withGrabber is false for the preview graphs.
void Build(const FilgraphPtr& graph, const QString& path, bool withGrabber) {
    if (!graph) return;
    const QString ext = GetFileExt(path);
    if (CheckFSFWrap()) {
        if (withGrabber && CheckCapStill() && gGrabberCapture == 1 && gAltGraphCapture == 0)
            AddSampleGrabber(graph);
        for (const char* value : kPreferredValues) AddPreferredFilter(graph, PreferredFilterName(ext, value));
    }
    // The source and the rendering of its pins; any failure here ends in
    // rendering the whole file instead.
    bool rendered = false;
    if (auto source = graph->AddSourceFilter(path)) {
        if (auto pins = (*source)->Pins()) {
            rendered = true;
            for (const auto& pin : *pins) {
                auto direction = pin->Direction();
                if (!direction) {
                    rendered = false;
                    break;
                }
                if (*direction != PinDirection::Output) continue;
                if (platform::Failed(pin->Render())) {
                    rendered = false;
                    break;
                }
            }
        }
    }
    if (!rendered) {
        RenderFileFallback(graph, path);
        return;
    }
    if (CheckFSFWrap()) {
        if (withGrabber) CheckSampleGrabber(graph);
        for (const char* value : kPreferredValues) RemoveUnusedFilter(graph, PreferredFilterName(ext, value));
    }
}

}  // namespace

bool CheckDirectShow() {
    return platform::TryCreateFilgraphManager() != nullptr;
}

// Our own still capture is always part of the build.
bool CheckCapStill() {
    return true;
}

// Our own filter removal is always part of the build.
bool CheckFSFWrap() {
    return true;
}

void BuildGraph(const FilgraphPtr& graph, const QString& path) {
    Build(graph, path, true);
}

void BuildPreviewGraph(const FilgraphPtr& graph, const QString& path) {
    Build(graph, path, false);
}

std::int16_t GraphHasFilter(const FilgraphPtr& graph, const QString& name) {
    if (!graph) return 0;
    auto filters = graph->FilterCollection();
    if (!filters) return 0;
    for (const auto& filter : *filters) {
        if (FilterName(filter).compare(name, Qt::CaseInsensitive) == 0) return 1;
    }
    return 0;
}

FilterInfoPtr AddPreferredFilter(const FilgraphPtr& graph, const QString& name) {
    // Nothing to look for: the registered filters are not walked at all.
    if (!graph || name.trimmed().isEmpty()) return nullptr;
    auto registered = graph->RegFilterCollection();
    if (!registered) return nullptr;
    for (const auto& entry : *registered) {
        if (entry->Name() != name || GraphHasFilter(graph, name) != 0) continue;
        auto added = entry->Filter();
        return added ? *added : nullptr;
    }
    return nullptr;
}

FilterInfoPtr AddSampleGrabber(const FilgraphPtr& graph) {
    if (!graph) return nullptr;
    auto registered = graph->RegFilterCollection();
    if (!registered) return nullptr;
    for (const auto& entry : *registered) {
        if (entry->Name().compare(GrabberName(), Qt::CaseInsensitive) != 0) continue;
        auto added = entry->Filter();
        if (!added) return nullptr;
        gStillCapture = std::make_shared<platform::CapStill>();
        gStillCapture->BindGrabber(*added);
        return *added;
    }
    return nullptr;
}

void CheckSampleGrabber(const FilgraphPtr& graph) {
    FilterInfoPtr grabber;
    if (graph) {
        if (auto filters = graph->FilterCollection()) {
            for (const auto& filter : *filters) {
                if (FilterName(filter).compare(GrabberName(), Qt::CaseInsensitive) == 0) {
                    grabber = filter;
                    break;
                }
            }
        }
    }
    if (!grabber) {
        gGrabberReady = 0;
        return;
    }
    auto pins = grabber->Pins();
    bool connected = static_cast<bool>(pins);
    if (pins) {
        for (const auto& pin : *pins) {
            auto peer = pin->ConnectedTo();
            if (!peer || !*peer) {
                connected = false;
                break;
            }
        }
    }
    if (connected) {
        gGrabberReady = 1;
        return;
    }
    RemoveGraphFilter(graph, grabber);
    gGrabberReady = 0;
}

void RemoveUnusedFilter(const FilgraphPtr& graph, const QString& name) {
    if (!graph || name.isEmpty()) return;
    auto filters = graph->FilterCollection();
    if (!filters) return;
    for (const auto& filter : *filters) {
        if (FilterName(filter) != name) continue;
        auto pins = filter->Pins();
        if (!pins || pins->empty()) continue;
        // Judged by its first pin: rendering that used the filter left it
        // connected.
        if (!pins->front()->ConnectedTo()) RemoveGraphFilter(graph, filter);
        return;
    }
}

void RemoveGraphFilter(const FilgraphPtr& graph, const FilterInfoPtr& filter) {
    platform::FSFWrap wrap;
    wrap.BindGraph(graph);
    wrap.RemoveFilter(filter);
    wrap.BindGraph(nullptr);
}

void RenderFileFallback(const FilgraphPtr& graph, const QString& path) {
    if (!graph) return;
    // A source left from the failed build, with the streams it rendered,
    // would play beside the complete rendering: it goes first. The frame
    // grabber and the preferred filters stay for the render to use.
    QStringList keep;
    const QString ext = GetFileExt(path);
    for (const char* value : kPreferredValues) {
        const QString name = PreferredFilterName(ext, value);
        if (!name.isEmpty()) keep << name;
    }
    if (auto filters = graph->FilterCollection()) {
        for (const auto& filter : *filters) {
            auto source = filter->IsFileSource();
            if (source && *source == platform::kOaTrue) RemoveChain(graph, filter, keep, 0);
        }
    }
    graph->RenderFile(path);
}

}  // namespace tolvanix
