#include "core/transport.h"

namespace tolvanix {

// The transport's bodies come with the play tick.
void TogglePlayPause() {}
void StepForward() {}
void StepBackward() {}
void RestorePlayStart() {}
void JumpToEnd() {}
void UpdatePlayTimeLabel() {}
void SetPlayPosMarker(const std::int32_t&) {}

}  // namespace tolvanix
