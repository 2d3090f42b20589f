// Polls tirma2-sim with line timing at 14400 and 115200 baud and prints the poll rate as a
// share of the line's rate, the program's turnaround per answer (as the simulator measured
// it) and the program's CPU share, and the diagram's part of it: the CPU time of the
// diagram's own events (its redraw timer, which draws into its image, and its paint
// events, which copy that image to the window) and how many redraws there were; last, the
// poll at 115200 again with the line monitor's window open and the session captured.
//
//   bench_poll [seconds per speed, default 5]
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb.
// BENCH_SCHEME_MS and BENCH_LIVE_MS override the redraw intervals of the diagram and the
// page values, to weigh drawing against the poll.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

#include "app/TForm1.h"
#include "monitor/LineMonitor.h"
#include "monitor/MonitorWindow.h"
#include "link/SerialChannel.h"
#include "link/PortList.h"
#include "frameworks/scheme/SchemeView.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

// Runs the event loop for `ms` (QTest::qWait sleeps between its rounds of events, which
// would add its own latency to every answer).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the CPU time of the events of one object (the diagram).
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    QObject* watched = nullptr;
    double watchedCpu = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!watched || receiver != watched) return QApplication::notify(receiver, event);
        const double start = threadCpuSeconds();
        const bool result = QApplication::notify(receiver, event);
        watchedCpu += threadCpuSeconds() - start;
        return result;
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr int kRequestBytes = 9;   // status request
constexpr int kAnswerBytes = 42;   // status answer, 34 data bytes

// With `monitored`, the line monitor's window is open and the session is captured to a
// temporary file while the poll runs.
void run(int speedIndex, int seconds, bool monitored = false) {
    const int baud = frame::kSpeeds[speedIndex];
    TestPorts ports;
    SimProcess sim({"--com", "1", "--baud", QString::number(baud), "--line-timing", "--stats", "--scenario", "cycle"});
    if (!sim.started()) {
        std::printf("simulator did not start\n");
        return;
    }
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    form.show();
    if (qEnvironmentVariableIsSet("BENCH_SCHEME_MS")) form.diagnostics().widgets().FlexP1->setMinRedrawInterval(qEnvironmentVariableIntValue("BENCH_SCHEME_MS"));
    if (qEnvironmentVariableIsSet("BENCH_LIVE_MS")) form.diagnostics().liveView().setInterval(qEnvironmentVariableIntValue("BENCH_LIVE_MS"));
    monitor::LineMonitor monitor(form.core(), dialogs, &form);
    QTemporaryDir captureDir;
    if (monitored) {
        monitor.open();
        monitor.capture().start(captureDir.filePath(QStringLiteral("bench.pcap")));
    }
    form.connection().widgets().cb_spgl->setCurrentIndex(speedIndex);
    form.connection().onPortSpeedPicked();
    runFor(200);

    form.diagnostics().widgets().diagnos->click();
    runFor(500);  // settle
    form.diagnostics().flushView();
    SchemeView* scheme = form.diagnostics().widgets().FlexP1;
    auto* app = static_cast<BenchApplication*>(qApp);
    app->watched = scheme;
    app->watchedCpu = 0;
    const int renders0 = scheme->renderCount();
    const long rx0 = form.diagnostics().widgets().st_rxd->text().toLong();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    // The redraws the event loop made (the flush below is the bench's own).
    const double schemeCpu = app->watchedCpu;
    const int renders = scheme->renderCount() - renders0;
    app->watched = nullptr;
    form.diagnostics().flushView();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const long answers = form.diagnostics().widgets().st_rxd->text().toLong() - rx0;
    form.diagnostics().widgets().diagnos->click();
    runFor(100);
    const QByteArray stats = sim.stop();

    const double lineRate = double(baud) / (10.0 * (kRequestBytes + kAnswerBytes));
    const double rate = double(answers) / elapsed;
    double turnaroundUs = -1;
    const auto m = QRegularExpression(QStringLiteral("turnaround_median_us=([0-9.]+)")).match(QString::fromLatin1(stats));
    if (m.hasMatch()) turnaroundUs = m.captured(1).toDouble();
    std::printf("%s", stats.constData());
    std::printf("%6d baud%s: %7.1f polls/s of %7.1f on the line = %5.1f %%; median turnaround %.0f us/answer; "
                "CPU %4.1f %% of a core (%.0f us/answer); boxes %lld\n",
                baud, monitored ? ", monitor open and capturing" : "", rate, lineRate, 100.0 * rate / lineRate, turnaroundUs, 100.0 * cpu / elapsed,
                answers ? 1e6 * cpu / double(answers) : 0.0, static_cast<long long>(dialogs.boxes.size()));
    std::printf("%6d baud: diagram %4.2f %% of a core: %d redraws (%.1f/s), %.0f us each in its timer and paint events\n",
                baud, 100.0 * schemeCpu / elapsed, renders, double(renders) / elapsed,
                renders ? 1e6 * schemeCpu / double(renders) : 0.0);
    std::fflush(stdout);
}

// The same poll by a bare client (plain reads and writes on the port, no window): the
// ceiling that the simulator and the pseudo-terminal leave to any program, and the CPU that
// the line's reads and writes alone take.
void runBare(int speedIndex, int seconds) {
    const int baud = frame::kSpeeds[speedIndex];
    TestPorts ports;
    SimProcess sim({"--com", "1", "--baud", QString::number(baud), "--line-timing", "--stats"});
    QSerialPort port;
    port.setPortName(devlink::devicePath(1));
    if (!sim.started() || !port.open(QIODevice::ReadWrite)) return;
    port.setBaudRate(baud);
    const QByteArray request = QByteArray::fromHex("AA0102580101000107");
    long answers = 0;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000) {
        port.write(request);
        port.waitForBytesWritten(100);
        QByteArray got;
        while (got.size() < kAnswerBytes && port.waitForReadyRead(1000)) got += port.readAll();
        if (got.size() >= kAnswerBytes) ++answers;
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const double rate = double(answers) / elapsed;
    const double lineRate = double(baud) / (10.0 * (kRequestBytes + kAnswerBytes));
    std::printf("%6d baud, bare client: %7.1f polls/s = %5.1f %% of the line; CPU %4.1f %% of a core\n", baud, rate,
                100.0 * rate / lineRate, 100.0 * cpu / elapsed);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    BenchApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    run(6, seconds);   // 14400
    runBare(6, seconds);
    run(10, seconds);  // 115200
    runBare(10, seconds);
    run(10, seconds, true);
    return 0;
}
