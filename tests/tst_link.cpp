// Frame building, the request table, the assembler and the dispatcher, without a port.
#include <QtTest>

#include "link/Exchange.h"
#include "support/FakeChannel.h"
#include "support/Frames.h"

using devlink::Exchange;
using devlink::LinkState;

namespace {

// Turns a hex literal into raw bytes; QByteArray::fromHex skips the spaces, so the expected frames
// below can group bytes for reading.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// An exchange engine on a fake line with counters and the record builders of a real window.
struct Engine {
    // s and line are declared before ex because members are built in declaration order and ex is
    // constructed with references to both.
    LinkState s;
    FakeChannel line;
    Exchange ex{s, line};
    // deviceNumber reads this on every TXD, so changing it later changes the next frame, as
    // sameRequestTwiceGivesIdenticalFrames shows.
    quint16 device = 600;
    // sent counts one per TXD; accepted counts one per frame the assembler takes, including frames
    // that no handler receives.
    int sent = 0, accepted = 0;
    QList<QByteArray> dispatched;  // frames seen by the handlers, in order

    Engine() {
        ex.deviceNumber = [this] { return device; };
        ex.raiseSent = [this] { ++sent; };
        ex.raiseAccepted = [this] { ++accepted; };
        // Builder 0 fills data bytes 1..68 and sets N to 69, leaving byte 0 as the caller wrote
        // it; with 6 header and 2 sum bytes the code-3 frame is 6 + 69 + 2 = 77 bytes, as the
        // config write row expects.
        ex.setRecordBuilder(0, [this] {
            for (int k = 1; k <= 68; ++k) s.txData(k) = std::uint8_t(k);
            s.txLength() = 69;
        });
        // Builder 1 fills 14 bytes from 0x41 and sets N to 15, giving the 23-byte frame of the
        // calibration write row.
        ex.setRecordBuilder(1, [this] {
            for (int k = 1; k <= 14; ++k) s.txData(k) = std::uint8_t(0x40 + k);
            s.txLength() = 15;
        });
        // Codes outside this list, such as 9, get no handler; each handler copies the first
        // RxCount bytes of the receive buffer, so dispatched holds whole frames as they stood at
        // dispatch.
        for (int code : {0, 1, 2, 3, 4, 6, 7, 8, 15}) {
            ex.setHandler(std::uint8_t(code), [this] {
                dispatched << QByteArray(reinterpret_cast<const char*>(s.RxFrame.data()), s.RxCount);
            });
        }
    }
    // Returns the last write on the fake line, which is the frame this TXD produced.
    QByteArray send(std::uint8_t code) {
        s.RequestCode = code;
        ex.TXD();
        return line.written.last();
    }
};

// Builds a complete frame with 6 header bytes, the data and a 2-byte sum, e.g. 5 data bytes give
// 13 bytes.
QByteArray answer(quint16 device, std::uint8_t code, const QByteArray& data) { return frameBytes(device, code, data); }

}  // namespace

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void requestFrames_data();
    void requestFrames();
    void largestAnswerIsAccepted();
    void sameRequestTwiceGivesIdenticalFrames();
    void txdResetsReceiverMidAnswer();
    void assembler_data();
    void assembler();
    void giveUpAfter255Bytes();
    void oldFrameIsNotDispatchedAgain();
    void unknownCodeIsCountedAndIgnored();
    void pollMissCountResetByAnyCode1Answer();
    void frameTraceIsOffUntilTurnedOn();
};

// Rows show how TXD treats the N the caller left: codes 7 and 15 send N = 0 even when the caller
// left 3 or 5, code 6 sends N = 1 from a caller N of 0, and codes 0, 1 and 4 keep the caller's N,
// e.g. 9 clock bytes give 6 + 9 + 2 = 17.
void TestLink::requestFrames_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("callerData");  // data bytes the caller leaves in TxFrame, N first
    QTest::addColumn<QByteArray>("expected");    // whole frame, or only its first bytes
    QTest::addColumn<int>("length");

    QTest::newRow("config read, 600") << 600 << 2 << QByteArray() << hex("AA0102580200 0107") << 8;
    QTest::newRow("config read, 65535") << 65535 << 2 << QByteArray() << hex("AA01FFFF0200") << 8;
    QTest::newRow("status poll") << 600 << 1 << hex("0100") << hex("AA010258010100 0107") << 9;
    QTest::newRow("calibration sample") << 600 << 1 << hex("0104") << hex("AA01025801010401 0B") << 9;
    QTest::newRow("presence check") << 600 << 0 << hex("00") << hex("AA0102580000 0105") << 8;
    QTest::newRow("speed set 14400") << 600 << 0 << hex("0106") << hex("AA010258000106 010C") << 9;
    QTest::newRow("version") << 600 << 15 << hex("05") << hex("AA0102580F00 0114") << 8;
    QTest::newRow("record read, stale N ignored") << 600 << 7 << hex("03") << hex("AA0102580700") << 8;
    QTest::newRow("record reset") << 600 << 8 << QByteArray() << hex("AA0102580800") << 8;
    QTest::newRow("protocol page 1") << 600 << 6 << hex("0001") << hex("AA010258060101") << 9;
    QTest::newRow("clock set") << 600 << 4 << hex("09208705090101022600") << hex("AA01025804092087050901010226 00") << 17;
    QTest::newRow("config write") << 600 << 3 << hex("0000") << hex("AA01025803450001020304") << 77;
    QTest::newRow("calibration write") << 65535 << 3 << hex("0001") << hex("AA01FFFF030F014142") << 23;
}

// Rows whose expected bytes are shorter than the frame pin only that prefix and the length;
// isWholeFrame then checks the bytes as one complete frame.
void TestLink::requestFrames() {
    QFETCH(int, device);
    QFETCH(int, code);
    QFETCH(QByteArray, callerData);
    QFETCH(QByteArray, expected);
    QFETCH(int, length);

    Engine e;
    e.device = quint16(device);
    // callerData holds N first and then the data from index 0; an empty row leaves a fresh
    // LinkState untouched.
    if (!callerData.isEmpty()) {
        e.s.txLength() = std::uint8_t(callerData[0]);
        for (int k = 1; k < callerData.size(); ++k) e.s.txData(k - 1) = std::uint8_t(callerData[k]);
    }
    const QByteArray f = e.send(std::uint8_t(code));
    QCOMPARE(f.size(), length);
    QCOMPARE(f.left(expected.size()).toHex(' '), expected.toHex(' '));
    QVERIFY(frame::isWholeFrame(reinterpret_cast<const std::uint8_t*>(f.constData()), std::size_t(f.size())));
    QCOMPARE(e.sent, 1);
}

void TestLink::largestAnswerIsAccepted() {
    // N = 247 fills all 255 bytes of the receive buffer; its sum still fits 16 bits.
    Engine e;
    // 6 header + 247 data + 2 sum = 255; dispatched equal to a means every byte was kept and
    // handed to the code-2 handler.
    const QByteArray a = answer(0xFFFF, 2, QByteArray(247, char(0xFF)));
    QCOMPARE(a.size(), 255);
    e.ex.receive(a);
    QCOMPARE(e.dispatched, QList<QByteArray>{a});
}

void TestLink::sameRequestTwiceGivesIdenticalFrames() {
    Engine e;
    e.s.txLength() = 1;
    e.s.txData(0) = 0;
    const QByteArray a = e.send(1);
    // A second TXD without touching LinkState rebuilds the frame from the same code, N and data,
    // so the bytes repeat and raiseSent fires again.
    e.ex.TXD();
    QCOMPARE(e.line.written.size(), 2);
    QCOMPARE(e.line.written[1], a);
    QCOMPARE(e.sent, 2);
    e.device = 601;  // a new device number changes the frame
    e.ex.TXD();
    QVERIFY(e.line.written[2] != a);
}

void TestLink::txdResetsReceiverMidAnswer() {
    Engine e;
    // 34 data bytes make a 42-byte frame; only 20 arrive before the new request.
    const QByteArray status = answer(600, 1, QByteArray(34, '\x01'));
    e.ex.receive(status.left(20));
    QCOMPARE(e.s.RxCount, std::uint8_t(20));
    e.s.RxComplete = devlink::kPollMark | devlink::kFrameComplete;
    e.send(2);
    QCOMPARE(e.s.RxCount, std::uint8_t(0));
    QCOMPARE(e.s.RxComplete, std::uint8_t(0));
    QVERIFY(std::all_of(e.s.RxFrame.begin(), e.s.RxFrame.end(), [](std::uint8_t b) { return b == 0; }));
    // The rest of the old answer is now garbage without a start byte: nothing is dispatched.
    e.ex.receive(status.mid(20));
    QCOMPARE(e.dispatched.size(), 0);
    QCOMPARE(e.accepted, 0);
}

void TestLink::assembler_data() {
    QTest::addColumn<QList<QByteArray>>("notifications");
    QTest::addColumn<QList<QByteArray>>("dispatched");
    QTest::addColumn<int>("rxCountAfter");

    // a is 13 bytes and b is 21; badSum is a with the low bit of its last, checksum byte flipped.
    const QByteArray a = answer(600, 2, QByteArray::fromHex("0102030405"));
    const QByteArray b = answer(600, 7, QByteArray(13, '\x07'));
    QByteArray badSum = a;
    badSum[badSum.size() - 1] = char(badSum.back() ^ 0x01);

    QTest::newRow("whole frame") << QList<QByteArray>{a} << QList<QByteArray>{a} << a.size();
    QTest::newRow("split over three notifications")
        << QList<QByteArray>{a.left(3), a.mid(3, 5), a.mid(8)} << QList<QByteArray>{a} << a.size();
    // The sixth byte carries N (compare the 0xF8 header in giveUpAfter255Bytes), so a.left(5)
    // stops just before the length is known.
    QTest::newRow("split before N arrives")
        << QList<QByteArray>{a.left(5), a.mid(5)} << QList<QByteArray>{a} << a.size();
    // Once a frame completes, the rest of that notification is discarded rather than scanned, so b
    // is lost here but is taken when it arrives alone in the checksum row below.
    QTest::newRow("second frame in the same notification is lost")
        << QList<QByteArray>{a + b} << QList<QByteArray>{a} << a.size();
    QTest::newRow("stray bytes before the start byte")
        << QList<QByteArray>{QByteArray::fromHex("0055FF01") + a} << QList<QByteArray>{a} << a.size();
    QTest::newRow("wrong checksum dropped, next frame taken")
        << QList<QByteArray>{badSum, b} << QList<QByteArray>{b} << b.size();
    // A checksum failure likewise discards the rest of its notification, leaving the receiver
    // empty.
    QTest::newRow("wrong checksum and next frame in one notification")
        << QList<QByteArray>{badSum + b} << QList<QByteArray>{} << 0;
    QTest::newRow("stray 0xAA before the answer loses the answer")
        << QList<QByteArray>{QByteArray(1, char(0xAA)) + a} << QList<QByteArray>{} << 0;
    QTest::newRow("incomplete frame waits")
        << QList<QByteArray>{a.left(9)} << QList<QByteArray>{} << 9;
}

void TestLink::assembler() {
    QFETCH(QList<QByteArray>, notifications);
    QFETCH(QList<QByteArray>, dispatched);
    QFETCH(int, rxCountAfter);

    Engine e;
    // Each QByteArray is one receive() call, so the split rows test reassembly across calls.
    for (const QByteArray& n : notifications) e.ex.receive(n);
    QCOMPARE(e.dispatched, dispatched);
    // accepted must match the dispatch count, so dropped frames never raise it, and the complete
    // flag must be clear again afterwards.
    QCOMPARE(e.accepted, int(dispatched.size()));
    QCOMPARE(int(e.s.RxCount), rxCountAfter);
    QCOMPARE(e.s.RxComplete & devlink::kFrameComplete, 0);
}

void TestLink::giveUpAfter255Bytes() {
    Engine e;
    // Header announcing N = 248: the frame would need 256 bytes.
    QByteArray big = QByteArray::fromHex("AA01025802F8") + QByteArray(250, '\x11');
    // 255 bytes fit the receive buffer but cannot complete a frame that needs 256, so they are all
    // held.
    e.ex.receive(big.left(255));
    QCOMPARE(int(e.s.RxCount), 255);
    e.ex.receive(big.mid(255, 1));  // the 256th byte: given up and dropped
    QCOMPARE(int(e.s.RxCount), 0);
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
    e.ex.receive(QByteArray::fromHex("00AA01"));  // stray bytes later, no request in between
    e.ex.receive(answer(600, 7, {}));              // a late frame before the next request
    // After one frame is taken the receiver stays closed until the next TXD, so neither the stray
    // bytes nor the valid late frame reaches a handler or raiseAccepted.
    QCOMPARE(e.dispatched.size(), 1);
    QCOMPARE(e.accepted, 1);
}

void TestLink::unknownCodeIsCountedAndIgnored() {
    Engine e;
    // Code 9 has no handler here: the frame is still accepted and counted by ignoredFrames, but
    // nothing is dispatched.
    e.ex.receive(answer(600, 9, QByteArray::fromHex("01")));
    QCOMPARE(e.accepted, 1);
    QCOMPARE(e.dispatched.size(), 0);
    QCOMPARE(e.ex.ignoredFrames(), std::uint64_t(1));
}

void TestLink::pollMissCountResetByAnyCode1Answer() {
    Engine e;
    e.s.PollMissCount = 7;
    e.ex.receive(answer(600, 1, QByteArray::fromHex("09")));  // unknown sub-code
    // The reset depends only on the frame's code being 1; a sub-code nothing handles still clears
    // the counter.
    QCOMPARE(e.s.PollMissCount, 0);
    QCOMPARE(e.accepted, 1);
    e.s.PollMissCount = 3;
    e.ex.receive(answer(600, 2, {}));
    QCOMPARE(e.s.PollMissCount, 3);  // not reset: no request was sent, no code-1 answer came
}

namespace {
// Messages from the frame-trace category, in order; collect is the global handler while installed
// and keeps nothing from other categories.
QStringList traced;
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1String(context.category) == QLatin1String("tirma2.link.frames")) traced << message;
}
}  // namespace

void TestLink::frameTraceIsOffUntilTurnedOn() {
    Engine e;
    traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    e.send(2);
    QVERIFY(traced.isEmpty());

    // Enables debug output for the frame category only; the empty rules below clear it before the
    // previous handler is restored, so later tests log as before.
    QLoggingCategory::setFilterRules(QStringLiteral("tirma2.link.frames.debug=true"));
    e.send(2);
    // The send above rearmed the receiver, so this code-7 answer is accepted and traced; the first
    // send ran with tracing off, leaving exactly this TX and RX.
    e.ex.receive(answer(600, 7, QByteArray::fromHex("01")));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    QCOMPARE(traced.size(), 2);
    // Each trace line starts with an hh:mm:ss.zzz stamp and a space; the frame bytes follow as
    // lowercase hex separated by spaces.
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    QVERIFY2(traced[0].contains(stamp), qPrintable(traced[0]));
    QVERIFY2(traced[0].endsWith(QStringLiteral("TX aa 01 02 58 02 00 01 07")), qPrintable(traced[0]));
    QVERIFY2(traced[1].contains(QStringLiteral("RX aa 01 02 58 07 01 01")), qPrintable(traced[1]));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
