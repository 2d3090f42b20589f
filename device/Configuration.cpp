#include "Configuration.h"

#include <algorithm>
#include <utility>

#include "device/Protocol.h"
#include "device/ReportChain.h"
#include "link/Exchange.h"

namespace device {

Configuration::Configuration(devlink::Exchange& exchange, ReportChain& chain, QObject* parent)
    : QObject(parent), exchange_(exchange), chain_(chain) {}

void Configuration::read() { exchange_.send(request::configurationRead()); }

void Configuration::write(const config::ConfigRecord& record) {
    const devlink::Request r = request::configurationWrite(record.encode());
    exchange_.send(r);
    Sent sent{code::kConfigurationWrite, {}};
    std::copy_n(r.data.constData(), sent.bytes.size(), reinterpret_cast<char*>(sent.bytes.data()));
    sent_ = sent;
}

void Configuration::writeCoefficients(const std::array<std::uint16_t, 7>& coefficients) {
    exchange_.send(request::coefficientWrite(coefficients));
    Sent sent{code::kCoefficientWrite, {}};
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        sent.bytes[18 + 2 * i] = std::uint8_t(coefficients[i] >> 8);
        sent.bytes[19 + 2 * i] = std::uint8_t(coefficients[i] & 0xFF);
    }
    sent_ = sent;
}

std::pair<int, int> Configuration::writtenRange(std::uint8_t kind) {
    return kind == code::kCoefficientWrite ? std::pair{18, 31} : std::pair{1, config::kRecordSize - 1};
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
    // The read-back that follows is compared with the write this acknowledges.
    if (sent_ && sent_->kind == answer.byte(0)) readBack_ = std::exchange(sent_, std::nullopt);
    switch (answer.byte(0)) {
    case code::kConfigurationWrite:
        emit written();
        read();
        break;
    case code::kCoefficientWrite:
        emit coefficientsWritten();
        read();
        break;
    default:
        break;
    }
}

Calibration::Calibration(devlink::Exchange& exchange, QObject* parent) : QObject(parent), exchange_(exchange) {}

void Calibration::start() {
    sums_.fill(0);
    count_ = 1;
    running_ = true;
    exchange_.send(request::calibrationSample());
}

void Calibration::onSample(const devlink::Answer& a) {
    // A sample that no calibration waits for (a late answer after the tenth) is dropped:
    // it must not write the coefficients a second time.
    if (!running_) return;
    for (int i = 0; i < 7; ++i) sums_[std::size_t(i)] += a.byte(2 * i + 1) * 256 + a.byte(2 * i + 2);
    emit sampleTaken(count_);
    if (count_ < kSamples) {
        ++count_;
        exchange_.send(request::calibrationSample());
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
