// tirma2-cli as a script runs it, timed from outside:
//   start-up   from the launch of the process to its first byte on the line, read on the
//              master side of a pseudo-terminal the benchmark links as COM1 (and answers);
//   config read  the wall time of `tirma2-cli config read` against tirma2-sim --line-timing
//              at 115200 and 14400 baud, beside the line time of the exchange (the 8-byte
//              request and the 77-byte answer at 10 bits a byte).
// It prints figures; it is not a test.  bench_cli [runs]   (default 15 runs of each)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <poll.h>

#include "support/Frames.h"
#include "support/Pty.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

struct Figures {
    QList<double> ms;
    void add(double v) { ms << v; }
    double median() const {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s[s.size() / 2];
    }
    double min() const { return ms.isEmpty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Milliseconds from the launch of `tirma2-cli version` to its first byte on `pty`.
double firstByteMs(Pty& pty) {
    pty.readMaster();
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TIRMA2_CLI_PATH), {QStringLiteral("--timeout"), QStringLiteral("2000"), QStringLiteral("version")});
    pollfd fd{pty.master(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, 5000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (ready != 1) return -1;
    // Answer, so that it ends at once.
    QByteArray request;
    while (request.size() < 8 && ::poll(&fd, 1, 1000) == 1) request += pty.readMaster();
    pty.writeMaster(frameBytes(600, 15, QByteArray("TIRMA-2 bench\0\0\0", 16)));
    p.waitForFinished(5000);
    return p.exitCode() == 0 ? ms : -1;
}

// Milliseconds `tirma2-cli -s baud config read` takes, launch to exit.
double configReadMs(int baud) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TIRMA2_CLI_PATH),
            {QStringLiteral("-p"), QStringLiteral("COM2"), QStringLiteral("-s"), QString::number(baud), QStringLiteral("config"),
             QStringLiteral("read")});
    p.waitForFinished(10000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitCode() == 0 && p.readAllStandardOutput().contains("tirma2-settings") ? ms : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    TestPorts ports;

    Pty pty;
    if (!pty.ok()) {
        std::printf("no pseudo-terminal\n");
        return 1;
    }
    ports.link(1, pty.path());
    Figures start;
    for (int i = 0; i < runs; ++i) {
        const double ms = firstByteMs(pty);
        if (ms < 0) {
            std::printf("start-up run %d failed\n", i);
            return 1;
        }
        start.add(ms);
    }
    std::printf("start-up to the first byte on the line: median %.1f ms (min %.1f, max %.1f; %d runs; target <= 20 ms)\n",
                start.median(), start.min(), start.max(), runs);

    for (int baud : {115200, 14400}) {
        SimProcess sim({QStringLiteral("--com"), QStringLiteral("2"), QStringLiteral("--baud"), QString::number(baud),
                        QStringLiteral("--line-timing")});
        if (!sim.started()) {
            std::printf("tirma2-sim did not start: %s\n", sim.startLine().constData());
            return 1;
        }
        const double lineMs = (8 + 77) * 10 * 1000.0 / baud;
        Figures total;
        for (int i = 0; i < runs; ++i) {
            const double ms = configReadMs(baud);
            if (ms < 0) {
                std::printf("config read at %d failed\n", baud);
                return 1;
            }
            total.add(ms);
        }
        std::printf("config read at %6d baud: median %.1f ms (min %.1f, max %.1f) = line %.1f ms + %.1f ms "
                    "(target <= line + 40 ms)\n",
                    baud, total.median(), total.min(), total.max(), lineMs, total.median() - lineMs);
    }
    return 0;
}
