/*
 * Formats numbers for the status texts.
 */
#include "TextRules.h"

namespace text {

QString twoDigits(int value) {
    // Negative values have no padding, so -5 stays "-5".
    return value < 10 && value >= 0 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString FormatOperatingTime(std::uint32_t seconds) {
    // 3725 seconds gives "00001:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 5, 10, QLatin1Char('0'))
        .arg(twoDigits(int(seconds % 3600 / 60)), twoDigits(int(seconds % 60)));
}

}  // namespace text
