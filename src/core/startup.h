// The process entry: program folder, registration after a version change,
// one instance, the main window, the command-line file, gStartupDone.
#pragma once

#include <QString>

namespace tolvanix {

extern QString gAppDir;  // folder of the executable, with a trailing "/"

int Main(int argc, char** argv);

// --- the steps of Main, for the main window and the tests -------------------------
// The argument text: the words after the program's path joined by single
// blanks, one command line as the platform hands it to a process; the bytes
// of each word are taken as a file name (platform/files/file_names.h).
QString ArgumentText(int argc, char** argv);
// The command line this process was started with (set by Main).
QString Command();
void SetCommand(const QString& commandLine);
// The path a command line names: the text as it stands, quotes and blanks
// included (on Linux the shell has removed the quotes that were not part of
// the name). It is only ever taken as one path.
QString CommandLinePath(const QString& commandLine);
// Name of the player's executable in its folder.
inline constexpr char kExecutableName[] = "tolvanix";
// The installed player's folder as stored ("" when none is) and its
// executable: the path when "Install_Path" is set and the file exists,
// else "".
QString InstallFolder();
QString InstalledExecutable();
// No installer records the installed copy here: the first copy that starts
// records its own folder as "Install_Path" while none is stored (or the
// stored folder no longer holds the executable), and so counts as the
// installed one from then on.
void RecordInstallPath();
// Registers the components when this copy is the installed one and its
// stored version differs; then stores the version.
void RegisterAfterVersionChange();
// The application's event loop, in which the player runs after start-up;
// returns when EndEventLoop is called. EndEventLoop does nothing while the
// loop does not run (a stray end would make every later loop return at once).
int RunEventLoop();
void EndEventLoop();
// A request to end from outside (a signal, the session's quit): the main
// window's close, which ends the loop; the loop ends also when there is no
// window left to close. A request while the close runs changes nothing.
void EndPlayer();
// Steps 1 to 6 of Main on a running application. False when this start
// ends at once (another player runs and there is no file to hand over).
bool StartUp(const QString& argumentText);

}  // namespace tolvanix
