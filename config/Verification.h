#pragma once
// What the page says when the read-back after a write shows the device holding something
// else than was sent: a line per field, its caption, the value sent and the value held;
// bytes no field shows, by number, when no field differs.
#include <QString>

#include "device/ConfigRecord.h"

namespace config {

// The text of the warning for a write of the whole record (`coefficientsOnly` false) or of
// the seven calibration coefficients, with `sent` the record as sent (the bytes that write
// carried) and `held` the record read back.
QString heldDifferentlyText(bool coefficientsOnly, const RecordBytes& sent, const RecordBytes& held);

}  // namespace config
