/*
 * LineRow keeps only the kind, the times and the bytes, and works out code, length and words from
 * the header bytes when asked, rebuilding a LineEvent for eventWords. LineFeed, while running,
 * takes each lineEvent of the exchange, stamps it with the clock's time and the ms since the last
 * opening, and queues it. Its ticker hands the queue over every kBatchMs ms in one rows signal.
 */
#include "LineFeed.h"

#include <utility>

#include "device/Clock.h"
#include "link/Exchange.h"
#include "link/FrameCodec.h"
#include "link/Port.h"
#include "monitor/FrameWords.h"

namespace monitor {

int LineRow::code() const {
    if (kind == Unframed || bytes.size() < qsizetype(frame::kHeaderSize)) return -1;
    return std::uint8_t(bytes.at(4));
}

QString LineRow::words() const {
    devlink::LineEvent event;
    // Answer and ShortAnswer both go back to Received; isShort keeps them apart.
    event.kind = kind == Request ? devlink::LineEvent::Sent
               : kind == Unframed ? devlink::LineEvent::Unframed
                                  : devlink::LineEvent::Received;
    event.bytes = bytes;
    event.isShort = kind == ShortAnswer;
    return eventWords(event);
}

int LineRow::length() const {
    if (kind == Unframed || bytes.size() < qsizetype(frame::kHeaderSize)) return int(bytes.size());
    return std::uint8_t(bytes.at(5));
}

LineFeed::LineFeed(devlink::Exchange& exchange, devlink::Port& port, device::Clock& clock, QObject* parent)
    : QObject(parent),
      exchange_(exchange),
      clock_(clock),
      batchTimer_(clock.ticker("monitorBatch", kBatchMs, this)),
      openedAt_(clock.msecsSinceEpoch()) {
    // Reset at every opening, so sinceOpen counts from the latest one; before any opening, it
    // counts from construction.
    connect(&port, &devlink::Port::opened, this, [this] { openedAt_ = clock_.msecsSinceEpoch(); });
    connect(batchTimer_, &device::Ticker::timeout, this, &LineFeed::deliver);
}

LineFeed::~LineFeed() { stop(); }

void LineFeed::start() {
    // A second start would make a second connection and a second tap, and every event would then
    // make two rows.
    if (running_) return;
    running_ = true;
    tap_ = connect(&exchange_, &devlink::Exchange::lineEvent, this, &LineFeed::take);
    exchange_.addTap();
    batchTimer_->start();
}

void LineFeed::stop() {
    if (!running_) return;
    // The connection goes after removeTap, so the events removeTap sends still reach take and the
    // deliver below hands them over.
    exchange_.removeTap();  // the bytes that still wait for a frame are told now
    disconnect(tap_);
    running_ = false;
    batchTimer_->stop();
    deliver();
}

void LineFeed::setPaused(bool paused) {
    if (paused == paused_) return;
    if (paused) deliver();
    paused_ = paused;
}

void LineFeed::deliver() {
    if (pending_.isEmpty()) return;
    // pending_ is emptied before the signal, so a slot that calls deliver or discard finds an
    // empty queue.
    emit rows(std::exchange(pending_, {}));
}

LineRow LineFeed::rowOf(const devlink::LineEvent& event, qint64 at, qint64 sinceOpen) {
    LineRow row;
    switch (event.kind) {
    case devlink::LineEvent::Sent: row.kind = LineRow::Request; break;
    case devlink::LineEvent::Received: row.kind = event.isShort ? LineRow::ShortAnswer : LineRow::Answer; break;
    case devlink::LineEvent::Unframed: row.kind = LineRow::Unframed; break;
    }
    row.at = at;
    row.sinceOpen = sinceOpen;
    row.bytes = event.bytes;
    return row;
}

void LineFeed::take(const devlink::LineEvent& event) {
    if (paused_) return;
    const qint64 now = clock_.msecsSinceEpoch();
    pending_.append(rowOf(event, now, now - openedAt_));
}

}  // namespace monitor
