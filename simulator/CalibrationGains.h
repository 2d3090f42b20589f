#pragma once
// How the simulated device's seven measuring channels turn volts into raw counts. Kept apart
// from Device.h, without other includes, so the program's own tests can compute what a
// calibration against the simulator must give.
#include <array>

namespace sim {

// Raw counts per volt, channels in the order supply, 1, 2, 3, 4, 5, 6.
//
// A calibration sample read with a reference voltage V applied holds, on channel i,
//     reading_i = round(V × kCalibrationGains[i])            (without noise: --no-noise)
// and a calibration against V (ten samples summed, divided by V, truncated) gives
//     coefficient_i = (10 × reading_i) / V                    (integer division)
// which is 10 × kCalibrationGains[i] whenever V is a multiple of 10.
//
// Every gain is a whole number of tenths with an even last digit: V × gain is then never
// halfway between two integers, so std::lround(V * gain) is exact in double arithmetic. The
// largest reading, 1000 V on channel 5, is 57200 and fits the 16-bit sample.
inline constexpr std::array<double, 7> kCalibrationGains = {51.6, 46.2, 48.8, 54.4, 43.6, 57.2, 50.8};

// Highest reference voltage --reference accepts.
inline constexpr int kMaxReferenceVolts = 1000;

}  // namespace sim
