// The command line of tirma2-sim, the fault plan it makes of --fault and --fault-rate, and
// the lines of the answer log.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "Device.h"
#include "FaultPlan.h"
#include "SimOptions.h"

#include "SimCheck.h"

using namespace simcheck;

namespace {

// Fault lists, the rate and the answer log on the command line.
void testFaultOptions() {
    using K = sim::FaultKind;
    // Each case lists the kinds in the order kinds() must return them, not the order typed: the
    // first gives corrupt,split,garbage,drop,stray and expects Drop, Corrupt, Split, Garbage,
    // Stray. A rate or hangup of -1 stands for the option not being given.
    struct Case {
        std::vector<std::string> args;
        std::vector<K> kinds;
        int rate;
        int hangup;
        std::string log;
    };
    // The cases show that two --fault options merge into one list, that hangup-after=5 sets
    // hangupAfter rather than adding a kind, that silent is taken as Drop, that a path with a
    // space stays whole, and that a rate may come without any fault.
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
        // Any one field out of line counts a single failure and prints the first argument with the
        // parser's error text.
        if (!r.ok || f.kinds() != c.kinds || f.ratePercent != c.rate || f.hangupAfter != c.hangup ||
            r.options.answerLogPath != c.log) {
            ++gFailures;
            std::fprintf(stderr, "fault options not taken as expected: %s ... (%s)\n", c.args[0].c_str(),
                         r.error.c_str());
        }
    }
    // Rejected inputs: empty items from a leading, trailing or doubled comma, an unknown name, a
    // semicolon separator, a rate outside 0..100 or with a suffix, and an option with no value or
    // an empty value after '='.
    const std::vector<std::string> bad[] = {
        {"--fault", "corrupt,"}, {"--fault", ",split"}, {"--fault", "split,,drop"}, {"--fault", "split,lag"},
        {"--fault", "stray;drop"}, {"--fault-rate", "101"}, {"--fault-rate", "-1"}, {"--fault-rate", "5%"},
        {"--fault-rate"}, {"--log-answers"}, {"--log-answers="},
    };
    for (const auto& args : bad) {
        const sim::ParseResult r = sim::parseOptions(args);
        // The option name is the first argument up to '=', so "--log-answers=" is looked for as
        // "--log-answers", and the error text must contain it; with no '=' find gives npos and
        // substr keeps the whole argument.
        const std::string option = args[0].substr(0, args[0].find('='));
        if (r.ok || r.error.find(option) == std::string::npos) {
            ++gFailures;
            std::fprintf(stderr, "bad fault options accepted: %s %s\n", args[0].c_str(),
                         args.size() > 1 ? args[1].c_str() : "");
        }
    }
}

// store-differently=B names a record byte 1..68; it goes with the other faults, and alone
// it is no per-answer fault.
void testStoreDifferentlyOption() {
    // A byte of -1 means store-differently was not set.
    struct Case {
        std::vector<std::string> args;
        int byte;
        std::vector<sim::FaultKind> kinds;
    };
    // Both ends of 1..68 are accepted; the option can share a list with split or come in its own
    // --fault, and on its own it adds no kind.
    const Case cases[] = {
        {{"--fault", "store-differently=6"}, 6, {}},
        {{"--fault=split,store-differently=68"}, 68, {sim::FaultKind::Split}},
        {{"--fault", "store-differently=1", "--fault", "drop"}, 1, {sim::FaultKind::Drop}},
        {{"--fault", "corrupt"}, -1, {sim::FaultKind::Corrupt}},
    };
    for (const Case& c : cases) {
        const sim::ParseResult r = sim::parseOptions(c.args);
        if (!r.ok || r.options.faults.storeDifferently != c.byte || r.options.faults.kinds() != c.kinds) {
            ++gFailures;
            std::fprintf(stderr, "store-differently not taken as expected: %s (%s)\n", c.args.back().c_str(),
                         r.error.c_str());
        }
    }
    // 0 and 69 fall outside the range, and an empty value, a non-number and a missing '=' are all
    // refused; each error must name --fault.
    for (const char* bad : {"store-differently=0", "store-differently=69", "store-differently=", "store-differently=x",
                            "store-differently"}) {
        const sim::ParseResult r = sim::parseOptions({"--fault", bad});
        if (r.ok || r.error.find("--fault") == std::string::npos) {
            ++gFailures;
            std::fprintf(stderr, "bad store-differently accepted: %s\n", bad);
        }
    }
    // A plan with it hits no answer.
    sim::Faults f;
    // With only storeDifferently set, the first answer drawn from a plan seeded with 1 must carry
    // no per-answer fault.
    f.storeDifferently = 6;
    sim::FaultPlan plan(f, 1);
    CHECK(!plan.next().any());
}

// Turns the flags of one answer into kinds in the fixed order Drop, Corrupt, Split, Garbage,
// Stray, the same order kinds() gives, so the two vectors can be compared with ==.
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
    // With 20000 answers a 10% rate gives about 2000 hits, so the 90..110 per mille band allows
    // about a tenth either way.
    constexpr int kAnswers = 20000;
    struct Case {
        std::string faults;
        int rate;
        int minHitPerMille, maxHitPerMille;  // share of answers with a fault
    };
    // A rate of -1 means no --fault-rate, so every answer is hit (1000 per mille); rate 0 hits
    // none and rate 100 hits all.
    const Case cases[] = {
        {"corrupt,split", -1, 1000, 1000},
        {"corrupt,split,garbage,drop,stray", 0, 0, 0},
        {"corrupt,split,garbage,drop,stray", 10, 90, 110},
        {"stray", 100, 1000, 1000},
        {"garbage,drop", 50, 480, 520},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--fault", c.faults};
        // --fault-rate is added only when the case has a rate of 0 or more.
        if (c.rate >= 0) args.insert(args.end(), {"--fault-rate", std::to_string(c.rate)});
        const sim::ParseResult r = sim::parseOptions(args);
        CHECK(r.ok);
        const std::vector<K> given = r.options.faults.kinds();
        // Two plans with seed 7 must give the same sequence answer for answer; the plan with seed
        // 8 is compared to see whether the seed changes it.
        sim::FaultPlan plan(r.options.faults, 7), again(r.options.faults, 7), other(r.options.faults, 8);
        int hits = 0;
        bool sameAgain = true, sameOther = true;
        std::vector<int> perKind(5, 0);
        for (int i = 0; i < kAnswers; ++i) {
            const sim::AnswerFaults a = plan.next();
            const std::vector<K> k = hitKinds(a);
            sameAgain = sameAgain && hitKinds(again.next()) == k;
            sameOther = sameOther && hitKinds(other.next()) == k;
            // Answers with no fault take part only in the seed comparisons above.
            if (k.empty()) continue;
            ++hits;
            // Without a rate an answer must carry every given kind together; with a rate it
            // carries exactly one of them.
            if (c.rate < 0) {
                CHECK(k == given);
            } else {
                CHECK_EQ(k.size(), 1);
                CHECK(std::find(given.begin(), given.end(), k[0]) != given.end());
                // Single hits are counted under the kind's integer value.
                ++perKind[static_cast<int>(k[0])];
            }
        }
        // Per mille is truncated: 2013 hits of 20000 give 2013000 / 20000 = 100.
        const int perMille = static_cast<int>(1000LL * hits / kAnswers);
        if (perMille < c.minHitPerMille || perMille > c.maxHitPerMille) {
            ++gFailures;
            std::fprintf(stderr, "--fault %s rate %d: %d per mille of answers hit\n", c.faults.c_str(), c.rate, perMille);
        }
        CHECK(sameAgain);
        // At rate 0 no answer is hit and at rate 100 every one is, so only rates strictly between
        // must differ with another seed.
        if (c.rate > 0 && c.rate < 100) CHECK(!sameOther);
        // Each fault given gets its share of the hits, within a quarter of it.
        if (c.rate > 0 && c.rate <= 100 && !given.empty()) {
            // For garbage,drop at rate 50, about 10000 hits give a fair share of 5000, and each
            // kind must land in 3750..6250.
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
    // A device built with quiet options is asked at kT0 plus two seconds to answer buildFrame(600,
    // 1, {0}); the test stops early if no answer comes.
    sim::Device d(quietOptions(), kT0);
    const std::optional<Bytes> answer = d.answer(frame::buildFrame(600, 1, {0}), kT0 + 2 * kSec);
    CHECK(answer.has_value());
    if (!answer) return;
    const Bytes& a = *answer;
    // Status data starts 6 bytes into the answer: up at offset 2, zs at 4, six 16-bit channels
    // from 5, worked as 32 bits at 25, starts at 29 and selfstarts at 31. The time and date are
    // expected as fixed text.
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
    // 65535 checks that the 16-bit field is printed unsigned.
    frame::putBe16(&data[2], 65535);
    data[4] = 201;
    // Channel ch holds 1000 * ch + 7, so u1..u6 read 7, 1007 ... 5007.
    for (int ch = 0; ch < 6; ++ch) frame::putBe16(&data[5 + 2 * ch], static_cast<std::uint16_t>(1000 * ch + 7));
    // Per the expected line, 0x80 | 0x59, 0x58, 0x23 read as 59 seconds, 58 minutes and 23 hours
    // once the top bit is dropped, giving 23:58:59; 0x31, 0x12, 0x99 give 31.12.99.
    const Bytes clock = {0x80 | 0x59, 0x58, 0x23, 0x31, 0x12, 0x99};
    std::copy(clock.begin(), clock.end(), data.begin() + 17);
    // These four bytes read big-endian are 0x01020304 = 16909060.
    data[25] = 0x01; data[26] = 0x02; data[27] = 0x03; data[28] = 0x04;
    frame::putBe16(&data[29], 4660);
    data[31] = 255;
    // The prefix word "corrupt" is printed as given, ahead of the decoded fields.
    CHECK(sim::statusLogLine("corrupt", frame::buildFrame(600, 1, data, 0x01)) ==
          "corrupt up=65535 u1=7 u2=1007 u3=2007 u4=3007 u5=4007 u6=5007 zs=201 time=23:58:59 date=31.12.99 "
          "worked=16909060 starts=4660 selfstarts=255");

    // Each of these must yield an empty line: 15 bytes starting with 4, status data one byte short
    // at 33, command 2, an empty buffer, and 42 bytes of 0xAA.
    Bytes calibration(15, 0);
    calibration[0] = 4;
    Bytes shortStatus(33, 0);
    for (const Bytes& other : {frame::buildFrame(600, 1, calibration, 0x01), frame::buildFrame(600, 1, shortStatus, 0x01),
                               frame::buildFrame(600, 2, Bytes(34, 0), 0x01), Bytes{}, Bytes(42, 0xAA)})
        CHECK(sim::statusLogLine("sent", other).empty());
}

void testOptions() {
    // baudGiven defaults to false, so only cases that name --baud set it.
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
    // The empty first case fixes the defaults: com 1, number 600, baud 14400, delay 0, Cycle and
    // reference 220. Giving --baud 14400 still sets baudGiven, although the value equals the
    // default.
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
        // Every field is folded into one flag, so a wrong case counts one failure with the
        // parser's error.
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
    // These cover the bounds com 1..256, number 0..65535 and reference 1..1000 as a whole number,
    // a baud of 14401 or 0, a delay over 60000, an unknown scenario or fault, hangup-after empty
    // or 0, unknown options, a bare positional "1" and two refused version texts.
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
            // The empty check guards the print only; none of the listed cases is empty.
            std::fprintf(stderr, "bad options accepted: %s ...\n", args.empty() ? "" : args[0].c_str());
        }
    }
    // The ten-character text is stored as 16 bytes, one byte per character: the first letter
    // becomes 0xD2, and index 10, just past the text, is a zero pad.
    const sim::ParseResult v = sim::parseOptions({"--version-text", "ТИРМА-2 v9"});
    CHECK(v.ok && v.options.device.versionText.size() == 16 && v.options.device.versionText[0] == 0xD2 &&
          v.options.device.versionText[10] == 0);
}

}  // namespace

// The process exit status is whatever finish returns once all five tests have run.
int main() {
    testOptions();
    testFaultOptions();
    testStoreDifferentlyOption();
    testFaultPlan();
    testAnswerLogLine();
    return finish("sim_options_test");
}
