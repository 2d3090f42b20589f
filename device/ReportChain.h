#pragma once
// The report's reading chain: the configuration, then the operating-time record, then the
// event protocol, read again one after the other; when the protocol is in, gathered() says
// that every value the report needs is fresh. The readings themselves are the ordinary ones
// (their values are published as always); the chain only decides what comes next and keeps
// each reading's own completion ("read" message) from being reported on the way.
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
};

}  // namespace device
