// speed set and search.
#include "cli/Commands.h"
#include "cli/Connections.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "device/Device.h"
#include "link/FrameCodec.h"

namespace cli {

namespace {

int baudOf(int code) { return code >= 0 && code < frame::kSpeedCount ? frame::kSpeeds[code] : 0; }

}  // namespace

int speedSetCommand(Context& c) {
    // The change runs on its own timer: the order, the PC at the new speed, two probes, and
    // without an answer the PC back at the speed it had. An interrupt waits for its end, so
    // that the PC never stays at a speed the device did not take.
    c.waiter.setRequestTimeout(false);
    c.waiter.setInterruptible(false);
    bool set = false;
    Waiter::End end{};
    {
        Connections on;
        on << QObject::connect(&c.core.speedChange(), &device::SpeedChange::finished, &c.waiter, [&](bool taken) {
            set = taken;
            c.waiter.done();
        });
        c.core.speedChange().start(c.options.targetSpeedCode);
        end = c.waiter.wait();
    }
    if (end != Waiter::End::Done) return c.failed(end);
    const int now = baudOf(c.core.lineSpeed().code());
    if (!set) {
        c.out.failure(kNotAsAsked, QStringLiteral("speed-not-set"),
                      QStringLiteral("Скорость не установлена! Устройство не ответило на %1 бод/сек; порт снова на %2 бод/сек.")
                          .arg(baudOf(c.options.targetSpeedCode))
                          .arg(now),
                      {{QStringLiteral("speed"), QJsonValue()}, {QStringLiteral("portSpeed"), now}});
        return kNotAsAsked;
    }
    c.out.result(kDone,
                 QStringLiteral("Скорость установлена: устройство %1 отвечает на %2 бод/сек.").arg(c.options.deviceNumber).arg(now),
                 {{QStringLiteral("speed"), now}});
    return kDone;
}

int searchCommand(Context& c) {
    // Probes at every speed from 300 baud up on the search's own timer. An interrupt ends it
    // at once (it changes nothing on the device) and puts the port back at its speed.
    c.waiter.setRequestTimeout(false);
    bool found = false;
    Waiter::End end{};
    {
        Connections on;
        on << QObject::connect(&c.core.search(), &device::Search::finished, &c.waiter, [&](bool taken) {
            found = taken;
            c.waiter.done();
        })
           << QObject::connect(&c.waiter, &Waiter::interruptRequested, &c.core, [&c] {
                  c.core.search().cancel();
                  c.core.lineSpeed().select(c.options.speedCode);
                  c.core.lineSpeed().apply();
                  c.waiter.done();
              });
        c.out.note(QStringLiteral("Поиск устройства %1 на скоростях от 300 до 115200 бод/сек…").arg(c.options.deviceNumber));
        c.core.search().start();
        end = c.waiter.wait();
    }
    if (c.waiter.interrupted()) return c.interrupted();
    if (end != Waiter::End::Done) return c.failed(end);
    if (!found) {
        c.core.lineSpeed().select(c.options.speedCode);
        c.core.lineSpeed().apply();
        c.out.failure(kNotAsAsked, QStringLiteral("not-found"), QStringLiteral("Устройство не найдено!"),
                      {{QStringLiteral("speed"), QJsonValue()}});
        return kNotAsAsked;
    }
    const int speed = baudOf(c.core.lineSpeed().code());
    c.out.result(kDone, QStringLiteral("Устройство найдено: %1 отвечает на %2 бод/сек.").arg(c.options.deviceNumber).arg(speed),
                 {{QStringLiteral("speed"), speed}});
    return kDone;
}

}  // namespace cli
