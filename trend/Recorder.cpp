/*
 * Records device statuses as semicolon-separated text rows in a GrowingFile. start opens the file
 * with a header line, add appends rows in memory, a clock ticker calls flush at a fixed interval,
 * and stop closes the file. A failed flush or close emits recordingChanged(false) and failed with
 * the path and reason.
 */
#include "Recorder.h"

#include "device/Clock.h"
#include "device/DeviceStatus.h"

namespace trend {

Recorder::Recorder(device::Clock& clock, QObject* parent)
    : QObject(parent), flushTimer_(clock.ticker("TrendFlush", kFlushIntervalMs, this)) {
    connect(flushTimer_, &device::Ticker::timeout, this, &Recorder::flush);
}

Recorder::~Recorder() { file_.close(); }

QByteArray Recorder::header() {
    // Starts with a byte-order mark and ends with CRLF; the columns follow row()'s order.
    return QStringLiteral("\uFEFFДата и время;Uп, В;U1, В;U2, В;U3, В;U4, В;U5, В;U6, В;Норма;Критическое;Двигатель\r\n")
        .toUtf8();
}

QByteArray Recorder::row(const QDateTime& at, const diag::DeviceStatus& s) {
    // Only digits and separators, so Latin-1 loses nothing.
    QByteArray r = at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")).toLatin1();
    r.reserve(80);
    r += ';';
    r += QByteArray::number(s.supply);
    for (const std::uint16_t v : s.channels) {
        r += ';';
        r += QByteArray::number(v);
    }
    r += (s.flags & diag::kFlagNormal) ? ";1" : ";0";
    r += (s.flags & diag::kFlagCritical) ? ";1" : ";0";
    r += (s.flags & diag::kFlagRelays) ? ";1\r\n" : ";0\r\n";
    return r;
}

bool Recorder::start(const QString& path, QString* error) {
    stop();
    if (!file_.open(path, header(), error)) return false;
    path_ = path;
    flushTimer_->start();
    emit recordingChanged(true);
    return true;
}

void Recorder::stop() {
    if (!file_.isOpen()) return;
    flushTimer_->stop();
    QString why;
    const bool ok = file_.close(&why);
    emit recordingChanged(false);
    if (!ok) emit failed(path_, why);
}

void Recorder::add(const QDateTime& at, const diag::DeviceStatus& status) {
    if (file_.isOpen()) file_.append(row(at, status));
}

void Recorder::flush() {
    if (!file_.isOpen()) return;
    QString why;
    if (file_.flush(&why)) return;
    // The failed flush has already closed the file, so add and flush do nothing until the next
    // start.
    flushTimer_->stop();
    emit recordingChanged(false);
    emit failed(path_, why);
}

}  // namespace trend
