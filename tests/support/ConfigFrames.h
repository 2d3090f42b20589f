#pragma once
// Configuration answers for the window tests of the records and the report.
#include <QByteArray>

#include "device/ConfigRecord.h"
#include "support/Frames.h"

// The configuration answer of device `device` carrying `record`.
inline QByteArray configAnswer(const config::ConfigRecord& record, quint16 device = 600) {
    return frameBytes(device, 2, QByteArray(reinterpret_cast<const char*>(record.encode().data()), config::kRecordSize));
}

// The configuration the report tests read: inputs СТОП1, none, ГАО, ТРЗ, and known
// calibration coefficients.
inline config::ConfigRecord reportConfiguration() {
    config::ConfigRecord r;
    r.inputs[0].type = config::kStop1;
    r.inputs[1].type = config::kNone;
    r.inputs[2].type = config::kGao;
    r.inputs[3].type = config::kTrz;
    r.coefficients = {516, 462, 488, 544, 436, 572, 508};
    return r;
}
