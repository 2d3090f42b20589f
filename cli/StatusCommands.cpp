// status, version and clock set.
#include <optional>

#include "cli/Commands.h"
#include "cli/Connections.h"
#include "cli/ExitCode.h"
#include "cli/Formats.h"
#include "cli/Output.h"
#include "device/Device.h"
#include "device/Protocol.h"

namespace cli {

namespace {

// One status request, as a step of the poll would send it (asked again when its answer is
// lost); the core decodes the answer.
std::optional<diag::DeviceStatus> readStatus(Context& c, Waiter::End* end) {
    std::optional<diag::DeviceStatus> got;
    Connections on;
    on << QObject::connect(&c.core.poll(), &device::Poll::status, &c.waiter, [&](const diag::DeviceStatus& s) {
        got = s;
        c.waiter.done();
    });
    c.core.requests().ask(device::request::status());
    *end = c.waiter.wait();
    return *end == Waiter::End::Done ? got : std::nullopt;
}

int follow(Context& c) {
    device::Poll& poll = c.core.poll();
    // The poll's own watchdog decides when the device no longer answers: ten missed
    // requests, one watchdog interval apart, as --timeout asks.
    if (c.options.timeoutMs > 0) poll.setWatchdogInterval(std::max(1, c.options.timeoutMs / device::Poll::kMissLimit));
    bool notResponding = false;
    Connections on;
    on << QObject::connect(&poll, &device::Poll::status, &c.waiter,
                           [&](const diag::DeviceStatus& s) { c.out.streamItem(statusLine(s), statusJson(s)); })
       << QObject::connect(&poll, &device::Poll::notResponding, &c.waiter, [&] {
              notResponding = true;
              c.waiter.done();
          })
       // Ctrl+C: no request after the one on its way, which is still shown.
       << QObject::connect(&c.waiter, &Waiter::interruptRequested, &poll, [&poll] { poll.stop(); });
    poll.start();
    const Waiter::End end = c.waiter.wait();
    poll.stop();
    if (notResponding) {
        c.out.failure(kNoAnswer, QStringLiteral("timeout"),
                      QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."),
                      {{QStringLiteral("request"), QStringLiteral("status")}});
        return kNoAnswer;
    }
    if (end == Waiter::End::Interrupted) return kDone;  // the poll runs until interrupted: that is its end
    return c.failed(end);
}

}  // namespace

int statusCommand(Context& c) {
    if (c.options.follow) return follow(c);
    Waiter::End end{};
    const std::optional<diag::DeviceStatus> s = readStatus(c, &end);
    if (!s) return c.failed(end);
    c.out.result(kDone, statusText(*s), statusJson(*s));
    return kDone;
}

int versionCommand(Context& c) {
    QString version;
    Connections on;
    on << QObject::connect(&c.core.clockService(), &device::ClockService::versionRead, &c.waiter,
                           [&](const QString& v) {
                               version = v.trimmed();
                               c.waiter.done();
                           });
    c.core.clockService().readVersion();
    const Waiter::End end = c.waiter.wait();
    if (end != Waiter::End::Done) return c.failed(end);
    c.out.result(kDone, version, {{QStringLiteral("version"), version}});
    return kDone;
}

int clockSetCommand(Context& c) {
    // The clock's calibration and its run or stop state stay as the device has them: the
    // window sends back what its poll shows.
    Waiter::End end{};
    const std::optional<diag::DeviceStatus> s = readStatus(c, &end);
    if (!s) return c.failed(end);
    if (c.waiter.interrupted()) return c.interrupted();

    Connections on;
    on << QObject::connect(&c.core.clockService(), &device::ClockService::clockSet, &c.waiter, [&] { c.waiter.done(); });
    const QDateTime moment = c.options.time.value_or(c.core.clock().now());
    c.core.clockService().setClock(s->calibration, s->clockStopped, moment);
    end = c.waiter.wait();
    if (end != Waiter::End::Done) return c.failed(end);
    const QString when = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text = QStringLiteral("Корректировка выполнена! Часы устройства %1 установлены на %2 (калибровка %3%4).")
                       .arg(c.options.deviceNumber)
                       .arg(when)
                       .arg(s->calibration >= 0 ? QStringLiteral("+") : QString())
                       .arg(s->calibration);
    if (s->clockStopped) text += QStringLiteral("\nЧасы устройства остановлены и остаются остановленными.");
    c.out.result(kDone, text,
                 {{QStringLiteral("time"), moment.toString(Qt::ISODate)},
                  {QStringLiteral("calibration"), s->calibration},
                  {QStringLiteral("clockStopped"), s->clockStopped}});
    return kDone;
}

}  // namespace cli
