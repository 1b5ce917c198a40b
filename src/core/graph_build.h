// Building the filter graph of a file: readiness of the media framework and
// of the two helpers the graph builder uses.
#pragma once

namespace tolvanix {

// True when a filter graph can be made: GStreamer and its core elements are
// there at run time.
bool CheckDirectShow();
// True when a still-capture object can be made (our own, always in the build).
bool CheckCapStill();
// True when a filter-removal object can be made (our own, always in the build).
bool CheckFSFWrap();

}  // namespace tolvanix
