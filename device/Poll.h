#pragma once
// The status poll: a status request, and the next one as soon as the answer is in, for as
// long as the poll runs. Its watchdog (Timer2) looks at the line at every tick: when no
// request went out since the tick before, the last one counts as missed and is sent again;
// after ten misses in a row with no status-kind answer between them the device is
// declared not responding and the poll stops.
//
// A status answer too short to decode is no answer: the watchdog carries on as for a
// missing one.
#include "device/Clock.h"
#include <QObject>

#include <cstdint>

#include "device/DeviceStatus.h"

namespace devlink {
class Exchange;
struct Answer;
}  // namespace devlink

namespace device {


class Poll : public QObject {
    Q_OBJECT
public:
    static constexpr int kMissLimit = 10;
    static constexpr int kDefaultIntervalMs = 100;

    Poll(devlink::Exchange& exchange, Clock& clock, QObject* parent = nullptr);

    bool running() const { return running_; }
    // Starts the poll with a status request.
    void start();
    // Stops the poll and its watchdog now.
    void stop();
    // The poll stops at the next tick of its watchdog (an answer still on its way is shown,
    // but no request follows it).
    void requestStop();
    // For a service that must not run beside the poll: stops it now and returns true when
    // it was running.
    bool stopForService();

    void setWatchdogInterval(int ms);
    int watchdogInterval() const;
    Ticker& watchdog() const { return *timer2_; }

    // One tick of the watchdog.
    void tick();
    // A status answer, decoded.
    void onStatus(const diag::DeviceStatus& status);

signals:
    void runningChanged(bool running);
    // Every status the device sent, decoded.
    void status(const diag::DeviceStatus& status);
    // A status came in after the poll was stopped: it was the last one.
    void stoppedWithAnswer();
    // Ten misses: the poll stops after this signal.
    void notResponding();

private:
    void setRunning(bool running);
    void send();

    devlink::Exchange& exchange_;
    Ticker* timer2_;
    bool running_ = false;
    bool marked_ = false;        // a tick has looked at the line...
    std::uint64_t markedAt_ = 0;  // ...when this many frames had been sent
    int misses_ = 0;
};

}  // namespace device
