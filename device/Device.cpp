/*
 * Builds the device core on one port: an exchange that reads the port, a Requests layer over it,
 * and the services and operations that share both. route registers, for each answer code (and
 * sub-code) and length, the handler that passes the decoded answer to its owner. Port signals feed
 * the exchange: arriving characters are read, and a lost port becomes a lost line. The reply
 * time-out follows the line speed, and a few connections carry values between services and into
 * the report.
 */
#include "Device.h"

#include "device/DeviceStatus.h"
#include "device/Protocol.h"
#include "link/FrameCodec.h"
#include "link/Port.h"

namespace device {

// Members are built in their declaration order in Device.h, which this list follows: exchange_ and
// requests_ come before everything that takes them.
Device::Device(devlink::Port& port, Clock& clock, QObject* parent)
    : QObject(parent),
      port_(port),
      clock_(clock),
      exchange_(port, clock, this),
      requests_(exchange_),
      report_(exchange_, requests_, this),
      speedChange_(exchange_, lineSpeed_, clock, this),
      poll_(exchange_, clock, this),
      lineSpeed_(port, poll_, this),
      auto14400_(exchange_, lineSpeed_, poll_, clock, this),
      search_(exchange_, lineSpeed_, poll_, clock, this),
      clockService_(requests_, this),
      configuration_(exchange_, requests_, clock, report_, this),
      calibration_(exchange_, requests_, this),
      protocol_(exchange_, requests_, clock, report_, this),
      record_(requests_, report_, this) {
    // Set here rather than in the initializer list because protocol_ is built after report_.
    report_.setProtocolReader(&protocol_);
    // Handlers are registered before the port is connected, so they are in place before any answer
    // is read.
    route();
    // Each rxChar makes the exchange read what the port holds, run through exchange_.guard.
    connect(&port, &devlink::Port::rxChar, this, [this] { exchange_.guard([this] { exchange_.readAvailable(); }); });
    // The line-lost text is "name: reason".
    connect(&port, &devlink::Port::portLost, this,
            [this](const QString& name, const QString& reason) { exchange_.lineLost(name + QStringLiteral(": ") + reason); });
    // A reply waits as long as the poll's watchdog gives the device at the line's speed.
    requests_.setSpeedTimeout([this] {
        // Read on each call, so a speed change takes effect at the next request.
        const int code = lineSpeed_.code();
        // A code outside 0..kSpeedCount-1 uses the 14400 entry. The wait is ten poll intervals: an
        // interval of 200 ms gives 2000 ms.
        return 10 * frame::kPollIntervalsMs[code >= 0 && code < frame::kSpeedCount ? code : kSpeed14400];
    });
    // The firmware version read by the clock service is passed to the configuration.
    connect(&clockService_, &ClockService::versionRead, &configuration_, &Configuration::setFirmware);
    // The report is written from the latest of each reading, as the pages show them.
    connect(&configuration_, &Configuration::received, &report_,
            [this](const config::ConfigRecord&, const config::RecordBytes& bytes) { report_.noteConfiguration(bytes); });
    // Each operating-time record read is also noted in the report.
    connect(&record_, &RecordService::received, &report_,
            [this](const records::OperatingRecord& r) { report_.noteRecord(r); });
}

Device::~Device() = default;

void Device::route() {
    using devlink::Answer;
    // A speed acknowledgement goes to all three speed operations; the same answer reaches each of
    // them.
    exchange_.setHandler(code::kSpeed, length::kAcknowledge, [this](const Answer&) {
        speedChange_.onAcknowledge();
        auto14400_.onAcknowledge();
        search_.onAcknowledge();
    });
    // Code kStatus is split by sub-code into the status for the poll and a sample for calibration.
    exchange_.setHandler(code::kStatus, code::kStatusSub, length::kStatus,
                         [this](const Answer& a) { poll_.onStatus(diag::DeviceStatus::decode(a.bytes())); });
    exchange_.setHandler(code::kStatus, code::kSampleSub, length::kSample,
                         [this](const Answer& a) { calibration_.onSample(a); });
    exchange_.setHandler(code::kConfiguration, length::kConfiguration,
                         [this](const Answer& a) { configuration_.onConfiguration(a); });
    exchange_.setHandler(code::kWrite, length::kWriteAcknowledge,
                         [this](const Answer& a) { configuration_.onWriteAcknowledged(a); });
    exchange_.setHandler(code::kClockSet, length::kClockSet, [this](const Answer& a) { clockService_.onClockSet(a); });
    exchange_.setHandler(code::kProtocolPage, length::kProtocolPage, [this](const Answer& a) { protocol_.onPage(a); });
    exchange_.setHandler(code::kRecordRead, length::kRecord, [this](const Answer& a) { record_.onRecord(a); });
    // Read and reset answers share one length and one handler.
    exchange_.setHandler(code::kRecordReset, length::kRecord, [this](const Answer& a) { record_.onRecord(a); });
    exchange_.setHandler(code::kVersion, length::kVersion, [this](const Answer& a) { clockService_.onVersion(a); });
}

void Device::setDeviceNumber(std::uint16_t number) {
    exchange_.setDeviceNumber(number);
    // Forgotten before deviceChanged, so receivers never see the previous device's configuration.
    configuration_.forget();
    emit deviceChanged();
}

}  // namespace device
