// The line captured in a pcap file, read back by tshark with the program's dissector: every
// frame both ways with its bytes, the bytes that made no frame, the short answers, the line
// speed, the dissector's checksum verdict; a full disk; the file up to the last flush.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "device/Device.h"
#include "device/LineCapture.h"
#include "support/FakeChannel.h"
#include "support/FileSizeLimit.h"
#include "support/Frames.h"
#include "support/ManualClock.h"
#include "support/Tshark.h"

namespace {

// One packet as tshark and the dissector read it.
struct Packet {
    QString direction, kind, bytes, checksumOk, code, baud, supply;
};

// tshark's reading of `path`, one entry a packet.
QList<Packet> readWithTshark(const QString& path) {
    QList<Packet> packets;
    for (const QStringList& c :
         tsharkFields(path, {"tirma2.direction", "tirma2.kind", "tirma2.bytes", "tirma2.checksum_ok", "tirma2.code",
                             "tirma2.baud", "tirma2.status.supply"}))
        packets << Packet{c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
    return packets;
}

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// The core of device 600 on an in-memory line with a clock the test drives, and its capture.
struct Captured {
    FakeChannel line;
    ManualClock clock;
    device::Device core{line, clock};
    device::LineCapture capture{core.exchange(), line, clock};
    Captured() { core.setDeviceNumber(600); }
};

}  // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everythingOnTheLineIsInTheFile();
    void fullDiskStopsWithOneMessage();
    void fileIsReadableUpToTheLastFlush();
    void noiseIsWrittenOutInPieces();
};

void TestCapture::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
        QFAIL("tshark is needed (scripts/deps.sh --tests installs it)");
}

void TestCapture::everythingOnTheLineIsInTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.pcap"));
    FakeChannel line;
    ManualClock clock;
    device::Device core(line, clock);
    core.setDeviceNumber(600);
    core.lineSpeed().select(device::kSpeed14400);
    device::LineCapture capture(core.exchange(), line, clock);
    QVERIFY(capture.start(path));

    QByteArray status(34, '\0');
    status[3] = char(221);
    const QByteArray good = frameBytes(600, 1, status);
    QByteArray broken = good;
    broken[broken.size() - 1] = char(broken.back() ^ 0x01);
    const QByteArray shortOne = frameBytes(600, 1, QByteArray(1, '\0'));
    const QByteArray noise = QByteArray::fromHex("0055ff");

    core.poll().start();                // request 1
    line.feed(noise + good);            // noise, then a status: request 2 follows
    line.feed(broken);                  // a broken checksum: no frame
    clock.advance(200);                 // a miss: request 3
    line.feed(shortOne);                // too short to decode
    core.poll().stop();
    core.lineSpeed().select(4);
    core.lineSpeed().apply();           // 4800 baud
    core.configuration().read();        // request 4
    capture.stop();

    const QList<QByteArray> sent = line.takeWritten();
    QCOMPARE(sent.size(), 4);
    const QList<Packet> p = readWithTshark(path);
    // direction, kind, bytes
    const QList<QStringList> expected = {
        {"0", "3", ""},                        // 14400 baud
        {"0", "0", hex(sent[0])},
        {"1", "1", hex(noise)},
        {"1", "0", hex(good)},
        {"0", "0", hex(sent[1])},
        {"1", "1", hex(broken)},               // told when the next request goes out
        {"0", "0", hex(sent[2])},
        {"1", "2", hex(shortOne)},
        {"0", "3", ""},                        // 4800 baud
        {"0", "0", hex(sent[3])},
    };
    QCOMPARE(p.size(), expected.size());
    for (int i = 0; i < p.size(); ++i) {
        QCOMPARE(p[i].direction, expected[i][0]);
        QCOMPARE(p[i].kind, expected[i][1]);
        if (!expected[i][2].isEmpty()) QCOMPARE(p[i].bytes, expected[i][2]);
    }
    QCOMPARE(p[0].baud, QStringLiteral("14400"));
    QCOMPARE(p[8].baud, QStringLiteral("4800"));
    // The dissector's checksum verdict is the program's; the status is decoded.
    QCOMPARE(p[3].checksumOk, QStringLiteral("1"));
    QCOMPARE(p[3].supply, QStringLiteral("221"));
    QCOMPARE(p[5].checksumOk, QStringLiteral("0"));
    QCOMPARE(p[7].checksumOk, QStringLiteral("1"));
    QCOMPARE(p[3].code, QStringLiteral("1"));
}

void TestCapture::fullDiskStopsWithOneMessage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.pcap"));
    Captured c;
    ManualClock& clock = c.clock;
    device::Device& core = c.core;
    device::LineCapture& capture = c.capture;
    QStringList messages;
    connect(&capture, &device::LineCapture::failed, [&](const QString& m) { messages << m; });
    QVERIFY(capture.start(path));
    {
        FileSizeLimit disk(QFileInfo(path).size() + 200);  // room for a few packets only
        for (int i = 0; i < 40; ++i) {
            core.configuration().read();
            clock.advance(device::LineCapture::kFlushMs);
        }
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Запись сеанса в файл")), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QStringLiteral("файл больше, чем позволено записать (")), qPrintable(messages[0]));
    QVERIFY(!capture.running());
    // What was written stays a capture tshark reads whole.
    const QList<Packet> p = readWithTshark(path);
    QVERIFY(p.size() >= 2);
    for (const Packet& packet : p) QVERIFY(packet.kind == QLatin1String("0") || packet.kind == QLatin1String("3"));

    // No room even for the file's header: refused at once, with no empty file left.
    const QString none = dir.filePath(QStringLiteral("none.pcap"));
    QString why;
    {
        FileSizeLimit full(10);
        QVERIFY(!capture.start(none, &why));
    }
    QVERIFY2(why.startsWith(QStringLiteral("файл больше, чем позволено записать (")), qPrintable(why));
    QVERIFY(!QFileInfo::exists(none));
    QVERIFY(!capture.running());
}

void TestCapture::fileIsReadableUpToTheLastFlush() {
    // Without stop(): what a killed program leaves is what the last flush wrote.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("killed.pcap"));
    FakeChannel line;
    ManualClock clock;
    device::Device core(line, clock);
    core.setDeviceNumber(600);
    auto* capture = new device::LineCapture(core.exchange(), line, clock);
    QVERIFY(capture->start(path));
    for (int i = 0; i < 3; ++i) core.configuration().read();
    clock.advance(device::LineCapture::kFlushMs);  // flushed
    core.configuration().read();                   // not yet
    const QList<Packet> p = readWithTshark(path);
    QCOMPARE(p.size(), 4);  // the speed and three requests
    delete capture;
}

void TestCapture::noiseIsWrittenOutInPieces() {
    // A noisy line with no frame for a long while: the noise reaches the file as it comes, in
    // pieces of a few KiB, not kept in memory until the next frame; the frame after it is whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noise.pcap"));
    Captured c;
    FakeChannel& line = c.line;
    ManualClock& clock = c.clock;
    device::Device& core = c.core;
    device::LineCapture& capture = c.capture;
    QVERIFY(capture.start(path));
    core.configuration().read();
    QByteArray noise;
    for (int i = 0; i < 40000; ++i) noise += char(0x55 + i % 7);  // no 0xAA: no frame starts
    for (int at = 0; at < noise.size(); at += 1000) {
        line.feed(noise.mid(at, 1000));
        clock.advance(device::LineCapture::kFlushMs);
    }
    // Most of it is in the file before any frame came.
    QVERIFY2(QFileInfo(path).size() > 30000, qPrintable(QString::number(QFileInfo(path).size())));
    QByteArray answer(69, '\0');
    line.feed(frameBytes(600, 2, answer));
    capture.stop();
    QByteArray unframed;
    int frames = 0;
    for (const Packet& packet : readWithTshark(path)) {
        if (packet.kind == QLatin1String("1")) {
            const QByteArray piece = QByteArray::fromHex(packet.bytes.toLatin1());
            QVERIFY(piece.size() <= 4096);
            unframed += piece;
        }
        if (packet.direction == QLatin1String("1") && packet.kind == QLatin1String("0")) ++frames;
    }
    QCOMPARE(unframed, noise);  // every byte, once, in order
    QCOMPARE(frames, 1);
}

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
