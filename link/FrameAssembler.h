#pragma once
// Collects the bytes of one answer frame.
//
// Hunts for the start byte, stores bytes up to N+8 (N as it stands in frame byte 5, zero
// until byte 5 arrives), drops the rest of a notification once the frame is whole, gives
// the frame up when a 256th byte would be needed, and checks the checksum after the last
// byte of a notification. A frame with a wrong checksum is dropped silently. A whole frame
// is handed out once; bytes after it are dropped until the receiver is reset for the next
// request.
#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/FrameCodec.h"

namespace devlink {

class FrameAssembler {
public:
    // Feeds the bytes of one receive notification. Returns true when a whole frame with a
    // correct checksum is now in frame().
    bool feed(const std::uint8_t* bytes, std::size_t count);

    // Resets the receiver before a request: buffer all zeros, nothing stored.
    void reset();

    // The bytes stored so far (the whole frame once feed() returned true).
    QByteArray frame() const { return QByteArray(reinterpret_cast<const char*>(buf_.data()), count_); }
    int count() const { return count_; }

private:
    std::array<std::uint8_t, frame::kRxFrameSize> buf_{};
    int count_ = 0;
};

}  // namespace devlink
