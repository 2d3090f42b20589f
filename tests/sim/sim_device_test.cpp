// The simulated device on its own, request by request at given times: status, clock,
// version and presence, frames it ignores, speed-set and power cycle, configuration record,
// calibration samples, event protocol, operating-time record and the scenarios.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Device.h"
#include "RequestAssembler.h"
#include "SimClock.h"
#include "SimOptions.h"

#include "SimCheck.h"

using namespace simcheck;

namespace {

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

// A device whose memory stores one record byte differently: every write that carries that
// byte stores it one higher (wrapping at 256) and is acknowledged as usual; the other bytes,
// and writes that do not carry it, are stored as sent.
void testStoreDifferently() {
    struct Case {
        const char* name;
        int faultByte;
        std::uint8_t sent;       // the value written at the fault byte
        bool coefficientWrite;   // sub-command 1 (bytes 18..31) instead of the whole record
        int expectAt;            // the byte that reads back changed, or -1
        std::uint8_t expect;
    };
    const Case cases[] = {
        {"delay of input 1", 6, 12, false, 6, 13},
        {"last byte (Te)", 68, 3, false, 68, 4},
        {"wraps round", 1, 0xFF, false, 1, 0x00},
        {"a coefficient written alone", 20, 0x44, true, 20, 0x45},
        {"not carried by a coefficient write", 6, 0, true, -1, 0},
    };
    for (const Case& c : cases) {
        sim::Device d(quietOptions(), kT0);
        d.storeDifferently(c.faultByte);
        const Bytes before = ask(d, 2, {}, kT0);
        Bytes w;
        std::size_t first = 1;
        if (c.coefficientWrite) {
            w = Bytes(before.begin() + 17, before.begin() + 32);
            w[0] = 1;
            first = 18;
        } else {
            w = before;
            w[0] = 0;
        }
        if (c.expectAt >= 0) w[std::size_t(c.expectAt) - first + 1] = c.sent;
        const Bytes ack = ask(d, 3, w, kT0);
        CHECK(ack == Bytes{w[0]});
        const Bytes back = ask(d, 2, {}, kT0);
        CHECK_EQ(back.size(), 69);
        if (back.size() != 69) continue;
        for (std::size_t i = 1; i < 69; ++i) {
            std::uint8_t expected = before[i];
            if (i >= first && i < first + w.size() - 1) expected = w[i - first + 1];
            if (int(i) == c.expectAt) expected = c.expect;
            if (back[i] != expected) {
                ++gFailures;
                std::fprintf(stderr, "store-differently case '%s': byte %zu reads %d, expected %d\n", c.name, i,
                             back[i], expected);
            }
        }
    }
    // Without the fault the same write reads back as sent.
    sim::Device d(quietOptions(), kT0);
    Bytes w = ask(d, 2, {}, kT0);
    w[0] = 0;
    w[6] = 12;
    CHECK(ask(d, 3, w, kT0) == Bytes{0});
    const Bytes back = ask(d, 2, {}, kT0);
    CHECK(Bytes(back.begin() + 1, back.end()) == Bytes(w.begin() + 1, w.end()));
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

}  // namespace

int main() {
    testStatusLayout();
    testClockSetReadBack();
    testVersionAndPresence();
    testIgnoredFrames();
    testSpeedSet();
    testPowerCycle();
    testConfigurationRecord();
    testStoreDifferently();
    testCalibrationSamples();
    testProtocolPages();
    testProtocolHistory();
    testEventsFollowChanges();
    testProtocolWrapsRound();
    testOperatingRecordReset();
    testCycleScenario();
    testRandomScenario();
    testNoiseStream();
    return finish("sim_device_test");
}
