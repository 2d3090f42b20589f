#include "ReportChain.h"

#include "device/Protocol.h"
#include "device/ProtocolReader.h"

namespace device {

ReportChain::ReportChain(devlink::Exchange& exchange, QObject* parent)
    : Operation(exchange, QStringLiteral("20-22 report"), parent) {}

void ReportChain::start() {
    begin();
    step_ = Step::ConfigurationRead;
    exchange().send(request::configurationRead());
}

bool ReportChain::takeConfiguration() {
    if (!at(Step::ConfigurationRead)) return false;
    step_ = Step::RecordRead;
    exchange().send(request::recordRead());
    return true;
}

bool ReportChain::takeRecord() {
    if (!at(Step::RecordRead)) return false;
    step_ = Step::ProtocolRead;
    emit protocolReadStarts();
    if (reader_) reader_->start();
    return true;
}

bool ReportChain::takeProtocol() {
    if (!at(Step::ProtocolRead)) return false;
    finish();
    emit gathered();
    return true;
}

}  // namespace device
