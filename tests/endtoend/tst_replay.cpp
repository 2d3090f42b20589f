// A field session kept and played back: the window against tirma2-sim with its line captured
// (poll, configuration read, protocol read), then the same window against tirma2-sim
// --replay of that capture: the page "Диагностика", the configuration's fields and the
// event grid show the same.
#include <QtTest>

#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "device/LineCapture.h"
#include "support/Window.h"

namespace {

// What the pages show after the session.
struct Shown {
    QStringList diagnostics;
    QJsonObject configuration;
    QString events;
    bool operator==(const Shown&) const = default;
};

const char* const kValues[] = {"ttime", "tDATE", "st_up", "st_tdvd", "st_kvdvd", "st_kzdvd"};

// The session of the test: `polls` status answers, the configuration, the protocol; what
// the pages show then goes into `s`.
void runSession(SimWindow& w, int polls, Shown& s) {
    auto* diagnos = w.child<QPushButton>("diagnos");
    diagnos->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.shown("st_rxd").toInt() >= polls, 10000);
    // The answer on its way when the poll stops is still shown: the last of the session.
    QSignalSpy last(&w.form->core().poll(), &device::Poll::stoppedWithAnswer);
    diagnos->click();
    QTRY_COMPARE_WITH_TIMEOUT(last.size(), 1, 5000);
    w.flush();
    for (const char* name : kValues) s.diagnostics << w.child<QLabel>(name)->text();

    w.child<QPushButton>("btn_read_konf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.dialogs.texts().contains(QStringLiteral("Конфигурация считана")), 5000);
    s.configuration = w.form->configuration().fieldsShown();

    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    w.child<QPushButton>("Button1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.dialogs.texts().contains(QStringLiteral("Протокол считан!")), 5000);
    s.events = w.form->records().eventsForClipboard();
}

}  // namespace

class TestReplay : public QObject {
    Q_OBJECT
private slots:
    void capturedSessionPlaysBackTheSame();
    void notACaptureIsRefused();
};

void TestReplay::capturedSessionPlaysBackTheSame() {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("session.pcap"));
    Shown captured;
    int statuses = 0;
    {
        SimWindow w({"--scenario", "static", "--no-noise", "--line-timing"});
        QVERIFY2(w.sim.started(), w.sim.startLine().constData());
        device::LineCapture recorder(w.form->core().exchange(), w.cp1, w.form->core().clock());
        QVERIFY(recorder.start(capture));
        runSession(w, 12, captured);
        if (QTest::currentTestFailed()) return;
        statuses = w.shown("st_rxd").toInt();
        recorder.stop();
    }
    QVERIFY(captured.diagnostics[2].toInt() > 0);
    QVERIFY(!captured.events.isEmpty());

    SimWindow w({"--replay", capture});
    QVERIFY2(w.sim.started(), w.sim.startLine().constData());
    // At least as many polls as were captured: the last status repeats after them.
    Shown replayed;
    runSession(w, statuses + 2, replayed);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(replayed.diagnostics, captured.diagnostics);
    QCOMPARE(replayed.configuration, captured.configuration);
    QCOMPARE(replayed.events, captured.events);
}

void TestReplay::notACaptureIsRefused() {
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.pcap")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a capture at all, just text");
    junk.close();
    QProcess sim;
    sim.start(QStringLiteral(TIRMA2_SIM_PATH), {QStringLiteral("--com"), QStringLiteral("9"), QStringLiteral("--replay"),
                                                 junk.fileName()});
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY2(sim.readAllStandardError().contains("not a pcap capture"), "the reason is said");
}

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
