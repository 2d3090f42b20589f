// Polls tirma2-sim for a long run with line timing at 115200 baud, the window shown, and
// prints the resident memory after the first 1000 polls and at the end, the growth per 1000
// polls, the frames sent and accepted, and the CPU used.
//
//   bench_soak [polls, default 100000]
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb. At 115200
// baud 100000 polls take about ten minutes.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "app/TForm1.h"
#include "link/SerialChannel.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident set size of this process, kB (from /proc/self/statm).
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs the event loop until `done` holds (looked at every `checkMs`) or `limitMs` passed;
// false on the time limit. A real event loop: QTest::qWait would add its own latency to
// every answer.
template <class Done>
bool runUntil(Done done, int limitMs, int checkMs = 20) {
    QEventLoop loop;
    QTimer check;
    QElapsedTimer t;
    t.start();
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        } else if (t.elapsed() >= limitMs) {
            loop.quit();
        }
    });
    check.start(checkMs);
    if (done()) return true;
    loop.exec();
    return met;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const long polls = argc > 1 ? std::max(2000L, std::atol(argv[1])) : 100000L;
    constexpr int kSpeedIndex = 10;  // 115200
    const int baud = frame::kSpeeds[kSpeedIndex];

    TestPorts ports;
    SimProcess sim({"--com", "1", "--baud", QString::number(baud), "--line-timing", "--stats", "--scenario", "cycle"});
    if (!sim.started()) {
        std::printf("simulator did not start\n");
        return 1;
    }
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    form.show();
    form.connection().widgets().cb_spgl->setCurrentIndex(kSpeedIndex);
    form.connection().onPortSpeedPicked();
    runUntil([] { return false; }, 200);

    auto& diagnostics = form.diagnostics();
    const QLabel* rxd = diagnostics.widgets().st_rxd;
    const QLabel* txd = diagnostics.widgets().st_txd;
    auto accepted = [&] { return diagnostics.liveView().text(rxd).toLong(); };
    auto sent = [&] { return diagnostics.liveView().text(txd).toLong(); };

    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    diagnostics.widgets().diagnos->click();

    // A stalled poll (no answer for a minute) ends the run.
    long lastSeen = -1;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    auto reached = [&](long target) {
        return runUntil(
            [&] {
                const long n = accepted();
                if (n != lastSeen) {
                    lastSeen = n;
                    sinceProgress.restart();
                }
                return n >= target || sinceProgress.elapsed() > 60000 || !dialogs.boxes.isEmpty();
            },
            INT_MAX) && accepted() >= target;
    };

    const bool warm = reached(1000);
    const long rss1000 = residentKb();
    const long accepted1000 = accepted();
    const double t1000 = double(wall.nsecsElapsed()) / 1e9;
    const double cpu1000 = cpuSeconds() - cpuStart;
    std::printf("after %ld polls (%.1f s): resident %ld kB\n", accepted1000, t1000, rss1000);
    std::fflush(stdout);

    // A line of progress every 10 % of the run.
    bool complete = warm;
    for (int step = 1; step <= 10 && complete; ++step) {
        const long target = 1000 + (polls - 1000) * step / 10;
        complete = reached(target);
        std::printf("  %7ld polls, %6.1f s: resident %ld kB\n", accepted(), double(wall.nsecsElapsed()) / 1e9,
                    residentKb());
        std::fflush(stdout);
    }

    diagnostics.widgets().diagnos->click();
    runUntil([] { return false; }, 200);
    diagnostics.flushView();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    const long rssEnd = residentKb();
    const long acceptedEnd = accepted();
    const long sentEnd = sent();
    const QByteArray stats = sim.stop();

    const double per1000 = acceptedEnd > accepted1000
                               ? double(rssEnd - rss1000) * 1000.0 / double(acceptedEnd - accepted1000)
                               : 0.0;
    std::printf("%s", stats.constData());
    std::printf("%s: %ld polls at %d baud in %.1f s (%.1f polls/s)\n", complete ? "complete" : "INCOMPLETE",
                acceptedEnd, baud, elapsed, double(acceptedEnd) / elapsed);
    std::printf("resident: %ld kB after 1000 polls, %ld kB at the end, %+ld kB in all, %+.3f kB per 1000 polls\n",
                rss1000, rssEnd, rssEnd - rss1000, per1000);
    std::printf("frames: sent %ld, accepted %ld (%ld not answered)\n", sentEnd, acceptedEnd, sentEnd - acceptedEnd);
    std::printf("CPU: %.1f s in %.1f s = %.1f %% of a core (%.1f %% over the first 1000 polls); %.0f us/poll\n", cpu,
                elapsed, 100.0 * cpu / elapsed, 100.0 * cpu1000 / t1000,
                acceptedEnd ? 1e6 * cpu / double(acceptedEnd) : 0.0);
    std::printf("boxes: %lld\n", static_cast<long long>(dialogs.boxes.size()));
    for (const auto& box : dialogs.boxes) std::printf("  box: %s\n", qPrintable(box.text));
    std::fflush(stdout);
    return complete && dialogs.boxes.isEmpty() ? 0 : 1;
}
