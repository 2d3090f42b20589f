#pragma once
// The device's requests as values, and how many data bytes each answer's decoder reads.
//
//   answer                         code  sub  data bytes read
//   acknowledgement (speed, probe)   0         0
//   status                           1    0   34
//   calibration sample               1    4   15
//   configuration                    2        69
//   write acknowledgement            3         1
//   clock set                        4         0
//   protocol page                    6       221
//   operating-time record (read)     7        13
//   operating-time record (reset)    8        13
//   firmware version                15        16
//
// An answer with fewer data bytes is decoded by nobody; a longer one is decoded from its
// first bytes.
#include <array>
#include <cstdint>

#include "device/ConfigRecord.h"
#include "link/Exchange.h"

namespace device {

namespace code {
constexpr std::uint8_t kSpeed = 0;
constexpr std::uint8_t kStatus = 1;
constexpr std::uint8_t kConfiguration = 2;
constexpr std::uint8_t kWrite = 3;
constexpr std::uint8_t kClockSet = 4;
constexpr std::uint8_t kProtocolPage = 6;
constexpr std::uint8_t kRecordRead = 7;
constexpr std::uint8_t kRecordReset = 8;
constexpr std::uint8_t kVersion = 15;
// Data byte 0 of a status request and answer.
constexpr std::uint8_t kStatusSub = 0;
constexpr std::uint8_t kSampleSub = 4;
// Data byte 0 of a write and its acknowledgement.
constexpr std::uint8_t kConfigurationWrite = 0;
constexpr std::uint8_t kCoefficientWrite = 1;
}  // namespace code

namespace length {
constexpr int kAcknowledge = 0;
constexpr int kStatus = 34;
constexpr int kSample = 15;
constexpr int kConfiguration = config::kRecordSize;
constexpr int kWriteAcknowledge = 1;
constexpr int kClockSet = 0;
constexpr int kProtocolPage = 221;
constexpr int kRecord = 13;
constexpr int kVersion = 16;
}  // namespace length

namespace request {
devlink::Request status();
devlink::Request calibrationSample();
devlink::Request configurationRead();
// The record with byte 0 set to 0.
devlink::Request configurationWrite(const config::RecordBytes& record);
// Supply, then channels 1..6.
devlink::Request coefficientWrite(const std::array<std::uint16_t, 7>& coefficients);
devlink::Request clockSet(const std::array<std::uint8_t, 9>& bytes);
devlink::Request protocolPage(int page);
devlink::Request recordRead();
devlink::Request recordReset();
devlink::Request version();
// The device is to answer, then switch to the speed of `code` (0..10).
devlink::Request speedSet(int code);
// An empty request 0: the device answers when it hears it.
devlink::Request probe();
}  // namespace request

}  // namespace device
