#include "OperatingRecord.h"

#include "device/TextRules.h"
#include "link/FrameCodec.h"

namespace records {

OperatingRecord OperatingRecord::decode(const std::uint8_t* d) {
    OperatingRecord r;
    r.seconds = frame::be32(d);
    r.starts = frame::be16(d + 4);
    r.selfStarts = d[6];
    const text::DeviceTime t = text::DeviceTime::decode(d + 7);
    r.second = t.second;
    r.minute = t.minute;
    r.hour = t.hour;
    r.day = t.day;
    r.month = t.month;
    r.year = t.year;
    return r;
}

QString OperatingRecord::startText() const {
    using text::twoDigits;
    const QChar colon = QLatin1Char(':');
    return twoDigits(day) + QLatin1Char('.') + twoDigits(month) + QStringLiteral(".20") + twoDigits(year) +
           QStringLiteral("г/") + twoDigits(hour) + colon + twoDigits(minute) + colon + twoDigits(second);
}

QString OperatingRecord::runningTimeText() const { return text::FormatOperatingTime(seconds); }

QString OperatingRecord::startsText() const { return QString::number(starts); }

QString OperatingRecord::selfStartsText() const { return QString::number(selfStarts); }

}  // namespace records
