#pragma once
// What the parts of sim::Device share among themselves and nobody else needs: the bits of
// the flags byte, the coefficient a calibration finds on each channel, and a clock reading
// some days back. Included by Device.cpp, DeviceAnswers.cpp, DevicePlant.cpp and
// DeviceMeasurement.cpp only.
#include <cstddef>
#include <cstdint>

#include "CalibrationGains.h"
#include "SimClock.h"

namespace sim::deviceparts {

// The coefficient a calibration finds on a channel: ten samples of V volts, each V × gain
// counts, divided by V. Exact for the gains, which are whole tenths.
constexpr int nominalCoefficient(int channel) {
    return static_cast<int>(kCalibrationGains[static_cast<std::size_t>(channel)] * 10 + 0.5);
}

// Flags byte, as in byte 1 of the status answer and of an event record: bits 0-3 are the
// inputs 1..4 in use and active, then these.
inline constexpr std::uint8_t kMotorBit = 0x10;
inline constexpr std::uint8_t kContactBit = 0x20;
inline constexpr std::uint8_t kNormalBit = 0x40;
inline constexpr std::uint8_t kCriticalBit = 0x80;

// The clock reading `daysBack` days before `start`, at h:m:s.
inline CivilTime dayOffset(const CivilTime& start, int daysBack, int h, int m, int s) {
    CivilTime t = fromSeconds(toSeconds(start) - std::int64_t(daysBack) * 86400);
    t.hour = h;
    t.minute = m;
    t.second = s;
    return t;
}

}  // namespace sim::deviceparts
