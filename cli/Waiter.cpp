#include "Waiter.h"

#include <QEventLoop>

#include "cli/Interrupts.h"
#include "device/Device.h"
#include "device/Protocol.h"
#include "device/RequestNames.h"
#include "link/FrameCodec.h"
#include "link/Port.h"
#include "link/Reply.h"

namespace cli {

namespace {

// What a request frame asks for.
device::RequestName nameOf(const QByteArray& f) {
    if (f.size() < int(frame::kHeaderSize)) return {QString(), QStringLiteral("запрос"), QStringLiteral("request")};
    return device::requestName(std::uint8_t(f[4]), f.mid(int(frame::kHeaderSize), std::uint8_t(f[5])));
}

}  // namespace

Waiter::Waiter(device::Device& core, Interrupts& interrupts, int timeoutMs, QObject* parent)
    : QObject(parent), core_(core), timeoutMs_(timeoutMs) {
    timer_.setSingleShot(true);
    // A precise timer: a coarse one may end the wait up to 5 % before the time-out given.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(timeoutMs);
    connect(&timer_, &QTimer::timeout, this, [this] { end(End::TimedOut); });

    devlink::Exchange& exchange = core.exchange();
    connect(&exchange, &devlink::Exchange::frameSent, this, &Waiter::onSent);
    // Every answer carries the code of its request.
    connect(&exchange, &devlink::Exchange::replyEnded, this, &Waiter::onReplyEnded);
    connect(&exchange, &devlink::Exchange::answered, this, [this](const devlink::Answer& a) {
        // An answer a reply took is told by the reply's end.
        if (a.replied || !inFlight_ || lastFrame_.size() < 5 || a.code != std::uint8_t(lastFrame_[4])) return;
        inFlight_ = false;
        timer_.stop();
        // The answer is handled first (it may complete the command); then the interrupt ends
        // the wait, and a request the core chained to the answer is not waited for.
        if (signal_ != 0 && interruptible_)
            QMetaObject::invokeMethod(this, [this] { end(End::Interrupted); }, Qt::QueuedConnection);
    });
    connect(&exchange, &devlink::Exchange::shortAnswer, this, [this] { shortAnswer_ = true; });
    connect(&exchange, &devlink::Exchange::failed, this, [this](const QString& message) {
        lineFailure_ = message;
        end(End::LineLost);
    });
    connect(&core.port(), &devlink::Port::portLost, this, [this](const QString& name, const QString& reason) {
        lineFailure_ = QStringLiteral("Порт %1 недоступен! Проверьте подключение. (%2)").arg(name, reason);
        end(End::LineLost);
    });
    connect(&interrupts, &Interrupts::interrupted, this, &Waiter::onInterrupt);
}

Waiter::~Waiter() = default;

void Waiter::onSent(const QByteArray& frame) {
    lastFrame_ = frame;
    unansweredAttempts_ = 1;
    inFlight_ = true;
    shortAnswer_ = false;
    // A reply times itself.
    if (timeoutOn_ && !core_.exchange().pending()) timer_.start();
    else timer_.stop();
}

void Waiter::onReplyEnded(const devlink::Reply* reply) {
    using Error = devlink::Reply::Error;
    lost_ += reply->lostAnswers();
    const devlink::Request& r = reply->request();
    const frame::Bytes data(r.data.begin(), r.data.end());
    const frame::Bytes f = frame::buildFrame(reply->deviceNumber(), r.code, data);
    switch (reply->error()) {
    case Error::None:
        inFlight_ = core_.exchange().pending() != nullptr;  // the core may have asked the next
        // The answer is handled (it may complete the command); then the interrupt ends the
        // wait, and a request the core chained to the answer is not waited for.
        if (signal_ != 0 && interruptible_)
            QMetaObject::invokeMethod(this, [this] { end(End::Interrupted); }, Qt::QueuedConnection);
        return;
    case Error::NoAnswer:
    case Error::ShortAnswer:
        if (repliesSettled_) return;
        lastFrame_ = QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
        shortAnswer_ = reply->error() == Error::ShortAnswer;
        unansweredAttempts_ = reply->patience().attempts;
        end(End::TimedOut);
        return;
    case Error::LineLost:
        if (lineFailure_.isEmpty()) lineFailure_ = reply->errorText();
        end(End::LineLost);
        return;
    case Error::Superseded:
        return;
    }
}

void Waiter::onInterrupt(int signal) {
    if (signal_ == 0) signal_ = signal;
    emit interruptRequested();
    if (interruptible_ && !inFlight_) end(End::Interrupted);
}

void Waiter::setInterruptible(bool on) {
    interruptible_ = on;
    if (on && signal_ != 0 && !inFlight_) end(End::Interrupted);
}

void Waiter::end(End e) {
    if (ended_) return;
    ended_ = e;
    if (loop_) loop_->quit();
}

void Waiter::done() { end(End::Done); }

Waiter::End Waiter::wait() {
    if (!ended_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    const End e = *ended_;
    ended_.reset();
    timedOut_ = e == End::TimedOut;
    if (e != End::TimedOut) return e;
    timer_.stop();
    // An answer that never came is not waited for again.
    inFlight_ = false;
    return signal_ != 0 ? End::Interrupted : e;
}

QString Waiter::unansweredRequest() const {
    QString words = nameOf(lastFrame_).object;
    if (shortAnswer_) words += QStringLiteral(" (пришёл ответ короче нужного)");
    return words;
}

QString Waiter::unansweredKind() const { return nameOf(lastFrame_).key; }

}  // namespace cli
