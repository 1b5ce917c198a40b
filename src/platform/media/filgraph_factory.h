// The one place that chooses which engine a new graph comes from: the
// GStreamer engine, or a stand-in a test has installed (the simulated graph).
// UI thread only.
#pragma once

#include <functional>

#include "platform/media/filgraph.h"

namespace tolvanix::platform {

using FilgraphFactory = std::function<FilgraphPtr()>;

// A new, empty graph from the current factory. Never nullptr.
FilgraphPtr CreateFilgraphManager();

// A new graph of the GStreamer engine, whatever factory is installed.
FilgraphPtr CreateGstFilgraph();

// A new, empty graph, or nullptr when the engine cannot make one: the
// installed factory's answer as it stands, else a GStreamer graph when
// GStreamer and the elements every graph is made of are there.
FilgraphPtr TryCreateFilgraphManager();

// GStreamer initialises and has the elements every graph is made of; asked
// once per process.
bool GstEngineReady();

// Starts loading, on a thread of its own, what the first graph of the
// GStreamer engine will need, so that its open does not wait for it; only
// the first call does anything. Any thread.
void WarmUpMediaEngine();

// Ends the warm-up: the plugin being loaded is finished, the rest is left,
// and no warm-up starts afterwards. The process calls it before it ends.
void EndMediaEngineWarmUp();

// Installs a factory; an empty one brings back the GStreamer engine.
void SetFilgraphFactory(FilgraphFactory factory);

// Installs a factory for its lifetime (tests).
class ScopedFilgraphFactory {
  public:
    explicit ScopedFilgraphFactory(FilgraphFactory factory);
    ~ScopedFilgraphFactory();
    ScopedFilgraphFactory(const ScopedFilgraphFactory&) = delete;
    ScopedFilgraphFactory& operator=(const ScopedFilgraphFactory&) = delete;

  private:
    FilgraphFactory previous_;
};

}  // namespace tolvanix::platform
