// tirma2-sim itself, run as a process on its pseudo-terminal: the start line, the record
// and speed kept with --config, speed-sets and power cycles by signal and standard input,
// what stops it from starting, faults and the answer log over the line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "CalibrationGains.h"
#include "Device.h"
#include "LineSpeed.h"

#include "SimCheck.h"

using namespace simcheck;

extern char** environ;

namespace {

// One run of tirma2-sim with `args`, its port-link folder under `runtimeDir`, stdout and
// stderr caught. Ended with SIGTERM when still running at the end.
class SimRun {
public:
    enum class Input {
        Inherited,  // the test's own standard input
        Pipe,       // a pipe the test writes to with input() and keeps open
        AtEnd,      // a pipe closed at once
        Closed,     // no standard input at all
    };

    SimRun(const std::vector<std::string>& args, const std::string& runtimeDir, Input input = Input::Inherited) {
        startUs_ = monotonicUs();
        int out[2], err[2], in[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        if ((input == Input::Pipe || input == Input::AtEnd) && pipe2(in, O_CLOEXEC) != 0) return;
        std::vector<std::string> strings = {TIRMA2_SIM_PATH};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : strings) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) envStrings.emplace_back(*e);
        envStrings.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (in[0] >= 0) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (input == Input::Closed) posix_spawn_file_actions_addclose(&actions, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (in[0] >= 0) close(in[0]);
        if (input == Input::Pipe) in_ = in[1];
        else if (in[1] >= 0) close(in[1]);
    }
    ~SimRun() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            finish();
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
        if (in_ >= 0) close(in_);
    }

    // Writes `text` to the simulator's standard input (Input::Pipe).
    bool input(const std::string& text) {
        return in_ >= 0 && write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    bool sendSignal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }
    // Bytes the simulator has read so far, from any descriptor (rchar of /proc/PID/io);
    // -1 when that cannot be read.
    long long bytesRead() const {
        if (pid_ <= 0) return -1;
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        std::string key;
        long long value = -1;
        while (io >> key >> value)
            if (key == "rchar:") return value;
        return -1;
    }

    // The first line the simulator prints, waited for; empty when none comes.
    std::string firstLine() {
        while (stdout_.find('\n') == std::string::npos && pump(20000)) {}
        const std::size_t nl = stdout_.find('\n');
        return nl == std::string::npos ? std::string() : stdout_.substr(0, nl);
    }

    // Ends the run (SIGTERM) and returns its exit code; -1 when it did not exit by itself.
    int stop() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return finish();
    }
    // Waits until the simulator has ended by itself and returns its exit code.
    int finish() {
        if (pid_ <= 0) return exitCode_;
        while (pump(20000)) {}
        int status = 0;
        if (outOpen_ || errOpen_) kill(pid_, SIGKILL);  // hangs: do not wait for ever
        rusage usage {};
        if (wait4(pid_, &status, 0, &usage) == pid_) {
            if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
            cpuSeconds_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
        wallSeconds_ = double(monotonicUs() - startUs_) / 1e6;
        pid_ = -1;
        return exitCode_;
    }
    const std::string& out() const { return stdout_; }
    const std::string& err() const { return stderr_; }
    // Processor time the run took (user and system) and its length, once it has ended.
    double cpuSeconds() const { return cpuSeconds_; }
    double wallSeconds() const { return wallSeconds_; }

private:
    // Reads what is there, waiting up to `timeoutMs` for something; false once both pipes
    // are closed or nothing came in time.
    bool pump(int timeoutMs) {
        if (!outOpen_ && !errOpen_) return false;
        pollfd fds[2] = {{outOpen_ ? out_ : -1, POLLIN, 0}, {errOpen_ ? err_ : -1, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) <= 0) return false;
        char buf[4096];
        if (fds[0].revents) {
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n > 0) stdout_.append(buf, static_cast<std::size_t>(n));
            else outOpen_ = false;
        }
        if (fds[1].revents) {
            const ssize_t n = read(err_, buf, sizeof buf);
            if (n > 0) stderr_.append(buf, static_cast<std::size_t>(n));
            else errOpen_ = false;
        }
        return true;
    }

    static std::int64_t monotonicUs() {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    bool outOpen_ = true, errOpen_ = true;
    int exitCode_ = -1;
    std::int64_t startUs_ = 0;
    double cpuSeconds_ = -1, wallSeconds_ = -1;
    std::string stdout_, stderr_;
};

// The pseudo-terminal named in the start line, "tirma2-sim: COM7 -> /dev/pts/3 (device ...".
std::string linePath(const std::string& startLine) {
    const std::size_t from = startLine.find(" -> ");
    const std::size_t to = startLine.find(" (", from == std::string::npos ? 0 : from);
    if (from == std::string::npos || to == std::string::npos) return {};
    return startLine.substr(from + 4, to - from - 4);
}

// Sends one request over the line and returns the answer's data bytes (checked by dataOf).
Bytes exchange(int fd, std::uint8_t code, const Bytes& data) {
    const Bytes request = frame::buildFrame(600, code, data);
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return {};
    Bytes got;
    std::uint8_t buf[512];
    while (got.size() < frame::kHeaderSize || got.size() < frame::kHeaderSize + got[5] + 2u) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return dataOf(got.empty() ? std::nullopt : std::optional<Bytes>(got), 600, code);
}

// With --config the record survives the run: written over the line, in the file when the
// acknowledgement comes, answered by the next run. The start line stays the first line.
void testSimulatorKeepsConfig() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    const Bytes w = otherRecord();
    {
        SimRun run({"--com", "7", "--scenario", "static", "--no-noise", "--config", path}, dir.path());
        const std::string line = run.firstLine();
        CHECK(line.rfind("tirma2-sim: COM7 -> /dev/", 0) == 0);
        CHECK(line.find("(device 600, 14400 baud)") != std::string::npos);
        CHECK(readFile(path) == recordBytes(sim::Device::builtInConfig()));
        const int fd = open(linePath(line).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        CHECK(fd >= 0);
        if (fd < 0) return;
        CHECK(exchange(fd, 3, w) == Bytes{0});
        CHECK(readFile(path) == withByte0(w, 6));
        close(fd);
        CHECK_EQ(run.stop(), 0);
        CHECK(run.out() == line + "\n");
        CHECK(run.err().empty());
    }
    {
        SimRun run({"--com", "7", "--scenario", "static", "--no-noise", "--reference", "37", "--config", path},
                   dir.path());
        const int fd = open(linePath(run.firstLine()).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        CHECK(fd >= 0);
        if (fd < 0) return;
        const Bytes rec = exchange(fd, 2, {});
        CHECK_EQ(rec.size(), 69);
        CHECK(afterByte0(rec) == afterByte0(w));
        const Bytes sample = exchange(fd, 1, {4});
        bool exact = sample.size() == 15;
        for (std::size_t ch = 0; exact && ch < 7; ++ch)
            exact = be16(sample, 1 + 2 * ch) == std::lround(37 * sim::kCalibrationGains[ch]);
        CHECK(exact);
        const Bytes page = exchange(fd, 6, {1});
        CHECK(page.size() == 221 && page[0] == 1);
        CHECK_EQ(exchange(fd, 7, {}).size(), 13);
        close(fd);
        CHECK_EQ(run.stop(), 0);
    }
}

// The next answer frame on the line, or nothing when none has begun within `waitMs`.
std::optional<Bytes> nextAnswer(int fd, int waitMs) {
    Bytes got;
    std::uint8_t buf[512];
    while (got.size() < frame::kHeaderSize || got.size() < frame::kHeaderSize + got[5] + 2u) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, got.empty() ? waitMs : 10000) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    if (got.empty()) return std::nullopt;
    return got;
}

// Up to `count` bytes from the line, whatever they are, read within `waitMs`.
Bytes readBytes(int fd, std::size_t count, int waitMs) {
    Bytes got;
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (got.size() < count) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = waitMs - ((now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        std::uint8_t buf[64];
        const ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

bool send(int fd, const Bytes& request) {
    return write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
}

// Sends `request` at `baud` and waits until the simulator has read it (from then on the line
// may change speed without touching how the request was received).
bool sendAndSeeRead(SimRun& run, int fd, std::int32_t baud, const Bytes& request) {
    const long long before = run.bytesRead();
    if (before < 0 || !sim::setLineSpeed(fd, baud) || !send(fd, request)) return false;
    for (int waited = 0; waited < 5000; ++waited) {
        if (run.bytesRead() >= before + static_cast<long long>(request.size())) return true;
        usleep(1000);
    }
    std::fprintf(stderr, "the simulator did not read the request\n");
    return false;
}

// True when `request`, sent at `baud`, gets no answer: the simulator has read it, and the
// next request, a version query at `thenBaud`, is answered first.
bool unansweredOverLine(SimRun& run, int fd, std::int32_t baud, const Bytes& request, std::int32_t thenBaud) {
    if (!sendAndSeeRead(run, fd, baud, request) || !sim::setLineSpeed(fd, thenBaud) ||
        !send(fd, frame::buildFrame(600, 15, {})))
        return false;
    const std::optional<Bytes> next = nextAnswer(fd, 10000);
    return next && next->size() > 4 && (*next)[4] == 15;
}

// Sends `request` at `baud` and tells whether an acknowledgement begins within `waitMs`.
bool ackedOverLine(int fd, std::int32_t baud, const Bytes& request, int waitMs = 10000) {
    CHECK(sim::setLineSpeed(fd, baud));
    if (!send(fd, request)) return false;
    const std::optional<Bytes> a = nextAnswer(fd, waitMs);
    if (a && *a != frame::buildFrame(600, 0, {}, 0x01)) {
        ++gFailures;
        std::fprintf(stderr, "not an acknowledgement: %s\n", hex(*a).c_str());
    }
    return a.has_value();
}

int openLine(const std::string& startLine) {
    const int fd = open(linePath(startLine).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    CHECK(fd >= 0);
    return fd;
}

// Over the pseudo-terminal, with and without line timing: the speed-set is acknowledged at
// the old speed and the device then listens at the new one only. A probe at another speed is
// taken as noise (the statistics count its bytes), also when the line is back at the right
// speed before the next request.
void testSimulatorSpeedSet() {
    for (const bool lineTiming : {false, true}) {
        TempFolder dir;
        std::vector<std::string> args = {"--com", "7", "--scenario", "static", "--stats"};
        if (lineTiming) args.push_back("--line-timing");
        SimRun run(args, dir.path());
        const std::string line = run.firstLine();
        CHECK(line.find("(device 600, 14400 baud)") != std::string::npos);
        const int fd = openLine(line);
        if (fd < 0) return;
        const bool ok = ackedOverLine(fd, 14400, speedSet(5)) && ackedOverLine(fd, 9600, kProbe) &&
                        unansweredOverLine(run, fd, 14400, kProbe, 9600);
        close(fd);
        CHECK_EQ(run.stop(), 0);
        const bool counted =
            run.out().find("\ntirma2-sim: stats requests=3 answers=3 ignored=0 off_speed_bytes=8 ") != std::string::npos;
        if (!ok || !counted || run.out().rfind(line + "\n", 0) != 0) {
            ++gFailures;
            std::fprintf(stderr, "speed-set over the line (line timing %d) not as expected: %s\n", int(lineTiming),
                         run.out().c_str());
        }
    }

    // An answer that leaves while the program's end is at another speed reaches it as noise:
    // the line moves to 9600 once the probe sent at 14400 is read, before the delayed answer.
    TempFolder dir;
    SimRun run({"--com", "7", "--scenario", "static", "--delay", "300"}, dir.path());
    const int fd = openLine(run.firstLine());
    if (fd < 0) return;
    CHECK(sendAndSeeRead(run, fd, 14400, kProbe) && sim::setLineSpeed(fd, 9600));
    const Bytes noise = readBytes(fd, 8, 5000);
    CHECK_EQ(noise.size(), 8);
    CHECK(std::find(noise.begin(), noise.end(), frame::kStartByte) == noise.end());
    CHECK(ackedOverLine(fd, 14400, kProbe));
    close(fd);
    CHECK_EQ(run.stop(), 0);
}

// A power cycle by either trigger, whatever the simulator's standard input: a speed-set sent
// again and again at 14400 is taken once the device is back, not before 500 ms, and the
// device then stays at the new speed. Nothing spins meanwhile (processor time well below the
// run's length).
void testSimulatorPowerCycle() {
    enum class Trigger { Line, Signal };
    struct Case {
        const char* name;
        SimRun::Input input;
        Trigger trigger;
    };
    const Case cases[] = {
        {"a line on standard input", SimRun::Input::Pipe, Trigger::Line},
        {"SIGUSR1, standard input at its end", SimRun::Input::AtEnd, Trigger::Signal},
        {"SIGUSR1, no standard input", SimRun::Input::Closed, Trigger::Signal},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        SimRun run({"--com", "7", "--scenario", "static", "--no-noise"}, dir.path(), c.input);
        const std::string line = run.firstLine();
        const int fd = openLine(line);
        if (fd < 0) return;
        bool ok = ackedOverLine(fd, 14400, speedSet(5)) && ackedOverLine(fd, 9600, kProbe);

        timespec t0 {};
        clock_gettime(CLOCK_MONOTONIC, &t0);
        ok = ok && (c.trigger == Trigger::Line ? run.input("hello\n  power-cycle\r\n") : run.sendSignal(SIGUSR1));
        // What the program's "14400" button does: the order again every 100 ms, here for up to
        // 3.4 s, within the window of a device that took the trigger at once.
        bool taken = false;
        double afterMs = 0;
        while (ok && !taken && afterMs < 3400) {
            taken = ackedOverLine(fd, 14400, speedSet(7), 100);
            timespec t {};
            clock_gettime(CLOCK_MONOTONIC, &t);
            afterMs = double(t.tv_sec - t0.tv_sec) * 1e3 + double(t.tv_nsec - t0.tv_nsec) / 1e6;
        }
        ok = ok && taken && afterMs >= 500 && ackedOverLine(fd, 19200, kProbe) &&
             unansweredOverLine(run, fd, 14400, kProbe, 19200);
        close(fd);
        const int code = run.stop();
        const bool quiet = run.cpuSeconds() >= 0 && run.cpuSeconds() < 0.5 * run.wallSeconds();
        bool told = run.err().find("power cycle") != std::string::npos;
        if (c.trigger == Trigger::Line) told = told && run.err().find("unknown command 'hello'") != std::string::npos;
        if (!ok || code != 0 || !quiet || !told || run.out() != line + "\n") {
            ++gFailures;
            std::fprintf(stderr, "power cycle by %s: taken %d after %.0f ms, exit %d, cpu %.2f s of %.2f s, stderr '%s'\n",
                         c.name, int(taken), afterMs, code, run.cpuSeconds(), run.wallSeconds(), run.err().c_str());
        }
    }
}

// Through --config the stored speed survives the run: the next run listens there (and says
// so in its start line) unless --baud is given.
void testSimulatorKeepsSpeed() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    {
        SimRun run({"--com", "7", "--scenario", "static", "--config", path}, dir.path());
        const int fd = openLine(run.firstLine());
        if (fd < 0) return;
        CHECK(ackedOverLine(fd, 14400, speedSet(5)));
        CHECK_EQ(readFile(path).at(0), 5);
        close(fd);
        CHECK_EQ(run.stop(), 0);
    }
    struct Case {
        std::vector<std::string> baud;
        std::int32_t listening;
    };
    const Case cases[] = {{{}, 9600}, {{"--baud", "14400"}, 14400}, {{}, 9600}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--com", "7", "--scenario", "static", "--config", path};
        args.insert(args.end(), c.baud.begin(), c.baud.end());
        SimRun run(args, dir.path());
        const std::string line = run.firstLine();
        const int fd = openLine(line);
        if (fd < 0) return;
        const bool ok = line.find(", " + std::to_string(c.listening) + " baud)") != std::string::npos &&
                        ackedOverLine(fd, c.listening, kProbe);
        close(fd);
        CHECK_EQ(run.stop(), 0);
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "restart with --config%s: '%s'\n", c.baud.empty() ? "" : " --baud", line.c_str());
        }
    }
}

// What stops the simulator before it opens its line: exit code 2, the reason on stderr,
// nothing on stdout, no port link.
void testSimulatorRefusesToStart() {
    TempFolder dir;
    writeFile(dir / "short.cfg", Bytes(68, 0));
    std::filesystem::create_directory(dir / "folder.cfg");
    struct Case {
        std::vector<std::string> args;
        std::string inError;
    };
    const Case cases[] = {
        {{"--config", dir / "short.cfg"}, dir / "short.cfg"},
        {{"--config", dir / "folder.cfg"}, dir / "folder.cfg"},
        {{"--config", dir / "none/device.cfg"}, dir / "none/device.cfg"},
        {{"--reference", "0"}, "--reference"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--com", "7"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SimRun run(args, dir.path());
        const int code = run.finish();
        if (code != 2 || !run.out().empty() || run.err().find(c.inError) == std::string::npos ||
            std::filesystem::exists(dir / "tirma2")) {
            ++gFailures;
            std::fprintf(stderr, "tirma2-sim %s: exit %d, stderr '%s'\n", c.args[0].c_str(), code, run.err().c_str());
        }
    }
    CHECK(readFile(dir / "short.cfg") == Bytes(68, 0));
}

// Over the line: a stray start byte goes out before the answer, and the answer log holds the
// values of each status answer as it left, tagged by whether it left intact.
void testSimulatorFaultsAndAnswerLog() {
    struct Case {
        std::vector<std::string> faults;
        bool stray;      // a lone 0xAA comes first
        bool intact;     // the frame after it is whole
        std::string tag;
    };
    const Case cases[] = {
        {{}, false, true, "sent"},
        {{"--fault", "stray"}, true, true, "sent"},
        {{"--fault", "stray,split"}, true, true, "sent"},
        {{"--fault", "corrupt"}, false, false, "corrupt"},
        {{"--fault", "corrupt", "--fault-rate", "100"}, false, false, "corrupt"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string logPath = dir / "answers.log";
        std::vector<std::string> args = {"--com", "4", "--scenario", "static", "--log-answers", logPath};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        SimRun run(args, dir.path());
        const int fd = openLine(run.firstLine());
        if (fd < 0) return;
        std::string expectedLog;
        for (int i = 0; i < 3; ++i) {
            CHECK(send(fd, frame::buildFrame(600, 1, {0})));
            Bytes got = readBytes(fd, 42 + (c.stray ? 1 : 0), 5000);
            CHECK_EQ(got.size(), 42 + (c.stray ? 1 : 0));
            if (c.stray) {
                CHECK(got.size() > 1 && got[0] == 0xAA && got[1] == 0xAA);
                if (!got.empty()) got.erase(got.begin());
            }
            CHECK(frame::isWholeFrame(got.data(), got.size()) == c.intact);
            const std::string line = sim::statusLogLine(c.tag, got);
            if (c.intact) CHECK(!line.empty());
            if (!line.empty()) expectedLog += line + "\n";
        }
        CHECK(send(fd, frame::buildFrame(600, 15, {})));  // not a status answer: not logged
        const std::size_t versionBytes = 16 + frame::kOverhead + (c.stray ? 1 : 0);
        CHECK_EQ(readBytes(fd, versionBytes, 5000).size(), versionBytes);
        close(fd);
        CHECK_EQ(run.stop(), 0);
        std::ifstream in(logPath);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (log != expectedLog) {
            ++gFailures;
            std::fprintf(stderr, "answer log with %s:\n%s\nexpected:\n%s\n",
                         c.faults.empty() ? "no faults" : c.faults[1].c_str(), log.c_str(), expectedLog.c_str());
        }
    }
}

}  // namespace

int main() {
    testSimulatorKeepsConfig();
    testSimulatorSpeedSet();
    testSimulatorPowerCycle();
    testSimulatorKeepsSpeed();
    testSimulatorRefusesToStart();
    testSimulatorFaultsAndAnswerLog();
    return finish("sim_process_test");
}
