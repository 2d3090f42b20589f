#pragma once
// The simulator's end of the serial line to the program: bytes in, bytes out, and the speed
// the program's end is set to. PtyLine is a pseudo-terminal; MemoryLine keeps the bytes in
// memory for a test that plays the program.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sim {

class Line {
public:
    virtual ~Line() = default;

    // A descriptor that polls readable when bytes from the program are there, or -1 for a
    // line that says so through hasInput() instead.
    virtual int pollFd() const = 0;
    // Whether bytes from the program are there now (lines without a descriptor).
    virtual bool hasInput() const = 0;
    // Reads up to `size` bytes from the program: how many, 0 when there are none now, -1 when
    // the line failed or the other side is gone.
    virtual long read(std::uint8_t* data, std::size_t size) = 0;
    // Writes all `size` bytes towards the program; false when they could not all go out (the
    // rest is lost, as on a line). Gives up early once `stop` is set.
    virtual bool write(const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) = 0;
    // The speed in baud the program's end of the line is set to now; -1 when unknown.
    virtual std::int32_t programBaud() const = 0;
    // Bytes sent that the program has not read yet; -1 when that cannot be told.
    virtual long unread() const = 0;
};

}  // namespace sim
