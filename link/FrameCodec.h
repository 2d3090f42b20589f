#pragma once
// Frame format of the device line. Pure functions, no Qt: the simulator uses them too.
//
//   byte 0      start byte 0xAA
//   byte 1      0x01 in every request (not looked at in answers)
//   bytes 2-3   device number, high byte first
//   byte 4      request / response code
//   byte 5      N, number of data bytes
//   6..5+N      data bytes (data byte k is frame byte 6+k)
//   6+N, 7+N    checksum: sum of bytes 0..5+N modulo 65536, high byte first
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frame {

constexpr std::uint8_t kStartByte = 0xAA;
constexpr std::uint8_t kRequestMark = 0x01;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kOverhead = 8;   // header + checksum
constexpr std::size_t kTxFrameSize = 256;
constexpr std::size_t kRxFrameSize = 255;

using Bytes = std::vector<std::uint8_t>;

// Sum of `count` bytes as unsigned values, reduced to 16 bits.
std::uint16_t checksum(const std::uint8_t* bytes, std::size_t count);

// Writes the checksum of frame bytes 0..5+N (N = frame[5]) into bytes 6+N and 7+N.
void sealFrame(std::uint8_t* frame);

// A whole frame with the given fields; byte 1 is `mark` (0x01 for requests).
Bytes buildFrame(std::uint16_t device, std::uint8_t code, const Bytes& data,
                 std::uint8_t mark = kRequestMark);

// True when `frame` holds exactly one frame: start byte, length N+8, matching checksum.
bool isWholeFrame(const std::uint8_t* frame, std::size_t size);

inline std::uint16_t deviceOf(const std::uint8_t* frame) {
    return static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
}
inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline void putBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Data length of a request: the fixed N of codes 2, 4, 6, 7, 8 and 15, or -1 where the
// caller (codes 0 and 1) or the record builder (code 3) decides it.
int fixedRequestLength(std::uint8_t code);

// Speed codes 0..10 of the speed lists.
constexpr int kSpeedCount = 11;
constexpr std::int32_t kSpeeds[kSpeedCount] = {300,   600,   1200,  2400,  4800,  9600,
                                               14400, 19200, 38400, 57600, 115200};
// The poll watchdog's interval that goes with each speed, ms.
constexpr int kPollIntervalsMs[kSpeedCount] = {2000, 1200, 800, 500, 300, 300, 300, 300, 300, 300, 300};

}  // namespace frame
