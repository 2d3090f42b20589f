#pragma once
// The reply to one request: what Exchange::ask() returns. It knows the request and the
// device number it went to, owns the request's time-out (on the line's clock, which tests
// drive) and ends once, with the answer it asked for or an error:
//
//   NoAnswer     nothing that matched came within the time-out (after every attempt)
//   ShortAnswer  the matching answer came too short for its decoder (after every attempt)
//   LineLost     the port went away or a write failed
//   Superseded   another request went out before the answer came
//
// An answer matches when it carries the request's code and, where the request names one,
// the data byte 0 it asked for (a status or a calibration sample, the kind of write, the
// protocol page). Anything else that arrives meanwhile is counted as unexpected and the
// time-out runs on. A request that is harmless to repeat (a reading) may be given several
// attempts: each lost answer sends it again, and lostAnswers() says how many were lost.
//
// finished() is emitted once; the reply deletes itself when control returns to the event
// loop after it, so whoever keeps the pointer longer holds a QPointer.
#include <QObject>
#include <QString>

#include <cstdint>

#include "link/Exchange.h"

namespace devlink {

class Reply : public QObject {
    Q_OBJECT
public:
    enum class Error { None, NoAnswer, ShortAnswer, LineLost, Superseded };

    const Request& request() const { return request_; }
    std::uint16_t deviceNumber() const { return device_; }
    const Patience& patience() const { return patience_; }

    bool isFinished() const { return finished_; }
    Error error() const { return error_; }
    // The answer, when error() is None.
    const Answer& answer() const { return answer_; }
    // Answers lost on the way (each one sent the request again, or ended the reply).
    int lostAnswers() const { return lost_; }
    // Frames with another code, sub-code or page that came while this reply waited.
    int unexpectedAnswers() const { return unexpected_; }
    // Why it failed, in words for the user (empty when it did not).
    QString errorText() const;

    // True when `answer` is the one this request asks for.
    bool matches(const Answer& answer) const;

signals:
    void finished();

private:
    friend class Exchange;
    Reply(const Request& request, std::uint16_t device, const Patience& patience, QObject* parent);
    void finish(Error error, const Answer& answer = {});

    Request request_;
    std::uint16_t device_;
    Patience patience_;
    Answer answer_;
    Error error_ = Error::None;
    bool finished_ = false;
    int attempt_ = 1;
    int lost_ = 0;
    int unexpected_ = 0;
    QString detail_;  // LineLost: what happened to the line
};

}  // namespace devlink
