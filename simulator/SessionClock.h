#pragma once
// Time as the session sees it: the monotonic clock, sleeping until a moment (line timing,
// answer delay) and waiting for descriptors. MonotonicClock is the real one; VirtualClock
// jumps ahead instead of waiting, so a session on a MemoryLine runs through seconds of line
// time at once and always the same way.
//
// Not to be confused with SimClock, the device's own calendar clock.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

class SessionClock {
public:
    virtual ~SessionClock() = default;

    // Microseconds on a monotonic scale.
    virtual std::int64_t nowUs() = 0;
    // Sleeps until `deadlineUs`: true once it has come, false when woken before (a signal),
    // so the caller can look at what woke it and sleep again.
    virtual bool sleepUntil(std::int64_t deadlineUs) = 0;
    // poll() over `fds` for up to `timeoutMs` (0 or more); poll()'s result, errno set as poll
    // sets it.
    virtual int wait(pollfd* fds, std::size_t count, int timeoutMs) = 0;
};

class MonotonicClock final : public SessionClock {
public:
    std::int64_t nowUs() override;
    bool sleepUntil(std::int64_t deadlineUs) override;
    int wait(pollfd* fds, std::size_t count, int timeoutMs) override;
};

// A clock that stands still until the session sleeps or waits, then jumps to the end of the
// sleep or wait at once. Actions set with at() run when the clock passes their time: the
// sleep or wait that passes it stops there, as a signal would stop it, and returns.
// Descriptors handed to wait() are looked at (never waited for), so a wake-up pipe written
// before or by an action is seen.
class VirtualClock final : public SessionClock {
public:
    explicit VirtualClock(std::int64_t startUs) : nowUs_(startUs) {}

    std::int64_t nowUs() override { return nowUs_; }
    bool sleepUntil(std::int64_t deadlineUs) override;
    int wait(pollfd* fds, std::size_t count, int timeoutMs) override;

    // Runs `action` at `atUs` (at once in the next sleep or wait when that time has passed).
    // Actions of the same time run in the order they were set.
    void at(std::int64_t atUs, std::function<void()> action);
    // Actions not yet run.
    std::size_t pending() const { return actions_.size(); }

private:
    struct Action {
        std::int64_t atUs;
        std::function<void()> run;
    };
    // Moves the clock towards `targetUs`; when an action falls on the way, stops at its time,
    // runs it and returns false.
    bool advance(std::int64_t targetUs);

    std::int64_t nowUs_;
    std::vector<Action> actions_;  // in time order
};

}  // namespace sim
