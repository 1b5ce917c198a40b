#include "core/graph_playback.h"

namespace tolvanix {

// Will stop and release the graphs; nothing builds a graph in this build yet.
void ReleaseGraph() {}

}  // namespace tolvanix
