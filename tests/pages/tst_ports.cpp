// Port list texts, the port-number mapping, the probe, opening at start-up and on a choice,
// and the speed table.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/TForm1.h"
#include "link/OpenFailure.h"
#include "link/PortList.h"
#include "link/SerialChannel.h"
#include "support/Pty.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPorts.h"

namespace {

// The port COM1 open on a pseudo-terminal whose master end is the far side of the line.
struct OpenLine {
    TestPorts ports;
    Pty line;
    devlink::SerialChannel cp1;
    OpenLine() {
        ports.link(1, line.path());
        cp1.setPortNumber(1);
        cp1.open();
    }
};

}  // namespace

class TestPorts_ : public QObject {
    Q_OBJECT
private slots:
    void portTexts_data();
    void portTexts();
    void mapping_data();
    void mapping();
    void probeListsOnlyWhatOpens();
    void startUpOpensFirstPortAndChoiceReopens();
    void heldPortIsNotListed();
    void noPortFound();
    void unopenableChoiceReportsAndStaysClosed();
    void openFailureWording_data();
    void openFailureWording();
    void openFailureExplainedInDetails_data();
    void openFailureExplainedInDetails();
    void noPermissionNamesTheGroup();
    void speedTable_data();
    void speedTable();
    void comspeedLeavesPollInterval();
    void portOrSpeedChangeStopsPoll();
    void lossOfAnIdlePortToldOnceEveryTime();
    void lossFoundWithoutQtsNotification();
    void writesReachTheLineWholeAndInOrder();
};

void TestPorts_::portTexts_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "COM1";
    QTest::newRow("9") << 9 << "COM9";
    QTest::newRow("10") << 10 << "\\\\.\\COM10";
    QTest::newRow("256") << 256 << "\\\\.\\COM256";
}

void TestPorts_::portTexts() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(devlink::portText(n), text);
    QCOMPARE(devlink::portNumberFromText(text), n);
}

void TestPorts_::mapping_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("device");  // "LINK" for the link in the port-link folder
    QTest::newRow("1") << 1 << "/dev/ttyS0";
    QTest::newRow("32") << 32 << "/dev/ttyS31";
    QTest::newRow("33") << 33 << "/dev/ttyUSB0";
    QTest::newRow("64") << 64 << "/dev/ttyUSB31";
    QTest::newRow("65") << 65 << "/dev/ttyACM0";
    QTest::newRow("96") << 96 << "/dev/ttyACM31";
    QTest::newRow("97 without link") << 97 << "";
    QTest::newRow("5 with link") << 5 << "LINK";
    QTest::newRow("200 with link") << 200 << "LINK";
}

void TestPorts_::mapping() {
    QFETCH(int, n);
    QFETCH(QString, device);
    QTemporaryDir dir;
    QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("com5")));
    QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("com200")));
    const QString expected = device == QLatin1String("LINK") ? dir.filePath(QStringLiteral("com%1").arg(n)) : device;
    QCOMPARE(devlink::devicePath(n, dir.path()), expected);
}

void TestPorts_::probeListsOnlyWhatOpens() {
    QTemporaryDir dir;
    for (int n : {12, 3, 40}) QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("com%1").arg(n)));
    QFile::link(QStringLiteral("/nonexistent"), dir.filePath(QStringLiteral("com7")));  // dangling: skipped
    QStringList asked;
    const QList<int> found = devlink::probePorts(
        [&](int n, const QString& path) {
            asked << path;
            return path.startsWith(dir.path()) && n != 40;  // 40 is "held by another program"
        },
        dir.path());
    QCOMPARE(found, (QList<int>{3, 12}));
    QVERIFY(!asked.contains(dir.filePath(QStringLiteral("com7"))));
}

void TestPorts_::startUpOpensFirstPortAndChoiceReopens() {
    TestPorts ports;
    Pty p3, p12;
    QVERIFY(p3.ok() && p12.ok());
    ports.link(3, p3.path());
    ports.link(12, p12.path());

    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QComboBox* list = form.connection().widgets().cmbPorts;
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("COM3"));
    QCOMPARE(list->itemText(1), QStringLiteral("\\\\.\\COM12"));
    QCOMPARE(list->itemData(1, Qt::ToolTipRole).toString(), ports.linkPath(12));
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(cp1.isOpen());
    QCOMPARE(cp1.portNumber(), 3);
    QVERIFY(dialogs.boxes.isEmpty());

    // A port linked after the start is listed when the list is opened; the choice stays.
    Pty p5;
    QVERIFY(p5.ok());
    ports.link(5, p5.path());
    QTest::mouseClick(list, Qt::LeftButton);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(1), QStringLiteral("COM5"));
    QCOMPARE(list->currentText(), QStringLiteral("COM3"));
    QCOMPARE(cp1.portNumber(), 3);  // nothing reopened
    list->hidePopup();
    ports.link(5, QStringLiteral("/nonexistent/tirma2-test"));  // the device is gone again
    QTest::keyClick(list, Qt::Key_F4);
    QCOMPARE(list->count(), 2);
    list->hidePopup();

    // A frame goes out on the chosen line.
    list->setCurrentIndex(1);
    form.connection().cmbPortsChange();
    QVERIFY(cp1.isOpen());
    QCOMPARE(cp1.portNumber(), 12);
    form.core().configuration().read();
    QByteArray got;
    QTRY_COMPARE((got += p12.readMaster()).toHex(), QByteArray("aa01025802000107"));
    QVERIFY(p3.readMaster().isEmpty());
}

void TestPorts_::heldPortIsNotListed() {
    TestPorts ports;
    Pty p3, p4;
    ports.link(3, p3.path());
    ports.link(4, p4.path());
    QSerialPort other;  // another program holds COM4
    other.setPortName(ports.linkPath(4));
    QVERIFY(other.open(QIODevice::ReadWrite));

    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QCOMPARE(form.connection().widgets().cmbPorts->count(), 1);
    QCOMPARE(form.connection().widgets().cmbPorts->itemText(0), QStringLiteral("COM3"));
}

void TestPorts_::noPortFound() {
    TestPorts ports;
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QCOMPARE(form.connection().widgets().cmbPorts->count(), 0);
    QVERIFY(!cp1.isOpen());
    QVERIFY(dialogs.boxes.isEmpty());  // nothing reported
    form.core().configuration().read();  // into a closed port: nothing sent, nothing raised, still counted
    form.diagnostics().flushView();
    QCOMPARE(form.diagnostics().widgets().st_txd->text(), QStringLiteral("1"));
}

void TestPorts_::unopenableChoiceReportsAndStaysClosed() {
    TestPorts ports;
    Pty p3, p5;
    ports.link(3, p3.path());
    ports.link(5, p5.path());
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QCOMPARE(form.connection().widgets().cmbPorts->count(), 2);
    p5.close();  // the device behind COM5 goes away after the list was built
    QFile::remove(ports.linkPath(5));
    form.connection().widgets().cmbPorts->setCurrentIndex(1);
    form.connection().cmbPortsChange();
    QVERIFY(!cp1.isOpen());
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Ошибка открытия порта !"));
    QCOMPARE(dialogs.boxes[0].title, QStringLiteral("  ЗарЛит Ltd"));
    QCOMPARE(dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY2(dialogs.boxes[0].details.contains(QStringLiteral("не найдено")), qPrintable(dialogs.boxes[0].details));
    // Picking the first entry again works.
    form.connection().widgets().cmbPorts->setCurrentIndex(0);
    form.connection().cmbPortsChange();
    QVERIFY(cp1.isOpen());
}

void TestPorts_::openFailureWording_data() {
    QTest::addColumn<int>("error");  // QSerialPort::SerialPortError
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<int>("failure");  // devlink::OpenFailure
    QTest::addColumn<QStringList>("says");
    const QString dev = QStringLiteral("/dev/ttyUSB0");
    using F = devlink::OpenFailure;
    QTest::newRow("not found") << int(QSerialPort::DeviceNotFoundError) << false << false << int(F::NoDevice)
                               << QStringList{QStringLiteral("Устройство /dev/ttyUSB0 не найдено"),
                                              QStringLiteral("выберите порт снова")};
    QTest::newRow("link to nowhere, reported otherwise") << int(QSerialPort::OpenError) << false << false
                                                         << int(F::NoDevice)
                                                         << QStringList{QStringLiteral("не найдено")};
    QTest::newRow("no permission") << int(QSerialPort::PermissionError) << true << false << int(F::NoPermission)
                                   << QStringList{QStringLiteral("Нет прав на устройство /dev/ttyUSB0"),
                                                  QStringLiteral("Добавьте пользователя в группу dialout"),
                                                  QStringLiteral("sudo usermod -aG dialout $USER"),
                                                  QStringLiteral("войдите в систему заново")};
    QTest::newRow("held by another program") << int(QSerialPort::PermissionError) << true << true << int(F::Busy)
                                             << QStringList{QStringLiteral("занято другой программой")};
    QTest::newRow("anything else") << int(QSerialPort::UnsupportedOperationError) << true << true << int(F::Other)
                                   << QStringList{QStringLiteral("Устройство /dev/ttyUSB0 не открылось.")};
}

void TestPorts_::openFailureWording() {
    QFETCH(int, error);
    QFETCH(bool, exists);
    QFETCH(bool, accessible);
    QFETCH(int, failure);
    QFETCH(QStringList, says);
    const auto f = devlink::classifyOpenFailure(QSerialPort::SerialPortError(error), exists, accessible);
    QCOMPARE(int(f), failure);
    const QString details = devlink::openFailureDetails(f, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"),
                                                        QStringLiteral("system words"));
    for (const QString& part : says) QVERIFY2(details.contains(part), qPrintable(details));
    QVERIFY2(details.endsWith(QStringLiteral("\nСообщение системы: system words")), qPrintable(details));
}

void TestPorts_::openFailureExplainedInDetails_data() {
    QTest::addColumn<bool>("unplug");  // else another program holds the device
    QTest::addColumn<QString>("says");
    QTest::newRow("adapter unplugged") << true << QStringLiteral("не найдено");
    QTest::newRow("held by another program") << false << QStringLiteral("занято другой программой");
}

void TestPorts_::openFailureExplainedInDetails() {
    // The box keeps its one line; its details say why, from what the port reported.
    QFETCH(bool, unplug);
    QFETCH(QString, says);
    TestPorts ports;
    auto p3 = std::make_unique<Pty>();
    auto p5 = std::make_unique<Pty>();
    ports.link(3, p3->path());
    ports.link(5, p5->path());
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QCOMPARE(form.connection().widgets().cmbPorts->count(), 2);
    const QString device = p5->path();
    QSerialPort other;
    if (unplug) {
        p5.reset();  // the pseudo-terminal is gone, its link left dangling
    } else {
        other.setPortName(ports.linkPath(5));
        QVERIFY(other.open(QIODevice::ReadWrite));
    }
    form.connection().widgets().cmbPorts->setCurrentIndex(1);
    form.connection().cmbPortsChange();
    QVERIFY(!cp1.isOpen());
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Ошибка открытия порта !"));
    const QString details = dialogs.boxes[0].details;
    QVERIFY2(details.contains(says), qPrintable(details));
    QVERIFY2(details.contains(device), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("Сообщение системы: ")), qPrintable(details));
}

void TestPorts_::noPermissionNamesTheGroup() {
    // A device this user may not open: the details name the device's group and the way in.
    // As root every device opens, so the open is tried by a child process that has become
    // an ordinary user; the pseudo-terminal, root's alone, then refuses.
    TestPorts ports;
    Pty line;
    QVERIFY(line.ok());
    ports.link(1, line.path());
    // Whatever mode the system gives a new pseudo-terminal, only its owner may open it.
    QVERIFY(::chmod(QFile::encodeName(line.path()).constData(), ::geteuid() == 0 ? 0600 : 0) == 0);
    // The ordinary user must see the port link, as in a real session.
    for (const QString& dir : {ports.runtimeDir(), ports.dir()})
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        QByteArray said;
        try {
            devlink::SerialChannel port;
            port.setPortNumber(1);
            port.open();
            said = "opened";
        } catch (const devlink::SerialError& e) {
            said = e.details().toUtf8();
        }
        const ssize_t written = ::write(pipeFds[1], said.constData(), size_t(said.size()));
        ::_exit(written == said.size() ? 0 : 4);
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString details = QString::fromUtf8(said);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(line.path()).constData(), &st) == 0);
    const QString group = QString::fromLocal8Bit(::getgrgid(st.st_gid)->gr_name);
    QVERIFY2(details.contains(QStringLiteral("Нет прав на устройство %1").arg(line.path())), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("Добавьте пользователя в группу %1").arg(group)), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("войдите в систему заново")), qPrintable(details));
}

void TestPorts_::speedTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("interval");
    const int bauds[] = {300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    const int intervals[] = {2000, 1200, 800, 500, 300, 300, 300, 300, 300, 300, 300};
    for (int i = 0; i < 11; ++i) QTest::addRow("%d baud", bauds[i]) << i << bauds[i] << intervals[i];
}

void TestPorts_::speedTable() {
    QFETCH(int, index);
    QFETCH(int, baud);
    QFETCH(int, interval);
    TestPorts ports;
    Pty p;
    ports.link(1, p.path());
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QCOMPARE(form.connection().widgets().cb_spgl->currentIndex(), 6);
    QCOMPARE(cp1.baudRate(), 14400);
    QCOMPARE(form.diagnostics().timer2().interval(), 100);  // the table is not applied at start-up
    form.connection().widgets().cb_spgl->setCurrentIndex(index);
    form.connection().onPortSpeedPicked();
    QCOMPARE(cp1.baudRate(), baud);
    QCOMPARE(form.diagnostics().timer2().interval(), interval);
}

void TestPorts_::comspeedLeavesPollInterval() {
    TestPorts ports;
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    device::LineSpeed& speed = form.core().lineSpeed();
    speed.select(3);
    QCOMPARE(form.connection().widgets().cb_spgl->currentIndex(), 3);  // the list shows it
    speed.applyBaud();
    QCOMPARE(cp1.baudRate(), 2400);
    QCOMPARE(form.diagnostics().timer2().interval(), 100);
    speed.apply();
    QCOMPARE(form.diagnostics().timer2().interval(), 500);
}

void TestPorts_::portOrSpeedChangeStopsPoll() {
    TestPorts ports;
    Pty p1, p2;
    ports.link(1, p1.path());
    ports.link(2, p2.path());
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    QPushButton* diagnos = form.diagnostics().widgets().diagnos;

    diagnos->click();
    QCOMPARE(diagnos->text(), QStringLiteral("Остановить"));
    form.connection().widgets().cmbPorts->setCurrentIndex(1);
    form.connection().cmbPortsChange();
    QCOMPARE(diagnos->text(), QStringLiteral("Диагностика"));
    QVERIFY(cp1.isOpen());
    QCOMPARE(cp1.portNumber(), 2);

    diagnos->click();
    form.connection().onPortSpeedPicked();
    QCOMPARE(diagnos->text(), QStringLiteral("Диагностика"));
    QTRY_VERIFY(!form.diagnostics().timer2().isActive());  // the next tick stops the watchdog
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestPorts_::lossOfAnIdlePortToldOnceEveryTime() {
    // The port is open and nothing is sent: the loss must still be noticed, every time.
    TestPorts ports;
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    std::unique_ptr<Pty> line = std::make_unique<Pty>();
    ports.link(1, line->path());
    TForm1 form(cp1, dialogs);
    QComboBox* list = form.connection().widgets().cmbPorts;
    QCOMPARE(list->count(), 1);
    QElapsedTimer slowest;
    qint64 worstMs = 0;
    for (int round = 1; round <= 40; ++round) {
        QVERIFY2(cp1.isOpen(), qPrintable(QStringLiteral("round %1").arg(round)));
        slowest.start();
        line->close();  // the far end hangs up
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), round, 3000);
        worstMs = std::max(worstMs, slowest.elapsed());
        QCOMPARE(dialogs.boxes.last().text, QStringLiteral("Порт COM1 недоступен! Проверьте подключение."));
        QVERIFY(!cp1.isOpen());
        // Plugged in again: picking the entry opens it.
        line = std::make_unique<Pty>();
        ports.link(1, line->path());
        form.connection().cmbPortsChange();
        QCOMPARE(dialogs.boxes.size(), round);
    }
    qInfo("slowest notice of a loss: %lld ms", static_cast<long long>(worstMs));
}

void TestPorts_::lossFoundWithoutQtsNotification() {
    // Qt reports a lost line through its read notification, which it stops while its input
    // buffer is full. With the buffer left full here, only the check of the open port can
    // find the loss; it does, once, within a check or two.
    OpenLine open;
    Pty& line = open.line;
    devlink::SerialChannel& cp1 = open.cp1;
    QSignalSpy arrived(&cp1, &devlink::Port::rxChar);
    QSignalSpy lost(&cp1, &devlink::Port::portLost);
    line.writeMaster(QByteArray(int(devlink::SerialChannel::kInputBuffer) + 100, 'x'));  // nobody reads it
    QTRY_VERIFY(!arrived.isEmpty() && arrived.last()[0].toInt() == devlink::SerialChannel::kInputBuffer);
    QElapsedTimer t;
    t.start();
    line.close();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
    QCOMPARE(lost[0][0].toString(), QStringLiteral("COM1"));
    QVERIFY(!cp1.isOpen());
    QVERIFY2(t.elapsed() <= 2 * devlink::SerialChannel::kLineCheckMs + 200, qPrintable(QString::number(t.elapsed())));
}

void TestPorts_::writesReachTheLineWholeAndInOrder() {
    // The driver takes what it can at once and the port queues the rest: when the line's
    // buffer fills in the middle of a write, the far end still gets every byte once, in
    // order, and later writes keep their place behind the queued ones.
    OpenLine open;
    Pty& line = open.line;
    devlink::SerialChannel& cp1 = open.cp1;
    auto block = [](int i) {
        QByteArray b(1000, char('A' + i % 26));
        b.replace(0, 4, QByteArray::number(1000 + i));
        return b;
    };
    QByteArray sent, got;
    // About 18 kB fill a pseudo-terminal: the 19th block goes in part, the 20th is queued.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(cp1.write(block(i)));
        sent += block(i);
    }
    QTRY_COMPARE_WITH_TIMEOUT((got += line.readMaster()).size(), sent.size(), 5000);
    for (int i = 20; i < 25; ++i) {
        QVERIFY(cp1.write(block(i)));
        sent += block(i);
    }
    QTRY_COMPARE_WITH_TIMEOUT((got += line.readMaster()).size(), sent.size(), 5000);
    QVERIFY(got == sent);
}

QTEST_MAIN(TestPorts_)
#include "tst_ports.moc"
