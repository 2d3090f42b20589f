#pragma once
// The device's configuration: reading it, writing it (the device acknowledges, then the
// record is read back and compared with what was sent; see ConfigurationWrite), writing new
// calibration coefficients (compared the same way, the coefficients only), and the
// auto-calibration's samples. Every configuration answer is published, whoever asked for it.
// Before every write the record last read from the unit is kept in its history (History).
#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "device/Clock.h"
#include "device/ConfigRecord.h"
#include "device/ConfigurationWrite.h"
#include "device/History.h"

namespace devlink {
class Exchange;
class Reply;
struct Answer;
}  // namespace devlink

namespace device {

class ReportChain;
class Requests;

class Configuration : public QObject {
    Q_OBJECT
public:
    Configuration(devlink::Exchange& exchange, const Requests& requests, Clock& clock, ReportChain& chain,
                  QObject* parent = nullptr);

    // A reading; its reply ends with the answer (published as every answer) or an error.
    devlink::Reply* read();
    // Sends `record` (its byte 0 is replaced by the write's kind).
    void write(const config::ConfigRecord& record);
    // Sends the seven coefficients: supply, channels 1..6.
    void writeCoefficients(const std::array<std::uint16_t, 7>& coefficients);

    // The write in progress, and its outcome when it ends.
    ConfigurationWrite& writing() { return writing_; }

    // A configuration of the device now addressed has been read.
    bool loaded() const { return loaded_; }
    // Another device is addressed: nothing read or written before is this one's.
    void forget() {
        loaded_ = false;
        sent_.reset();
        readBack_.reset();
        last_.reset();
        firmware_.clear();
    }
    // The firmware version the unit now addressed reported, kept with its history entries.
    void setFirmware(const QString& version) { firmware_ = version; }
    const QString& firmware() const { return firmware_; }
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
    // The read-back after an acknowledged write differs from what was sent (in the bytes
    // that write carried: 1..68, or the coefficients 18..31). Published after received() and
    // readDone().
    void heldDifferently(const config::RecordBytes& sent, const config::RecordBytes& held);
    // The record of before could not be kept in the history (`folder`); the write goes on.
    void historyNotKept(const QString& folder, const QString& why);

public:
    // The bytes of the record a write of `kind` carries (1..68, or 18..31).
    static std::pair<int, int> writtenRange(std::uint8_t kind) { return ConfigurationWrite::writtenRange(kind); }

private:
    void keepHistory(History::Action action);
    void startWrite(std::uint8_t kind, const config::RecordBytes& sent);

    struct Sent {
        std::uint8_t kind = 0;
        config::RecordBytes bytes{};
    };
    devlink::Exchange& exchange_;
    const Requests& requests_;
    Clock& clock_;
    ReportChain& chain_;
    ConfigurationWrite writing_;
    QString firmware_;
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

    Calibration(devlink::Exchange& exchange, const Requests& requests, QObject* parent = nullptr);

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
    // A sample did not come (after every attempt): the run is over. `why` is empty when
    // another request took the line.
    void failed(const QString& why);

private:
    void askSample();

    devlink::Exchange& exchange_;
    const Requests& requests_;
    Sums sums_{};
    int run_ = 0;
    int count_ = 1;
    bool running_ = false;
};

}  // namespace device
