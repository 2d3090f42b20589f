#pragma once
// An in-memory serial line for tests, in place of the real port: records every frame
// written, delivers scripted input with a receive notification, opens any device that
// exists, and can be made to fail an open, fail a write or lose the line.
#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <utility>

#include "link/Port.h"

class FakeChannel final : public devlink::Port {
public:
    QList<QByteArray> written;
    QByteArray input;
    bool lineOpen = true;  // open from the start, so that the engine can be tested alone
    qint32 baud = 14400;
    int number = 1;
    int opens = 0;
    QSet<QString> refused;  // device paths that do not open
    bool failWrites = false;  // a write finds no room, as on a stalled adapter

    // devlink::ByteChannel
    bool write(const QByteArray& bytes) override {
        if (!lineOpen) return false;
        if (failWrites) throw devlink::SerialError("Write timed out: the line took nothing for 1000 ms.");
        written.append(bytes);
        return true;
    }
    QByteArray readAll() override { return std::exchange(input, {}); }

    // devlink::Port
    int portNumber() const override { return number; }
    void setPortNumber(int n) override {
        if (lineOpen) throw devlink::SerialError("Cannot change the port number while the port is open.");
        number = n;
    }
    void setBaudRate(qint32 b) override { baud = b; }
    qint32 baudRate() const override { return baud; }
    void open() override {
        if (lineOpen) throw devlink::SerialError("Port already open.");
        const QString path = devlink::devicePath(number);
        if (path.isEmpty() || !canOpen(path)) throw devlink::SerialError("No such device.");
        lineOpen = true;
        ++opens;
        emit opened();
    }
    void close() override { lineOpen = false; }
    bool isOpen() const override { return lineOpen; }
    bool canOpen(const QString& path) const override { return QFileInfo::exists(path) && !refused.contains(path); }

    // The device sends `bytes`: they wait to be read and the notification is raised.
    void feed(const QByteArray& bytes) {
        input += bytes;
        emit rxChar(int(input.size()));
    }
    // The line goes away as an unplugged adapter would: closed, then told once.
    void hangUp() {
        lineOpen = false;
        emit portLost(portName(), QStringLiteral("hung up"));
    }
    // Frames written since the last call.
    QList<QByteArray> takeWritten() { return std::exchange(written, {}); }
};
