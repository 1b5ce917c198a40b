/*
 * Turns SIGTERM, SIGINT, SIGHUP and Quit events sent to the application into one callback, run
 * from the event loop. The signal handler only writes a byte into a nonblocking pipe; a socket
 * notifier on its read end drains it and dispatches, so the callback never runs inside a signal
 * handler. Installing needs a QCoreApplication, and a later install only replaces the callback.
 * SetExitHandler separately hooks a plain function into atexit.
 */
#include "platform/shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/ipc/unique_fd.h"

namespace tolvanix::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gSignalWriteFd = -1;
std::atomic<void (*)()> gExitHandler{nullptr};

void Dispatch();

// The session manager's "die" reaches the application as a Quit event, as
// does QCoreApplication::quit(); both become the player's own close.
class QuitFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true consumes the Quit event, so its default handling does not run and the
        // callback decides.
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance()) return false;
        Dispatch();
        return true;
    }
};

// Never destroyed: the notifier and the filter are children of the
// application and go with it.
struct Termination {
    UniqueFd readFd;
    UniqueFd writeFd;
    QPointer<QSocketNotifier> notifier;
    QPointer<QuitFilter> quitFilter;
    std::function<void()> callback;
};

Termination& State() {
    static Termination& state = *new Termination;
    return state;
}

void Dispatch() {
    // A copy: the callback may install another one.
    const std::function<void()> callback = State().callback;
    if (callback) callback();
}

void OnSignal(int) {
    // write can change errno, and the interrupted code may be reading it.
    const int saved = errno;
    const char byte = 1;
    // The nonblocking pipe makes a full pipe fail the write instead of blocking the handler; a
    // byte already waiting is enough to wake the notifier.
    if (gSignalWriteFd >= 0) (void)!::write(gSignalWriteFd, &byte, 1);
    errno = saved;
}

void RunExitHandler() {
    if (void (*handler)() = gExitHandler.load()) handler();
}

}  // namespace

bool InstallTerminationHandler(std::function<void()> onTerminate) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    Termination& state = State();
    state.callback = std::move(onTerminate);
    if (!state.quitFilter) {
        state.quitFilter = new QuitFilter(app);
        app->installEventFilter(state.quitFilter);
    }
    // An existing notifier means the pipe and handlers are already set up.
    if (state.notifier) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    state.readFd.Reset(fds[0]);
    state.writeFd.Reset(fds[1]);
    // Set before the handlers are installed, so a signal after installation finds the pipe.
    gSignalWriteFd = fds[1];
    state.notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
    QObject::connect(state.notifier, &QSocketNotifier::activated, [] {
        char buffer[16];
        // Draining until empty turns several queued signals into one dispatch.
        while (::read(State().readFd.Get(), buffer, sizeof(buffer)) > 0) {
        }
        Dispatch();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls these signals interrupt resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    // Every signal is tried even after a failure; ok is false if any failed.
    for (int sig : kSignals) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

void RemoveTerminationHandler() {
    // Default dispositions come back before the write end is cleared and closed.
    for (int sig : kSignals) ::signal(sig, SIG_DFL);
    Termination& state = State();
    gSignalWriteFd = -1;
    // The QPointers are null if the application already destroyed these children, and deleting
    // null does nothing.
    delete state.notifier;
    delete state.quitFilter;
    state.readFd.Reset();
    state.writeFd.Reset();
    state.callback = nullptr;
}

void SetExitHandler(void (*handler)()) {
    // The static registers with atexit only on the first call; later calls only swap the pointer.
    static const bool registered = std::atexit(RunExitHandler) == 0;
    (void)registered;
    gExitHandler.store(handler);
}

}  // namespace tolvanix::platform
