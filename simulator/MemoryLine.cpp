/*
 * Keeps both directions of the line in memory. programWrite appends to input_, which read() drains
 * from the front. Each device write becomes one time-stamped Burst in sent_, and it counts as
 * unread until a take empties sent_.
 */
#include "MemoryLine.h"

#include <algorithm>
#include <utility>

namespace sim {

std::vector<MemoryLine::Burst> MemoryLine::takeBursts() { return std::exchange(sent_, {}); }

frame::Bytes MemoryLine::take() {
    frame::Bytes all;
    for (const Burst& b : takeBursts()) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    return all;
}

// Returns 0, never -1, when nothing is waiting.
long MemoryLine::read(std::uint8_t* data, std::size_t size) {
    const std::size_t n = std::min(size, input_.size());
    std::copy_n(input_.begin(), n, data);
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<long>(n);
}

// Ignores stop and always reports success. A zero-size write adds no empty burst.
bool MemoryLine::write(const std::uint8_t* data, std::size_t size, const std::atomic<bool>&) {
    if (size > 0) sent_.push_back(Burst{clock_.nowUs(), frame::Bytes(data, data + size)});
    return true;
}

long MemoryLine::unread() const {
    long n = 0;
    for (const Burst& b : sent_) n += static_cast<long>(b.bytes.size());
    return n;
}

}  // namespace sim
