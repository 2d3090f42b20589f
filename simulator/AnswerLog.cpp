/*
 * Turns a status answer frame into one text line of the values it carries and appends that line to
 * a log file. statusLogLine checks the frame's shape and decodes its data bytes; AnswerLog::write
 * calls it, skips any frame it rejects, and flushes each line so the file is current while the
 * simulator runs.
 */
#include "AnswerLog.h"

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// Packed decimal byte to its value: 0x59 gives 5 × 10 + 9 = 59.
int fromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace

std::string statusLogLine(const std::string& tag, const frame::Bytes& answer) {
    constexpr std::size_t kData = 34;
    if (answer.size() != kData + frame::kOverhead || answer[0] != frame::kStartByte || answer[4] != 1 ||
        answer[5] != kData || answer[6] != 0)
        return {};
    const std::uint8_t* d = answer.data() + frame::kHeaderSize;
    char line[256];
    // Bit 7 of the seconds byte is masked off before decoding, because statusData sets it while
    // the clock is stopped; the time prints hours, minutes and seconds from data bytes 19, 18 and
    // 17.
    std::snprintf(line, sizeof line,
                  "%s up=%u u1=%u u2=%u u3=%u u4=%u u5=%u u6=%u zs=%u time=%02d:%02d:%02d date=%02d.%02d.%02d "
                  "worked=%lu starts=%u selfstarts=%u",
                  tag.c_str(), unsigned(frame::be16(d + 2)), unsigned(frame::be16(d + 5)),
                  unsigned(frame::be16(d + 7)), unsigned(frame::be16(d + 9)), unsigned(frame::be16(d + 11)),
                  unsigned(frame::be16(d + 13)), unsigned(frame::be16(d + 15)), unsigned(d[4]),
                  fromBcd(d[19]), fromBcd(d[18]), fromBcd(d[17] & 0x7F), fromBcd(d[20]), fromBcd(d[21]),
                  fromBcd(d[22]), static_cast<unsigned long>(frame::be32(d + 25)), unsigned(frame::be16(d + 29)),
                  unsigned(d[31]));
    return line;
}

AnswerLog::~AnswerLog() {
    if (file_) std::fclose(file_);
}

bool AnswerLog::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void AnswerLog::write(const std::string& tag, const frame::Bytes& answer) {
    if (!file_) return;
    const std::string line = statusLogLine(tag, answer);
    if (line.empty()) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace sim
