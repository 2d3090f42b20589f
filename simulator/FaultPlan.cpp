/*
 * Turns the five per-answer fault flags of Faults into FaultKind values and back, and decides,
 * answer by answer, which of them hit. FaultPlan::next() takes one of two paths. Without a rate it
 * copies every given flag. With a rate it draws a percentage from the plan's own generator and, on
 * a hit, picks exactly one kind from the fixed-order list that kinds() builds.
 */
#include "FaultPlan.h"

namespace sim {

// has() and set() switch over every enumerator. The trailing false is reached only for a value
// outside the enum.
bool Faults::has(FaultKind kind) const {
    switch (kind) {
    case FaultKind::Drop: return drop;
    case FaultKind::Corrupt: return corrupt;
    case FaultKind::Split: return split;
    case FaultKind::Garbage: return garbage;
    case FaultKind::Stray: return stray;
    }
    return false;
}

void Faults::set(FaultKind kind) {
    switch (kind) {
    case FaultKind::Drop: drop = true; break;
    case FaultKind::Corrupt: corrupt = true; break;
    case FaultKind::Split: split = true; break;
    case FaultKind::Garbage: garbage = true; break;
    case FaultKind::Stray: stray = true; break;
    }
}

std::vector<FaultKind> Faults::kinds() const {
    std::vector<FaultKind> out;
    // The order is fixed, so with the same flags and seed the index drawn in next() names the same
    // kind on every run.
    for (FaultKind k : {FaultKind::Drop, FaultKind::Corrupt, FaultKind::Split, FaultKind::Garbage, FaultKind::Stray})
        if (has(k)) out.push_back(k);
    return out;
}

// The fault stream has a generator of its own, so that adding faults to a run leaves the
// device's noise and scenario as they were.
FaultPlan::FaultPlan(const Faults& faults, std::uint32_t seed)
    : faults_(faults), kinds_(faults.kinds()), rng_(seed ^ 0x5EEDFA17u) {}

AnswerFaults FaultPlan::next() {
    AnswerFaults a;
    // A negative rate means every given fault hits every answer. No draw is made, so rng_ is not
    // advanced.
    if (faults_.ratePercent < 0) {
        a.drop = faults_.drop;
        a.corrupt = faults_.corrupt;
        a.split = faults_.split;
        a.garbage = faults_.garbage;
        a.stray = faults_.stray;
        return a;
    }
    // With no kinds given, no answer is hit and no number is drawn.
    if (kinds_.empty()) return a;
    std::uniform_int_distribution<int> percent(0, 99);
    // A draw of 0..99 hits when it is below the rate. Rate 25 hits draws 0..24, a quarter of the
    // answers; rate 0 never hits and rate 100 always does. The draw is consumed even on a miss.
    if (percent(rng_) >= faults_.ratePercent) return a;
    // Only one kind hits each chosen answer. With drop and split given, each takes about half of
    // the hits.
    std::uniform_int_distribution<std::size_t> pick(0, kinds_.size() - 1);
    switch (kinds_[pick(rng_)]) {
    case FaultKind::Drop: a.drop = true; break;
    case FaultKind::Corrupt: a.corrupt = true; break;
    case FaultKind::Split: a.split = true; break;
    case FaultKind::Garbage: a.garbage = true; break;
    case FaultKind::Stray: a.stray = true; break;
    }
    return a;
}

}  // namespace sim
