#pragma once
// A captured session as the device: the program's own capture of the line (a pcap file
// written by tirma2 --capture or its line monitor) answers each request with what the device
// sent after the same kind of request in the capture, in the capture's order. A request
// kind is its code, with data byte 0 where that tells requests apart (the speed of a speed
// set, the sub-code of a status request, the kind of a write, the page asked for). Once a
// kind's answers are used up, its last one is given again; a kind the capture never saw
// gets no answer.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/FrameCodec.h"

namespace sim {

// What the device sent after one request, and when, counted from the request's last byte.
struct ReplayPiece {
    std::int64_t afterUs = 0;
    frame::Bytes bytes;
};
using ReplayAnswer = std::vector<ReplayPiece>;

class Replay {
public:
    // Reads a capture; false with the reason in `error` when it is not one.
    bool load(const std::string& path, std::string& error);
    // The same from the file's bytes.
    bool parse(const std::vector<std::uint8_t>& file, std::string& error);

    // The answer to `request` (a whole request frame), or nothing.
    std::optional<ReplayAnswer> answer(const frame::Bytes& request);

    // Requests in the capture that had an answer.
    std::size_t size() const { return answered_; }
    // The line speed the capture began at (0 when it does not say).
    std::int32_t firstBaud() const { return firstBaud_; }

    // The kind of a request frame.
    static std::uint32_t kindOf(const frame::Bytes& request);

private:
    struct Queue {
        std::deque<ReplayAnswer> answers;
        ReplayAnswer last;
    };
    std::map<std::uint32_t, Queue> queues_;
    std::size_t answered_ = 0;
    std::int32_t firstBaud_ = 0;
};

}  // namespace sim
