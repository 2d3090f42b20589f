// The device core against tirma2-sim, with no window: the real serial channel on the
// simulator's pseudo-terminal, under QCoreApplication. Each flow is driven as a script or
// the command line would drive it, and waits for what the core publishes.
#include <QtTest>

#include "device/Device.h"
#include "link/SerialChannel.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

// tirma2-sim on COM1 with `args`, and the core on the program's end of the line.
struct Bench {
    // Members are built in declaration order, so the port exists before the core that takes it,
    // and the core is destroyed before the port.
    TestPorts ports;
    SimProcess sim;
    devlink::SerialChannel port;
    device::Device core{port};
    // Collects every message from the exchange's failed signal; each test ends by requiring it to
    // be empty.
    QStringList failures;

    // The simulator always gets "--com 1" before the test's own arguments, so Bench({"--baud",
    // "4800"}) starts it with --com 1 --baud 4800.
    explicit Bench(const QStringList& args = {})
        : sim(QStringList{QStringLiteral("--com"), QStringLiteral("1")} + args) {
        QObject::connect(&core.exchange(), &devlink::Exchange::failed, [this](const QString& m) { failures << m; });
        port.setPortNumber(1);
        // Device number and the 14400 line speed are set before the port opens; the search test
        // expects the speed to move from here to 4800.
        core.setDeviceNumber(600);
        core.lineSpeed().select(device::kSpeed14400);
        core.lineSpeed().apply();
        // If the simulator failed to start the port stays closed, and the test's first QVERIFY2
        // reports the simulator's start line.
        if (sim.started()) port.open();
    }
};

}  // namespace

class TestCoreSim : public QObject {
    Q_OBJECT
private slots:
    void configurationWriteWithReadBack();
    void calibrationAgainstAReference();
    void protocolRead();
    void searchFindsTheSimulatorsSpeed();
};

void TestCoreSim::configurationWriteWithReadBack() {
    Bench b;
    QVERIFY2(b.sim.started(), b.sim.startLine().constData());
    QList<config::ConfigRecord> received;
    int written = 0;
    QObject::connect(&b.core.configuration(), &device::Configuration::received,
                     [&](const config::ConfigRecord& r) { received << r; });
    QObject::connect(&b.core.configuration(), &device::Configuration::written, [&] { ++written; });

    b.core.configuration().read();
    // QTRY_COMPARE_WITH_TIMEOUT spins the event loop until the record arrives or 5000 ms pass.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    config::ConfigRecord changed = received[0];
    // Toggles so the written voltage always differs from what was read: 230 becomes 231, anything
    // else becomes 230.
    changed.normalVoltage = received[0].normalVoltage == 230 ? 231 : 230;
    changed.address = 42;
    b.core.configuration().write(changed);
    // The write is followed by a read, which appends a second record to received.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);  // the read-back
    QCOMPARE(written, 1);
    changed.speedCode = received[1].speedCode;  // a write carries no speed; the answer does
    QCOMPARE(received[1], changed);
    QVERIFY(b.failures.isEmpty());
}

void TestCoreSim::calibrationAgainstAReference() {
    Bench b({"--reference", "220"});
    QVERIFY2(b.sim.started(), b.sim.startLine().constData());
    device::Calibration::Sums sums{};
    int samples = 0;
    bool done = false;
    // Keeps only the latest sample number, so after samplesTaken it must equal the total of 10.
    QObject::connect(&b.core.calibration(), &device::Calibration::sampleTaken, [&](int n) { samples = n; });
    QObject::connect(&b.core.calibration(), &device::Calibration::samplesTaken, [&](const device::Calibration::Sums& s) {
        sums = s;
        done = true;
    });
    b.core.calibration().start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(samples, 10);
    // The reference passed here must match the simulator's --reference 220; a badChannel of -1 is
    // required before writing.
    const device::Calibration::Result r = device::Calibration::coefficients(sums, 220);
    QCOMPARE(r.badChannel, -1);

    int coefficientsWritten = 0;
    QList<config::ConfigRecord> received;
    QObject::connect(&b.core.configuration(), &device::Configuration::coefficientsWritten, [&] { ++coefficientsWritten; });
    QObject::connect(&b.core.configuration(), &device::Configuration::received,
                     [&](const config::ConfigRecord& rec) { received << rec; });
    b.core.configuration().writeCoefficients(r.coefficients);
    // Writing coefficients also brings back a record, which is checked against all seven computed
    // values.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    QCOMPARE(coefficientsWritten, 1);
    for (int i = 0; i < 7; ++i) QCOMPARE(received[0].coefficients[std::size_t(i)], r.coefficients[std::size_t(i)]);
    QVERIFY(b.failures.isEmpty());
}

void TestCoreSim::protocolRead() {
    Bench b;
    QVERIFY2(b.sim.started(), b.sim.startLine().constData());
    // Starts at -1 so a finished count of 0 can be told apart from no answer yet.
    int count = -1;
    QList<int> progress;
    QObject::connect(&b.core.protocol(), &device::ProtocolReader::finished, [&](int n) { count = n; });
    QObject::connect(&b.core.protocol(), &device::ProtocolReader::progress, [&](int p) { progress << p; });
    b.core.protocol().start();
    QTRY_VERIFY_WITH_TIMEOUT(count >= 0, 5000);
    // Progress must arrive exactly as 5 then 10, with no other steps.
    QCOMPARE(progress, (QList<int>{5, 10}));
    QVERIFY(count > 0);  // the simulator keeps a protocol with events
    // Column 1 of each row must look like "01.02.03  04:05:06:7": two spaces between date and time
    // and a final run of digits; rows are numbered from 1 to count.
    static const QRegularExpression when(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d  \\d\\d:\\d\\d:\\d\\d:\\d+$"));
    for (int r = 1; r <= count; ++r)
        QVERIFY2(when.match(b.core.protocol().row(r)[1]).hasMatch(), qPrintable(b.core.protocol().row(r)[1]));
}

void TestCoreSim::searchFindsTheSimulatorsSpeed() {
    Bench b({"--baud", "4800"});
    QVERIFY2(b.sim.started(), b.sim.startLine().constData());
    // Stays -1 until finished fires; the bool is stored as 0 or 1.
    int outcome = -1;
    QObject::connect(&b.core.search(), &device::Search::finished, [&](bool found) { outcome = found; });
    b.core.search().start();
    QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 10000);
    QCOMPARE(outcome, 1);
    // Search must leave speed code 4 selected and the port running at 4800, the simulator's
    // --baud.
    QCOMPARE(b.core.lineSpeed().code(), 4);
    QCOMPARE(b.port.baudRate(), 4800);
    // The device answers the poll at the speed found.
    int statuses = 0;
    QObject::connect(&b.core.poll(), &device::Poll::status, [&] { ++statuses; });
    b.core.poll().start();
    // Three status answers show the device is reachable at the found speed; the poll is stopped
    // before the bench is torn down.
    QTRY_VERIFY_WITH_TIMEOUT(statuses >= 3, 5000);
    b.core.poll().stop();
    QVERIFY(b.failures.isEmpty());
}

QTEST_GUILESS_MAIN(TestCoreSim)
#include "tst_core_sim.moc"
