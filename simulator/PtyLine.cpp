/*
 * Opens a pseudo-terminal pair and keeps both ends for the whole run. The master is non-blocking
 * and is the end the simulator reads and writes. The slave is set raw with 8 data bits, no parity
 * and one stop bit at the asked speed. read() reports a momentary lack of data as 0, while write()
 * retries partial writes and waits for room.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "LineSpeed.h"

namespace sim {

bool PtyLine::open(std::int32_t baud, std::string& error) {
    // Reopening first releases any earlier pair, so a second open() does not leak descriptors.
    close();
    warning_.clear();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) ::close(master);
        return false;
    }
    char name[256] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        ::close(master);
        return false;
    }
    termios t {};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // VMIN 1 with VTIME 0 makes a read on the slave return as soon as one byte is there.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    if (!setLineSpeed(slave, baud))
        warning_ = "cannot set " + std::to_string(baud) + " baud on " + name + ": " + std::strerror(errno);
    // With a non-blocking master, read() gets EAGAIN instead of stalling the session loop, and
    // write() waits on poll() instead.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slave_ = slave;
    slavePath_ = name;
    return true;
}

void PtyLine::close() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

long PtyLine::read(std::uint8_t* data, std::size_t size) {
    const ssize_t n = ::read(master_, data, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    // The other side is gone for now (cannot happen while the slave is held open).
    return -1;
}

// When nobody drains the other side for a while the rest is given up, as a line would lose it.
bool PtyLine::write(const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) {
    while (size > 0) {
        const ssize_t n = ::write(master_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The pty buffer is full, so wait up to 200 ms for room. A timeout means nobody is reading
        // and gives up, and a stop request ends it as well.
        if (n < 0 && errno == EAGAIN) {
            pollfd p {master_, POLLOUT, 0};
            const int rc = poll(&p, 1, 200);
            if (rc == 0 || stop) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::int32_t PtyLine::programBaud() const { return lineSpeed(master_); }

long PtyLine::unread() const {
    int queued = 0;
    // FIONREAD on the slave counts the bytes written through the master that the program has not
    // yet read. The result is -1 when the query fails.
    if (ioctl(slave_, FIONREAD, &queued) != 0) return -1;
    return queued;
}

}  // namespace sim
