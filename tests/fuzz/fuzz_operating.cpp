// The operating-time record's data bytes (13, the input padded with zeros or cut) decoded
// and turned into the four texts of the page.
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "link/FrameCodec.h"
#include "device/OperatingRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 13> bytes{};
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
    const records::OperatingRecord r = records::OperatingRecord::decode(bytes.data());

    if (r.seconds != frame::be32(bytes.data()) || r.starts != frame::be16(&bytes[4])) std::abort();
    static const QRegularExpression start(QStringLiteral("^\\d{2,}\\.\\d{2,}\\.20\\d{2,}г/\\d{2,}:\\d{2,}:\\d{2,}$"));
    static const QRegularExpression running(QStringLiteral("^\\d{5,}:\\d{2}:\\d{2}$"));
    if (!start.match(r.startText()).hasMatch()) std::abort();
    if (!running.match(r.runningTimeText()).hasMatch()) std::abort();
    // The running time text gives back the seconds it was made of.
    const QStringList parts = r.runningTimeText().split(QLatin1Char(':'));
    if (parts[0].toULongLong() * 3600 + parts[1].toUInt() * 60 + parts[2].toUInt() != r.seconds) std::abort();
    if (r.startsText().toUInt() != r.starts || r.selfStartsText().toUInt() != r.selfStarts) std::abort();
    return 0;
}
