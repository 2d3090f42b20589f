/*
 * Turns a raw operating-time record into numeric fields and gives each field the text the records
 * page shows in its labels.
 */
#include "OperatingRecord.h"

#include "diagnostics/TextRules.h"
#include "link/FrameCodec.h"

namespace records {

// Reads a fixed 13-byte layout with no bounds check: bytes 0–3 big-endian running seconds, 4–5
// big-endian starts, 6 the self-starts as a plain byte, then 7–12 second, minute, hour, day, month
// and year, each through packedDecimal with its own field constant.
OperatingRecord OperatingRecord::decode(const std::uint8_t* d) {
    OperatingRecord r;
    r.seconds = frame::be32(d);
    r.starts = frame::be16(d + 4);
    r.selfStarts = d[6];
    r.second = text::packedDecimal(d[7], text::kSecondsTens);
    r.minute = text::packedDecimal(d[8], text::kMinutesTens);
    r.hour = text::packedDecimal(d[9], text::kHoursTens);
    r.day = text::packedDecimal(d[10], text::kDayTens);
    r.month = text::packedDecimal(d[11], text::kMonthTens);
    r.year = text::packedDecimal(d[12], text::kYearTens);
    return r;
}

QString OperatingRecord::startText() const {
    using text::twoDigits;
    const QChar colon = QLatin1Char(':');
    // The century is always the fixed "20", so day 13, month 12, year 26, hour 10, minute 15,
    // second 30 gives "13.12.2026г/10:15:30".
    return twoDigits(day) + QLatin1Char('.') + twoDigits(month) + QStringLiteral(".20") + twoDigits(year) +
           QStringLiteral("г/") + twoDigits(hour) + colon + twoDigits(minute) + colon + twoDigits(second);
}

QString OperatingRecord::runningTimeText() const { return text::FormatOperatingTime(seconds); }

QString OperatingRecord::startsText() const { return QString::number(starts); }

QString OperatingRecord::selfStartsText() const { return QString::number(selfStarts); }

}  // namespace records
