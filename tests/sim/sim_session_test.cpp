// The session of tirma2-sim on a line in memory with a virtual clock: what reaches the
// program, and when, for plain requests, line faults, speed-sets, power cycles, line timing,
// hang-up and stop, commands, failed saves and the stats line. No process and no waiting:
// the clock jumps to wherever the session would sleep or wait until.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "CommandInput.h"
#include "Device.h"
#include "MemoryLine.h"
#include "Session.h"
#include "SessionClock.h"
#include "SimOptions.h"
#include "SimCheck.h"

using namespace simcheck;

namespace {

constexpr std::int64_t kMs = 1000;

const Bytes kStatus = frame::buildFrame(600, 1, {0});
const Bytes kAck = frame::buildFrame(600, 0, {}, 0x01);

// A session on a line in memory whose program end starts at `programBaud`, with the options
// of `args` as tirma2-sim takes them; the device is static and without noise unless `args`
// say otherwise, its clock set as in quietOptions(). Messages are kept for messages().
class Rig {
public:
    explicit Rig(const std::vector<std::string>& args, std::int32_t programBaud = 14400)
        : clock(kT0), line(clock, programBaud) {
        std::vector<std::string> all = {"--scenario", "static", "--no-noise"};
        all.insert(all.end(), args.begin(), args.end());
        const sim::ParseResult parsed = sim::parseOptions(all);
        if (!parsed.ok) {
            ++gFailures;
            std::fprintf(stderr, "options refused: %s\n", parsed.error.c_str());
        }
        options = parsed.options;
        options.device.start = quietOptions().start;
        std::string error;
        if (!options.answerLogPath.empty()) CHECK(log.open(options.answerLogPath, error));
        messages_ = open_memstream(&messageText_, &messageSize_);
        session.emplace(options, line, clock, log, messages_ ? messages_ : stderr);
    }
    ~Rig() {
        session.reset();
        if (messages_) std::fclose(messages_);
        std::free(messageText_);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Runs the session `ms` of line time on from now.
    void runFor(std::int64_t ms) { CHECK_EQ(session->runUntil(clock.nowUs() + ms * kMs), 0); }
    // Runs the session until `ms` after the start of the clock.
    void runTo(std::int64_t ms) { CHECK_EQ(session->runUntil(kT0 + ms * kMs), 0); }
    // The program sends `bytes` at `baud` (its end of the line set there first) `afterMs` from
    // the start of the clock.
    void sendAt(std::int64_t afterMs, std::int32_t baud, const Bytes& bytes) {
        clock.at(kT0 + afterMs * kMs, [this, baud, bytes] {
            line.setProgramBaud(baud);
            line.programWrite(bytes);
        });
    }
    std::string messages() {
        if (!messages_) return {};
        std::fflush(messages_);
        return std::string(messageText_, messageSize_);
    }
    // The answer the device gives to `request` received at `atUs`: a twin of the session's
    // device, which has seen nothing else.
    Bytes expected(const Bytes& request, std::int64_t atUs) const {
        sim::Device twin(options.device, kT0);
        return twin.answer(request, atUs).value_or(Bytes{});
    }

    sim::VirtualClock clock;
    sim::MemoryLine line;
    sim::Options options;
    sim::AnswerLog log;
    std::optional<sim::Session> session;

private:
    std::FILE* messages_ = nullptr;
    char* messageText_ = nullptr;
    std::size_t messageSize_ = 0;
};

// The stats line up to the turnaround figures, e.g. "requests=1 answers=1 ignored=0 off_speed_bytes=0".
std::string counters(const sim::Session& session) {
    const std::string line = session.stats().line();
    const std::size_t from = line.find("requests=");
    const std::size_t to = line.find(" turnaround_samples=");
    return from == std::string::npos || to == std::string::npos ? line : line.substr(from, to - from);
}

Bytes concat(const std::vector<sim::MemoryLine::Burst>& bursts) {
    Bytes all;
    for (const auto& b : bursts) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    return all;
}

std::string fileText(const std::string& path) {
    const Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// ---------------------------------------------------------------------------------------

// Each line fault, as the program meets it: two status requests 50 ms apart, and for each
// the bytes that arrive, the writes they arrive in (pieces 3 ms apart with split), and the
// line of the answer log. Without a rate every fault given hits every answer.
void testFaults() {
    enum class Seen {
        Whole,           // the answer as the device gave it
        Nothing,         // no byte at all
        LastByteRaised,  // the answer with its last checksum byte one higher
        OneByteChanged,  // the answer with one byte after the start byte changed
        JunkFirst,       // 3..8 bytes that are never a start byte, then the answer
        StrayFirst,      // a lone start byte, then the answer
        StrayJunkFirst,  // a lone start byte, junk, then the answer
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Seen seen;
        std::size_t pieces;
        const char* logTag;  // first word of the log line; none when nothing went out
    };
    const Case cases[] = {
        {"no fault", {}, Seen::Whole, 1, "sent"},
        {"drop", {"--fault", "drop"}, Seen::Nothing, 0, nullptr},
        {"silent", {"--fault", "silent"}, Seen::Nothing, 0, nullptr},
        {"corrupt", {"--fault", "corrupt"}, Seen::LastByteRaised, 1, "corrupt"},
        {"corrupt at a rate", {"--fault", "corrupt", "--fault-rate", "100"}, Seen::OneByteChanged, 1, "corrupt"},
        {"split", {"--fault", "split"}, Seen::Whole, 3, "sent"},
        {"garbage", {"--fault", "garbage"}, Seen::JunkFirst, 1, "sent"},
        {"stray", {"--fault", "stray"}, Seen::StrayFirst, 1, "sent"},
        {"stray and garbage", {"--fault", "garbage,stray"}, Seen::StrayJunkFirst, 1, "sent"},
        {"stray and split", {"--fault", "stray,split"}, Seen::StrayFirst, 3, "sent"},
        {"corrupt and split", {"--fault", "corrupt", "--fault", "split"}, Seen::LastByteRaised, 3, "corrupt"},
        {"every fault at rate 0", {"--fault", "drop,corrupt,split,garbage,stray", "--fault-rate", "0"}, Seen::Whole,
         1, "sent"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::vector<std::string> args = {"--log-answers", dir / "answers.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Rig rig(args);
        std::string expectedLog;
        bool ok = true;
        for (int n = 0; n < 2 && ok; ++n) {
            const std::int64_t sentUs = kT0 + n * 50 * kMs;
            rig.sendAt(n * 50, 14400, kStatus);
            rig.runTo(n * 50 + 40);
            const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();
            const Bytes got = concat(bursts);
            const Bytes answer = rig.expected(kStatus, sentUs);
            Bytes logged = got;  // the answer as the log saw it: before junk or a stray byte
            switch (c.seen) {
            case Seen::Whole: ok = got == answer; break;
            case Seen::Nothing: ok = got.empty(); break;
            case Seen::LastByteRaised: {
                Bytes raised = answer;
                raised.back() = static_cast<std::uint8_t>(raised.back() + 1);
                ok = got == raised;
                break;
            }
            case Seen::OneByteChanged: {
                std::size_t changed = 0;
                for (std::size_t i = 0; i < got.size() && got.size() == answer.size(); ++i) changed += got[i] != answer[i];
                ok = got.size() == answer.size() && got[0] == frame::kStartByte && changed == 1 &&
                     !frame::isWholeFrame(got.data(), got.size());
                break;
            }
            case Seen::JunkFirst:
            case Seen::StrayJunkFirst: {
                const std::size_t lead = c.seen == Seen::StrayJunkFirst ? 1 : 0;
                const std::size_t junk = got.size() - std::min(got.size(), answer.size() + lead);
                ok = got.size() >= answer.size() + lead + 3 && junk <= 8 &&
                     (lead == 0 || got[0] == frame::kStartByte) &&
                     std::find(got.begin() + lead, got.begin() + lead + junk, frame::kStartByte) ==
                         got.begin() + lead + junk &&
                     Bytes(got.end() - answer.size(), got.end()) == answer;
                if (ok) logged = answer;
                break;
            }
            case Seen::StrayFirst:
                ok = got.size() == answer.size() + 1 && got[0] == frame::kStartByte && Bytes(got.begin() + 1, got.end()) == answer;
                logged = answer;
                break;
            }
            // The writes: one, or three pieces of a third each, 3 ms apart, from the moment
            // the request came in.
            ok = ok && bursts.size() == c.pieces;
            for (std::size_t k = 0; ok && k < bursts.size(); ++k) {
                const std::size_t total = got.size();
                const std::size_t size = c.pieces == 1 ? total : (k + 1) * total / 3 - k * total / 3;
                ok = bursts[k].atUs == sentUs + std::int64_t(k) * 3 * kMs && bursts[k].bytes.size() == size;
            }
            if (c.logTag) {
                const std::string line = sim::statusLogLine(c.logTag, logged);
                if (!line.empty()) expectedLog += line + "\n";
                if (c.seen != Seen::OneByteChanged) ok = ok && !line.empty();
            }
            if (!ok) {
                std::fprintf(stderr, "fault case '%s', answer %d: got %zu writes: %s\n", c.name, n, bursts.size(),
                             hex(got).c_str());
            }
        }
        const std::string log = fileText(dir / "answers.log");
        const std::string stats = counters(*rig.session);
        const std::string expectedStats = std::string("requests=2 answers=") + (c.seen == Seen::Nothing ? "0" : "2") +
                                          " ignored=0 off_speed_bytes=0";
        if (!ok || log != expectedLog || stats != expectedStats) {
            ++gFailures;
            std::fprintf(stderr, "fault case '%s': log\n%s\nexpected\n%s\nstats %s\n", c.name, log.c_str(),
                         expectedLog.c_str(), stats.c_str());
        }
    }
}

// Junk before an answer, and noise where an answer leaves at a speed the program's end is
// not at, are never a start byte, so the program cannot take them for the start of a frame:
// 300 answers of each, the noise of the same length as the answer.
void testJunkIsNoStartByte() {
    Rig garbage({"--fault", "garbage"});
    Rig noise({"--delay", "5"});
    for (int n = 0; n < 300; ++n) {
        garbage.sendAt(10 * n, 14400, kProbe);
        noise.sendAt(10 * n, 14400, kProbe);
        noise.clock.at(kT0 + (10 * n + 1) * kMs, [&noise] { noise.line.setProgramBaud(9600); });
    }
    garbage.runTo(3000);
    noise.runTo(3000);
    int junkBytes = 0, noiseBytes = 0;
    bool ok = true;
    const std::vector<sim::MemoryLine::Burst> answers = garbage.line.takeBursts();
    ok = answers.size() == 300;
    for (const auto& b : answers) {
        const std::size_t junk = b.bytes.size() - std::min(b.bytes.size(), kAck.size());
        junkBytes += static_cast<int>(junk);
        ok = ok && junk >= 3 && junk <= 8 && Bytes(b.bytes.begin() + static_cast<long>(junk), b.bytes.end()) == kAck &&
             std::count(b.bytes.begin(), b.bytes.begin() + static_cast<long>(junk), frame::kStartByte) == 0;
    }
    const std::vector<sim::MemoryLine::Burst> noises = noise.line.takeBursts();
    ok = ok && noises.size() == 300;
    for (const auto& b : noises) {
        noiseBytes += static_cast<int>(b.bytes.size());
        ok = ok && b.bytes.size() == kAck.size() && std::count(b.bytes.begin(), b.bytes.end(), frame::kStartByte) == 0;
    }
    if (!ok) {
        ++gFailures;
        std::fprintf(stderr, "junk or noise with a start byte, or answers missing: %zu answers with %d junk bytes, "
                             "%zu noises of %d bytes\n", answers.size(), junkBytes, noises.size(), noiseBytes);
    }
}

// A frame whose bytes come with a pause inside it: given up once the line has been quiet for
// 100 ms, or for 50 byte times at a speed where that is longer (1.67 s at 300 baud), so a
// slow sender is not cut off; a probe after it is answered either way.
void testPauseInsideAFrame() {
    struct Case {
        std::int32_t baud;
        int pauseMs;
        bool answered;
    };
    const Case cases[] = {
        {14400, 50, true}, {14400, 99, true}, {14400, 150, false}, {115200, 150, false},
        {300, 150, true}, {300, 1600, true}, {300, 1700, false},
    };
    for (const Case& c : cases) {
        Rig rig({"--baud", std::to_string(c.baud)}, c.baud);
        rig.sendAt(0, c.baud, Bytes(kStatus.begin(), kStatus.begin() + 4));
        rig.sendAt(c.pauseMs, c.baud, Bytes(kStatus.begin() + 4, kStatus.end()));
        rig.sendAt(c.pauseMs + 2000, c.baud, kProbe);
        rig.runTo(c.pauseMs + 3000);
        const Bytes got = rig.line.take();
        Bytes expected = c.answered ? rig.expected(kStatus, kT0 + c.pauseMs * kMs) : Bytes{};
        expected.insert(expected.end(), kAck.begin(), kAck.end());
        if (got != expected) {
            ++gFailures;
            std::fprintf(stderr, "pause of %d ms inside a frame at %d baud: got %s\n", c.pauseMs, c.baud,
                         hex(got).c_str());
        }
    }
}

// A power cycle by each of its triggers, on a device stored at 9600: off for 500 ms (nothing
// heard at any speed), then 14400 for 3 s, then 9600 again. Probes go out along the way; only
// those the device can hear get an answer, at once. A frame begun before the power cycle is
// lost, and an answer still waiting for its delay never goes out.
void testPowerCycle() {
    struct Trigger {
        const char* name;
        std::function<void(Rig&, int commandFd)> pull;
        std::string messagesBefore;  // printed before the power cycle line
    };
    const std::string powerCycleLine =
        "tirma2-sim: power cycle: off for 500 ms, then 14400 baud for 3000 ms, then 9600 baud\n";
    const Trigger triggers[] = {
        {"requestPowerCycle()", [](Rig& rig, int) { rig.session->requestPowerCycle(); }, ""},
        {"the command", [](Rig& rig, int) { rig.session->command("power-cycle"); }, ""},
        {"a line on the command input",
         [](Rig&, int fd) {
             const std::string text = "hello\n  power-cycle\r\n";
             CHECK_EQ(write(fd, text.data(), text.size()), static_cast<long long>(text.size()));
         },
         "tirma2-sim: unknown command 'hello' (known: power-cycle)\n"},
    };
    struct Probe {
        int atMs;  // after the power cycle
        std::int32_t baud;
        bool answered;
    };
    const Probe probes[] = {
        {100, 9600, false}, {200, 14400, false}, {499, 14400, false}, {600, 9600, false},
        {700, 14400, true}, {3400, 14400, true}, {3600, 14400, false}, {3700, 9600, true},
    };
    for (const Trigger& t : triggers) {
        Rig rig({"--baud", "9600"}, 9600);
        int pipeFds[2] = {-1, -1};
        CHECK_EQ(pipe(pipeFds), 0);
        sim::CommandInput input(pipeFds[0]);
        rig.session->setCommandInput(&input);

        rig.sendAt(0, 9600, kProbe);
        const std::int64_t cycleAt = 1000;
        rig.clock.at(kT0 + cycleAt * kMs, [&rig, &t, fd = pipeFds[1]] { t.pull(rig, fd); });
        for (const Probe& p : probes) rig.sendAt(cycleAt + p.atMs, p.baud, kProbe);
        rig.runFor(cycleAt + 5000);

        std::vector<std::int64_t> expectedAt = {kT0};
        for (const Probe& p : probes)
            if (p.answered) expectedAt.push_back(kT0 + (cycleAt + p.atMs) * kMs);
        const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();
        bool ok = bursts.size() == expectedAt.size();
        for (std::size_t i = 0; ok && i < bursts.size(); ++i) ok = bursts[i].atUs == expectedAt[i] && bursts[i].bytes == kAck;
        const std::string stats = counters(*rig.session);
        const std::string messages = rig.messages();
        if (!ok || stats != "requests=4 answers=4 ignored=0 off_speed_bytes=40" ||
            messages != t.messagesBefore + powerCycleLine) {
            ++gFailures;
            std::fprintf(stderr, "power cycle by %s: %zu answers, stats %s, messages '%s'\n", t.name, bursts.size(),
                         stats.c_str(), messages.c_str());
            for (const auto& b : bursts) std::fprintf(stderr, "  at +%lld us: %s\n", (long long)(b.atUs - kT0), hex(b.bytes).c_str());
        }
        close(pipeFds[0]);
        close(pipeFds[1]);
    }

    // What a power cycle throws away, on a device at 14400: a frame half received before it
    // (the rest, heard in the window, is no frame), and an answer waiting out its delay.
    struct Lost {
        const char* name;
        std::vector<std::string> args;
        std::function<void(Rig&)> before;  // from 0 ms; the power cycle comes at 100 ms
    };
    const Lost lost[] = {
        {"half a frame", {},
         [](Rig& rig) {
             rig.sendAt(0, 14400, Bytes(kStatus.begin(), kStatus.begin() + 4));
             rig.sendAt(600, 14400, Bytes(kStatus.begin() + 4, kStatus.end()));
         }},
        {"a delayed answer", {"--delay", "300"}, [](Rig& rig) { rig.sendAt(0, 14400, kStatus); }},
    };
    for (const Lost& l : lost) {
        Rig rig(l.args);
        l.before(rig);
        rig.clock.at(kT0 + 100 * kMs, [&rig] { rig.session->requestPowerCycle(); });
        rig.runFor(1000);
        const Bytes lostBytes = rig.line.take();
        // Still answering: a probe in the window gets its acknowledgement.
        rig.sendAt(1000, 14400, kProbe);
        rig.runFor(1000);
        const Bytes after = rig.line.take();
        if (!lostBytes.empty() || after != kAck) {
            ++gFailures;
            std::fprintf(stderr, "power cycle with %s: before '%s', after '%s'\n", l.name, hex(lostBytes).c_str(),
                         hex(after).c_str());
        }
    }
}

// A speed-set is acknowledged at the speed it came at; from then on the device answers at the
// new speed only. Bytes sent at another speed get no answer, count as off-speed bytes and
// spoil a frame begun before them; an answer that leaves while the program's end is at
// another speed reaches it as noise of the same length.
void testSpeedSwitch() {
    {
        Rig rig({});
        rig.sendAt(0, 14400, speedSet(5));   // 9600
        rig.sendAt(100, 14400, kProbe);      // the old speed: noise now
        rig.sendAt(200, 9600, kProbe);
        rig.sendAt(300, 9600, frame::buildFrame(601, 0, {}));  // another device
        rig.runFor(500);
        const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();
        const bool ok = bursts.size() == 2 && bursts[0].atUs == kT0 && bursts[0].bytes == kAck &&
                        bursts[1].atUs == kT0 + 200 * kMs && bursts[1].bytes == kAck;
        const std::string stats = counters(*rig.session);
        if (!ok || stats != "requests=2 answers=2 ignored=1 off_speed_bytes=8") {
            ++gFailures;
            std::fprintf(stderr, "speed-set to 9600: %zu answers, stats %s\n", bursts.size(), stats.c_str());
        }
    }

    // A status request in two halves 20 ms apart, with or without bytes at another speed in
    // between; then a probe.
    struct Case {
        const char* name;
        std::int32_t between;  // speed of 3 bytes sent between the halves; 0 = none
        bool answered;
    };
    const Case cases[] = {
        {"nothing between", 0, true},
        {"bytes at another speed between", 9600, false},
    };
    for (const Case& c : cases) {
        Rig rig({});
        rig.sendAt(0, 14400, Bytes(kStatus.begin(), kStatus.begin() + 4));
        if (c.between) rig.sendAt(10, c.between, {0x01, 0x02, 0x03});
        rig.sendAt(20, 14400, Bytes(kStatus.begin() + 4, kStatus.end()));
        rig.sendAt(300, 14400, kProbe);
        rig.runFor(500);
        Bytes expected = c.answered ? rig.expected(kStatus, kT0 + 20 * kMs) : Bytes{};
        expected.insert(expected.end(), kAck.begin(), kAck.end());
        const Bytes got = rig.line.take();
        const std::string offSpeed = std::string("off_speed_bytes=") + (c.between == 9600 ? "3" : "0");
        if (got != expected || counters(*rig.session).find(offSpeed) == std::string::npos) {
            ++gFailures;
            std::fprintf(stderr, "frame in halves, %s: got %s (%s)\n", c.name, hex(got).c_str(),
                         counters(*rig.session).c_str());
        }
    }

    // The program moves to 9600 while the answer waits out its delay: 8 bytes of noise, never
    // a start byte, at the time the answer was due.
    Rig rig({"--delay", "300"});
    rig.sendAt(0, 14400, kProbe);
    rig.clock.at(kT0 + 100 * kMs, [&rig] { rig.line.setProgramBaud(9600); });
    rig.runFor(500);
    const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();
    CHECK(bursts.size() == 1 && bursts[0].atUs == kT0 + 300 * kMs && bursts[0].bytes.size() == kAck.size() &&
          std::find(bursts[0].bytes.begin(), bursts[0].bytes.end(), frame::kStartByte) == bursts[0].bytes.end());
    rig.sendAt(500, 14400, kProbe);
    rig.runFor(500);
    CHECK(rig.line.take() == kAck);
}

// With --line-timing an answer arrives as a line would deliver it: it starts once the request
// is through the line (plus the delay), then comes in bursts of at least 8 bytes or 1 ms of
// line time, each written when its last byte is through; split pieces start 3 ms apart.
void testLineTiming() {
    struct Case {
        std::int32_t baud;
        int delayMs;
        bool split;
    };
    const Case cases[] = {
        {300, 0, false}, {9600, 0, false}, {14400, 0, false}, {115200, 0, false},
        {9600, 50, false}, {14400, 0, true}, {115200, 20, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--line-timing", "--baud", std::to_string(c.baud)};
        if (c.delayMs) args.insert(args.end(), {"--delay", std::to_string(c.delayMs)});
        if (c.split) args.insert(args.end(), {"--fault", "split"});
        Rig rig(args, c.baud);
        rig.sendAt(0, c.baud, kStatus);
        rig.runFor(3000);
        const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();

        const double byteUs = 1e7 / c.baud;
        const std::int64_t receivedUs = kT0 + std::int64_t(kStatus.size()) * 10'000'000 / c.baud;
        const Bytes answer = rig.expected(kStatus, receivedUs);
        const std::size_t n = answer.size();
        const std::size_t perBurst = std::max<std::size_t>(8, static_cast<std::size_t>(1000 / byteUs));
        const std::vector<std::size_t> pieceEnds = c.split ? std::vector<std::size_t>{n / 3, 2 * n / 3, n}
                                                           : std::vector<std::size_t>{n};
        struct Expected {
            std::int64_t atUs;
            std::size_t end;  // bytes of the answer through the line with this burst
        };
        std::vector<Expected> expected;
        std::size_t done = 0;
        for (std::size_t k = 0; k < pieceEnds.size(); ++k) {
            const std::int64_t pieceStart = receivedUs + c.delayMs * kMs + std::int64_t(k) * 3 * kMs;
            while (done < pieceEnds[k]) {
                done = std::min(pieceEnds[k], done + perBurst);
                expected.push_back({pieceStart + static_cast<std::int64_t>(double(done) * byteUs), done});
            }
        }
        bool ok = concat(bursts) == answer && bursts.size() == expected.size();
        std::size_t through = 0;
        for (std::size_t i = 0; ok && i < bursts.size(); ++i) {
            through += bursts[i].bytes.size();
            ok = through == expected[i].end && std::llabs(bursts[i].atUs - expected[i].atUs) <= 1;
        }
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "line timing at %d baud, delay %d ms%s: %zu bursts, expected %zu\n", c.baud,
                         c.delayMs, c.split ? ", split" : "", bursts.size(), expected.size());
            for (const auto& b : bursts)
                std::fprintf(stderr, "  at +%lld us: %zu bytes\n", (long long)(b.atUs - kT0), b.bytes.size());
        }
    }
}

// How a run ends. hangup-after=N: the run ends right after the N-th answer, whether the
// requests came apart or in one write, and nothing answers later requests. Before the line
// closes, the session waits until the program has read what was sent, up to a second; a stop
// request ends the run at once and skips that wait.
void testRunEnds() {
    struct Case {
        const char* name;
        bool oneWrite;
    };
    for (const Case& c : {Case{"requests apart", false}, Case{"requests in one write", true}}) {
        Rig rig({"--fault", "hangup-after=2"});
        if (c.oneWrite) {
            Bytes three;
            for (int i = 0; i < 3; ++i) three.insert(three.end(), kProbe.begin(), kProbe.end());
            rig.sendAt(0, 14400, three);
        } else {
            for (int i = 0; i < 3; ++i) rig.sendAt(10 * i, 14400, kProbe);
        }
        rig.runFor(1000);
        const std::int64_t endedUs = rig.clock.nowUs();
        rig.runFor(1000);  // ended for good
        const std::vector<sim::MemoryLine::Burst> bursts = rig.line.takeBursts();
        const bool ok = rig.session->hungUp() && endedUs == kT0 + (c.oneWrite ? 0 : 10 * kMs) &&
                        bursts.size() == 2 && bursts[0].bytes == kAck && bursts[1].bytes == kAck;
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "hang-up after 2, %s: ended at +%lld us, sent %s\n", c.name,
                         (long long)(endedUs - kT0), hex(concat(bursts)).c_str());
        }
    }

    struct Drain {
        const char* name;
        int readAfterMs;   // the program reads what was sent this long after the end; -1 = never
        bool stop;         // the run ended by a stop request rather than a hang-up
        int waitedMs;      // how long the session then waits before the line may close
    };
    const Drain drains[] = {
        {"read after 20 ms", 20, false, 20},
        {"never read", -1, false, 1000},
        {"stopped", 20, true, 0},
    };
    for (const Drain& d : drains) {
        Rig rig(d.stop ? std::vector<std::string>{} : std::vector<std::string>{"--fault", "hangup-after=1"});
        rig.sendAt(0, 14400, kProbe);
        if (d.stop) rig.clock.at(kT0 + 250 * kMs, [&rig] { rig.session->requestStop(); });
        rig.runFor(10'000);
        const std::int64_t endedUs = rig.clock.nowUs();
        if (d.readAfterMs >= 0) rig.clock.at(endedUs + d.readAfterMs * kMs, [&rig] { rig.line.take(); });
        rig.session->drain();
        const std::int64_t waited = rig.clock.nowUs() - endedUs;
        const std::int64_t expectedEnd = kT0 + (d.stop ? 250 * kMs : 0);
        if (endedUs != expectedEnd || waited != d.waitedMs * kMs) {
            ++gFailures;
            std::fprintf(stderr, "end of a run, %s: ended at +%lld us, waited %lld us for the program\n", d.name,
                         (long long)(endedUs - kT0), (long long)waited);
        }
    }
}

// Lines on the command input: one command per line, blanks around it ignored; empty lines
// and lines longer than 200 characters are no commands; anything else is reported.
void testCommandInput() {
    struct Case {
        const char* name;
        std::string text;
        bool powerCycle;
        std::string messages;  // before the power cycle line
    };
    const std::string unknownHello = "tirma2-sim: unknown command 'hello' (known: power-cycle)\n";
    const Case cases[] = {
        {"the command", "power-cycle\n", true, ""},
        {"blanks around it", " \tpower-cycle \r\n", true, ""},
        {"after an unknown one", "hello\npower-cycle\n", true, unknownHello},
        {"in pieces", "pow", false, ""},
        {"empty lines", "\n\r\n  \n", false, ""},
        {"200 characters", std::string(200, 'x') + "\n", false,
         "tirma2-sim: unknown command '" + std::string(200, 'x') + "' (known: power-cycle)\n"},
        {"longer than 200 characters", std::string(201, 'x') + "\npower-cycle\n", true, ""},
        {"upper case", "POWER-CYCLE\n", false, "tirma2-sim: unknown command 'POWER-CYCLE' (known: power-cycle)\n"},
        {"more words", "power-cycle now\n", false,
         "tirma2-sim: unknown command 'power-cycle now' (known: power-cycle)\n"},
    };
    const std::string powerCycleLine =
        "tirma2-sim: power cycle: off for 500 ms, then 14400 baud for 3000 ms, then 14400 baud\n";
    for (const Case& c : cases) {
        Rig rig({});
        int fds[2] = {-1, -1};
        CHECK_EQ(pipe(fds), 0);
        sim::CommandInput input(fds[0]);
        rig.session->setCommandInput(&input);
        CHECK_EQ(write(fds[1], c.text.data(), c.text.size()), static_cast<long long>(c.text.size()));
        rig.runFor(10);
        // Off for 500 ms after a power cycle: a probe at 100 ms shows which.
        rig.sendAt(100, 14400, kProbe);
        rig.runFor(200);
        const Bytes got = rig.line.take();
        const std::string expected = c.messages + (c.powerCycle ? powerCycleLine : "");
        if (rig.messages() != expected || got.empty() != c.powerCycle) {
            ++gFailures;
            std::fprintf(stderr, "command input '%s': messages '%s', probe %s\n", c.name, rig.messages().c_str(),
                         got.empty() ? "unanswered" : "answered");
        }
        close(fds[0]);
        close(fds[1]);
    }

    // The input at its end: left alone, and the session goes on answering.
    Rig rig({});
    int fds[2] = {-1, -1};
    CHECK_EQ(pipe(fds), 0);
    close(fds[1]);
    sim::CommandInput input(fds[0]);
    rig.session->setCommandInput(&input);
    rig.sendAt(500, 14400, kProbe);
    rig.runFor(1000);
    CHECK(rig.line.take() == kAck);
    CHECK_EQ(input.pollFd(), -1);
    close(fds[0]);
}

// With --config a write is saved before its acknowledgement goes out; a save that fails is
// reported and the device still acknowledges, keeping the record in memory.
void testConfigSave() {
    struct Case {
        const char* name;
        std::string file;
        bool saved;
    };
    TempFolder dir;
    const Case cases[] = {
        {"saved", dir / "device.cfg", true},
        {"folder missing", dir / "missing/device.cfg", false},
    };
    for (const Case& c : cases) {
        Rig rig({"--config", c.file});
        rig.sendAt(0, 14400, speedSet(5));
        rig.sendAt(100, 9600, frame::buildFrame(600, 2, {}));
        rig.runFor(200);
        const Bytes got = rig.line.take();
        const std::string messages = rig.messages();
        const bool answered = got.size() == kAck.size() + 77 && Bytes(got.begin(), got.begin() + 8) == kAck && got[8 + 6] == 5;
        const bool told = c.saved ? messages.empty()
                                  : messages.rfind("tirma2-sim: warning: ", 0) == 0 &&
                                        messages.find(c.file) != std::string::npos &&
                                        std::count(messages.begin(), messages.end(), '\n') == 1;
        const bool file = c.saved ? readFile(c.file).size() == 69 && readFile(c.file)[0] == 5
                                  : !std::filesystem::exists(c.file);
        if (!answered || !told || !file) {
            ++gFailures;
            std::fprintf(stderr, "config save '%s': got %s, messages '%s'\n", c.name, hex(got).c_str(), messages.c_str());
        }
    }
}

// The stats line: requests to this device, answers, frames to others, off-speed bytes, and
// the turnaround from the end of each answer to the next request's start byte (only the
// first request after an answer counts), with mean and median.
void testStatsLine() {
    const Bytes unknown = frame::buildFrame(600, 5, {});  // a request the device does not answer
    struct Case {
        std::vector<std::pair<int, Bytes>> requests;  // sent at these times after the start
        std::string expected;
    };
    const Case cases[] = {
        {{}, "tirma2-sim: stats requests=0 answers=0 ignored=1 off_speed_bytes=0 turnaround_samples=0 "
             "turnaround_mean_us=0.0 turnaround_median_us=0.0\n"},
        {{{0, kProbe}, {5, kProbe}, {15, kProbe}},
         "tirma2-sim: stats requests=3 answers=3 ignored=1 off_speed_bytes=0 turnaround_samples=2 "
         "turnaround_mean_us=7500.0 turnaround_median_us=7500.0\n"},
        {{{0, kProbe}, {5, kProbe}, {15, kProbe}, {45, kProbe}},
         "tirma2-sim: stats requests=4 answers=4 ignored=1 off_speed_bytes=0 turnaround_samples=3 "
         "turnaround_mean_us=15000.0 turnaround_median_us=10000.0\n"},
        {{{0, kProbe}, {5, unknown}, {15, kProbe}, {20, kProbe}},
         "tirma2-sim: stats requests=4 answers=3 ignored=1 off_speed_bytes=0 turnaround_samples=2 "
         "turnaround_mean_us=5000.0 turnaround_median_us=5000.0\n"},
    };
    for (const Case& c : cases) {
        Rig rig({"--stats"});
        for (const auto& [at, request] : c.requests) rig.sendAt(at, 14400, request);
        rig.sendAt(2, 14400, frame::buildFrame(601, 0, {}));
        rig.runFor(100);
        const std::string line = rig.session->stats().line();
        if (line != c.expected) {
            ++gFailures;
            std::fprintf(stderr, "stats line '%s', expected '%s'\n", line.c_str(), c.expected.c_str());
        }
    }
}

}  // namespace

int main() {
    testFaults();
    testJunkIsNoStartByte();
    testPauseInsideAFrame();
    testPowerCycle();
    testSpeedSwitch();
    testLineTiming();
    testRunEnds();
    testCommandInput();
    testConfigSave();
    testStatsLine();
    return finish("sim_session_test");
}
