#pragma once
// cp1: the serial port of the main window over QSerialPort.
//
// 8N1, no flow control, DTR off and RTS on, a 4096-byte input buffer and a 2048-byte output
// buffer: a write that finds no room within 1000 ms fails with SerialError. Receive
// notifications arrive on the user-interface thread as rxChar(count).
#include <QObject>
#include <QSerialPort>

#include <stdexcept>

#include "link/ByteChannel.h"

namespace devlink {

class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SerialChannel final : public QObject, public ByteChannel {
    Q_OBJECT
public:
    static constexpr qint64 kOutputBuffer = 2048;
    static constexpr int kWriteWaitMs = 1000;
    static constexpr qint64 kInputBuffer = 4096;

    explicit SerialChannel(QObject* parent = nullptr);
    ~SerialChannel() override;

    int portNumber() const { return portNumber_; }
    // Allowed only while the port is closed; takes effect at the next open.
    void setPortNumber(int n);
    QString portName() const;  // "COM3", "\\.\COM12"

    // Takes effect at once on an open port, kept for the next open otherwise.
    void setBaudRate(qint32 baud);
    qint32 baudRate() const { return baud_; }

    // Opens the device of the port number; throws SerialError when it cannot be opened
    // or the port is already open (the port is closed after a failed open).
    void open();
    void close();
    bool isOpen() const { return port_.isOpen(); }

    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;

    // True when the device at `path` can be opened for reading and writing now.
    static bool canOpen(const QString& path);

signals:
    void rxChar(int count);
    // The port went away under the program (adapter unplugged, other side hung up). The
    // port is already closed when this is emitted, once per loss.
    void portLost(const QString& portName, const QString& reason);

private:
    void onError(QSerialPort::SerialPortError error);
    void closeLostPort();
    bool lineHungUp() const;

    QSerialPort port_;
    int portNumber_ = 1;
    qint32 baud_ = 14400;
    bool losing_ = false;
    QString lostReason_;
};

}  // namespace devlink
