// The simulated device as a whole: what it comes with at power-up (configuration record,
// firmware version, counters), its supply and the speed it listens at, and storing its
// record. DeviceAnswers.cpp answers requests, DevicePlant.cpp runs the motor and the
// scenarios and writes the protocol, DeviceMeasurement.cpp turns voltages into what the
// channels report.
#include "Device.h"

#include <algorithm>

#include "DeviceInternals.h"

namespace sim {

using namespace deviceparts;

namespace {

// "ТИРМА-2 v3.07" in code page 1251.
const frame::Bytes kDefaultVersion = {0xD2, 0xC8, 0xD0, 0xCC, 0xC0, 0x2D, 0x32, 0x20,
                                      0x76, 0x33, 0x2E, 0x30, 0x37, 0x00, 0x00, 0x00};
// "ЭЦВ 8-25-100" and "Скважина №3" in code page 1251, padded with spaces to 16.
const std::uint8_t kEquipmentText[16] = {0xDD, 0xD6, 0xC2, 0x20, 0x38, 0x2D, 0x32, 0x35,
                                         0x2D, 0x31, 0x30, 0x30, 0x20, 0x20, 0x20, 0x20};
const std::uint8_t kObjectText[16] = {0xD1, 0xEA, 0xE2, 0xE0, 0xE6, 0xE8, 0xED, 0xE0,
                                      0x20, 0xB9, 0x33, 0x20, 0x20, 0x20, 0x20, 0x20};

// Operating-time record and counters the device comes with.
constexpr std::int64_t kInitialOperatingSeconds = 5'483'012;
constexpr std::uint16_t kInitialMotorStarts = 1287;
constexpr std::uint8_t kInitialSelfStarts = 14;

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

}  // namespace sim
