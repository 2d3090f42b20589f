// Frame building, the request table, the assembler and the dispatcher, without a port.
#include <QtTest>

#include "device/Protocol.h"
#include "link/Exchange.h"
#include "support/FakeChannel.h"
#include "support/Frames.h"

// Lets Request values sit in a QTest data column so requestFrames can read them back with QFETCH.
Q_DECLARE_METATYPE(devlink::Request)

using devlink::Exchange;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside the expected
// frames below only group bytes and never reach a comparison.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// An exchange on a fake line with counters and a handler for every code the program reads.
struct Engine {
    FakeChannel line;
    // The exchange is built from `line`, and members are constructed in declaration order, so the
    // line must stay declared first.
    Exchange ex{line};
    int sent = 0, accepted = 0;
    QList<QByteArray> dispatched;  // frames seen by the handlers, in order
    QList<QByteArray> shortOnes;   // frames too short for their handler

    // `length` becomes the minimum data-byte count of every handler. An answer that carries fewer
    // data bytes goes to shortAnswer instead of its handler. Device 600 is 0x0258, which is the 02
    // 58 seen in the expected headers.
    explicit Engine(int length = 0) {
        ex.setDeviceNumber(600);
        QObject::connect(&ex, &Exchange::frameSent, [this] { ++sent; });
        QObject::connect(&ex, &Exchange::frameAccepted, [this] { ++accepted; });
        QObject::connect(&ex, &Exchange::shortAnswer, [this](const QByteArray& f) { shortOnes << f; });
        // Code 9 gets no handler here; unknownCodeIsCountedAndIgnored depends on that gap.
        for (int code : {0, 1, 2, 3, 4, 6, 7, 8, 15}) {
            ex.setHandler(std::uint8_t(code), length, [this](const devlink::Answer& a) {
                // Rebuilds a frame from the answer's device, code and data, so a test can compare
                // it byte for byte with the frame it fed in. It matches only when every data byte
                // was passed on.
                dispatched << frameBytes(a.device, a.code, a.data);
            });
        }
    }
    // Returns the last frame the fake line recorded, which is taken to be the one this send wrote.
    QByteArray send(const devlink::Request& r) {
        ex.send(r);
        return line.written.last();
    }
};

QByteArray answer(quint16 device, std::uint8_t code, const QByteArray& data) { return frameBytes(device, code, data); }

}  // namespace

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void requestFrames_data();
    void requestFrames();
    void largestAnswerIsAccepted();
    void sameRequestTwiceGivesIdenticalFrames();
    void sendResetsReceiverMidAnswer();
    void assembler_data();
    void assembler();
    void giveUpAfter255Bytes();
    void oldFrameIsNotDispatchedAgain();
    void unknownCodeIsCountedAndIgnored();
    void answerShorterThanItsHandlerReadsGoesNowhere_data();
    void answerShorterThanItsHandlerReadsGoesNowhere();
    void subCodeHandlerNeedsItsSubCode();
    void frameTraceIsOffUntilTurnedOn();
};

// Frames in the rows read as 0xAA, 0x01, device high and low byte, code, N, then N data bytes and
// a two-byte sum of all bytes before it, so a frame is N + 8 bytes long. For a config read to 600:
// AA+01+02+58+02+00 = 0x107, and with N = 0 the frame is 8 bytes.
void TestLink::requestFrames_data() {
    namespace rq = device::request;
    QTest::addColumn<int>("device");
    QTest::addColumn<devlink::Request>("request");
    QTest::addColumn<QByteArray>("expected");  // whole frame, or only its first bytes
    QTest::addColumn<int>("length");

    config::RecordBytes record{};
    for (int k = 0; k < config::kRecordSize; ++k) record[std::size_t(k)] = std::uint8_t(k + 7);
    std::array<std::uint16_t, 7> coefficients{};
    for (int k = 0; k < 7; ++k) coefficients[std::size_t(k)] = std::uint16_t(0x4142 + 0x202 * k);

    QTest::newRow("config read, 600") << 600 << rq::configurationRead() << hex("AA0102580200 0107") << 8;
    // Only the header is given for 65535; the sum is left to the isWholeFrame check.
    QTest::newRow("config read, 65535") << 65535 << rq::configurationRead() << hex("AA01FFFF0200") << 8;
    // Status poll and calibration sample share code 01 and differ only in the one data byte, 00 or
    // 04, which the sub-code handlers key on.
    QTest::newRow("status poll") << 600 << rq::status() << hex("AA010258010100 0107") << 9;
    QTest::newRow("calibration sample") << 600 << rq::calibrationSample() << hex("AA01025801010401 0B") << 9;
    QTest::newRow("presence check") << 600 << rq::probe() << hex("AA0102580000 0105") << 8;
    QTest::newRow("speed set 14400") << 600 << rq::speedSet(6) << hex("AA010258000106 010C") << 9;
    QTest::newRow("version") << 600 << rq::version() << hex("AA0102580F00 0114") << 8;
    QTest::newRow("record read") << 600 << rq::recordRead() << hex("AA0102580700") << 8;
    QTest::newRow("record reset") << 600 << rq::recordReset() << hex("AA0102580800") << 8;
    QTest::newRow("protocol page 1") << 600 << rq::protocolPage(1) << hex("AA010258060101") << 9;
    QTest::newRow("clock set") << 600 << rq::clockSet({0x20, 0x87, 0x05, 0x09, 0x01, 0x01, 0x02, 0x26, 0x00})
                               << hex("AA01025804092087050901010226 00") << 17;
    // The record bytes are k + 7, so the record's byte 0 would be 07, yet the data starts 00 08 09
    // 0A: byte 0 goes out as zero and the rest are unchanged. N = 0x45 = 69, so the frame is 77
    // bytes.
    QTest::newRow("config write: byte 0 is 0") << 600 << rq::configurationWrite(record) << hex("AA0102580345 00 08090A") << 77;
    // The data is 01 followed by each coefficient high byte first (0x4142 gives 41 42, the next
    // one starts 43). That is 1 + 7 × 2 = 15 = 0x0F, so the frame is 23 bytes.
    QTest::newRow("calibration write") << 65535 << rq::coefficientWrite(coefficients) << hex("AA01FFFF030F01414243") << 23;
}

void TestLink::requestFrames() {
    QFETCH(int, device);
    QFETCH(devlink::Request, request);
    QFETCH(QByteArray, expected);
    QFETCH(int, length);

    Engine e;
    e.ex.setDeviceNumber(quint16(device));
    const QByteArray f = e.send(request);
    QCOMPARE(f.size(), length);
    // Comparing spaced hex prints readable bytes on failure, and left() lets the rows that give
    // only a header check just those bytes.
    QCOMPARE(f.left(expected.size()).toHex(' '), expected.toHex(' '));
    // Catches a bad sum even in rows whose expected bytes stop before it.
    QVERIFY(frame::isWholeFrame(reinterpret_cast<const std::uint8_t*>(f.constData()), std::size_t(f.size())));
    QCOMPARE(e.sent, 1);
}

void TestLink::largestAnswerIsAccepted() {
    // N = 247 fills all 255 bytes of the receive buffer; its sum still fits 16 bits.
    Engine e;
    // 247 data bytes + 8 = 255, the receive buffer's full size.
    const QByteArray a = answer(0xFFFF, 2, QByteArray(247, char(0xFF)));
    QCOMPARE(a.size(), 255);
    e.ex.receive(a);
    QCOMPARE(e.dispatched, QList<QByteArray>{a});
}

void TestLink::sameRequestTwiceGivesIdenticalFrames() {
    Engine e;
    const QByteArray a = e.send(device::request::status());
    e.send(device::request::status());
    QCOMPARE(e.line.written.size(), 2);
    QCOMPARE(e.line.written[1], a);
    QCOMPARE(e.sent, 2);
    // The device number is bytes 2 and 3 of every frame, so it also changes the sum.
    e.ex.setDeviceNumber(601);  // a new device number changes the frame
    QVERIFY(e.send(device::request::status()) != a);
}

void TestLink::sendResetsReceiverMidAnswer() {
    Engine e;
    // 34 data bytes + 8 = a 42-byte frame, so 20 bytes stop it partway through its data.
    const QByteArray status = answer(600, 1, QByteArray(34, '\x01'));
    e.ex.receive(status.left(20));
    // The send drops the half-received answer, so its tail arrives with no header in front of it.
    e.send(device::request::configurationRead());
    // The rest of the old answer is now garbage without a start byte: nothing is dispatched.
    e.ex.receive(status.mid(20));
    QCOMPARE(e.dispatched.size(), 0);
    QCOMPARE(e.accepted, 0);
}

void TestLink::assembler_data() {
    QTest::addColumn<QList<QByteArray>>("notifications");
    QTest::addColumn<QList<QByteArray>>("dispatched");

    const QByteArray a = answer(600, 2, QByteArray::fromHex("0102030405"));
    const QByteArray b = answer(600, 7, QByteArray(13, '\x07'));
    QByteArray badSum = a;
    // Flips the low bit of the last sum byte, so only the checksum is wrong.
    badSum[badSum.size() - 1] = char(badSum.back() ^ 0x01);

    QTest::newRow("whole frame") << QList<QByteArray>{a} << QList<QByteArray>{a};
    QTest::newRow("split over three notifications")
        << QList<QByteArray>{a.left(3), a.mid(3, 5), a.mid(8)} << QList<QByteArray>{a};
    QTest::newRow("split before N arrives")
        << QList<QByteArray>{a.left(5), a.mid(5)} << QList<QByteArray>{a};
    QTest::newRow("second frame in the same notification is lost")
        << QList<QByteArray>{a + b} << QList<QByteArray>{a};
    QTest::newRow("stray bytes before the start byte")
        << QList<QByteArray>{QByteArray::fromHex("0055FF01") + a} << QList<QByteArray>{a};
    QTest::newRow("wrong checksum dropped, next frame taken")
        << QList<QByteArray>{badSum, b} << QList<QByteArray>{b};
    QTest::newRow("wrong checksum and next frame in one notification")
        << QList<QByteArray>{badSum + b} << QList<QByteArray>{};
    QTest::newRow("stray 0xAA before the answer loses the answer")
        << QList<QByteArray>{QByteArray(1, char(0xAA)) + a} << QList<QByteArray>{};
    QTest::newRow("incomplete frame waits")
        << QList<QByteArray>{a.left(9)} << QList<QByteArray>{};
}

void TestLink::assembler() {
    QFETCH(QList<QByteArray>, notifications);
    QFETCH(QList<QByteArray>, dispatched);

    Engine e;
    for (const QByteArray& n : notifications) e.ex.receive(n);
    QCOMPARE(e.dispatched, dispatched);
    // Every frame that passed its checksum here has a handler, so accepted equals dispatched.
    QCOMPARE(e.accepted, int(dispatched.size()));
}

void TestLink::giveUpAfter255Bytes() {
    Engine e;
    // Header announcing N = 248: the frame would need 256 bytes.
    QByteArray big = QByteArray::fromHex("AA01025802F8") + QByteArray(250, '\x11');
    e.ex.receive(big.left(255));
    e.ex.receive(big.mid(255, 1));  // the 256th byte: given up and dropped
    QCOMPARE(e.dispatched.size(), 0);
    // Hunting again: the next answer is taken (the stale N of 248 does not stop the header).
    const QByteArray a = answer(600, 4, {});
    e.ex.receive(a);
    QCOMPARE(e.dispatched, QList<QByteArray>{a});
}

void TestLink::oldFrameIsNotDispatchedAgain() {
    Engine e;
    const QByteArray a = answer(600, 2, QByteArray::fromHex("0102"));
    e.ex.receive(a);
    // After one accepted frame, no frame is taken until the next send; neither these bytes nor the
    // whole valid frame after them count.
    e.ex.receive(QByteArray::fromHex("00AA01"));  // stray bytes later, no request in between
    e.ex.receive(answer(600, 7, {}));              // a late frame before the next request
    QCOMPARE(e.dispatched.size(), 1);
    QCOMPARE(e.accepted, 1);
}

void TestLink::unknownCodeIsCountedAndIgnored() {
    Engine e;
    // Code 9 has no handler: it still raises frameAccepted and adds to ignoredFrames, but nothing
    // is dispatched.
    e.ex.receive(answer(600, 9, QByteArray::fromHex("01")));
    QCOMPARE(e.accepted, 1);
    QCOMPARE(e.dispatched.size(), 0);
    QCOMPARE(e.ex.ignoredFrames(), std::uint64_t(1));
}

void TestLink::answerShorterThanItsHandlerReadsGoesNowhere_data() {
    QTest::addColumn<int>("needed");
    QTest::addColumn<int>("carried");
    QTest::addColumn<bool>("handled");
    // `needed` is the handler's minimum and `carried` the data bytes sent. Only carried < needed
    // goes to shortAnswer; extra bytes are passed on.
    QTest::newRow("one byte short") << 34 << 33 << false;
    QTest::newRow("empty") << 13 << 0 << false;
    QTest::newRow("exact") << 34 << 34 << true;
    QTest::newRow("longer: decoded from its first bytes") << 16 << 40 << true;
    QTest::newRow("handler reads nothing") << 0 << 0 << true;
}

void TestLink::answerShorterThanItsHandlerReadsGoesNowhere() {
    QFETCH(int, needed);
    QFETCH(int, carried);
    QFETCH(bool, handled);
    Engine e(needed);
    const QByteArray a = answer(600, 7, QByteArray(carried, '\x05'));
    e.ex.receive(a);
    QCOMPARE(e.accepted, 1);  // counted as any frame
    QCOMPARE(e.dispatched, handled ? QList<QByteArray>{a} : QList<QByteArray>{});
    QCOMPARE(e.shortOnes, handled ? QList<QByteArray>{} : QList<QByteArray>{a});
}

void TestLink::subCodeHandlerNeedsItsSubCode() {
    // Only sub-code handlers for code 1, as the device core has them.
    FakeChannel line;
    Exchange ex(line);
    QList<int> subs;
    int shortOnes = 0;
    QObject::connect(&ex, &Exchange::shortAnswer, [&] { ++shortOnes; });
    // This overload takes the code, the sub-code (the first data byte) and the minimum data
    // length: 34 for a status, 15 for a sample.
    ex.setHandler(1, 0, 34, [&](const devlink::Answer&) { subs << 0; });
    ex.setHandler(1, 4, 15, [&](const devlink::Answer&) { subs << 4; });
    const QList<QByteArray> answers = {
        answer(600, 1, {}),                                         // not even a sub-code
        answer(600, 1, QByteArray(1, '\x00')),                      // a status with only its sub-code
        answer(600, 1, QByteArray(15, '\x04')),                     // a sample
        answer(600, 1, QByteArray(1, '\x00') + QByteArray(33, 1)),  // a whole status
        answer(600, 1, QByteArray(1, '\x07')),                      // a sub-code nobody reads
    };
    // A send comes before each answer because only one frame is accepted per request. Empty data
    // has no sub-code and a 1-byte status is under 34, so both are short. 15 bytes of 04 meet the
    // sample minimum, and 34 bytes starting 00 meet the status minimum. Sub-code 07 has no handler
    // and is ignored.
    for (const QByteArray& a : answers) {
        ex.send(device::request::status());
        ex.receive(a);
    }
    QCOMPARE(subs, (QList<int>{4, 0}));
    QCOMPARE(shortOnes, 2);
    QCOMPARE(ex.ignoredFrames(), std::uint64_t(1));
}

namespace {
QStringList traced;
// Keeps only messages of the link frame category. Every other message is dropped, not passed to
// the previous handler.
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1String(context.category) == QLatin1String("tirma2.link.frames")) traced << message;
}
}  // namespace

void TestLink::frameTraceIsOffUntilTurnedOn() {
    Engine e;
    // `traced` is file-wide, so it is cleared before anything is sent.
    traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    e.send(device::request::configurationRead());
    // Debug output of the frame category is off by default, so the first send prints nothing.
    QVERIFY(traced.isEmpty());

    // Enables debug output for the frame category only.
    QLoggingCategory::setFilterRules(QStringLiteral("tirma2.link.frames.debug=true"));
    e.send(device::request::configurationRead());
    e.ex.receive(answer(600, 7, QByteArray::fromHex("01")));
    // The rules and the old handler are restored before any comparison, because a failing QCOMPARE
    // returns at once and would leave them in place.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    // One TX line for the second send and one RX line for the answer.
    QCOMPARE(traced.size(), 2);
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    QVERIFY2(traced[0].contains(stamp), qPrintable(traced[0]));
    // A TX line is the hh:mm:ss.zzz stamp, then the whole frame as lowercase spaced hex.
    QVERIFY2(traced[0].endsWith(QStringLiteral("TX aa 01 02 58 02 00 01 07")), qPrintable(traced[0]));
    // answer(600, 7, 01) starts aa 01 02 58 07 01 01; only that start is checked, so `contains` is
    // used.
    QVERIFY2(traced[1].contains(QStringLiteral("RX aa 01 02 58 07 01 01")), qPrintable(traced[1]));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
