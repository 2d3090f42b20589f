#include "Session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ConfigFile.h"

namespace sim {

std::string SessionStats::line() const {
    double mean = 0, median = 0;
    if (!turnaroundUs.empty()) {
        double sum = 0;
        for (std::uint32_t t : turnaroundUs) sum += t;
        mean = sum / double(turnaroundUs.size());
        std::vector<std::uint32_t> sorted = turnaroundUs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t m = sorted.size() / 2;
        median = sorted.size() % 2 ? sorted[m] : (double(sorted[m - 1]) + sorted[m]) / 2;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "tirma2-sim: stats requests=%llu answers=%llu ignored=%llu off_speed_bytes=%llu "
                  "turnaround_samples=%zu turnaround_mean_us=%.1f turnaround_median_us=%.1f\n",
                  requests, answers, ignored, offSpeedBytes, turnaroundUs.size(), mean, median);
    return text;
}

Session::Session(const Options& options, Line& line, SessionClock& clock, AnswerLog& log, std::FILE* messages)
    : o_(options), line_(line), clock_(clock), log_(log), messages_(messages),
      device_(options.device, clock.nowUs()), junk_(options.device.seed), faults_(options.faults, options.device.seed) {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
    adjustStaleTime(device_.baud());
    device_.storeDifferently(o_.faults.storeDifferently);
    if (!o_.configPath.empty()) {
        // Saved before the acknowledgement goes out. A failed save is reported and the
        // device goes on with the record in memory.
        device_.onConfigWritten([path = o_.configPath, messages](const ConfigRecord& record) {
            std::string error;
            if (!saveConfig(path, record, error)) std::fprintf(messages, "tirma2-sim: warning: %s\n", error.c_str());
        });
    }
}

Session::~Session() {
    if (wakePipe_[0] >= 0) close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) close(wakePipe_[1]);
}

void Session::wake() {
    if (wakePipe_[1] >= 0) {
        const int saved = errno;
        const char c = 1;
        (void)!write(wakePipe_[1], &c, 1);
        errno = saved;
    }
}

void Session::requestStop() {
    stop_ = true;
    wake();
}

void Session::requestPowerCycle() {
    powerCycle_ = true;
    wake();
}

void Session::command(const std::string& text) {
    if (text == "power-cycle") powerCycle_ = true;
    else std::fprintf(messages_, "tirma2-sim: unknown command '%s' (known: power-cycle)\n", text.c_str());
}

void Session::adjustStaleTime(std::int32_t baud) {
    // A sender pacing its bytes at the line speed must not look like a broken frame.
    if (baud > 0) assembler_.setStaleUs(std::max<std::int64_t>(100000, 50LL * 10000000 / baud));
}

void Session::sleepUntil(std::int64_t deadlineUs) {
    while (!stop_) {
        if (clock_.sleepUntil(deadlineUs)) return;
    }
}

int Session::runUntil(std::int64_t untilUs) {
    std::vector<std::uint8_t> buf(4096);
    std::vector<Request> requests;
    while (!stop_ && !hungUp_) {
        const std::int64_t start = clock_.nowUs();
        if (start >= untilUs) break;
        // At most a second, so that a terminal on standard input is looked at again when
        // the simulator comes to the foreground.
        const std::int64_t leftUs = untilUs - start;
        int timeoutMs = static_cast<int>(std::min<std::int64_t>(leftUs / 1000 + (leftUs % 1000 != 0), 1000));
        const std::int64_t stale = assembler_.staleDeadlineUs();
        if (stale >= 0)
            timeoutMs = std::min(timeoutMs, static_cast<int>(std::clamp<std::int64_t>((stale - start) / 1000 + 1, 1, 1000)));
        // poll() skips entries with a negative descriptor.
        pollfd fds[3] = {{line_.pollFd(), POLLIN, 0},
                         {wakePipe_[0], POLLIN, 0},
                         {commands_ ? commands_->pollFd() : -1, POLLIN, 0}};
        const int rc = clock_.wait(fds, 3, line_.hasInput() ? 0 : timeoutMs);
        if (stop_) break;
        if (rc < 0) {
            if (errno == EINTR) continue;
            std::fprintf(messages_, "tirma2-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (rc > 0 && fds[1].revents) {
            char drained[64];
            while (read(wakePipe_[0], drained, sizeof drained) > 0) {}
        }
        if (rc > 0 && fds[2].revents) {
            for (const std::string& text : commands_->read()) command(text);
        }
        if (powerCycle_.exchange(false)) powerCycle();
        requests.clear();
        const bool input = (fds[0].revents & POLLIN) || line_.hasInput();
        if (!input && !(fds[0].revents & (POLLHUP | POLLERR))) {
            const std::int64_t now = clock_.nowUs();
            assembler_.expire(now, requests);
            device_.runUntil(now);
        } else if (input) {
            const long n = line_.read(buf.data(), buf.size());
            if (n == 0) continue;
            if (n < 0) {
                // Never spin on a line that failed.
                clock_.sleepUntil(clock_.nowUs() + 50000);
                continue;
            }
            const std::int64_t now = clock_.nowUs();
            if (!device_.hears(line_.programBaud(), now)) {
                // Sent at another speed than the receiver's, or to a device that is off: not
                // bytes but noise, which also spoils a frame begun before. Counted alike.
                stats_.offSpeedBytes += static_cast<unsigned long long>(n);
                assembler_.reset();
                continue;
            }
            adjustStaleTime(device_.listeningBaud(now));
            assembler_.feed(buf.data(), static_cast<std::size_t>(n), now, requests);
        } else {
            clock_.sleepUntil(clock_.nowUs() + 50000);
        }
        for (const Request& r : requests) {
            if (stop_ || hungUp_) break;
            handle(r);
        }
    }
    return 0;
}

// Supply off and on again. The line stays open on both ends; a frame begun before is lost.
void Session::powerCycle() {
    device_.powerCycle(clock_.nowUs());
    assembler_.reset();
    lastAnswerEndUs_ = -1;
    std::fprintf(messages_, "tirma2-sim: power cycle: off for %lld ms, then %d baud for %lld ms, then %d baud\n",
                 static_cast<long long>(kPowerOffUs / 1000), int(kPowerUpBaud),
                 static_cast<long long>(kPowerUpWindowUs / 1000), int(device_.baud()));
}

void Session::handle(const Request& request) {
    if (replay_) {
        replayAnswer(request);
        return;
    }
    if (frame::deviceOf(request.frame.data()) != device_.number()) {
        ++stats_.ignored;
        return;
    }
    ++stats_.requests;
    if (lastAnswerEndUs_ >= 0) {
        const std::int64_t t = request.firstByteUs - lastAnswerEndUs_;
        if (t >= 0 && t < 0xFFFFFFFFLL) stats_.turnaroundUs.push_back(static_cast<std::uint32_t>(t));
        lastAnswerEndUs_ = -1;
    }

    // The answer goes out at the speed the request came at, even when the request moves the
    // device to another speed.
    const std::int32_t baud = device_.listeningBaud(request.firstByteUs);
    if (baud <= 0) return;
    std::int64_t receivedUs = request.firstByteUs;
    if (o_.lineTiming) {
        // The request counts as received once its last byte would be through the line.
        receivedUs += std::int64_t(request.frame.size()) * 10000000 / baud;
        sleepUntil(receivedUs);
    } else {
        receivedUs = std::max(receivedUs, clock_.nowUs());
    }

    std::optional<frame::Bytes> answer = device_.answer(request.frame, receivedUs);
    if (!answer) return;
    const AnswerFaults hit = faults_.next();
    if (hit.drop) return;

    const std::int64_t answerUs = receivedUs + std::int64_t(o_.delayMs) * 1000;
    if (o_.delayMs > 0) sleepUntil(answerUs);
    if (powerCycle_) return;  // switched off before the answer went out
    const char* tag = "sent";
    if (hit.corrupt) {
        tag = "corrupt";
        if (faults_.randomCorruption()) {
            // A byte after the start byte changed on the line; one changed byte always
            // changes the checksum's sum.
            std::uniform_int_distribution<std::size_t> at(1, answer->size() - 1);
            std::uniform_int_distribution<int> flip(1, 255);
            (*answer)[at(faults_.random())] ^= static_cast<std::uint8_t>(flip(faults_.random()));
        } else {
            answer->back() = static_cast<std::uint8_t>(answer->back() + 1);
        }
    }
    log_.write(tag, *answer);
    if (hit.garbage) {
        std::uniform_int_distribution<int> count(3, 8), value(0, 255);
        frame::Bytes junk(static_cast<std::size_t>(count(junk_)));
        for (std::uint8_t& b : junk) {
            b = static_cast<std::uint8_t>(value(junk_));
            if (b == frame::kStartByte) b = 0x55;
        }
        answer->insert(answer->begin(), junk.begin(), junk.end());
    }
    if (hit.stray) answer->insert(answer->begin(), frame::kStartByte);
    send(*answer, baud, answerUs, hit.split);
    lastAnswerEndUs_ = clock_.nowUs();
    ++stats_.answers;
    if (o_.faults.hangupAfter >= 0 && stats_.answers >= static_cast<unsigned long long>(o_.faults.hangupAfter))
        hungUp_ = true;
}

// What the capture's device sent after the same kind of request: at the capture's timing
// (each piece when it reached the program then), or paced at the line's speed after the
// request is through.
void Session::replayAnswer(const Request& request) {
    ++stats_.requests;
    const std::int32_t baud = device_.listeningBaud(request.firstByteUs);
    if (baud <= 0) return;
    const std::optional<ReplayAnswer> answer = replay_->answer(request.frame);
    if (!answer) return;
    std::int64_t dueUs = request.firstByteUs + std::int64_t(request.frame.size()) * 10000000 / baud +
                         std::int64_t(o_.delayMs) * 1000;
    for (const ReplayPiece& piece : *answer) {
        if (o_.lineTiming) {
            send(piece.bytes, baud, std::max(dueUs, clock_.nowUs()), false);
            dueUs = clock_.nowUs();
        } else {
            sleepUntil(request.firstByteUs + piece.afterUs);
            if (!put(piece.bytes.data(), piece.bytes.size(), baud)) return;
        }
        if (stop_ || powerCycle_) return;
        log_.write("sent", piece.bytes);
    }
    lastAnswerEndUs_ = clock_.nowUs();
    ++stats_.answers;
}

void Session::drain() {
    const std::int64_t until = clock_.nowUs() + 1000000;
    while (!stop_ && clock_.nowUs() < until) {
        if (line_.unread() <= 0) return;
        clock_.sleepUntil(clock_.nowUs() + 5000);
    }
}

// Writes an answer, at the line's pace with --line-timing (byte i is through the line at
// start + (i+1) byte times) and in three pieces a few ms apart with the split fault.
void Session::send(const frame::Bytes& bytes, std::int32_t baud, std::int64_t dueUs, bool split) {
    const std::size_t n = bytes.size();
    std::vector<std::size_t> cuts;  // ends of the pieces
    if (split && n >= 3) cuts = {n / 3, 2 * n / 3, n};
    else cuts = {n};
    constexpr std::int64_t kSplitGapUs = 3000;

    if (!o_.lineTiming) {
        std::size_t from = 0;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (k > 0) sleepUntil(clock_.nowUs() + kSplitGapUs);
            if (!put(bytes.data() + from, cuts[k] - from, baud)) return;
            from = cuts[k];
        }
        return;
    }

    const double byteUs = 10e6 / baud;
    // Bytes reach the PC in bursts, as from a UART's receive FIFO (trigger level 8) or a
    // USB adapter's packets: at least 8 bytes or 1 ms of line time per write, each burst
    // written when its last byte is through the line.
    const std::size_t chunk = std::max<std::size_t>(8, static_cast<std::size_t>(1000.0 / byteUs));
    // The answer starts when it is due on the line, not when this process got round to it:
    // the line's timing stays exact whatever the scheduler adds to a wake-up.
    std::int64_t start = dueUs;
    std::size_t i = 0;
    for (std::size_t k = 0; k < cuts.size() && !stop_; ++k) {
        if (k > 0) start += kSplitGapUs;
        while (i < cuts[k] && !stop_) {
            const std::size_t j = std::min(cuts[k], i + chunk);
            sleepUntil(start + static_cast<std::int64_t>(double(j) * byteUs));
            if (!put(bytes.data() + i, j - i, baud)) return;
            i = j;
        }
    }
}

// Writes a piece of an answer sent at `baud`. When the program's end of the line is at
// another speed by then, what reaches it is noise of the same length (never a start byte).
bool Session::put(const std::uint8_t* data, std::size_t size, std::int32_t baud) {
    if (line_.programBaud() == baud) return line_.write(data, size, stop_);
    std::uniform_int_distribution<int> value(0, 255);
    frame::Bytes noise(size);
    for (std::uint8_t& b : noise) {
        b = static_cast<std::uint8_t>(value(junk_));
        if (b == frame::kStartByte) b = 0x55;
    }
    return line_.write(noise.data(), size, stop_);
}

}  // namespace sim
