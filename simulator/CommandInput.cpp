/*
 * Reads command lines from a descriptor without blocking the session. pollFd says whether to wait
 * on it now, and read splits what arrives into trimmed lines, keeping a partial line in line_
 * until its newline comes. Once the descriptor ends or fails, open_ stays false and pollFd returns
 * -1 for good.
 */
#include "CommandInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

CommandInput::CommandInput(int fd) : fd_(fd), tty_(isatty(fd) == 1), open_(fcntl(fd, F_GETFL) != -1) {}

int CommandInput::pollFd() const {
    if (!open_) return -1;
    // A terminal whose foreground group is not ours would stop this process on read, so it is not
    // polled then.
    if (tty_ && tcgetpgrp(fd_) != getpgrp()) return -1;
    return fd_;
}

std::vector<std::string> CommandInput::read() {
    std::vector<std::string> commands;
    char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return commands;
    if (n < 0 && errno == EIO && tty_) return commands;  // moved to the background meanwhile
    if (n <= 0) {
        open_ = false;
        return commands;
    }
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '\n') {
            if (!overlong_) {
                const auto first = line_.find_first_not_of(" \t\r");
                const auto last = line_.find_last_not_of(" \t\r");
                if (first != std::string::npos) commands.push_back(line_.substr(first, last - first + 1));
            }
            line_.clear();
            overlong_ = false;
        } else if (line_.size() < 200) {
            line_ += c;
        } else {
            overlong_ = true;
        }
    }
    return commands;
}

}  // namespace sim
