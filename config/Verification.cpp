#include "config/Verification.h"

#include <QStringList>

#include "device/Configuration.h"
#include "device/Protocol.h"
#include "device/SettingsFields.h"

namespace config {

QString heldDifferentlyText(bool coefficientsOnly, const RecordBytes& sent, const RecordBytes& held) {
    const ConfigRecord device = ConfigRecord::decode(held.data());
    ConfigRecord written = ConfigRecord::decode(sent.data());
    if (coefficientsOnly) {
        // The rest of the record was not written: only the coefficients are looked at.
        const std::array<std::uint16_t, 7> coefficients = written.coefficients;
        written = device;
        written.coefficients = coefficients;
    }
    QStringList lines{QStringLiteral("Устройство сохранило не то, что было записано:")};
    for (const FieldDifference& d : fieldDifferences(written, device, false))
        lines << QStringLiteral("%1: записано %2, в устройстве %3")
                     .arg(d.field->caption, fieldText(*d.field, d.left), fieldText(*d.field, d.right));
    if (lines.size() == 1) {
        const auto [first, last] = device::Configuration::writtenRange(coefficientsOnly ? device::code::kCoefficientWrite
                                                                                        : device::code::kConfigurationWrite);
        for (int i = first; i <= last; ++i) {
            const int a = sent[std::size_t(i)], b = held[std::size_t(i)];
            if (a != b)
                lines << QStringLiteral("байт %1: записано 0x%2, в устройстве 0x%3")
                             .arg(i)
                             .arg(a, 2, 16, QLatin1Char('0'))
                             .arg(b, 2, 16, QLatin1Char('0'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace config
