#pragma once
// A configuration or coefficient write carried to a known end: the write is sent once; its
// acknowledgement is followed by a read-back, and so is an acknowledgement that never came,
// so that the reading settles what the unit holds. The outcome says which:
//
//   Written           acknowledged, and the read-back holds what was sent
//   WrittenUnconfirmed  no acknowledgement, but the read-back holds what was sent
//   NotWritten        no acknowledgement, and the read-back holds the settings of before
//   HeldDifferently   the read-back holds neither what was sent nor (unacknowledged) before
//   Unknown           the unit did not answer the read-back (or the line was lost)
//
// The acknowledgement and the read-back are also published as every answer is (so the page
// shows its boxes); this operation only decides what follows and what it means.
#include <QString>

#include <optional>

#include "device/ConfigRecord.h"
#include "link/Operation.h"

namespace devlink {
class Reply;
}  // namespace devlink

namespace device {

class Requests;

struct WriteOutcome {
    enum class State { Written, WrittenUnconfirmed, NotWritten, HeldDifferently, Unknown };
    State state = State::Unknown;
    std::uint8_t kind = 0;             // the write's sub-code: configuration or coefficients
    bool acknowledged = false;
    config::RecordBytes before{};      // the record last read before the write
    bool beforeKnown = false;
    config::RecordBytes sent{};        // the record as sent (the written bytes only count)
    std::optional<config::RecordBytes> readBack;
    int lostAnswers = 0;
    QString failure;                   // Unknown: why nothing could be settled
    bool superseded = false;           // another request went out before the write's end

    bool verified() const { return state == State::Written || state == State::WrittenUnconfirmed; }
    // The state in words for the user, and as a word for scripts.
    QString stateText() const;
    QString stateKey() const;
};

class ConfigurationWrite final : public devlink::Operation {
    Q_OBJECT
public:
    ConfigurationWrite(devlink::Exchange& exchange, const Requests& requests, QObject* parent = nullptr);

    // Sends the write of `kind` carrying `sent` (its written bytes: 1..68, or 18..31),
    // `before` being the record last read from the unit.
    void start(std::uint8_t kind, const config::RecordBytes& sent, const std::optional<config::RecordBytes>& before);
    bool running() const { return isCurrent(); }
    // The write's acknowledgement was taken by this operation (the read-back is its step).
    bool waitingForAcknowledgement() const { return isCurrent() && step_ == Step::Acknowledgement; }

    // The bytes of the record a write of `kind` carries (1..68, or 18..31).
    static std::pair<int, int> writtenRange(std::uint8_t kind);

signals:
    // No acknowledgement came: the read-back that settles the write follows.
    void acknowledgementLost();
    void finished(const device::WriteOutcome& outcome);

protected:
    void ended() override;

private:
    enum class Step { Acknowledgement, ReadBack };
    void onAcknowledgement(devlink::Reply* reply);
    void readBack();
    void onReadBack(devlink::Reply* reply);
    void end(WriteOutcome::State state, const QString& failure = {});

    const Requests& requests_;
    Step step_ = Step::Acknowledgement;
    WriteOutcome outcome_;
};

}  // namespace device
