// The device core without a window: under QCoreApplication, on the in-memory line, with a
// clock the test drives. What is asserted is what the device receives and what the core
// publishes.
#include <QtTest>

#include <functional>

#include "device/Device.h"
#include "device/Protocol.h"
#include "link/Reply.h"
#include "support/ConfigFrames.h"
#include "support/FakeChannel.h"
#include "support/Frames.h"
#include "support/ManualClock.h"

namespace {

// The core on a fake line, and a log of every value and outcome it publishes.
struct Core {
    // The line and clock are declared before `core` because `core` is constructed from them, and
    // members are initialised in declaration order.
    FakeChannel line;
    ManualClock clock;
    device::Device core{line, clock};
    QStringList published;

    Core() {
        // Device number 600 matches the number that answer() and request() frame with.
        core.setDeviceNumber(600);
        core.lineSpeed().select(device::kSpeed14400);
        // Each call builds a slot that appends its own name to `published`, so the log shows the
        // order in which signals fired.
        auto log = [this](const char* what) { return [this, what] { published << QLatin1String(what); }; };
        QObject::connect(&core.poll(), &device::Poll::status, log("status"));
        QObject::connect(&core.poll(), &device::Poll::notResponding, log("not responding"));
        QObject::connect(&core.configuration(), &device::Configuration::received, log("configuration"));
        QObject::connect(&core.configuration(), &device::Configuration::readDone, log("configuration read"));
        QObject::connect(&core.configuration(), &device::Configuration::written, log("written"));
        QObject::connect(&core.configuration(), &device::Configuration::coefficientsWritten, log("coefficients written"));
        QObject::connect(&core.calibration(), &device::Calibration::sampleTaken, log("sample"));
        QObject::connect(&core.protocol(), &device::ProtocolReader::progress, log("page"));
        QObject::connect(&core.protocol(), &device::ProtocolReader::finished, log("protocol"));
        QObject::connect(&core.record(), &device::RecordService::received, log("record"));
        QObject::connect(&core.clockService(), &device::ClockService::clockSet, log("clock set"));
        QObject::connect(&core.clockService(), &device::ClockService::versionRead, log("version"));
        QObject::connect(&core.search(), &device::Search::finished,
                         [this](bool found) { published << (found ? QStringLiteral("found") : QStringLiteral("not found")); });
    }
    // Feeds a frame from device 600 into the fake line, as if the device had answered.
    void answer(std::uint8_t code, const QByteArray& data) { line.feed(frameBytes(600, code, data)); }
    // Drains what was written, so each call returns only the frames sent since the previous call.
    QList<QByteArray> sent() { return line.takeWritten(); }
    // Returns the log and clears it, so each check sees only what was published since the last
    // one.
    QStringList takePublished() { return std::exchange(published, {}); }
};

QByteArray request(std::uint8_t code, const QByteArray& data = {}) { return frameBytes(600, code, data); }
// The status request carries sub-code 0 and the calibration sample request carries sub-code 4.
// Both use code 1.
const QByteArray kStatusRequest = request(1, QByteArray(1, '\0'));
const QByteArray kSampleRequest = request(1, QByteArray(1, '\4'));
// A probe is code 0 with no data. Search and speed change both send it.
const QByteArray kProbe = request(0);

// A status answer's 34 data bytes: sub-code 0, supply 220 V, clock 12:34:56 on 05.06.26.
QByteArray statusData() {
    // Byte 3 holds the supply voltage. Bytes 17 to 22 hold BCD seconds, minutes, hours, day, month
    // and year.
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

// A calibration sample: sub-code 4, then seven channels at `value`.
QByteArray sampleData(int value) {
    QByteArray d(1, '\4');
    // Each channel is 16-bit big-endian, so a sample holds 1 + 7 × 2 = 15 bytes. A 14-byte sample
    // is one short.
    for (int i = 0; i < 7; ++i) d += char(value >> 8), d += char(value & 0xFF);
    return d;
}

// A protocol page answer: the page number, then 20 empty slots.
QByteArray pageData(int page) { return QByteArray(1, char(page)) + QByteArray(220, '\0'); }

QByteArray configurationData() {
    const QByteArray frame = configAnswer(reportConfiguration());
    // The 69 record bytes are taken from offset 6 of a complete configuration answer frame.
    return frame.mid(6, config::kRecordSize);
}

// What starts the exchange an answer belongs to.
enum Start { PollRuns, ConfigurationRead, ConfigurationWrite, Calibrating, ProtocolRead, RecordRead, RecordReset, VersionRead };

// Begins the operation whose answer the test then feeds, draining nothing itself.
void start(Core& c, Start s) {
    device::Device& d = c.core;
    switch (s) {
    case PollRuns: d.poll().start(); break;
    case ConfigurationRead: d.configuration().read(); break;
    case ConfigurationWrite: d.configuration().write(reportConfiguration()); break;
    case Calibrating: d.calibration().start(); break;
    case ProtocolRead: d.protocol().start(); break;
    case RecordRead: d.record().read(); break;
    case RecordReset: d.record().reset(); break;
    case VersionRead: d.clockService().readVersion(); break;
    }
}

}  // namespace

class TestCore : public QObject {
    Q_OBJECT
private slots:
    void shortAnswersAreDecodedByNobody_data();
    void shortAnswersAreDecodedByNobody();
    void shortStatusCountsAsAMissedAnswer();
    void configurationWriteWithReadBack();
    void readBackComparedWithTheWrite_data();
    void readBackComparedWithTheWrite();
    void calibrationOfTenSamples();
    void protocolReadInTwoPages();
    void searchThroughEverySpeed();
    void searchFindsTheDevice();
    void startingAnOperationEndsTheOneInProgress();
    void writeErrorInATickIsReportedAndEndsTheStep();
    void replyEndsOnlyOnTheAnswerItAskedFor_data();
    void replyEndsOnlyOnTheAnswerItAskedFor();
    void lostAnswersAreAskedAgain_data();
    void lostAnswersAreAskedAgain();
    void replyEndsWhenAnotherRequestOrTheLineTakesOver();
    void writeWithoutAcknowledgementIsSettledByReading_data();
    void writeWithoutAcknowledgementIsSettledByReading();
};

void TestCore::shortAnswersAreDecodedByNobody_data() {
    QTest::addColumn<int>("startWith");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("full");
    QTest::addColumn<int>("shortLength");  // data bytes of the short answer
    QTest::addColumn<QStringList>("publishedAtFull");
    QTest::addColumn<QList<QByteArray>>("sentAtFull");

    // Sixteen characters. The short rows cut it to 15 or 3.
    QByteArray version("TIRMA-2 v11.3   ");
    // A full status makes the poll ask for the next one at once. A short status must not.
    QTest::newRow("status, one byte short") << int(PollRuns) << 1 << statusData() << 33 << QStringList{"status"}
                                            << QList<QByteArray>{kStatusRequest};
    QTest::newRow("status with only its sub-code") << int(PollRuns) << 1 << statusData() << 1
                                                   << QStringList{"status"} << QList<QByteArray>{kStatusRequest};
    QTest::newRow("calibration sample, one byte short") << int(Calibrating) << 1 << sampleData(500) << 14
                                                        << QStringList{"sample"} << QList<QByteArray>{kSampleRequest};
    // A full configuration publishes two signals and sends nothing more.
    QTest::newRow("configuration, one byte short") << int(ConfigurationRead) << 2 << configurationData() << 68
                                                   << QStringList{"configuration", "configuration read"}
                                                   << QList<QByteArray>{};
    QTest::newRow("configuration of 12 bytes") << int(ConfigurationRead) << 2 << configurationData() << 12
                                               << QStringList{"configuration", "configuration read"} << QList<QByteArray>{};
    // The acknowledgement's single data byte gives the write kind. Without it nothing is
    // published, and no read-back (code 2) follows.
    QTest::newRow("write acknowledgement without its kind") << int(ConfigurationWrite) << 3 << QByteArray(1, '\0') << 0
                                                            << QStringList{"written"} << QList<QByteArray>{request(2)};
    // A full page 0 brings the request for page 1. A short one stops the reading there.
    QTest::newRow("protocol page, one byte short") << int(ProtocolRead) << 6 << pageData(0) << 220
                                                   << QStringList{"page"} << QList<QByteArray>{request(6, QByteArray(1, '\1'))};
    QTest::newRow("protocol page of 100 bytes") << int(ProtocolRead) << 6 << pageData(0) << 100 << QStringList{"page"}
                                                << QList<QByteArray>{request(6, QByteArray(1, '\1'))};
    QTest::newRow("record, one byte short") << int(RecordRead) << 7 << QByteArray(13, '\1') << 12
                                            << QStringList{"record"} << QList<QByteArray>{};
    QTest::newRow("record reset, one byte short") << int(RecordReset) << 8 << QByteArray(13, '\1') << 12
                                                  << QStringList{"record"} << QList<QByteArray>{};
    QTest::newRow("version, one byte short") << int(VersionRead) << 15 << version << 15 << QStringList{"version"}
                                             << QList<QByteArray>{};
    QTest::newRow("version of 3 characters") << int(VersionRead) << 15 << version << 3 << QStringList{"version"}
                                             << QList<QByteArray>{};
}

void TestCore::shortAnswersAreDecodedByNobody() {
    QFETCH(int, startWith);
    QFETCH(int, code);
    QFETCH(QByteArray, full);
    QFETCH(int, shortLength);
    QFETCH(QStringList, publishedAtFull);
    QFETCH(QList<QByteArray>, sentAtFull);

    // Each row runs twice from a fresh core: short, then full. The full run shows that the silence
    // after a short answer comes from its length, not from the setup.
    for (const bool isShort : {true, false}) {
        Core c;
        start(c, Start(startWith));
        // Drains the request that start() sent, so only frames caused by the answer are counted.
        c.sent();
        int shortOnes = 0, accepted = 0;
        QObject::connect(&c.core.exchange(), &devlink::Exchange::shortAnswer, [&] { ++shortOnes; });
        QObject::connect(&c.core.exchange(), &devlink::Exchange::frameAccepted, [&] { ++accepted; });
        c.answer(std::uint8_t(code), isShort ? full.left(shortLength) : full);
        // Whether short or full, the frame passes framing and checksum, so frameAccepted fires
        // once either way.
        QCOMPARE(accepted, 1);  // counted as any frame, short or not
        if (isShort) {
            QCOMPARE(shortOnes, 1);
            QCOMPARE(c.takePublished(), QStringList{});
            QCOMPARE(c.sent(), QList<QByteArray>{});
        } else {
            QCOMPARE(shortOnes, 0);
            QCOMPARE(c.takePublished(), publishedAtFull);
            QCOMPARE(c.sent(), sentAtFull);
        }
    }
}

void TestCore::shortStatusCountsAsAMissedAnswer() {
    Core c;
    c.core.poll().start();
    QCOMPARE(c.sent(), QList<QByteArray>{kStatusRequest});
    // Every request is answered, but too short to show anything: the watchdog sends again
    // after each second tick, and after ten misses the device is not responding.
    QList<QByteArray> sent;
    for (int tick = 0; tick < 20 && c.core.poll().running(); ++tick) {
        c.answer(1, QByteArray(1, '\0'));
        c.clock.advance(device::Poll::kDefaultIntervalMs);
        sent += c.sent();
    }
    // The first request went out at start(), so these nine repeats make ten requests in all.
    QCOMPARE(sent, QList<QByteArray>(9, kStatusRequest));
    QCOMPARE(c.takePublished(), QStringList{"not responding"});
    QVERIFY(!c.core.poll().running());
    // Stopping the poll also stops its watchdog, so no later tick sends again.
    QVERIFY(!c.core.poll().watchdog().isActive());
}

void TestCore::configurationWriteWithReadBack() {
    Core c;
    config::ConfigRecord record = reportConfiguration();
    record.normalVoltage = 231;
    c.core.configuration().write(record);
    const QList<QByteArray> written = c.sent();
    QCOMPARE(written.size(), 1);
    // The write carries the 69 encoded bytes with byte 0 at 0, because the speed is never written.
    QByteArray expected(reinterpret_cast<const char*>(record.encode().data()), config::kRecordSize);
    expected[0] = 0;
    // Frames are compared as hex, so a difference shows byte by byte.
    QCOMPARE(written[0].toHex(), request(3, expected).toHex());

    // Data byte 0 marks a configuration write. A coefficient write is acknowledged with 1.
    c.answer(3, QByteArray(1, '\0'));
    QCOMPARE(c.takePublished(), QStringList{"written"});
    QCOMPARE(c.sent(), QList<QByteArray>{request(2)});  // the read-back
    config::ConfigRecord kept;
    QObject::connect(&c.core.configuration(), &device::Configuration::received,
                     [&](const config::ConfigRecord& r) { kept = r; });
    c.answer(2, configAnswer(record).mid(6, config::kRecordSize));
    QCOMPARE(c.takePublished(), (QStringList{"configuration", "configuration read"}));
    QCOMPARE(kept.normalVoltage, 231);
    QVERIFY(c.core.configuration().loaded());
    // `loaded` is tied to the device number. Switching to 601 drops the configuration read from
    // 600.
    c.core.setDeviceNumber(601);  // another device: what was read is not its configuration
    QVERIFY(!c.core.configuration().loaded());
}

void TestCore::readBackComparedWithTheWrite_data() {
    QTest::addColumn<bool>("coefficients");  // a coefficient write rather than a whole record
    QTest::addColumn<int>("changedByte");    // the byte the device holds differently, -1: none
    QTest::addColumn<bool>("reported");
    QTest::newRow("record kept") << false << -1 << false;
    // Byte 0 is the speed. It is never written, so a difference there is not reported.
    QTest::newRow("record: byte 0 is the speed, not written") << false << 0 << false;
    QTest::newRow("record: normal voltage held differently") << false << 14 << true;
    QTest::newRow("record: last byte") << false << 68 << true;
    QTest::newRow("coefficients kept") << true << -1 << false;
    // A coefficient write compares only the coefficient bytes, so a change in byte 14 goes
    // unreported.
    QTest::newRow("coefficients: another field differs") << true << 14 << false;
    // Byte 20 lies among the coefficient bytes 18 to 31.
    QTest::newRow("coefficients: one held differently") << true << 20 << true;
}

void TestCore::readBackComparedWithTheWrite() {
    QFETCH(bool, coefficients);
    QFETCH(int, changedByte);
    QFETCH(bool, reported);
    Core c;
    const config::ConfigRecord record = reportConfiguration();
    config::RecordBytes held = record.encode();
    // encode writes 0 at byte 0, while the device reports its speed there.
    held[0] = 6;
    if (coefficients) c.core.configuration().writeCoefficients(record.coefficients);
    else c.core.configuration().write(record);
    c.answer(3, QByteArray(1, char(coefficients ? 1 : 0)));
    QCOMPARE(c.sent().last(), request(2));  // the read-back
    // One bit flipped after the write stands for a value the device kept differently.
    if (changedByte >= 0) held[std::size_t(changedByte)] ^= 0x01;
    QList<std::pair<config::RecordBytes, config::RecordBytes>> differences;
    QObject::connect(&c.core.configuration(), &device::Configuration::heldDifferently,
                     [&](const config::RecordBytes& sent, const config::RecordBytes& device) {
                         differences.append({sent, device});
                         c.published << QStringLiteral("held differently");
                     });
    // Clears the log of the write and its acknowledgement, so only the read-back's signals are
    // checked.
    c.takePublished();
    c.answer(2, QByteArray(reinterpret_cast<const char*>(held.data()), config::kRecordSize));
    QStringList expected{"configuration", "configuration read"};
    if (reported) expected << "held differently";
    QCOMPARE(c.takePublished(), expected);
    if (reported) {
        QCOMPARE(differences[0].second, held);
        // `first` is what was sent. Flipping the held byte back must give the sent value.
        QCOMPARE(differences[0].first[std::size_t(changedByte)], std::uint8_t(held[std::size_t(changedByte)] ^ 0x01));
    }
    // The next reading is no read-back: nothing is compared.
    c.core.configuration().read();
    c.answer(2, QByteArray(config::kRecordSize, '\x07'));
    QVERIFY(!c.takePublished().contains(QStringLiteral("held differently")));
}

void TestCore::calibrationOfTenSamples() {
    Core c;
    device::Calibration::Sums sums{};
    QObject::connect(&c.core.calibration(), &device::Calibration::samplesTaken,
                     [&](const device::Calibration::Sums& s) { sums = s; });
    c.core.calibration().start();
    // Each sample request goes out only after the previous answer, so exactly one request waits at
    // each step.
    for (int n = 1; n <= device::Calibration::kSamples; ++n) {
        QCOMPARE(c.sent(), QList<QByteArray>{kSampleRequest});
        // Values 2201 to 2210 sum to 22000 + 55 on each channel.
        c.answer(1, sampleData(2200 + n));
    }
    QVERIFY(c.sent().isEmpty());  // the tenth sample ends the sampling
    QCOMPARE(sums[0], 10 * 2200 + 55);
    QVERIFY(!c.core.calibration().running());
    // Sampling has ended, so a late answer is neither counted nor published.
    c.answer(1, sampleData(9999));  // a late sample is not an eleventh
    QCOMPARE(c.takePublished(), QStringList(10, QStringLiteral("sample")));

    // Each coefficient is the sum divided by the volts given: 22055 / 220 = 100.25, truncated to
    // 100.
    const device::Calibration::Result r = device::Calibration::coefficients(sums, 220);
    QCOMPARE(r.badChannel, -1);
    QCOMPARE(r.coefficients[0], std::uint16_t((10 * 2200 + 55) / 220));
    device::Calibration::Sums tooBig{};
    // 65536 / 1 overflows 16 bits, so channel 3 is reported. 65536 / 2 = 32768 fits, so no channel
    // is.
    tooBig[3] = 65536;  // channel 3 at one volt: a coefficient that 16 bits cannot carry
    QCOMPARE(device::Calibration::coefficients(tooBig, 1).badChannel, 3);
    QCOMPARE(device::Calibration::coefficients(tooBig, 2).badChannel, -1);

    c.core.configuration().writeCoefficients(r.coefficients);
    // Four bytes from offset 4 of the coefficient write frame are checked as hex.
    QCOMPARE(c.sent()[0].mid(4, 4).toHex(), QByteArray("030f0100"));
    // Acknowledgement kind 1 matches a coefficient write. It is published under its own signal,
    // and a read-back follows.
    c.answer(3, QByteArray(1, '\1'));
    QCOMPARE(c.takePublished(), QStringList{"coefficients written"});
    QCOMPARE(c.sent(), QList<QByteArray>{request(2)});
}

void TestCore::protocolReadInTwoPages() {
    Core c;
    c.core.protocol().start();
    // Reading starts with page 0, named by the request's one data byte.
    QCOMPARE(c.sent(), QList<QByteArray>{request(6, QByteArray(1, '\0'))});
    QByteArray page0 = pageData(0);
    // One event in slot 1: 05.03.11 14:07:09, count 3.
    const char event[11] = {1, 0, 0, char(220), 3, char(bcd(9)), char(bcd(7)), char(bcd(14)), char(bcd(5)), char(bcd(3)),
                            char(bcd(11))};
    // The slot is placed after the page number at offset 0.
    page0.replace(1, 11, QByteArray(event, 11));
    c.answer(6, page0);
    QCOMPARE(c.sent(), QList<QByteArray>{request(6, QByteArray(1, '\1'))});
    c.answer(6, pageData(1));
    QCOMPARE(c.takePublished(), (QStringList{"page", "page", "protocol"}));
    QCOMPARE(c.core.protocol().count(), 1);
    // The row's time column joins date, time and count: "05.03.11  14:07:09:3".
    QCOMPARE(c.core.protocol().row(1)[1], QStringLiteral("05.03.11  14:07:09:3"));
}

void TestCore::searchThroughEverySpeed() {
    Core c;
    c.core.search().start();
    QList<qint32> bauds;
    QList<QByteArray> sent = c.sent();
    int ticks = 0;
    // The loop is capped at 100 ticks, so a search that never ends fails the test instead of
    // hanging.
    while (c.core.search().running() && ticks < 100) {
        // Records each baud once, in the order the search switches to it.
        if (bauds.isEmpty() || bauds.last() != c.line.baud) bauds << c.line.baud;
        // step() fires the next due timer. It fails if no timer is pending.
        QVERIFY(c.clock.step());
        sent += c.sent();
        ++ticks;
    }
    // 11 speeds × 3 probes = 33 ticks, each sending one probe.
    QCOMPARE(ticks, 33);
    QCOMPARE(bauds, (QList<qint32>{300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200}));
    QCOMPARE(sent, QList<QByteArray>(33, kProbe));
    QCOMPARE(c.takePublished(), QStringList{"not found"});
    // 3 probes at each speed, at that speed's interval: 3 * (500 + 400 + 200 + 100 + 7 * 50) ms.
    QCOMPARE(c.clock.elapsedMs(), qint64(3 * (500 + 400 + 200 + 100 + 7 * 50)));
    QVERIFY(!c.core.search().timer().isActive());
}

void TestCore::searchFindsTheDevice() {
    Core c;
    c.core.search().start();
    // Three probes at 300 baud, three at 600, and the seventh step moves to 1200.
    for (int i = 0; i < 7; ++i) c.clock.step();  // two speeds tried, the third begun
    QCOMPARE(c.line.baud, 1200);
    c.answer(0, {});
    QCOMPARE(c.takePublished(), QStringList{"found"});
    // Speed codes index the baud list above: 300 is 0, 600 is 1, 1200 is 2.
    QCOMPARE(c.core.lineSpeed().code(), 2);
    QCOMPARE(c.core.poll().watchdogInterval(), 800);  // the poll waits as long as 1200 baud needs
    QVERIFY(!c.core.search().timer().isActive());
    // Once the search has found the device, a further acknowledgement has no one waiting for it.
    c.answer(0, {});
    QVERIFY(c.takePublished().isEmpty());  // an acknowledgement nobody waits for
}

void TestCore::startingAnOperationEndsTheOneInProgress() {
    Core c;
    c.core.search().start();
    QVERIFY(c.core.search().running());
    // Starting the speed change stops the search and its timer first, so the two never run
    // together.
    c.core.speedChange().start(device::kSpeed14400);
    QVERIFY(!c.core.search().running());
    QVERIFY(!c.core.search().timer().isActive());
    QVERIFY(c.core.speedChange().timer().isActive());
    c.sent();
    // The speed change orders 14400, then probes twice at it; the acknowledgement is its own.
    bool set = false;
    QObject::connect(&c.core.speedChange(), &device::SpeedChange::finished, [&](bool ok) { set = ok; });
    // At 300 ms the speed change sends its probe at the new speed.
    c.clock.advance(300);
    QCOMPARE(c.sent(), QList<QByteArray>{kProbe});
    // The acknowledgement settles the speed change alone. The ended search publishes nothing.
    c.answer(0, {});
    QVERIFY(set);
    QVERIFY(c.takePublished().isEmpty());  // not the search's
}

void TestCore::writeErrorInATickIsReportedAndEndsTheStep() {
    Core c;
    QStringList failures;
    QObject::connect(&c.core.exchange(), &devlink::Exchange::failed, [&](const QString& m) { failures << m; });
    c.core.poll().start();
    // While this is set, each write on the fake line fails with "Write timed out".
    c.line.failWrites = true;
    // Two intervals make a miss. The repeated request then fails, and Exchange::failed is emitted
    // once.
    c.clock.advance(2 * device::Poll::kDefaultIntervalMs);  // a miss: the request again, which fails
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures[0].contains(QStringLiteral("Write timed out")));
    c.line.failWrites = false;
    c.clock.advance(2 * device::Poll::kDefaultIntervalMs);  // the watchdog carries on
    // The failed write does not stop the watchdog. The next miss sends again, and the write sent
    // next to it makes two frames.
    QCOMPARE(c.sent().size(), 2);
}

#include "tst_core.moc"

// ---- Replies ---------------------------------------------------------------------------

namespace {

// What a reply ended with, in words a test can compare.
struct Ended {
    QString how;  // "answer", "no answer", "short", "line lost", "superseded"
    QByteArray data;
    // −1 until the reply finishes and the slot fills these in.
    int lost = -1;
    int unexpected = -1;
};

// Returns a record that the caller owns (held in QScopedPointer) and fills it from `reply` when
// `finished` fires.
Ended* watch(devlink::Reply* reply) {
    auto* e = new Ended;
    QObject::connect(reply, &devlink::Reply::finished, [e, reply] {
        using Error = devlink::Reply::Error;
        // Maps each Reply::Error to the word the tests compare. Any error not listed reads as an
        // empty string.
        static const QHash<Error, QString> words{{Error::None, "answer"},       {Error::NoAnswer, "no answer"},
                                                 {Error::ShortAnswer, "short"}, {Error::LineLost, "line lost"},
                                                 {Error::Superseded, "superseded"}};
        e->how = words.value(reply->error());
        e->data = reply->answer().data;
        e->lost = reply->lostAnswers();
        e->unexpected = reply->unexpectedAnswers();
    });
    return e;
}

}  // namespace

void TestCore::replyEndsOnlyOnTheAnswerItAskedFor_data() {
    QTest::addColumn<QByteArray>("request");      // data of the request, code in `code`
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("otherCode");           // an answer that is not this one's
    QTest::addColumn<QByteArray>("otherData");
    QTest::addColumn<QByteArray>("answerData");   // the answer asked for
    // Status and sample share code 1 and differ only by sub-code, 0 against 4.
    QTest::newRow("status, a calibration sample comes") << QByteArray(1, '\0') << 1 << 1 << sampleData(500)
                                                        << statusData();
    // Sub-code 9 belongs to no request, so strict matching must not take it as the status.
    QTest::newRow("status, sub-code 9") << QByteArray(1, '\0') << 1 << 1 << (QByteArray(1, '\x09') + QByteArray(33, '\0'))
                                        << statusData();
    QTest::newRow("sample, a status comes") << QByteArray(1, '\4') << 1 << 1 << statusData() << sampleData(500);
    // Kind 0 in the data marks a configuration write. An acknowledgement of kind 1 belongs to a
    // coefficient write.
    QTest::newRow("configuration write, coefficients acknowledged") << (QByteArray(1, '\0') + QByteArray(68, '\x01')) << 3
                                                                    << 3 << QByteArray(1, '\1') << QByteArray(1, '\0');
    QTest::newRow("coefficient write, configuration acknowledged") << (QByteArray(1, '\1') + QByteArray(14, '\x02')) << 3
                                                                   << 3 << QByteArray(1, '\0') << QByteArray(1, '\1');
    // A page answer carries its number, so page 0 does not answer a request for page 1.
    QTest::newRow("page 1, page 0 echoed") << QByteArray(1, '\1') << 6 << 6 << pageData(0) << pageData(1);
    // The version request has no data, so the Request below gets −1 for its sub-code.
    QTest::newRow("version, a configuration comes") << QByteArray() << 15 << 2 << configurationData()
                                                    << QByteArray("TIRMA-2 v3.07   ");
}

void TestCore::replyEndsOnlyOnTheAnswerItAskedFor() {
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(int, otherCode);
    QFETCH(QByteArray, otherData);
    QFETCH(QByteArray, answerData);
    Core c;
    c.core.exchange().setStrictMatching(true);  // as the command line runs
    // The third member is taken from the first data byte, or −1 when there is none.
    devlink::Request r{std::uint8_t(code), request, request.isEmpty() ? -1 : std::uint8_t(request[0])};
    // {1000, 2}: 1000 ms per attempt, two attempts, as the timing below shows.
    QScopedPointer<Ended> e(watch(c.core.exchange().ask(r, {1000, 2})));
    QCOMPARE(c.sent().size(), 1);
    QStringList unexpected;
    QObject::connect(&c.core.exchange(), &devlink::Exchange::unexpectedAnswer,
                     [&](const devlink::Answer& a) { unexpected << QString::number(a.code); });
    c.takePublished();
    c.answer(std::uint8_t(otherCode), otherData);
    // The wrong answer is reported as unexpected and left for no one to decode.
    QCOMPARE(unexpected, QStringList{QString::number(otherCode)});
    if (otherCode == code) QCOMPARE(c.takePublished(), QStringList{});  // decoded by nobody
    QVERIFY(e->how.isEmpty());  // still waiting: the other answer is counted, not taken
    QVERIFY(c.sent().isEmpty());
    // At 999 ms the reply still waits. At 1000 ms the first attempt counts as lost, and the
    // request goes out once more.
    c.clock.advance(999);
    QVERIFY(e->how.isEmpty());
    c.clock.advance(1);  // the time-out: the request again
    QCOMPARE(c.sent().size(), 1);
    c.answer(std::uint8_t(code), answerData);
    QCOMPARE(e->how, QStringLiteral("answer"));
    QCOMPARE(e->data, answerData);
    // One answer taken wrongly and one time-out are counted before the right answer ends the
    // reply.
    QCOMPARE(e->unexpected, 1);
    QCOMPARE(e->lost, 1);
    // An acknowledged write starts a read-back, so for code 3 something is sent.
    if (code != 3) QVERIFY(c.sent().isEmpty());  // (an acknowledged write is read back)

    // With one attempt only, an odd answer ends in "no answer" at the time-out: never a hang.
    Core d;
    d.core.exchange().setStrictMatching(true);
    // One attempt only. The wrong answer does not end the reply, and the time-out does.
    QScopedPointer<Ended> once(watch(d.core.exchange().ask(r, {1000, 1})));
    d.answer(std::uint8_t(otherCode), otherData);
    d.clock.advance(1000);
    QCOMPARE(once->how, QStringLiteral("no answer"));
}

void TestCore::lostAnswersAreAskedAgain_data() {
    QTest::addColumn<int>("attempts");
    // −1 stands for a short answer instead of a number of time-outs.
    QTest::addColumn<int>("lostBeforeTheAnswer");  // answers lost (-1 short) before one comes
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("sentInAll");
    QTest::newRow("answered at once") << 3 << 0 << "answer" << 1;
    QTest::newRow("one lost, asked again") << 3 << 1 << "answer" << 2;
    QTest::newRow("two lost, answered at the last attempt") << 3 << 2 << "answer" << 3;
    QTest::newRow("every attempt lost") << 3 << 3 << "no answer" << 3;
    QTest::newRow("one attempt only") << 1 << 1 << "no answer" << 1;
    // A short answer ends the attempt as a lost one. With a second attempt left, the request goes
    // out again.
    QTest::newRow("a short answer is asked again") << 2 << -1 << "answer" << 2;
    // With no attempt left, the reply ends as short.
    QTest::newRow("short at the last attempt") << 1 << -1 << "short" << 1;
}

void TestCore::lostAnswersAreAskedAgain() {
    QFETCH(int, attempts);
    QFETCH(int, lostBeforeTheAnswer);
    QFETCH(QString, how);
    QFETCH(int, sentInAll);
    Core c;
    c.core.requests().setTimeoutMs(500);
    c.core.requests().setAttempts(attempts);
    QScopedPointer<Ended> e(watch(c.core.requests().ask(device::request::configurationRead())));
    if (lostBeforeTheAnswer < 0) {
        c.answer(2, configurationData().left(12));
    } else {
        // Each 500 ms time-out resends the request while attempts remain.
        for (int i = 0; i < lostBeforeTheAnswer; ++i) c.clock.advance(500);
    }
    // Answers only if the reply is still open, so a reply that already ended gets nothing more.
    if (e->how.isEmpty()) c.answer(2, configurationData());
    QCOMPARE(e->how, how);
    const QList<QByteArray> sent = c.sent();
    QCOMPARE(sent.size(), sentInAll);
    for (const QByteArray& f : sent) QCOMPARE(f, request(2));  // the same request each time
    // A short answer counts as one lost answer. Otherwise each time-out counts, up to the number
    // of attempts: three lost with three attempts gives 3.
    QCOMPARE(e->lost, lostBeforeTheAnswer < 0 ? (how == "short" ? 1 : 1) : std::min(lostBeforeTheAnswer, attempts));
    // A write is never sent twice, whatever the attempts.
    QVERIFY(!device::Requests::repeatable(device::request::configurationWrite(config::RecordBytes{})));
    QVERIFY(!device::Requests::repeatable(device::request::speedSet(6)));
    QVERIFY(device::Requests::repeatable(device::request::probe()));
}

void TestCore::replyEndsWhenAnotherRequestOrTheLineTakesOver() {
    Core c;
    QScopedPointer<Ended> superseded(watch(c.core.exchange().ask(device::request::version(), {1000, 3})));
    // A new request on the exchange ends the one still waiting, as superseded.
    c.core.exchange().send(device::request::status());
    QCOMPARE(superseded->how, QStringLiteral("superseded"));

    QScopedPointer<Ended> lost(watch(c.core.exchange().ask(device::request::version(), {1000, 3})));
    // Losing the line ends the waiting reply with LineLost.
    c.line.hangUp();
    QCOMPARE(lost->how, QStringLiteral("line lost"));

    // A write that finds no room passes its error to the caller; the reply is told as lost.
    Core d;
    d.line.failWrites = true;
    QList<devlink::Reply::Error> ended;
    QObject::connect(&d.core.exchange(), &devlink::Exchange::replyEnded,
                     [&](devlink::Reply* r) { ended << r->error(); });
    // ask() throws when the write fails. replyEnded is not checked until ask returns; QTRY_COMPARE
    // processes events until it comes.
    QVERIFY_THROWS_EXCEPTION(devlink::SerialError, d.core.exchange().ask(device::request::version(), {1000, 3}));
    QTRY_COMPARE(ended, QList<devlink::Reply::Error>{devlink::Reply::Error::LineLost});
}

void TestCore::writeWithoutAcknowledgementIsSettledByReading_data() {
    QTest::addColumn<bool>("coefficients");
    QTest::addColumn<QString>("acknowledgement");  // "answered" or "lost"
    QTest::addColumn<QString>("readBack");         // what the read-back holds: "sent", "before", "other", "silent"
    QTest::addColumn<QString>("state");
    // The same six cases run for a whole configuration and for coefficients only.
    for (bool k : {false, true}) {
        const char* kind = k ? "coefficients" : "configuration";
        QTest::addRow("%s acknowledged, kept", kind) << k << "answered" << "sent" << "written";
        QTest::addRow("%s acknowledged, held differently", kind) << k << "answered" << "other" << "held-differently";
        // The acknowledgement is lost, but the read-back shows the values sent, so the write took.
        QTest::addRow("%s unacknowledged, but kept", kind) << k << "lost" << "sent" << "written-acknowledgement-lost";
        QTest::addRow("%s unacknowledged, not taken", kind) << k << "lost" << "before" << "not-written";
        QTest::addRow("%s unacknowledged, held otherwise", kind) << k << "lost" << "other" << "held-differently";
        // The read-back gets no answer either, so whether the write took stays unknown.
        QTest::addRow("%s unacknowledged, read-back unanswered", kind) << k << "lost" << "silent" << "unknown";
    }
}

void TestCore::writeWithoutAcknowledgementIsSettledByReading() {
    QFETCH(bool, coefficients);
    QFETCH(QString, acknowledgement);
    QFETCH(QString, readBack);
    QFETCH(QString, state);
    Core c;
    // One-second time-outs and two attempts fix when each retry and final miss happen below.
    c.core.requests().setTimeoutMs(1000);
    c.core.requests().setAttempts(2);
    // What the unit holds before: read first, as the page and the command line do.
    const config::ConfigRecord before = reportConfiguration();
    // The unit's record is read first, so the read-back can be told apart as unchanged, written,
    // or held otherwise.
    c.core.configuration().read();
    c.answer(2, configAnswer(before).mid(6, config::kRecordSize));
    c.sent();
    config::ConfigRecord wanted = before;
    // Both a record field and a coefficient change, so either kind of write has something to show.
    wanted.normalVoltage = 231;
    wanted.coefficients[2] = 600;
    std::optional<device::WriteOutcome> outcome;
    QObject::connect(&c.core.configuration().writing(), &device::ConfigurationWrite::finished,
                     [&](const device::WriteOutcome& o) { outcome = o; });
    if (coefficients) c.core.configuration().writeCoefficients(wanted.coefficients);
    else c.core.configuration().write(wanted);
    QCOMPARE(c.sent().size(), 1);  // the write, once
    c.takePublished();
    if (acknowledgement == "answered") {
        c.answer(3, QByteArray(1, char(coefficients ? 1 : 0)));
    } else {
        // The missed acknowledgement does not resend the write, since writes are not repeatable.
        // The read-back is sent instead.
        c.clock.advance(1000);  // no acknowledgement: the write is not sent again
    }
    QCOMPARE(c.sent(), QList<QByteArray>{request(2)});  // the read-back
    config::ConfigRecord held = before;
    // A coefficient write changes only the coefficients, so "sent" means `before` with the new
    // coefficients.
    if (readBack == "sent") held = coefficients ? [&] { auto r = before; r.coefficients = wanted.coefficients; return r; }() : wanted;
    // A coefficient and the normal voltage both become 77, unlike the 600 and 231 that were
    // wanted, so either kind of write finds a difference.
    if (readBack == "other") held.coefficients[2] = held.normalVoltage = 77;
    // The first read-back misses and is asked again. The second miss uses up both attempts and
    // ends with state "unknown".
    if (readBack == "silent") {
        c.clock.advance(1000);
        QCOMPARE(c.sent(), QList<QByteArray>{request(2)});  // a reading is asked again
        c.clock.advance(1000);
    } else {
        c.answer(2, configAnswer(held).mid(6, config::kRecordSize));
    }
    QVERIFY(outcome);
    QCOMPARE(outcome->stateKey(), state);
    QCOMPARE(outcome->acknowledged, acknowledgement == "answered");
    // Once the outcome is settled, nothing more goes out on the line.
    QVERIFY(c.sent().isEmpty());
    // The answers that came were published as always: the page shows them with its boxes.
    if (readBack != "silent") QVERIFY(c.takePublished().contains(QStringLiteral("configuration read")));
}

// Runs the tests under a QCoreApplication, whose event loop QTRY_COMPARE needs.
QTEST_GUILESS_MAIN(TestCore)
