#pragma once
// The trend's recording: every decoded status as one row of a CSV file, as Russian-locale
// spreadsheets read it (UTF-8 with a byte-order mark, semicolons, CRLF):
//
//   Дата и время;Uп, В;U1, В;...;U6, В;Норма;Критическое;Двигатель
//   13.12.2026 10:00:00,125;220;219;...;221;1;0;1
//
// the PC's local time with milliseconds (the decimal comma of the locale), the seven
// voltages, and the two voltage lamps and the motor's relays as 1 (on) or 0 (off). Rows wait
// in memory and go to the disk twice a second, synced, so a crash or a power cut loses at
// most the last second. A write that fails (a full disk) stops the recording: the file keeps
// the rows written before, whole, and failed() tells why, once.
#include <QDateTime>
#include <QObject>
#include <QString>

#include "trend/GrowingFile.h"

#include "device/Clock.h"
namespace diag {
struct DeviceStatus;
}  // namespace diag

namespace trend {

class Recorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushIntervalMs = 500;

    // Flushes on a timer of `clock`.
    explicit Recorder(device::Clock& clock, QObject* parent = nullptr);
    ~Recorder() override;

    // Starts a new file at `path` (an existing one is replaced) with the header row. False
    // with the system's reason in *error.
    bool start(const QString& path, QString* error);
    // Writes what waits and closes the file.
    void stop();
    bool recording() const { return file_.isOpen(); }
    QString path() const { return path_; }

    // One status, decoded at `at`.
    void add(const QDateTime& at, const diag::DeviceStatus& status);
    // Writes the waiting rows now.
    void flush();

    static QByteArray header();
    static QByteArray row(const QDateTime& at, const diag::DeviceStatus& status);

signals:
    void recordingChanged(bool recording);
    // A write failed: the recording has stopped; `path` keeps the rows before.
    void failed(const QString& path, const QString& reason);

private:
    GrowingFile file_;
    QString path_;
    device::Ticker* flushTimer_;
};

}  // namespace trend
