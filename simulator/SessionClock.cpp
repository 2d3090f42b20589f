/*
 * Implements the two session clocks. MonotonicClock reads CLOCK_MONOTONIC, sleeps to an absolute
 * deadline and waits with poll. VirtualClock keeps its own time and a time-ordered action list,
 * and routes its sleeps and waits through advance(), which either jumps to the target or stops at
 * the first due action and runs it.
 */
#include "SessionClock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace sim {

std::int64_t MonotonicClock::nowUs() {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool MonotonicClock::sleepUntil(std::int64_t deadlineUs) {
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(deadlineUs / 1000000);
    ts.tv_nsec = static_cast<long>(deadlineUs % 1000000) * 1000;
    // clock_nanosleep returns the error number instead of setting errno, so EINTR here means a
    // signal cut the sleep short.
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}

int MonotonicClock::wait(pollfd* fds, std::size_t count, int timeoutMs) {
    return poll(fds, static_cast<nfds_t>(count), timeoutMs);
}

void VirtualClock::at(std::int64_t atUs, std::function<void()> action) {
    // upper_bound places the new action after every action with the same time, which keeps
    // same-time actions in the order they were set.
    const auto after = std::upper_bound(actions_.begin(), actions_.end(), atUs,
                                        [](std::int64_t t, const Action& a) { return t < a.atUs; });
    actions_.insert(after, Action{atUs, std::move(action)});
}

bool VirtualClock::advance(std::int64_t targetUs) {
    // Only the earliest due action runs per call; further due actions each end a later sleep or
    // wait.
    if (!actions_.empty() && actions_.front().atUs <= targetUs) {
        Action next = std::move(actions_.front());
        actions_.erase(actions_.begin());
        nowUs_ = std::max(nowUs_, next.atUs);
        next.run();
        return false;
    }
    nowUs_ = std::max(nowUs_, targetUs);
    return true;
}

bool VirtualClock::sleepUntil(std::int64_t deadlineUs) { return advance(deadlineUs); }

int VirtualClock::wait(pollfd* fds, std::size_t count, int timeoutMs) {
    const int ready = poll(fds, static_cast<nfds_t>(count), 0);
    if (ready != 0 || timeoutMs <= 0) return ready;
    advance(nowUs_ + std::int64_t(timeoutMs) * 1000);
    return poll(fds, static_cast<nfds_t>(count), 0);
}

}  // namespace sim
