#include "LineCapture.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>

#include "device/Clock.h"
#include "frameworks/files/Reasons.h"
#include "link/Exchange.h"
#include "link/Port.h"

namespace device {

namespace {

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

}  // namespace

LineCapture::LineCapture(devlink::Exchange& exchange, devlink::Port& port, Clock& clock, QObject* parent)
    : QObject(parent), exchange_(exchange), port_(port), clock_(clock), flushTimer_(clock.ticker("captureFlush", kFlushMs, this)) {
    connect(flushTimer_, &Ticker::timeout, this, [this] {
        if (!flush()) return;
    });
}

LineCapture::~LineCapture() { stop(); }

QByteArray LineCapture::fileHeader() {
    QByteArray h;
    put32(h, 0xa1b2c3d4);  // microsecond time stamps, in the writer's byte order (little endian)
    put16(h, 2);
    put16(h, 4);
    put32(h, 0);      // time zone: UTC
    put32(h, 0);      // accuracy
    put32(h, 65535);  // longest packet
    put32(h, kLinkType);
    return h;
}

bool LineCapture::start(const QString& path, QString* why) {
    stop();
    file_.setFileName(path);
    // Unbuffered: every write reaches the system at once, so a failed one is known at once.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (why) *why = files::reasonInWords(file_.errorString());
        return false;
    }
    buffer_ = fileHeader();
    baud_ = 0;
    errno = 0;
    if (file_.write(buffer_) != buffer_.size()) {
        // Not even the header went in (a full disk): no empty capture is left under the name.
        const int failure = errno;
        if (why) *why = files::reasonInWords(file_.errorString(), failure);
        file_.close();
        file_.remove();
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    tap_ = connect(&exchange_, &devlink::Exchange::lineEvent, this, &LineCapture::record);
    exchange_.addTap();
    flushTimer_->start();
    return true;
}

void LineCapture::stop() {
    if (!file_.isOpen()) return;
    exchange_.removeTap();  // the bytes still waiting are told now
    disconnect(tap_);
    flushTimer_->stop();
    flush();
    file_.close();
}

void LineCapture::record(const devlink::LineEvent& e) {
    if (!file_.isOpen()) return;
    // The speed in use, before the first packet and whenever it changed.
    if (const qint32 baud = port_.baudRate(); baud != baud_) {
        baud_ = baud;
        QByteArray b(4, '\0');
        qToBigEndian(quint32(baud), b.data());
        packet(ToDevice, Speed, b);
    }
    switch (e.kind) {
    case devlink::LineEvent::Sent: packet(ToDevice, Frame, e.bytes); break;
    case devlink::LineEvent::Received: packet(FromDevice, e.isShort ? ShortFrame : Frame, e.bytes); break;
    case devlink::LineEvent::Unframed: packet(FromDevice, Unframed, e.bytes); break;
    }
}

void LineCapture::packet(Direction direction, Kind kind, const QByteArray& bytes) {
    const qint64 us = clock_.msecsSinceEpoch() * 1000;
    const quint32 length = quint32(bytes.size() + 2);
    put32(buffer_, quint32(us / 1000000));
    put32(buffer_, quint32(us % 1000000));
    put32(buffer_, length);
    put32(buffer_, length);
    buffer_.append(direction);
    buffer_.append(kind);
    buffer_.append(bytes);
}

bool LineCapture::flush() {
    if (buffer_.isEmpty() || !file_.isOpen()) return true;
    const qint64 before = file_.size();
    errno = 0;
    if (file_.write(buffer_) == buffer_.size()) {
        buffer_.clear();
        return true;
    }
    const int failure = errno;
    // A full disk: what was written before stays a readable capture, without a packet cut
    // short at its end.
    file_.resize(before);
    const QString message = QStringLiteral("Запись сеанса в файл %1 остановлена: %2.")
                                .arg(QDir::toNativeSeparators(file_.fileName()), files::reasonInWords(file_.errorString(), failure));
    buffer_.clear();
    disconnect(tap_);
    exchange_.removeTap();
    flushTimer_->stop();
    file_.close();
    emit failed(message);
    return false;
}

}  // namespace device
