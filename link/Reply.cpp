/*
 * Matches incoming answers against a request and ends the reply once, telling the owning Exchange
 * and scheduling the reply's own deletion.
 */
#include "Reply.h"

namespace devlink {

Reply::Reply(const Request& request, std::uint16_t device, const Patience& patience, QObject* parent)
    : QObject(parent), request_(request), device_(device), patience_(patience) {}

bool Reply::matches(const Answer& answer) const {
    if (answer.code != request_.code) return false;
    // A negative answerSub lets any answer with the code match; otherwise data byte 0 must equal
    // it, and empty data never matches.
    if (request_.answerSub < 0) return true;
    return !answer.data.isEmpty() && answer.byte(0) == request_.answerSub;
}

void Reply::finish(Error error, const Answer& answer) {
    // Later calls are ignored, so finished() and replyEnded fire once.
    if (finished_) return;
    finished_ = true;
    error_ = error;
    answer_ = answer;
    emit finished();
    if (auto* exchange = qobject_cast<Exchange*>(parent())) emit exchange->replyEnded(this);
    deleteLater();
}

QString Reply::errorText() const {
    switch (error_) {
    case Error::None: return {};
    case Error::NoAnswer: return QStringLiteral("нет ответа");
    case Error::ShortAnswer: return QStringLiteral("пришёл ответ короче нужного");
    case Error::LineLost: return detail_.isEmpty() ? QStringLiteral("линия потеряна") : detail_;
    case Error::Superseded: return QStringLiteral("отправлен другой запрос");
    }
    return {};
}

}  // namespace devlink
