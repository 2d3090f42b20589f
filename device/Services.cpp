#include "Services.h"

#include "device/ClockCodec.h"
#include "device/Protocol.h"
#include "device/ReportChain.h"
#include "link/Exchange.h"

namespace device {

ClockService::ClockService(devlink::Exchange& exchange, QObject* parent) : QObject(parent), exchange_(exchange) {}

void ClockService::setClock(int calibration, bool stopped, const QDateTime& moment) {
    exchange_.send(request::clockSet(diag::clockSetBytes(calibration, stopped, moment)));
}

void ClockService::readVersion() { exchange_.send(request::version()); }

void ClockService::onClockSet(const devlink::Answer&) { emit clockSet(); }

void ClockService::onVersion(const devlink::Answer& answer) {
    emit versionRead(diag::decodeVersionText(answer.bytes(), length::kVersion));
}

RecordService::RecordService(devlink::Exchange& exchange, ReportChain& chain, QObject* parent)
    : QObject(parent), exchange_(exchange), chain_(chain) {}

void RecordService::read() { exchange_.send(request::recordRead()); }

void RecordService::reset() { exchange_.send(request::recordReset()); }

void RecordService::onRecord(const devlink::Answer& answer) {
    const bool reset = answer.code == code::kRecordReset;
    emit received(records::OperatingRecord::decode(answer.bytes()), reset);
    if (reset) emit resetDone();
    else if (!chain_.takeRecord()) emit readDone();
}

}  // namespace device
