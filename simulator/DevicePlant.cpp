// The plant the device watches and the scenarios that drive it: the scripted cycle, the
// random changes, self-starts, the motor and its operating time, and every change written
// into the event protocol, including the earlier life the protocol holds at power-up.
#include "Device.h"

#include <algorithm>
#include <limits>
#include <random>

#include "DeviceInternals.h"

namespace sim {

using namespace deviceparts;

namespace {

constexpr std::uint8_t kEventTrip = 0x01;       // relays dropped by the device's own protection
constexpr std::uint8_t kEventSelfStart = 0x02;

CivilTime secondsBefore(const CivilTime& start, std::int64_t seconds) {
    return fromSeconds(toSeconds(start) - seconds);
}

}  // namespace

void Device::runUntil(std::int64_t nowUs) {
    // One round of the cycle scenario. A self-start comes on its own, after the voltage
    // has recovered (delay from configuration byte 16).
    static const Step kCycle[] = {
        {0, Action::RecoverAll, 0},
        {0, Action::ContactClose, 0},
        {0, Action::Volts, 221},
        {3000, Action::Start, 0},
        {11000, Action::Trip, 0},
        {15000, Action::Recover, 0},
        {17000, Action::ContactOpen, 0},
        {19000, Action::ContactClose, 0},
        {21000, Action::Start, 0},
        {25000, Action::Volts, 195},
        {27000, Action::Volts, 160},
        {29000, Action::Volts, 221},
        {34000, Action::Trip, 1},
    };
    constexpr std::size_t kCycleSteps = sizeof kCycle / sizeof kCycle[0];
    enum class Source { None, SelfStart, Cycle, Random };

    for (;;) {
        std::int64_t next = std::numeric_limits<std::int64_t>::max();
        Source source = Source::None;
        if (selfStartAtUs_ >= 0) {
            next = selfStartAtUs_;
            source = Source::SelfStart;
        }
        if (scenario_ == Scenario::Cycle) {
            const std::int64_t t = cycleBaseUs_ + kCycle[cycleIndex_].atMs * 1000;
            if (t < next) {
                next = t;
                source = Source::Cycle;
            }
        }
        if (scenario_ == Scenario::Random && randomNextUs_ < next) {
            next = randomNextUs_;
            source = Source::Random;
        }
        if (source == Source::None || next > nowUs) break;

        accumulate(next);
        const CivilTime when = clock_.now(next);
        switch (source) {
        case Source::SelfStart:
            selfStartAtUs_ = -1;
            act(Action::SelfStart, 0, when, next);
            break;
        case Source::Cycle:
            act(kCycle[cycleIndex_].action, kCycle[cycleIndex_].arg, when, next);
            if (++cycleIndex_ == kCycleSteps) {
                cycleIndex_ = 0;
                cycleBaseUs_ += kCyclePeriodUs;
            }
            break;
        case Source::Random:
            randomAction(when, next);
            randomNextUs_ = nextRandomStepUs(next);
            break;
        case Source::None:
            break;
        }
    }
    accumulate(nowUs);
}

void Device::accumulate(std::int64_t atUs) {
    if (atUs <= accumulatedToUs_) return;
    if (motor_) operatingUs_ += atUs - accumulatedToUs_;
    accumulatedToUs_ = atUs;
}

std::int64_t Device::nextRandomStepUs(std::int64_t fromUs) {
    std::uniform_int_distribution<int> ms(1500, 5000);
    return fromUs + std::int64_t(ms(scenarioRng_)) * 1000;
}

void Device::randomAction(const CivilTime& when, std::int64_t atUs) {
    std::uniform_int_distribution<int> pick(0, 8);
    std::uniform_int_distribution<int> input(0, 3);
    switch (pick(scenarioRng_)) {
    case 0:
    case 1: act(Action::Start, 0, when, atUs); break;
    case 2: act(Action::Stop, 0, when, atUs); break;
    case 3: act(Action::Trip, input(scenarioRng_), when, atUs); break;
    case 4: act(Action::RecoverAll, 0, when, atUs); break;
    case 5: act(contact_ ? Action::ContactOpen : Action::ContactClose, 0, when, atUs); break;
    case 6: act(Action::Volts, 195, when, atUs); break;
    case 7: act(Action::Volts, 163, when, atUs); break;
    default: act(Action::Volts, 221, when, atUs); break;
    }
}

// Applies one change of the inputs or the supply and its consequences. `atUs` is the
// monotonic time of a live change, or -1 for the history written at power-up.
void Device::act(Action action, int arg, const CivilTime& when, std::int64_t atUs) {
    const std::uint8_t inUse = config_[5] & 0x0F;
    switch (action) {
    case Action::Start:
        if (!motor_ && (inputs_ & inUse) == 0 && (flagsFor(volts_) & kNormalBit)) setMotor(true, 0, when);
        break;
    case Action::Stop:
        if (motor_) setMotor(false, 0, when);
        selfStartPending_ = false;
        break;
    case Action::Trip: {
        const std::uint8_t bit = inputBit(arg);
        if (!bit || (inputs_ & bit)) break;
        inputs_ |= bit;
        logChange(bit, when);
        if (motor_) setMotor(false, kEventTrip, when);
        selfStartPending_ = false;
        break;
    }
    case Action::Recover: {
        const std::uint8_t bit = inputBit(arg);
        if (!bit || !(inputs_ & bit)) break;
        inputs_ &= static_cast<std::uint8_t>(~bit);
        logChange(bit, when);
        break;
    }
    case Action::RecoverAll:
        if (inputs_ == 0) break;
        {
            const std::uint8_t changed = inputs_;
            inputs_ = 0;
            logChange(changed, when);
        }
        break;
    case Action::ContactOpen:
    case Action::ContactClose: {
        const bool closed = action == Action::ContactClose;
        if (contact_ == closed) break;
        contact_ = closed;
        logChange(kContactBit, when);
        break;
    }
    case Action::Volts: {
        const std::uint8_t before = flagsFor(volts_) & (kNormalBit | kCriticalBit);
        volts_ = arg;
        const std::uint8_t after = flagsFor(volts_) & (kNormalBit | kCriticalBit);
        if (before != after) logChange(static_cast<std::uint8_t>(before ^ after), when);
        if ((after & kCriticalBit) && motor_) {
            setMotor(false, kEventTrip, when);
            selfStartPending_ = (config_[2] & 0x80) != 0;
        }
        if ((after & kNormalBit) && selfStartPending_) {
            selfStartPending_ = false;
            if (atUs >= 0) selfStartAtUs_ = atUs + std::int64_t(config_[16]) * 1000000;
        }
        break;
    }
    case Action::SelfStart:
        if (!motor_ && (flagsFor(volts_) & kNormalBit)) {
            ++selfStarts_;
            setMotor(true, kEventSelfStart, when);
        }
        break;
    }
}

void Device::setMotor(bool on, std::uint8_t eventByte0, const CivilTime& when) {
    motor_ = on;
    if (on) ++motorStarts_;
    logEvent(eventByte0, when);
}

// Input, contact and voltage changes go into the protocol when the configuration asks for
// them (byte 3 while the motor runs, byte 4 while it stands).
void Device::logChange(std::uint8_t bits, const CivilTime& when) {
    const std::uint8_t mask = motor_ ? config_[3] : config_[4];
    if (mask & bits) logEvent(0, when);
}

void Device::logEvent(std::uint8_t byte0, const CivilTime& when) {
    const std::int64_t second = toSeconds(when);
    if (second == lastEventSecond_) {
        intraSecond_ = static_cast<std::uint8_t>(std::min(intraSecond_ + 1, 15));
    } else {
        intraSecond_ = 0;
        lastEventSecond_ = second;
    }
    EventSlot e{};
    e[0] = byte0;
    e[1] = flagsFor(volts_);
    frame::putBe16(&e[2], static_cast<std::uint16_t>(volts_));
    e[4] = intraSecond_;
    e[5] = toBcd(when.second);
    e[6] = toBcd(when.minute);
    e[7] = toBcd(when.hour);
    e[8] = toBcd(when.day);
    e[9] = toBcd(when.month);
    e[10] = toBcd(when.year % 100);
    storeSlot(e);
}

void Device::storeSlot(const EventSlot& slot) {
    events_[nextSlot_] = slot;
    nextSlot_ = (nextSlot_ + 1) % kEventSlots;
}

// Earlier life of the device, written into the event protocol at power-up. With the built-in
// configuration that is 27 events and one torn record in slots 30..39 and 0..17, so the ring
// wraps inside the pages and the newest events sit in page 0; slots 18..28 were never
// written (all zeros). A configuration that records fewer changes leaves more of them empty.
// Slot 29 reads all ones, as erased memory does. Trips name the first, second, third input
// in use, so they land on inputs the configuration has.
void Device::fillHistory(const CivilTime& s) {
    struct Past {
        CivilTime when;
        Action action;
        int arg;
        bool supplyLostAfter = false;  // switched off a few seconds later, see below
    };
    const Past past[] = {
        {dayOffset(s, 5, 7, 58, 10), Action::Start, 0},
        {dayOffset(s, 5, 12, 30, 41), Action::Trip, 0},
        {dayOffset(s, 5, 12, 35, 0), Action::Recover, 0},
        {dayOffset(s, 4, 8, 2, 5), Action::Start, 0},
        {dayOffset(s, 4, 16, 44, 19), Action::Volts, 196},
        {dayOffset(s, 4, 16, 44, 52), Action::Volts, 161},
        {dayOffset(s, 4, 16, 45, 30), Action::Volts, 220},
        {dayOffset(s, 4, 16, 45, 33), Action::SelfStart, 0},
        {dayOffset(s, 3, 17, 0, 0), Action::Stop, 0, true},
        {dayOffset(s, 2, 7, 45, 12), Action::Start, 0},
        {dayOffset(s, 2, 11, 20, 33), Action::ContactOpen, 0},
        {dayOffset(s, 2, 11, 21, 3), Action::ContactClose, 0},
        {dayOffset(s, 2, 13, 5, 9), Action::Trip, 2},
        {dayOffset(s, 2, 13, 10, 0), Action::Recover, 2},
        {dayOffset(s, 1, 8, 0, 0), Action::Start, 0},
        {dayOffset(s, 1, 10, 15, 45), Action::Trip, 1},
        {dayOffset(s, 1, 10, 16, 30), Action::Recover, 1},
        {dayOffset(s, 1, 10, 17, 2), Action::Start, 0},
        {secondsBefore(s, 7200), Action::Volts, 165},
        {secondsBefore(s, 7150), Action::Volts, 221},
        {secondsBefore(s, 7147), Action::SelfStart, 0},
        {secondsBefore(s, 1200), Action::Stop, 0},
    };
    nextSlot_ = 30;
    for (const Past& p : past) {
        act(p.action, p.arg, p.when, -1);
        if (!p.supplyLostAfter) continue;
        // The supply was switched off while the device was recording the voltage loss: the
        // record got its flags, voltage, time and day, but not its month and year.
        const CivilTime cut = fromSeconds(toSeconds(p.when) + 4);
        EventSlot torn{};
        torn[1] = kContactBit | kCriticalBit;
        frame::putBe16(&torn[2], 96);
        torn[5] = toBcd(cut.second);
        torn[6] = toBcd(cut.minute);
        torn[7] = toBcd(cut.hour);
        torn[8] = toBcd(cut.day);
        storeSlot(torn);
    }
    EventSlot erased;
    erased.fill(0xFF);
    events_[29] = erased;
}

// The input a scenario step means by `k`: the k-th of the inputs in use, counting round, so
// that trips hit inputs the configuration has. 0 when no input is in use.
std::uint8_t Device::inputBit(int k) const {
    const std::uint8_t inUse = config_[5] & 0x0F;
    int count = 0;
    for (int i = 0; i < 4; ++i) count += (inUse >> i) & 1;
    if (count == 0) return 0;
    int n = k % count;
    for (int i = 0; i < 4; ++i) {
        if (!(inUse & (1u << i))) continue;
        if (n-- == 0) return static_cast<std::uint8_t>(1u << i);
    }
    return 0;
}

}  // namespace sim
