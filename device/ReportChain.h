#pragma once
// The report's reading chain: the configuration, then the operating-time record, then the
// event protocol, read again one after the other; when the protocol is in, gathered() says
// that every value the report needs is fresh. The readings themselves are the ordinary ones
// (their values are published as always); the chain only decides what comes next and keeps
// each reading's own completion ("read" message) from being reported on the way.
#include <optional>

#include "device/ConfigRecord.h"
#include "device/EventProtocol.h"
#include "device/OperatingRecord.h"
#include "device/Report.h"
#include "link/Operation.h"

namespace device {

class ProtocolReader;
class Requests;

class ReportChain final : public devlink::Operation {
    Q_OBJECT
public:
    enum class Step { ConfigurationRead = 20, RecordRead = 21, ProtocolRead = 22 };

    ReportChain(devlink::Exchange& exchange, const Requests& requests, QObject* parent = nullptr);
    // The reader the chain's last step starts.
    void setProtocolReader(ProtocolReader* reader) { reader_ = reader; }

    void start();
    bool running() const { return isCurrent(); }
    Step step() const { return step_; }

    // The reading that just completed, when it is the chain's: the chain moves on and
    // returns true (the reading's own completion is not reported).
    bool takeConfiguration();
    bool takeRecord();
    bool takeProtocol();

    // The latest of each reading, whoever asked for it (the chain's own after gathered()),
    // as the pages show them.
    void noteConfiguration(const config::RecordBytes& bytes) { configuration_ = bytes; }
    void noteRecord(const records::OperatingRecord& record) { record_ = record; }
    void noteEvents(const QList<records::EventRow>& events) { events_ = events; }
    // The report of device `deviceNumber` from those values: the event grid, the
    // configuration's fields, the operating-time texts. The window and the command line
    // write the same report from it.
    records::Report content(int deviceNumber) const;

signals:
    // The record is in: the protocol reading starts now.
    void protocolReadStarts();
    // Everything is read: the report can be written.
    void gathered();

protected:
    void ended() override {}

private:
    bool at(Step s) const { return isCurrent() && step_ == s; }
    Step step_ = Step::ConfigurationRead;
    const Requests& requests_;
    ProtocolReader* reader_ = nullptr;
    config::RecordBytes configuration_{};
    records::OperatingRecord record_{};
    QList<records::EventRow> events_;
};

}  // namespace device
