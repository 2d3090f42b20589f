/*
 * Supplies the program's real timers: SystemClock hands out QTimer-backed tickers, and
 * systemClock() returns one shared instance.
 */
#include "link/Clock.h"

namespace devlink {

namespace {

// A QTimer that carries the ticker's name, so that the window's timers keep theirs.
class QtTicker final : public Ticker {
public:
    // timer_ is a child of the ticker and dies with it; the ticker is named name plus "Ticker" and
    // the QTimer keeps the bare name, and every timeout is passed on as Ticker::timeout.
    QtTicker(const char* name, int interval, QObject* parent) : Ticker(parent), timer_(this) {
        setObjectName(QLatin1String(name) + QStringLiteral("Ticker"));
        timer_.setObjectName(QLatin1String(name));
        timer_.setInterval(interval);
        connect(&timer_, &QTimer::timeout, this, &Ticker::timeout);
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

}  // namespace

Ticker* SystemClock::ticker(const char* name, int interval, QObject* parent) {
    return new QtTicker(name, interval, parent);
}

Clock& systemClock() {
    // Built on the first call and shared by the whole program.
    static SystemClock clock;
    return clock;
}

}  // namespace devlink
