/*
 * Wraps a QTimer with the forms' Enabled and Interval properties and registers it with its form.
 * Restart alone starts or stops the QTimer from those two values; each timeout calls Tick, which
 * runs onTimer behind the barrier.
 */
#include "platform/forms/timer.h"

#include <QTimer>

#include "platform/forms/form.h"
#include "platform/win/guard.h"

namespace tolvanix::platform::forms {

Timer::Timer(Container* parent, const QString& name, std::int16_t index)
    : parent_(parent),
      form_(parent != nullptr ? parent->OwnerForm() : nullptr),
      name_(name),
      index_(index),
      timer_(std::make_unique<QTimer>()) {
    timer_->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    if (form_ != nullptr) {
        // The token lets the destructor skip RemoveTimer when the form is gone first.
        formAlive_ = form_->AliveToken();
        form_->AddTimer(this);
    }
}

Timer::~Timer() {
    if (form_ != nullptr && !formAlive_.expired()) form_->RemoveTimer(this);
}

void Timer::Restart() {
    if (enabled_ && interval_ > 0) {
        timer_->start(interval_);
        ++starts_;
    } else
        timer_->stop();
}

void Timer::SetEnabled(bool on) {
    if (on == enabled_) return;  // on again: the count goes on undisturbed
    enabled_ = on;
    Restart();
}

void Timer::SetInterval(std::int32_t ms) {
    // A negative interval becomes 0, which Restart treats as stopped.
    interval_ = ms < 0 ? 0 : ms;
    Restart();
}

bool Timer::IsRunning() const {
    return timer_->isActive();
}

int Timer::RemainingTime() const {
    return timer_->isActive() ? timer_->remainingTime() : -1;
}

void Timer::Tick() {
    if (inTick_ || !onTimer) return;
    inTick_ = true;
    // If the handler destroys this timer the copy expires, and inTick_ is no longer touched.
    const std::weak_ptr<bool> alive = alive_;
    QString place = name_;
    if (index_ >= 0) place += QStringLiteral("(%1)").arg(index_);
    const auto handler = onTimer;  // the handler may unload the form and this timer
    RunGuarded(place + QStringLiteral("_Timer"), handler);
    if (!alive.expired()) inTick_ = false;
}

}  // namespace tolvanix::platform::forms
