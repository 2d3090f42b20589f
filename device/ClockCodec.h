#pragma once
// The clock-set request and the firmware version text.
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace diag {

// Packed BCD of 0..99 (tens in bits 4-7, units in bits 0-3).
std::uint8_t toBcd(int value);

// The nine data bytes of the clock-set request: calibration, seconds (+0x80 when the clock
// is to stand still), minutes, hours, day of week (1 = Sunday), day, month, year, 0.
std::array<std::uint8_t, 9> clockSetBytes(int calibration, bool stopped, const QDateTime& now);

// What a clock-set request's data says: "12:34:56 05.06.26" (time, then day.month.year, as
// the device keeps them) and whether the clock is to stand still; nothing when the data is
// shorter than the moment.
struct ClockSetting {
    QString moment;
    bool stopped = false;
};
std::optional<ClockSetting> decodeClockSet(const std::uint8_t* data, int size);

// The version text of the 16 data bytes of the version answer (Windows-1251). A zero byte
// ends it; control characters show as the replacement character.
QString decodeVersionText(const std::uint8_t* data, int size = 16);

}  // namespace diag
