#pragma once
// Text rules shared by the status, the event protocol and the operating-time record.
#include <QString>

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

// Decimal with a leading "0" below 10; 10 and more as they are.
QString twoDigits(int value);

// Seconds as hours (at least five digits), minutes and seconds joined by ":".
QString FormatOperatingTime(std::uint32_t seconds);

}  // namespace text
