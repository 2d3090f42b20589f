#pragma once
// Commands typed on standard input, one per line: "power-cycle". Standard input may be a
// terminal, a pipe that never carries anything, or at its end from the start (/dev/null, a
// closed pipe): once it ends or fails it is left alone, so the session never spins on it. On
// a terminal it is read only while the simulator is in the foreground (a background job that
// read would be stopped by the terminal).
#include <string>
#include <vector>

namespace sim {

class CommandInput {
public:
    explicit CommandInput(int fd);

    // The descriptor to wait on now, or -1.
    int pollFd() const;
    // Reads what is there; returns the complete commands, blanks around them taken off.
    // Empty lines and lines longer than 200 characters are no commands.
    std::vector<std::string> read();

private:
    int fd_;
    bool tty_;
    bool open_;
    std::string line_;
    bool overlong_ = false;
};

}  // namespace sim
