// The status answer's data bytes (34, the input padded with zeros or cut) decoded and
// turned into the texts of the page.
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "device/DeviceStatus.h"
#include "link/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, diag::kStatusDataBytes> bytes{};
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
    const diag::DeviceStatus s = diag::DeviceStatus::decode(bytes.data());
    const diag::StatusTexts t = diag::statusTexts(s);

    // Every field comes from its own bytes, and the texts show them.
    if (s.supply != frame::be16(&bytes[2]) || s.motorStarts != frame::be16(&bytes[29])) std::abort();
    if (s.calibration < -31 || s.calibration > 31) std::abort();
    static const QRegularExpression time(QStringLiteral("^\\d{2,}:\\d{2,}:\\d{2,}$"));
    static const QRegularExpression date(QStringLiteral("^\\d{2,}\\.\\d{2,}\\.20\\d{2,}г\\.$"));
    if (!time.match(t.time).hasMatch() || !date.match(t.date).hasMatch()) std::abort();
    if (t.supply.toUInt() != s.supply || t.selfStarts.toUInt() != s.selfStarts) std::abort();
    if (t.operatingTime.isEmpty()) std::abort();
    return 0;
}
