// SIGTERM and SIGINT arrive as a call on the UI thread.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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
    for (int sig : {SIGTERM, SIGINT}) {
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before);                             // nothing runs inside the signal handler
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard only
        loop.exec();
        EXPECT_EQ(calls, before + 1) << sig;
    }
    RemoveTerminationHandler();
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace tolvanix::platform
