// A recording to be killed: records a made-up status every 5 ms to the file named on the
// command line, through the trend's recorder on the system clock, and prints the number and
// time (ms since the epoch) of each row once it is added. Row n holds Uп = n % 60000,
// U1 = n / 60000, U2..U6 = n % 7 + 1..5, Норма on every third row.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

#include "device/Clock.h"
#include "device/DeviceStatus.h"
#include "trend/Recorder.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    trend::Recorder recorder(device::systemClock());
    QString why;
    if (!recorder.start(QString::fromLocal8Bit(argv[1]), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    int n = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++n;
        diag::DeviceStatus s;
        s.supply = std::uint16_t(n % 60000);
        s.channels[0] = std::uint16_t(n / 60000);
        for (int i = 1; i < 6; ++i) s.channels[std::size_t(i)] = std::uint16_t(n % 7 + i);
        s.flags = n % 3 == 0 ? diag::kFlagNormal : 0;
        const QDateTime at = QDateTime::currentDateTime();
        recorder.add(at, s);
        std::printf("%d %lld\n", n, static_cast<long long>(at.toMSecsSinceEpoch()));
        std::fflush(stdout);
    });
    timer.start(5);
    return app.exec();
}
