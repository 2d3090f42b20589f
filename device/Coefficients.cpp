/*
 * Names, checks and compares the seven 16-bit calibration coefficients and reads them out of a
 * configuration record, so that coefficients about to be written that move far from the unit's
 * earlier set can be listed for the engineer.
 */
#include "Coefficients.h"

#include <QStringList>

#include <cmath>

namespace device {

QString coefficientName(int channel) {
    return channel == 0 ? QStringLiteral("Uкп") : QStringLiteral("UК%1").arg(channel);
}

CoefficientCheck checkCoefficient(qint64 value) {
    if (value < 10) return CoefficientCheck::TooSmall;
    if (value > 0xFFFF) return CoefficientCheck::TooLarge;
    return CoefficientCheck::Ok;
}

QList<CoefficientChange> largeCoefficientChanges(const Coefficients& before, const Coefficients& after) {
    QList<CoefficientChange> changes;
    for (int i = 0; i < int(before.size()); ++i) {
        const int was = before[std::size_t(i)], now = after[std::size_t(i)];
        if (was < 10) continue;
        // With 462 before, 0.2 × 462 = 92.4: 554 passes (a change of 92) and 555 is listed (a
        // change of 93).
        if (std::abs(now - was) > kCoefficientTolerance * was) changes.append({i, std::uint16_t(was), std::uint16_t(now)});
    }
    return changes;
}

QString coefficientChangeLines(const QList<CoefficientChange>& changes) {
    QStringList lines;
    for (const CoefficientChange& c : changes)
        lines << QStringLiteral("%1: %2 → %3").arg(coefficientName(c.channel)).arg(c.before).arg(c.after);
    return lines.join(QLatin1Char('\n'));
}

Coefficients coefficientsOf(const config::RecordBytes& record) {
    Coefficients k{};
    // High byte first: channel 6 comes from bytes 30 and 31.
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = std::uint16_t(record[18 + 2 * i] << 8 | record[19 + 2 * i]);
    return k;
}

}  // namespace device
