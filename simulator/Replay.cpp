/*
 * Turns a pcap capture of the line into queues of device answers, one queue per request kind.
 * load() reads the whole file and parse() walks its records. Each frame toward the device starts a
 * new request, and the device's packets after it become timed pieces. The finished answer is filed
 * under kindOf() of its request. answer() pops the next answer of a kind and keeps it, so the
 * answer can be repeated once the queue runs dry.
 */
#include "Replay.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// The packet format of the program's captures: direction, kind, then the bytes.
constexpr std::uint8_t kToDevice = 0;
constexpr std::uint8_t kFrame = 0;
constexpr std::uint8_t kSpeed = 3;
constexpr std::uint32_t kLinkType = 147;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

std::uint32_t Replay::kindOf(const frame::Bytes& r) {
    // A frame too short for a header gets a kind that no real frame can produce, since real kinds
    // never set bits above 23.
    if (r.size() < frame::kOverhead) return 0xFFFFFFFF;
    const std::uint8_t code = r[4];
    const std::uint8_t n = r[5];
    std::uint32_t kind = std::uint32_t(code) << 16;
    // Data byte 0 tells apart: a speed set (its speed; a presence check has none), a status
    // request (status or calibration sample), a write (record or coefficients), a page.
    if ((code == 0 || code == 1 || code == 3 || code == 6) && n > 0) kind |= 0x100 | r[6];
    return kind;
}

bool Replay::load(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (!parse(bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool Replay::parse(const std::vector<std::uint8_t>& file, std::string& error) {
    queues_.clear();
    answered_ = 0;
    firstBaud_ = 0;
    if (file.size() < 24) {
        error = "not a pcap capture (too short)";
        return false;
    }
    const std::uint32_t magic = le32(file.data());
    bool swapped = false;
    // The magic, read little-endian, tells the writer's byte order. The reversed values mean every
    // header word must be swapped back.
    if (magic == 0xd4c3b2a1 || magic == 0x4d3cb2a1) swapped = true;
    else if (magic != 0xa1b2c3d4 && magic != 0xa1b23c4d) {
        error = "not a pcap capture";
        return false;
    }
    // The nanosecond variants store the fraction in ns, which is scaled to µs below.
    const bool nanoseconds = magic == 0xa1b23c4d || magic == 0x4d3cb2a1;
    auto word = [&](std::size_t at) { return swapped ? swap32(le32(&file[at])) : le32(&file[at]); };
    if (word(20) != kLinkType) {
        error = "not a capture of the ТИРМА-2 line (link type " + std::to_string(word(20)) + ", not 147)";
        return false;
    }

    frame::Bytes request;
    bool haveRequest = false;
    std::int64_t requestUs = 0;
    ReplayAnswer answer;
    // Files the collected answer under the current request's kind. A request with no answer adds
    // no queue entry and does not count in size().
    auto close = [&] {
        if (haveRequest && !answer.empty()) {
            Queue& q = queues_[kindOf(request)];
            q.answers.push_back(answer);
            ++answered_;
        }
        answer.clear();
    };
    std::size_t at = 24;
    // Each record header holds seconds, fraction and captured length; the fourth word, the
    // original length, is skipped.
    while (at + 16 <= file.size()) {
        const std::int64_t seconds = word(at);
        const std::int64_t fraction = word(at + 4);
        const std::uint32_t length = word(at + 8);
        at += 16;
        if (length > file.size() - at) break;  // a packet cut short at the end: the capture ends there
        const std::uint8_t* p = &file[at];
        at += length;
        if (length < 2) continue;
        const std::int64_t us = seconds * 1000000 + (nanoseconds ? fraction / 1000 : fraction);
        const std::uint8_t direction = p[0];
        const std::uint8_t kind = p[1];
        if (kind == kSpeed) {
            // Only the first speed record counts. Its four bytes after direction and kind are a
            // big-endian speed.
            if (firstBaud_ == 0 && length >= 6)
                firstBaud_ = std::int32_t(std::uint32_t(p[2]) << 24 | std::uint32_t(p[3]) << 16 | std::uint32_t(p[4]) << 8 | p[5]);
            continue;
        }
        if (direction == kToDevice) {
            if (kind != kFrame) continue;
            close();
            request.assign(p + 2, p + length);
            haveRequest = true;
            requestUs = us;
            continue;
        }
        if (!haveRequest) continue;  // bytes before the first request answer nothing
        // Times are kept relative to the request's timestamp and clamped at 0, so a clock running
        // backwards never gives a negative delay.
        answer.push_back({std::max<std::int64_t>(0, us - requestUs), frame::Bytes(p + 2, p + length)});
    }
    close();
    return true;
}

std::optional<ReplayAnswer> Replay::answer(const frame::Bytes& request) {
    auto it = queues_.find(kindOf(request));
    if (it == queues_.end()) return std::nullopt;
    Queue& q = it->second;
    if (!q.answers.empty()) {
        q.last = std::move(q.answers.front());
        q.answers.pop_front();
    }
    // Once the queue is used up, last still holds the answer handed out before and is given again.
    if (q.last.empty()) return std::nullopt;
    return q.last;
}

}  // namespace sim
