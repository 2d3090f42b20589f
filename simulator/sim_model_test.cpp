// Tests of the simulator's device model, request assembly, configuration file and command
// line, and of tirma2-sim itself where its start-up matters. Plain C++, returns non-zero
// when a check fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "ConfigFile.h"
#include "FaultPlan.h"
#include "Device.h"
#include "LineSpeed.h"
#include "RequestAssembler.h"
#include "SimClock.h"
#include "SimOptions.h"

using frame::Bytes;

extern char** environ;

namespace {

int gFailures = 0;

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            ++gFailures;                                                            \
            std::fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                           \
    } while (0)

#define CHECK_EQ(a, b)                                                                       \
    do {                                                                                     \
        const long long va_ = static_cast<long long>(a), vb_ = static_cast<long long>(b);   \
        if (va_ != vb_) {                                                                    \
            ++gFailures;                                                                     \
            std::fprintf(stderr, "%s:%d: %s == %s failed: %lld != %lld\n", __FILE__, __LINE__, #a, #b, \
                         va_, vb_);                                                          \
        }                                                                                    \
    } while (0)

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

constexpr std::int64_t kT0 = 1'000'000'000;  // arbitrary monotonic start, µs
constexpr std::int64_t kSec = 1'000'000;

sim::DeviceOptions quietOptions(sim::Scenario scenario = sim::Scenario::Static) {
    sim::DeviceOptions o;
    o.scenario = scenario;
    o.noise = false;
    o.start = sim::CivilTime{2026, 2, 1, 9, 5, 7};
    return o;
}

// Data bytes of an answer, after checking its frame: start byte, mark 0x01, device number,
// expected code, length, checksum.
Bytes dataOf(const std::optional<Bytes>& answer, std::uint16_t device, std::uint8_t code) {
    if (!answer) {
        ++gFailures;
        std::fprintf(stderr, "expected an answer with code %u, got none\n", code);
        return {};
    }
    const Bytes& f = *answer;
    CHECK(frame::isWholeFrame(f.data(), f.size()));
    CHECK_EQ(f[1], 0x01);
    CHECK_EQ(frame::deviceOf(f.data()), device);
    CHECK_EQ(f[4], code);
    return Bytes(f.begin() + 6, f.end() - 2);
}

Bytes ask(sim::Device& d, std::uint8_t code, const Bytes& data, std::int64_t now) {
    return dataOf(d.answer(frame::buildFrame(d.number(), code, data), now), d.number(), code);
}

Bytes status(sim::Device& d, std::int64_t now) { return ask(d, 1, {0}, now); }

std::uint32_t be32(const Bytes& b, std::size_t at) { return frame::be32(&b[at]); }
std::uint16_t be16(const Bytes& b, std::size_t at) { return frame::be16(&b[at]); }

// ---------------------------------------------------------------------------------------

void testStatusLayout() {
    sim::Device d(quietOptions(), kT0);
    const Bytes s = status(d, kT0);
    CHECK_EQ(s.size(), 34);
    CHECK_EQ(s[0], 0);
    CHECK_EQ(s[1], 0x60);          // inputs quiet, relays off, contact closed, voltage normal
    CHECK_EQ(be16(s, 2), 220);     // supply voltage
    CHECK(s[4] > 0);               // one-byte value present
    const int channels[6] = {218, 218, 218, 0, 0, 220};  // inputs 1-3 closed, input 4 unused, motor off
    for (int ch = 0; ch < 6; ++ch) CHECK_EQ(be16(s, 5 + 2 * ch), channels[ch]);
    // Clock 09:05:07 01.02.26, running, calibration +0.
    const std::uint8_t clock[7] = {0x07, 0x05, 0x09, 0x01, 0x02, 0x26, 0x20};
    for (int i = 0; i < 7; ++i) CHECK_EQ(s[17 + i], clock[i]);
    CHECK_EQ(s[24], 0);
    CHECK_EQ(s[32], 0x27);  // inputs 1-3 and the permission contact in use
    CHECK_EQ(s[33], 0x24);  // СТОП1, СТОП2, ГАО, (input 4 code 0)

    // The counters agree with the operating-time record.
    const Bytes r = ask(d, 7, {}, kT0);
    CHECK_EQ(r.size(), 13);
    CHECK_EQ(be32(s, 25), be32(r, 0));
    CHECK_EQ(be16(s, 29), be16(r, 4));
    CHECK_EQ(s[31], r[6]);
    CHECK(be32(s, 25) > 0 && be16(s, 29) > 0);
}

void testClockSetReadBack() {
    struct Case {
        const char* name;
        std::uint8_t regs[9];  // calibration, s, m, h, weekday, day, month, year, reserved
        std::int64_t afterUs;
        std::uint8_t expect[7];  // status bytes 17..23
    };
    const Case cases[] = {
        {"runs", {0x20, 0x07, 0x05, 0x09, 0x01, 0x01, 0x02, 0x26, 0}, 5 * kSec + 500000,
         {0x12, 0x05, 0x09, 0x01, 0x02, 0x26, 0x20}},
        {"stopped keeps its time", {0x05, 0x87, 0x05, 0x09, 0x01, 0x01, 0x02, 0x26, 0}, 10 * kSec,
         {0x87, 0x05, 0x09, 0x01, 0x02, 0x26, 0x05}},
        {"year end", {0x3F, 0x58, 0x59, 0x23, 0x04, 0x31, 0x12, 0x25, 0}, 3 * kSec,
         {0x01, 0x00, 0x00, 0x01, 0x01, 0x26, 0x3F}},
        {"leap day", {0x1F, 0x59, 0x59, 0x23, 0x04, 0x28, 0x02, 0x24, 0}, 1 * kSec,
         {0x00, 0x00, 0x00, 0x29, 0x02, 0x24, 0x1F}},
        {"no leap day", {0x20, 0x59, 0x59, 0x23, 0x04, 0x28, 0x02, 0x25, 0}, 1 * kSec,
         {0x00, 0x00, 0x00, 0x01, 0x03, 0x25, 0x20}},
    };
    for (const Case& c : cases) {
        sim::Device d(quietOptions(), kT0);
        const std::int64_t setAt = kT0 + 777 * kSec;
        const Bytes ack = ask(d, 4, Bytes(c.regs, c.regs + 9), setAt);
        CHECK_EQ(ack.size(), 0);
        const Bytes s = status(d, setAt + c.afterUs);
        for (int i = 0; i < 7; ++i) {
            if (s.size() < 24 || s[17 + i] != c.expect[i]) {
                ++gFailures;
                std::fprintf(stderr, "clock case '%s': status %s\n", c.name, hex(s).c_str());
                break;
            }
        }
    }

    // Starting the clock again after a stop: it runs from the written time.
    sim::Device d(quietOptions(), kT0);
    ask(d, 4, {0x20, 0x80 | 0x30, 0x00, 0x12, 0x01, 0x15, 0x06, 0x26, 0}, kT0);
    ask(d, 4, {0x20, 0x30, 0x00, 0x12, 0x01, 0x15, 0x06, 0x26, 0}, kT0 + 60 * kSec);
    const Bytes s = status(d, kT0 + 62 * kSec);
    CHECK_EQ(s[17], 0x32);
    CHECK_EQ(s[19], 0x12);
}

void testVersionAndPresence() {
    sim::Device d(quietOptions(), kT0);
    const Bytes v = ask(d, 15, {}, kT0);
    const Bytes expected = {0xD2, 0xC8, 0xD0, 0xCC, 0xC0, '-', '2', ' ', 'v', '3', '.', '0', '7', 0, 0, 0};
    CHECK(v == expected);

    // The presence answer of device 600 is the very frame of the probe.
    const Bytes probe = {0xAA, 0x01, 0x02, 0x58, 0x00, 0x00, 0x01, 0x05};
    const auto a = d.answer(probe, kT0);
    CHECK(a && *a == probe);

    sim::DeviceOptions o = quietOptions();
    o.number = 65535;
    Bytes text;
    CHECK(sim::utf8ToCp1251("ТИРМА №5 ё", text));
    o.versionText = text;
    sim::Device other(o, kT0);
    const auto b = other.answer(frame::buildFrame(65535, 0, {}), kT0);
    CHECK(b && (*b)[2] == 0xFF && (*b)[3] == 0xFF && (*b)[4] == 0 && (*b)[5] == 0);
    const Bytes v2 = ask(other, 15, {}, kT0);
    const Bytes expected2 = {0xD2, 0xC8, 0xD0, 0xCC, 0xC0, ' ', 0xB9, '5', ' ', 0xB8, 0, 0, 0, 0, 0, 0};
    CHECK(v2 == expected2);
}

void testIgnoredFrames() {
    Bytes badSum = frame::buildFrame(600, 1, {0});
    badSum.back() ^= 0x01;
    Bytes truncated = frame::buildFrame(600, 0, {});
    truncated.pop_back();
    Bytes longer = frame::buildFrame(600, 0, {});
    longer.push_back(0);
    struct Case {
        const char* name;
        Bytes frame;
    };
    const Case cases[] = {
        {"other device", frame::buildFrame(601, 0, {})},
        {"other device, status", frame::buildFrame(0x5802, 1, {0})},
        {"bad checksum", badSum},
        {"truncated", truncated},
        {"trailing byte", longer},
        {"unknown code", frame::buildFrame(600, 5, {})},
        {"unknown status sub-code", frame::buildFrame(600, 1, {7})},
        {"speed code out of range", frame::buildFrame(600, 0, {11})},
        {"presence with two bytes", frame::buildFrame(600, 0, {1, 2})},
        {"version with data", frame::buildFrame(600, 15, {0})},
        {"clock set too short", frame::buildFrame(600, 4, {0x20, 0, 0, 0, 1, 1, 1, 0x26})},
        {"config write too short", frame::buildFrame(600, 3, Bytes(20, 0))},
    };
    for (const Case& c : cases) {
        sim::Device d(quietOptions(), kT0);
        if (d.answer(c.frame, kT0)) {
            ++gFailures;
            std::fprintf(stderr, "answered a frame that must be ignored: %s\n", c.name);
        }
        CHECK_EQ(d.baud(), 14400);
    }
}

Bytes speedSet(int code) { return frame::buildFrame(600, 0, {static_cast<std::uint8_t>(code)}); }
const Bytes kProbe = frame::buildFrame(600, 0, {});

// Whether the device acknowledges `request` sent at `lineBaud` (response code 0, no data).
bool acked(sim::Device& d, std::int32_t lineBaud, const Bytes& request, std::int64_t now) {
    const std::optional<Bytes> a = d.answerAt(lineBaud, request, now);
    if (a && *a != frame::buildFrame(600, 0, {}, 0x01)) {
        ++gFailures;
        std::fprintf(stderr, "not an acknowledgement: %s\n", hex(*a).c_str());
    }
    return a.has_value();
}

// A speed-set is heard and acknowledged at the speed the device is at, stored (in the record
// handed out for keeping, and in byte 0 of the record it answers with), and from then on the
// device hears the new speed only. Probes are acknowledged only at the device's speed.
void testSpeedSet() {
    struct Case {
        std::int32_t from;
        int code;
    };
    std::vector<Case> cases;
    for (int code = 0; code < frame::kSpeedCount; ++code) cases.push_back({14400, code});
    cases.insert(cases.end(), {{300, 10}, {115200, 0}, {9600, 7}, {19200, 5}, {2400, 6}});
    for (const Case& c : cases) {
        const std::int32_t to = frame::kSpeeds[c.code];
        sim::DeviceOptions o = quietOptions();
        o.baud = c.from;
        sim::Device d(o, kT0);
        std::vector<sim::ConfigRecord> stored;
        d.onConfigWritten([&stored](const sim::ConfigRecord& r) { stored.push_back(r); });
        bool ok = d.listeningBaud(kT0) == c.from;
        // Sent at any other speed it is noise: no answer, no change.
        for (std::int32_t other : frame::kSpeeds)
            if (other != c.from) ok = ok && !acked(d, other, speedSet(c.code), kT0);
        ok = ok && d.baud() == c.from && stored.empty();
        ok = ok && acked(d, c.from, speedSet(c.code), kT0);
        ok = ok && d.baud() == to && d.listeningBaud(kT0) == to;
        ok = ok && stored.size() == 1 && stored[0][0] == c.code;
        const std::optional<Bytes> record = d.answerAt(to, frame::buildFrame(600, 2, {}), kT0 + 1000);
        ok = ok && record && record->size() == 77 && (*record)[6] == c.code;
        for (std::int32_t speed : frame::kSpeeds) ok = ok && acked(d, speed, kProbe, kT0 + 2000) == (speed == to);
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "speed-set from %d baud to code %d not as expected\n", c.from, c.code);
        }
    }

    // A code above 10 gets no answer and leaves the device where it was.
    for (int code : {11, 12, 128, 255}) {
        sim::Device d(quietOptions(), kT0);
        bool storedAny = false;
        d.onConfigWritten([&storedAny](const sim::ConfigRecord&) { storedAny = true; });
        const bool ok = !acked(d, 14400, speedSet(code), kT0) && d.baud() == 14400 && !storedAny &&
                        acked(d, 14400, kProbe, kT0) && ask(d, 2, {}, kT0)[0] == 6;
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "speed code %d was not ignored\n", code);
        }
    }
}

// Power cycles, step by step: off for 500 ms (nothing heard), then 14400 baud for 3 s, where
// a speed-set is taken and ends the window, then the stored speed.
void testPowerCycle() {
    enum class Do { Probe, SpeedSet, PowerCycle };
    struct Step {
        int atMs;  // after the first power cycle
        Do what;
        std::int32_t lineBaud = 0;
        int code = 0;           // speed-set
        bool answered = false;
    };
    struct Case {
        const char* name;
        std::int32_t stored;
        std::vector<Step> steps;
        std::int32_t storedAfter;
    };
    const Case cases[] = {
        {"silent, then 14400, then the stored speed", 9600,
         {{-1, Do::Probe, 9600, 0, true}, {-1, Do::Probe, 14400, 0, false}, {0, Do::PowerCycle},
          {0, Do::Probe, 9600}, {0, Do::Probe, 14400}, {499, Do::Probe, 14400}, {499, Do::Probe, 9600},
          {499, Do::SpeedSet, 14400, 7}, {500, Do::Probe, 9600}, {500, Do::Probe, 14400, 0, true},
          {3499, Do::Probe, 14400, 0, true}, {3499, Do::Probe, 9600}, {3500, Do::Probe, 14400},
          {3500, Do::Probe, 9600, 0, true}},
         9600},
        {"speed-set in the window, kept through the next power cycle", 9600,
         {{0, Do::PowerCycle}, {1000, Do::SpeedSet, 9600, 7}, {1000, Do::SpeedSet, 14400, 7, true},
          {1000, Do::Probe, 14400}, {1000, Do::Probe, 19200, 0, true}, {5000, Do::Probe, 19200, 0, true},
          {5000, Do::Probe, 9600}, {6000, Do::PowerCycle}, {6600, Do::Probe, 14400, 0, true},
          {6600, Do::Probe, 19200}, {9500, Do::Probe, 19200, 0, true}, {9500, Do::Probe, 14400}},
         19200},
        {"speed-set to 14400 in the window", 2400,
         {{0, Do::PowerCycle}, {3400, Do::SpeedSet, 14400, 6, true}, {4000, Do::Probe, 14400, 0, true},
          {4000, Do::Probe, 2400}},
         14400},
        {"device at 14400", 14400,
         {{0, Do::PowerCycle}, {300, Do::Probe, 14400}, {600, Do::Probe, 14400, 0, true},
          {4000, Do::Probe, 14400, 0, true}},
         14400},
        {"power cycle while off starts again", 300,
         {{0, Do::PowerCycle}, {300, Do::PowerCycle}, {799, Do::Probe, 14400}, {800, Do::Probe, 14400, 0, true},
          {3799, Do::Probe, 14400, 0, true}, {3800, Do::Probe, 14400}, {3800, Do::Probe, 300, 0, true}},
         300},
    };
    const std::int64_t base = kT0 + 10 * kSec;
    for (const Case& c : cases) {
        sim::DeviceOptions o = quietOptions();
        o.baud = c.stored;
        sim::Device d(o, kT0);
        std::vector<sim::ConfigRecord> stored;
        d.onConfigWritten([&stored](const sim::ConfigRecord& r) { stored.push_back(r); });
        bool ok = true;
        int speedSets = 0;
        std::int64_t last = base;
        for (std::size_t i = 0; ok && i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            last = base + std::int64_t(step.atMs) * 1000;
            if (step.what == Do::PowerCycle) {
                d.powerCycle(last);
                continue;
            }
            const Bytes request = step.what == Do::Probe ? kProbe : speedSet(step.code);
            const bool answered = acked(d, step.lineBaud, request, last);
            if (answered && step.what == Do::SpeedSet) ++speedSets;
            ok = answered == step.answered;
            if (!ok) std::fprintf(stderr, "power cycle case '%s': step %zu (%d ms, %d baud) %s\n", c.name, i,
                                  step.atMs, step.lineBaud, answered ? "answered" : "not answered");
        }
        ok = ok && d.baud() == c.storedAfter && stored.size() == static_cast<std::size_t>(speedSets);
        for (const sim::ConfigRecord& r : stored) ok = ok && r[0] == stored.back()[0];
        ok = ok && ask(d, 2, {}, last)[0] == sim::speedCode(c.storedAfter);
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "power cycle case '%s' failed (stored %d baud)\n", c.name, d.baud());
        }
    }
}

// Which speed a device listens at after power-up with --config: byte 0 of the file, unless
// --baud is given or byte 0 is no speed code.
void testStoredSpeedRule() {
    struct Case {
        std::uint8_t byte0;
        std::int32_t commandLine;
        bool given;
        std::int32_t expected;
    };
    const Case cases[] = {
        {5, 14400, false, 9600},   {0, 14400, false, 300},   {10, 14400, false, 115200},
        {6, 300, false, 14400},    {11, 14400, false, 14400}, {255, 2400, false, 2400},
        {5, 14400, true, 14400},   {10, 300, true, 300},      {200, 57600, true, 57600},
    };
    for (const Case& c : cases) {
        sim::ConfigRecord r = sim::Device::builtInConfig();
        r[0] = c.byte0;
        const std::int32_t got = sim::powerUpSpeed(r, c.commandLine, c.given);
        if (got != c.expected) {
            ++gFailures;
            std::fprintf(stderr, "byte 0 = %u, --baud %d%s: %d baud, expected %d\n", c.byte0, c.commandLine,
                         c.given ? " given" : "", got, c.expected);
        }
    }
}

void testAssembler() {
    const Bytes a = frame::buildFrame(600, 1, {0});
    const Bytes b = frame::buildFrame(600, 15, {});
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes falseStart = {0xAA, 0x01, 0x02, 0x58, 0x00, 0x03};  // announces 3 bytes, bad sum follows
    Bytes broken = a;
    broken[6] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::size_t> cuts;  // chunk boundaries
        std::vector<Bytes> expect;
    };
    const Case cases[] = {
        {"whole", a, {}, {a}},
        {"byte by byte", a, {1, 2, 3, 4, 5, 6, 7, 8}, {a}},
        {"header split", a, {3, 6}, {a}},
        {"garbage first", cat({{0x00, 0x55, 0xFF, 0x13}, a}), {2}, {a}},
        {"two in one read", cat({a, b}), {}, {a, b}},
        {"false start before a frame", cat({falseStart, b}), {4}, {b}},
        {"bad checksum then a frame", cat({broken, a}), {5}, {a}},
        {"0xAA inside garbage", cat({{0xAA, 0xAA, 0x00}, a, {0x17}, b}), {1, 9}, {a, b}},
    };
    for (const Case& c : cases) {
        sim::RequestAssembler asmb;
        std::vector<sim::Request> got;
        std::size_t from = 0;
        std::vector<std::size_t> cuts = c.cuts;
        cuts.push_back(c.stream.size());
        std::int64_t t = kT0;
        for (std::size_t cut : cuts) {
            if (cut > from) asmb.feed(c.stream.data() + from, cut - from, t, got);
            from = cut;
            t += 1000;
        }
        bool same = got.size() == c.expect.size();
        for (std::size_t i = 0; same && i < got.size(); ++i) same = got[i].frame == c.expect[i];
        if (!same) {
            ++gFailures;
            std::fprintf(stderr, "assembler case '%s': got %zu frames\n", c.name, got.size());
        }
    }

    // The start time is that of the read holding the start byte.
    {
        sim::RequestAssembler asmb;
        std::vector<sim::Request> got;
        asmb.feed(a.data(), 2, kT0 + 5, got);
        asmb.feed(a.data() + 2, a.size() - 2, kT0 + 900, got);
        CHECK(got.size() == 1 && got[0].firstByteUs == kT0 + 5);
    }

    // A false start announcing a long frame holds the next request back until the line has
    // been quiet for the stale time.
    {
        sim::RequestAssembler asmb(100000);
        std::vector<sim::Request> got;
        const Bytes longStart = {0xAA, 0x01, 0x02, 0x58, 0x03, 0x45};
        asmb.feed(longStart.data(), longStart.size(), kT0, got);
        asmb.feed(b.data(), b.size(), kT0 + 1000, got);
        CHECK(got.empty());
        asmb.expire(kT0 + 50000, got);
        CHECK(got.empty());
        CHECK_EQ(asmb.staleDeadlineUs(), kT0 + 101000);
        asmb.expire(kT0 + 101000, got);
        CHECK(got.size() == 1 && got[0].frame == b);
        CHECK_EQ(asmb.staleDeadlineUs(), -1);
    }
}

void testConfigurationRecord() {
    sim::Device d(quietOptions(), kT0);
    const Bytes rec = ask(d, 2, {}, kT0);
    CHECK_EQ(rec.size(), 69);
    CHECK_EQ(rec[0], 6);  // 14400
    const Bytes s = status(d, kT0);
    CHECK_EQ(rec[5] & 0x2F, s[32]);
    CHECK_EQ(rec[32], s[33]);
    CHECK_EQ(rec[14], 205);
    CHECK_EQ(rec[15], 170);

    // Write a record: inputs 1 and 4 in use, types ТРЗ and ГАО, contact not in use.
    Bytes w(69);
    for (std::size_t i = 1; i < 69; ++i) w[i] = static_cast<std::uint8_t>(i * 7);
    w[0] = 0;
    w[5] = 0x09;
    w[32] = 0x83;
    w[14] = 200;
    w[15] = 150;
    for (int i = 0; i < 7; ++i) frame::putBe16(&w[18 + 2 * i], static_cast<std::uint16_t>(rec[18 + 2 * i] << 8 | rec[19 + 2 * i]));
    const Bytes ack = ask(d, 3, w, kT0);
    CHECK(ack == Bytes{0});
    const Bytes back = ask(d, 2, {}, kT0);
    CHECK_EQ(back[0], 6);
    CHECK(Bytes(back.begin() + 1, back.end()) == Bytes(w.begin() + 1, w.end()));
    const Bytes s2 = status(d, kT0);
    CHECK_EQ(s2[32], 0x09);
    CHECK_EQ(s2[33], 0x83);
    CHECK_EQ(be16(s2, 5), 218);   // input 1 in use
    CHECK_EQ(be16(s2, 7), 0);     // input 2 no longer
    CHECK_EQ(be16(s2, 11), 218);  // input 4 now in use

    // Coefficients alone: doubling the supply coefficient halves the supply reading.
    Bytes cal(15);
    cal[0] = 1;
    for (int i = 0; i < 7; ++i) {
        const std::uint16_t k = be16(back, 18 + 2 * i);
        frame::putBe16(&cal[1 + 2 * i], static_cast<std::uint16_t>(i == 0 ? 2 * k : k));
    }
    CHECK(ask(d, 3, cal, kT0) == Bytes{1});
    const Bytes back2 = ask(d, 2, {}, kT0);
    CHECK(Bytes(back2.begin() + 18, back2.begin() + 32) == Bytes(cal.begin() + 1, cal.end()));
    CHECK(Bytes(back2.begin() + 32, back2.end()) == Bytes(w.begin() + 32, w.end()));
    CHECK_EQ(be16(status(d, kT0), 2), 110);
}

// Ten calibration samples of a device, summed and divided by the reference voltage as the
// program does it.
std::array<long, 7> calibrate(sim::Device& d, int referenceVolts, std::int64_t now) {
    std::array<long, 7> sums{};
    for (int n = 0; n < 10; ++n) {
        const Bytes s = ask(d, 1, {4}, now + n * 1000);
        CHECK_EQ(s.size(), 15);
        CHECK_EQ(s[0], 4);
        if (s.size() != 15) return {};
        for (std::size_t ch = 0; ch < 7; ++ch) sums[ch] += be16(s, 1 + 2 * ch);
    }
    for (long& k : sums) k /= referenceVolts;
    return sums;
}

// Without noise every reading is round(V × gain); a calibration against V finds
// (10 × reading) / V, near ten times the gain, and once written the device reports the
// voltages applied to it. The built-in coefficients are those of a calibration against a
// multiple of 10 V.
void testCalibrationSamples() {
    const int references[] = {220, 37, 1000, 10};
    for (int volts : references) {
        sim::DeviceOptions o = quietOptions();
        o.referenceVolts = volts;
        sim::Device d(o, kT0);
        const Bytes builtIn = ask(d, 2, {}, kT0);
        bool exact = true;
        for (int n = 0; n < 3; ++n) {
            const Bytes s = ask(d, 1, {4}, kT0 + n * kSec);
            for (std::size_t ch = 0; ch < 7 && s.size() == 15; ++ch)
                exact = exact && be16(s, 1 + 2 * ch) == std::lround(volts * sim::kCalibrationGains[ch]);
        }
        if (!exact) {
            ++gFailures;
            std::fprintf(stderr, "calibration samples at %d V are not round(V x gain)\n", volts);
        }

        const std::array<long, 7> k = calibrate(d, volts, kT0 + 10 * kSec);
        Bytes cal(15);
        cal[0] = 1;
        for (std::size_t ch = 0; ch < 7; ++ch) {
            const long expected = 10 * std::lround(volts * sim::kCalibrationGains[ch]) / volts;
            CHECK_EQ(k[ch], expected);
            CHECK(std::abs(k[ch] - std::lround(10 * sim::kCalibrationGains[ch])) <= 1);
            if (volts % 10 == 0) CHECK_EQ(k[ch], be16(builtIn, 18 + 2 * ch));
            frame::putBe16(&cal[1 + 2 * ch], static_cast<std::uint16_t>(k[ch]));
        }
        CHECK(ask(d, 3, cal, kT0 + 11 * kSec) == Bytes{1});
        const Bytes s = status(d, kT0 + 11 * kSec);
        // Supply 220 V, input 1 closed (218 V), permission contact closed (220 V).
        CHECK(std::abs(be16(s, 2) - 220) <= 1);
        CHECK(std::abs(be16(s, 5) - 218) <= 1);
        CHECK(std::abs(be16(s, 15) - 220) <= 1);
    }

    // The gains keep every coefficient far inside 16 bits and apart from each other.
    for (std::size_t ch = 0; ch < 7; ++ch) {
        CHECK(sim::kCalibrationGains[ch] >= 40 && sim::kCalibrationGains[ch] <= 60);
        for (std::size_t other = 0; other < ch; ++other)
            CHECK(sim::kCalibrationGains[ch] != sim::kCalibrationGains[other]);
    }

    // With noise the readings wander by a few counts, the same way for the same seed, and the
    // calibration still comes out within a count of the noiseless one.
    auto samples = [](std::uint32_t seed) {
        sim::DeviceOptions o = quietOptions();
        o.noise = true;
        o.seed = seed;
        sim::Device d(o, kT0);
        Bytes all;
        for (int n = 0; n < 20; ++n) {
            const Bytes s = ask(d, 1, {4}, kT0);
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    };
    const Bytes a = samples(3), b = samples(3), c = samples(4);
    CHECK(a == b);
    CHECK(a != c);
    bool near = a.size() == 20 * 15;
    for (std::size_t at = 0; near && at < a.size(); at += 15)
        for (std::size_t ch = 0; ch < 7; ++ch)
            near = near && std::abs(be16(a, at + 1 + 2 * ch) - std::lround(220 * sim::kCalibrationGains[ch])) <= 3;
    CHECK(near);
    sim::DeviceOptions o = quietOptions();
    o.noise = true;
    sim::Device noisy(o, kT0);
    const std::array<long, 7> k = calibrate(noisy, 220, kT0);
    for (std::size_t ch = 0; ch < 7; ++ch) CHECK(std::abs(k[ch] - std::lround(10 * sim::kCalibrationGains[ch])) <= 1);
}

// ---------------------------------------------------------------------------------------
// The configuration file

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sim_model_test.XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
        else std::fprintf(stderr, "cannot create a temporary folder: %s\n", std::strerror(errno));
    }
    ~TempFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes recordBytes(const sim::ConfigRecord& r) { return Bytes(r.begin(), r.end()); }

// A record without its byte 0, which is the sub-command in a write and the speed in an answer.
Bytes afterByte0(const Bytes& record) { return record.empty() ? record : Bytes(record.begin() + 1, record.end()); }

// A record with `code` in byte 0, as the device keeps it with its stored speed's code.
Bytes withByte0(Bytes record, std::uint8_t code) {
    if (!record.empty()) record[0] = code;
    return record;
}

// A record unlike the built-in one: every byte changed, inputs 1 and 4 in use (types ТРЗ and
// ГАО), the contact not in use. Byte 0, the sub-command of the write, is 0.
Bytes otherRecord() {
    Bytes w(69);
    for (std::size_t i = 1; i < 69; ++i) w[i] = static_cast<std::uint8_t>(i * 7 + 3);
    w[5] = 0x09;
    w[32] = 0x83;
    return w;
}

// A device that keeps its record in a file the way tirma2-sim does with --config: loaded or
// created at power-up, saved on every write. `baud` as given by --baud, or the default.
struct FiledDevice {
    std::string error;
    sim::ConfigLoad load = sim::ConfigLoad::Failed;
    std::optional<sim::Device> device;

    explicit FiledDevice(const std::string& path, std::optional<std::int32_t> baud = std::nullopt) {
        sim::DeviceOptions o = quietOptions();
        if (baud) o.baud = *baud;
        load = sim::loadDeviceConfig(path, baud.has_value(), o, error);
        if (load == sim::ConfigLoad::Failed) return;
        device.emplace(o, kT0);
        device->onConfigWritten([path](const sim::ConfigRecord& r) {
            std::string e;
            CHECK(sim::saveConfig(path, r, e));
        });
    }
};

void testConfigFileRoundTrip() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    const Bytes builtIn = recordBytes(sim::Device::builtInConfig());

    // No file yet: the device starts from the built-in record and the file is made with it.
    {
        FiledDevice first(path);
        CHECK(first.load == sim::ConfigLoad::Created);
        CHECK(readFile(path) == builtIn);
        if (!first.device) return;
        sim::Device& d = *first.device;
        CHECK(afterByte0(ask(d, 2, {}, kT0)) == afterByte0(builtIn));

        // A configuration write is in the file by the time it is acknowledged, with the
        // stored speed's code in byte 0 ...
        const Bytes w = otherRecord();
        CHECK(ask(d, 3, w, kT0) == Bytes{0});
        CHECK(readFile(path) == withByte0(w, 6));
        // ... and so are coefficients, over the record written before.
        Bytes cal(15);
        cal[0] = 1;
        for (std::size_t i = 1; i < 15; ++i) cal[i] = static_cast<std::uint8_t>(0xF0 + i);
        CHECK(ask(d, 3, cal, kT0) == Bytes{1});
        Bytes expected = withByte0(w, 6);
        std::copy(cal.begin() + 1, cal.end(), expected.begin() + 18);
        CHECK(readFile(path) == expected);
        // Reading changes nothing in the file; no temporary file is left beside it.
        ask(d, 2, {}, kT0);
        CHECK(readFile(path) == expected);
        CHECK(dir.names() == std::vector<std::string>{"device.cfg"});
    }

    // The next power-up answers with what was written, at its own speed.
    {
        FiledDevice second(path);
        CHECK(second.load == sim::ConfigLoad::Loaded);
        if (!second.device) return;
        sim::Device& d = *second.device;
        Bytes expected = otherRecord();
        for (std::size_t i = 1; i < 15; ++i) expected[17 + i] = static_cast<std::uint8_t>(0xF0 + i);
        const Bytes rec = ask(d, 2, {}, kT0);
        CHECK_EQ(rec.size(), 69);
        CHECK_EQ(rec[0], 6);  // 14400
        CHECK(afterByte0(rec) == afterByte0(expected));
        const Bytes s = status(d, kT0);
        CHECK_EQ(s[32], 0x09);
        CHECK_EQ(s[33], 0x83);
    }

    // A file that holds a record read from a device loads all the same, and the device
    // listens at the speed named in its byte 0.
    Bytes dumped = otherRecord();
    dumped[0] = 10;
    writeFile(path, dumped);
    FiledDevice third(path);
    CHECK(third.load == sim::ConfigLoad::Loaded);
    if (third.device) {
        CHECK(ask(*third.device, 2, {}, kT0) == dumped);
        CHECK_EQ(third.device->listeningBaud(kT0), 115200);
    }
}

// The speed set over the line is in the file by the time it is acknowledged, and the next
// power-up listens there. --baud wins over the file for its run; the device's next store then
// keeps that speed.
void testStoredSpeedSurvivesRestart() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    const Bytes builtIn = recordBytes(sim::Device::builtInConfig());
    {
        FiledDevice first(path);
        CHECK(first.load == sim::ConfigLoad::Created);
        CHECK(readFile(path) == withByte0(builtIn, 6));
        if (!first.device) return;
        CHECK(acked(*first.device, 14400, speedSet(5), kT0));
        CHECK(readFile(path) == withByte0(builtIn, 5));
    }
    {
        FiledDevice second(path);
        if (!second.device) return;
        sim::Device& d = *second.device;
        CHECK_EQ(d.listeningBaud(kT0), 9600);
        CHECK(acked(d, 9600, kProbe, kT0));
        CHECK(!acked(d, 14400, kProbe, kT0));
        CHECK(d.answerAt(9600, frame::buildFrame(600, 2, {}), kT0) == frame::buildFrame(600, 2, withByte0(builtIn, 5), 0x01));
        // Back to the stored speed after a power cycle too.
        d.powerCycle(kT0);
        CHECK(acked(d, 9600, kProbe, kT0 + 3500 * 1000));
    }
    {
        FiledDevice third(path, 14400);
        if (!third.device) return;
        sim::Device& d = *third.device;
        CHECK_EQ(d.listeningBaud(kT0), 14400);
        CHECK_EQ(readFile(path)[0], 5);  // starting changes nothing in the file
        CHECK(acked(d, 14400, kProbe, kT0));
        CHECK(ask(d, 3, otherRecord(), kT0) == Bytes{0});
        CHECK(readFile(path) == withByte0(otherRecord(), 6));
    }
    FiledDevice fourth(path);
    if (fourth.device) CHECK_EQ(fourth.device->listeningBaud(kT0), 14400);

    // A new file made with --baud names that speed.
    const std::string other = dir / "other.cfg";
    FiledDevice made(other, 2400);
    CHECK(made.load == sim::ConfigLoad::Created);
    CHECK(readFile(other) == withByte0(builtIn, 3));
}

// Files that cannot hold a record are refused, named in the error, and left as they are.
void testConfigFileRefused() {
    TempFolder dir;
    struct Case {
        const char* name;
        std::optional<Bytes> contents;  // none: a folder of that name
    };
    const Case cases[] = {
        {"empty.cfg", Bytes{}},
        {"short.cfg", Bytes(68, 1)},
        {"long.cfg", Bytes(70, 1)},
        {"huge.cfg", Bytes(4096, 1)},
        {"folder.cfg", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        if (c.contents) writeFile(path, *c.contents);
        else std::filesystem::create_directory(path);
        sim::ConfigRecord record{};
        std::string error;
        const sim::ConfigLoad load = sim::loadOrCreateConfig(path, sim::Device::builtInConfig(), record, error);
        const bool unchanged = c.contents ? readFile(path) == *c.contents : std::filesystem::is_directory(path);
        if (load != sim::ConfigLoad::Failed || error.find(path) == std::string::npos || !unchanged) {
            ++gFailures;
            std::fprintf(stderr, "config file '%s' not refused as expected: %s\n", c.name, error.c_str());
        }
    }
    // A wrong size says which size.
    sim::ConfigRecord record{};
    std::string error;
    sim::loadOrCreateConfig(dir / "short.cfg", sim::Device::builtInConfig(), record, error);
    CHECK(error.find("68") != std::string::npos);

    // A file in a folder that does not exist cannot be made.
    error.clear();
    CHECK(sim::loadOrCreateConfig(dir / "missing/device.cfg", sim::Device::builtInConfig(), record, error) ==
          sim::ConfigLoad::Failed);
    CHECK(error.find(dir / "missing/device.cfg") != std::string::npos);
}

// ---------------------------------------------------------------------------------------
// tirma2-sim itself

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


// Fault lists, the rate and the answer log on the command line.
void testFaultOptions() {
    using K = sim::FaultKind;
    struct Case {
        std::vector<std::string> args;
        std::vector<K> kinds;
        int rate;
        int hangup;
        std::string log;
    };
    const Case cases[] = {
        {{"--fault", "corrupt,split,garbage,drop,stray", "--fault-rate", "10"},
         {K::Drop, K::Corrupt, K::Split, K::Garbage, K::Stray}, 10, -1, ""},
        {{"--fault=stray", "--fault", "split,hangup-after=5"}, {K::Split, K::Stray}, -1, 5, ""},
        {{"--fault", "silent", "--fault-rate=0", "--log-answers", "a b.log"}, {K::Drop}, 0, -1, "a b.log"},
        {{"--fault-rate", "100", "--log-answers=x"}, {}, 100, -1, "x"},
    };
    for (const Case& c : cases) {
        const sim::ParseResult r = sim::parseOptions(c.args);
        const sim::Faults& f = r.options.faults;
        if (!r.ok || f.kinds() != c.kinds || f.ratePercent != c.rate || f.hangupAfter != c.hangup ||
            r.options.answerLogPath != c.log) {
            ++gFailures;
            std::fprintf(stderr, "fault options not taken as expected: %s ... (%s)\n", c.args[0].c_str(),
                         r.error.c_str());
        }
    }
    const std::vector<std::string> bad[] = {
        {"--fault", "corrupt,"}, {"--fault", ",split"}, {"--fault", "split,,drop"}, {"--fault", "split,lag"},
        {"--fault", "stray;drop"}, {"--fault-rate", "101"}, {"--fault-rate", "-1"}, {"--fault-rate", "5%"},
        {"--fault-rate"}, {"--log-answers"}, {"--log-answers="},
    };
    for (const auto& args : bad) {
        const sim::ParseResult r = sim::parseOptions(args);
        const std::string option = args[0].substr(0, args[0].find('='));
        if (r.ok || r.error.find(option) == std::string::npos) {
            ++gFailures;
            std::fprintf(stderr, "bad fault options accepted: %s %s\n", args[0].c_str(),
                         args.size() > 1 ? args[1].c_str() : "");
        }
    }
}

std::vector<sim::FaultKind> hitKinds(const sim::AnswerFaults& a) {
    std::vector<sim::FaultKind> out;
    if (a.drop) out.push_back(sim::FaultKind::Drop);
    if (a.corrupt) out.push_back(sim::FaultKind::Corrupt);
    if (a.split) out.push_back(sim::FaultKind::Split);
    if (a.garbage) out.push_back(sim::FaultKind::Garbage);
    if (a.stray) out.push_back(sim::FaultKind::Stray);
    return out;
}

// Without a rate every fault given hits every answer; with one, that share of the answers
// gets exactly one of them, each about as often, the same for the same seed.
void testFaultPlan() {
    using K = sim::FaultKind;
    constexpr int kAnswers = 20000;
    struct Case {
        std::string faults;
        int rate;
        int minHitPerMille, maxHitPerMille;  // share of answers with a fault
    };
    const Case cases[] = {
        {"corrupt,split", -1, 1000, 1000},
        {"corrupt,split,garbage,drop,stray", 0, 0, 0},
        {"corrupt,split,garbage,drop,stray", 10, 90, 110},
        {"stray", 100, 1000, 1000},
        {"garbage,drop", 50, 480, 520},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--fault", c.faults};
        if (c.rate >= 0) args.insert(args.end(), {"--fault-rate", std::to_string(c.rate)});
        const sim::ParseResult r = sim::parseOptions(args);
        CHECK(r.ok);
        const std::vector<K> given = r.options.faults.kinds();
        sim::FaultPlan plan(r.options.faults, 7), again(r.options.faults, 7), other(r.options.faults, 8);
        int hits = 0;
        bool sameAgain = true, sameOther = true;
        std::vector<int> perKind(5, 0);
        for (int i = 0; i < kAnswers; ++i) {
            const sim::AnswerFaults a = plan.next();
            const std::vector<K> k = hitKinds(a);
            sameAgain = sameAgain && hitKinds(again.next()) == k;
            sameOther = sameOther && hitKinds(other.next()) == k;
            if (k.empty()) continue;
            ++hits;
            if (c.rate < 0) {
                CHECK(k == given);
            } else {
                CHECK_EQ(k.size(), 1);
                CHECK(std::find(given.begin(), given.end(), k[0]) != given.end());
                ++perKind[static_cast<int>(k[0])];
            }
        }
        const int perMille = static_cast<int>(1000LL * hits / kAnswers);
        if (perMille < c.minHitPerMille || perMille > c.maxHitPerMille) {
            ++gFailures;
            std::fprintf(stderr, "--fault %s rate %d: %d per mille of answers hit\n", c.faults.c_str(), c.rate, perMille);
        }
        CHECK(sameAgain);
        if (c.rate > 0 && c.rate < 100) CHECK(!sameOther);
        // Each fault given gets its share of the hits, within a quarter of it.
        if (c.rate > 0 && c.rate <= 100 && !given.empty()) {
            const double fair = double(hits) / double(given.size());
            for (K k : given) {
                const int n = perKind[static_cast<int>(k)];
                if (n < 0.75 * fair || n > 1.25 * fair) {
                    ++gFailures;
                    std::fprintf(stderr, "--fault %s: fault %d hit %d times of %d\n", c.faults.c_str(), int(k), n, hits);
                }
            }
        }
    }
}

// The log line of a status answer carries the values the program shows, decoded from the
// answer's bytes; other answers give none.
void testAnswerLogLine() {
    sim::Device d(quietOptions(), kT0);
    const std::optional<Bytes> answer = d.answer(frame::buildFrame(600, 1, {0}), kT0 + 2 * kSec);
    CHECK(answer.has_value());
    if (!answer) return;
    const Bytes& a = *answer;
    const std::uint8_t* st = a.data() + 6;
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "sent up=%u u1=%u u2=%u u3=%u u4=%u u5=%u u6=%u zs=%u time=09:05:09 date=01.02.26 worked=%u "
                  "starts=%u selfstarts=%u",
                  frame::be16(st + 2), frame::be16(st + 5), frame::be16(st + 7), frame::be16(st + 9),
                  frame::be16(st + 11), frame::be16(st + 13), frame::be16(st + 15), st[4], frame::be32(st + 25),
                  frame::be16(st + 29), st[31]);
    CHECK(sim::statusLogLine("sent", a) == expected);

    // Values put in by hand: every field from its own bytes, the clock-stopped bit ignored.
    Bytes data(34, 0);
    frame::putBe16(&data[2], 65535);
    data[4] = 201;
    for (int ch = 0; ch < 6; ++ch) frame::putBe16(&data[5 + 2 * ch], static_cast<std::uint16_t>(1000 * ch + 7));
    const Bytes clock = {0x80 | 0x59, 0x58, 0x23, 0x31, 0x12, 0x99};
    std::copy(clock.begin(), clock.end(), data.begin() + 17);
    data[25] = 0x01; data[26] = 0x02; data[27] = 0x03; data[28] = 0x04;
    frame::putBe16(&data[29], 4660);
    data[31] = 255;
    CHECK(sim::statusLogLine("corrupt", frame::buildFrame(600, 1, data, 0x01)) ==
          "corrupt up=65535 u1=7 u2=1007 u3=2007 u4=3007 u5=4007 u6=5007 zs=201 time=23:58:59 date=31.12.99 "
          "worked=16909060 starts=4660 selfstarts=255");

    Bytes calibration(15, 0);
    calibration[0] = 4;
    Bytes shortStatus(33, 0);
    for (const Bytes& other : {frame::buildFrame(600, 1, calibration, 0x01), frame::buildFrame(600, 1, shortStatus, 0x01),
                               frame::buildFrame(600, 2, Bytes(34, 0), 0x01), Bytes{}, Bytes(42, 0xAA)})
        CHECK(sim::statusLogLine("sent", other).empty());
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

// ---------------------------------------------------------------------------------------
// Event protocol

enum class SlotKind { Empty, Invalid, Valid };

struct Slot {
    Bytes raw;
    SlotKind kind = SlotKind::Empty;
    std::int64_t key = 0;  // valid records: seconds in the device calendar × 16 + intra-second count
};

std::int64_t secondOf(const Slot& s) { return s.key / 16; }
int countOf(const Slot& s) { return static_cast<int>(s.key % 16); }

// A record judged the way the program judges it: every field tens × 10 + units, and the
// whole a real calendar date and time of day. All zeros is an empty slot.
Slot decodeSlot(const Bytes& r) {
    Slot s;
    s.raw = r;
    if (r.size() != 11 || r == Bytes(11, 0)) return s;
    s.kind = SlotKind::Invalid;
    const sim::CivilTime t{2000 + sim::fromBcd(r[10], 0xFF), sim::fromBcd(r[9], 0x1F), sim::fromBcd(r[8], 0x3F),
                           sim::fromBcd(r[7], 0x3F), sim::fromBcd(r[6], 0x7F), sim::fromBcd(r[5], 0x7F)};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return s;
    if (!(sim::fromSeconds(sim::toSeconds(t)) == t)) return s;  // 30 February and the like
    s.kind = SlotKind::Valid;
    s.key = sim::toSeconds(t) * 16 + (r[4] & 0x0F);
    return s;
}

// The 40 slots as pages 0 and 1 carry them, slot 0 first.
std::vector<Slot> readProtocol(sim::Device& d, std::int64_t now) {
    std::vector<Slot> slots;
    for (std::uint8_t page = 0; page < 2; ++page) {
        const Bytes p = ask(d, 6, {page}, now);
        CHECK_EQ(p.size(), 221);
        CHECK_EQ(p.empty() ? -1 : p[0], page);
        for (std::size_t k = 0; k < 20; ++k)
            slots.push_back(p.size() == 221 ? decodeSlot(Bytes(p.begin() + 1 + 11 * k, p.begin() + 12 + 11 * k))
                                            : Slot{});
    }
    return slots;
}

// Where the time order of the valid records breaks, going round the ring from slot 0 back
// to slot 0: a ring written newest-over-oldest breaks exactly once, right after the newest.
std::vector<std::size_t> ringBreaks(const std::vector<Slot>& slots) {
    std::vector<std::size_t> valid, breaks;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].kind == SlotKind::Valid) valid.push_back(i);
    for (std::size_t n = 0; n < valid.size() && valid.size() > 1; ++n) {
        const std::size_t a = valid[n], b = valid[(n + 1) % valid.size()];
        if (slots[b].key < slots[a].key) breaks.push_back(a);
    }
    return breaks;
}

sim::Device::ConfigRecord configWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    sim::Device::ConfigRecord c = sim::Device::builtInConfig();
    for (const auto& [at, value] : bytes) c[at] = value;
    return c;
}

void testProtocolPages() {
    sim::Device d(quietOptions(), kT0);
    const auto& slots = d.events();
    for (std::uint8_t page : {0, 1}) {
        const Bytes p = ask(d, 6, {page}, kT0);
        CHECK_EQ(p.size(), 221);
        CHECK_EQ(p.empty() ? -1 : p[0], page);
        bool same = p.size() == 221;
        for (std::size_t k = 0; same && k < 20; ++k)
            same = std::equal(slots[page * 20u + k].begin(), slots[page * 20u + k].end(), p.begin() + 1 + 11 * k);
        if (!same) {
            ++gFailures;
            std::fprintf(stderr, "page %u does not carry slots %u..%u\n", page, page * 20u, page * 20u + 19);
        }
    }
    // The device has no further pages: the number comes back with 20 empty records.
    for (std::uint8_t page : {2, 5, 255}) {
        const Bytes p = ask(d, 6, {page}, kT0);
        CHECK(p.size() == 221 && p[0] == page && Bytes(p.begin() + 1, p.end()) == Bytes(220, 0));
    }
    // A page request carries exactly one data byte.
    CHECK(!d.answer(frame::buildFrame(600, 6, {}), kT0));
    CHECK(!d.answer(frame::buildFrame(600, 6, {0, 1}), kT0));
}

// What a device holds at power-up: events of its earlier life in ring order (so not in time
// order by slot), never-written slots, erased memory and a torn record; flags that agree with
// each other and with the configuration.
void testProtocolHistory() {
    struct Case {
        const char* name;
        sim::Device::ConfigRecord config;
        std::uint8_t inputsInUse;
    };
    const Case cases[] = {
        {"built-in, inputs 1-3", sim::Device::builtInConfig(), 0x07},
        {"inputs 2 and 4 (ГАО, ТРЗ)", configWith({{5, 0x2A}, {32, 0xC8}}), 0x0A},
    };
    for (const Case& c : cases) {
        sim::DeviceOptions o = quietOptions();
        o.config = c.config;
        sim::Device d(o, kT0);
        const std::vector<Slot> slots = readProtocol(d, kT0);
        if (slots.size() != 40) return;
        const std::int64_t start = sim::toSeconds(o.start);
        int valid = 0, empty = 0, erased = 0, torn = 0, other = 0;
        for (const Slot& s : slots) {
            if (s.kind == SlotKind::Valid) ++valid;
            else if (s.kind == SlotKind::Empty) ++empty;
            else if (s.raw == Bytes(11, 0xFF)) ++erased;
            else if (s.raw[9] == 0 && s.raw[10] == 0 && sim::fromBcd(s.raw[8], 0x3F) >= 1 && s.raw[7] != 0) ++torn;
            else ++other;
        }
        bool ok = valid >= 20 && empty >= 5 && erased == 1 && torn == 1 && other == 0;

        // Ring order: one break, not at the end of page 1, so the slots are not in time order.
        const std::vector<std::size_t> breaks = ringBreaks(slots);
        ok = ok && breaks.size() == 1 && breaks[0] != 39;

        // Going round the ring from the oldest: all before power-up, every key different;
        // events of the same second counted 0, 1, ...
        std::uint8_t inputsSeen = 0;
        bool sameSecond = false, trip = false, selfStart = false;
        const std::int64_t* previous = nullptr;
        for (std::size_t n = 1; ok && n <= 40; ++n) {
            const Slot& s = slots[(breaks[0] + n) % 40];
            if (s.kind != SlotKind::Valid) continue;
            const std::uint8_t b0 = s.raw[0], b1 = s.raw[1];
            const int volts = be16(s.raw, 2);
            ok = ok && secondOf(s) < start && (s.raw[4] & 0xF0) == 0 && (b0 & 0xFC) == 0;
            if (previous && *previous / 16 == secondOf(s)) {
                ok = ok && countOf(s) == *previous % 16 + 1;
                sameSecond = true;
            } else {
                ok = ok && countOf(s) == 0;
            }
            previous = &s.key;
            // Voltage flags from the voltage: normal from 205 V, critical below 170 V.
            ok = ok && volts > 100 && bool(b1 & 0x40) == (volts >= 205) && bool(b1 & 0x80) == (volts < 170);
            // A trip leaves the motor stopped, a self-start running.
            if (b0 & 1) ok = ok && !(b1 & 0x10);
            if (b0 & 2) ok = ok && (b1 & 0x10);
            trip = trip || (b0 & 1);
            selfStart = selfStart || (b0 & 2);
            inputsSeen |= b1 & 0x0F;
        }
        ok = ok && sameSecond && trip && selfStart && inputsSeen == c.inputsInUse;
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "protocol at power-up (%s): %d valid, %d empty, %d erased, %d torn, %d other, "
                                 "inputs seen %02X\n", c.name, valid, empty, erased, torn, other, inputsSeen);
            for (const Slot& s : slots) std::fprintf(stderr, "  %s\n", hex(s.raw).c_str());
        }
    }
}

// The cycle's changes go into the protocol with the device clock's time, in the slots after
// the newest one, only those the configuration asks to record (motor starts and stops always);
// nothing else in the protocol changes.
void testEventsFollowChanges() {
    struct Expected {
        int at;  // seconds after power-up
        std::uint8_t byte0, byte1;
        int volts;
        int count;
    };
    const std::vector<Expected> everything = {
        {3, 0, 0x70, 221, 0},  {11, 0, 0x71, 221, 0}, {11, 1, 0x61, 221, 1}, {15, 0, 0x60, 221, 0},
        {17, 0, 0x40, 221, 0}, {19, 0, 0x60, 221, 0}, {21, 0, 0x70, 221, 0}, {25, 0, 0x30, 195, 0},
        {27, 0, 0xB0, 160, 0}, {27, 1, 0xA0, 160, 1}, {29, 0, 0x60, 221, 0}, {32, 2, 0x70, 221, 0},
        {34, 0, 0x72, 221, 0}, {34, 1, 0x62, 221, 1}, {36, 0, 0x60, 221, 0}, {39, 0, 0x70, 221, 0},
    };
    const Bytes newYearsEve = {0x20, 0x58, 0x59, 0x23, 0x04, 0x31, 0x12, 0x31, 0};  // 31.12.31 23:59:58
    struct Case {
        const char* name;
        sim::Device::ConfigRecord config;
        Bytes clockSet;  // clock-set request at power-up, or none
        sim::CivilTime clock;  // the device clock at power-up
        std::vector<Expected> events;
    };
    const sim::CivilTime powerUp = quietOptions().start;
    const Case cases[] = {
        {"every change", sim::Device::builtInConfig(), {}, powerUp, everything},
        {"clock set to new year's eve", sim::Device::builtInConfig(), newYearsEve,
         sim::CivilTime{2031, 12, 31, 23, 59, 58}, everything},
        {"nothing chosen", configWith({{3, 0}, {4, 0}}), {}, powerUp,
         {{3, 0, 0x70, 221, 0}, {11, 1, 0x61, 221, 0}, {21, 0, 0x70, 221, 0}, {27, 1, 0xA0, 160, 0},
          {32, 2, 0x70, 221, 0}, {34, 1, 0x62, 221, 0}, {39, 0, 0x70, 221, 0}}},
        {"normal voltage running, input 1 stopped", configWith({{3, 0x40}, {4, 0x01}}), {}, powerUp,
         {{3, 0, 0x70, 221, 0}, {11, 1, 0x61, 221, 0}, {15, 0, 0x60, 221, 0}, {21, 0, 0x70, 221, 0},
          {25, 0, 0x30, 195, 0}, {27, 1, 0xA0, 160, 0}, {32, 2, 0x70, 221, 0}, {34, 1, 0x62, 221, 0},
          {39, 0, 0x70, 221, 0}}},
    };
    for (const Case& c : cases) {
        sim::DeviceOptions o = quietOptions(sim::Scenario::Cycle);
        o.config = c.config;
        sim::Device d(o, kT0);
        if (!c.clockSet.empty()) ask(d, 4, c.clockSet, kT0);
        const std::vector<Slot> before = readProtocol(d, kT0);
        const std::vector<std::size_t> breaks = ringBreaks(before);
        if (before.size() != 40 || breaks.size() != 1) {
            ++gFailures;
            std::fprintf(stderr, "events case '%s': protocol at power-up not a ring\n", c.name);
            continue;
        }
        const std::vector<Slot> after = readProtocol(d, kT0 + 40 * kSec + kSec / 2);
        if (after.size() != 40) continue;
        bool ok = true;
        const std::int64_t clock0 = sim::toSeconds(c.clock);
        for (std::size_t i = 0; ok && i < c.events.size(); ++i) {
            const Expected& e = c.events[i];
            const Slot& s = after[(breaks[0] + 1 + i) % 40];
            ok = s.kind == SlotKind::Valid && secondOf(s) == clock0 + e.at && countOf(s) == e.count &&
                 s.raw[0] == e.byte0 && s.raw[1] == e.byte1 && be16(s.raw, 2) == e.volts;
            if (!ok) std::fprintf(stderr, "events case '%s': event %zu (at %d s) is %s\n", c.name, i, e.at,
                                  hex(s.raw).c_str());
        }
        // Every other slot as it was.
        for (std::size_t k = c.events.size(); ok && k < 40; ++k) {
            const std::size_t slot = (breaks[0] + 1 + k) % 40;
            ok = after[slot].raw == before[slot].raw;
            if (!ok) std::fprintf(stderr, "events case '%s': slot %zu changed\n", c.name, slot);
        }
        if (!ok) ++gFailures;
    }
}

// Once the cycle has written more than 40 events, every slot holds one of them and the ring
// still breaks only once, after the newest: each event replaced the oldest.
void testProtocolWrapsRound() {
    sim::Device d(quietOptions(sim::Scenario::Cycle), kT0);
    const std::int64_t start = sim::toSeconds(quietOptions().start);
    for (int at : {150, 200, 251, 307, 400}) {
        const std::vector<Slot> slots = readProtocol(d, kT0 + at * kSec);
        bool ok = slots.size() == 40 && ringBreaks(slots).size() == 1;
        for (const Slot& s : slots) ok = ok && s.kind == SlotKind::Valid && secondOf(s) >= start + at - 200;
        for (const Slot& s : slots) ok = ok && secondOf(s) <= start + at;
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "protocol after %d s of cycling:\n", at);
            for (const Slot& s : slots) std::fprintf(stderr, "  %s\n", hex(s.raw).c_str());
        }
    }
}

// Request 8 zeroes the record and starts the accounting at the device clock, whatever the
// motor is doing; from then on time and starts count from zero, in the record and in the
// status alike.
void testOperatingRecordReset() {
    struct Check {
        double at;  // seconds after power-up
        std::uint32_t seconds;
        int starts, selfStarts;
    };
    struct Case {
        const char* name;
        sim::Scenario scenario;
        Bytes clockSet;   // clock-set request at power-up, or none
        int resetAt;      // seconds after power-up
        Bytes start;      // accounting start in the answer: s, m, h, day, month, year
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"motor standing", sim::Scenario::Static, {}, 65, {0x12, 0x06, 0x09, 0x01, 0x02, 0x26}, {{70, 0, 0, 0}}},
        // Running since 3 s: 5..11, 21..27, 32..34 s.
        {"motor running", sim::Scenario::Cycle, {}, 5, {0x12, 0x05, 0x09, 0x01, 0x02, 0x26},
         {{10.5, 5, 0, 0}, {22, 7, 1, 0}, {33.5, 13, 2, 1}, {41, 16, 3, 1}}},
        // A stopped clock gives its reading, without the stop bit.
        {"clock stopped", sim::Scenario::Cycle, {0x20, 0x80, 0x30, 0x12, 0x02, 0x15, 0x06, 0x26, 0}, 20,
         {0x00, 0x30, 0x12, 0x15, 0x06, 0x26}, {{22, 1, 1, 0}}},
    };
    for (const Case& c : cases) {
        sim::Device d(quietOptions(c.scenario), kT0);
        if (!c.clockSet.empty()) ask(d, 4, c.clockSet, kT0);
        const Bytes before = ask(d, 7, {}, kT0 + c.resetAt * kSec);
        CHECK(be32(before, 0) > 0 && be16(before, 4) > 0 && before[6] > 0);
        const Bytes r = ask(d, 8, {}, kT0 + c.resetAt * kSec);
        bool ok = r.size() == 13 && be32(r, 0) == 0 && be16(r, 4) == 0 && r[6] == 0 &&
                  Bytes(r.begin() + 7, r.end()) == c.start;
        ok = ok && ask(d, 7, {}, kT0 + c.resetAt * kSec) == r;
        for (const Check& k : c.checks) {
            const std::int64_t now = kT0 + static_cast<std::int64_t>(k.at * kSec);
            const Bytes rec = ask(d, 7, {}, now);
            const Bytes s = status(d, now);
            ok = ok && rec.size() == 13 && be32(rec, 0) == k.seconds && be16(rec, 4) == k.starts &&
                 rec[6] == k.selfStarts && Bytes(rec.begin() + 7, rec.end()) == c.start;
            ok = ok && s.size() == 34 && be32(s, 25) == k.seconds && be16(s, 29) == k.starts && s[31] == k.selfStarts;
            if (!ok) {
                std::fprintf(stderr, "reset case '%s' at %.1f s: record %s status %s\n", c.name, k.at,
                             hex(rec).c_str(), hex(s).c_str());
                break;
            }
        }
        if (!ok) ++gFailures;
    }
}

// The scripted cycle, seen through the status: starts, trips, contact, voltage, self-start.
// The operating-time record counts along with the status counters.
void testCycleScenario() {
    sim::Device d(quietOptions(sim::Scenario::Cycle), kT0);
    const Bytes first = status(d, kT0 + kSec);
    const std::uint32_t op0 = be32(first, 25);
    const std::uint16_t starts0 = be16(first, 29);
    const std::uint8_t self0 = first[31];
    struct Case {
        double at;            // seconds after start
        std::uint8_t flags;
        int volts;
        int startsAdded;
        int selfStartsAdded;
        int operatingAdded;   // seconds
    };
    const Case cases[] = {
        {1, 0x60, 221, 0, 0, 0},
        {5, 0x70, 221, 1, 0, 2},   // motor started at 3 s
        {12, 0x61, 221, 1, 0, 8},  // input 1 tripped at 11 s, relays dropped
        {16, 0x60, 221, 1, 0, 8},
        {18, 0x40, 221, 1, 0, 8},  // permission contact open
        {22, 0x70, 221, 2, 0, 9},
        {26, 0x30, 195, 2, 0, 13}, // below normal, above critical
        {28, 0xA0, 160, 2, 0, 14}, // critical: relays dropped at 27 s
        {30, 0x60, 221, 2, 0, 14},
        {33, 0x70, 221, 3, 1, 15}, // self-start 3 s after the voltage came back
        {35, 0x62, 221, 3, 1, 16}, // input 2 tripped at 34 s
        {37, 0x60, 221, 3, 1, 16}, // next round
        {41, 0x70, 221, 4, 1, 18},
    };
    for (const Case& c : cases) {
        const std::int64_t now = kT0 + static_cast<std::int64_t>(c.at * kSec);
        const Bytes s = status(d, now);
        const Bytes r = ask(d, 7, {}, now);
        const bool ok = s.size() == 34 && s[1] == c.flags && be16(s, 2) == c.volts &&
                        be16(s, 29) == starts0 + c.startsAdded && s[31] == self0 + c.selfStartsAdded &&
                        be32(s, 25) == op0 + c.operatingAdded && r.size() == 13 && be32(r, 0) == be32(s, 25) &&
                        be16(r, 4) == be16(s, 29) && r[6] == s[31];
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "cycle at %.0f s: status %s record %s\n", c.at, hex(s).c_str(), hex(r).c_str());
        }
    }
}

void testRandomScenario() {
    auto run = [](std::uint32_t seed) {
        sim::DeviceOptions o = quietOptions(sim::Scenario::Random);
        o.seed = seed;
        sim::Device d(o, kT0);
        Bytes flags;
        for (int t = 1; t <= 120; ++t) flags.push_back(status(d, kT0 + t * kSec)[1]);
        return flags;
    };
    const Bytes a = run(7), b = run(7), c = run(8);
    CHECK(a == b);
    CHECK(a != c);
    int changes = 0;
    for (std::size_t i = 1; i < a.size(); ++i) changes += a[i] != a[i - 1];
    CHECK(changes >= 10);
}

// Random bytes and random well-formed frames: nothing crashes, every answer is a whole frame.
void testNoiseStream() {
    std::mt19937 rng(12345);
    sim::DeviceOptions o = quietOptions(sim::Scenario::Random);
    o.noise = true;
    sim::Device d(o, kT0);
    sim::RequestAssembler asmb;
    std::int64_t t = kT0;
    int answered = 0;
    for (int round = 0; round < 20000; ++round) {
        Bytes chunk;
        if (rng() % 3 == 0) {
            const std::size_t sizes[] = {0, 0, 1, 1, 9, 15, 69, rng() % 80};
            Bytes data(sizes[rng() % 8]);
            for (auto& x : data) x = static_cast<std::uint8_t>(rng());
            if (!data.empty() && rng() % 2) data[0] = static_cast<std::uint8_t>(rng() % 6);
            chunk = frame::buildFrame(rng() % 4 ? 600 : static_cast<std::uint16_t>(rng()),
                                      static_cast<std::uint8_t>(rng() % 17), data);
        } else {
            chunk.resize(rng() % 40);
            for (auto& x : chunk) x = static_cast<std::uint8_t>(rng() % 5 ? rng() : 0xAA);
        }
        std::vector<sim::Request> got;
        t += rng() % 300000;
        asmb.feed(chunk.data(), chunk.size(), t, got);
        asmb.expire(t, got);
        for (const sim::Request& r : got) {
            const auto a = d.answer(r.frame, t);
            if (a) {
                ++answered;
                CHECK(frame::isWholeFrame(a->data(), a->size()));
                CHECK_EQ((*a)[4], r.frame[4]);
            }
        }
        if (d.baud() != 14400) ask(d, 0, {6}, t);
    }
    CHECK(answered > 100);
}

void testOptions() {
    struct Good {
        std::vector<std::string> args;
        int com, number, baud, delay;
        bool drop, corrupt, split, garbage;
        int hangup;
        sim::Scenario scenario;
        int reference;
        std::string config;
        bool baudGiven = false;
    };
    const Good good[] = {
        {{}, 1, 600, 14400, 0, false, false, false, false, -1, sim::Scenario::Cycle, 220, ""},
        {{"--com", "256", "--number", "0", "--baud", "300"}, 256, 0, 300, 0, false, false, false, false, -1,
         sim::Scenario::Cycle, 220, "", true},
        {{"--com=3", "--number=65535", "--baud=115200", "--delay=250"}, 3, 65535, 115200, 250, false, false,
         false, false, -1, sim::Scenario::Cycle, 220, "", true},
        {{"--baud", "14400", "--config", "dev.cfg"}, 1, 600, 14400, 0, false, false, false, false, -1,
         sim::Scenario::Cycle, 220, "dev.cfg", true},
        {{"--fault", "silent", "--fault=split", "--scenario", "static"}, 1, 600, 14400, 0, true, false, true,
         false, -1, sim::Scenario::Static, 220, ""},
        {{"--fault", "corrupt", "--fault", "garbage", "--fault", "hangup-after=3", "--scenario=random"}, 1, 600,
         14400, 0, false, true, false, true, 3, sim::Scenario::Random, 220, ""},
        {{"--reference", "1", "--config", "dev.cfg"}, 1, 600, 14400, 0, false, false, false, false, -1,
         sim::Scenario::Cycle, 1, "dev.cfg"},
        {{"--reference=1000", "--config=/tmp/a b/dev.cfg"}, 1, 600, 14400, 0, false, false, false, false, -1,
         sim::Scenario::Cycle, 1000, "/tmp/a b/dev.cfg"},
    };
    for (const Good& g : good) {
        const sim::ParseResult r = sim::parseOptions(g.args);
        const sim::Options& o = r.options;
        const bool ok = r.ok && o.com == g.com && o.device.number == g.number && o.device.baud == g.baud &&
                        o.delayMs == g.delay && o.faults.drop == g.drop && o.faults.corrupt == g.corrupt &&
                        o.faults.split == g.split && o.faults.garbage == g.garbage &&
                        o.faults.hangupAfter == g.hangup && o.device.scenario == g.scenario &&
                        o.device.referenceVolts == g.reference && o.configPath == g.config &&
                        o.baudGiven == g.baudGiven;
        if (!ok) {
            ++gFailures;
            std::fprintf(stderr, "options not taken as expected (%s)\n", r.error.c_str());
        }
    }
    const std::vector<std::string> bad[] = {
        {"--com", "0"},        {"--com", "257"},         {"--com"},           {"--com", "x1"},
        {"--number", "65536"}, {"--number", "-1"},       {"--baud", "14401"}, {"--baud", "0"},
        {"--delay", "60001"},  {"--scenario", "chaos"},  {"--fault", "lag"},  {"--fault", "hangup-after="},
        {"--fault", "hangup-after=0"}, {"--stats=1"},    {"--frobnicate"},    {"1"},
        {"--version-text", "12345678901234567"},         {"--version-text", "日本"},
        {"--reference", "0"},  {"--reference", "1001"},  {"--reference", "22.5"}, {"--reference=-5"},
        {"--reference"},       {"--config"},             {"--config="},
    };
    // Each error names the option it is about.
    for (const auto& args : bad) {
        const sim::ParseResult r = sim::parseOptions(args);
        const std::string option = args[0].substr(0, args[0].find('='));
        if (r.ok || r.error.find(option) == std::string::npos) {
            ++gFailures;
            std::fprintf(stderr, "bad options accepted: %s ...\n", args.empty() ? "" : args[0].c_str());
        }
    }
    const sim::ParseResult v = sim::parseOptions({"--version-text", "ТИРМА-2 v9"});
    CHECK(v.ok && v.options.device.versionText.size() == 16 && v.options.device.versionText[0] == 0xD2 &&
          v.options.device.versionText[10] == 0);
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
    testStatusLayout();
    testClockSetReadBack();
    testVersionAndPresence();
    testIgnoredFrames();
    testSpeedSet();
    testPowerCycle();
    testStoredSpeedRule();
    testAssembler();
    testConfigurationRecord();
    testConfigFileRoundTrip();
    testConfigFileRefused();
    testStoredSpeedSurvivesRestart();
    testSimulatorKeepsConfig();
    testSimulatorSpeedSet();
    testSimulatorPowerCycle();
    testSimulatorKeepsSpeed();
    testSimulatorRefusesToStart();
    testCalibrationSamples();
    testProtocolPages();
    testProtocolHistory();
    testEventsFollowChanges();
    testProtocolWrapsRound();
    testOperatingRecordReset();
    testCycleScenario();
    testRandomScenario();
    testNoiseStream();
    testOptions();
    testFaultOptions();
    testFaultPlan();
    testAnswerLogLine();
    testSimulatorFaultsAndAnswerLog();
    if (gFailures) {
        std::fprintf(stderr, "%d check(s) failed\n", gFailures);
        return 1;
    }
    std::puts("sim_model_test: all checks passed");
    return 0;
}
