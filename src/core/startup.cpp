#include "core/startup.h"

#include <QApplication>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "core/component_readiness.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/status_texts.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "dialogs/decoder_packs.h"
#include "mainwindow/main_form.h"
#include "platform/files/file_names.h"
#include "platform/forms/control.h"
#include "platform/ipc/instance_lock.h"
#include "platform/media/filgraph_factory.h"
#include "platform/shell/termination.h"

namespace tolvanix {

namespace {

QString gCommandLine;
bool gEventLoopRunning = false;
// From the application's start in Main to Main's return.
bool gMainRunning = false;
std::thread::id gMainThread;

// Shows "正在载入 " with the name, restarts the scrolling line and opens.
void OpenAtStart(const QString& path) {
    ShowLoading(path);
    OpenMediaFile(path);
}

// The toolkit ends the process itself when the display goes away, and
// there is no way back into the event loop. What the close writes is
// written from memory, and the process ends at once with success, before
// the static destructors: nothing on the screen can be freed any more.
void EndAtExit() {
    if (!gMainRunning || std::this_thread::get_id() != gMainThread) return;
    SaveSettingsAtExit();
    std::fflush(nullptr);
    ::_exit(0);
}

// The windows place, move, shape and raise themselves, which a Wayland
// client may not do: where there is an X display (a Wayland session's
// Xwayland too), the player's windows are X windows, unless the user named
// a platform. Asked of Qt alone: the programs the player starts (the help
// viewer, xdg-open) get the environment as it came. True when it asked.
bool AskForX11Windows() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

}  // namespace

QString ArgumentText(int argc, char** argv) {
    QStringList words;
    // As the file system names files: a name that is not UTF-8 keeps its bytes.
    for (int i = 1; i < argc; ++i) words << platform::FileNameFromBytes(argv[i]);
    return words.join(u' ');
}

QString Command() {
    return gCommandLine;
}
void SetCommand(const QString& commandLine) {
    gCommandLine = commandLine;
}

QString CommandLinePath(const QString& commandLine) {
    // The shell has taken the quotes away already: a quote or a blank left
    // is part of the name.
    return commandLine;
}

QString InstallFolder() {
    return GetMySetting(kSectionMain, kValueInstallPath);
}

QString InstalledExecutable() {
    const QString folder = InstallFolder();
    if (folder.isEmpty()) return {};
    return ExistingFile(AddBackslash(folder) + QLatin1String(kExecutableName));
}

void RecordInstallPath() {
    const QString own = QCoreApplication::applicationDirPath();
    const QString stored = InstallFolder();
    // A recorded copy that is gone no longer counts: without this, a player
    // moved elsewhere would never be the installed one again.
    if (!stored.isEmpty() && (AddBackslash(stored) == AddBackslash(own) || !InstalledExecutable().isEmpty()))
        return;
    // Stored without the trailing "/", as an installer names a folder.
    SaveMySetting(kSectionMain, kValueInstallPath, own);
}

void RegisterAfterVersionChange() {
    const QString installed = InstallFolder();
    // Linux paths are case-sensitive: the folders compare exactly.
    if (installed.isEmpty() || AddBackslash(installed) != gAppDir) return;
    if (GetMySetting(kSectionMain, kValueInstallVer) == QLatin1String(kVersionText)) return;
    RegistCoreComponents();
    RegistFFDShow();
    RegistHaali();
    RegistReal();
    // Written whatever the registrations did: a failed one waits for the
    // next version change.
    SaveMySetting(kSectionMain, kValueInstallVer, kVersionText);
}

bool StartUp(const QString& argumentText) {
    gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
    // Recorded first, so that the first start of a copy is the first start
    // of the installed copy and registers everything.
    RecordInstallPath();
    RegisterAfterVersionChange();
    SetCommand(argumentText);
    if (argumentText.isEmpty()) {
        if (platform::AnotherInstanceRunning()) return false;
        kForm->Show();
        const ListBox& recent = kForm->ListMyRecentFile;
        if (recent.ListCount() > 0 && gAutoPlaySaveFile == 1) {
            const QString newest = recent.List(0);
            if (IsPlayableInList(newest)) OpenAtStart(newest);
        }
    } else {
        // With another player running, the load hands the file over and
        // ends this process; nothing below runs then.
        kForm->Show();
        const QString path = CommandLinePath(argumentText);
        // One absolute path of an existing file of a playable type, or
        // nothing: a relative path, a folder or a missing file open nothing.
        if (path.startsWith(u'/') && !ExistingFile(path).isEmpty() && IsPlayableInList(path))
            OpenAtStart(path);
    }
    gStartupDone = 1;
    return true;
}

void EndPlayer() {
    ExitPlayer();
    // Nothing was left to close: the loop ends all the same.
    if (!kForm.IsLoaded()) EndEventLoop();
}

int Main(int argc, char** argv) {
    // Read before Qt takes its own options out of the arguments.
    const QString argumentText = ArgumentText(argc, argv);
    const bool askedForX11 = AskForX11Windows();
    QApplication app(argc, argv);
    if (askedForX11) qunsetenv("QT_QPA_PLATFORM");
    // A player that is to open a file gets its media engine ready while its
    // windows are made. Which start that is, is only known when the load
    // takes the instance lock, just before it serves hand-overs; a start
    // that then hands its file over ends at once, its loading with it.
    if (!argumentText.isEmpty()) platform::WarmUpMediaEngine();
    // The program ends when the main window unloads, not when Qt sees its
    // last window close.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::forms::InstallFontSubstitutions();
    platform::forms::InstallToolkitTranslations();
    // The session ending, the terminal going away or Ctrl+C close the
    // window as the user would.
    platform::InstallTerminationHandler(EndPlayer);
    gMainThread = std::this_thread::get_id();
    gMainRunning = true;
    platform::SetExitHandler(EndAtExit);
    const bool started = StartUp(argumentText);
    // Without a file, once the strip is up: the first open finds it ready.
    if (started && kForm.IsLoaded()) platform::WarmUpMediaEngine();
    // Closed during the start already: there is no window to wait for.
    const int code = started && kForm.IsLoaded() ? RunEventLoop() : 0;
    gMainRunning = false;
    platform::EndMediaEngineWarmUp();
    return code;
}

int RunEventLoop() {
    gEventLoopRunning = true;
    const int code = QCoreApplication::exec();
    gEventLoopRunning = false;
    // The closed forms are freed by posted events; let them run.
    QCoreApplication::sendPostedEvents();
    return code;
}

void EndEventLoop() {
    if (gEventLoopRunning) QCoreApplication::exit(0);
}

}  // namespace tolvanix
