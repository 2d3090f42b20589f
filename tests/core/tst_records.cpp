// The event protocol and the operating-time record as pure code: record decoding and texts,
// the date-time key, the raw and sorted tables, the operating-time texts.
#include <QtTest>

#include "device/EventProtocol.h"
#include "device/OperatingRecord.h"
#include "support/Frames.h"

#include <algorithm>
#include <map>

using namespace records;

namespace {

// Cell text for a set flag; a clear flag gives an empty cell.
const QString kFlagSet = QStringLiteral("  ДА");

const std::uint8_t* u8(const QByteArray& d) { return reinterpret_cast<const std::uint8_t*>(d.constData()); }
// Copies a row's cells so whole rows compare as QStringList.
QStringList cells(const EventRow& row) { return QStringList(row.begin(), row.end()); }
// An event record at "dd.mm.yy hh:mm:ss" with its intra-second count; `id` is its voltage, so
// that a test can follow the record through the sort.
QByteArray makeEvent(int id, const QString& when, int count = 0) {
    // Reads the two-digit fields of "dd.mm.yy hh:mm:ss" written with one space: day at 0, month 3,
    // year 6, hour 9, minute 12, second 15. Each goes in as BCD through bcd().
    auto field = [&](int at) { return bcd(when.mid(at, 2).toInt()); };
    // The flag bytes are fixed at 0x01 and 0x5A, so records made here differ only in id, count and
    // date-time.
    const std::uint8_t b[kEventSize] = {0x01, 0x5A, std::uint8_t(id >> 8), std::uint8_t(id), std::uint8_t(count),
                                        field(15), field(12), field(9), field(0), field(3), field(6)};
    return QByteArray(reinterpret_cast<const char*>(b), kEventSize);
}

// The 221 data bytes of a page answer; an empty record leaves its slot zero-filled.
QByteArray page(int number, const QList<QByteArray>& records) {
    // Byte 0 is the page number and record k starts at 1 + k × kEventSize. Replacing with an empty
    // QByteArray writes nothing, so a {} entry leaves its slot zero.
    QByteArray d(kPageDataSize, '\0');
    d[0] = char(number);
    for (int k = 0; k < records.size(); ++k) d.replace(1 + k * kEventSize, records[k].size(), records[k]);
    return d;
}

// `n` valid records on 01.01.20 at 00:`minute`, 00:`minute` + 1, ..., ids `first`, `first` + 1, ...
QList<QByteArray> minutes(int first, int n, int minute = 0) {
    QList<QByteArray> r;
    for (int i = 0; i < n; ++i)
        r << makeEvent(first + i, QStringLiteral("01.01.20 00:%1:00").arg(minute + i, 2, 10, QLatin1Char('0')));
    return r;
}
QList<QByteArray> reversed(QList<QByteArray> list) {
    // Reversing the list puts a page's raw rows in descending time, so the sort has to reorder
    // them.
    std::reverse(list.begin(), list.end());
    return list;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void eventRecord_data();
    void eventRecord();
    void eventKey_data();
    void eventKey();
    void pagesFillRawRows();
    void sorting_data();
    void sorting();
    void nextReadingReplacesSortedRows();
    void operatingRecord_data();
    void operatingRecord();
};

void TestRecords::eventRecord_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("text");
    // Ten characters, one for each flag cell in row order.
    QTest::addColumn<QString>("flags");  // cells 3..12, x for a set flag
    QTest::addColumn<QString>("volts");
    // The digit is the first character of the count text, which the key reads.
    QTest::addColumn<int>("digit");      // the key digit, -1 when the record is invalid

    // bytes: flags 0, flags 1, voltage, count, seconds, minutes, hours, day, month, year
    const auto rec = [](const char* hex) { return QByteArray::fromHex(hex); };
    // The text is date, two spaces, time, then the count after the last colon; 0x00DC = 220 volts.
    QTest::newRow("5 March 2011") << rec("00 00 00DC 03 09 07 14 05 03 11") << "05.03.11  14:07:09:3" << "----------" << "220" << 3;
    // Count 0x0C prints as "12", but the key reads only its first digit, 1.
    QTest::newRow("count 12") << rec("00 00 00DC 0C 09 07 14 05 03 11") << "05.03.11  14:07:09:12" << "----------" << "220" << 1;
    // Only the count's low nibble is used: 0xF3 gives 3.
    QTest::newRow("count high nibble unused") << rec("00 00 00DC F3 09 07 14 05 03 11") << "05.03.11  14:07:09:3" << "----------" << "220" << 3;
    // The tens masks drop the high bits: seconds 0x89 gives 09, minutes 0x87 gives 07, hours 0xD4
    // gives 14, day 0xC5 gives 05, month 0xE3 gives 03.
    QTest::newRow("bits outside the tens masks") << rec("00 00 00DC 03 89 87 D4 C5 E3 11") << "05.03.11  14:07:09:3" << "----------" << "220" << 3;
    // A field is tens × 10 + units with no range check: minutes 0x0F gives 15, day 0x1C gives 10 +
    // 12 = 22.
    QTest::newRow("units nibble above 9") << rec("00 00 00DC 03 09 0F 14 1C 03 11") << "22.03.11  14:15:09:3" << "----------" << "220" << 3;
    // Year 0xA5 gives 10 × 10 + 5 = 105, three digits in the text, so the key rejects it.
    QTest::newRow("year nibble above 9") << rec("00 00 00DC 03 09 07 14 05 03 A5") << "05.03.105  14:07:09:3" << "----------" << "220" << -1;
    QTest::newRow("voltage 0") << rec("00 00 0000 03 09 07 14 05 03 11") << "05.03.11  14:07:09:3" << "----------" << "0" << 3;
    QTest::newRow("voltage 0xFFFF") << rec("00 00 FFFF 03 09 07 14 05 03 11") << "05.03.11  14:07:09:3" << "----------" << "65535" << 3;
    // 0xFC sets only bits 2–7 of byte 0, which feed no flag; voltage 0x0102 = 258.
    QTest::newRow("unused bits of byte 0") << rec("FC 00 0102 03 09 07 14 05 03 11") << "05.03.11  14:07:09:3" << "----------" << "258" << 3;
    // Day and month 00 make the date-time key invalid.
    QTest::newRow("all zero") << QByteArray(kEventSize, '\0') << "00.00.00  00:00:00:0" << "----------" << "0" << -1;
    // With every bit set, day is 3 × 10 + 15 = 45, year 15 × 10 + 15 = 165, count 15, and all ten
    // flags show.
    QTest::newRow("all ones") << QByteArray(kEventSize, '\xFF') << "45.25.165  45:85:85:15" << "xxxxxxxxxx" << "65535" << -1;

    const char* names[] = {"ТИРМА", "self-start", "input 1", "input 2", "input 3", "input 4",
                           "motor",  "contact",    "normal",  "critical"};
    // Bits 0–1 of byte 0 give the first two flag cells, and bits 0–7 of byte 1 give the other
    // eight.
    for (int bit = 0; bit < 10; ++bit) {
        QByteArray r = rec("00 00 00DC 03 09 07 14 05 03 11");
        if (bit < 2)
            r[0] = char(1 << bit);
        else
            r[1] = char(1 << (bit - 2));
        QString flags(10, QLatin1Char('-'));
        flags[bit] = QLatin1Char('x');
        QTest::newRow(qPrintable(QStringLiteral("flag %1").arg(QString::fromUtf8(names[bit])))) << r << "05.03.11  14:07:09:3" << flags << "220" << 3;
    }
}

void TestRecords::eventRecord() {
    QFETCH(QByteArray, record);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(QString, volts);
    QFETCH(int, digit);

    const EventRecord r = EventRecord::decode(u8(record));
    QCOMPARE(r.dateTimeText(), text);
    // A row has 13 cells: an empty first cell, the date-time text, ten flag cells and the voltage.
    QStringList expected{QString(), text};
    for (QChar f : flags) expected << (f == QLatin1Char('x') ? kFlagSet : QString());
    expected << volts;
    QCOMPARE(cells(r.row()), expected);

    EventKey key;
    // 2026 sets the window for two-digit years; an invalid record must also fail here.
    QCOMPARE(readEventKey(text, 2026, &key), digit >= 0);
    if (digit >= 0) QCOMPARE(key.digit, digit);
}

void TestRecords::eventKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<QDateTime>("when");  // invalid when the text is rejected
    QTest::addColumn<int>("digit");

    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    const QDateTime no;
    // A two-digit year falls in a 100-year window around currentYear. For 2026, 76 is 1976 and 75
    // is 2075; for 2000, 50 is 1950 and 49 is 2049.
    QTest::newRow("example") << "05.03.11  14:07:09:3" << 2026 << at(2011, 3, 5, 14, 7, 9) << 3;
    QTest::newRow("first year of the window") << "01.01.76  00:00:00:0" << 2026 << at(1976, 1, 1) << 0;
    QTest::newRow("last year of the window") << "31.12.75  23:59:59:9" << 2026 << at(2075, 12, 31, 23, 59, 59) << 9;
    QTest::newRow("window of 2000, start") << "01.01.50  00:00:00:0" << 2000 << at(1950, 1, 1) << 0;
    QTest::newRow("window of 2000, end") << "31.12.49  00:00:00:0" << 2000 << at(2049, 12, 31) << 0;
    QTest::newRow("29.02 in 2000") << "29.02.00  12:00:00:0" << 2026 << at(2000, 2, 29, 12) << 0;
    // For 2150 the window is 2100–2199, so 00 is 2100, which is not a leap year, and 29.02 is
    // rejected.
    QTest::newRow("29.02 in 2100") << "29.02.00  12:00:00:0" << 2150 << no << 0;
    QTest::newRow("count 12 keys on 1") << "05.03.11  14:07:09:12" << 2026 << at(2011, 3, 5, 14, 7, 9) << 1;
    // Nothing after the count digit is read.
    QTest::newRow("rest ignored") << "05.03.11  14:07:09:5 and more" << 2026 << at(2011, 3, 5, 14, 7, 9) << 5;

    // Impossible calendar and clock values are rejected, not rolled over.
    QTest::newRow("31.02") << "31.02.11  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("24:00:00") << "05.03.11  24:00:00:3" << 2026 << no << 0;
    QTest::newRow("minute 60") << "05.03.11  14:60:09:3" << 2026 << no << 0;
    QTest::newRow("month 00") << "05.00.11  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("day 00") << "00.03.11  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("three-digit year") << "05.03.105  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("one-digit day") << "5.03.11  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("space for a digit") << " 5.03.11  14:07:09:3" << 2026 << no << 0;
    QTest::newRow("letter for a space") << "05.03.11x 14:07:09:3" << 2026 << no << 0;
    // The layout is fixed: two-digit fields, two spaces, dots in the date and colons in the time.
    QTest::newRow("one space") << "05.03.11 14:07:09:3" << 2026 << no << 0;
    QTest::newRow("other separators") << "05/03/11  14.07.09:3" << 2026 << no << 0;
    QTest::newRow("no count") << "05.03.11  14:07:09:" << 2026 << no << 0;
    QTest::newRow("count not a digit") << "05.03.11  14:07:09:x" << 2026 << no << 0;
    // Only ASCII 0–9 counts as the count digit.
    QTest::newRow("count a non-Latin digit") << QStringLiteral("05.03.11  14:07:09:٣") << 2026 << no << 0;
    // "0" is what finish writes into cell 1 of each raw row, so an emptied row never gives a key.
    QTest::newRow("emptied row") << "0" << 2026 << no << 0;
    QTest::newRow("empty") << "" << 2026 << no << 0;
}

void TestRecords::eventKey() {
    QFETCH(QString, text);
    QFETCH(int, currentYear);
    QFETCH(QDateTime, when);
    QFETCH(int, digit);

    EventKey key;
    QCOMPARE(readEventKey(text, currentYear, &key), when.isValid());
    // The overload without an output pointer must give the same verdict.
    QCOMPARE(readEventKey(text, currentYear), when.isValid());
    if (!when.isValid()) return;
    QCOMPARE(key.when, when);
    QCOMPARE(key.digit, digit);
}

// Raw rows count from 1, and page p slot s lands in row p × 20 + s: page 1 slot 1 is row 21, page
// 4 slot 20 is row 100.
void TestRecords::pagesFillRawRows() {
    EventTables t;
    // The all-0xFF record sets every flag, so cell 2 of row 21 holds the flag text.
    QVERIFY(t.putPage(ProtocolPage::decode(u8(page(1, {QByteArray(kEventSize, '\xFF')})))));
    // 19 empty entries leave slots 1–19 zero, and the event goes into slot 20.
    QVERIFY(t.putPage(ProtocolPage::decode(u8(page(4, QList<QByteArray>(19) << makeEvent(7, "05.03.11 14:07:09", 3))))));
    QCOMPARE(t.raw(21)[2], kFlagSet);
    QCOMPARE(t.raw(100)[1], QStringLiteral("05.03.11  14:07:09:3"));
    // Cell 12 is the voltage, here the id 7.
    QCOMPARE(t.raw(100)[12], QStringLiteral("7"));
    // Page 0 was never written, so row 20 is still blank.
    QCOMPARE(t.raw(20)[1], QString());
    // Row 81 is page 4 slot 1, decoded from zero bytes.
    QCOMPARE(t.raw(81)[1], QStringLiteral("00.00.00  00:00:00:0"));

    // A page beyond the table is refused and writes nothing.
    std::array<QStringList, kTableRows> before;
    for (int r = 1; r <= kTableRows; ++r) before[r - 1] = cells(t.raw(r));
    // putPage refuses pages 5 and 255 and returns false.
    for (int p : {5, 255}) QVERIFY(!t.putPage(ProtocolPage::decode(u8(page(p, minutes(1, 20))))));
    for (int r = 1; r <= kTableRows; ++r) QCOMPARE(cells(t.raw(r)), before[r - 1]);

    // Writing a page again overwrites every cell but the first, clearing what was set.
    QVERIFY(t.putPage(ProtocolPage::decode(u8(page(1, {})))));
    // The first cell keeps its empty text, and the flags set before are cleared.
    QCOMPARE(cells(t.raw(21)), (QStringList{QString(), "00.00.00  00:00:00:0", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "0"}));
}

void TestRecords::sorting_data() {
    QTest::addColumn<QList<QByteArray>>("pages");  // page answers in the order they arrive
    QTest::addColumn<QList<int>>("order");          // ids of the sorted rows

    const QString t = QStringLiteral("05.03.11 14:07:09");
    // Ids 1–4 run from newest to oldest, and sorted rows run oldest first.
    QTest::newRow("newest first")
        << QList<QByteArray>{page(0, {makeEvent(1, t), makeEvent(2, "05.03.11 14:07:08"), makeEvent(3, "04.03.11 23:59:59"), makeEvent(4, "31.12.10 00:00:00")}),
                             page(1, {})}
        << QList<int>{4, 3, 2, 1};
    // Page 1's single record is older than both of page 0's, so row 21 sorts ahead of rows 1 and
    // 2.
    QTest::newRow("page 1 older than page 0")
        << QList<QByteArray>{page(0, {makeEvent(1, "01.06.12 10:00:00"), makeEvent(2, "01.06.12 11:00:00")}), page(1, {makeEvent(3, "01.06.11 10:00:00")})}
        << QList<int>{3, 1, 2};
    // With 2026, 00 is 2000 and 99 is 1999, so 31.12.99 comes first.
    QTest::newRow("across the century")
        << QList<QByteArray>{page(0, {makeEvent(1, "01.01.00 00:00:00"), makeEvent(2, "31.12.99 23:59:59")}), page(1, {})} << QList<int>{2, 1};
    // Same second, so key digits 2 and 5 decide.
    QTest::newRow("same second, smaller count first")
        << QList<QByteArray>{page(0, {makeEvent(1, t, 5), makeEvent(2, t, 2)}), page(1, {})} << QList<int>{2, 1};
    // Count 12 keys on 1, which is below 2.
    QTest::newRow("count 12 ranks by its first digit")
        << QList<QByteArray>{page(0, {makeEvent(1, t, 2), makeEvent(2, t, 12)}), page(1, {})} << QList<int>{2, 1};
    // Page 1 arrives first, but raw order goes by row. Ids 1, 2 and 3 share second t and key digit
    // 1 (count 10 reads as 1), so they keep rows 1, 4 and 21. Id 4 is a second earlier and leads.
    QTest::newRow("equal keys keep raw order")
        << QList<QByteArray>{page(1, {makeEvent(3, t, 1), makeEvent(4, "05.03.11 14:07:08", 9)}),
                             page(0, {makeEvent(1, t, 10), {}, {}, makeEvent(2, t, 1)})}
        << QList<int>{4, 1, 2, 3};
    // Dropped: all-0xFF (day 45), the zero slot, 31.02, 24:00 and year 105 from 0xA5. Id 2 at
    // 14:07:00 precedes id 1 at 14:07:09.
    QTest::newRow("invalid slots dropped")
        << QList<QByteArray>{page(0, {QByteArray(kEventSize, '\xFF'), makeEvent(1, t), {}, makeEvent(5, "31.02.11 00:00:00"),
                                      makeEvent(2, "05.03.11 14:07:00"), makeEvent(6, "05.03.11 24:00:00")}),
                             page(1, {QByteArray::fromHex("00 00 0007 03 09 07 14 05 03 A5")})}
        << QList<int>{2, 1};
    QTest::newRow("20 valid, page 1 empty") << QList<QByteArray>{page(0, reversed(minutes(1, 20))), page(1, {})}
                                            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    QList<int> forty;
    for (int i = 1; i <= 40; ++i) forty << i;
    // Page 1 holds minutes 00–19 (ids 1–20); page 0 holds minutes 20–39 (ids 21–40), reversed. The
    // sort therefore takes page 1's rows before page 0's.
    QTest::newRow("40 valid") << QList<QByteArray>{page(0, reversed(minutes(21, 20, 20))), page(1, minutes(1, 20))} << forty;
    QTest::newRow("none valid") << QList<QByteArray>{page(0, {}), page(1, {})} << QList<int>{};
    // putPage refuses page 5, so its record never reaches the table.
    QTest::newRow("page 5 ignored") << QList<QByteArray>{page(0, {makeEvent(1, t)}), page(5, {makeEvent(2, "01.01.11 00:00:00")})}
                                    << QList<int>{1};
    // Page 2 is stored, but its rows 41 onward are not among the rows that are sorted.
    QTest::newRow("page 2 not shown") << QList<QByteArray>{page(0, {makeEvent(1, t)}), page(2, {makeEvent(2, "01.01.11 00:00:00")})}
                                      << QList<int>{1};
}

void TestRecords::sorting() {
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QList<int>, order);

    EventTables t;
    // volts carries the id makeEvent put in, so ids map to rows. Invalid records share ids 0 or
    // 65535 but are never looked up.
    std::map<int, QStringList> rowOf;  // id -> the row its record makes
    for (const QByteArray& d : pages) {
        const ProtocolPage p = ProtocolPage::decode(u8(d));
        QCOMPARE(t.putPage(p), p.page < 5);
        if (p.page < 5)
            for (const EventRecord& r : p.records) rowOf[r.volts] = cells(r.row());
    }
    std::array<QStringList, kShownRows> rawBefore;
    // Snapshot of the raw rows, used to prove finish changes only cell 1.
    for (int r = 1; r <= kShownRows; ++r) rawBefore[r - 1] = cells(t.raw(r));

    // finish sorts the valid raw rows and returns how many there are.
    QCOMPARE(t.finish(2026), int(order.size()));
    for (int r = 1; r <= order.size(); ++r) QCOMPARE(cells(t.sorted(r)), rowOf.at(order[r - 1]));
    // Rows past the count are blanked to kCells empty strings.
    for (int r = order.size() + 1; r <= kShownRows; ++r) QCOMPARE(cells(t.sorted(r)), QStringList(kCells));
    // Every raw row ends with "0" in cell 2, its other cells as they were.
    for (int r = 1; r <= kShownRows; ++r) {
        QStringList after = cells(t.raw(r));
        // The "0" makes readEventKey reject every raw row, so a later finish without new pages
        // finds nothing.
        QCOMPARE(after[1], QStringLiteral("0"));
        after[1] = rawBefore[r - 1][1];
        QCOMPARE(after, rawBefore[r - 1]);
    }
}

void TestRecords::nextReadingReplacesSortedRows() {
    EventTables t;
    t.putPage(ProtocolPage::decode(u8(page(0, minutes(1, 20)))));
    t.putPage(ProtocolPage::decode(u8(page(1, minutes(21, 20, 20)))));
    QCOMPARE(t.finish(2026), 40);

    // New page 0 rewrites rows 1–20. Page 1 with no records rewrites rows 21–40 with zero records,
    // so none of the first 40 events reappear.
    t.putPage(ProtocolPage::decode(u8(page(0, {makeEvent(41, "02.01.20 00:00:00"), makeEvent(42, "01.01.19 00:00:00")}))));
    t.putPage(ProtocolPage::decode(u8(page(1, {}))));
    QCOMPARE(t.finish(2026), 2);
    // Id 42 (01.01.19) comes before id 41 (02.01.20).
    QCOMPARE(t.sorted(1)[12], QStringLiteral("42"));
    QCOMPARE(t.sorted(2)[12], QStringLiteral("41"));
    // None of the earlier 40 sorted rows is left behind.
    for (int r = 3; r <= kShownRows; ++r) QCOMPARE(cells(t.sorted(r)), QStringList(kCells));

    // Without new pages the raw rows hold nothing left to show.
    QCOMPARE(t.finish(2026), 0);
    QCOMPARE(cells(t.sorted(1)), QStringList(kCells));
}

void TestRecords::operatingRecord_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("selfStarts");
    QTest::addColumn<QString>("start");

    // bytes: running time, starts, self-starts, seconds, minutes, hours, day, month, year
    const auto rec = [](const char* hex) { return QByteArray::fromHex(hex); };
    // Running time 0x0E8D = 3725 s = 1 h 2 min 5 s, with hours padded to five digits; starts
    // 0x0102 = 258; self-starts 7. The date prints as dd.mm.20yy with the "г" suffix.
    QTest::newRow("5 March 2011, 3725 s") << rec("00000E8D 0102 07 09 07 14 05 03 11") << "00001:02:05" << "258" << "7"
                                          << "05.03.2011г/14:07:09";
    // 13 bytes: 4 of running time, 2 of starts, 1 of self-starts and 6 of date-time; year 00
    // prints as 2000.
    QTest::newRow("all zero") << QByteArray(13, '\0') << "00000:00:00" << "0" << "0" << "00.00.2000г/00:00:00";
    // 0x57E3F = 359999 s = 99 h 59 min 59 s.
    QTest::newRow("99:59:59") << rec("00057E3F 0000 00 00 00 00 00 00 00") << "00099:59:59" << "0" << "0" << "00.00.2000г/00:00:00";
    // 0x2255100 = 36000000 s = 10000 h; the hours take their five digits.
    QTest::newRow("10000 h") << rec("02255100 0000 00 00 00 00 00 00 00") << "10000:00:00" << "0" << "0" << "00.00.2000г/00:00:00";
    // 0xFFFFFFFF = 4294967295 s = 1193046 h 28 min 15 s, so hours grow past five digits.
    QTest::newRow("largest counts") << rec("FFFFFFFF FFFF FF 00 00 00 00 00 00") << "1193046:28:15" << "65535" << "255"
                                    << "00.00.2000г/00:00:00";
    // The same tens masks as the event record give 05.03 14:07:09.
    QTest::newRow("bits outside the tens masks") << rec("00000000 0000 00 89 87 D4 C5 E3 11") << "00000:00:00" << "0" << "0"
                                                 << "05.03.2011г/14:07:09";
    // Year 105 is printed after "20", giving "20105".
    QTest::newRow("year nibble above 9") << rec("00000000 0000 00 09 07 14 05 03 A5") << "00000:00:00" << "0" << "0"
                                         << "05.03.20105г/14:07:09";
}

void TestRecords::operatingRecord() {
    QFETCH(QByteArray, data);
    QFETCH(QString, running);
    QFETCH(QString, starts);
    QFETCH(QString, selfStarts);
    QFETCH(QString, start);

    const OperatingRecord r = OperatingRecord::decode(u8(data));
    QCOMPARE(r.runningTimeText(), running);
    QCOMPARE(r.startsText(), starts);
    QCOMPARE(r.selfStartsText(), selfStarts);
    QCOMPARE(r.startText(), start);
}

QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
