#pragma once
// The device's event protocol: 40 record slots read in two pages of 20 (response 6), and
// the tables the program keeps of them.
//
// A page answer: data byte 0 echoes the page number, data bytes 1..220 hold 20 records of
// 11 bytes. A record:
//   0      bit 0 flag "ТИРМА", bit 1 self-start
//   1      bits 0-3 inputs 1..4, bit 4 motor, bit 5 self-start permission contact,
//          bit 6 voltage normal, bit 7 voltage critical
//   2, 3   supply voltage, V, high byte first
//   4      bits 0-3 count of events within the same second
//   5..10  seconds, minutes, hours, day, month, year within the century (packed decimal,
//          tens masks 0x70, 0x70, 0x30, 0x30, 0x10, 0xF0)
//
// Pure code: no widgets. The module shows the sorted table in the grid StGr_prot.
#include <QDateTime>
#include <QString>

#include "device/TextRules.h"

#include <array>
#include <cstdint>

namespace records {

constexpr int kEventSize = 11;
constexpr int kEventsPerPage = 20;
constexpr int kPageDataSize = 1 + kEventsPerPage * kEventSize;  // 221
constexpr int kTableRows = 100;  // rows 1..100 of the two tables
constexpr int kCells = 13;       // cells 1..13 of a row
constexpr int kShownRows = 40;   // the rows a reading validates and sorts
inline const QString kYes = QStringLiteral("  ДА");  // a set flag in a cell

// One row: cell k (1..13) is at index k - 1. Cell 1 is empty (the grid numbers its rows),
// cell 2 the date-time text, cells 3..12 the flags ("  ДА" or empty) in the order ТИРМА,
// self-start, inputs 1..4, motor, contact, normal, critical, cell 13 the voltage.
using EventRow = std::array<QString, kCells>;

struct EventRecord {
    std::uint8_t flags0 = 0;  // byte 0
    std::uint8_t flags1 = 0;  // byte 1
    std::uint16_t volts = 0;
    int count = 0;  // 0..15
    text::DeviceTime time;  // bytes 5..10

    // From the 11 bytes of a record.
    static EventRecord decode(const std::uint8_t* bytes);

    // "05.03.11  14:07:09:3": day, month, year, hours, minutes, seconds with a leading 0
    // below 10 (100 and more keep all their digits), two spaces before the time, the count
    // without leading zeros.
    QString dateTimeText() const;
    EventRow row() const;
};

struct ProtocolPage {
    int page = 0;  // data byte 0
    std::array<EventRecord, kEventsPerPage> records{};
    // From the 221 data bytes of a page answer.
    static ProtocolPage decode(const std::uint8_t* data);
};

// The moment and the tie-break digit of a row's date-time text, when the row is valid: the
// text reads as dd.mm.yy, two spaces, hh:mm:ss (the rest ignored), the two-digit year taken
// in the 100 years that begin 50 years before `currentYear`, a real calendar date and time,
// and its 20th character is a digit (the first digit of the count).
struct EventKey {
    QDateTime when;
    int digit = 0;
};
bool readEventKey(const QString& dateTimeText, int currentYear, EventKey* key = nullptr);

// RawEventTable and SortedEventTable. Rows are numbered 1..100.
class EventTables {
public:
    // Writes cells 2..13 of rows page*20+1 .. page*20+20 of the raw table from the page's
    // records (cell 1 untouched). A page number of 5 or more names rows beyond the table:
    // nothing is written and false is returned.
    bool putPage(const ProtocolPage& page);

    // The end of a reading: clears rows 1..40 of the sorted table, marks every invalid raw
    // row of 1..40 with "0" in cell 2, then moves the valid rows into the sorted table
    // oldest first (equal moments: the smaller digit first, then the lower raw row), each
    // moved raw row getting "0" in cell 2. Returns the number of rows moved.
    int finish(int currentYear);

    const EventRow& raw(int row) const { return raw_.at(row - 1); }
    const EventRow& sorted(int row) const { return sorted_.at(row - 1); }

private:
    std::array<EventRow, kTableRows> raw_{};
    std::array<EventRow, kTableRows> sorted_{};
};

}  // namespace records
