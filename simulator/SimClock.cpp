/*
 * Converts between civil dates and seconds since 2000-01-01, and packs and unpacks BCD register
 * values. SimClock holds a base reading plus the monotonic microsecond at which that reading was
 * true. now() adds whole seconds elapsed since then unless the clock is stopped. set() replaces
 * both the base and the reference, so a clock-set counts from the moment of the request.
 */
#include "SimClock.h"

#include <algorithm>

namespace sim {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Counts years from March, so January and February belong to the previous year and the leap
    // day falls at that year's end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day number of 2000-01-01, subtracted and added back so that this date is second 0 in toSeconds
// and fromSeconds.
const std::int64_t kDays2000 = daysFromCivil(2000, 1, 1);

int daysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool operator==(const CivilTime& a, const CivilTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

std::int64_t toSeconds(const CivilTime& t) {
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day) - kDays2000;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime fromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero: for -1 s, days 0 and rest -1 become days -1 and rest 86399,
    // which is 1999-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime t;
    civilFromDays(days + kDays2000, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

int dayOfWeek(const CivilTime& t) {
    // 1970-01-01 was a Thursday (5 in the 1 = Sunday coding).
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
    // For 1970-01-01 days is 0, so (0 + 7 + 4) % 7 = 4, Thursday counted from Sunday = 0; the +7
    // keeps a negative remainder from going below zero.
    const std::int64_t wd = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
    return static_cast<int>(wd) + 1;
}

std::uint8_t toBcd(int value) {
    value = std::clamp(value, 0, 99);
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

int fromBcd(std::uint8_t reg, std::uint8_t mask) {
    const int masked = reg & mask;
    return (masked >> 4) * 10 + (masked & 0x0F);
}

SimClock::SimClock(const CivilTime& start, std::int64_t nowUs)
    : baseSeconds_(toSeconds(start)), refUs_(nowUs) {}

CivilTime SimClock::now(std::int64_t nowUs) const {
    std::int64_t secs = baseSeconds_;
    // Partial seconds are dropped: 5.5 s after the reference adds 5. A time at or before the
    // reference, or a stopped clock, gives the base reading.
    if (!stopped_ && nowUs > refUs_) secs += (nowUs - refUs_) / 1000000;
    return fromSeconds(secs);
}

void SimClock::set(std::uint8_t calibration, std::uint8_t secReg, std::uint8_t minReg,
                   std::uint8_t hourReg, std::uint8_t dayReg, std::uint8_t monthReg,
                   std::uint8_t yearReg, std::int64_t nowUs) {
    CivilTime t;
    t.year = 2000 + std::clamp(fromBcd(yearReg, 0xFF), 0, 99);
    t.month = std::clamp(fromBcd(monthReg, 0x1F), 1, 12);
    // The day is clamped after year and month are final, so day 31 in February 2025 becomes 28 and
    // in February 2024 becomes 29.
    t.day = std::clamp(fromBcd(dayReg, 0x3F), 1, daysInMonth(t.year, t.month));
    t.hour = std::clamp(fromBcd(hourReg, 0x3F), 0, 23);
    t.minute = std::clamp(fromBcd(minReg, 0x7F), 0, 59);
    t.second = std::clamp(fromBcd(secReg, 0x7F), 0, 59);
    baseSeconds_ = toSeconds(t);
    refUs_ = nowUs;
    // The 0x7F mask above drops bit 7 from the seconds value; here that bit is read as the stop
    // flag.
    stopped_ = (secReg & 0x80) != 0;
    calibration_ = calibration & 0x3F;
}

}  // namespace sim
