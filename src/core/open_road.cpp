#include "core/open_road.h"

namespace tolvanix {

// Will check the type, stop what is open and open the file by its kind;
// the open road brings that body.
void OpenMediaFile(const QString&) {}

}  // namespace tolvanix
