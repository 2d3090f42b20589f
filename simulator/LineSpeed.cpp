// Kept apart from every file that includes <termios.h>: <asm/termbits.h> declares its own
// struct termios and the two cannot meet in one translation unit.
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

namespace {

// Maps a Bxxx speed constant to its baud rate, or -1 for a constant not in the table. For such a
// constant, lineSpeed falls back to c_ospeed.
std::int32_t speedOfConstant(unsigned int cbaud) {
    struct Entry {
        unsigned int constant;
        std::int32_t baud;
    };
    static const Entry kTable[] = {
        {B50, 50},       {B75, 75},       {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
    };
    for (const Entry& e : kTable)
        if (e.constant == cbaud) return e.baud;
    return -1;
}

}  // namespace

std::int32_t lineSpeed(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    // CBAUD covers only the output-speed bits of c_cflag. The input speed sits IBSHIFT bits higher
    // and is not looked at here.
    const unsigned int cbaud = t.c_cflag & CBAUD;
    // BOTHER means the rate is held as a plain number in c_ospeed, as it is for 14400.
    if (cbaud == BOTHER) return static_cast<std::int32_t>(t.c_ospeed);
    const std::int32_t mapped = speedOfConstant(cbaud);
    return mapped >= 0 ? mapped : static_cast<std::int32_t>(t.c_ospeed);
}

bool setLineSpeed(int fd, std::int32_t baud) {
    struct termios2 t {};
    // Reading the current settings first keeps every other terminal flag as it was, so only the
    // speed fields change.
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // Clears both the output and input speed fields, then marks both BOTHER, so c_ospeed and
    // c_ispeed take any rate as given.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace sim
