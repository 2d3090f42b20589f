/*
 * Builds every request sent to the device from a code, its data bytes and the subcode its answer
 * should carry. The subcode is -1 where none is set.
 */
#include "Protocol.h"

namespace device::request {

namespace {
devlink::Request make(std::uint8_t code, std::initializer_list<std::uint8_t> data = {}, int answerSub = -1) {
    devlink::Request r{code, {}, answerSub};
    for (std::uint8_t b : data) r.data.append(char(b));
    return r;
}
}  // namespace

devlink::Request status() { return make(code::kStatus, {code::kStatusSub}, code::kStatusSub); }
devlink::Request calibrationSample() { return make(code::kStatus, {code::kSampleSub}, code::kSampleSub); }
devlink::Request configurationRead() { return make(code::kConfiguration); }

devlink::Request configurationWrite(const config::RecordBytes& record) {
    devlink::Request r = make(code::kWrite, {}, code::kConfigurationWrite);
    r.data = QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
    // The record's first byte is replaced with the write subcode, so byte 0 as it was read is not
    // sent.
    r.data[0] = char(code::kConfigurationWrite);
    return r;
}

devlink::Request coefficientWrite(const std::array<std::uint16_t, 7>& coefficients) {
    devlink::Request r = make(code::kWrite, {code::kCoefficientWrite}, code::kCoefficientWrite);
    for (std::uint16_t v : coefficients) {
        // After the subcode, each coefficient goes high byte first, e.g. 0x1234 goes as 0x12,
        // 0x34. Seven values give 15 data bytes in all.
        r.data.append(char(v >> 8));
        r.data.append(char(v & 0xFF));
    }
    return r;
}

devlink::Request clockSet(const std::array<std::uint8_t, 9>& bytes) {
    devlink::Request r = make(code::kClockSet);
    r.data = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return r;
}

// The page number is both the only data byte and the subcode the answer should carry.
devlink::Request protocolPage(int page) { return make(code::kProtocolPage, {std::uint8_t(page)}, page); }
devlink::Request recordRead() { return make(code::kRecordRead); }
devlink::Request recordReset() { return make(code::kRecordReset); }
devlink::Request version() { return make(code::kVersion); }
// speedSet and probe share a code: with a data byte it orders a speed, and with none it is the
// probe whose acknowledgement the speed operations wait for.
devlink::Request speedSet(int speedCode) { return make(code::kSpeed, {std::uint8_t(speedCode)}); }
devlink::Request probe() { return make(code::kSpeed); }

}  // namespace device::request
