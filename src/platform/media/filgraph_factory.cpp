#include "platform/media/filgraph_factory.h"

namespace tolvanix::platform {

namespace {
FilgraphFactory& InstalledFactory() {
    static FilgraphFactory factory;
    return factory;
}
}  // namespace

FilgraphPtr CreateFilgraphManager() {
    if (const auto& factory = InstalledFactory()) {
        if (auto graph = factory()) return graph;
    }
    return CreateGstFilgraph();
}

void SetFilgraphFactory(FilgraphFactory factory) {
    InstalledFactory() = std::move(factory);
}

ScopedFilgraphFactory::ScopedFilgraphFactory(FilgraphFactory factory) : previous_(InstalledFactory()) {
    SetFilgraphFactory(std::move(factory));
}

ScopedFilgraphFactory::~ScopedFilgraphFactory() {
    SetFilgraphFactory(std::move(previous_));
}

}  // namespace tolvanix::platform
