/*
 * Keeps unframed bytes in buf_, with their read times alongside in times_. feed() and expire()
 * both end in scan(), which strips bytes until a plausible frame sits at the front. scan() then
 * emits the frame once it is complete.
 */
#include "RequestAssembler.h"

#include <algorithm>

namespace sim {

void RequestAssembler::feed(const std::uint8_t* bytes, std::size_t count, std::int64_t nowUs,
                            std::vector<Request>& out) {
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        // While hunting, bytes other than the start byte are not worth keeping.
        if (buf_.empty() && bytes[i] != frame::kStartByte) continue;
        buf_.push_back(bytes[i]);
        times_.push_back(nowUs);
    }
    lastByteUs_ = nowUs;
    scan(out);
}

void RequestAssembler::expire(std::int64_t nowUs, std::vector<Request>& out) {
    // lastByteUs_ is not updated here, so once stale the loop keeps discarding start bytes until
    // the buffer is empty. Any whole frame found behind them is emitted on the way.
    while (!buf_.empty() && nowUs - lastByteUs_ >= staleUs_) {
        dropFront(1);
        scan(out);
    }
}

void RequestAssembler::reset() {
    buf_.clear();
    times_.clear();
}

std::int64_t RequestAssembler::staleDeadlineUs() const {
    return buf_.empty() ? -1 : lastByteUs_ + staleUs_;
}

void RequestAssembler::dropFront(std::size_t count) {
    count = std::min(count, buf_.size());
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(count));
    // Both vectors shrink together, so times_.front() stays the read time of buf_'s first byte.
    times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(count));
}

void RequestAssembler::scan(std::vector<Request>& out) {
    for (;;) {
        const auto start = std::find(buf_.begin(), buf_.end(), frame::kStartByte);
        dropFront(static_cast<std::size_t>(start - buf_.begin()));
        if (buf_.size() >= 2 && buf_[1] != frame::kRequestMark) {
            dropFront(1);
            continue;
        }
        if (buf_.size() < frame::kHeaderSize) return;
        if (buf_[5] > kMaxRequestData) {
            dropFront(1);
            continue;
        }
        // Byte 5 is the data length, so a request with 10 data bytes is 10 + kOverhead bytes long
        // in all.
        const std::size_t total = buf_[5] + frame::kOverhead;
        if (buf_.size() < total) return;
        if (frame::isWholeFrame(buf_.data(), total)) {
            out.push_back(Request{frame::Bytes(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(total)),
                                  times_.front()});
            dropFront(total);
        } else {
            dropFront(1);
        }
    }
}

}  // namespace sim
