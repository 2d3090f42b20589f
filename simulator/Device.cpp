#include "Device.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

namespace {

// The coefficient a calibration finds on a channel: ten samples of V volts, each V × gain
// counts, divided by V. Exact for the gains, which are whole tenths.
constexpr int nominalCoefficient(int channel) {
    return static_cast<int>(kCalibrationGains[static_cast<std::size_t>(channel)] * 10 + 0.5);
}

// "ТИРМА-2 v3.07" in code page 1251.
const frame::Bytes kDefaultVersion = {0xD2, 0xC8, 0xD0, 0xCC, 0xC0, 0x2D, 0x32, 0x20,
                                      0x76, 0x33, 0x2E, 0x30, 0x37, 0x00, 0x00, 0x00};
// "ЭЦВ 8-25-100" and "Скважина №3" in code page 1251, padded with spaces to 16.
const std::uint8_t kEquipmentText[16] = {0xDD, 0xD6, 0xC2, 0x20, 0x38, 0x2D, 0x32, 0x35,
                                         0x2D, 0x31, 0x30, 0x30, 0x20, 0x20, 0x20, 0x20};
const std::uint8_t kObjectText[16] = {0xD1, 0xEA, 0xE2, 0xE0, 0xE6, 0xE8, 0xED, 0xE0,
                                      0x20, 0xB9, 0x33, 0x20, 0x20, 0x20, 0x20, 0x20};

constexpr std::uint8_t kMotorBit = 0x10;
constexpr std::uint8_t kContactBit = 0x20;
constexpr std::uint8_t kNormalBit = 0x40;
constexpr std::uint8_t kCriticalBit = 0x80;
constexpr std::uint8_t kEventTrip = 0x01;       // relays dropped by the device's own protection
constexpr std::uint8_t kEventSelfStart = 0x02;

// Operating-time record and counters the device comes with.
constexpr std::int64_t kInitialOperatingSeconds = 5'483'012;
constexpr std::uint16_t kInitialMotorStarts = 1287;
constexpr std::uint8_t kInitialSelfStarts = 14;

CivilTime dayOffset(const CivilTime& start, int daysBack, int h, int m, int s) {
    CivilTime t = fromSeconds(toSeconds(start) - std::int64_t(daysBack) * 86400);
    t.hour = h;
    t.minute = m;
    t.second = s;
    return t;
}

CivilTime secondsBefore(const CivilTime& start, std::int64_t seconds) {
    return fromSeconds(toSeconds(start) - seconds);
}

}  // namespace

int speedCode(std::int32_t baud) {
    for (int i = 0; i < frame::kSpeedCount; ++i)
        if (frame::kSpeeds[i] == baud) return i;
    return -1;
}

Device::Device(const DeviceOptions& options, std::int64_t nowUs)
    : number_(options.number),
      baud_(speedCode(options.baud) >= 0 ? options.baud : kPowerUpBaud),
      scenario_(options.scenario),
      noise_(options.noise),
      referenceVolts_(std::clamp(options.referenceVolts, 1, kMaxReferenceVolts)),
      version_(options.versionText.empty() ? kDefaultVersion : options.versionText),
      clock_(options.start, nowUs),
      noiseRng_(options.seed),
      scenarioRng_(options.seed ^ 0x5EEDu),
      accumulatedToUs_(nowUs),
      cycleBaseUs_(nowUs) {
    version_.resize(16, 0);
    config_ = options.config ? *options.config : builtInConfig();
    config_[0] = static_cast<std::uint8_t>(speedCode(baud_));

    fillHistory(options.start);

    inputs_ = 0;
    motor_ = false;
    contact_ = true;
    volts_ = 220;
    selfStartPending_ = false;
    selfStartAtUs_ = -1;
    operatingUs_ = kInitialOperatingSeconds * 1000000;
    motorStarts_ = kInitialMotorStarts;
    selfStarts_ = kInitialSelfStarts;
    accountingStart_ = dayOffset(options.start, 400, 8, 30, 0);
    lastEventSecond_ = -1;
    intraSecond_ = 0;
    if (scenario_ == Scenario::Random) randomNextUs_ = nextRandomStepUs(nowUs);
}

Device::ConfigRecord Device::builtInConfig() {
    ConfigRecord c{};
    c[0] = 6;               // speed code: 14400
    c[1] = 140;             // limit voltage of the control inputs
    c[2] = 0x87;            // inputs 1-3 inverted, self-start permitted
    c[3] = 0xE7;            // record inputs 1-3, contact and both voltage levels, motor on ...
    c[4] = 0xE7;            // ... and motor off
    c[5] = 0x27;            // inputs 1-3 and the permission contact in use
    for (int i = 6; i <= 9; ++i) c[i] = 12;  // 240 ms
    c[10] = 2;              // 40 ms
    c[11] = 5;              // 100 ms
    c[12] = 5;              // 100 ms
    c[13] = 12;             // 240 ms
    c[14] = 205;            // normal voltage
    c[15] = 170;            // critical voltage
    c[16] = 3;              // self-start delay, s
    c[17] = 15;             // self-start permission time, s
    // Calibrated: the coefficients a calibration against any multiple of 10 V gives.
    for (int i = 0; i < 7; ++i) frame::putBe16(&c[18 + 2 * i], static_cast<std::uint16_t>(nominalCoefficient(i)));
    c[32] = 0x24;           // input 1 СТОП1, input 2 СТОП2, input 3 ГАО
    std::copy(std::begin(kEquipmentText), std::end(kEquipmentText), c.begin() + 33);
    std::copy(std::begin(kObjectText), std::end(kObjectText), c.begin() + 49);
    c[65] = 0;              // ZORBUS
    c[66] = 1;              // network address
    c[67] = 5;              // Tb, ms
    c[68] = 3;              // Te, ms
    return c;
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

std::int32_t Device::listeningBaud(std::int64_t nowUs) const {
    if (isOff(nowUs)) return 0;
    if (nowUs < windowEndUs_) return kPowerUpBaud;
    return baud_;
}

void Device::powerCycle(std::int64_t nowUs) {
    offUntilUs_ = nowUs + kPowerOffUs;
    windowEndUs_ = offUntilUs_ + kPowerUpWindowUs;
}

void Device::store() {
    config_[0] = static_cast<std::uint8_t>(speedCode(baud_));
    if (configWritten_) configWritten_(config_);
}

std::optional<frame::Bytes> Device::answer(const std::uint8_t* f, std::size_t size, std::int64_t nowUs) {
    if (isOff(nowUs)) return std::nullopt;
    if (!frame::isWholeFrame(f, size) || frame::deviceOf(f) != number_) return std::nullopt;
    runUntil(nowUs);
    const std::uint8_t code = f[4];
    const std::size_t n = f[5];
    const std::uint8_t* d = f + frame::kHeaderSize;
    const int fixed = frame::fixedRequestLength(code);
    if (fixed >= 0 && n != static_cast<std::size_t>(fixed)) return std::nullopt;

    switch (code) {
    case 0:
        if (n == 0) return reply(0, {});
        if (n == 1 && d[0] < frame::kSpeedCount) {
            // Stored first, then acknowledged at the speed it came at (the caller took that
            // speed before the call); from then on the receiver is at the new speed, and a
            // power-up window ends here.
            baud_ = frame::kSpeeds[d[0]];
            windowEndUs_ = -1;
            store();
            return reply(0, {});
        }
        return std::nullopt;
    case 1:
        if (n != 1) return std::nullopt;
        if (d[0] == 0) return reply(1, statusData(nowUs));
        if (d[0] == 4) return reply(1, calibrationSample());
        return std::nullopt;
    case 2: {
        // Byte 0 is the stored speed's code, kept there by the constructor and store().
        return reply(2, frame::Bytes(config_.begin(), config_.end()));
    }
    case 3: {
        // Sub-command 0: the whole record but its byte 0; sub-command 1: the seven
        // coefficients alone (record bytes 18..31). Both are stored, then acknowledged with
        // the sub-command.
        std::size_t first = 0, end = 0;  // the record bytes written
        if (n == kConfigSize && d[0] == 0) {
            first = 1;
            end = kConfigSize;
            std::copy(d + 1, d + kConfigSize, config_.begin() + 1);
        } else if (n == 15 && d[0] == 1) {
            first = 18;
            end = 32;
            std::copy(d + 1, d + 15, config_.begin() + 18);
        } else {
            return std::nullopt;
        }
        if (storeDifferently_ >= 0 && std::size_t(storeDifferently_) >= first && std::size_t(storeDifferently_) < end)
            ++config_[std::size_t(storeDifferently_)];
        store();
        return reply(3, {d[0]});
    }
    case 4:
        // Registers: calibration, seconds, minutes, hours, day of week, day, month, year, reserved.
        clock_.set(d[0], d[1], d[2], d[3], d[5], d[6], d[7], nowUs);
        return reply(4, {});
    case 6:
        return reply(6, protocolPage(d[0]));
    case 7:
        return reply(7, operatingRecord(nowUs));
    case 8:
        operatingUs_ = 0;
        motorStarts_ = 0;
        selfStarts_ = 0;
        accountingStart_ = clock_.now(nowUs);
        return reply(8, operatingRecord(nowUs));
    case 15:
        return reply(15, version_);
    default:
        return std::nullopt;
    }
}

frame::Bytes Device::reply(std::uint8_t code, const frame::Bytes& data) const {
    return frame::buildFrame(number_, code, data, 0x01);
}

// ---------------------------------------------------------------------------------------
// Scenario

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

// ---------------------------------------------------------------------------------------
// Answers

std::uint8_t Device::flagsFor(int volts) const {
    std::uint8_t f = inputs_ & config_[5] & 0x0F;
    if (motor_) f |= kMotorBit;
    if (contact_) f |= kContactBit;
    if (volts >= config_[14]) f |= kNormalBit;
    if (volts < config_[15]) f |= kCriticalBit;
    return f;
}

int Device::noise(int spread) {
    if (!noise_ || spread <= 0) return 0;
    std::uniform_int_distribution<int> d(-spread, spread);
    return d(noiseRng_);
}

// What the device reports for a true voltage on a channel. The channel reads volts × gain
// raw counts and the device divides ten times that by the channel's coefficient, the same
// arithmetic as the calibration's (ten samples ÷ reference). So after a calibration against
// any reference the voltages come out as applied, give or take the rounding of the samples
// and the truncation of the coefficient (within half a percent for a reference of 10 V or
// more), and a coefficient off by some percent skews the reading the other way. Below 10 a
// coefficient is taken as unset and the true voltage is reported.
int Device::measured(int channel, int volts) {
    const int coefficient = frame::be16(&config_[18 + 2 * channel]);
    long v = volts;
    if (coefficient >= 10) v = std::lround(double(volts) * nominalCoefficient(channel) / coefficient);
    return static_cast<int>(std::clamp(v, 0L, 65535L));
}

frame::Bytes Device::statusData(std::int64_t nowUs) {
    frame::Bytes d(34, 0);
    const int supply = measured(0, volts_ + noise(2));
    d[0] = 0;
    d[1] = flagsFor(supply);
    frame::putBe16(&d[2], static_cast<std::uint16_t>(supply));
    d[4] = static_cast<std::uint8_t>(48 + noise(1));
    const std::uint8_t inUse = config_[5] & 0x0F;
    for (int ch = 1; ch <= 6; ++ch) {
        int v = 0;
        if (ch <= 4) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (ch - 1));
            if (inUse & bit) v = (inputs_ & bit) ? 12 + noise(1) : 218 + noise(1);
        } else if (ch == 5) {
            v = motor_ ? 220 + noise(1) : 0;
        } else {
            v = contact_ ? 220 + noise(1) : 3;
        }
        frame::putBe16(&d[5 + 2 * (ch - 1)], static_cast<std::uint16_t>(measured(ch, v)));
    }
    const CivilTime t = clock_.now(nowUs);
    d[17] = static_cast<std::uint8_t>(toBcd(t.second) | (clock_.stopped() ? 0x80 : 0));
    d[18] = toBcd(t.minute);
    d[19] = toBcd(t.hour);
    d[20] = toBcd(t.day);
    d[21] = toBcd(t.month);
    d[22] = toBcd(t.year % 100);
    d[23] = clock_.calibration();
    d[24] = 0;
    const auto seconds = static_cast<std::uint32_t>(operatingUs_ / 1000000);
    d[25] = static_cast<std::uint8_t>(seconds >> 24);
    d[26] = static_cast<std::uint8_t>(seconds >> 16);
    d[27] = static_cast<std::uint8_t>(seconds >> 8);
    d[28] = static_cast<std::uint8_t>(seconds);
    frame::putBe16(&d[29], motorStarts_);
    d[31] = selfStarts_;
    d[32] = config_[5] & 0x2F;
    d[33] = config_[32];
    return d;
}

// One sample of the seven channels with the reference voltage applied to each: its raw
// counts, round(reference × gain), plus a few counts of noise.
frame::Bytes Device::calibrationSample() {
    frame::Bytes d(15, 0);
    d[0] = 4;
    for (std::size_t ch = 0; ch < 7; ++ch) {
        const long raw = std::lround(referenceVolts_ * kCalibrationGains[ch]) + noise(3);
        frame::putBe16(&d[1 + 2 * ch], static_cast<std::uint16_t>(std::clamp(raw, 0L, 65535L)));
    }
    return d;
}

frame::Bytes Device::operatingRecord(std::int64_t) {
    frame::Bytes d(13, 0);
    const auto seconds = static_cast<std::uint32_t>(operatingUs_ / 1000000);
    d[0] = static_cast<std::uint8_t>(seconds >> 24);
    d[1] = static_cast<std::uint8_t>(seconds >> 16);
    d[2] = static_cast<std::uint8_t>(seconds >> 8);
    d[3] = static_cast<std::uint8_t>(seconds);
    frame::putBe16(&d[4], motorStarts_);
    d[6] = selfStarts_;
    d[7] = toBcd(accountingStart_.second);
    d[8] = toBcd(accountingStart_.minute);
    d[9] = toBcd(accountingStart_.hour);
    d[10] = toBcd(accountingStart_.day);
    d[11] = toBcd(accountingStart_.month);
    d[12] = toBcd(accountingStart_.year % 100);
    return d;
}

frame::Bytes Device::protocolPage(std::uint8_t page) const {
    frame::Bytes d(1 + 20 * kEventSize, 0);
    d[0] = page;
    for (std::size_t k = 0; k < 20; ++k) {
        const std::size_t slot = std::size_t(page) * 20 + k;
        if (slot >= kEventSlots) break;
        std::copy(events_[slot].begin(), events_[slot].end(), d.begin() + static_cast<std::ptrdiff_t>(1 + k * kEventSize));
    }
    return d;
}

}  // namespace sim
