#pragma once
// The line's speed on both ends: the PC's (LineSpeed) and the device's, changed by request
// 0. Three operations end on the device's acknowledgement (response 0), which counts only
// while one of them waits for it:
//   SpeedChange  (25-27) orders a new speed, moves the PC to it and probes twice; without
//                an answer the PC goes back to the speed it had;
//   Auto14400    (30)    repeats the order for 14400 baud while the user powers the device
//                up (it listens at 14400 for a moment after power-up), up to 100 times;
//   Search       (32)    probes three times at each speed from 300 baud up.
#include "device/Clock.h"
#include <QObject>

#include "link/Operation.h"

namespace devlink {
class Port;
}  // namespace devlink

namespace device {

class Poll;

constexpr int kSpeed14400 = 6;

// The PC's line speed: the code the program uses (the list "бод/сек" shows it) and the port.
class LineSpeed : public QObject {
    Q_OBJECT
public:
    LineSpeed(devlink::Port& port, Poll& poll, QObject* parent = nullptr);

    // 0..10, or -1 before any is chosen.
    int code() const { return code_; }
    // Chooses a code; the port is not touched.
    void select(int code);
    // The port at the chosen code's speed, and the poll watchdog at its interval.
    void apply();
    // Only the port's speed.
    void applyBaud();

signals:
    void selected(int code);

private:
    devlink::Port& port_;
    Poll& poll_;
    int code_ = -1;
};

class SpeedChange final : public devlink::Operation {
    Q_OBJECT
public:
    enum class Step { Ordered = 25, Probe1 = 26, Probe2 = 27 };

    SpeedChange(devlink::Exchange& exchange, LineSpeed& speed, Clock& clock, QObject* parent = nullptr);

    // Orders the device to `code` (0..10).
    void start(int code);
    bool running() const { return isCurrent(); }
    Ticker& timer() const { return *stepTimer_; }
    void tick();
    void onAcknowledge();

signals:
    void finished(bool set);

protected:
    void ended() override;

private:
    LineSpeed& speed_;
    Ticker* stepTimer_;
    Step step_ = Step::Ordered;
    int target_ = kSpeed14400;
    int previous_ = kSpeed14400;
};

class Auto14400 final : public devlink::Operation {
    Q_OBJECT
public:
    static constexpr int kTries = 100;
    static constexpr int kWatchdogMs = 200;  // the poll watchdog while it runs

    Auto14400(devlink::Exchange& exchange, LineSpeed& speed, Poll& poll, Clock& clock, QObject* parent = nullptr);

    void start();
    void cancel();
    bool running() const { return isCurrent(); }
    Ticker& timer() const { return *timer_; }
    void tick();
    void onAcknowledge();

signals:
    void progress(int tries);
    void finished(bool set);

protected:
    void ended() override;

private:
    LineSpeed& speed_;
    Poll& poll_;
    Ticker* timer_;
    int tries_ = 0;
};

class Search final : public devlink::Operation {
    Q_OBJECT
public:
    // Tick interval by speed code, ms.
    static constexpr int kIntervalsMs[11] = {500, 400, 200, 100, 50, 50, 50, 50, 50, 50, 50};
    static constexpr int kProbesPerSpeed = 3;

    Search(devlink::Exchange& exchange, LineSpeed& speed, Poll& poll, Clock& clock, QObject* parent = nullptr);

    void start();
    void cancel();
    bool running() const { return isCurrent(); }
    Ticker& timer() const { return *timer_; }
    // Probes sent at the present speed beyond the first.
    int ticksAtSpeed() const { return ticks_; }
    void tick();
    void onAcknowledge();

signals:
    void progress(int ticks);
    // Found: at the speed LineSpeed now has.
    void finished(bool found);

protected:
    void ended() override;

private:
    LineSpeed& speed_;
    Poll& poll_;
    Ticker* timer_;
    int ticks_ = 0;
    int progress_ = 0;
};

}  // namespace device
