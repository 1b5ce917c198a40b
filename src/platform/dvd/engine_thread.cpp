/*
 * Runs queued tasks one at a time on a single thread. All state lives in a Shared block guarded by
 * its mutex and owned both by the object and by the thread, so a detached thread keeps it alive.
 * Call wraps a task in a promise and waits on its future until the deadline. Shutdown puts the
 * last task behind the others, sets quit, waits for the loop to signal that it ended, and then
 * joins or detaches the thread.
 */
#include "platform/dvd/engine_thread.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace tolvanix::platform {

namespace {
// How long the destructor lets a thread that was never shut down finish its queue.
constexpr auto kShutdownWait = std::chrono::seconds(10);
}  // namespace

// Truncates to whole milliseconds, so 0.9 ms left gives 0, and a passed deadline gives 0 instead
// of a negative count.
int MsLeft(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Everything both threads touch; each field is read and written under mutex.
struct EngineThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::function<void()> idle;
    std::chrono::milliseconds interval{50};
    bool quit = false;
    bool shut = false;  // Shutdown was asked (the destructor then has nothing to do)
    std::promise<void> ended;

    // Tasks are drained before quit is checked, so every task queued before Shutdown still runs.
    // The lock is dropped while a task or the idle step runs, so Post and SetIdle never wait on
    // them. The idle step runs only after a whole interval with no task and no quit. It is copied
    // under the lock so that a SetIdle meanwhile does not swap it out mid-run.
    void Loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!tasks.empty()) {
                std::function<void()> task = std::move(tasks.front());
                tasks.pop_front();
                lock.unlock();
                task();
                lock.lock();
                continue;
            }
            if (quit) break;
            if (!wake.wait_for(lock, interval, [this] { return quit || !tasks.empty(); })) {
                std::function<void()> step = idle;
                lock.unlock();
                if (step) step();
                lock.lock();
            }
        }
        // What the idle step captured is released on this thread, before the waiter in Shutdown is
        // woken.
        idle = nullptr;
        lock.unlock();
        ended.set_value();
    }
};

EngineThread::EngineThread() : shared_(std::make_shared<Shared>()) {
    // The thread owns the shared part too, so that it may outlive this
    // object when a shutdown has to let it go.
    thread_ = std::thread([shared = shared_] { shared->Loop(); });
}

EngineThread::~EngineThread() {
    bool shut = false;
    {
        std::lock_guard lock(shared_->mutex);
        shut = shared_->shut;
    }
    // After Shutdown the thread is always either joined or detached, so thread_ is never destroyed
    // while still joinable.
    if (!shut) Shutdown(nullptr, std::chrono::steady_clock::now() + kShutdownWait);
}

HResult EngineThread::Call(std::function<HResult(Deadline)> task, Deadline deadline) {
    // The promise is shared with the task, so a task that ends after the timeout still has
    // somewhere to set its value, which nobody reads.
    auto promise = std::make_shared<std::promise<HResult>>();
    std::future<HResult> result = promise->get_future();
    Post([promise, task = std::move(task), deadline] { promise->set_value(task(deadline)); });
    if (result.wait_until(deadline) != std::future_status::ready) return HResult::Timeout;
    return result.get();
}

void EngineThread::Post(std::function<void()> task) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->tasks.push_back(std::move(task));
    }
    // Notifies after the lock is released, so the woken loop does not block at once on the mutex.
    shared_->wake.notify_one();
}

// A new interval takes effect at the loop's next wait.
void EngineThread::SetIdle(std::function<void()> idle, std::chrono::milliseconds interval) {
    std::lock_guard lock(shared_->mutex);
    shared_->idle = std::move(idle);
    shared_->interval = interval;
}

bool EngineThread::Shutdown(std::function<void()> last, Deadline deadline) {
    std::future<void> ended;
    {
        std::lock_guard lock(shared_->mutex);
        // A second call queues nothing and waits for nothing.
        if (shared_->shut) return !thread_.joinable();
        shared_->shut = true;
        // No idle step runs after this, and `last` goes behind the tasks already queued.
        shared_->idle = nullptr;
        if (last) shared_->tasks.push_back(std::move(last));
        shared_->quit = true;
        // The future is taken only once, which the shut flag guarantees.
        ended = shared_->ended.get_future();
    }
    shared_->wake.notify_one();
    if (ended.wait_until(deadline) == std::future_status::ready) {
        thread_.join();
        return true;
    }
    // The thread holds its own reference to Shared, so once detached it still has its queue and
    // its promise to finish with.
    thread_.detach();
    return false;
}

}  // namespace tolvanix::platform
