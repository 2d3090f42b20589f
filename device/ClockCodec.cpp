/*
 * Converts between the device's clock bytes and Qt's date and time. clockSetBytes packs the moment
 * to set as packed BCD after the calibration byte, and decodeClockSet turns a clock-set request's
 * data back into text for display. decodeVersionText reads the zero-ended version text.
 */
#include "ClockCodec.h"

#include <QStringDecoder>

#include "device/DeviceStatus.h"
#include "device/TextRules.h"

namespace diag {

std::uint8_t toBcd(int value) {
    // Tens go to the high nibble and units to the low: 45 gives 0x45.
    return static_cast<std::uint8_t>(((value / 10) % 16) << 4 | (value % 10));
}

std::array<std::uint8_t, 9> clockSetBytes(int calibration, bool stopped, const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    std::array<std::uint8_t, 9> b{};
    b[0] = calibrationToByte(calibration);
    b[1] = static_cast<std::uint8_t>(toBcd(t.second()) | (stopped ? 0x80 : 0x00));
    b[2] = toBcd(t.minute());
    b[3] = toBcd(t.hour());
    // Sunday 7 becomes 7 % 7 + 1 = 1, Monday 1 becomes 2 and Saturday 6 becomes 7.
    b[4] = toBcd(d.dayOfWeek() % 7 + 1);  // Qt counts Monday = 1 .. Sunday = 7
    b[5] = toBcd(d.day());
    b[6] = toBcd(d.month());
    // Only the last digits go on the line: 2026 gives 26, sent as 0x26.
    b[7] = toBcd(d.year() % 1000);
    b[8] = 0;
    return b;
}

std::optional<ClockSetting> decodeClockSet(const std::uint8_t* d, int size) {
    // Bytes 1..7 make the text; byte 4, the day of week, is not shown.
    if (size < 8) return std::nullopt;
    using text::packedDecimal;
    using text::twoDigits;
    ClockSetting s;
    s.moment = twoDigits(packedDecimal(d[3], text::kHoursTens)) + u':' + twoDigits(packedDecimal(d[2], text::kMinutesTens)) +
               u':' + twoDigits(packedDecimal(d[1], text::kSecondsTens)) + u' ' +
               twoDigits(packedDecimal(d[5], text::kDayTens)) + u'.' + twoDigits(packedDecimal(d[6], text::kMonthTens)) +
               u'.' + twoDigits(packedDecimal(d[7], text::kYearTens));
    s.stopped = (d[1] & 0x80) != 0;
    return s;
}

QString decodeVersionText(const std::uint8_t* data, int size) {
    int n = 0;
    while (n < size && data[n] != 0) ++n;
    // The Latin-1 fallback keeps the text readable when Qt has no Windows-1251 decoder.
    QStringDecoder cp1251("windows-1251");
    QString s = cp1251.isValid() ? cp1251(QByteArrayView(reinterpret_cast<const char*>(data), n))
                                 : QString::fromLatin1(reinterpret_cast<const char*>(data), n);
    for (QChar& c : s) {
        if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
    }
    return s;
}

}  // namespace diag
