/*
 * Decodes the 13 data bytes of the operating-time answer and turns their fields into the texts the
 * page shows.
 */
#include "OperatingRecord.h"

#include "device/TextRules.h"
#include "link/FrameCodec.h"

namespace records {

OperatingRecord OperatingRecord::decode(const std::uint8_t* d) {
    OperatingRecord r;
    // The counts are high byte first, and the packed-decimal bytes 7..12 are left to DeviceTime.
    r.seconds = frame::be32(d);
    r.starts = frame::be16(d + 4);
    r.selfStarts = d[6];
    r.start = text::DeviceTime::decode(d + 7);
    return r;
}

QString OperatingRecord::startText() const {
    using text::twoDigits;
    const QChar colon = QLatin1Char(':');
    const text::DeviceTime& t = start;
    // Only the year within the century is stored, so ".20" goes before it. E.g. day 5, month 3,
    // year 11 gives "05.03.2011г/".
    return twoDigits(t.day) + QLatin1Char('.') + twoDigits(t.month) + QStringLiteral(".20") + twoDigits(t.year) +
           QStringLiteral("г/") + twoDigits(t.hour) + colon + twoDigits(t.minute) + colon + twoDigits(t.second);
}

QString OperatingRecord::runningTimeText() const { return text::FormatOperatingTime(seconds); }

QString OperatingRecord::startsText() const { return QString::number(starts); }

QString OperatingRecord::selfStartsText() const { return QString::number(selfStarts); }

}  // namespace records
