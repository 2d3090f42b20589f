/*
 * Sends a status request, and another each time onStatus() delivers a decoded answer, for as long
 * as running_ is set. The Timer2 watchdog compares the count of sent frames between ticks to find
 * a stalled line, resends after each miss and gives up after kMissLimit misses.
 */
#include "Poll.h"

#include "device/Clock.h"
#include "device/Protocol.h"
#include "link/Exchange.h"

namespace device {

Poll::Poll(devlink::Exchange& exchange, Clock& clock, QObject* parent)
    : QObject(parent), exchange_(exchange), timer2_(clock.ticker("Timer2", kDefaultIntervalMs, this)) {
    connect(timer2_, &Ticker::timeout, this, [this] { exchange_.guard([this] { tick(); }); });
    // Any status-kind answer (a calibration sample too) shows the device is there.
    connect(&exchange_, &devlink::Exchange::answered, this, [this](const devlink::Answer& a) {
        // Only answers carrying the status code reset the count; any other answer leaves misses_
        // as it is.
        if (a.code == code::kStatus) misses_ = 0;
    });
}

void Poll::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit runningChanged(running);
}

void Poll::send() { exchange_.send(request::status()); }

void Poll::start() {
    setRunning(true);
    timer2_->start();
    misses_ = 0;
    marked_ = false;
    send();
}

void Poll::stop() {
    setRunning(false);
    timer2_->stop();
}

void Poll::requestStop() { setRunning(false); }

bool Poll::stopForService() {
    if (!running_) return false;
    stop();
    return true;
}

void Poll::setWatchdogInterval(int ms) { timer2_->setInterval(ms); }

int Poll::watchdogInterval() const { return timer2_->interval(); }

void Poll::tick() {
    // After requestStop(), the timer keeps ticking until this tick stops it.
    if (!running_) {
        timer2_->stop();
        return;
    }
    // If any frame went out since the last tick, from the poll or anything else, the tick only
    // records the new count. E.g. a count of 40 at one tick and still 40 at the next is a miss.
    if (!marked_ || exchange_.sentFrames() != markedAt_) {
        marked_ = true;
        markedAt_ = exchange_.sentFrames();
        return;
    }
    ++misses_;
    // Misses 1..9 each resend the request; the tenth stops the watchdog and reports the device as
    // not responding.
    if (misses_ < kMissLimit) {
        send();
        return;
    }
    timer2_->stop();
    emit notResponding();
    setRunning(false);
}

void Poll::onStatus(const diag::DeviceStatus& st) {
    emit status(st);
    // The next request is always the status request, whatever went out in between.
    if (running_) send();
    else emit stoppedWithAnswer();
}

}  // namespace device
