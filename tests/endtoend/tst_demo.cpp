// tirma2-demo: the simulator on a free COM number and the program on that port; both end
// together, whichever way the program ends.
#include <QtTest>

#include <QDir>
#include <QProcess>

#include <signal.h>

#include "support/TestPorts.h"

namespace {

// Beside the test programs, as the build leaves it.
QString besideTests(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name)); }

// The pid of the process whose command line is exactly `command`, or 0.
qint64 pidOf(const QByteArray& command) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        QByteArray text = cmdline.readAll();
        text.replace('\0', ' ');
        if (text.trimmed().endsWith(command)) return pid;
    }
    return 0;
}

// tirma2-demo started offscreen, with the simulator's scenario held still.
void startDemo(QProcess& demo) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(env);
    demo.start(besideTests("tirma2-demo"), {QStringLiteral("--scenario"), QStringLiteral("static")});
}

const QByteArray kProgramCommand = " --port COM200";

}  // namespace

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void programOnTheSimulatorEndsBoth_data();
    void programOnTheSimulatorEndsBoth();
    void aSimulatorThatDiesIsToldAndLeavesNoLink();
};

void TestDemo::programOnTheSimulatorEndsBoth_data() {
    QTest::addColumn<bool>("closeProgram");  // the program is closed, or the launcher is stopped
    QTest::newRow("the program closed") << true;
    QTest::newRow("the launcher stopped") << false;
}

void TestDemo::programOnTheSimulatorEndsBoth() {
    QFETCH(bool, closeProgram);
    TestPorts ports;  // COM1..96 taken by links to nothing: the demo takes 200, free
    QProcess demo;
    startDemo(demo);
    QVERIFY(demo.waitForStarted(5000));
    const QString link = ports.linkPath(200);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(link), 10000);
    qint64 program = 0;
    const QByteArray command = besideTests("tirma2").toLocal8Bit() + kProgramCommand;
    QTRY_VERIFY_WITH_TIMEOUT((program = pidOf(command)) != 0, 10000);
    if (closeProgram) ::kill(pid_t(program), SIGTERM);
    else demo.terminate();
    QVERIFY(demo.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(link), 5000);  // the simulator removed its link on its way out
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(program)) ||
                                 QFile(QStringLiteral("/proc/%1/cmdline").arg(program)).size() == 0, 5000);
}

void TestDemo::aSimulatorThatDiesIsToldAndLeavesNoLink() {
    TestPorts ports;
    QProcess demo;
    startDemo(demo);
    QVERIFY(demo.waitForStarted(5000));
    const QString link = ports.linkPath(200);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(link), 10000);
    qint64 program = 0;
    const QByteArray command = besideTests("tirma2").toLocal8Bit() + kProgramCommand;
    QTRY_VERIFY_WITH_TIMEOUT((program = pidOf(command)) != 0, 10000);
    qint64 simulator = 0;
    QTRY_VERIFY_WITH_TIMEOUT((simulator = pidOf(besideTests("tirma2-sim").toLocal8Bit() + " --com 200 --line-timing --scenario static")) != 0,
                             10000);
    ::kill(pid_t(simulator), SIGKILL);  // no chance to remove its own link
    // Said at once, and the link (pointing nowhere now) taken away while the program runs.
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += demo.readAllStandardError()).contains("имитатор завершился"), 10000);
    QVERIFY(!QFileInfo(link).isSymLink());
    demo.terminate();
    QVERIFY(demo.waitForFinished(10000));
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
