#include "core/prev_next.h"

namespace tolvanix {

// Previous and next come with the play tick.
void PlayPrevious() {}
void PlayNext() {}

}  // namespace tolvanix
