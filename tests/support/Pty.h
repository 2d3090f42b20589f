#pragma once
// A pseudo-terminal pair for tests: the slave path is what the program opens as a port,
// the master end is the "device".
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Keep a slave end open so that the master does not see a hang-up between opens.
        slave_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (slave_ >= 0 && ::tcgetattr(slave_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave_, TCSANOW, &t);
        }
    }
    ~Pty() { close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }
    int master() const { return master_; }

    QByteArray readMaster() {
        QByteArray all;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, n);
        }
        return all;
    }
    void writeMaster(const QByteArray& bytes) { (void)!::write(master_, bytes.constData(), size_t(bytes.size())); }
    // Hangs up the line as an unplugged adapter would.
    void close() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
        slave_ = master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};
