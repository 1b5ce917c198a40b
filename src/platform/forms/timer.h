// Timers with the forms' rules: Enabled and Interval as properties; turning
// on a timer that is on already does not restart its count, changing the
// Interval does (also to the same value); Interval 0 never fires. Ticks run
// behind the barrier, and a tick does not start again while its handler is
// still running (a handler that shows a modal dialog is not re-entered).
// Tests call Tick() to fire a tick without waiting. UI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace tolvanix::platform::forms {

class Container;
class Form;

class Timer {
  public:
    Timer(Container* parent, const QString& name, std::int16_t index = -1);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    std::int32_t Interval() const { return interval_; }
    void SetInterval(std::int32_t ms);
    // Counting down now (enabled with an interval above 0).
    bool IsRunning() const;
    // Milliseconds to the next tick, -1 when not running.
    int RemainingTime() const;
    // One tick now, as the timer would fire it (also when not running).
    void Tick();
    // How many times the count has started from the full interval: turning
    // an enabled timer on again leaves it alone, a new Interval adds one.
    int CountdownStarts() const { return starts_; }

    const QString& Name() const { return name_; }
    std::int16_t Index() const { return index_; }
    Container* Parent() const { return parent_; }

    std::function<void()> onTimer;

  private:
    void Restart();
    Container* parent_;
    Form* form_;
    std::weak_ptr<bool> formAlive_;
    QString name_;
    std::int16_t index_;
    bool enabled_ = true;
    std::int32_t interval_ = 0;
    bool inTick_ = false;
    int starts_ = 0;
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolvanix::platform::forms
