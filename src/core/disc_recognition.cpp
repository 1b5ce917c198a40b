#include "core/disc_recognition.h"

namespace tolvanix {

// Will fill the drive list and reset the disc state; comes with disc recognition.
void InitCompactDisc() {}

}  // namespace tolvanix
