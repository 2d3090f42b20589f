#pragma once
// What the device's answers and the pages share: the device's packed-decimal date and time,
// the texts made of numbers, and the names of the input types.
#include <QString>

#include <array>
#include <cstdint>

namespace text {

// Tens masks of the device's packed-decimal date and time fields.
constexpr std::uint8_t kSecondsTens = 0x70;  // also minutes
constexpr std::uint8_t kMinutesTens = 0x70;
constexpr std::uint8_t kHoursTens = 0x30;    // also day of month
constexpr std::uint8_t kDayTens = 0x30;
constexpr std::uint8_t kMonthTens = 0x10;
constexpr std::uint8_t kYearTens = 0xF0;

// tens * 10 + units: tens the masked bits shifted down by four, units the low four bits as
// they are (a units nibble above 9 is used unchanged).
inline int packedDecimal(std::uint8_t byte, std::uint8_t tensMask) {
    return ((byte & tensMask) >> 4) * 10 + (byte & 0x0F);
}

// A moment as the device keeps it: six packed-decimal bytes, seconds first, the year within
// the century. The status, the events and the operating-time record all carry it so.
struct DeviceTime {
    int second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;

    // From the six bytes at `bytes` (the seconds' top bit, the clock-stopped flag, is masked).
    static DeviceTime decode(const std::uint8_t* bytes);
};

// Decimal with a leading "0" below 10; 10 and more as they are.
QString twoDigits(int value);

// Seconds as hours (at least five digits), minutes and seconds joined by ":".
QString FormatOperatingTime(std::uint32_t seconds);

// The names of the four input types by their two-bit code: СТОП1, СТОП2, ГАО, ТРЗ.
const std::array<QString, 4>& inputTypeNames();
// What an input not in use is called: НЕТ.
const QString& inputUnusedName();
// A name right-aligned in five characters, as the event grid's header and the diagram
// show it ("  ГАО").
QString alignedName(const QString& name);

}  // namespace text
