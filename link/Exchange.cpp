#include "Exchange.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

#include "link/Operation.h"
#include "link/Port.h"
#include "link/Reply.h"

Q_LOGGING_CATEGORY(lcFrames, "tirma2.link.frames", QtWarningMsg)

namespace devlink {

namespace {
QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")); }
}  // namespace

Exchange::Exchange(ByteChannel& channel, Clock& clock, QObject* parent)
    : QObject(parent), channel_(channel), clock_(clock) {}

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
    endPending(int(Reply::Error::Superseded));
    transmit(request);
}

Reply* Exchange::ask(const Request& request, const Patience& patience) {
    endPending(int(Reply::Error::Superseded));
    auto* reply = new Reply(request, device_, patience, this);
    reply_ = reply;
    try {
        transmit(request);
    } catch (const SerialError& e) {
        // The error passes to the caller, as send()'s does; whoever watches every reply
        // (the command line) hears of it once control returns to the event loop.
        reply_ = nullptr;
        reply->detail_ = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(reply, [reply] { reply->finish(Reply::Error::LineLost); }, Qt::QueuedConnection);
        throw;
    }
    if (patience.timeoutMs > 0) {
        if (!replyTimer_) {
            // Unnamed: it is no timer of the window's.
            replyTimer_ = clock_.ticker("", patience.timeoutMs, this);
            connect(replyTimer_, &Ticker::timeout, this, [this] { guard([this] { onReplyTimeout(); }); });
        }
        replyTimer_->setInterval(patience.timeoutMs);
        replyTimer_->start();
    }
    return reply;
}

void Exchange::onReplyTimeout() {
    if (replyTimer_) replyTimer_->stop();
    Reply* reply = reply_;
    if (!reply) return;
    ++reply->lost_;
    if (reply->attempt_ < reply->patience_.attempts) {
        ++reply->attempt_;
        qCDebug(lcFrames).noquote() << stamp() << "no answer, request sent again, attempt" << reply->attempt_;
        transmit(reply->request_);
        replyTimer_->start();
        return;
    }
    endPending(int(Reply::Error::NoAnswer));
}

void Exchange::endPending(int error, const Answer& answer) {
    Reply* reply = std::exchange(reply_, nullptr);
    if (!reply) return;
    if (replyTimer_) replyTimer_->stop();
    reply->finish(Reply::Error(error), answer);
}

void Exchange::lineLost(const QString& reason) {
    if (reply_) reply_->detail_ = reason;
    endPending(int(Reply::Error::LineLost));
}

void Exchange::transmit(const Request& request) {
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
    if (tapped_) {
        pending_ += bytes;
        // Noise with no frame in it is told in pieces, so that it never piles up: all but the
        // longest frame that may be arriving in its tail.
        while (pending_.size() > kUnframedPiece) {
            const qsizetype told = std::min(kUnframedPiece, pending_.size() - qsizetype(frame::kRxFrameSize));
            emit lineEvent({LineEvent::Unframed, pending_.left(told), false});
            pending_.remove(0, told);
        }
    }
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
    // The reply waiting takes its own answer; anything else leaves it waiting.
    Reply* taken = nullptr;
    if (reply_ && reply_->matches(answer)) {
        if (answer.size() >= needed) {
            taken = std::exchange(reply_, nullptr);
            if (replyTimer_) replyTimer_->stop();
            answer.replied = true;
        }
    } else if (reply_) {
        ++reply_->unexpected_;
        qCDebug(lcFrames).noquote() << stamp() << "RX not the answer awaited:" << hex(f);
        emit unexpectedAnswer(answer);
        // The code asked for with another sub-code or page (a status for a sample, the
        // acknowledgement of the other kind of write, another page) is nobody's answer: it
        // is shown and counted only, and the reply's time-out runs on.
        if (strict_ && answer.code == reply_->request().code && answer.size() >= needed) {
            emit answered(answer);
            ++ignored_;
            return;
        }
    }
    if (answer.size() < needed) {
        qCDebug(lcFrames).noquote() << stamp() << "RX short, needs" << needed << "data bytes:" << hex(f);
        emit shortAnswer(f, needed);
        // The answer awaited came unusable: asked again while attempts are left.
        if (reply_ && reply_->matches(answer)) {
            Reply* reply = reply_;
            ++reply->lost_;
            if (reply->attempt_ < reply->patience_.attempts) {
                ++reply->attempt_;
                transmit(reply->request_);
                if (replyTimer_ && reply->patience_.timeoutMs > 0) replyTimer_->start();
            } else {
                endPending(int(Reply::Error::ShortAnswer), answer);
            }
        }
        return;
    }
    if (lcFrames().isDebugEnabled()) qCDebug(lcFrames).noquote() << stamp() << "RX" << hex(f);
    emit answered(answer);
    if (entry) entry->handler(answer);
    else ++ignored_;
    // The handlers have published the answer; the reply's owner decides what follows.
    if (taken) taken->finish(Reply::Error::None, answer);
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
