#pragma once
// A capture of the line in a pcap file, as it goes: every request sent, every answer frame
// taken and every burst of bytes that made no frame, each one packet with the time it was
// seen, and the line speed whenever it changes. Wireshark and tshark read the file; the
// dissector in resources/wireshark/ decodes the frames.
//
// Link type 147 (USER0). Each packet's data:
//   byte 0   direction: 0 from the PC to the device, 1 from the device to the PC
//   byte 1   kind: 0 a frame, 1 bytes that made no frame, 2 an answer frame too short for
//            its decoder, 3 the line speed (then 4 bytes: baud, high byte first)
//   2..      the bytes as they crossed the line
//
// The file is written every second and when the capture ends; a write that fails (a full
// disk) ends the capture with failed(), keeping what was written before.
#include "device/Clock.h"
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

namespace devlink {
class Exchange;
class Port;
struct LineEvent;
}  // namespace devlink

namespace device {


class LineCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int kLinkType = 147;
    static constexpr int kFlushMs = 1000;
    enum Direction : char { ToDevice = 0, FromDevice = 1 };
    enum Kind : char { Frame = 0, Unframed = 1, ShortFrame = 2, Speed = 3 };

    LineCapture(devlink::Exchange& exchange, devlink::Port& port, Clock& clock, QObject* parent = nullptr);
    ~LineCapture() override;

    // Starts capturing into `path` (replaced); false with the reason in `why` when the file
    // cannot be written.
    bool start(const QString& path, QString* why = nullptr);
    // Writes what is left and closes the file.
    void stop();
    bool running() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

    // The pcap file's header.
    static QByteArray fileHeader();

signals:
    // The capture ended on its own: the file could not be written any more.
    void failed(const QString& message);

private:
    void record(const devlink::LineEvent& event);
    void packet(Direction direction, Kind kind, const QByteArray& bytes);
    bool flush();

    devlink::Exchange& exchange_;
    devlink::Port& port_;
    Clock& clock_;
    Ticker* flushTimer_;
    QFile file_;
    QByteArray buffer_;
    qint32 baud_ = 0;
    QMetaObject::Connection tap_;
};

}  // namespace device
