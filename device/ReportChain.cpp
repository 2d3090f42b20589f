/*
 * Runs the three readings of a report in order. start() asks for the configuration,
 * takeConfiguration() asks for the record, takeRecord() starts the protocol reader, and
 * takeProtocol() finishes the operation and emits gathered(). Each take* answers true only while
 * the chain is current and at that step. The note*() values are kept apart from the steps, and
 * content() builds the report from the values noted last.
 */
#include "ReportChain.h"

#include "device/Protocol.h"
#include "device/ProtocolReader.h"
#include "device/Requests.h"
#include "device/EventTable.h"
#include "device/SettingsFields.h"

namespace device {

ReportChain::ReportChain(devlink::Exchange& exchange, const Requests& requests, QObject* parent)
    : Operation(exchange, QStringLiteral("20-22 report"), parent), requests_(requests) {}

void ReportChain::start() {
    begin();
    step_ = Step::ConfigurationRead;
    requests_.ask(request::configurationRead());
}

bool ReportChain::takeConfiguration() {
    if (!at(Step::ConfigurationRead)) return false;
    step_ = Step::RecordRead;
    requests_.ask(request::recordRead());
    return true;
}

bool ReportChain::takeRecord() {
    if (!at(Step::RecordRead)) return false;
    step_ = Step::ProtocolRead;
    emit protocolReadStarts();
    // With no reader set, the chain stays at ProtocolRead and gathered() does not come.
    if (reader_) reader_->start();
    return true;
}

bool ReportChain::takeProtocol() {
    if (!at(Step::ProtocolRead)) return false;
    finish();
    emit gathered();
    return true;
}

records::Report ReportChain::content(int deviceNumber) const {
    const QList<QStringList> grid =
        records::eventTable(records::protocolHeaders(configuration_[5], configuration_[32]), events_);
    // Byte 0 of the kept bytes is the speed code that the speed field shows.
    const QJsonObject fields = config::fieldsShown(config::ConfigRecord::decode(configuration_.data()), configuration_[0]);
    return records::reportContent(deviceNumber, grid, fields,
                                  {record_.startText(), record_.runningTimeText(), record_.startsText(),
                                   record_.selfStartsText()});
}

}  // namespace device
