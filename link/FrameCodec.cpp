/*
 * Lays out, seals and checks device-line frames: buildFrame fills the header and data, sealFrame
 * appends the 16-bit sum of bytes 0..5+N, and isWholeFrame recomputes that sum to accept a frame.
 */
#include "FrameCodec.h"

namespace frame {

std::uint16_t checksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    // Example: bytes summing to 70000 give 70000 - 65536 = 4464.
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void sealFrame(std::uint8_t* f) {
    const std::size_t n = f[5];
    putBe16(f + kHeaderSize + n, checksum(f, kHeaderSize + n));
}

Bytes buildFrame(std::uint16_t device, std::uint8_t code, const Bytes& data, std::uint8_t mark) {
    Bytes f(kOverhead + data.size());
    f[0] = kStartByte;
    f[1] = mark;
    putBe16(&f[2], device);
    f[4] = code;
    f[5] = static_cast<std::uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) f[kHeaderSize + i] = data[i];
    sealFrame(f.data());
    return f;
}

bool isWholeFrame(const std::uint8_t* f, std::size_t size) {
    if (size < kOverhead || f[0] != kStartByte) return false;
    const std::size_t n = f[5];
    // The length must be exact: a frame with N = 3 must be 11 bytes, and trailing bytes make it
    // fail.
    if (size != n + kOverhead) return false;
    return checksum(f, kHeaderSize + n) == be16(f + kHeaderSize + n);
}

int fixedRequestLength(std::uint8_t code) {
    switch (code) {
    case 2: case 7: case 8: case 15: return 0;
    case 4: return 9;
    case 6: return 1;
    default: return -1;
    }
}

}  // namespace frame
