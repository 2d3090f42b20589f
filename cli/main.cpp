// tirma2-cli: the ТИРМА-2 from a shell. Reads the options, checks the command's files, opens
// the port and runs the command on the device core; the exit status says how it went.
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "Version.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Inputs.h"
#include "cli/Interrupts.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/PortOpener.h"
#include "device/Device.h"
#include "device/LineCapture.h"
#include "link/SerialChannel.h"

namespace {

// QCoreApplication: no display, no fonts. A PDF report needs QtGui's painter and fonts:
// that command alone gets a QGuiApplication on the offscreen platform.
std::unique_ptr<QCoreApplication> makeApplication(const cli::Options& o, int& argc, char** argv) {
    if (o.command == cli::Command::Report && o.file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const cli::ParseResult parsed = cli::parseArguments(args);
    if (!parsed.options) {
        cli::Output(parsed.json, QString()).failure(cli::kUsage, QStringLiteral("usage"), parsed.error);
        return cli::kUsage;
    }
    const cli::Options& o = *parsed.options;
    if (o.help) {
        std::fputs(cli::usageText().toUtf8().constData(), stdout);
        return cli::kDone;
    }
    if (o.version) {
        std::printf("tirma2-cli %s\n", TIRMA2_VERSION);
        return cli::kDone;
    }

    const std::unique_ptr<QCoreApplication> app = makeApplication(o, argc, argv);
    cli::Output out(o.json, o.commandName());
    int status = cli::kDone;
    std::optional<cli::Inputs> inputs = cli::checkInputs(o, out, &status);
    if (!inputs) return status;

    // Signals are taken from here on: nothing has gone out on the line yet.
    cli::Interrupts interrupts;
    devlink::SerialChannel port;
    device::Device core(port);
    core.setDeviceNumber(std::uint16_t(o.deviceNumber));
    // The session on the line, when asked for: from before the port opens to the end.
    device::LineCapture capture(core.exchange(), port, core.clock());
    if (!o.capturePath.isEmpty()) {
        QString why;
        if (!capture.start(o.capturePath, &why)) {
            out.failure(cli::kOutputFailed, QStringLiteral("capture"),
                        QStringLiteral("Файл %1 не записан: %2.").arg(o.capturePath, why));
            return cli::kOutputFailed;
        }
        QObject::connect(&capture, &device::LineCapture::failed, &capture,
                         [&out](const QString& message) { out.note(message); });
    }
    try {
        cli::openPort(port, o);
    } catch (const devlink::SerialError& e) {
        const QString details = e.details().isEmpty() ? QString::fromStdString(e.what()) : e.details();
        out.failure(cli::kPortFailed, QStringLiteral("port"),
                    QStringLiteral("Ошибка открытия порта %1 ! %2").arg(o.portName(), details));
        return cli::kPortFailed;
    }
    // The PC's speed, and the poll's watchdog with it.
    core.lineSpeed().select(o.speedCode);
    core.lineSpeed().apply();

    // A reading whose answer is lost is asked again (twice at most); a write is settled by
    // reading what the unit holds.
    core.requests().setTimeoutMs(o.requestTimeoutMs());
    core.requests().setAttempts(cli::kAttempts);
    core.exchange().setStrictMatching(true);
    cli::Waiter waiter(core, interrupts, o.requestTimeoutMs());
    QObject::connect(&waiter, &cli::Waiter::interruptRequested, &waiter, [&waiter, &out] {
        if (!waiter.interruptible())
            out.note(QStringLiteral("Прерывание: смена скорости доводится до конца…"));
        else if (waiter.awaitingAnswer())
            out.note(QStringLiteral("Прерывание: жду ответа на запрос «%1» (не дольше %2 мс)…")
                         .arg(waiter.unansweredRequest())
                         .arg(waiter.timeoutMs()));
    });
    cli::Context context{o, core, waiter, out, inputs->settings, inputs->templatePath, inputs->restore};
    try {
        status = cli::runCommand(context);
    } catch (const devlink::SerialError& e) {
        out.failure(cli::kPortFailed, QStringLiteral("port"),
                    QStringLiteral("Порт %1: %2").arg(o.portName(), QString::fromStdString(e.what())));
        status = cli::kPortFailed;
    }
    capture.stop();
    port.close();
    return status;
}
