// The process entry: program folder, registration after a version change,
// one instance, the main window, the command-line file, gStartupDone.
#pragma once

#include <QString>

namespace tolvanix {

extern QString gAppDir;  // folder of the executable, with a trailing "/"

int Main(int argc, char** argv);

}  // namespace tolvanix
