/*
 * Turns the device's packed-decimal time bytes into numbers and formats the numeric texts and
 * input-type names that the answers and pages display.
 */
#include "TextRules.h"

namespace text {

DeviceTime DeviceTime::decode(const std::uint8_t* b) {
    DeviceTime t;
    // the 0x70 mask drops the top bit, so 0xD9 gives 59 seconds.
    t.second = packedDecimal(b[0], kSecondsTens);
    t.minute = packedDecimal(b[1], kMinutesTens);
    t.hour = packedDecimal(b[2], kHoursTens);
    t.day = packedDecimal(b[3], kDayTens);
    t.month = packedDecimal(b[4], kMonthTens);
    t.year = packedDecimal(b[5], kYearTens);
    return t;
}

QString twoDigits(int value) {
    // negative values keep no padding.
    return value < 10 && value >= 0 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString FormatOperatingTime(std::uint32_t seconds) {
    // for example, 3725 seconds gives "00001:02:05"; hours beyond five digits simply widen the
    // text.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 5, 10, QLatin1Char('0'))
        .arg(twoDigits(int(seconds % 3600 / 60)), twoDigits(int(seconds % 60)));
}

const std::array<QString, 4>& inputTypeNames() {
    static const std::array<QString, 4> names{QStringLiteral("СТОП1"), QStringLiteral("СТОП2"), QStringLiteral("ГАО"),
                                              QStringLiteral("ТРЗ")};
    return names;
}

const QString& inputUnusedName() {
    static const QString name = QStringLiteral("НЕТ");
    return name;
}

// a name longer than five characters is left whole.
QString alignedName(const QString& name) { return name.rightJustified(5); }

}  // namespace text
