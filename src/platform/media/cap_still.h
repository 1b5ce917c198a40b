// The still-capture object: bound to a graph's frame grabber, it hands out
// the last frame that passed it. UI thread only; never blocks.
#pragma once

#include "platform/media/filgraph.h"

namespace tolvanix::platform {

class CapStill {
  public:
    // Pointer for no filter, NoInterface for a filter that is not a grabber.
    // A failed bind leaves the previous binding.
    HResult BindGrabber(const FilterInfoPtr& grabber);
    // Unexpected when unbound or before the first frame.
    Result<StillFrame> GetStillImage();

  private:
    std::shared_ptr<IFrameSource> source_;
};

// Takes filters out of a graph it is bound to.
class FSFWrap {
  public:
    // nullptr lets the graph go.
    HResult BindGraph(std::shared_ptr<IFilterGraph> graph);
    // Unexpected when unbound.
    HResult RemoveFilter(const FilterInfoPtr& filter);

  private:
    std::shared_ptr<IFilterGraph> graph_;
};

}  // namespace tolvanix::platform
