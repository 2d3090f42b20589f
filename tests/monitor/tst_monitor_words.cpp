// The words the line monitor gives a frame: every request and every answer the device
// protocol has, answers too short for their decoder, bytes that made no frame (noise, a
// broken checksum, a frame cut off), codes the device does not have. And the lengths behind
// "Короткий ответ" agree with the device core's own verdict on the same frames.
#include <QtTest>

#include <QStringEncoder>

#include <algorithm>

#include "device/ClockCodec.h"
#include "device/Device.h"
#include "device/Protocol.h"
#include "monitor/FrameWords.h"
#include "support/FakeChannel.h"
#include "support/Frames.h"
#include "support/ManualClock.h"

using devlink::LineEvent;

namespace {

// Both helpers frame their bytes for device number 600, the number the core is given in
// theShortVerdictAgreesWithTheCore, so answers fed to the core are addressed to it.
QByteArray requestFrame(const devlink::Request& r) { return frameBytes(600, r.code, r.data); }
QByteArray answerFrame(std::uint8_t code, const QByteArray& data) { return frameBytes(600, code, data); }

// A status answer's 34 data bytes: sub-code 0, supply 220 V, clock 12:34:56 on 05.06.26.
QByteArray statusData() {
    // The clock sits as BCD in data bytes 17 to 22, in the order seconds, minutes, hours, day,
    // month, year. Every other byte stays zero, so byte 0, the sub-code, is 0.
    QByteArray d(34, '\0');
    d[3] = char(220);
    d[17] = char(bcd(56));
    d[18] = char(bcd(34));
    d[19] = char(bcd(12));
    d[20] = char(bcd(5));
    d[21] = char(bcd(6));
    d[22] = char(bcd(26));
    return d;
}

QByteArray versionData(const QString& text) {
    // The text is encoded in windows-1251 so that each Cyrillic letter takes one byte. resize then
    // pads or cuts it to 16 bytes, the length row "version" of the short answers says the decoder
    // reads.
    QStringEncoder cp1251("windows-1251");
    QByteArray d = cp1251(text);
    d.resize(16, '\0');
    return d;
}

// Byte 0 carries the sub-code. A size of 0 gives empty data with no sub-code at all, which is the
// case "status without its sub-code" checks.
QByteArray withSub(std::uint8_t sub, int size) {
    QByteArray d(size, '\0');
    if (size > 0) d[0] = char(sub);
    return d;
}

// Flips the low bit of the last byte, so the frame keeps its length. The rows below expect the
// monitor to call the result a checksum fault.
QByteArray broken(QByteArray frame) {
    frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    return frame;
}

// The same moment as the clock in statusData, so the clock-set rows and the status row read alike.
const QDateTime kMoment(QDate(2026, 6, 5), QTime(12, 34, 56));

}  // namespace

class TestMonitorWords : public QObject {
    Q_OBJECT
private slots:
    void wordsOfEveryFrame_data();
    void wordsOfEveryFrame();
    void theShortVerdictAgreesWithTheCore_data();
    void theShortVerdictAgreesWithTheCore();
};

// Each row gives an event kind, the raw bytes, the isShort flag and the exact text expected. The
// four helpers fix the kind and the flag for each group of rows.
void TestMonitorWords::wordsOfEveryFrame_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isShort");
    QTest::addColumn<QString>("words");
    using namespace device;
    const auto sent = [](const char* name, const devlink::Request& r, const char* words) {
        QTest::newRow(name) << int(LineEvent::Sent) << requestFrame(r) << false << QString::fromUtf8(words);
    };
    const auto answer = [](const char* name, std::uint8_t code, const QByteArray& data, const char* words) {
        QTest::newRow(name) << int(LineEvent::Received) << answerFrame(code, data) << false << QString::fromUtf8(words);
    };
    // isShort is handed to eventWords here rather than worked out from the bytes;
    // theShortVerdictAgreesWithTheCore checks that the core sets it the same way.
    const auto shortAnswer = [](const char* name, std::uint8_t code, const QByteArray& data, const char* words) {
        QTest::newRow(name) << int(LineEvent::Received) << answerFrame(code, data) << true << QString::fromUtf8(words);
    };
    const auto unframed = [](const char* name, const QByteArray& bytes, const char* words) {
        QTest::newRow(name) << int(LineEvent::Unframed) << bytes << false << QString::fromUtf8(words);
    };

    sent("status request", request::status(), "Запрос состояния");
    sent("sample request", request::calibrationSample(), "Запрос замера для калибровки");
    sent("configuration read", request::configurationRead(), "Чтение конфигурации");
    sent("configuration write", request::configurationWrite(config::ConfigRecord{}.encode()), "Запись конфигурации");
    sent("coefficient write", request::coefficientWrite({1, 2, 3, 4, 5, 6, 7}), "Запись калибровочных коэффициентов");
    sent("clock set", request::clockSet(diag::clockSetBytes(3, false, kMoment)), "Установка часов: 12:34:56 05.06.26");
    // The stopped flag adds ", часы остановлены" to the same time text; the other argument changes
    // from 3 to -3 without changing the words.
    sent("clock set, stopped", request::clockSet(diag::clockSetBytes(-3, true, kMoment)),
         "Установка часов: 12:34:56 05.06.26, часы остановлены");
    sent("protocol page 0", request::protocolPage(0), "Запрос страницы протокола 0");
    sent("protocol page 1", request::protocolPage(1), "Запрос страницы протокола 1");
    sent("record read", request::recordRead(), "Чтение учётной записи");
    sent("record reset", request::recordReset(), "Обнуление учётной записи");
    sent("version", request::version(), "Чтение версии");
    sent("speed 300", request::speedSet(0), "Установка скорости 300");
    sent("speed 14400", request::speedSet(kSpeed14400), "Установка скорости 14400");
    sent("speed 115200", request::speedSet(10), "Установка скорости 115200");
    // Codes 0 and 10 name their speeds, but 11 is past the list, so the words fall back to the raw
    // code.
    sent("speed code beyond the list", request::speedSet(11), "Установка скорости: код 11");
    sent("probe", request::probe(), "Проверка связи");
    // A request code outside the protocol still gets words, built from its number alone.
    sent("a code the device lacks", devlink::Request{9, {}}, "Запрос с кодом 9");

    answer("acknowledgement", code::kSpeed, {}, "Подтверждение");
    answer("status", code::kStatus, statusData(), "Состояние: Uп 220 В, 12:34:56");
    // Three extra data bytes past the 34 a status needs are ignored and give the same words.
    answer("status, longer", code::kStatus, statusData() + QByteArray(3, '\x7f'), "Состояние: Uп 220 В, 12:34:56");
    answer("calibration sample", code::kStatus, withSub(code::kSampleSub, length::kSample), "Замер для калибровки");
    answer("status code, unknown sub-code", code::kStatus, withSub(2, 5), "Ответ с кодом 1, подкод 2");
    answer("configuration", code::kConfiguration, QByteArray(length::kConfiguration, '\x05'), "Конфигурация");
    answer("configuration written", code::kWrite, withSub(code::kConfigurationWrite, 1), "Запись принята");
    answer("coefficients written", code::kWrite, withSub(code::kCoefficientWrite, 1), "Запись коэффициентов принята");
    answer("clock set", code::kClockSet, {}, "Часы установлены");
    answer("protocol page", code::kProtocolPage, withSub(1, length::kProtocolPage), "Страница протокола 1");
    answer("record", code::kRecordRead, QByteArray(length::kRecord, '\0'), "Учётная запись");
    answer("record reset", code::kRecordReset, QByteArray(length::kRecord, '\0'), "Учётная запись обнулена");
    answer("version", code::kVersion, versionData(QStringLiteral("ТИРМА-2 v4.07")), "Версия: ТИРМА-2 v4.07");
    answer("a code the device lacks", 9, QByteArray(2, '\0'), "Ответ с кодом 9");

    // The words read "N из M": N is the data length and M is what the decoder needs. With the
    // sub-code present a status needs 34. With no bytes at all even the sub-code is missing, so
    // the need is 1, as for the write acknowledgement.
    shortAnswer("status of one byte", code::kStatus, withSub(code::kStatusSub, 1), "Короткий ответ: 1 из 34 байт данных");
    shortAnswer("status without its sub-code", code::kStatus, {}, "Короткий ответ: 0 из 1 байт данных");
    shortAnswer("sample", code::kStatus, withSub(code::kSampleSub, 14), "Короткий ответ: 14 из 15 байт данных");
    shortAnswer("configuration", code::kConfiguration, QByteArray(68, '\0'), "Короткий ответ: 68 из 69 байт данных");
    shortAnswer("write acknowledgement", code::kWrite, {}, "Короткий ответ: 0 из 1 байт данных");
    shortAnswer("protocol page", code::kProtocolPage, withSub(1, 1), "Короткий ответ: 1 из 221 байт данных");
    shortAnswer("record", code::kRecordRead, QByteArray(12, '\0'), "Короткий ответ: 12 из 13 байт данных");
    shortAnswer("version", code::kVersion, {}, "Короткий ответ: 0 из 16 байт данных");

    // A status with 34 data bytes makes a 42-byte frame, per the cut-off rows, so framing adds 8
    // bytes.
    const QByteArray status = answerFrame(code::kStatus, statusData());
    unframed("noise", QByteArray::fromHex("0055ff"), "Байты вне кадра");
    unframed("a start byte alone", QByteArray::fromHex("00aa"), "Байты вне кадра");
    unframed("broken checksum", broken(status), "Байты вне кадра: кадр с неверной контрольной суммой");
    // Noise before the frame does not hide the checksum fault of the frame after it.
    unframed("noise, then a broken checksum", QByteArray::fromHex("0102") + broken(status),
             "Байты вне кадра: кадр с неверной контрольной суммой");
    unframed("a frame cut off", status.left(10), "Байты вне кадра: кадр оборван, 10 из 42 байт");
    // Only bytes of the cut-off frame are counted: 2 noise bytes plus 20 frame bytes report 20 of
    // 42, not 22.
    unframed("noise, then a frame cut off", QByteArray::fromHex("0055") + status.left(20),
             "Байты вне кадра: кадр оборван, 20 из 42 байт");
}

void TestMonitorWords::wordsOfEveryFrame() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isShort);
    QFETCH(QString, words);
    // Compares the whole text exactly, so any change of wording or punctuation fails the row.
    QCOMPARE(monitor::eventWords(LineEvent{LineEvent::Kind(kind), bytes, isShort}), words);
}

// Every answer the device has, one data byte short of what the words say its decoder reads,
// and exactly as long: the core calls the first short and decodes the second.
void TestMonitorWords::theShortVerdictAgreesWithTheCore_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sub");  // data byte 0, -1 for none
    using namespace device::code;
    // Rows with -1 carry data with no meaningful sub-code; the loop below still puts a zero in
    // byte 0 when size allows.
    QTest::newRow("acknowledgement") << int(kSpeed) << -1;
    QTest::newRow("status") << int(kStatus) << int(kStatusSub);
    QTest::newRow("sample") << int(kStatus) << int(kSampleSub);
    QTest::newRow("configuration") << int(kConfiguration) << -1;
    QTest::newRow("write acknowledgement") << int(kWrite) << int(kConfigurationWrite);
    QTest::newRow("clock set") << int(kClockSet) << -1;
    // For a protocol page, byte 0 is the page number, as row "protocol page" of the answers shows
    // with page 1.
    QTest::newRow("protocol page") << int(kProtocolPage) << 1;
    QTest::newRow("record") << int(kRecordRead) << -1;
    QTest::newRow("record reset") << int(kRecordReset) << -1;
    QTest::newRow("version") << int(kVersion) << -1;
}

void TestMonitorWords::theShortVerdictAgreesWithTheCore() {
    QFETCH(int, code);
    QFETCH(int, sub);
    FakeChannel line;
    ManualClock clock;
    // The core talks only to the fake channel and the manual clock, so the test controls every
    // byte and every tick.
    device::Device core(line, clock);
    core.setDeviceNumber(600);
    QList<LineEvent> received;
    // Only received frames are kept; the probe requests sent in the loop also raise events, which
    // are dropped here.
    connect(&core.exchange(), &devlink::Exchange::lineEvent, [&](const LineEvent& e) {
        if (e.kind == LineEvent::Received) received << e;
    });
    // The tap is added before any traffic and removed after the loop, bracketing every exchange
    // whose events are collected.
    core.exchange().addTap();

    // The need is asked of the monitor with one data byte holding the sub-code, since the length
    // can depend on it. For a status with kStatusSub it is 34, so sizes 33 and 34 are tried.
    const int needed = monitor::answerLength(std::uint8_t(code), withSub(std::uint8_t(std::max(sub, 0)), 1));
    for (int size : {needed - 1, needed}) {
        // Skips a size of -1 when nothing is needed, and skips empty data for rows whose sub-code
        // must sit in byte 0.
        if (size < 0 || (sub >= 0 && size < 1)) continue;
        // Each answer after a request of its own, as the receiver takes one frame a request.
        core.exchange().send(device::request::probe());
        line.feed(answerFrame(std::uint8_t(code), withSub(std::uint8_t(std::max(sub, 0)), size)));
        QVERIFY(!received.isEmpty());
        // takeLast empties the list, so the next size must raise a fresh event or the isEmpty
        // check fails.
        const LineEvent e = received.takeLast();
        // The core's flag on the received event must match the monitor's need: short below it,
        // whole at it.
        QCOMPARE(e.isShort, size < needed);
        const QString words = monitor::eventWords(e);
        // The monitor's words must agree with that same verdict for each frame.
        QCOMPARE(words.startsWith(QStringLiteral("Короткий ответ")), size < needed);
        // A frame whose answer starts another request (a write's read-back) sends it here.
        line.takeWritten();
    }
    core.exchange().removeTap();
}

// Runs the tests without a GUI application object; nothing here draws.
QTEST_GUILESS_MAIN(TestMonitorWords)
#include "tst_monitor_words.moc"
