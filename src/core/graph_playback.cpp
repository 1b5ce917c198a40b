#include "core/graph_playback.h"

namespace tolvanix {

// The graph engine's bodies come with the open road; nothing builds a graph yet.
void OpenDirectShowFile(const QString&) {}
void DirectShowOpenFailed(const QString&) {}
void InitGraphAudio() {}
void AttachVideoWindow() {}
void SeekGraphToPartStart() {}
void ReadBaseRate() {}
void RunGraph() {}
void PauseGraph() {}
void SeekGraph(std::int32_t) {}
void ReplayGraphFromPartStart() {}
void ReleaseGraph() {}
void ResizeVideoWindow() {}
std::int32_t GetGraphPosition() {
    return 0;
}
bool SetGraphSpeed(float, std::int16_t) {
    return false;
}
void MuteGraph() {}
void UnmuteGraph() {}

}  // namespace tolvanix
