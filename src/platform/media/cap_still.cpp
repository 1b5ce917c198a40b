/*
 * Keeps a grabber's frame source so its last frame can be read as a still, and passes filter
 * removal on to a bound graph.
 */
#include "platform/media/cap_still.h"

namespace tolvanix::platform {

HResult CapStill::BindGrabber(const FilterInfoPtr& grabber) {
    if (!grabber) return HResult::Pointer;
    auto source = grabber->FrameSource();
    if (!source) return HResult::NoInterface;
    // Set only after both checks pass, so a failed bind keeps the earlier source.
    source_ = std::move(source);
    return HResult::Ok;
}

Result<StillFrame> CapStill::GetStillImage() {
    if (!source_) return HResult::Unexpected;
    return source_->LastFrame();
}

HResult FSFWrap::BindGraph(std::shared_ptr<IFilterGraph> graph) {
    graph_ = std::move(graph);
    return HResult::Ok;
}

HResult FSFWrap::RemoveFilter(const FilterInfoPtr& filter) {
    // Checked before the filter, so an unbound wrapper answers Unexpected even for a null filter.
    if (!graph_) return HResult::Unexpected;
    if (!filter) return HResult::Pointer;
    return graph_->RemoveFilter(filter);
}

}  // namespace tolvanix::platform
