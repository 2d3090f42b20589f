#pragma once
// What a read-back after a write shows the unit holding otherwise than was sent: the fields
// that differ (a coefficient write looks at the coefficients only), or, when no field
// differs, the bytes by number. The page and the command line word it each their own way.
#include <QJsonValue>
#include <QList>

#include <cstdint>

#include "device/ConfigRecord.h"
#include "device/SettingsFile.h"

namespace device {

struct HeldDifferently {
    const config::FieldSpec* field = nullptr;  // nullptr: a byte no field shows
    int byte = -1;
    QJsonValue written, held;                  // config::fieldValue() of each, or the bytes
};

// `kind`: the write's sub-code (configuration or coefficients); `sent` the record as sent
// (the bytes that write carried), `held` the record read back.
QList<HeldDifferently> readBackMismatches(std::uint8_t kind, const config::RecordBytes& sent,
                                          const config::RecordBytes& held);

}  // namespace device
