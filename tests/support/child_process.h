// A forked child of a test that is killed and reaped however the case
// ends: one left behind by a failing assertion would hold the test's
// output open, and ctest would wait for it until its time-out.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace tolvanix::test {

class ForkedChild {
  public:
    // Runs fn in a child process that ends with fn's result. What either
    // side has printed is written out first, so that nothing shows twice,
    // and the child's own output before it ends.
    explicit ForkedChild(const std::function<int()>& fn) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int result = fn();
            std::fflush(nullptr);
            ::_exit(result);
        }
    }
    ~ForkedChild() { Kill(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool Started() const { return pid_ > 0; }

    // Waits for the child to end by itself: its exit status, -1 when it
    // was not started or a signal ended it.
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        const pid_t got = Reap(&status);
        pid_ = -1;
        return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends the child now (if it still runs) and reaps it.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Reap(nullptr);
        pid_ = -1;
    }

  private:
    pid_t Reap(int* status) {
        pid_t got;
        do {
            got = ::waitpid(pid_, status, 0);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    pid_t pid_ = -1;
};

}  // namespace tolvanix::test
