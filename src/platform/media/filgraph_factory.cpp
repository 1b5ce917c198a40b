/*
 * Keeps one process-wide graph factory that both creation calls read and that SetFilgraphFactory
 * or ScopedFilgraphFactory replace; with none installed, graphs come from GStreamer.
 */
#include "platform/media/filgraph_factory.h"

#include "platform/win/handle_table.h"

namespace tolvanix::platform {

namespace {
FilgraphFactory& InstalledFactory() {
    static FilgraphFactory factory;
    return factory;
}
}  // namespace

FilgraphPtr CreateFilgraphManager() {
    if (const auto& factory = InstalledFactory()) {
        // If the installed factory returns nullptr, a GStreamer graph is made here instead, unlike
        // in TryCreateFilgraphManager.
        if (auto graph = factory()) return graph;
    }
    return CreateGstFilgraph();
}

FilgraphPtr TryCreateFilgraphManager() {
    if (const auto& factory = InstalledFactory()) return factory();
    return GstEngineReady() ? CreateGstFilgraph() : nullptr;
}

HResult IVideoWindow::SetOwnerWindow(Hwnd owner) {
    QWidget* widget = WidgetOf(owner);
    // Handle 0 is passed on; a nonzero handle with no widget is rejected.
    if (owner != 0 && !widget) return HResult::InvalidArg;
    return SetOwner(widget);
}

HResult IVideoWindow::SetMessageDrainWindow(Hwnd drain) {
    QWidget* widget = WidgetOf(drain);
    if (drain != 0 && !widget) return HResult::InvalidArg;
    return SetMessageDrain(widget);
}

void SetFilgraphFactory(FilgraphFactory factory) {
    InstalledFactory() = std::move(factory);
}

// previous_ copies the installed factory before it is replaced, so the destructor restores it and
// nested scopes unwind in reverse order.
ScopedFilgraphFactory::ScopedFilgraphFactory(FilgraphFactory factory) : previous_(InstalledFactory()) {
    SetFilgraphFactory(std::move(factory));
}

ScopedFilgraphFactory::~ScopedFilgraphFactory() {
    SetFilgraphFactory(std::move(previous_));
}

}  // namespace tolvanix::platform
