// The program's real serial channel against tirma2-sim over a pseudo-terminal.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <sys/resource.h>

#include "app/TForm1.h"
#include "frameworks/widgets/Controls.h"
#include "frameworks/scheme/SchemeView.h"
#include "support/Pty.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

double cpuSeconds() {
    // Adds user and system CPU time of this process; seconds and microseconds are summed
    // separately, then combined.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads a label through the live view, so no flushView is needed before comparing.
QString shown(TForm1& form, QLabel* label) { return form.liveView().text(label); }

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void presenceCheckIsAcknowledged();
    void otherDeviceNumberGetsNoAnswer();
    void hangUpGivesOneBoxAndNoBusyLoop();
    void pollShowsTheSimulatedDevice();
    void clockSetReadsBackThroughStatus();
    void versionOfTheSimulatedDevice();
    void faultyLine_data();
    void faultyLine();
    void fullOutputBufferEndsTheOperationWithABox();
};

void TestEndToEnd::presenceCheckIsAcknowledged() {
    TestPorts ports;
    SimProcess sim({"--com", "1"});
    QVERIFY2(sim.started(), sim.startLine().constData());
    QVERIFY(sim.startLine().contains("COM1"));
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    QCOMPARE(form.ui().cmbPorts->itemText(0), QStringLiteral("COM1"));
    QVERIFY(form.cp1().isOpen());

    int acknowledged = 0;
    // Counts answers with code 0 so the test sees the acknowledgement reach its handler exactly
    // once.
    form.exchange().setHandler(0, [&] { ++acknowledged; });
    form.state().RequestCode = 0;
    // Code 0 with an empty payload is the presence check that TXD sends.
    form.state().txLength() = 0;
    form.TXD();
    QTRY_COMPARE(shown(form, form.ui().st_rxd), QStringLiteral("1"));
    QCOMPARE(acknowledged, 1);
    QCOMPARE(shown(form, form.ui().st_txd), QStringLiteral("1"));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestEndToEnd::otherDeviceNumberGetsNoAnswer() {
    TestPorts ports;
    SimProcess sim({"--com", "2", "--number", "700"});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    QVERIFY(form.cp1().isOpen());
    form.state().RequestCode = 0;
    form.state().txLength() = 0;
    form.TXD();  // to device 600
    // After 300 ms with no answer, the simulator numbered 700 has ignored a frame for 600.
    QTest::qWait(300);
    QCOMPARE(shown(form, form.ui().st_rxd), QStringLiteral("0"));
    // Switching the form to 700 makes the same request answered.
    form.ui().frm1_zn->setValue(700);
    form.TXD();
    QTRY_COMPARE(shown(form, form.ui().st_rxd), QStringLiteral("1"));
}

void TestEndToEnd::hangUpGivesOneBoxAndNoBusyLoop() {
    TestPorts ports;
    SimProcess sim({"--com", "1", "--fault", "hangup-after=1"});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    QVERIFY(form.cp1().isOpen());
    // The simulator answers once and then hangs up the line.
    form.ui().diagnos->click();  // the first answer comes, then the line goes dead
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), 1, 5000);
    const dialogs::Box box = dialogs.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Порт COM1 недоступен! Проверьте подключение."));
    QCOMPARE(box.title, QStringLiteral("  ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    // The port is closed and the poll has stopped, so a single error box ends the exchange.
    QVERIFY(!form.cp1().isOpen());
    QCOMPARE(form.ui().diagnos->text(), QStringLiteral("Диагностика"));

    // The program falls back to idle: no error flood, no re-open.
    const double before = cpuSeconds();
    QTest::qWait(1000);
    const double used = cpuSeconds() - before;
    // Less than 0.2 s of CPU in one second of waiting shows that the closed port is not polled in
    // a loop.
    QVERIFY2(used < 0.2, qPrintable(QStringLiteral("%1 s of CPU in 1 s after the loss").arg(used)));
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY(!form.cp1().isOpen());
    // Requests into the closed port send nothing and raise nothing.
    form.state().RequestCode = 2;
    // A request on the closed port raises no second box.
    form.TXD();
    QCOMPARE(dialogs.boxes.size(), 1);
}

void TestEndToEnd::pollShowsTheSimulatedDevice() {
    TestPorts ports;
    SimProcess sim({"--com", "1", "--scenario", "static"});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.ui().diagnos->click();
    QTest::qWait(1000);
    form.flushView();
    const int answers = form.ui().st_rxd->text().toInt();
    QVERIFY2(answers > 10, qPrintable(form.ui().st_rxd->text()));
    const int sent = form.ui().st_txd->text().toInt();
    // The next request may already be out without its answer, so sent can exceed answers by one.
    QVERIFY(sent == answers || sent == answers + 1);
    // The simulator's clock runs from the PC clock.
    const QTime deviceTime = QTime::fromString(form.ui().ttime->text(), QStringLiteral("HH:mm:ss"));
    QVERIFY2(deviceTime.isValid(), qPrintable(form.ui().ttime->text()));
    // Within 2 s either way; 86398 = 86400 − 2 also accepts a reading taken across midnight.
    QVERIFY(qAbs(deviceTime.secsTo(QTime::currentTime())) <= 2 || qAbs(deviceTime.secsTo(QTime::currentTime())) >= 86398);
    QCOMPARE(form.ui().tDATE->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("г."));
    QVERIFY(!form.ui().st_up->text().isEmpty());
    QVERIFY(form.ui().FlexP1->isVisible(form.ui().FlexP1->find(QStringLiteral("grpAon"))));
    form.ui().diagnos->click();
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestEndToEnd::clockSetReadsBackThroughStatus() {
    TestPorts ports;
    SimProcess sim({"--com", "1"});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.deviceClock().now = [] { return QDateTime(QDate(2031, 7, 4), QTime(12, 34, 56)); };
    form.ui().rcal->setValue(-7);
    // With rcal −7 and rstop checked, the values written are the ones read back below.
    form.ui().rstop->setChecked(true);  // the clock stands still: it reads back exactly
    dialogs.answers = {dialogs::Answer::Yes};
    form.ui().Button11->click();
    QTRY_COMPARE(dialogs.boxes.size(), 2);
    QCOMPARE(dialogs.boxes[1].text, QStringLiteral("Корректировка выполнена!"));

    // Both fields are reset before polling, so the −7 and the check seen later can only come from
    // the device's status.
    form.ui().rcal->setValue(0);
    form.ui().rstop->setChecked(false);
    form.ui().diagnos->click();
    // Two answers ensure a full status has arrived after the correction; the poll is stopped
    // before the view is flushed.
    QTRY_VERIFY(form.ui().st_rxd->text().toInt() >= 2);
    form.ui().diagnos->click();
    form.flushView();
    QCOMPARE(form.ui().ttime->text(), QStringLiteral("12:34:56"));
    QCOMPARE(form.ui().tDATE->text(), QStringLiteral("04.07.2031г."));
    QCOMPARE(form.ui().rcal->value(), -7);
    QVERIFY(form.ui().rstop->isChecked());
}

void TestEndToEnd::versionOfTheSimulatedDevice() {
    TestPorts ports;
    SimProcess sim({"--com", "1"});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.ui().Button3->click();
    QTRY_VERIFY(!form.ui().st_vmk->text().isEmpty());
    QVERIFY2(form.ui().st_vmk->text().contains(QStringLiteral("ТИРМА")), qPrintable(form.ui().st_vmk->text()));
}

void TestEndToEnd::faultyLine_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answered");
    // Split and garbage faults still end with a version shown; checksum errors and dropped answers
    // show nothing.
    QTest::newRow("split answers are assembled") << "split" << true;
    QTest::newRow("garbage before the answer is skipped") << "garbage" << true;
    QTest::newRow("wrong checksums are dropped") << "corrupt" << false;
    QTest::newRow("a dropped answer") << "drop" << false;
}

void TestEndToEnd::faultyLine() {
    QFETCH(QString, fault);
    QFETCH(bool, answered);
    TestPorts ports;
    SimProcess sim({"--com", "1", "--fault", fault});
    QVERIFY(sim.started());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.ui().Button3->click();  // version request
    // 400 ms is the window given for the single answer to arrive.
    QTest::qWait(400);
    form.flushView();
    QCOMPARE(!form.ui().st_vmk->text().isEmpty(), answered);
    QCOMPARE(form.ui().st_rxd->text(), answered ? QStringLiteral("1") : QStringLiteral("0"));
    if (!answered) {
        // The poll watchdog gives up after its ten counts.
        form.timer2().setInterval(20);
        form.ui().diagnos->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), 1, 5000);
        QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    }
}

void TestEndToEnd::fullOutputBufferEndsTheOperationWithABox() {
    // A line whose far end reads nothing: the output buffer fills up, a write waits for room
    // for a second and then fails; the operation ends with the error in a box.
    TestPorts ports;
    // The pseudo-terminal's far end is never read, so the form's writes fill its output buffer.
    Pty stuck;
    ports.link(1, stuck.path());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    QVERIFY(form.cp1().isOpen());
    QElapsedTimer t;
    t.start();
    // The loop stops at the first box. 20000 clicks bound the test if no box ever comes.
    for (int i = 0; i < 20000 && dialogs.boxes.isEmpty(); ++i) form.ui().Button3->click();
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Output buffer is full. Please check comm status."));
    QCOMPARE(dialogs.boxes[0].icon, dialogs::Icon::Error);
    // Taking at least 1000 ms shows that the failing write first waited its second for room.
    QVERIFY(t.elapsed() >= 1000);
    // Unlike the hang-up, a full buffer leaves the port open.
    QVERIFY(form.cp1().isOpen());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
