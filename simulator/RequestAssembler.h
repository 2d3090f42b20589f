#pragma once
// Collects request frames out of the byte stream the simulator reads from the line: hunts
// for the start byte, takes the header, then the rest of the frame by its length byte, and
// checks the checksum. A candidate whose header cannot start a request (byte 1 not 0x01, or
// more data than any request carries) or whose checksum fails is given up, and the search
// starts again at the byte after its start byte, so a stray 0xAA never hides a real frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/FrameCodec.h"

namespace sim {

struct Request {
    frame::Bytes frame;
    std::int64_t firstByteUs = 0;  // when the frame's start byte was read
};

// The longest request, the configuration write, carries 69 data bytes.
constexpr std::size_t kMaxRequestData = 69;

class RequestAssembler {
public:
    // A partial frame that gets no new byte for this long is given up (the line went quiet
    // in the middle of a frame: a false start byte, or a sender that broke off).
    explicit RequestAssembler(std::int64_t staleUs = 100000) : staleUs_(staleUs) {}

    // Takes `count` bytes read at `nowUs`; appends each completed frame to `out`.
    void feed(const std::uint8_t* bytes, std::size_t count, std::int64_t nowUs,
              std::vector<Request>& out);

    // Gives up a partial frame that has been waiting longer than the stale time and
    // searches the bytes after its start byte again.
    void expire(std::int64_t nowUs, std::vector<Request>& out);

    void reset();
    void setStaleUs(std::int64_t staleUs) { staleUs_ = staleUs; }

    // Time at which expire() would act on the bytes held now, or -1 when nothing is held.
    std::int64_t staleDeadlineUs() const;

private:
    void scan(std::vector<Request>& out);
    void dropFront(std::size_t count);

    std::int64_t staleUs_;
    std::vector<std::uint8_t> buf_;
    std::vector<std::int64_t> times_;  // read time of every byte in buf_
    std::int64_t lastByteUs_ = 0;
};

}  // namespace sim
