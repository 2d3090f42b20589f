// The program's real serial channel against tirma2-sim over a pseudo-terminal.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <signal.h>
#include <sys/resource.h>

#include <QLineEdit>
#include <QProgressBar>

#include <cmath>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "config/ConfigModule.h"
#include "frameworks/widgets/StringGrid.h"
#include "records/RecordsModule.h"
#include "setup/ProgressWindow.h"
#include "setup/SetupModule.h"
#include "frameworks/widgets/Controls.h"
#include "simulator/CalibrationGains.h"
#include "support/Pty.h"
#include "device/Protocol.h"
#include "support/Window.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A presence check (request 0) to the device now addressed.
void presenceCheck(TForm1& form) {
    form.core().exchange().send(device::request::probe());
}

// The status answers the simulator logged with --log-answers, read as the file grows: the
// values of each line after its first word, by that word ("sent" or "corrupt").
class AnswerLogReader {
public:
    explicit AnswerLogReader(const QString& path) : file_(path) {}

    // Takes in the lines written since the last call.
    void update() {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
        pending_ += file_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromLatin1(pending_.left(end));
            pending_.remove(0, end + 1);
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            values_[line.left(space)].insert(line.mid(space + 1));
            last_ = line;
        }
    }
    bool has(const QString& tag, const QString& values) const { return values_.value(tag).contains(values); }
    qsizetype count(const QString& tag) const { return values_.value(tag).size(); }
    QString last() const { return last_; }

private:
    QFile file_;
    QByteArray pending_;
    QHash<QString, QSet<QString>> values_;
    QString last_;
};

// The status values the page and the diagram show, in the form of the simulator's answer
// log; empty (with the reason in `why`) when a text is not in the form the page gives it.
QString shownStatus(const SimWindow& w, QString* why) {
    auto label = [&](const char* name) { return w.child<QLabel>(name)->text(); };
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression date(QStringLiteral("^(\\d\\d\\.\\d\\d\\.)20(\\d\\d)г\\.$"));
    static const QRegularExpression worked(QStringLiteral("^(\\d{5,}):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch d = date.match(label("tDATE"));
    const QRegularExpressionMatch h = worked.match(label("st_tdvd"));
    if (!time.match(label("ttime")).hasMatch() || !d.hasMatch() || !h.hasMatch()) {
        *why = QStringLiteral("time %1, date %2, operating time %3").arg(label("ttime"), label("tDATE"), label("st_tdvd"));
        return {};
    }
    if (w.schemeText("uptxt") != label("st_up")) {
        *why = QStringLiteral("supply %1 on the page, %2 in the diagram").arg(label("st_up"), w.schemeText("uptxt"));
        return {};
    }
    const qint64 seconds = h.captured(1).toLongLong() * 3600 + h.captured(2).toInt() * 60 + h.captured(3).toInt();
    QString s = QStringLiteral("up=") + label("st_up");
    for (int ch = 1; ch <= 6; ++ch)
        s += QStringLiteral(" u%1=").arg(ch) + w.schemeText(QByteArray("u" + QByteArray::number(ch) + "txt").constData());
    s += QStringLiteral(" zs=") + w.schemeText("zstxt");
    s += QStringLiteral(" time=") + label("ttime");
    s += QStringLiteral(" date=") + d.captured(1) + d.captured(2);
    s += QStringLiteral(" worked=%1 starts=%2 selfstarts=%3").arg(seconds).arg(label("st_kvdvd"), label("st_kzdvd"));
    return s;
}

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
    void configurationWrittenAndReadBack();
    void calibrationAgainstTheReference();
    void protocolRecordAndReportFromTheSimulator();
    void deviceSpeedChangedThenPolled();
    void searchFindsTheDeviceAt9600();
    void automatic14400AfterAPowerCycle();
    void mixedFaultsShowOnlyValuesSent();
};

void TestEndToEnd::presenceCheckIsAcknowledged() {
    SimWindow w;
    QVERIFY2(w.sim.started(), w.sim.startLine().constData());
    QVERIFY(w.sim.startLine().contains("COM1"));
    QCOMPARE(w.child<QComboBox>("cmbPorts")->itemText(0), QStringLiteral("COM1"));
    QVERIFY(w.cp1.isOpen());

    int acknowledged = 0;
    w.form->core().exchange().setHandler(0, 0, [&](const devlink::Answer&) { ++acknowledged; });
    presenceCheck(*w.form);
    QTRY_COMPARE(w.shown("st_rxd"), QStringLiteral("1"));
    QCOMPARE(acknowledged, 1);
    QCOMPARE(w.shown("st_txd"), QStringLiteral("1"));
    QVERIFY(w.dialogs.boxes.isEmpty());
}

void TestEndToEnd::otherDeviceNumberGetsNoAnswer() {
    SimWindow w({"--number", "700"});
    QVERIFY(w.sim.started());
    QVERIFY(w.cp1.isOpen());
    QList<quint16> answeredBy;
    w.form->core().exchange().setHandler(0, 0, [&](const devlink::Answer& a) { answeredBy << a.device; });
    presenceCheck(*w.form);  // to device 600
    w.child<SpinEdit>("frm1_zn")->setValue(700);
    presenceCheck(*w.form);
    // The simulator answers in order: an answer to the first check would come before the
    // answer to the second.
    QTRY_COMPARE(answeredBy.size(), 1);
    QCOMPARE(answeredBy, QList<quint16>{700});
    QCOMPARE(w.shown("st_rxd"), QStringLiteral("1"));
}

void TestEndToEnd::hangUpGivesOneBoxAndNoBusyLoop() {
    SimWindow w({"--fault", "hangup-after=1"});
    QVERIFY(w.sim.started());
    QVERIFY(w.cp1.isOpen());
    w.child<QPushButton>("diagnos")->click();  // the first answer comes, then the line goes dead
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 1, 5000);
    const dialogs::Box box = w.dialogs.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Порт COM1 недоступен! Проверьте подключение."));
    QCOMPARE(box.title, QStringLiteral("  ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QVERIFY(!w.cp1.isOpen());
    QCOMPARE(w.child<QPushButton>("diagnos")->text(), QStringLiteral("Диагностика"));

    // The program falls back to idle: no error flood, no re-open.
    const double before = cpuSeconds();
    QTest::qWait(500);
    const double used = cpuSeconds() - before;
    QVERIFY2(used < 0.1, qPrintable(QStringLiteral("%1 s of CPU in 0.5 s after the loss").arg(used)));
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QVERIFY(!w.cp1.isOpen());
    // Requests into the closed port send nothing and raise nothing.
    w.form->core().configuration().read();
    QCOMPARE(w.dialogs.boxes.size(), 1);
}

void TestEndToEnd::pollShowsTheSimulatedDevice() {
    SimWindow w({"--scenario", "static"});
    QVERIFY(w.sim.started());
    w.child<QPushButton>("diagnos")->click();
    QTRY_VERIFY(w.shown("st_rxd").toInt() > 10);
    QVERIFY(w.visible("grpAon"));
    w.child<QPushButton>("diagnos")->click();
    w.flush();
    const int answers = w.child<QLabel>("st_rxd")->text().toInt();
    const int sent = w.child<QLabel>("st_txd")->text().toInt();
    QVERIFY(sent == answers || sent == answers + 1);
    // The simulator's clock runs from the PC clock.
    const QString time = w.child<QLabel>("ttime")->text();
    const QTime deviceTime = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    QVERIFY2(deviceTime.isValid(), qPrintable(time));
    const int apart = qAbs(deviceTime.secsTo(QTime::currentTime()));
    QVERIFY(apart <= 2 || apart >= 86398);
    QCOMPARE(w.child<QLabel>("tDATE")->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("г."));
    QVERIFY(!w.child<QLabel>("st_up")->text().isEmpty());
    QVERIFY(w.dialogs.boxes.isEmpty());
}

void TestEndToEnd::clockSetReadsBackThroughStatus() {
    SimWindow w;
    QVERIFY(w.sim.started());
    w.form->diagnostics().now = [] { return QDateTime(QDate(2031, 7, 4), QTime(12, 34, 56)); };
    auto* rcal = w.child<SpinEdit>("rcal");
    auto* rstop = w.child<QCheckBox>("rstop");
    rcal->setValue(-7);
    rstop->setChecked(true);  // the clock stands still: it reads back exactly
    w.dialogs.answers = {dialogs::Answer::Yes};
    w.child<QPushButton>("Button11")->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 2);
    QCOMPARE(w.dialogs.boxes[1].text, QStringLiteral("Корректировка выполнена!"));

    rcal->setValue(0);
    rstop->setChecked(false);
    w.child<QPushButton>("diagnos")->click();
    QTRY_VERIFY(w.shown("st_rxd").toInt() >= 2);
    w.child<QPushButton>("diagnos")->click();
    w.flush();
    QCOMPARE(w.child<QLabel>("ttime")->text(), QStringLiteral("12:34:56"));
    QCOMPARE(w.child<QLabel>("tDATE")->text(), QStringLiteral("04.07.2031г."));
    QCOMPARE(rcal->value(), -7);
    QVERIFY(rstop->isChecked());
}

void TestEndToEnd::versionOfTheSimulatedDevice() {
    SimWindow w;
    QVERIFY(w.sim.started());
    auto* version = w.child<QLabel>("st_vmk");
    w.child<QPushButton>("Button3")->click();
    QTRY_VERIFY(!version->text().isEmpty());
    QVERIFY2(version->text().contains(QStringLiteral("ТИРМА")), qPrintable(version->text()));
}

void TestEndToEnd::faultyLine_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answered");
    QTest::newRow("split answers are assembled") << "split" << true;
    QTest::newRow("garbage before the answer is skipped") << "garbage" << true;
    QTest::newRow("wrong checksums are dropped") << "corrupt" << false;
    QTest::newRow("a dropped answer") << "drop" << false;
}

void TestEndToEnd::faultyLine() {
    QFETCH(QString, fault);
    QFETCH(bool, answered);
    SimWindow w({"--fault", fault});
    QVERIFY(w.sim.started());
    auto* version = w.child<QLabel>("st_vmk");
    if (answered) {
        w.child<QPushButton>("Button3")->click();  // version request
        QTRY_VERIFY(!version->text().isEmpty());
        QCOMPARE(w.shown("st_rxd"), QStringLiteral("1"));
        return;
    }
    // Nothing gets through: the poll watchdog gives up after its ten counts, and no
    // answer was taken for one.
    w.timer2().setInterval(20);
    w.child<QPushButton>("diagnos")->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 1, 5000);
    QCOMPARE(w.dialogs.boxes[0].text, QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    QCOMPARE(w.shown("st_txd"), QStringLiteral("10"));
    QCOMPARE(w.shown("st_rxd"), QStringLiteral("0"));
    QCOMPARE(w.shown("ttime"), QStringLiteral("==:==:=="));
}

void TestEndToEnd::fullOutputBufferEndsTheOperationWithABox() {
    // A line whose far end reads nothing: the output buffer fills up, a write waits for room
    // for a second and then fails; the operation ends with the error in a box.
    TestPorts ports;
    Pty stuck;
    ports.link(1, stuck.path());
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QVERIFY(cp1.isOpen());
    auto* version = form.findChild<QPushButton*>(QStringLiteral("Button3"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20000 && dialogs.boxes.isEmpty(); ++i) version->click();
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Output buffer is full. Please check comm status."));
    QCOMPARE(dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(t.elapsed() >= 1000);
    QVERIFY(cp1.isOpen());
}

void TestEndToEnd::configurationWrittenAndReadBack() {
    SimWindow w;
    QVERIFY(w.sim.started());
    const config::PageWidgets& ui = w.form->configuration().widgets();
    ui.btn_read_konf->click();
    QTRY_COMPARE(w.dialogs.texts(), QStringList{QStringLiteral("Конфигурация считана")});
    QVERIFY(ui.btn_write_konf->isEnabled());
    const QJsonObject fromDevice = w.form->configuration().fieldsShown();

    // Three fields of different kinds.
    ui.sp_timko[2]->setValue(ui.sp_timko[2]->value() == 300 ? 320 : 300);
    ui.chb_samoz->setChecked(!ui.chb_samoz->isChecked());
    ui.oust_text->setText(QStringLiteral("Насосная №7"));
    const QJsonObject edited = w.form->configuration().fieldsShown();
    QVERIFY(edited != fromDevice);
    w.dialogs.answers = {dialogs::Answer::Yes};
    ui.btn_write_konf->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 4);
    QCOMPARE(w.dialogs.texts().mid(1), (QStringList{"Внимание данные конфигурации будут изменены! Продолжить?",
                                                    "Конфигурация записана", "Конфигурация считана"}));
    // What the device now holds is what was written (the text with its padding).
    QJsonObject expected = edited;
    expected.insert(QStringLiteral("oust_text"), QStringLiteral("Насосная №7     "));
    QCOMPARE(w.form->configuration().fieldsShown(), expected);
}

void TestEndToEnd::calibrationAgainstTheReference() {
    const int volts = 37;
    SimWindow w({"--reference", QString::number(volts), "--no-noise"});
    QVERIFY(w.sim.started());
    const config::PageWidgets& ui = w.form->configuration().widgets();
    ui.btn_read_konf->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 1);
    ui.ed_datak->setText(QString::number(volts));
    w.dialogs.answers = {dialogs::Answer::Yes};
    ui.Button5->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 4, 10000);
    QCOMPARE(w.dialogs.texts().mid(2), (QStringList{"Внимание! Калибровка завершена.", "Конфигурация считана"}));
    QCOMPARE(ui.PBk->value(), 10);
    QStringList expected;
    for (double gain : sim::kCalibrationGains) expected << QString::number((10 * std::lround(volts * gain)) / volts);
    QStringList shown{ui.st_kup->text()};
    for (QLineEdit* k : ui.st_ku) shown << k->text();
    QCOMPARE(shown, expected);  // read back from the device
}

void TestEndToEnd::protocolRecordAndReportFromTheSimulator() {
    SimWindow w;
    QVERIFY(w.sim.started());
    w.child<QPushButton>("btn_read_konf")->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 1);
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->protocolPage());

    const records::PageWidgets& ui = w.form->records().widgets();
    ui.Button1->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 2);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Протокол считан!"));
    const int n = w.form->records().eventRows();
    QVERIFY2(n > 5 && n <= 40, qPrintable(QString::number(n)));
    // Oldest first.
    records::EventKey previous;
    for (int r = 1; r <= n; ++r) {
        records::EventKey key;
        QVERIFY(records::readEventKey(ui.StGr_prot->cell(1, r), QDate::currentDate().year(), &key));
        QVERIFY2(r == 1 || previous.when <= key.when, qPrintable(ui.StGr_prot->cell(1, r)));
        previous = key;
    }
    ui.Button7->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 3);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Учетная запись считана!"));
    QVERIFY(ui.st_tdv->text().contains(QLatin1Char(':')));

    // The whole chain and a report, into a copy of the template.
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("prottirma2.doc"));
    QVERIFY(QFile::copy(TForm1::dataPath(QStringLiteral("docs-tirma/prottirma2.doc")), templ));
    w.form->records().templatePath = templ;
    const QString chosen = dir.filePath(QStringLiteral("report.doc"));
    w.dialogs.fileNames = {chosen};
    ui.btn_save_prot->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 4, 10000);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Протокол сохранен !"));
    QVERIFY(QFileInfo(chosen).size() > 1000);
    QVERIFY(!w.form->core().report().running());
}

void TestEndToEnd::deviceSpeedChangedThenPolled() {
    SimWindow w({"--line-timing"});
    QVERIFY(w.sim.started());
    auto* deviceSpeed = w.child<QComboBox>("cb_speed");
    w.dialogs.answers = {dialogs::Answer::Yes};
    deviceSpeed->setCurrentIndex(5);
    emit deviceSpeed->activated(5);  // the user picks 9600
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 2, 5000);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Скорость установлена"));
    QCOMPARE(w.cp1.baudRate(), 9600);
    QCOMPARE(w.child<QComboBox>("cb_spgl")->currentText(), QStringLiteral("9600"));
    // The poll runs at the new speed.
    const int before = w.shown("st_rxd").toInt();
    w.child<QPushButton>("diagnos")->click();
    QTRY_VERIFY(w.shown("st_rxd").toInt() >= before + 3);
    w.child<QPushButton>("diagnos")->click();
    QCOMPARE(w.dialogs.boxes.size(), 2);
}

void TestEndToEnd::searchFindsTheDeviceAt9600() {
    SimWindow w({"--baud", "9600", "--line-timing"});
    QVERIFY(w.sim.started());
    QCOMPARE(w.cp1.baudRate(), 14400);
    w.dialogs.answers = {dialogs::Answer::Yes};
    w.child<QPushButton>("Button6")->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 2, 10000);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Устройство найдено"));
    QCOMPARE(w.cp1.baudRate(), 9600);
    QCOMPARE(w.child<QComboBox>("cb_spgl")->currentIndex(), 5);
    QVERIFY(!w.form->setup().form3()->isVisible());
}

void TestEndToEnd::automatic14400AfterAPowerCycle() {
    SimWindow w({"--baud", "9600"});
    QVERIFY(w.sim.started());
    w.dialogs.answers = {dialogs::Answer::Yes};
    w.child<QPushButton>("Button9")->click();
    QVERIFY(w.form->setup().form2()->isVisible());
    // The engineer switches the device off and on again.
    ::kill(pid_t(w.sim.process().processId()), SIGUSR1);
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 2, 10000);
    QCOMPARE(w.dialogs.texts().last(), QStringLiteral("Скорость установлена"));
    QVERIFY(!w.form->setup().form2()->isVisible());
    QCOMPARE(w.cp1.baudRate(), 14400);
    // The device now answers at 14400.
    w.child<QPushButton>("Button3")->click();
    QTRY_VERIFY(!w.child<QLabel>("st_vmk")->text().isEmpty());
}

// A line that spoils one answer in ten (dropped, a changed byte, split, junk or a stray start
// byte before it) at 115200 baud with the line's timing: the poll keeps going, and whatever
// the page and the diagram show at any moment is the whole of one status answer that left
// the device intact.
void TestEndToEnd::mixedFaultsShowOnlyValuesSent() {
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("answers.log"));
    SimWindow w({"--baud", "115200", "--line-timing", "--fault", "corrupt,split,garbage,drop,stray", "--fault-rate",
                 "10", "--seed", "11", "--log-answers", logPath});
    QVERIFY2(w.sim.started(), w.sim.startLine().constData());
    w.form->connection().widgets().cb_spgl->setCurrentIndex(10);
    w.form->connection().onPortSpeedPicked();
    QCOMPARE(w.cp1.baudRate(), 115200);
    w.timer2().setInterval(100);  // a lost answer costs a tenth of a second or two
    AnswerLogReader log(logPath);

    auto accepted = [&] { return w.shown("st_rxd").toInt(); };
    w.child<QPushButton>("diagnos")->click();
    int samples = 0;
    int last = 0;
    while (last < 400) {
        // The poll never stalls: each round waits for more accepted answers.
        QVERIFY2(QTest::qWaitFor([&] { return accepted() > last || !w.dialogs.boxes.isEmpty(); }, 5000),
                 qPrintable(QStringLiteral("no answer accepted after %1 for 5 s").arg(last)));
        QVERIFY2(w.dialogs.boxes.isEmpty(), qPrintable(w.dialogs.texts().join(QLatin1Char('|'))));
        w.flush();
        last = w.child<QLabel>("st_rxd")->text().toInt();
        // An answer is logged before it goes out, so whatever is shown now is in the log now.
        log.update();
        QString why;
        const QString shown = shownStatus(w, &why);
        QVERIFY2(!shown.isEmpty(), qPrintable(QStringLiteral("after %1 answers: %2").arg(last).arg(why)));
        QVERIFY2(log.has(QStringLiteral("sent"), shown),
                 qPrintable(QStringLiteral("after %1 answers the window shows values no intact answer carried%2:\n"
                                           "  shown: %3\n  last logged: %4")
                                .arg(last)
                                .arg(log.has(QStringLiteral("corrupt"), shown) ? QStringLiteral(" (a corrupted one did)")
                                                                               : QString())
                                .arg(shown, log.last())));
        ++samples;
    }
    w.child<QPushButton>("diagnos")->click();
    w.flush();
    // The faults did hit: answers were lost and corrupted ones went out.
    QVERIFY(log.count(QStringLiteral("corrupt")) > 0);
    QVERIFY2(w.shown("st_txd").toInt() > last + 5, qPrintable(w.shown("st_txd") + QLatin1Char('/') + QString::number(last)));
    QVERIFY(samples > 50);
    QVERIFY(w.dialogs.boxes.isEmpty());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
