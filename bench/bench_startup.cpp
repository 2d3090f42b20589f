// Time from the start of the process to the main window on screen, and its resident
// memory once shown. Run on the offscreen platform or under Xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "app/TForm1.h"
#include "link/SerialChannel.h"
#include "support/ScriptedDialogs.h"

namespace {
double processSeconds() {
    // Since the process started (CLOCK_MONOTONIC against the start time in /proc).
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> f = stat.readAll().split(' ');
    const double startTicks = f.value(21).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startTicks / double(sysconf(_SC_CLK_TCK));
}
long rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::printf("window not exposed\n");
    QApplication::processEvents();
    const double inMain = double(t.nsecsElapsed()) / 1e6;
    std::printf("main window shown %.0f ms after main() (%.0f ms after process start); resident memory %.1f MB; "
                "%d ports listed\n",
                inMain, processSeconds() * 1000.0, double(rssKb()) / 1024.0, form.connection().widgets().cmbPorts->count());
    return 0;
}
