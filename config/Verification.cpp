/*
 * Turns the mismatches between a sent record and its read-back into the warning's text: a heading
 * line, then one line per mismatch.
 */
#include "config/Verification.h"

#include <QStringList>

#include "device/Verification.h"
#include "device/Protocol.h"
#include "device/SettingsFields.h"

namespace config {

QString heldDifferentlyText(bool coefficientsOnly, const RecordBytes& sent, const RecordBytes& held) {
    QStringList lines{QStringLiteral("Устройство сохранило не то, что было записано:")};
    // The kind of write is passed on to readBackMismatches together with both records.
    const std::uint8_t kind = coefficientsOnly ? device::code::kCoefficientWrite : device::code::kConfigurationWrite;
    for (const device::HeldDifferently& d : device::readBackMismatches(kind, sent, held)) {
        if (d.field)
            lines << QStringLiteral("%1: записано %2, в устройстве %3")
                         .arg(d.field->caption, fieldText(*d.field, d.written), fieldText(*d.field, d.held));
        else
            lines << QStringLiteral("байт %1: записано 0x%2, в устройстве 0x%3")
                         .arg(d.byte)
                         .arg(d.written.toInt(), 2, 16, QLatin1Char('0'))
                         .arg(d.held.toInt(), 2, 16, QLatin1Char('0'));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace config
