#pragma once
// The line in memory, for tests that play the program: the test writes the program's bytes
// in, sets the speed of the program's end, and takes what the device sent, write by write,
// each stamped with the session clock's time it went out.
#include <cstdint>
#include <vector>

#include "Line.h"
#include "SessionClock.h"
#include "link/FrameCodec.h"

namespace sim {

class MemoryLine final : public Line {
public:
    // One write of the device: what reached the program at once.
    struct Burst {
        std::int64_t atUs;
        frame::Bytes bytes;
    };

    MemoryLine(SessionClock& clock, std::int32_t programBaud) : clock_(clock), programBaud_(programBaud) {}

    // The program's side.
    void programWrite(const frame::Bytes& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
    void setProgramBaud(std::int32_t baud) { programBaud_ = baud; }
    // What the device sent since the last take, write by write; the program has read it then.
    std::vector<Burst> takeBursts();
    // The same, as one stream of bytes.
    frame::Bytes take();

    // The device's side.
    int pollFd() const override { return -1; }
    bool hasInput() const override { return !input_.empty(); }
    long read(std::uint8_t* data, std::size_t size) override;
    bool write(const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) override;
    std::int32_t programBaud() const override { return programBaud_; }
    long unread() const override;

private:
    SessionClock& clock_;
    std::int32_t programBaud_;
    frame::Bytes input_;
    std::vector<Burst> sent_;
};

}  // namespace sim
