#pragma once
// Line speed of a terminal through the Linux termios2 interface, which carries any baud
// rate (14400 has no Bxxx constant). On a pseudo-terminal master the calls reach the slave
// side, so the simulator sees the speed the program set on its end of the line.
#include <cstdint>

namespace sim {

// Output speed in baud of the terminal behind `fd`, or -1 when it cannot be read.
std::int32_t lineSpeed(int fd);

// Sets input and output speed of the terminal behind `fd`; false on failure (errno set).
bool setLineSpeed(int fd, std::int32_t baud);

}  // namespace sim
