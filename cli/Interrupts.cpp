/*
 * Turns SIGINT and SIGTERM into the interrupted() Qt signal. The handler writes the signal number
 * as one byte into a non-blocking pipe, and a QSocketNotifier on the pipe's read end lets the
 * event loop drain it in onReadable(). The pipe is file-scope state shared by the handler and the
 * instance.
 */
#include "Interrupts.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

int gPipe[2] = {-1, -1};

void onSignal(int sig) {
    // The handler touches only write() and errno, and it restores errno so the interrupted code
    // sees its own value.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    (void)!::write(gPipe[1], &b, 1);
    errno = saved;
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

Interrupts::Interrupts(QObject* parent) : QObject(parent) {
    // If the pipe cannot be made, no handlers are installed and both signals keep their default
    // action.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Interrupts::onReadable);
    handle(SIGINT, onSignal);
    handle(SIGTERM, onSignal);
}

Interrupts::~Interrupts() {
    // The handlers are reset before the pipe is closed, so no handler can write to a closed
    // descriptor.
    handle(SIGINT, SIG_DFL);
    handle(SIGTERM, SIG_DFL);
    delete notifier_;
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void Interrupts::onReadable() {
    unsigned char b = 0;
    // The pipe is non-blocking, so read() fails once it is empty, and that ends the loop.
    while (::read(gPipe[0], &b, 1) == 1) {
        if (signal_ == 0) signal_ = b;
        emit interrupted(b);
    }
}

}  // namespace cli
