#pragma once
// The exchange: the only sender of request frames and the dispatcher of answer frames.
//
// A request is a value (code and data bytes); send() frames it for the device number in
// use, resets the receiver (an answer still arriving is given up) and writes it. An answer
// is matched by its response code only (and, where a handler asks for it, data byte 0): its
// handler gets it as a value, already checked against the number of data bytes that
// handler reads. A shorter answer is counted like any frame, traced as short and handed to
// nobody. The exchange knows nothing of what the codes mean.
//
// send() is for requests whose answers everyone may hear (the poll, answers that come late);
// ask() returns a Reply that ends once with the answer asked for or an error. An answer a
// reply takes reaches the handlers too, marked as taken, so that what follows it is decided
// once: by the reply's owner. An answer with the awaited code but another sub-code or page is
// counted and published as unexpected; with strict matching (the command line) it reaches no
// handler either, while the window dispatches it by its code as it always has.
//
// It also knows the one multi-step operation in progress (see Operation): starting another
// ends it.
#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "link/ByteChannel.h"
#include "link/Clock.h"
#include "link/FrameAssembler.h"

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

namespace devlink {

class Operation;
class Reply;

struct Request {
    std::uint8_t code = 0;
    QByteArray data;  // data bytes 0..N-1
    // The data byte 0 the answer must carry to be this request's (-1: any).
    int answerSub = -1;
};

// How long a reply waits for its answer, and how often the request is sent in all before
// the reply gives up. No time-out: the reply waits until it is superseded or the line is lost.
struct Patience {
    int timeoutMs = 0;
    int attempts = 1;
};

// What crossed the line, for a monitor or a capture: a request sent, an answer frame taken
// (short: too short for its decoder), or bytes that made no frame (noise, a frame with a
// broken checksum, the rest of an answer cut off by the next request).
struct LineEvent {
    enum Kind { Sent, Received, Unframed };
    Kind kind = Sent;
    QByteArray bytes;
    bool isShort = false;
};

struct Answer {
    std::uint16_t device = 0;
    std::uint8_t code = 0;
    QByteArray data;  // data bytes 0..N-1, as many as the frame carried
    // A reply took it: its owner decides what follows (handlers only publish it).
    bool replied = false;

    int size() const { return int(data.size()); }
    std::uint8_t byte(int k) const { return std::uint8_t(data.at(k)); }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(data.constData()); }
};

class Exchange : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Answer&)>;

    explicit Exchange(ByteChannel& channel, Clock& clock = systemClock(), QObject* parent = nullptr);
    ~Exchange() override;

    // The device number the next request goes to.
    void setDeviceNumber(std::uint16_t number) { device_ = number; }
    std::uint16_t deviceNumber() const { return device_; }

    // The handler of a response code, or of a response code with a given data byte 0 (the
    // latter wins when both are set). `length`: the data bytes the handler reads.
    void setHandler(std::uint8_t code, int length, Handler handler);
    void setHandler(std::uint8_t code, std::uint8_t subCode, int length, Handler handler);
    // The data bytes an answer must carry to reach a handler; 0 for a code nobody handles.
    int lengthNeeded(std::uint8_t code, std::uint8_t subCode) const;

    // Frames the request, resets the receiver and writes it. A write error (SerialError)
    // passes to the caller; a closed line sends nothing, and the frame still counts.
    void send(const Request& request);
    // Sends `request` as send() does and returns its reply (see Reply). A write error passes
    // to the caller as send()'s does; the reply then ends with LineLost.
    Reply* ask(const Request& request, const Patience& patience = {});
    // Answers of the awaited code with another sub-code or page reach no handler.
    void setStrictMatching(bool on) { strict_ = on; }
    // The reply waiting for its answer, or nullptr.
    Reply* pending() const { return reply_; }
    // The line went away: the reply waiting ends with LineLost and `reason`.
    void lineLost(const QString& reason);

    // Receive notification: reads everything waiting and runs the assembler.
    void readAvailable();
    // Feeds received bytes as one notification (readAvailable without the port).
    void receive(const QByteArray& bytes);

    // Frames sent since the start: the poll watchdog tells from it whether anything went out.
    std::uint64_t sentFrames() const { return sent_; }
    std::uint64_t ignoredFrames() const { return ignored_; }

    // The multi-step operation in progress, or nullptr.
    Operation* current() const { return current_; }
    // Ends the operation in progress, if any (its timers stop; it reports nothing more).
    void endCurrent();

    // lineEvent() is emitted while at least one listener (a monitor, a capture) has asked for
    // it. Without one the exchange keeps no copy of what it receives.
    void addTap();
    void removeTap();
    bool tapped() const { return tapped_; }

    // Runs `f` as an entry point of the device core (a timer tick, a receive notification):
    // an error it does not handle ends it and is reported by failed().
    void guard(const std::function<void()>& f);

signals:
    // A request frame went out (or would have, on a closed line).
    void frameSent(const QByteArray& frame);
    // A whole frame with a correct checksum arrived, short or not.
    void frameAccepted(const QByteArray& frame);
    // An accepted answer with fewer data bytes than its handler reads.
    void shortAnswer(const QByteArray& frame, int needed);
    // An answer that passed the length check, before its handler runs.
    void answered(const devlink::Answer& answer);
    // A reply ended (after its own finished()), with an answer or an error.
    void replyEnded(devlink::Reply* reply);
    // An answer came while a reply waited for another code, sub-code or page.
    void unexpectedAnswer(const devlink::Answer& answer);
    // An entry point of the core ended with an error; the text says what went wrong.
    void failed(const QString& message);
    // Everything that crossed the line, in order, while tapped.
    void lineEvent(const devlink::LineEvent& event);

private:
    friend class Operation;
    void setCurrent(Operation* op);
    void clearCurrent(Operation* op);
    void dispatch(const QByteArray& frame);
    void transmit(const Request& request);
    // The pending reply's time-out ran out: sends again or ends it.
    void onReplyTimeout();
    // Ends the pending reply, if any.
    void endPending(int error, const Answer& answer = {});
    // Bytes received since the last frame or request that made no frame.
    void flushUnframed();

    struct Entry {
        int length = 0;
        Handler handler;
    };
    ByteChannel& channel_;
    Clock& clock_;
    FrameAssembler assembler_;
    Reply* reply_ = nullptr;  // the reply waiting for its answer
    Ticker* replyTimer_ = nullptr;  // made when the first reply with a time-out is asked for
    std::uint16_t device_ = 0;
    std::array<Entry, 256> handlers_{};
    std::unordered_map<std::uint16_t, Entry> subHandlers_;  // key: code << 8 | data byte 0
    Operation* current_ = nullptr;
    std::uint64_t sent_ = 0;
    std::uint64_t ignored_ = 0;
    bool tapped_ = false;
    bool strict_ = false;
    int taps_ = 0;
    QByteArray pending_;  // received while tapped, not yet told
    // The most of it kept before the bytes that cannot be part of a frame are told.
    static constexpr qsizetype kUnframedPiece = 4096;
};

}  // namespace devlink
