#pragma once
// The line monitor's feed: while started it taps the exchange and turns every event of the
// line into a row (the time since the port opened, what it was, its bytes and its words),
// and hands the rows over in batches, a few times a second on the core's clock, so that a
// busy line costs the window one insertion per batch, not one per frame. Stopped, it holds
// no tap and builds nothing; paused, it drops what comes.
//
// QtCore only: the window shows the rows; a test can read them without one.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace devlink {
class Exchange;
class Port;
struct LineEvent;
}  // namespace devlink

#include "device/Clock.h"

namespace monitor {

struct LineRow {
    enum Kind { Request, Answer, ShortAnswer, Unframed };
    Kind kind = Request;
    qint64 at = 0;         // ms since the epoch, by the core's clock
    qint64 sinceOpen = 0;  // ms since the port opened
    QByteArray bytes;      // as they crossed the line

    // What they mean (FrameWords), worked out when a row is shown: rows that are never
    // looked at cost no words.
    QString words() const;
    // From a frame's header: its code and its data length; -1 for bytes that made no frame.
    int code() const;
    // Data bytes of a frame; the number of bytes for bytes that made no frame.
    int length() const;
    bool fromDevice() const { return kind != Request; }
};

class LineFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchMs = 200;

    // The times count from the port's last opening (from now, when it is open already).
    LineFeed(devlink::Exchange& exchange, devlink::Port& port, device::Clock& clock, QObject* parent = nullptr);
    ~LineFeed() override;

    // Taps the exchange and starts the batches.
    void start();
    // Hands over what waits, then lets the tap go.
    void stop();
    bool running() const { return running_; }

    // Paused: what crosses the line from now on makes no row. What came before is handed
    // over at once.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // Drops the rows not handed over yet.
    void discard() { pending_.clear(); }
    // Hands over the rows that wait now, in one batch.
    void deliver();

    // One row, as the feed makes it.
    static LineRow rowOf(const devlink::LineEvent& event, qint64 at, qint64 sinceOpen);

signals:
    // Rows in the order their events crossed the line.
    void rows(const QList<monitor::LineRow>& batch);

private:
    void take(const devlink::LineEvent& event);

    devlink::Exchange& exchange_;
    device::Clock& clock_;
    device::Ticker* batchTimer_;
    QMetaObject::Connection tap_;
    QList<LineRow> pending_;
    qint64 openedAt_ = 0;
    bool running_ = false;
    bool paused_ = false;
};

}  // namespace monitor
