#include "EventProtocol.h"

#include "device/TextRules.h"
#include "link/FrameCodec.h"

#include <algorithm>
#include <optional>

namespace records {

namespace {

const QString kEmptyRow = QStringLiteral("0");  // cell 2 of a raw row that is invalid or already sorted

// The value of the two ASCII digits at `at`, or -1.
int twoDigitsAt(const QString& s, int at) {
    const char16_t hi = s.at(at).unicode();
    const char16_t lo = s.at(at + 1).unicode();
    if (hi < u'0' || hi > u'9' || lo < u'0' || lo > u'9') return -1;
    return (hi - u'0') * 10 + (lo - u'0');
}

// The year in [currentYear - 50, currentYear + 49] that ends in the two digits `yy`.
int yearInWindow(int yy, int currentYear) {
    const int first = currentYear - 50;
    int year = first - first % 100 + yy;
    if (year < first) year += 100;
    return year;
}

}  // namespace

EventRecord EventRecord::decode(const std::uint8_t* b) {
    EventRecord r;
    r.flags0 = b[0];
    r.flags1 = b[1];
    r.volts = frame::be16(b + 2);
    r.count = b[4] & 0x0F;
    r.time = text::DeviceTime::decode(b + 5);
    return r;
}

QString EventRecord::dateTimeText() const {
    using text::twoDigits;
    const QChar dot = QLatin1Char('.');
    const QChar colon = QLatin1Char(':');
    const text::DeviceTime& t = time;
    return twoDigits(t.day) + dot + twoDigits(t.month) + dot + twoDigits(t.year) + QStringLiteral("  ") +
           twoDigits(t.hour) + colon + twoDigits(t.minute) + colon + twoDigits(t.second) + colon + QString::number(count);
}

EventRow EventRecord::row() const {
    EventRow row;
    row[1] = dateTimeText();
    // Cells 3..12: the two bits of byte 0, then the eight of byte 1, lowest bit first.
    const unsigned bits = unsigned(flags0 & 0x03) | (unsigned(flags1) << 2);
    for (int i = 0; i < 10; ++i) row[2 + i] = ((bits >> i) & 1) ? kYes : QString();
    row[12] = QString::number(volts);
    return row;
}

ProtocolPage ProtocolPage::decode(const std::uint8_t* data) {
    ProtocolPage p;
    p.page = data[0];
    for (int k = 0; k < kEventsPerPage; ++k) p.records[k] = EventRecord::decode(data + 1 + k * kEventSize);
    return p;
}

bool readEventKey(const QString& s, int currentYear, EventKey* key) {
    // "dd.mm.yy  hh:mm:ss" and one more character, the first digit of the count.
    if (s.size() < 20) return false;
    if (s.at(2) != QLatin1Char('.') || s.at(5) != QLatin1Char('.') || s.at(8) != QLatin1Char(' ') ||
        s.at(9) != QLatin1Char(' ') || s.at(12) != QLatin1Char(':') || s.at(15) != QLatin1Char(':'))
        return false;
    const int day = twoDigitsAt(s, 0), month = twoDigitsAt(s, 3), yy = twoDigitsAt(s, 6);
    const int hours = twoDigitsAt(s, 10), minutes = twoDigitsAt(s, 13), seconds = twoDigitsAt(s, 16);
    if (day < 0 || month < 0 || yy < 0 || hours < 0 || minutes < 0 || seconds < 0) return false;
    const char16_t digit = s.at(19).unicode();
    if (digit < u'0' || digit > u'9') return false;

    const QDate date(yearInWindow(yy, currentYear), month, day);
    const QTime time(hours, minutes, seconds);
    if (!date.isValid() || !time.isValid()) return false;
    if (key) {
        // UTC: the device's clock knows no time zone, and a local time could fall into a
        // daylight-saving gap or repeat.
        key->when = QDateTime(date, time, Qt::UTC);
        key->digit = digit - u'0';
    }
    return true;
}

bool EventTables::putPage(const ProtocolPage& page) {
    if (page.page < 0 || page.page >= kTableRows / kEventsPerPage) return false;
    for (int k = 0; k < kEventsPerPage; ++k) {
        const EventRow cells = page.records[k].row();
        EventRow& row = raw_[page.page * kEventsPerPage + k];
        std::copy(cells.begin() + 1, cells.end(), row.begin() + 1);
    }
    return true;
}

int EventTables::finish(int currentYear) {
    for (int r = 0; r < kShownRows; ++r) sorted_[r].fill(QString());

    std::array<std::optional<EventKey>, kShownRows> keys;
    for (int r = 0; r < kShownRows; ++r) {
        EventKey key;
        if (readEventKey(raw_[r][1], currentYear, &key))
            keys[r] = key;
        else
            raw_[r][1] = kEmptyRow;
    }

    // Repeated selection of the earliest row left: ties go to the smaller digit, then to the
    // row found first, so equal keys keep their raw order.
    int moved = 0;
    while (moved < kShownRows) {
        int best = -1;
        for (int r = 0; r < kShownRows; ++r) {
            if (!keys[r]) continue;
            if (best < 0 || keys[r]->when < keys[best]->when ||
                (keys[r]->when == keys[best]->when && keys[r]->digit < keys[best]->digit))
                best = r;
        }
        if (best < 0) break;
        sorted_[moved++] = raw_[best];
        raw_[best][1] = kEmptyRow;
        keys[best].reset();
    }
    return moved;
}

}  // namespace records
