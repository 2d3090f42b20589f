#pragma once
// cp1, the serial port of the main window, as the program uses it: a line that sends
// frames and delivers what arrived, opened by port number at a line speed.
//
// The real port is SerialChannel (QSerialPort); tests put an in-memory line in its place.
// Receive notifications and port loss arrive on the user-interface thread.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <utility>

#include "link/ByteChannel.h"
#include "link/PortList.h"

namespace devlink {

// A port that cannot be opened, or a write that finds no room. `details` says why in words
// for the user (the failed open's reason and what to do about it), when known.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const std::string& what, QString details = {})
        : std::runtime_error(what), details_(std::move(details)) {}
    const QString& details() const { return details_; }

private:
    QString details_;
};

class Port : public QObject, public ByteChannel {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int portNumber() const = 0;
    // Allowed only while the port is closed (SerialError otherwise); used at the next open.
    virtual void setPortNumber(int n) = 0;
    // "COM3", "\\.\COM12".
    QString portName() const { return portText(portNumber()); }

    // Takes effect at once on an open port, kept for the next open otherwise.
    virtual void setBaudRate(qint32 baud) = 0;
    virtual qint32 baudRate() const = 0;

    // Opens the device of the port number; throws SerialError when it cannot be opened or
    // the port is already open (the port is closed after a failed open).
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // True when the device at `path` can be opened for reading and writing now (the probe
    // that builds the port list).
    virtual bool canOpen(const QString& path) const = 0;

signals:
    // The port opened.
    void opened();
    // Bytes arrived; `count` is the number waiting.
    void rxChar(int count);
    // The port went away under the program (adapter unplugged, other side hung up). The
    // port is already closed when this is emitted, once per loss.
    void portLost(const QString& portName, const QString& reason);
};

}  // namespace devlink
