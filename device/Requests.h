#pragma once
// How the device core asks: every request of an operation goes out through ask(), with the
// time-out the line's speed calls for (or one given) and, for a request that is harmless to
// repeat (a reading: status, calibration sample, configuration, protocol page, record,
// version, probe), the number of attempts the composer chose. A write, a clock set, a reset
// and a speed order are sent once: whether they were taken is settled by reading.
#include <cstdint>
#include <functional>

#include "link/Exchange.h"

namespace device {

class Requests {
public:
    explicit Requests(devlink::Exchange& exchange) : exchange_(exchange) {}

    // Sends `request` with this core's patience for it.
    devlink::Reply* ask(const devlink::Request& request) const;
    devlink::Patience patienceFor(const devlink::Request& request) const;

    // Attempts for a repeatable request (1: never repeated, as the window does).
    void setAttempts(int attempts) { attempts_ = attempts < 1 ? 1 : attempts; }
    int attempts() const { return attempts_; }
    // A fixed time-out per attempt, or 0 for the line speed's own (speedTimeout).
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The line speed's time-out: ten intervals of the poll's watchdog at that speed.
    void setSpeedTimeout(std::function<int()> f) { speedTimeout_ = std::move(f); }
    int timeoutMs() const;

    static bool repeatable(const devlink::Request& request);

private:
    devlink::Exchange& exchange_;
    int attempts_ = 1;
    int timeoutMs_ = 0;
    std::function<int()> speedTimeout_;
};

}  // namespace device
