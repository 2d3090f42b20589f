/*
 * Thin services for the clock, the version and the operating-time record. Each action sends one
 * request through Requests. The matching on*() handler, fed the device's answer, decodes it and
 * emits the result.
 */
#include "Services.h"

#include "device/ClockCodec.h"
#include "device/Protocol.h"
#include "device/ReportChain.h"
#include "device/Requests.h"
#include "link/Exchange.h"

namespace device {

ClockService::ClockService(const Requests& requests, QObject* parent) : QObject(parent), requests_(requests) {}

void ClockService::setClock(int calibration, bool stopped, const QDateTime& moment) {
    requests_.ask(request::clockSet(diag::clockSetBytes(calibration, stopped, moment)));
}

void ClockService::readVersion() { requests_.ask(request::version()); }

void ClockService::onClockSet(const devlink::Answer&) { emit clockSet(); }

void ClockService::onVersion(const devlink::Answer& answer) {
    // The version text is decoded from its fixed 16 data bytes.
    emit versionRead(diag::decodeVersionText(answer.bytes(), length::kVersion));
}

RecordService::RecordService(const Requests& requests, ReportChain& chain, QObject* parent)
    : QObject(parent), requests_(requests), chain_(chain) {}

void RecordService::read() { requests_.ask(request::recordRead()); }

void RecordService::reset() { requests_.ask(request::recordReset()); }

void RecordService::onRecord(const devlink::Answer& answer) {
    // The answer's code tells a reset from a read, since both carry the same 13-byte record.
    const bool reset = answer.code == code::kRecordReset;
    const records::OperatingRecord record = records::OperatingRecord::decode(answer.bytes());
    emit received(record, reset);
    if (reset) emit resetDone();
    else if (!chain_.takeRecord()) emit readDone();
}

}  // namespace device
