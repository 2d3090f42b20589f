#pragma once
// cp1: the serial port of the main window over QSerialPort.
//
// 8N1, no flow control, DTR off and RTS on, a 4096-byte input buffer and a 2048-byte output
// buffer: a write that finds no room within 1000 ms fails with SerialError. Receive
// notifications arrive on the user-interface thread as rxChar(count).
//
// A line that goes away (adapter unplugged, other side hung up) closes the port and is
// told once by portLost(). Qt reports it as a read, write or resource error, but not
// always while nothing is sent; so while the port is open the line is also looked at
// twice a second (one poll() without waiting), and a hang-up found there is told the same
// way.
#include <QSerialPort>
#include <QTimer>

#include "link/Port.h"

namespace devlink {

class SerialChannel final : public Port {
    Q_OBJECT
public:
    static constexpr qint64 kOutputBuffer = 2048;
    static constexpr int kWriteWaitMs = 1000;
    static constexpr qint64 kInputBuffer = 4096;
    static constexpr int kLineCheckMs = 500;

    explicit SerialChannel(QObject* parent = nullptr);
    ~SerialChannel() override;

    int portNumber() const override { return portNumber_; }
    void setPortNumber(int n) override;
    void setBaudRate(qint32 baud) override;
    qint32 baudRate() const override { return baud_; }
    void open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool canOpen(const QString& path) const override;

    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;

private:
    void onError(QSerialPort::SerialPortError error);
    void checkLine();
    void lose(const QString& reason);
    void closeLostPort();
    bool lineHungUp() const;

    QSerialPort port_;
    QTimer lineCheck_;
    int portNumber_ = 1;
    qint32 baud_ = 14400;
    bool losing_ = false;
    QString lostReason_;
};

}  // namespace devlink
