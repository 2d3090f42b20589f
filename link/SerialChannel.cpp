#include "SerialChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPort, "tirma2.link.port", QtWarningMsg)

#include "link/OpenFailure.h"
#include "link/PortList.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#endif

namespace devlink {

SerialChannel::SerialChannel(QObject* parent) : Port(parent) {
    connect(&port_, &QSerialPort::readyRead, this, [this] { emit rxChar(int(port_.bytesAvailable())); });
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialChannel::onError);
    lineCheck_.setInterval(kLineCheckMs);
    connect(&lineCheck_, &QTimer::timeout, this, &SerialChannel::checkLine);
}

SerialChannel::~SerialChannel() { close(); }

void SerialChannel::setPortNumber(int n) {
    if (isOpen()) throw SerialError("Cannot change the port number while the port is open.");
    portNumber_ = n;
}

void SerialChannel::setBaudRate(qint32 baud) {
    baud_ = baud;
    if (isOpen()) port_.setBaudRate(baud);
}

void SerialChannel::open() {
    if (isOpen()) throw SerialError("Port already open.");
    const QString path = devicePath(portNumber_);
    if (path.isEmpty())
        throw SerialError("No device for this port number.",
                          QStringLiteral("Порту %1 не сопоставлено устройство: дайте ему ссылку com%2 в папке %3.")
                              .arg(portName())
                              .arg(portNumber_)
                              .arg(QDir::toNativeSeparators(portLinkDir())));
    port_.setPortName(path);
    port_.setReadBufferSize(kInputBuffer);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        const QString why = port_.errorString();
        port_.close();
        port_.clearError();
        throw SerialError(why.toStdString(), describeOpenFailure(error, path, why));
    }
    losing_ = false;
    const bool ok = port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) &&
                    port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const QString why = port_.errorString();
        port_.close();
        port_.clearError();
        throw SerialError(why.toStdString(), openFailureDetails(OpenFailure::Other, path, QString(), why));
    }
    // Modem lines: pseudo-terminals and some adapters refuse these ioctls; that is not a
    // reason to fail the open.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(true);
    port_.clearError();
    // Stale input from before the open is of no use to anybody.
    port_.clear();
    lineCheck_.start();
    emit opened();
}

void SerialChannel::close() {
    lineCheck_.stop();
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

bool SerialChannel::write(const QByteArray& bytes) {
    if (!isOpen() || losing_) return false;
    if (port_.bytesToWrite() + bytes.size() > kOutputBuffer) {
        QDeadlineTimer deadline(kWriteWaitMs);
        while (port_.bytesToWrite() + bytes.size() > kOutputBuffer && !deadline.hasExpired()) {
            if (!port_.waitForBytesWritten(int(deadline.remainingTime()))) break;
        }
        if (port_.bytesToWrite() + bytes.size() > kOutputBuffer)
            throw SerialError("Output buffer is full. Please check comm status.");
    }
    QByteArray rest = bytes;
#ifdef Q_OS_UNIX
    // With nothing queued in Qt, the bytes go straight to the driver. Qt's own write path
    // switches its write notification on and off for every request, and each switch wakes
    // the event loop: at high line speeds that is a third of the program's wake-ups. What
    // the driver does not take at once (a full output queue, an error) takes Qt's path,
    // which queues it or reports the error as usual.
    if (port_.bytesToWrite() == 0) {
        const ssize_t n = ::write(port_.handle(), bytes.constData(), size_t(bytes.size()));
        if (n == bytes.size()) return true;
        if (n > 0) rest = bytes.mid(qsizetype(n));
    }
#endif
    const qint64 written = port_.write(rest);
    // Hand the bytes to the driver now rather than on the next turn of the event loop:
    // the poll turns around faster that way.
    port_.flush();
    return written == rest.size();
}

QByteArray SerialChannel::readAll() { return isOpen() ? port_.readAll() : QByteArray(); }

bool SerialChannel::canOpen(const QString& path) const {
    QSerialPort probe;
    probe.setPortName(path);
    if (!probe.open(QIODevice::ReadWrite)) return false;
    probe.close();
    return true;
}

void SerialChannel::onError(QSerialPort::SerialPortError error) {
    qCDebug(lcPort) << "port error" << error << port_.errorString();
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        break;
    default:
        return;
    }
    if (losing_ || !port_.isOpen()) return;
    if (!lineHungUp()) {
        // A full output queue (EAGAIN) is reported as a resource error too; the line is
        // still there, and the write wait decides whether the buffer ever drains.
        port_.clearError();
        return;
    }
    lose(port_.errorString());
}

void SerialChannel::checkLine() {
    if (!losing_ && port_.isOpen() && lineHungUp()) lose(QStringLiteral("The line hung up."));
}

void SerialChannel::lose(const QString& reason) {
    // Qt keeps reporting the error until the port is closed; close it once, outside the
    // notification that reported it.
    losing_ = true;
    lostReason_ = reason;
    QMetaObject::invokeMethod(this, &SerialChannel::closeLostPort, Qt::QueuedConnection);
}

bool SerialChannel::lineHungUp() const {
#ifdef Q_OS_UNIX
    pollfd p{};
    p.fd = int(port_.handle());
    p.events = POLLIN | POLLOUT;
    if (p.fd < 0 || ::poll(&p, 1, 0) < 0) return true;
    return p.revents & (POLLHUP | POLLERR | POLLNVAL);
#else
    return true;
#endif
}

void SerialChannel::closeLostPort() {
    if (!losing_) return;
    close();
    losing_ = false;
    emit portLost(portName(), lostReason_);
}

}  // namespace devlink
