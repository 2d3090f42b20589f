#include "Configuration.h"

#include <algorithm>
#include <utility>

#include "device/Clock.h"
#include "device/Protocol.h"
#include "device/ReportChain.h"
#include "device/Requests.h"
#include "link/Exchange.h"
#include "link/Reply.h"

namespace device {

Configuration::Configuration(devlink::Exchange& exchange, const Requests& requests, Clock& clock, ReportChain& chain,
                             QObject* parent)
    : QObject(parent),
      exchange_(exchange),
      requests_(requests),
      clock_(clock),
      chain_(chain),
      writing_(exchange, requests, this) {}

devlink::Reply* Configuration::read() { return requests_.ask(request::configurationRead()); }

void Configuration::keepHistory(History::Action action) {
    if (!last_) return;  // nothing was read: there is nothing to keep
    const History history(exchange_.deviceNumber());
    QString why;
    if (!history.save(*last_, action, firmware_, clock_.now(), &why)) emit historyNotKept(history.folder(), why);
}

void Configuration::startWrite(std::uint8_t kind, const config::RecordBytes& bytes) {
    keepHistory(kind == code::kCoefficientWrite ? History::Action::CalibrationWrite : History::Action::ConfigurationWrite);
    sent_ = Sent{kind, bytes};
    writing_.start(kind, bytes, last_);
}

void Configuration::write(const config::ConfigRecord& record) {
    config::RecordBytes bytes = record.encode();
    bytes[0] = code::kConfigurationWrite;
    startWrite(code::kConfigurationWrite, bytes);
}

void Configuration::writeCoefficients(const std::array<std::uint16_t, 7>& coefficients) {
    // The bytes the write does not carry are the unit's own, as last read.
    config::RecordBytes bytes = last_.value_or(config::RecordBytes{});
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        bytes[18 + 2 * i] = std::uint8_t(coefficients[i] >> 8);
        bytes[19 + 2 * i] = std::uint8_t(coefficients[i] & 0xFF);
    }
    startWrite(code::kCoefficientWrite, bytes);
}

void Configuration::onConfiguration(const devlink::Answer& answer) {
    config::RecordBytes bytes{};
    std::copy_n(answer.bytes(), bytes.size(), bytes.begin());
    last_ = bytes;
    loaded_ = true;
    emit received(config::ConfigRecord::decode(bytes.data()), bytes);
    if (!chain_.takeConfiguration()) emit readDone();
    if (!readBack_) return;
    const Sent sent = *std::exchange(readBack_, std::nullopt);
    const auto [first, last] = writtenRange(sent.kind);
    if (!std::equal(bytes.begin() + first, bytes.begin() + last + 1, sent.bytes.begin() + first))
        emit heldDifferently(sent.bytes, bytes);
}

void Configuration::onWriteAcknowledged(const devlink::Answer& answer) {
    // The acknowledgement of another kind of write than the one waiting is none of its: the
    // write's read-back settles what the unit took.
    if (writing_.waitingForAcknowledgement() && !answer.replied) return;
    // The read-back that follows is compared with the write this acknowledges.
    if (sent_ && sent_->kind == answer.byte(0)) readBack_ = std::exchange(sent_, std::nullopt);
    // An acknowledgement the write in progress waited for: its read-back is the write's step.
    const bool readByWrite = answer.replied && writing_.running();
    switch (answer.byte(0)) {
    case code::kConfigurationWrite:
        emit written();
        if (!readByWrite) read();
        break;
    case code::kCoefficientWrite:
        emit coefficientsWritten();
        if (!readByWrite) read();
        break;
    default:
        break;
    }
}

Calibration::Calibration(devlink::Exchange& exchange, const Requests& requests, QObject* parent)
    : QObject(parent), exchange_(exchange), requests_(requests) {}

void Calibration::askSample() {
    devlink::Reply* reply = requests_.ask(request::calibrationSample());
    connect(reply, &devlink::Reply::finished, this, [this, reply, run = run_] {
        // The sample itself is taken by onSample(); a sample that never came ends the run.
        if (reply->error() != devlink::Reply::Error::None && running_ && run == run_) {
            running_ = false;
            emit failed(reply->error() == devlink::Reply::Error::Superseded ? QString() : reply->errorText());
        }
    });
}

void Calibration::start() {
    sums_.fill(0);
    count_ = 1;
    running_ = true;
    ++run_;
    askSample();
}

void Calibration::onSample(const devlink::Answer& a) {
    // A sample that no calibration waits for (a late answer after the tenth) is dropped:
    // it must not write the coefficients a second time.
    if (!running_) return;
    for (int i = 0; i < 7; ++i) sums_[std::size_t(i)] += a.byte(2 * i + 1) * 256 + a.byte(2 * i + 2);
    emit sampleTaken(count_);
    if (count_ < kSamples) {
        ++count_;
        askSample();
        return;
    }
    running_ = false;
    emit samplesTaken(sums_);
}

Calibration::Result Calibration::coefficients(const Sums& sums, int volts) {
    Result r;
    for (int i = 0; i < 7; ++i) {
        const std::int32_t v = sums[std::size_t(i)] / volts;
        if (v > 0xFFFF) {
            r.badChannel = i;
            r.badValue = v;
            return r;
        }
        r.coefficients[std::size_t(i)] = std::uint16_t(v);
    }
    return r;
}

}  // namespace device
