// tirma2-sim: a ТИРМА-2 on a pseudo-terminal. Reads requests from the master side, answers
// them from the device model and links the slave side as comN in the port-link folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "ConfigFile.h"
#include "Device.h"
#include "LineSpeed.h"
#include "PortLink.h"
#include "RequestAssembler.h"
#include "SimOptions.h"
#include "Version.h"

namespace {

volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gPowerCycle = 0;
int gWakePipe[2] = {-1, -1};  // the signal handlers write here so a waiting poll() wakes up

void wake() {
    if (gWakePipe[1] >= 0) {
        const char c = 1;
        (void)!write(gWakePipe[1], &c, 1);
    }
}

void onSignal(int) {
    const int saved = errno;
    gStop = 1;
    wake();
    errno = saved;
}

void onPowerCycleSignal(int) {
    const int saved = errno;
    gPowerCycle = 1;
    wake();
    errno = saved;
}

// Commands typed on standard input, one per line: "power-cycle". Standard input may be a
// terminal, a pipe that never carries anything, or at its end from the start (/dev/null, a
// closed pipe): once it ends or fails it is left alone, so the loop never spins on it. On a
// terminal it is read only while the simulator is in the foreground (a background job that
// read would be stopped by the terminal).
class CommandInput {
public:
    // The descriptor to wait on now, or -1.
    int pollFd() const {
        if (!open_) return -1;
        if (tty_ && tcgetpgrp(STDIN_FILENO) != getpgrp()) return -1;
        return STDIN_FILENO;
    }

    // Reads what is there; returns the complete commands.
    std::vector<std::string> read() {
        std::vector<std::string> commands;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return commands;
        if (n < 0 && errno == EIO && tty_) return commands;  // moved to the background meanwhile
        if (n <= 0) {
            open_ = false;
            return commands;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                if (!overlong_) {
                    const auto first = line_.find_first_not_of(" \t\r");
                    const auto last = line_.find_last_not_of(" \t\r");
                    if (first != std::string::npos) commands.push_back(line_.substr(first, last - first + 1));
                }
                line_.clear();
                overlong_ = false;
            } else if (line_.size() < 200) {
                line_ += c;
            } else {
                overlong_ = true;
            }
        }
        return commands;
    }

private:
    bool tty_ = isatty(STDIN_FILENO) == 1;
    bool open_ = fcntl(STDIN_FILENO, F_GETFL) != -1;
    std::string line_;
    bool overlong_ = false;
};

std::int64_t nowUs() {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Sleeps until the monotonic time `deadlineUs`; returns early when asked to stop.
void sleepUntil(std::int64_t deadlineUs) {
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(deadlineUs / 1000000);
    ts.tv_nsec = static_cast<long>(deadlineUs % 1000000) * 1000;
    while (!gStop) {
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        if (rc != EINTR) return;
    }
}

// Writes all bytes to the non-blocking master. When nobody drains the other side for a
// while the rest is given up, as a line would lose it.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p {fd, POLLOUT, 0};
            const int rc = poll(&p, 1, 200);
            if (rc == 0 || gStop) return false;
            continue;
        }
        return false;
    }
    return true;
}

struct Stats {
    unsigned long long requests = 0;   // valid frames to this device number
    unsigned long long answers = 0;
    unsigned long long ignored = 0;    // valid frames to another device number
    unsigned long long offSpeedBytes = 0;
    std::vector<std::uint32_t> turnaroundUs;

    void print() const {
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
        std::printf("tirma2-sim: stats requests=%llu answers=%llu ignored=%llu off_speed_bytes=%llu "
                    "turnaround_samples=%zu turnaround_mean_us=%.1f turnaround_median_us=%.1f\n",
                    requests, answers, ignored, offSpeedBytes, turnaroundUs.size(), mean, median);
        std::fflush(stdout);
    }
};

class Simulator {
public:
    Simulator(const sim::Options& options, int master, int slave, sim::AnswerLog& log)
        : o_(options), master_(master), slave_(slave), device_(options.device, nowUs()), junk_(options.device.seed),
          faults_(options.faults, options.device.seed), log_(log) {
        adjustStaleTime(device_.baud());
        if (!o_.configPath.empty()) {
            // Saved before the acknowledgement goes out. A failed save is reported and the
            // device goes on with the record in memory.
            device_.onConfigWritten([path = o_.configPath](const sim::ConfigRecord& record) {
                std::string error;
                if (!sim::saveConfig(path, record, error))
                    std::fprintf(stderr, "tirma2-sim: warning: %s\n", error.c_str());
            });
        }
    }

    int run();
    const Stats& stats() const { return stats_; }
    // Waits (up to a second) until the other side has read what was sent: closing the master
    // throws away whatever still waits in the line.
    void drain() const;

private:
    void powerCycle();
    void handle(const sim::Request& request);
    void send(const frame::Bytes& bytes, std::int32_t baud, std::int64_t dueUs, bool split);
    bool put(const std::uint8_t* data, std::size_t size, std::int32_t baud);
    void adjustStaleTime(std::int32_t baud) {
        // A sender pacing its bytes at the line speed must not look like a broken frame.
        if (baud > 0) assembler_.setStaleUs(std::max<std::int64_t>(100000, 50LL * 10000000 / baud));
    }

    sim::Options o_;
    int master_;
    int slave_;
    sim::Device device_;
    sim::RequestAssembler assembler_;
    Stats stats_;
    std::int64_t lastAnswerEndUs_ = -1;
    std::mt19937 junk_;
    sim::FaultPlan faults_;
    sim::AnswerLog& log_;
    bool hungUp_ = false;
    CommandInput commands_;
};

int Simulator::run() {
    std::vector<std::uint8_t> buf(4096);
    std::vector<sim::Request> requests;
    while (!gStop && !hungUp_) {
        // At most a second, so that a terminal on standard input is looked at again when
        // the simulator comes to the foreground.
        int timeoutMs = 1000;
        const std::int64_t stale = assembler_.staleDeadlineUs();
        if (stale >= 0) timeoutMs = static_cast<int>(std::clamp<std::int64_t>((stale - nowUs()) / 1000 + 1, 1, 1000));
        // poll() skips entries with a negative descriptor.
        pollfd fds[3] = {{master_, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}, {commands_.pollFd(), POLLIN, 0}};
        const int rc = poll(fds, 3, timeoutMs);
        const pollfd& p = fds[0];
        if (gStop) break;
        if (rc < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "tirma2-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (rc > 0 && fds[1].revents) {
            char drained[64];
            while (read(gWakePipe[0], drained, sizeof drained) > 0) {}
        }
        if (rc > 0 && fds[2].revents) {
            for (const std::string& command : commands_.read()) {
                if (command == "power-cycle") gPowerCycle = 1;
                else std::fprintf(stderr, "tirma2-sim: unknown command '%s' (known: power-cycle)\n", command.c_str());
            }
        }
        if (gPowerCycle) {
            gPowerCycle = 0;
            powerCycle();
        }
        requests.clear();
        if (rc == 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) {
            const std::int64_t now = nowUs();
            assembler_.expire(now, requests);
            device_.runUntil(now);
        } else if (p.revents & POLLIN) {
            const ssize_t n = read(master_, buf.data(), buf.size());
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                // The other side is gone for now (cannot happen while we hold the slave
                // open, but never spin on it).
                usleep(50000);
                continue;
            }
            const std::int64_t now = nowUs();
            if (!device_.hears(sim::lineSpeed(master_), now)) {
                // Sent at another speed than the receiver's, or to a device that is off: not
                // bytes but noise, which also spoils a frame begun before. Counted alike.
                stats_.offSpeedBytes += static_cast<unsigned long long>(n);
                assembler_.reset();
                continue;
            }
            adjustStaleTime(device_.listeningBaud(now));
            assembler_.feed(buf.data(), static_cast<std::size_t>(n), now, requests);
        } else {
            usleep(50000);
        }
        for (const sim::Request& r : requests) {
            if (gStop || hungUp_) break;
            handle(r);
        }
    }
    return 0;
}

// Supply off and on again. The line stays open on both ends; a frame begun before is lost.
void Simulator::powerCycle() {
    device_.powerCycle(nowUs());
    assembler_.reset();
    lastAnswerEndUs_ = -1;
    std::fprintf(stderr, "tirma2-sim: power cycle: off for %lld ms, then %d baud for %lld ms, then %d baud\n",
                 static_cast<long long>(sim::kPowerOffUs / 1000), int(sim::kPowerUpBaud),
                 static_cast<long long>(sim::kPowerUpWindowUs / 1000), int(device_.baud()));
}

void Simulator::handle(const sim::Request& request) {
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
        receivedUs = std::max(receivedUs, nowUs());
    }

    std::optional<frame::Bytes> answer = device_.answer(request.frame, receivedUs);
    if (!answer) return;
    const sim::AnswerFaults hit = faults_.next();
    if (hit.drop) return;

    const std::int64_t answerUs = receivedUs + std::int64_t(o_.delayMs) * 1000;
    if (o_.delayMs > 0) sleepUntil(answerUs);
    if (gPowerCycle) return;  // switched off before the answer went out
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
    lastAnswerEndUs_ = nowUs();
    ++stats_.answers;
    if (o_.faults.hangupAfter >= 0 && stats_.answers >= static_cast<unsigned long long>(o_.faults.hangupAfter))
        hungUp_ = true;
}

void Simulator::drain() const {
    const std::int64_t until = nowUs() + 1000000;
    while (!gStop && nowUs() < until) {
        int queued = 0;
        if (ioctl(slave_, FIONREAD, &queued) != 0 || queued <= 0) return;
        usleep(5000);
    }
}

// Writes an answer, at the line's pace with --line-timing (byte i is through the line at
// start + (i+1) byte times) and in three pieces a few ms apart with the split fault.
void Simulator::send(const frame::Bytes& bytes, std::int32_t baud, std::int64_t dueUs, bool split) {
    const std::size_t n = bytes.size();
    std::vector<std::size_t> cuts;  // ends of the pieces
    if (split && n >= 3) cuts = {n / 3, 2 * n / 3, n};
    else cuts = {n};
    constexpr std::int64_t kSplitGapUs = 3000;

    if (!o_.lineTiming) {
        std::size_t from = 0;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (k > 0) sleepUntil(nowUs() + kSplitGapUs);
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
    for (std::size_t k = 0; k < cuts.size() && !gStop; ++k) {
        if (k > 0) start += kSplitGapUs;
        while (i < cuts[k] && !gStop) {
            const std::size_t j = std::min(cuts[k], i + chunk);
            sleepUntil(start + static_cast<std::int64_t>(double(j) * byteUs));
            if (!put(bytes.data() + i, j - i, baud)) return;
            i = j;
        }
    }
}

// Writes a piece of an answer sent at `baud`. When the program's end of the line is at
// another speed by then, what reaches it is noise of the same length (never a start byte).
bool Simulator::put(const std::uint8_t* data, std::size_t size, std::int32_t baud) {
    if (sim::lineSpeed(master_) == baud) return writeAll(master_, data, size);
    std::uniform_int_distribution<int> value(0, 255);
    frame::Bytes noise(size);
    for (std::uint8_t& b : noise) {
        b = static_cast<std::uint8_t>(value(junk_));
        if (b == frame::kStartByte) b = 0x55;
    }
    return writeAll(master_, noise.data(), size);
}

int openLine(std::int32_t baud, std::string& slavePath, int& slave) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "tirma2-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return -1;
    }
    char name[256] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        std::fprintf(stderr, "tirma2-sim: ptsname: %s\n", std::strerror(errno));
        close(master);
        return -1;
    }
    slavePath = name;
    // Held open for the whole run: the master then never sees a hang-up when the program
    // closes its end, and the line settings survive between the program's opens.
    slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::fprintf(stderr, "tirma2-sim: cannot open %s: %s\n", name, std::strerror(errno));
        close(master);
        return -1;
    }
    termios t {};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    if (!sim::setLineSpeed(slave, baud))
        std::fprintf(stderr, "tirma2-sim: warning: cannot set %d baud on %s: %s\n", baud, name, std::strerror(errno));
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

}  // namespace

int main(int argc, char** argv) {
    const sim::ParseResult parsed = sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "tirma2-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    sim::Options options = parsed.options;
    if (options.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tirma2-sim %s\n", TIRMA2_VERSION);
        return 0;
    }

    // Standard input, output and error that were closed get /dev/null, so that the line and
    // the wake-up pipe never take their numbers (and error messages never reach the line).
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }

    if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: poll and sleeps must wake up
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = onPowerCycleSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);  // a read of the terminal from the background fails instead of stopping us

    if (!options.configPath.empty()) {
        std::string error;
        if (sim::loadDeviceConfig(options.configPath, options.baudGiven, options.device, error) ==
            sim::ConfigLoad::Failed) {
            std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
            return 2;
        }
    }

    const std::time_t wall = std::time(nullptr);
    std::tm local {};
    localtime_r(&wall, &local);
    options.device.start = sim::CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                          local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)};

    sim::AnswerLog answerLog;
    if (!options.answerLogPath.empty()) {
        std::string error;
        if (!answerLog.open(options.answerLogPath, error)) {
            std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
            return 2;
        }
    }

    std::string slavePath;
    int slave = -1;
    const int master = openLine(options.device.baud, slavePath, slave);
    if (master < 0) return 1;

    int rc = 0;
    {
        sim::PortLink link;
        std::string error;
        if (!link.create(options.com, slavePath, error)) {
            std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
            close(slave);
            close(master);
            return 1;
        }
        std::printf("tirma2-sim: COM%d -> %s (device %u, %d baud)\n", options.com, slavePath.c_str(),
                    unsigned(options.device.number), int(options.device.baud));
        std::fflush(stdout);

        Simulator simulator(options, master, slave, answerLog);
        rc = simulator.run();
        simulator.drain();
        close(master);  // the program's end of the line sees the hang-up now
        close(slave);
        link.remove();
        if (options.stats) simulator.stats().print();
    }
    return rc;
}
