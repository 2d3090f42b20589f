// The configuration record and its texts as pure functions: fields to bytes and back.
#include <QtTest>

#include "device/ConfigRecord.h"
#include "device/SettingsFields.h"

#include <functional>

using namespace config;

using Fields = std::function<void(ConfigRecord&)>;
// Lets a QTest data column carry a std::function. Without it, addColumn<Fields> and QFETCH(Fields,
// …) in record() would not compile.
Q_DECLARE_METATYPE(Fields)

namespace config {
// What a failed comparison of two records prints: speed, limit voltage; each input as
// type/delay/inverted logOn logOff; motor delay/inverted; contact delay/inverted inUse logOn
// logOff; normal and critical voltage/delay/logOn logOff; self-start delay/time/on,
// independent control; coefficients; texts; bus protocol/address/Tb/Te.
char* toString(const ConfigRecord& r) {
    // Turns each flag into "1" or "0", so a run of flags reads as one string, for example "101"
    // for inverted, not on, off.
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // QCOMPARE on two ConfigRecord values finds this overload by argument-dependent lookup,
    // because it sits in the record's own namespace. The record starts with speed and limit
    // voltage, for example "s6 u140 in".
    QString s = QStringLiteral("s%1 u%2 in").arg(r.speedCode).arg(r.limitVoltage);
    for (const InputSettings& in : r.inputs) {
        // Each of the four inputs appends one group. For example, type 2, 40 ms, inverted, not
        // logged on, logged off gives " 2/40/101".
        s += QStringLiteral(" %1/%2/%3%4%5").arg(in.type).arg(in.delayMs).arg(flag(in.inverted), flag(in.logOn), flag(in.logOff));
    }
    s += QStringLiteral(" m%1/%2 c%3/%4%5%6%7").arg(r.motorDelayMs).arg(flag(r.motorInverted)).arg(r.permissionDelayMs)
             .arg(flag(r.permissionInverted), flag(r.permissionInUse), flag(r.permissionLogOn), flag(r.permissionLogOff));
    s += QStringLiteral(" n%1/%2/%3%4 k%5/%6/%7%8").arg(r.normalVoltage).arg(r.normalDelayMs)
             .arg(flag(r.normalLogOn), flag(r.normalLogOff)).arg(r.criticalVoltage).arg(r.criticalDelayMs)
             .arg(flag(r.criticalLogOn), flag(r.criticalLogOff));
    s += QStringLiteral(" ss%1/%2/%3 ind%4 coef").arg(r.selfStartDelayS).arg(r.selfStartPermissionS)
             .arg(flag(r.selfStart), flag(r.independentControl));
    for (std::uint16_t k : r.coefficients) s += QStringLiteral(" %1").arg(k);
    s += QStringLiteral(" '%1' '%2' bus %3/%4/%5/%6").arg(textFromBytes(r.equipmentType), textFromBytes(r.installation))
             .arg(r.busProtocol).arg(r.address).arg(r.silenceMs).arg(r.endMs);
    // QTest frees the string it gets with delete[], so the text is copied into a buffer from
    // qstrdup rather than returned from a temporary.
    return qstrdup(s.toUtf8().constData());
}
}  // namespace config

namespace {

// A record whose every field is zero, cleared or "НЕТ": the one that 69 zero bytes carry.
ConfigRecord blank() {
    // Each field that 69 zero bytes decode to is set by hand, so the "all zero" row and every
    // delta in the table start from the same known record.
    ConfigRecord r;
    r.speedCode = r.limitVoltage = 0;
    // An input holding type kNone, delay 0 and all three flags false is the state that a cleared
    // in-use bit decodes to.
    for (InputSettings& in : r.inputs) in = InputSettings{kNone, 0, false, false, false};
    r.motorDelayMs = r.permissionDelayMs = r.normalDelayMs = r.criticalDelayMs = 0;
    r.normalVoltage = r.criticalVoltage = r.selfStartDelayS = r.selfStartPermissionS = 0;
    r.address = r.silenceMs = r.endMs = 0;
    return r;
}

// 69 bytes, zero but the given ones.
QByteArray recordWith(std::initializer_list<std::pair<int, int>> bytes) {
    // Bytes not listed stay zero, so each row names only the bytes its fields move.
    QByteArray d(kRecordSize, '\0');
    // Values are cast to char, so 255 lands as the byte 0xFF.
    for (auto [k, v] : bytes) d[k] = char(v);
    return d;
}

// `record` with a text written at `at` and padded with spaces to its 16 bytes.
QByteArray withText(QByteArray record, int at, const QByteArray& text) {
    // The text replaces exactly kTextSize bytes at `at`, so callers pass texts no longer than
    // kTextSize. Here they start at 33 and 49.
    record.replace(at, kTextSize, text.leftJustified(kTextSize, ' '));
    return record;
}

// Space-separated hex makes a failing QCOMPARE show which byte of the 69 differs.
QByteArray hexOf(const RecordBytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), kRecordSize).toHex(' '); }
QByteArray bytesOf(const TextBytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), kTextSize); }
// ConfigRecord::decode takes a raw pointer and gets no length, so `d` must hold at least
// kRecordSize bytes.
ConfigRecord decode(const QByteArray& d) { return ConfigRecord::decode(reinterpret_cast<const std::uint8_t*>(d.constData())); }

// A row of the record table: `write` (empty for a row that is only received) builds the fields
// that encode into `bytes`; decoding `bytes` gives the fields that `read` sets.
void row(const char* name, const Fields& write, const QByteArray& bytes, const Fields& read) {
    // The value order here must match the addColumn order in record_data: write, bytes, read.
    QTest::newRow(name) << write << bytes << read;
}
// Used where the same fields encode to `bytes` and decode back from them: a full round trip in
// both directions.
void both(const char* name, const Fields& fields, const QByteArray& bytes) { row(name, fields, bytes, fields); }
// A null `write` makes record() skip the encoding half. These rows hold byte values that encode
// never produces.
void received(const char* name, const QByteArray& bytes, const Fields& read) { row(name, Fields(), bytes, read); }

}  // namespace

// Tests the record and its texts as pure functions, with no Qt application object.
class TestConfigRecord : public QObject {
    Q_OBJECT
private slots:
    void record_data();
    void record();
    void carriedRecordsRoundTrip();
    void everyTextByteRoundTrips();
    void texts_data();
    void texts();
    void refusedTexts_data();
    void refusedTexts();
    void backupIsWhatTheUnitHolds_data();
    void backupIsWhatTheUnitHolds();
    void valuesTheUnitCannotHoldAreRefused_data();
    void valuesTheUnitCannotHoldAreRefused();
};

void TestConfigRecord::record_data() {
    QTest::addColumn<Fields>("write");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Fields>("read");

    both("all zero", [](ConfigRecord&) {}, recordWith({}));
    // Delays travel in 20 ms steps and are truncated. 250 / 20 = 12.5 goes out as 12, and 12 × 20
    // reads back as 240.
    row("delay 250 ms is sent as 12, reads 240", [](ConfigRecord& r) { r.inputs[0].delayMs = 250; },
        recordWith({{6, 12}}), [](ConfigRecord& r) { r.inputs[0].delayMs = 240; });
    both("delay 240 ms", [](ConfigRecord& r) { r.inputs[0].delayMs = 240; }, recordWith({{6, 12}}));
    // Four input delays 20, 40, 60 and 80 ms become 1 to 4 in bytes 6 to 9. Motor 100, contact
    // 120, normal 140 and critical 1000 ms become 5, 6, 7 and 50 in bytes 10 to 13.
    both("each delay in its byte", [](ConfigRecord& r) {
        for (int n = 0; n < 4; ++n) r.inputs[n].delayMs = 20 * (n + 1);
        r.motorDelayMs = 100, r.permissionDelayMs = 120, r.normalDelayMs = 140, r.criticalDelayMs = 1000;
    }, recordWith({{6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5}, {11, 6}, {12, 7}, {13, 50}}));
    // 5100 / 20 = 255, the largest value one byte holds.
    both("longest delay 5100 ms", [](ConfigRecord& r) { r.motorDelayMs = 5100; }, recordWith({{10, 255}}));

    // Byte 5 bit n−1 marks input n in use. kStop1 carries code 0 in byte 32, so only the in-use
    // bit 0x02 appears.
    both("input 1 НЕТ, input 2 СТОП1", [](ConfigRecord& r) { r.inputs[1].type = kStop1; }, recordWith({{5, 0x02}}));
    // Byte 32 holds two bits per input, input n at bit 2(n−1). 0xE4 is 11 10 01 00, so the codes
    // are 0, 1, 2 and 3 for inputs 1 to 4, and 0x0F marks all four in use.
    both("inputs СТОП1 СТОП2 ГАО ТРЗ", [](ConfigRecord& r) {
        r.inputs[0].type = kStop1, r.inputs[1].type = kStop2, r.inputs[2].type = kGao, r.inputs[3].type = kTrz;
    }, recordWith({{5, 0x0F}, {32, 0xE4}}));
    both("input 3 ГАО alone", [](ConfigRecord& r) { r.inputs[2].type = kGao; }, recordWith({{5, 0x04}, {32, 0x20}}));
    // 0xFF gives every input code 3. Only input 3 has its in-use bit, so only it reads as kTrz and
    // the rest stay kNone.
    received("in-use bit clear hides the code", recordWith({{5, 0x04}, {32, 0xFF}}),
             [](ConfigRecord& r) { r.inputs[2].type = kTrz; });

    both("enable contact inverted alone", [](ConfigRecord& r) { r.permissionInverted = true; }, recordWith({{2, 0x20}}));
    both("input 3, motor inverted, self-start", [](ConfigRecord& r) {
        r.inputs[2].inverted = r.motorInverted = r.selfStart = true;
    }, recordWith({{2, 0x94}}));
    both("independent control", [](ConfigRecord& r) { r.independentControl = true; }, recordWith({{2, 0x40}}));
    // Bytes 3 and 4 place input n at bit n−1. Here 0xA9 keeps bits 0 and 3 for inputs 1 and 4, and
    // the contact and critical bits are among 0x20 and 0x80.
    both("motor on: inputs 1 and 4, contact, critical", [](ConfigRecord& r) {
        r.inputs[0].logOn = r.inputs[3].logOn = r.permissionLogOn = r.criticalLogOn = true;
    }, recordWith({{3, 0xA9}}));
    both("motor off: input 2, normal", [](ConfigRecord& r) { r.inputs[1].logOff = r.normalLogOff = true; },
         recordWith({{4, 0x42}}));
    both("contact in use", [](ConfigRecord& r) { r.permissionInUse = true; }, recordWith({{5, 0x20}}));
    // Bit 0x10 of bytes 3 and 4 and bits 0xD0 of byte 5 decode to nothing. The random round trip
    // clears the same bits.
    received("unused bits are not read", recordWith({{3, 0x10}, {4, 0x10}, {5, 0xD0}}), Fields());

    // Coefficients are 16-bit big-endian from byte 18, channel n at 18 + 2n. For example, 1000 =
    // 0x03E8 lands as 03 E8.
    both("coefficient 1000", [](ConfigRecord& r) { r.coefficients[0] = 1000; }, recordWith({{18, 0x03}, {19, 0xE8}}));
    both("channel 1 256, channel 6 65535", [](ConfigRecord& r) { r.coefficients[1] = 256, r.coefficients[6] = 65535; },
         recordWith({{20, 0x01}, {21, 0x00}, {30, 0xFF}, {31, 0xFF}}));
    both("numbers in their bytes", [](ConfigRecord& r) {
        r.limitVoltage = 140, r.normalVoltage = 205, r.criticalVoltage = 170;
        r.selfStartDelayS = 3, r.selfStartPermissionS = 60;
        r.busProtocol = 1, r.address = 247, r.silenceMs = 200, r.endMs = 99;
    }, recordWith({{1, 140}, {14, 205}, {15, 170}, {16, 3}, {17, 60}, {65, 1}, {66, 247}, {67, 200}, {68, 99}}));
    // A protocol value outside any named set still round-trips unchanged.
    both("unknown bus protocol kept", [](ConfigRecord& r) { r.busProtocol = 7; }, recordWith({{65, 7}}));

    // Texts start at byte 33 and byte 49, 16 bytes each and padded with spaces. "№" travels as the
    // single byte 0xB9.
    both("texts ABC and №1", [](ConfigRecord& r) {
        r.equipmentType = *textToBytes(QStringLiteral("ABC"));
        r.installation = *textToBytes(QStringLiteral("№1"));
    }, withText(withText(recordWith({}), 33, "ABC"), 49, "\xB9" "1"));

    // encode always writes 0 to byte 0, whatever speedCode holds. Decoding that 0 gives back the
    // blank record.
    row("byte 0 of a write is 0", [](ConfigRecord& r) { r.speedCode = 10; }, recordWith({}), Fields());
    received("speed code 6", recordWith({{0, 6}}), [](ConfigRecord& r) { r.speedCode = 6; });
    // Decoding copies byte 0 as it is, even for values past the known speeds.
    received("speed code 11 kept", recordWith({{0, 11}}), [](ConfigRecord& r) { r.speedCode = 11; });
    received("speed code 255 kept", recordWith({{0, 255}}), [](ConfigRecord& r) { r.speedCode = 255; });
}

void TestConfigRecord::record() {
    QFETCH(Fields, write);
    QFETCH(QByteArray, bytes);
    QFETCH(Fields, read);

    // A null `write` means a row that is only received, so no encoding is checked.
    if (write) {
        ConfigRecord r = blank();
        write(r);
        QCOMPARE(hexOf(r.encode()), bytes.toHex(' '));
    }
    // The expected record is blank() plus what `read` changes. A null `read` means the bytes must
    // decode to blank() itself.
    ConfigRecord expected = blank();
    if (read) read(expected);
    QCOMPARE(decode(bytes), expected);
}

void TestConfigRecord::carriedRecordsRoundTrip() {
    // The seed is fixed so that a failing record comes back on every run.
    QRandomGenerator random(2024);
    for (int i = 0; i < 500; ++i) {
        QByteArray d(kRecordSize, '\0');
        for (char& b : d) b = char(random.bounded(256));
        // Bits that decode drops are cleared first: byte 0, bit 0x10 of bytes 3 and 4, and bits
        // 0xD0 of byte 5 (0x2F keeps bits 0–3 and 5). Without this, encode could not reproduce
        // them.
        d[0] = 0;
        d[3] = char(d[3] & ~0x10);
        d[4] = char(d[4] & ~0x10);
        d[5] = char(d[5] & 0x2F);
        // For an input not in use, its two code bits in byte 32 are zeroed. For example, n = 2
        // clears mask 0x30, because decode reports such an input as kNone.
        for (int n = 0; n < 4; ++n) {  // an input not in use carries code 0
            if (!(d[5] & (1 << n))) d[32] = char(d[32] & ~(0x03 << (2 * n)));
        }
        QCOMPARE(hexOf(decode(d).encode()), d.toHex(' '));
    }
}

void TestConfigRecord::everyTextByteRoundTrips() {
    // 256 / 16 gives sixteen texts that together hold every byte value from 0 to 255 once.
    for (int first = 0; first < 256; first += kTextSize) {
        TextBytes bytes;
        for (int k = 0; k < kTextSize; ++k) bytes[k] = std::uint8_t(first + k);
        const QString text = textFromBytes(bytes);
        QCOMPARE(text.size(), kTextSize);
        // Control bytes must come out as visible characters, so C0, DEL and C1 are all rejected
        // here.
        for (QChar c : text) {  // what the field shows holds no invisible control character
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F && !(c.unicode() >= 0x80 && c.unicode() < 0xA0),
                     qPrintable(text));
        }
        QVERIFY(firstUnsendable(text).isNull());
        const std::optional<TextBytes> back = textToBytes(text);
        QVERIFY(back);
        // Every byte returns unchanged, 0x98 included, so the byte-to-character mapping is
        // one-to-one over all 256 values.
        QCOMPARE(bytesOf(*back).toHex(' '), bytesOf(bytes).toHex(' '));
    }
}

void TestConfigRecord::texts_data() {
    QTest::addColumn<QByteArray>("bytes");  // before padding
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ABC") << QByteArray("ABC") << QStringLiteral("ABC");
    QTest::newRow("Cyrillic word") << QByteArray::fromHex("CDE0F1EEF120C42D31") << QStringLiteral("Насос Д-1");
    QTest::newRow("ends of the alphabet") << QByteArray::fromHex("C0FFE020DF") << QStringLiteral("Аяа Я");
    QTest::newRow("Ёё №") << QByteArray::fromHex("A8B8B935") << QStringLiteral("Ёё№5");
    QTest::newRow("signs € © »") << QByteArray::fromHex("88A9BB") << QStringLiteral("€©»");
    QTest::newRow("control stand-ins") << QByteArray::fromHex("001F7F") << QStringLiteral("\u2400\u241F\u2421");
    QTest::newRow("unassigned 0x98") << QByteArray::fromHex("98") << QStringLiteral("\uFFFD");
    QTest::newRow("16 characters") << QByteArray::fromHex("D2C8D0CCC02D3220EDE0F1EEF1203132")
                                   << QStringLiteral("ТИРМА-2 насос 12");
}

void TestConfigRecord::texts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Rows give at most 16 bytes. Padding with spaces makes the exact kTextSize bytes that
    // std::copy fills.
    const QByteArray padded = bytes.leftJustified(kTextSize, ' ');
    TextBytes received;
    std::copy(padded.begin(), padded.end(), received.begin());

    // A received text keeps its trailing spaces, so the expected text is padded the same way.
    QCOMPARE(textFromBytes(received), text.leftJustified(kTextSize, ' '));
    // textToBytes pads a shorter text with spaces, so the unpadded row text must give the padded
    // bytes.
    const std::optional<TextBytes> sent = textToBytes(text);
    QVERIFY(sent);
    QCOMPARE(bytesOf(*sent).toHex(' '), padded.toHex(' '));
    QVERIFY(firstUnsendable(text).isNull());
}

void TestConfigRecord::refusedTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("unsendable");  // null when only the length is wrong

    // Seventeen characters exceed kTextSize, yet each of them can be sent, so firstUnsendable
    // stays null.
    QTest::newRow("17 characters") << QStringLiteral("ТИРМА-2 насос 123") << QChar();
    QTest::newRow("ä") << QStringLiteral("Mäh") << QChar(0x00E4);
    QTest::newRow("Chinese") << QStringLiteral("A泵") << QChar(0x6CF5);
    // A character outside the BMP is reported by its first UTF-16 unit, the high surrogate 0xD83D.
    QTest::newRow("outside the BMP") << QStringLiteral("A\U0001F600") << QChar(0xD83D);
    QTest::newRow("tab typed as itself") << QStringLiteral("A\tB") << QChar(0x0009);
    // Byte 0x98 is read and written as U+FFFD, so U+0098 itself has no byte.
    QTest::newRow("C1 control U+0098") << QStringLiteral("A\u0098") << QChar(0x0098);
}

void TestConfigRecord::refusedTexts() {
    QFETCH(QString, text);
    QFETCH(QChar, unsendable);
    QVERIFY(!textToBytes(text));
    QCOMPARE(firstUnsendable(text), unsendable);
}

void TestConfigRecord::backupIsWhatTheUnitHolds_data() {
    QTest::addColumn<int>("byte");   // a byte of the unit's record set beyond what its field shows
    QTest::addColumn<int>("value");
    QTest::newRow("Uнорма 250 (the field shows 240)") << 14 << 250;
    QTest::newRow("a delay byte 0 (the field shows 100 ms)") << 6 << 0;
    QTest::newRow("the motor's delay 0 ms") << 10 << 0;
    QTest::newRow("an address 0 (the field shows 1)") << 66 << 0;
    // −1 leaves the record exactly as encode built it.
    QTest::newRow("the record as built") << -1 << 0;
}

void TestConfigRecord::backupIsWhatTheUnitHolds() {
    QFETCH(int, byte);
    QFETCH(int, value);
    config::ConfigRecord unit;
    // Every other field keeps ConfigRecord's default. Only the coefficients get distinct non-zero
    // values.
    unit.coefficients = {516, 462, 488, 544, 436, 572, 508};
    config::RecordBytes held = unit.encode();
    // encode leaves byte 0 at 0, so the speed the unit reports is set by hand.
    held[0] = 6;  // the unit's speed
    if (byte >= 0) held[std::size_t(byte)] = std::uint8_t(value);
    // The backup, read back as a file is read.
    const QByteArray file = config::settingsFileOf(held, 600);
    const config::SettingsResult read = config::readSettings(file, config::pageFields());
    QVERIFY2(read.settings, qPrintable(read.error));
    // Bytes 1 to 68 are compared and byte 0, the speed, is skipped. A backup must carry each byte
    // the unit holds, even one no field shows as it is.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(read.settings->record.data()) + 1, 68),
             QByteArray(reinterpret_cast<const char*>(held.data()) + 1, 68));
    // Put back into the unit it came from, it writes exactly what the unit holds: no
    // difference to list, nothing to change.
    const config::ConfigRecord device = config::ConfigRecord::decode(held.data());
    // settingsOver lays the file's settings over the record the device holds, which yields what
    // would be written back.
    const config::RecordBytes restored = config::settingsOver(device, *read.settings).encode();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(restored.data()) + 1, 68),
             QByteArray(reinterpret_cast<const char*>(held.data()) + 1, 68));
    // true is passed as the third argument. An empty list means nothing would be listed as
    // changed.
    QVERIFY(config::fieldDifferences(device, config::ConfigRecord::decode(restored.data()), true).isEmpty());
    // A field changed in the file is written as the file says, beyond the record's value.
    config::Settings edited = *read.settings;
    // A field value in the file wins over the byte carried in its record.
    edited.fields.insert(QStringLiteral("sp_unorma"), 200);
    QCOMPARE(config::settingsOver(device, edited).normalVoltage, 200);
}

void TestConfigRecord::valuesTheUnitCannotHoldAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");  // empty: accepted
    // Delays are held in steps of 20, so 39 is refused. The nearest held values are 20 and 40.
    QTest::newRow("a delay of 39 ms") << "sp_timdvig" << 39
                                      << "поле sp_timdvig: «Двигатель: Задер., мС»: значение 39 устройство не хранит, "
                                         "оно хранит значения с шагом 20; ближайшие: 20 и 40";
    // 499 lies between 24 × 20 = 480 and 25 × 20 = 500.
    QTest::newRow("one below the top") << "sp_timko1" << 499
                                       << "поле sp_timko1: «КО 1: Задержка сигнала., мС»: значение 499 устройство не "
                                          "хранит, оно хранит значения с шагом 20; ближайшие: 480 и 500";
    QTest::newRow("just above the bottom") << "sp_timun" << 21
                                           << "поле sp_timun: «Контроль напряж.: Задержка контроля Uнорма, мС»: значение "
                                              "21 устройство не хранит, оно хранит значения с шагом 20; ближайшие: 20 и 40";
    // 460 = 23 × 20 lies on the step, so it is accepted.
    QTest::newRow("a delay on the step") << "sp_timraz" << 460 << QString();
    QTest::newRow("seconds have no step") << "sp_timzs" << 7 << QString();
}

void TestConfigRecord::valuesTheUnitCannotHoldAreRefused() {
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, error);
    config::ConfigRecord unit;
    unit.coefficients = {516, 462, 488, 544, 436, 572, 508};
    // The test starts from a valid file and edits only one entry of its JSON "fields" object, so
    // any error comes from that value alone.
    QJsonObject doc = QJsonDocument::fromJson(config::settingsFileOf(unit.encode(), 600)).object();
    QJsonObject fields = doc.value("fields").toObject();
    fields.insert(field, value);
    doc.insert("fields", fields);
    const config::SettingsResult read = config::readSettings(QJsonDocument(doc).toJson(), config::pageFields());
    QCOMPARE(read.error, error);
    // A result holds settings exactly when its error text is empty.
    QCOMPARE(bool(read.settings), error.isEmpty());
}

// The tests here call pure functions only, so no QCoreApplication is created.
QTEST_APPLESS_MAIN(TestConfigRecord)
#include "tst_configrecord.moc"
