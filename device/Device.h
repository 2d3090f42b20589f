#pragma once
// The device core: everything the program does with the device, without a window. It puts
// the exchange on a port, decodes every answer once and hands the value to the service or
// operation it belongs to, which publishes it as a signal. The window's pages and the
// command line drive the same objects.
//
//   poll()           status poll and watchdog          clock()     clock set, version
//   configuration()  read, write with read-back        calibration()  the ten samples
//   protocol()       event protocol reading            record()    operating-time record
//   report()         the report's reading chain        lineSpeed() the PC's speed
//   speedChange(), auto14400(), search()               the device's speed
#include <QObject>

#include <cstdint>

#include "device/Clock.h"
#include "device/Configuration.h"
#include "device/LineTools.h"
#include "device/Poll.h"
#include "device/ProtocolReader.h"
#include "device/ReportChain.h"
#include "device/Requests.h"
#include "device/Services.h"
#include "link/Exchange.h"

namespace devlink {
class Port;
}  // namespace devlink

namespace device {

class Device : public QObject {
    Q_OBJECT
public:
    // On `port`, which must outlive the core. Timers and the PC's time come from `clock`.
    explicit Device(devlink::Port& port, Clock& clock = systemClock(), QObject* parent = nullptr);
    ~Device() override;

    devlink::Port& port() const { return port_; }
    devlink::Exchange& exchange() { return exchange_; }
    // How the operations ask: time-out and attempts (see Requests).
    Requests& requests() { return requests_; }
    Clock& clock() const { return clock_; }

    // The device the requests go to. Any change of it forgets the configuration read before.
    void setDeviceNumber(std::uint16_t number);
    std::uint16_t deviceNumber() const { return exchange_.deviceNumber(); }

    Poll& poll() { return poll_; }
    ClockService& clockService() { return clockService_; }
    Configuration& configuration() { return configuration_; }
    Calibration& calibration() { return calibration_; }
    ProtocolReader& protocol() { return protocol_; }
    RecordService& record() { return record_; }
    ReportChain& report() { return report_; }
    LineSpeed& lineSpeed() { return lineSpeed_; }
    SpeedChange& speedChange() { return speedChange_; }
    Auto14400& auto14400() { return auto14400_; }
    Search& search() { return search_; }

signals:
    // The device number changed: what was read from the device before is not this one's.
    void deviceChanged();

private:
    void route();

    devlink::Port& port_;
    Clock& clock_;
    devlink::Exchange exchange_;
    Requests requests_;
    // Construction order is the order of the timers in the window's inventory.
    ReportChain report_;
    SpeedChange speedChange_;
    Poll poll_;
    LineSpeed lineSpeed_;
    Auto14400 auto14400_;
    Search search_;
    ClockService clockService_;
    Configuration configuration_;
    Calibration calibration_;
    ProtocolReader protocol_;
    RecordService record_;
};

}  // namespace device
