// The status answer, the clock-set bytes and the version text as pure functions.
#include <QtTest>

#include "device/ClockCodec.h"
#include "device/DeviceStatus.h"
#include "device/TextRules.h"

using namespace diag;

namespace {
// Data bytes of a status answer with everything zero but the given bytes.
QByteArray statusData(std::initializer_list<std::pair<int, int>> bytes) {
    // Zero-filled data; the rows below use index 17–22 for seconds, minutes, hours, day, month,
    // year and 25–28 for operating seconds.
    QByteArray d(kStatusDataBytes, '\0');
    // Each pair is (index, byte value).
    for (auto [k, v] : bytes) d[k] = char(v);
    return d;
}
DeviceStatus decode(const QByteArray& d) { return DeviceStatus::decode(reinterpret_cast<const std::uint8_t*>(d.constData())); }
}  // namespace

class TestStatus : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void numbersAndFlags();
    void calibration_data();
    void calibration();
    void clockSetBytes_data();
    void clockSetBytes();
    void versionText_data();
    void versionText();
};

void TestStatus::texts_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("operating");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("all zero") << statusData({}) << "00:00:00" << "00.00.2000г." << "00000:00:00" << false;
    QTest::newRow("23:59:59") << statusData({{19, 0x23}, {18, 0x59}, {17, 0x59}}) << "23:59:59" << "00.00.2000г." << "00000:00:00" << false;
    // Bit 7 of the seconds byte is the stop flag and is kept out of the seconds.
    QTest::newRow("stopped clock") << statusData({{17, 0x80}}) << "00:00:00" << "00.00.2000г." << "00000:00:00" << true;
    // Seconds 0xC2 gives 42 with stop set, hours 0xD7 gives 17, day 0xF1 gives 31, month 0xF2
    // gives 12.
    QTest::newRow("bits outside the masks") << statusData({{17, 0x80 | 0x42}, {19, 0xC0 | 0x17}, {20, 0xC0 | 0x31}, {21, 0xE0 | 0x12}})
                                            << "17:00:42" << "31.12.2000г." << "00000:00:00" << true;
    QTest::newRow("01.12.2009") << statusData({{20, 0x01}, {21, 0x12}, {22, 0x09}}) << "00:00:00" << "01.12.2009г." << "00000:00:00" << false;
    // Year 0xFF gives 15 × 10 + 15 = 165, printed "20165"; minutes 0x0C gives 12.
    QTest::newRow("units nibble above 9") << statusData({{22, 0xFF}, {18, 0x0C}}) << "00:12:00" << "00.00.20165г." << "00000:00:00" << false;
    // Bytes 27–28 = 0x0E8D = 3725 s = 1 h 2 min 5 s.
    QTest::newRow("operating 3725 s") << statusData({{27, 0x0E}, {28, 0x8D}}) << "00:00:00" << "00.00.2000г." << "00001:02:05" << false;
    QTest::newRow("operating 99:59:59") << statusData({{26, 0x05}, {27, 0x7E}, {28, 0x3F}}) << "00:00:00" << "00.00.2000г." << "00099:59:59" << false;
    QTest::newRow("operating max") << statusData({{25, 0xFF}, {26, 0xFF}, {27, 0xFF}, {28, 0xFF}}) << "00:00:00" << "00.00.2000г."
                                   << "1193046:28:15" << false;
}

void TestStatus::texts() {
    QFETCH(QByteArray, data);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(QString, operating);
    QFETCH(bool, stopped);
    const DeviceStatus s = decode(data);
    const StatusTexts t = statusTexts(s);
    QCOMPARE(t.time, time);
    QCOMPARE(t.date, date);
    QCOMPARE(t.operatingTime, operating);
    QCOMPARE(s.clockStopped, stopped);
}

void TestStatus::numbersAndFlags() {
    // The fields add up to 34 bytes. Multi-byte fields are high byte first: 0x00DC = 220, and the
    // channel 0x0100 = 256.
    const QByteArray d = QByteArray::fromHex(
        "00" "D5" "00DC" "07" "0001" "0002" "0100" "FFFF" "0005" "0006"  // sub, flags, supply, byte, 6 channels
        "000000000000" "25" "00"                                     // clock registers, calibration, not read
        "00000000" "FFFF" "FF" "2B" "E4");                          // time, starts, self-starts, in use, types
    QCOMPARE(d.size(), kStatusDataBytes);
    const DeviceStatus s = decode(d);
    QCOMPARE(s.flags, std::uint8_t(0xD5));
    QCOMPARE(s.supply, std::uint16_t(220));
    QCOMPARE(s.oneByte, std::uint8_t(7));
    QCOMPARE(s.channels, (std::array<std::uint16_t, 6>{1, 2, 256, 65535, 5, 6}));
    QCOMPARE(s.calibration, 5);
    QCOMPARE(s.inUse, std::uint8_t(0x2B));
    QCOMPARE(s.types, std::uint8_t(0xE4));
    const StatusTexts t = statusTexts(s);
    QCOMPARE(t.supply, QStringLiteral("220"));
    QCOMPARE(t.motorStarts, QStringLiteral("65535"));
    QCOMPARE(t.selfStarts, QStringLiteral("255"));
}

void TestStatus::calibration_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("encoded");  // the byte written back for that value
    // Bit 5 is the sign: set gives plus the low five bits, clear gives minus. 0x25 gives +5 and
    // 0x05 gives −5.
    QTest::newRow("0x25") << 0x25 << 5 << 0x25;
    QTest::newRow("0x05") << 0x05 << -5 << 0x05;
    QTest::newRow("0x20") << 0x20 << 0 << 0x20;
    // 0x00 is a minus zero; it reads as 0 and writes back as 0x20.
    QTest::newRow("0x00") << 0x00 << 0 << 0x20;
    QTest::newRow("0x3F") << 0x3F << 31 << 0x3F;
    QTest::newRow("0x1F") << 0x1F << -31 << 0x1F;
    // Bits 6–7 are ignored, so 0xC5 reads like 0x05.
    QTest::newRow("0xC5, high bits ignored") << 0xC5 << -5 << 0x05;
}

void TestStatus::calibration() {
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(int, encoded);
    QCOMPARE(calibrationFromByte(std::uint8_t(byte)), value);
    QCOMPARE(int(calibrationToByte(value)), encoded);
}

void TestStatus::clockSetBytes_data() {
    QTest::addColumn<int>("rcal");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Sunday 01.02.2026 09:05:07, stopped")
        << 0 << true << QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7)) << QByteArray::fromHex("208705090101022600");
    QTest::newRow("Thursday 31.12.2099 23:59:59")
        << -5 << false << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << QByteArray::fromHex("055959230531129900");
    QTest::newRow("Monday 12.10.2026 10:00:00")
        << 31 << false << QDateTime(QDate(2026, 10, 12), QTime(10, 0, 0)) << QByteArray::fromHex("3F0000100212102600");
}

void TestStatus::clockSetBytes() {
    QFETCH(int, rcal);
    QFETCH(bool, stop);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, bytes);
    const auto b = diag::clockSetBytes(rcal, stop, now);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(b.data()), 9).toHex(' '), bytes.toHex(' '));
}

void TestStatus::versionText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Input is 16 bytes; zeros after the text end it.
    QTest::newRow("five characters, then zeros") << QByteArray("V11.3").append(11, '\0') << "V11.3";
    QTest::newRow("sixteen characters") << QByteArray("ABCDEFGHIJKLMNOP") << "ABCDEFGHIJKLMNOP";
    // The bytes are read as Windows-1251.
    QTest::newRow("Windows-1251") << QByteArray::fromHex("D2C8D0CCC02D32207633") .append(6, '\0') << "ТИРМА-2 v3";
    // The text stops at the first zero byte; the spaces after it are never read.
    QTest::newRow("zero byte ends the text") << QByteArray("AB\0CD", 5).append(11, ' ') << "AB";
    QTest::newRow("control characters are made visible")
        << QByteArray("A\x07" "B\x1b").append(12, '\0') << QStringLiteral("A\uFFFDB\uFFFD");
}

void TestStatus::versionText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(bytes.size(), 16);
    QCOMPARE(decodeVersionText(reinterpret_cast<const std::uint8_t*>(bytes.constData())), text);
}

QTEST_GUILESS_MAIN(TestStatus)
#include "tst_status.moc"
