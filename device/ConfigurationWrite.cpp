/*
 * Sends one configuration or coefficient write, then reads the record back, and classifies what
 * the unit holds by comparing the written bytes of that reading with what was sent and with the
 * record read before. Control runs start → onAcknowledgement → readBack → onReadBack → end. Each
 * handler first checks isCurrent() and step_, so replies that arrive late or at the wrong step are
 * dropped. outcome_ collects the results of both replies and goes out once, with the finished
 * signal.
 */
#include "ConfigurationWrite.h"

#include <algorithm>

#include "device/Protocol.h"
#include "device/Requests.h"
#include "link/Reply.h"

namespace device {

// The user's wording for each state. The empty return after the switch is reached only by a value
// outside the enum.
QString WriteOutcome::stateText() const {
    switch (state) {
    case State::Written: return QStringLiteral("записано и проверено чтением");
    case State::WrittenUnconfirmed:
        return QStringLiteral("записано: подтверждение записи потеряно, запись подтверждена чтением");
    case State::NotWritten:
        return QStringLiteral("не записано: подтверждения записи не было, устройство хранит прежние настройки");
    case State::HeldDifferently: return QStringLiteral("устройство хранит не то, что было записано");
    case State::Unknown:
        return QStringLiteral("неизвестно, записано ли: устройство не ответило на чтение; считайте конфигурацию");
    }
    return {};
}

// Fixed words for scripts, one per State; a new State needs a case here and in stateText.
QString WriteOutcome::stateKey() const {
    switch (state) {
    case State::Written: return QStringLiteral("written");
    case State::WrittenUnconfirmed: return QStringLiteral("written-acknowledgement-lost");
    case State::NotWritten: return QStringLiteral("not-written");
    case State::HeldDifferently: return QStringLiteral("held-differently");
    case State::Unknown: return QStringLiteral("unknown");
    }
    return {};
}

ConfigurationWrite::ConfigurationWrite(devlink::Exchange& exchange, const Requests& requests, QObject* parent)
    : Operation(exchange, QStringLiteral("write"), parent), requests_(requests) {}

// Inclusive byte bounds. The coefficient write's 18..31 is 14 bytes, the seven 16-bit words that
// start packs.
std::pair<int, int> ConfigurationWrite::writtenRange(std::uint8_t kind) {
    return kind == code::kCoefficientWrite ? std::pair{18, 31} : std::pair{1, config::kRecordSize - 1};
}

void ConfigurationWrite::start(std::uint8_t kind, const config::RecordBytes& sent,
                               const std::optional<config::RecordBytes>& before) {
    begin();
    // Reset first, so nothing from a previous write (its read-back, lost answers or failure)
    // remains.
    outcome_ = WriteOutcome{};
    outcome_.kind = kind;
    outcome_.sent = sent;
    outcome_.beforeKnown = before.has_value();
    if (before) outcome_.before = *before;
    step_ = Step::Acknowledgement;
    devlink::Request r;
    if (kind == code::kCoefficientWrite) {
        std::array<std::uint16_t, 7> k{};
        // High byte first: for i = 0, sent[18] = 0x12 and sent[19] = 0x34 give 0x1234; i = 6 takes
        // bytes 30 and 31, the end of writtenRange.
        for (std::size_t i = 0; i < k.size(); ++i) k[i] = std::uint16_t(sent[18 + 2 * i] << 8 | sent[19 + 2 * i]);
        r = request::coefficientWrite(k);
    } else {
        r = request::configurationWrite(sent);
    }
    devlink::Reply* reply = requests_.ask(r);
    connect(reply, &devlink::Reply::finished, this, [this, reply] { onAcknowledgement(reply); });
}

void ConfigurationWrite::onAcknowledgement(devlink::Reply* reply) {
    // A reply of an ended operation, or one arriving in another step, changes nothing.
    if (!isCurrent() || step_ != Step::Acknowledgement) return;
    // Summed over both replies, so the outcome counts the losses of the write and of its
    // read-back.
    outcome_.lostAnswers += reply->lostAnswers();
    switch (reply->error()) {
    case devlink::Reply::Error::None:
        outcome_.acknowledged = true;
        readBack();
        return;
    case devlink::Reply::Error::NoAnswer:
    case devlink::Reply::Error::ShortAnswer:
        // The write may or may not have been taken: only a reading can tell.
        emit acknowledgementLost();
        // The signal's receivers run first and may end this operation; checked again so no
        // read-back is asked for an ended one.
        if (isCurrent()) readBack();
        return;
    case devlink::Reply::Error::LineLost:
    case devlink::Reply::Error::Superseded:
        // No read-back follows a lost line or a superseded reply; superseded tells the two apart.
        outcome_.superseded = reply->error() == devlink::Reply::Error::Superseded;
        end(WriteOutcome::State::Unknown, reply->errorText());
        return;
    }
}

void ConfigurationWrite::readBack() {
    // Set before asking, so onReadBack's guard accepts the reply.
    step_ = Step::ReadBack;
    devlink::Reply* reply = requests_.ask(request::configurationRead());
    connect(reply, &devlink::Reply::finished, this, [this, reply] { onReadBack(reply); });
}

void ConfigurationWrite::onReadBack(devlink::Reply* reply) {
    if (!isCurrent() || step_ != Step::ReadBack) return;
    outcome_.lostAnswers += reply->lostAnswers();
    if (reply->error() != devlink::Reply::Error::None) {
        outcome_.superseded = reply->error() == devlink::Reply::Error::Superseded;
        end(WriteOutcome::State::Unknown, reply->errorText());
        return;
    }
    config::RecordBytes held{};
    // Takes the first held.size() bytes of the answer, which must be at least that long.
    std::copy_n(reply->answer().bytes(), held.size(), held.begin());
    outcome_.readBack = held;
    // Only bytes first..last count; last + 1 makes the bound inclusive for std::equal.
    const auto [first, last] = writtenRange(outcome_.kind);
    const auto same = [&](const config::RecordBytes& a) {
        return std::equal(held.begin() + first, held.begin() + last + 1, a.begin() + first);
    };
    // Matching what was sent wins first, even when sent and before agree. Otherwise, for example,
    // an unacknowledged write whose reading matches before in 1..68 is NotWritten; an acknowledged
    // one that matches before is HeldDifferently.
    if (same(outcome_.sent))
        end(outcome_.acknowledged ? WriteOutcome::State::Written : WriteOutcome::State::WrittenUnconfirmed);
    else if (!outcome_.acknowledged && outcome_.beforeKnown && same(outcome_.before))
        end(WriteOutcome::State::NotWritten);
    else
        end(WriteOutcome::State::HeldDifferently);
}

// The outcome is complete before finish() and the signal, so receivers see the final state and
// failure text.
void ConfigurationWrite::end(WriteOutcome::State state, const QString& failure) {
    outcome_.state = state;
    outcome_.failure = failure;
    finish();
    emit finished(outcome_);
}

// Resetting step_ makes a late read-back reply fail onReadBack's step check.
void ConfigurationWrite::ended() {
    // Another operation took the line: nothing more is asked.
    step_ = Step::Acknowledgement;
}

}  // namespace device
