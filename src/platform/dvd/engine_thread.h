// The DVD engine's own thread: every call that can block on the disc or on
// GStreamer runs here, one after the other, so that the UI thread only ever
// waits for a result with a time limit. Between tasks the thread runs an
// idle step at a fixed interval (the engine reads its state there).
//
// Threads: Call, Post, SetIdle and Shutdown are made on the UI thread; the
// tasks run on the engine thread. A task that outlives its caller's wait
// still runs to its end; whatever it needs it must own (shared pointers).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/media/hresult.h"

namespace tolvanix::platform {

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until the deadline, 0 when it has passed.
int MsLeft(Deadline deadline);

class EngineThread {
  public:
    EngineThread();
    // Shutdown with no last task and a wait of 10 s, unless already shut.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Runs the task on the engine thread and waits for it until the
    // deadline; HResult::Timeout when it has not ended by then (it still
    // runs when its turn comes).
    HResult Call(std::function<HResult(Deadline)> task, Deadline deadline);
    // Queues the task and returns at once.
    void Post(std::function<void()> task);
    // The step run whenever the thread has been idle for the interval.
    void SetIdle(std::function<void()> idle, std::chrono::milliseconds interval);
    // Runs the queued tasks, then `last`, and ends the thread. Waits until
    // the deadline; true when the thread ended, false when it is still busy
    // (it is let go and ends on its own once its work is done).
    bool Shutdown(std::function<void()> last, Deadline deadline);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tolvanix::platform
