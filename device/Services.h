#pragma once
// The one-request services: the device clock set from a given moment, the firmware version,
// and the operating-time record read or reset.
#include <QDateTime>
#include <QObject>
#include <QString>

#include "device/OperatingRecord.h"

namespace devlink {
class Exchange;
struct Answer;
}  // namespace devlink

namespace device {

class ReportChain;
class Requests;

class ClockService : public QObject {
    Q_OBJECT
public:
    explicit ClockService(const Requests& requests, QObject* parent = nullptr);

    // `calibration` -31..31; `stopped`: the clock is to stand still.
    void setClock(int calibration, bool stopped, const QDateTime& moment);
    void readVersion();

    void onClockSet(const devlink::Answer& answer);
    void onVersion(const devlink::Answer& answer);

signals:
    void clockSet();
    void versionRead(const QString& version);

private:
    const Requests& requests_;
};

class RecordService : public QObject {
    Q_OBJECT
public:
    RecordService(const Requests& requests, ReportChain& chain, QObject* parent = nullptr);

    void read();
    void reset();

    void onRecord(const devlink::Answer& answer);

signals:
    // Every record the device sent: read (reset false) or just reset.
    void received(const records::OperatingRecord& record, bool reset);
    // A reading that was not a step of the report is done.
    void readDone();
    void resetDone();

private:
    const Requests& requests_;
    ReportChain& chain_;
};

}  // namespace device
