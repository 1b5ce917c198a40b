// SIGTERM, SIGINT, SIGHUP and the session's quit arrive as a call on the UI
// thread; an exit() from inside the toolkit reaches the exit handler.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

#include "platform/shell/termination.h"

namespace tolvanix::platform {
namespace {

TEST(Termination, SignalsBecomeACallOnTheEventLoop) {
    int calls = 0;
    QEventLoop loop;
    ASSERT_TRUE(InstallTerminationHandler([&] {
        ++calls;
        loop.quit();
    }));
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before);                             // nothing runs inside the signal handler
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard only
        loop.exec();
        EXPECT_EQ(calls, before + 1) << sig;
    }
    RemoveTerminationHandler();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(sig, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << sig;
    }
}

TEST(Termination, TheSessionsQuitIsACallAndEndsNothingByItself) {
    int calls = 0;
    ASSERT_TRUE(InstallTerminationHandler([&] { ++calls; }));
    // The session manager's "die" arrives as a Quit event sent to the
    // application; QCoreApplication::quit() goes the same way.
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });  // a guard only
    // Only the explicit exit ends the loop: the quits were handed on.
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(calls, 2);
    RemoveTerminationHandler();
}

int gExitMark = -1;

TEST(Termination, AnExitRunsTheExitHandlerBeforeTheEnd) {
    // In a child: exit() as the toolkit calls it when the display goes.
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetExitHandler([] { ::_exit(gExitMark); });
        gExitMark = 5;
        SetExitHandler([] { ::_exit(gExitMark + 1); });  // the last one counts
        std::exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6);

    // Cleared, the exit goes on to the handlers registered before it.
    const pid_t cleared = ::fork();
    if (cleared == 0) {
        std::atexit([] { ::_exit(3); });
        SetExitHandler([] { ::_exit(9); });
        SetExitHandler(nullptr);
        std::exit(1);
    }
    ASSERT_EQ(::waitpid(cleared, &status, 0), cleared);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace tolvanix::platform
