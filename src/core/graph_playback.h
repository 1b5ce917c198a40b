// Playing files through the filter graph.
#pragma once

namespace tolvanix {

// Stops the main graph and releases the alternate graph and every
// reference of the main graph; failures ignored.
void ReleaseGraph();

}  // namespace tolvanix
