#include "FrameAssembler.h"

#include <algorithm>

namespace devlink {

void FrameAssembler::reset() {
    std::fill(s_.RxFrame.begin(), s_.RxFrame.end(), std::uint8_t{0});
    s_.RxCount = 0;
    s_.RxComplete = 0;
}

bool FrameAssembler::feed(const std::uint8_t* bytes, std::size_t count) {
    bool stored = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        const std::size_t bound = std::size_t(s_.RxFrame[5]) + frame::kOverhead;
        if (s_.RxCount == 0) {
            if (b == frame::kStartByte) {
                s_.RxFrame[0] = b;
                s_.RxCount = 1;
                stored = true;
            }
        } else if (s_.RxCount < bound) {
            if (s_.RxCount >= frame::kRxFrameSize) {
                // An answer announcing N >= 248 does not fit: give it up and hunt again.
                s_.RxCount = 0;
                continue;
            }
            s_.RxFrame[s_.RxCount] = b;
            ++s_.RxCount;
            stored = true;
        }
        // else: the frame is already whole; the byte is dropped.
    }

    // The frame is checked once, in the notification that completed it. Later bytes up
    // to the next request are dropped without handing the same frame out again.
    if (!stored) return false;
    const std::size_t n = s_.RxFrame[5];
    if (s_.RxCount < n + frame::kOverhead) return false;
    const std::uint16_t sum = frame::checksum(s_.RxFrame.data(), n + frame::kHeaderSize);
    if (sum == frame::be16(&s_.RxFrame[n + frame::kHeaderSize])) {
        s_.RxComplete = kFrameComplete;
        return true;
    }
    s_.RxCount = 0;
    s_.RxComplete &= static_cast<std::uint8_t>(~kFrameComplete);
    return false;
}

}  // namespace devlink
