#pragma once
// Time for the line and the device core: the PC's clock and the timers of the operations. The program
// runs on SystemClock (QDateTime and QTimer); tests put a clock they drive in its place, so
// that a watchdog or a search of many ticks runs without waiting.
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <memory>

namespace devlink {

// A repeating timer.
class Ticker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

signals:
    void timeout();
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since the epoch: for time stamps taken often (every
    // frame on the line), without the local time's conversion.
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // A stopped timer of `interval` ms, owned by `parent`, named `name` (the name the trace
    // and the window's inventory know it by).
    virtual Ticker* ticker(const char* name, int interval, QObject* parent) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
    Ticker* ticker(const char* name, int interval, QObject* parent) override;
};

// The clock of the whole program unless a test gives another.
Clock& systemClock();

}  // namespace devlink
