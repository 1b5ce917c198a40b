#include "platform/shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <memory>

#include "platform/ipc/unique_fd.h"

namespace tolvanix::platform {

namespace {

int gSignalWriteFd = -1;

struct Termination {
    UniqueFd readFd;
    UniqueFd writeFd;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> callback;
};

Termination& State() {
    static Termination state;
    return state;
}

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (gSignalWriteFd >= 0) (void)!::write(gSignalWriteFd, &byte, 1);
    errno = saved;
}

}  // namespace

bool InstallTerminationHandler(std::function<void()> onTerminate) {
    Termination& state = State();
    state.callback = std::move(onTerminate);
    if (state.notifier) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    state.readFd.Reset(fds[0]);
    state.writeFd.Reset(fds[1]);
    gSignalWriteFd = fds[1];
    state.notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] {
        Termination& s = State();
        char buffer[16];
        while (::read(s.readFd.Get(), buffer, sizeof(buffer)) > 0) {
        }
        if (s.callback) s.callback();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

void RemoveTerminationHandler() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    Termination& state = State();
    gSignalWriteFd = -1;
    state.notifier.reset();
    state.readFd.Reset();
    state.writeFd.Reset();
    state.callback = nullptr;
}

}  // namespace tolvanix::platform
