// Previous and next over the play list, the recent list, the disc lists
// and the DVD titles.
#pragma once

namespace tolvanix {

void PlayPrevious();
void PlayNext();

}  // namespace tolvanix
