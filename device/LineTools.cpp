/*
 * Holds the PC's speed code and carries it to the port and to the poll watchdog. It also runs
 * three operations on the Exchange, each driven by a Ticker and ended by the device's
 * acknowledgement. SpeedChange steps through Ordered, Probe1 and Probe2; Auto14400 repeats the
 * speed order; Search walks the codes upward. Each tick runs inside exchange().guard and does
 * nothing unless the operation isCurrent(). Every operation opens with begin() and closes with
 * finish(), and ended() stops its timer.
 */
#include "LineTools.h"

#include "device/Clock.h"
#include "device/Poll.h"
#include "device/Protocol.h"
#include "link/Exchange.h"
#include "link/Port.h"

namespace device {

LineSpeed::LineSpeed(devlink::Port& port, Poll& poll, QObject* parent) : QObject(parent), port_(port), poll_(poll) {}

void LineSpeed::select(int code) {
    code_ = code;
    emit selected(code);
}

void LineSpeed::apply() {
    // Codes outside 0..kSpeedCount-1, including -1 before any code is chosen, leave both the port
    // and the watchdog as they are.
    if (code_ < 0 || code_ >= frame::kSpeedCount) return;
    port_.setBaudRate(frame::kSpeeds[code_]);
    poll_.setWatchdogInterval(frame::kPollIntervalsMs[code_]);
}

// This leaves the poll watchdog alone, for the operations that set it themselves.
void LineSpeed::applyBaud() {
    if (code_ < 0 || code_ >= frame::kSpeedCount) return;
    port_.setBaudRate(frame::kSpeeds[code_]);
}

// ---- Manual change -------------------------------------------------------------------

SpeedChange::SpeedChange(devlink::Exchange& exchange, LineSpeed& speed, Clock& clock, QObject* parent)
    : Operation(exchange, QStringLiteral("25-27 speed change"), parent),
      speed_(speed),
      stepTimer_(clock.ticker("Timer1", 300, this)) {
    connect(stepTimer_, &Ticker::timeout, this, [this] { this->exchange().guard([this] { tick(); }); });
}

void SpeedChange::start(int code) {
    // The order goes out at the old speed. The PC moves only on the first tick, 300 ms later.
    exchange().send(request::speedSet(code));
    begin();
    step_ = Step::Ordered;
    target_ = code;
    // The old code is kept before the first tick selects target_, so a change that gets no answer
    // can return to it.
    previous_ = speed_.code();
    stepTimer_->start();
}

void SpeedChange::tick() {
    if (!isCurrent()) return;
    switch (step_) {
    case Step::Ordered:
        speed_.select(target_);
        speed_.apply();
        exchange().send(request::probe());
        step_ = Step::Probe1;
        break;
    case Step::Probe1:
        exchange().send(request::probe());
        step_ = Step::Probe2;
        break;
    case Step::Probe2:
        // By this third tick, two probes at the new speed have gone unanswered. The PC goes back
        // to previous_, and apply() also restores that speed's watchdog interval.
        finish();
        stepTimer_->stop();
        speed_.select(previous_);
        speed_.apply();
        emit finished(false);
        break;
    }
}

void SpeedChange::onAcknowledge() {
    // An acknowledgement while still Ordered is ignored, so only one that arrives after the PC
    // moved to the new speed counts as success.
    if (!isCurrent() || step_ == Step::Ordered) return;
    finish();
    stepTimer_->stop();
    emit finished(true);
}

void SpeedChange::ended() { stepTimer_->stop(); }

// ---- Automatic 14400 baud ------------------------------------------------------------

Auto14400::Auto14400(devlink::Exchange& exchange, LineSpeed& speed, Poll& poll, Clock& clock, QObject* parent)
    : Operation(exchange, QStringLiteral("30 automatic 14400"), parent),
      speed_(speed),
      poll_(poll),
      timer_(clock.ticker("Timer1", 300, this)) {
    connect(timer_, &Ticker::timeout, this, [this] { this->exchange().guard([this] { tick(); }); });
}

void Auto14400::start() {
    // The PC listens at 14400 at once, and the watchdog gets kWatchdogMs instead of that speed's
    // own interval.
    speed_.select(kSpeed14400);
    speed_.applyBaud();
    poll_.setWatchdogInterval(kWatchdogMs);
    tries_ = 0;
    emit progress(0);
    begin();
    timer_->start();
    // One order goes out here and one on each tick. With kTries at 100, the tick after the 101st
    // order fails, about 30 s at 300 ms.
    exchange().send(request::speedSet(kSpeed14400));
}

void Auto14400::tick() {
    if (!isCurrent()) return;
    if (tries_ >= kTries) {
        timer_->stop();
        finish();
        emit finished(false);
        return;
    }
    emit progress(++tries_);
    exchange().send(request::speedSet(kSpeed14400));
}

void Auto14400::cancel() {
    timer_->stop();
    finish();
}

void Auto14400::onAcknowledge() {
    if (!isCurrent()) return;
    timer_->stop();
    finish();
    emit finished(true);
}

void Auto14400::ended() { timer_->stop(); }

// ---- Search --------------------------------------------------------------------------

Search::Search(devlink::Exchange& exchange, LineSpeed& speed, Poll& poll, Clock& clock, QObject* parent)
    : Operation(exchange, QStringLiteral("32 search"), parent),
      speed_(speed),
      poll_(poll),
      timer_(clock.ticker("Timer1", kIntervalsMs[0], this)) {
    connect(timer_, &Ticker::timeout, this, [this] { this->exchange().guard([this] { tick(); }); });
}

void Search::start() {
    speed_.select(0);
    speed_.applyBaud();
    timer_->setInterval(kIntervalsMs[0]);
    ticks_ = 0;
    progress_ = 0;
    emit progress(0);
    begin();
    timer_->start();
    exchange().send(request::probe());
}

void Search::tick() {
    if (!isCurrent()) return;
    emit progress(++progress_);
    // ticks_ counts the probes sent after the first at this speed, so the third tick at a speed
    // moves on. E.g. at code 0 the probes go at 0, 500 and 1000 ms, and at 1500 ms the PC moves to
    // code 1.
    if (ticks_ != kProbesPerSpeed - 1) {
        exchange().send(request::probe());
        ++ticks_;
        return;
    }
    ticks_ = 0;
    // Once the highest code has had its three probes, the search fails.
    if (speed_.code() >= frame::kSpeedCount - 1) {
        timer_->stop();
        finish();
        emit finished(false);
        return;
    }
    speed_.select(speed_.code() + 1);
    speed_.applyBaud();
    // The interval is looked up by the new code, so slower speeds get the longer waits.
    timer_->setInterval(kIntervalsMs[speed_.code()]);
    exchange().send(request::probe());
}

void Search::cancel() {
    timer_->stop();
    finish();
    ticks_ = 0;
}

void Search::onAcknowledge() {
    if (!isCurrent()) return;
    timer_->stop();
    finish();
    ticks_ = 0;
    // The poll watchdog follows the speed found: at a slow speed a status answer takes
    // longer than the watchdog of a faster one would wait.
    const int code = speed_.code();
    if (code >= 0 && code < frame::kSpeedCount) poll_.setWatchdogInterval(frame::kPollIntervalsMs[code]);
    emit finished(true);
}

void Search::ended() {
    timer_->stop();
    ticks_ = 0;
}

}  // namespace device
