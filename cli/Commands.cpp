/*
 * Turns the end of a Waiter wait into tirma2-cli's exit status and printed failure, names the
 * opened port for those messages, and dispatches the parsed command. Commands call Context::failed
 * after a wait; an interrupt continues in Context::interrupted.
 */
#include "Commands.h"

#include <QJsonObject>

#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "device/Device.h"
#include "link/FrameCodec.h"
#include "link/PortList.h"

namespace cli {

// Done returns kDone and prints nothing; each other end prints one failure and returns its own
// status.
int Context::failed(Waiter::End end) {
    switch (end) {
    case Waiter::End::Done:
        return kDone;
    case Waiter::End::Interrupted:
        return interrupted();
    case Waiter::End::TimedOut:
        // The attempts clause appears only from two attempts on: 3 gives ", спрошено 3 раза", 1
        // gives nothing. The baud comes from the options' speed code.
        out.failure(kNoAnswer, QStringLiteral("timeout"),
                    QStringLiteral("Устройство %1 не ответило на запрос «%2» за %3 мс%4 (порт %5, %6 бод/сек). "
                                   "Проверьте заводской номер (-n), скорость (её находит tirma2-cli search), "
                                   "кабель и питание устройства.")
                        .arg(options.deviceNumber)
                        .arg(waiter.unansweredRequest())
                        .arg(waiter.timeoutMs())
                        .arg(waiter.unansweredAttempts() > 1
                                 ? QStringLiteral(", спрошено %1 раза").arg(waiter.unansweredAttempts())
                                 : QString())
                        .arg(portWords())
                        .arg(frame::kSpeeds[options.speedCode]),
                    {{QStringLiteral("request"), waiter.unansweredKind()},
                     {QStringLiteral("timeoutMs"), waiter.timeoutMs()},
                     {QStringLiteral("attempts"), waiter.unansweredAttempts()},
                     {QStringLiteral("port"), portWords()}});
        return kNoAnswer;
    case Waiter::End::LineLost:
        out.failure(kPortFailed, QStringLiteral("port"), waiter.lineFailure());
        return kPortFailed;
    }
    return kNotAsAsked;
}

QString Context::portWords() const {
    // A given path is shown as it stands; otherwise the port name, with its device path added when
    // devicePath finds one.
    if (!options.portPath.isEmpty()) return options.portPath;
    const QString path = devlink::devicePath(options.portNumber);
    return path.isEmpty() ? options.portName() : QStringLiteral("%1 = %2").arg(options.portName(), path);
}

int Context::interrupted() {
    // The interrupt status is the signal plus 128: status 130 prints signal 2, and 130 is also the
    // exit status returned.
    QString message = QStringLiteral("Прервано (сигнал %1).").arg(waiter.interruptStatus() - 128);
    // A request that had already timed out when the interrupt came is reported as well.
    if (waiter.timedOut())
        message += QStringLiteral(" Ответа на запрос «%1» не было за %2 мс.").arg(waiter.unansweredRequest()).arg(waiter.timeoutMs());
    out.failure(waiter.interruptStatus(), QStringLiteral("interrupted"), message);
    return waiter.interruptStatus();
}

int runCommand(Context& c) {
    switch (c.options.command) {
    case Command::Status: return statusCommand(c);
    case Command::Version: return versionCommand(c);
    case Command::ClockSet: return clockSetCommand(c);
    case Command::ConfigRead: return configReadCommand(c);
    case Command::ConfigDiff: return configDiffCommand(c);
    case Command::ConfigWrite: return configWriteCommand(c);
    case Command::Calibrate: return calibrateCommand(c);
    case Command::Events: return eventsCommand(c);
    case Command::Record: return recordCommand(c);
    case Command::Report: return reportCommand(c);
    case Command::SpeedSet: return speedSetCommand(c);
    case Command::Search: return searchCommand(c);
    }
    // Reached only for a command value outside the listed cases.
    return kUsage;
}

}  // namespace cli
