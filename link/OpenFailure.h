#pragma once
// Why a serial device did not open, in words a service engineer can act on. The box that
// reports a failed open keeps its one fixed line; these words go into its details.
#include <QSerialPort>
#include <QString>

namespace devlink {

enum class OpenFailure { NoDevice, Busy, NoPermission, Other };

// What QSerialPort's error means for the device at hand. Qt reports a device held by
// another program (its lock file or an exclusive open) and a device the user may not open
// both as PermissionError; `accessible` (the user may read and write the device node)
// tells them apart.
OpenFailure classifyOpenFailure(QSerialPort::SerialPortError error, bool deviceExists, bool accessible);

// The details for the box: what happened to `device`, what to do, and the system's own
// message. `group` owns the device node (dialout on Debian); `holder`, when known, is the
// program that holds it: "tirma2 (PID 1234)".
QString openFailureDetails(OpenFailure failure, const QString& device, const QString& group,
                           const QString& systemMessage, const QString& holder = {});

// The program that holds the device node `device` open, as the system tells it (a serial
// lock file, or the open files in /proc): "tirma2 (PID 1234)"; empty when it cannot tell.
QString portHolder(const QString& device);

// Looks at the device node itself: whether it exists, whether this user may read and write
// it, and its group; then classifies and words the failure.
QString describeOpenFailure(QSerialPort::SerialPortError error, const QString& device, const QString& systemMessage);

}  // namespace devlink
