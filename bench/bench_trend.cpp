// The voltage trend's cost, in three parts.
//
// 1. Eight hours at 220 statuses a second fed into the trend's store: the time per point, the
//    store's memory (its own count and the process's resident memory before and after), and
//    the time of one redraw of the plot with that data (its repaint on the window, the only
//    part that changes with the data), for each time window, at 1280x800 and 1920x1080
//    (median and maximum of 30); then the whole window drawn into a picture (grab), and the
//    plot's drawing into an image with the time its columns took.
// 2. The time one decoded status costs, with the trend bound to the poll and without (the
//    handlers alone, many times over): what the trend adds to every status, as a share of a
//    core at the line's rate; recording to CSV too.
// 3. The poll at 115200 baud against tirma2-sim with line timing (as bench_poll), the main
//    window shown, in three settings taken in turn, each with a fresh window and simulator:
//      no trend      the trend's binding to the poll cut: the program without the trend
//      trend window  the trend recording the poll, its window open and drawing
//      + CSV         the same, recording to a CSV file
//    Each prints the poll rate as a share of the line's rate, the program's CPU share, and
//    the part of it spent in the trend window's own events (its timer, its drawing) with the
//    number of redraws; at the end the means, against "no trend". The process's CPU share
//    moves by a point or two from one run to the next on a busy machine; the trend's own
//    part is parts 2 and 3's "trend window" figures together.
//
//   bench_trend [seconds per poll setting, default 5; 0: parts 1 and 2 alone] [rounds, default 2]
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "app/TForm1.h"
#include "device/DeviceStatus.h"
#include "link/PortList.h"
#include "link/SerialChannel.h"
#include "support/FakeChannel.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"
#include "trend/Recorder.h"
#include "trend/SeriesStore.h"
#include "trend/TrendModule.h"
#include "trend/TrendPlot.h"
#include "trend/TrendWindow.h"

namespace {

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

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Counts the CPU time of the events of the trend window, its children and its timer (an
// event inside another of them counts once), and the plot's paint events.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* watched = nullptr;
    QWidget* plot = nullptr;
    double watchedCpu = 0;
    int paints = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (watched && receiver == plot && event->type() == QEvent::Paint) ++paints;
        if (!watched || inside_ || !belongs(receiver)) return QApplication::notify(receiver, event);
        inside_ = true;
        const double start = threadCpuSeconds();
        const bool result = QApplication::notify(receiver, event);
        watchedCpu += threadCpuSeconds() - start;
        inside_ = false;
        return result;
    }

private:
    bool belongs(QObject* o) const {
        for (; o; o = o->parent())
            if (o == watched) return true;
        return false;
    }
    bool inside_ = false;
};

constexpr int kRequestBytes = 9;
constexpr int kAnswerBytes = 42;

enum class Setting { NoTrend, Window, WindowAndCsv };
const char* const kSettingNames[] = {"no trend    ", "trend window", "  + CSV     "};

struct PollFigures {
    double share = 0, cpu = 0, trendCpu = 0;
    int redraws = 0;
};

PollFigures poll(Setting setting, int seconds) {
    constexpr int speedIndex = 10;  // 115200
    const int baud = frame::kSpeeds[speedIndex];
    TestPorts ports;
    SimProcess sim({"--com", "1", "--baud", QString::number(baud), "--line-timing", "--scenario", "cycle"});
    if (!sim.started()) {
        std::printf("simulator did not start\n");
        return {};
    }
    ScriptedDialogs dialogs;
    devlink::SerialChannel cp1;
    TForm1 form(cp1, dialogs);
    form.show();
    form.connection().widgets().cb_spgl->setCurrentIndex(speedIndex);
    form.connection().onPortSpeedPicked();
    runFor(200);
    QTemporaryDir dir;
    trend::TrendWindow* window = nullptr;
    if (setting == Setting::NoTrend) {
        QObject::disconnect(&form.core().poll(), nullptr, &form.trend(), nullptr);
    } else {
        form.trend().onTrendClicked();
        window = form.trend().window();
        window->resize(1280, 800);
        if (setting == Setting::WindowAndCsv) {
            dialogs.fileNames << dir.filePath(QStringLiteral("trend.csv"));
            window->widgets().record->click();
        }
    }
    form.diagnostics().widgets().diagnos->click();
    runFor(500);
    form.diagnostics().flushView();

    auto* app = static_cast<BenchApplication*>(qApp);
    app->watched = window;
    app->plot = window ? window->widgets().plot : nullptr;
    app->watchedCpu = 0;
    app->paints = 0;
    const long rx0 = form.diagnostics().widgets().st_rxd->text().toLong();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    PollFigures f;
    f.trendCpu = app->watchedCpu;
    f.redraws = app->paints;
    app->watched = nullptr;
    app->plot = nullptr;
    form.diagnostics().flushView();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const long answers = form.diagnostics().widgets().st_rxd->text().toLong() - rx0;
    form.diagnostics().widgets().diagnos->click();
    runFor(100);
    if (window) window->close();
    sim.stop();

    const double lineRate = double(baud) / (10.0 * (kRequestBytes + kAnswerBytes));
    f.share = 100.0 * double(answers) / elapsed / lineRate;
    f.cpu = 100.0 * cpu / elapsed;
    f.trendCpu = 100.0 * f.trendCpu / elapsed;
    std::printf("115200 baud, %s: %5.1f %% of the line; CPU %5.2f %% of a core, trend window %4.2f %% "
                "(%d redraws, %.1f/s), boxes %lld\n",
                kSettingNames[int(setting)], f.share, f.cpu, f.trendCpu, f.redraws, double(f.redraws) / elapsed,
                static_cast<long long>(dialogs.boxes.size()));
    std::fflush(stdout);
    return f;
}

// The time every decoded status costs the program, with the trend bound to the poll and
// without: all the handlers of the status signal (the page's too), the window not drawing.
void statusCost() {
    TestPorts ports;
    ports.link(1, QStringLiteral("/dev/null"));
    ScriptedDialogs dialogs;
    FakeChannel line;
    line.lineOpen = false;
    TForm1 form(line, dialogs);
    QTemporaryDir dir;
    const auto perStatus = [&](int count) {
        diag::DeviceStatus s;
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < count; ++k) {
            s.supply = std::uint16_t(215 + k % 11);
            s.channels[0] = std::uint16_t(k % 300);
            s.flags = k % 100 < 50 ? diag::kFlagNormal : diag::kFlagRelays;
            emit form.core().poll().status(s);
        }
        return double(t.nsecsElapsed()) / 1e3 / count;
    };
    constexpr int kCount = 200000;
    constexpr double kRate = 115200.0 / (10.0 * (kRequestBytes + kAnswerBytes));
    const double withTrend = perStatus(kCount);
    dialogs.fileNames << dir.filePath(QStringLiteral("trend.csv"));
    form.trend().onTrendClicked();
    form.trend().window()->widgets().record->click();
    const double recording = perStatus(kCount);
    form.trend().window()->widgets().record->click();
    QObject::disconnect(&form.core().poll(), nullptr, &form.trend(), nullptr);
    const double without = perStatus(kCount);
    std::printf("a status costs %.2f us with the trend (%.2f us recording), %.2f us without: the trend adds "
                "%.2f us, %.3f %% of a core at 115200 baud (%.3f %% recording)\n",
                withTrend, recording, without, withTrend - without, 100.0 * (withTrend - without) * kRate / 1e6,
                100.0 * (recording - without) * kRate / 1e6);
    std::fflush(stdout);
}

void pollPart(int seconds, int rounds) {
    std::vector<PollFigures> figures[3];
    for (int r = 0; r < rounds; ++r)
        for (const Setting s : {Setting::NoTrend, Setting::Window, Setting::WindowAndCsv})
            figures[int(s)].push_back(poll(s, seconds));
    const auto mean = [](const std::vector<PollFigures>& list, double PollFigures::*field) {
        double sum = 0;
        for (const PollFigures& f : list) sum += f.*field;
        return list.empty() ? 0.0 : sum / double(list.size());
    };
    const double baseCpu = mean(figures[0], &PollFigures::cpu), baseShare = mean(figures[0], &PollFigures::share);
    for (const Setting s : {Setting::Window, Setting::WindowAndCsv}) {
        const auto& list = figures[int(s)];
        std::printf("mean of %d, %s: CPU added %+5.2f points of a core (%.2f %% against %.2f %%), line share "
                    "%+5.1f points (%.1f %% against %.1f %%)\n",
                    rounds, kSettingNames[int(s)], mean(list, &PollFigures::cpu) - baseCpu,
                    mean(list, &PollFigures::cpu), baseCpu, mean(list, &PollFigures::share) - baseShare,
                    mean(list, &PollFigures::share), baseShare);
    }
    std::fflush(stdout);
}

// Eight hours of a poll at 220 statuses a second: a supply around 220 V with noise and a dip
// now and then, channels that follow the motor, and the motor and the lamps changing.
void feedEightHours(trend::SeriesStore& store) {
    const qint64 start = QDateTime(QDate(2026, 12, 13), QTime(6, 0)).toMSecsSinceEpoch();
    const qint64 count = 8LL * 3600 * 220;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (qint64 k = 0; k < count; ++k) {
        const qint64 t = start + k * 1000 / 220;
        const qint64 second = k / 220;
        const bool motor = (second / 600) % 3 != 0;
        const bool dip = second % 1800 >= 900 && second % 1800 < 920;
        trend::Sample s;
        s.time = t;
        s.values[0] = std::uint16_t((dip ? 160 : 220) + noise(rng));
        for (int i = 1; i <= 4; ++i) s.values[std::size_t(i)] = std::uint16_t(218 + noise(rng));
        s.values[5] = std::uint16_t(motor ? 220 + noise(rng) : 0);
        s.values[6] = std::uint16_t(220 + noise(rng));
        s.flags = std::uint8_t((dip ? diag::kFlagCritical : diag::kFlagNormal) | (motor ? diag::kFlagRelays : 0));
        store.append(s);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void drawingPart() {
    const double before = residentMb();
    trend::SeriesStore store;
    QElapsedTimer feedTime;
    feedTime.start();
    feedEightHours(store);
    const double feedSeconds = double(feedTime.nsecsElapsed()) / 1e9;
    const double after = residentMb();
    std::printf("8 h at 220/s: %lld points fed in %.2f s (%.0f ns a point); store %.2f MB by its count, "
                "resident memory %+.2f MB\n",
                8LL * 3600 * 220, feedSeconds, 1e9 * feedSeconds / (8.0 * 3600 * 220),
                double(store.memoryBytes()) / (1024.0 * 1024.0), after - before);

    ScriptedDialogs dialogs;
    trend::Recorder recorder(device::systemClock());
    trend::TrendWindow window(store, recorder, dialogs);
    window.show();
    trend::TrendPlot* plot = window.widgets().plot;
    plot->setCursorTime(store.latest()->time - 3600 * 1000);
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        window.resize(size);
        runFor(100);
        const char* const spans[] = {"1 min", "10 min", "1 h", "all (8 h)"};
        for (int span = 0; span < 4; ++span) {
            window.widgets().span->setCurrentIndex(span);
            runFor(20);
            std::vector<double> plotMs, windowMs, imageMs, envelopeMs;
            QImage image(plot->size(), QImage::Format_RGB32);
            std::vector<trend::Column> columns;
            for (int k = 0; k < 30; ++k) {
                QElapsedTimer t;
                t.start();
                store.envelope(plot->viewFrom(), plot->viewTo(), plot->plotArea(plot->rect()).width(), columns);
                envelopeMs.push_back(double(t.nsecsElapsed()) / 1e6);
                t.restart();
                QPainter p(&image);
                plot->paint(p, image.rect());
                p.end();
                imageMs.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            for (int k = 0; k < 30; ++k) {
                QElapsedTimer t;
                t.start();
                plot->repaint();
                plotMs.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            for (int k = 0; k < 10; ++k) {
                QElapsedTimer t;
                t.start();
                const QPixmap all = window.grab();
                windowMs.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            std::printf("redraw %dx%d window, %-9s: plot (%dx%d) %.2f ms median, %.2f ms max; the whole window "
                        "into a picture %.2f ms median; the plot's drawing alone %.2f ms, of it the columns %.2f ms\n",
                        size.width(), size.height(), spans[span], plot->width(), plot->height(), median(plotMs),
                        *std::max_element(plotMs.begin(), plotMs.end()), median(windowMs), median(imageMs),
                        median(envelopeMs));
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    BenchApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    const int seconds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    drawingPart();
    statusCost();
    if (seconds > 0) pollPart(seconds, rounds);
    return 0;
}
