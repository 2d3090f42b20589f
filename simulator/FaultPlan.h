#pragma once
// Which line faults hit each answer. Without a rate every fault given hits every answer;
// with a rate, that share of the answers is hit by one of the given faults, picked at
// random (seeded, so a run can be repeated).
#include <cstdint>
#include <random>
#include <vector>

namespace sim {

enum class FaultKind { Drop, Corrupt, Split, Garbage, Stray };

struct Faults {
    bool drop = false;      // read requests but never answer ("drop" and "silent")
    bool corrupt = false;   // answers carry a wrong checksum (with a rate: a byte of the
                            // answer changed, so the checksum no longer matches)
    bool split = false;     // an answer goes out in several writes a few ms apart
    bool garbage = false;   // junk bytes (never 0xAA) before the answer
    bool stray = false;     // a lone 0xAA before the answer
    int hangupAfter = -1;   // close the line and end after this many answers; -1 = never
    int storeDifferently = -1;  // a write stores this record byte (1..68) one higher than it
                                // was sent, as a failing memory cell would; -1 = never
    int ratePercent = -1;   // share of answers hit, 0..100; -1 = every answer, by every fault

    bool has(FaultKind kind) const;
    void set(FaultKind kind);
    // The per-answer faults given, in a fixed order.
    std::vector<FaultKind> kinds() const;
};

// The faults that hit one answer.
struct AnswerFaults {
    bool drop = false;
    bool corrupt = false;
    bool split = false;
    bool garbage = false;
    bool stray = false;
    bool any() const { return drop || corrupt || split || garbage || stray; }
};

class FaultPlan {
public:
    FaultPlan(const Faults& faults, std::uint32_t seed);
    // The faults for the next answer.
    AnswerFaults next();
    // Whether a corrupted answer gets a random byte changed rather than its last byte
    // raised by one (the fault as given alone, without a rate).
    bool randomCorruption() const { return faults_.ratePercent >= 0; }
    std::mt19937& random() { return rng_; }

private:
    Faults faults_;
    std::vector<FaultKind> kinds_;
    std::mt19937 rng_;
};

}  // namespace sim
