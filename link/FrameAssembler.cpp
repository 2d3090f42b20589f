#include "FrameAssembler.h"

#include <algorithm>

namespace devlink {

void FrameAssembler::reset() {
    buf_.fill(0);
    count_ = 0;
}

bool FrameAssembler::feed(const std::uint8_t* bytes, std::size_t count) {
    bool stored = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        const int bound = int(buf_[5]) + int(frame::kOverhead);
        if (count_ == 0) {
            if (b == frame::kStartByte) {
                buf_[0] = b;
                count_ = 1;
                stored = true;
            }
        } else if (count_ < bound) {
            if (count_ >= int(frame::kRxFrameSize)) {
                // An answer announcing N >= 248 does not fit: give it up and hunt again.
                count_ = 0;
                continue;
            }
            buf_[std::size_t(count_)] = b;
            ++count_;
            stored = true;
        }
        // else: the frame is already whole; the byte is dropped.
    }

    // The frame is checked once, in the notification that completed it. Later bytes up
    // to the next request are dropped without handing the same frame out again.
    if (!stored) return false;
    const std::size_t n = buf_[5];
    if (std::size_t(count_) < n + frame::kOverhead) return false;
    if (frame::checksum(buf_.data(), n + frame::kHeaderSize) == frame::be16(&buf_[n + frame::kHeaderSize])) return true;
    count_ = 0;
    return false;
}

}  // namespace devlink
