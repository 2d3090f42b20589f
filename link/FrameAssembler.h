#pragma once
// Collects the bytes of one answer frame in LinkState::RxFrame.
//
// Hunts for the start byte, stores bytes up to N+8 (N as it stands in frame byte 5, stale
// or zero until byte 5 arrives), drops the rest of a notification once the frame is whole,
// gives the frame up when a 256th byte would be needed, and checks the checksum after the
// last byte of a notification. A frame with a wrong checksum is dropped silently.
#include <cstddef>
#include <cstdint>

#include "link/LinkState.h"

namespace devlink {

class FrameAssembler {
public:
    explicit FrameAssembler(LinkState& state) : s_(state) {}

    // Feeds the bytes of one receive notification. Returns true when a whole frame with a
    // correct checksum is now in RxFrame (RxComplete is then exactly 1) and the dispatcher
    // should run.
    bool feed(const std::uint8_t* bytes, std::size_t count);

    // Resets the receiver before a request: RxFrame all zeros, RxCount 0, both flags clear.
    void reset();

private:
    LinkState& s_;
};

}  // namespace devlink
