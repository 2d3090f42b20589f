/*
 * Finds what the read-back record holds differently from what a write sent. It compares field by
 * field first and falls back to raw bytes only when every field agrees.
 */
#include "Verification.h"

#include "device/ConfigurationWrite.h"
#include "device/Protocol.h"
#include "device/SettingsFields.h"

namespace device {

QList<HeldDifferently> readBackMismatches(std::uint8_t kind, const config::RecordBytes& sent,
                                          const config::RecordBytes& held) {
    const config::ConfigRecord device = config::ConfigRecord::decode(held.data());
    config::ConfigRecord written = config::ConfigRecord::decode(sent.data());
    // a coefficient write carried only the coefficients, so the rest is taken from the device
    // record and cannot differ.
    if (kind == code::kCoefficientWrite) {
        // The rest of the record was not written: only the coefficients are looked at.
        const auto coefficients = written.coefficients;
        written = device;
        written.coefficients = coefficients;
    }
    QList<HeldDifferently> out;
    // loadedOnly is false, so the coefficients are compared too.
    for (const config::FieldDifference& d : config::fieldDifferences(written, device, false))
        out.append({d.field, -1, d.left, d.right});
    // bytes are compared only when no field differs, so they report what no field shows.
    if (!out.isEmpty()) return out;
    // writtenRange bounds are inclusive, so the loop covers first through last.
    const auto [first, last] = ConfigurationWrite::writtenRange(kind);
    for (int i = first; i <= last; ++i) {
        const int a = sent[std::size_t(i)], b = held[std::size_t(i)];
        if (a != b) out.append({nullptr, i, a, b});
    }
    return out;
}

}  // namespace device
