#include "core/startup.h"

namespace tolvanix {

// Set first thing by the start-up routine; always ends with "/".
QString gAppDir;

}  // namespace tolvanix
