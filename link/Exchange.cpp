#include "Exchange.h"

#include <QDateTime>

#include <utility>

#include "link/Operation.h"

Q_LOGGING_CATEGORY(lcFrames, "tirma2.link.frames", QtWarningMsg)

namespace devlink {

namespace {
QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")); }
}  // namespace

Exchange::Exchange(ByteChannel& channel, QObject* parent) : QObject(parent), channel_(channel) {}

Exchange::~Exchange() = default;

void Exchange::setHandler(std::uint8_t code, int length, Handler handler) {
    handlers_[code] = {length, std::move(handler)};
}

void Exchange::setHandler(std::uint8_t code, std::uint8_t subCode, int length, Handler handler) {
    subHandlers_[std::uint16_t(code << 8 | subCode)] = {length, std::move(handler)};
}

int Exchange::lengthNeeded(std::uint8_t code, std::uint8_t subCode) const {
    if (auto it = subHandlers_.find(std::uint16_t(code << 8 | subCode)); it != subHandlers_.end()) return it->second.length;
    return handlers_[code].handler ? handlers_[code].length : 0;
}

void Exchange::send(const Request& request) {
    const frame::Bytes data(request.data.begin(), request.data.end());
    const frame::Bytes f = frame::buildFrame(device_, request.code, data);
    const QByteArray bytes(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
    // A new request discards any answer still arriving.
    assembler_.reset();
    qCDebug(lcFrames).noquote() << stamp() << "TX" << hex(bytes);
    if (tapped_) flushUnframed();
    channel_.write(bytes);
    ++sent_;
    emit frameSent(bytes);
    if (tapped_) emit lineEvent({LineEvent::Sent, bytes, false});
}

void Exchange::readAvailable() { receive(channel_.readAll()); }

void Exchange::receive(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (tapped_) pending_ += bytes;
    if (assembler_.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())))
        dispatch(assembler_.frame());
}

void Exchange::dispatch(const QByteArray& f) {
    emit frameAccepted(f);
    const auto* p = reinterpret_cast<const std::uint8_t*>(f.constData());
    Answer answer{frame::deviceOf(p), p[4], f.mid(int(frame::kHeaderSize), p[5])};
    const std::uint8_t sub = answer.data.isEmpty() ? 0 : answer.byte(0);

    const Entry* entry = nullptr;
    if (auto it = subHandlers_.find(std::uint16_t(answer.code << 8 | sub));
        !answer.data.isEmpty() && it != subHandlers_.end() && it->second.handler) {
        entry = &it->second;
    } else if (handlers_[answer.code].handler) {
        entry = &handlers_[answer.code];
    }
    // A code with sub-code handlers needs at least its sub-code.
    int needed = entry ? entry->length : 0;
    if (!entry) {
        for (const auto& [key, e] : subHandlers_)
            if (key >> 8 == answer.code) needed = 1;
    }
    if (tapped_) {
        // The frame is the last whole copy of it in what arrived; what came before it made
        // no frame, what came after it waits for the next request.
        const qsizetype at = pending_.lastIndexOf(f);
        if (at > 0) emit lineEvent({LineEvent::Unframed, pending_.left(at), false});
        pending_ = at >= 0 ? pending_.mid(at + f.size()) : QByteArray();
        emit lineEvent({LineEvent::Received, f, answer.size() < needed});
    }
    if (answer.size() < needed) {
        qCDebug(lcFrames).noquote() << stamp() << "RX short, needs" << needed << "data bytes:" << hex(f);
        emit shortAnswer(f, needed);
        return;
    }
    if (lcFrames().isDebugEnabled()) qCDebug(lcFrames).noquote() << stamp() << "RX" << hex(f);
    emit answered(answer);
    if (entry) entry->handler(answer);
    else ++ignored_;
}

void Exchange::addTap() {
    if (taps_++ == 0) pending_.clear();
    tapped_ = true;
}

void Exchange::removeTap() {
    if (taps_ == 0) return;
    if (--taps_ > 0) return;
    flushUnframed();
    tapped_ = false;
}

void Exchange::flushUnframed() {
    if (pending_.isEmpty()) return;
    const QByteArray bytes = std::exchange(pending_, {});
    emit lineEvent({LineEvent::Unframed, bytes, false});
}

void Exchange::guard(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
    }
}

void Exchange::setCurrent(Operation* op) {
    if (current_ == op) return;
    Operation* previous = current_;
    current_ = op;
    if (previous) {
        qCDebug(lcFrames).noquote() << stamp() << "operation" << previous->name() << "ended by" << op->name();
        previous->ended();
    }
    qCDebug(lcFrames).noquote() << stamp() << "operation" << op->name() << "begins";
}

void Exchange::endCurrent() {
    Operation* op = std::exchange(current_, nullptr);
    if (!op) return;
    qCDebug(lcFrames).noquote() << stamp() << "operation" << op->name() << "ended";
    op->ended();
}

void Exchange::clearCurrent(Operation* op) {
    if (current_ != op) return;
    current_ = nullptr;
    qCDebug(lcFrames).noquote() << stamp() << "operation" << op->name() << "done";
}

Operation::Operation(Exchange& exchange, QString name, QObject* parent)
    : QObject(parent), exchange_(exchange), name_(std::move(name)) {}

Operation::~Operation() {
    if (exchange_.current_ == this) exchange_.current_ = nullptr;
}

bool Operation::isCurrent() const { return exchange_.current() == this; }

void Operation::begin() { exchange_.setCurrent(this); }

void Operation::finish() { exchange_.clearCurrent(this); }

}  // namespace devlink
