#pragma once
// --log-answers: one line per status answer the simulator sent, with the values the
// program shows from it, so that a test can tell whether a value on the page ever left
// the device:
//
//   sent up=221 u1=218 u2=12 u3=218 u4=218 u5=220 u6=220 zs=48 time=12:34:56 date=04.07.31 worked=1234 starts=5 selfstarts=1
//
// The first word is "sent" for an answer that left intact and "corrupt" for one with a
// changed byte (its values as they went out, whatever the change hit).
#include <cstdio>
#include <string>

#include "link/FrameCodec.h"

namespace sim {

// The values of a status answer (code 1, 34 data bytes, data byte 0 = 0) after `tag`, or
// an empty string for any other frame.
std::string statusLogLine(const std::string& tag, const frame::Bytes& answer);

class AnswerLog {
public:
    AnswerLog() = default;
    ~AnswerLog();
    AnswerLog(const AnswerLog&) = delete;
    AnswerLog& operator=(const AnswerLog&) = delete;

    // Creates (or empties) the file; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // Writes the line of a status answer and flushes it; other frames write nothing.
    void write(const std::string& tag, const frame::Bytes& answer);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace sim
