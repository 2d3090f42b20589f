#pragma once
// One run of the simulated device on a line: reads the program's bytes, collects requests,
// answers them from the device model at the line's pace, with the faults asked for, and
// keeps the counters that --stats prints. Time goes through a SessionClock, so a test can
// run a session on a MemoryLine and a VirtualClock without waiting.
//
// requestStop() and requestPowerCycle() may be called from a signal handler: they set a
// flag and wake a waiting session through a pipe of its own.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "CommandInput.h"
#include "Device.h"
#include "FaultPlan.h"
#include "Line.h"
#include "Replay.h"
#include "RequestAssembler.h"
#include "SessionClock.h"
#include "SimOptions.h"

namespace sim {

struct SessionStats {
    unsigned long long requests = 0;   // valid frames to this device number
    unsigned long long answers = 0;
    unsigned long long ignored = 0;    // valid frames to another device number
    unsigned long long offSpeedBytes = 0;
    std::vector<std::uint32_t> turnaroundUs;  // end of an answer to the next request's start byte

    // The line --stats prints at the end, newline included.
    std::string line() const;
};

class Session {
public:
    // Messages (power cycle, unknown commands, failed saves) go to `messages`.
    Session(const Options& options, Line& line, SessionClock& clock, AnswerLog& log,
            std::FILE* messages = stderr);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Runs until asked to stop or hung up (--fault hangup-after=N); 0, or 1 when waiting
    // failed.
    int run() { return runUntil(std::numeric_limits<std::int64_t>::max()); }
    // The same, but returns once the clock reaches `untilUs`; may be called again to go on.
    int runUntil(std::int64_t untilUs);
    // Waits (up to a second) until the program has read what was sent: closing the line
    // throws away whatever still waits in it.
    void drain();

    void requestStop();
    void requestPowerCycle();
    // A command line from the user: "power-cycle"; anything else is reported as unknown.
    void command(const std::string& text);
    // A captured session that answers in place of the device model (it must outlive the
    // session); none by default.
    void setReplay(Replay* replay) { replay_ = replay; }
    // Where commands come from while the session waits (standard input); none by default.
    void setCommandInput(CommandInput* input) { commands_ = input; }

    const SessionStats& stats() const { return stats_; }
    bool hungUp() const { return hungUp_; }

    static_assert(std::atomic<bool>::is_always_lock_free, "the requests are set from signal handlers");

private:
    void replayAnswer(const Request& request);
    void wake();
    // Sleeps until `deadlineUs` unless asked to stop.
    void sleepUntil(std::int64_t deadlineUs);
    void powerCycle();
    void handle(const Request& request);
    void send(const frame::Bytes& bytes, std::int32_t baud, std::int64_t dueUs, bool split);
    bool put(const std::uint8_t* data, std::size_t size, std::int32_t baud);
    void adjustStaleTime(std::int32_t baud);

    Options o_;
    Replay* replay_ = nullptr;
    Line& line_;
    SessionClock& clock_;
    AnswerLog& log_;
    std::FILE* messages_;
    Device device_;
    RequestAssembler assembler_;
    SessionStats stats_;
    std::int64_t lastAnswerEndUs_ = -1;
    std::mt19937 junk_;
    FaultPlan faults_;
    bool hungUp_ = false;
    CommandInput* commands_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> powerCycle_{false};
    int wakePipe_[2] = {-1, -1};
};

}  // namespace sim
