#pragma once
// The simulated device's real-time clock: a civil date and time that runs from a point set
// at start-up (the PC's local time) or by a clock-set request, and can be stopped.
#include <cstdint>

namespace sim {

struct CivilTime {
    int year = 2000;   // full year, 2000..2099 in the registers
    int month = 1;     // 1..12
    int day = 1;       // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool operator==(const CivilTime& a, const CivilTime& b);

// Seconds since 2000-01-01 00:00:00 of the same (local) calendar, and back.
std::int64_t toSeconds(const CivilTime& t);
CivilTime fromSeconds(std::int64_t seconds);

// Day of week in the device's coding: 1 = Sunday .. 7 = Saturday.
int dayOfWeek(const CivilTime& t);

// Packed decimal: tens in the high nibble, units in the low one.
std::uint8_t toBcd(int value);
// tens * 10 + units after masking the register with `mask` (nibbles above 9 kept as they are).
int fromBcd(std::uint8_t reg, std::uint8_t mask);

class SimClock {
public:
    SimClock(const CivilTime& start, std::int64_t nowUs);

    CivilTime now(std::int64_t nowUs) const;
    bool stopped() const { return stopped_; }
    std::uint8_t calibration() const { return calibration_; }

    // Loads the registers of a clock-set request: seconds (bit 7 = stop), minutes, hours,
    // day, month, year as packed decimal, and the calibration byte. Out-of-range fields are
    // pulled into range so the clock always holds a real date.
    void set(std::uint8_t calibration, std::uint8_t secReg, std::uint8_t minReg, std::uint8_t hourReg,
             std::uint8_t dayReg, std::uint8_t monthReg, std::uint8_t yearReg, std::int64_t nowUs);

private:
    std::int64_t baseSeconds_;  // clock reading at refUs_
    std::int64_t refUs_;
    bool stopped_ = false;
    std::uint8_t calibration_ = 0x20;  // plus 0
};

}  // namespace sim
