// The measurement model: the flags a supply voltage raises, the noise on readings, the
// voltage the device reports on a channel through its coefficient, and the raw counts of a
// calibration sample from the channels' gains.
#include "Device.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "DeviceInternals.h"

namespace sim {

using namespace deviceparts;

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

}  // namespace sim
