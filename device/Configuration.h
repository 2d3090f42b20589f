#pragma once
// The device's configuration: reading it, writing it (the device acknowledges, then the
// record is read back and compared with what was sent), writing new calibration
// coefficients (compared the same way, the coefficients only), and the auto-calibration's
// samples. Every configuration answer is published, whoever asked for it.
#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "device/ConfigRecord.h"

namespace devlink {
class Exchange;
struct Answer;
}  // namespace devlink

namespace device {

class ReportChain;

class Configuration : public QObject {
    Q_OBJECT
public:
    Configuration(devlink::Exchange& exchange, ReportChain& chain, QObject* parent = nullptr);

    void read();
    // Sends `record` (its byte 0 is replaced by the write's kind).
    void write(const config::ConfigRecord& record);
    // Sends the seven coefficients: supply, channels 1..6.
    void writeCoefficients(const std::array<std::uint16_t, 7>& coefficients);

    // A configuration of the device now addressed has been read.
    bool loaded() const { return loaded_; }
    // Another device is addressed: nothing read or written before is this one's.
    void forget() {
        loaded_ = false;
        sent_.reset();
        readBack_.reset();
    }
    // The latest record the device sent.
    const std::optional<config::RecordBytes>& lastRead() const { return last_; }

    void onConfiguration(const devlink::Answer& answer);
    void onWriteAcknowledged(const devlink::Answer& answer);

signals:
    // Every configuration answer, decoded, with its bytes.
    void received(const config::ConfigRecord& record, const config::RecordBytes& bytes);
    // ...and, when it was not a step of the report, that the reading is done.
    void readDone();
    // The device took a configuration write / new coefficients; the read-back follows.
    void written();
    void coefficientsWritten();
    // The read-back after a write differs from what was sent (in the bytes that write
    // carried: 1..68, or the coefficients 18..31). Published after received() and readDone().
    void heldDifferently(const config::RecordBytes& sent, const config::RecordBytes& held);

public:
    // The bytes of the record a write of `kind` carries (1..68, or 18..31).
    static std::pair<int, int> writtenRange(std::uint8_t kind);

private:
    struct Sent {
        std::uint8_t kind = 0;
        config::RecordBytes bytes{};
    };
    devlink::Exchange& exchange_;
    ReportChain& chain_;
    bool loaded_ = false;
    std::optional<Sent> sent_;       // the last write sent, until it is acknowledged
    std::optional<Sent> readBack_;   // an acknowledged write, until its read-back is in
    std::optional<config::RecordBytes> last_;
};

// The auto-calibration: ten samples of the seven channels at a reference voltage, summed.
class Calibration : public QObject {
    Q_OBJECT
public:
    static constexpr int kSamples = 10;
    using Sums = std::array<std::int32_t, 7>;

    explicit Calibration(devlink::Exchange& exchange, QObject* parent = nullptr);

    void start();
    bool running() const { return running_; }
    void onSample(const devlink::Answer& answer);

    // The coefficients the sums give at `volts` (above zero), or the channel (0 supply,
    // 1..6) whose coefficient would not fit 16 bits, with its value.
    struct Result {
        std::array<std::uint16_t, 7> coefficients{};
        int badChannel = -1;
        std::int32_t badValue = 0;
    };
    static Result coefficients(const Sums& sums, int volts);

signals:
    // Sample `n` (1..10) is in.
    void sampleTaken(int n);
    // The tenth sample is in: the sums of all ten.
    void samplesTaken(const device::Calibration::Sums& sums);

private:
    devlink::Exchange& exchange_;
    Sums sums_{};
    int count_ = 1;
    bool running_ = false;
};

}  // namespace device
