/*
 * Decodes the 34 data bytes of a status answer into fields at fixed offsets, formats the page
 * texts of a status, and converts the calibration value to and from its sign-and-magnitude byte.
 */
#include "DeviceStatus.h"

#include "device/TextRules.h"
#include "link/FrameCodec.h"

namespace diag {

DeviceStatus DeviceStatus::decode(const std::uint8_t* d) {
    using frame::be16;
    DeviceStatus s;
    s.subCode = d[0];
    s.flags = d[1];
    s.supply = be16(d + 2);
    s.oneByte = d[4];
    for (int i = 0; i < 6; ++i) s.channels[i] = be16(d + 5 + 2 * i);
    s.time = text::DeviceTime::decode(d + 17);
    // Bit 7 of byte 17, the first time byte, carries the stopped-clock flag.
    s.clockStopped = d[17] & 0x80;
    s.calibration = calibrationFromByte(d[23]);
    // Bytes 25..28, high byte first; byte 24 is not read.
    s.operatingTime = frame::be32(d + 25);
    s.motorStarts = be16(d + 29);
    s.selfStarts = d[31];
    s.inUse = d[32];
    s.types = d[33];
    return s;
}

StatusTexts statusTexts(const DeviceStatus& s) {
    using text::twoDigits;
    StatusTexts t;
    const text::DeviceTime& c = s.time;
    t.time = twoDigits(c.hour) + QLatin1Char(':') + twoDigits(c.minute) + QLatin1Char(':') + twoDigits(c.second);
    // Only the two-digit year is stored, so "20" is put before it.
    t.date = twoDigits(c.day) + QLatin1Char('.') + twoDigits(c.month) + QStringLiteral(".20") + twoDigits(c.year) +
             QStringLiteral("г.");
    t.supply = QString::number(s.supply);
    t.operatingTime = text::FormatOperatingTime(s.operatingTime);
    t.motorStarts = QString::number(s.motorStarts);
    t.selfStarts = QString::number(s.selfStarts);
    return t;
}

// 0x25 gives magnitude 5 with bit 5 set: +5. 0x05 gives -5, and 0x00 and 0x20 both give 0.
int calibrationFromByte(std::uint8_t byte) {
    const int magnitude = byte & 0x1F;
    return (byte & 0x20) ? magnitude : -magnitude;
}

std::uint8_t calibrationToByte(int value) {
    // -5 gives 0x05, and 5 gives 37 (0x25). Zero becomes 32, the plus form.
    return value < 0 ? static_cast<std::uint8_t>(-value) : static_cast<std::uint8_t>(value + 32);
}

}  // namespace diag
