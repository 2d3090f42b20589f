#pragma once
// What the features of the main window share. The window owns one and hands it to each
// feature: the line (port, exchange engine and its state), the boxes, whether a
// configuration has been read from the device now addressed (ConfigLoaded), the buttons
// that need such a configuration, and the poll, which other services stop before they send.
#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <utility>

#include "frameworks/dialogs/Guard.h"

class QPushButton;
class QString;
namespace dialogs {
class Dialogs;
}  // namespace dialogs
namespace devlink {
class Exchange;
class Port;
struct LinkState;
}  // namespace devlink

// The status poll as the other features see it.
class PollControl {
public:
    virtual ~PollControl() = default;
    // The poll runs (its button says "Остановить").
    virtual bool active() const = 0;
    // Writes "Диагностика" into the poll button: a running poll stops at its next tick.
    virtual void stopCaption() = 0;
    // Stops the poll at once, caption and watchdog, before a service that must not run
    // beside it.
    virtual void stopForService() = 0;
    // Interval of the poll watchdog, from the speed table.
    virtual void setWatchdogInterval(int ms) = 0;
    // The poll button: enabled together with the device-changing buttons.
    virtual QPushButton* button() const = 0;

    // A service asked for while the poll runs: stops the poll, tells the user to press the
    // service's button again (`repeat`) and returns true. False when no poll ran.
    bool stopBeforeService(dialogs::Dialogs& dialogs, const QString& repeat);
};

// The PC's line speed as the other features see it: the list cb_spgl and the port.
class PortSpeed {
public:
    virtual ~PortSpeed() = default;
    // The speed code selected in the list (-1 when none).
    virtual int code() const = 0;
    // Selects a code in the list; nothing else happens (no speed change of the list's own).
    virtual void select(int code) = 0;
    // The selected code's line speed and poll watchdog interval.
    virtual void uspeed() = 0;
    // Only the selected code's line speed.
    virtual void comspeed() = 0;
};

class DeviceContext : public QObject {
    Q_OBJECT
public:
    DeviceContext(devlink::Port& port, devlink::LinkState& state, devlink::Exchange& exchange,
                  dialogs::Dialogs& dialogs, QObject* parent = nullptr);

    devlink::Port& port() const { return port_; }
    devlink::LinkState& state() const { return state_; }
    devlink::Exchange& exchange() const { return exchange_; }
    dialogs::Dialogs& dialogs() const { return dialogs_; }
    // The device number the next request goes to (0 before the window has set it up).
    int deviceNumber() const;

    // Connects `signal` of `sender` to `f` as an entry point of the program: an error that
    // `f` does not handle ends it with an error box. The connection ends with `receiver`.
    template <class Sender, class Signal, class F>
    QMetaObject::Connection on(Sender* sender, Signal signal, const QObject* receiver, F f) {
        return QObject::connect(sender, signal, receiver, guarded(dialogs_, std::move(f)));
    }

    // A configuration answer came from the device now addressed.
    bool configLoaded() const { return ConfigLoaded; }
    void setConfigLoaded(bool loaded) { ConfigLoaded = loaded; }

    // The device-changing buttons: each feature adds its own. They start disabled.
    void addDeviceButton(QPushButton* button);
    QList<QPushButton*> deviceButtons() const;
    // Enables the device-changing buttons and the poll button.
    void enabled();
    // Disables the device-changing buttons and resets the diagram (deviceReset).
    void disabled();
    // The device number changed: the configuration read before is not this device's.
    void deviceNumberChanged();

    void setPoll(PollControl* poll) { poll_ = poll; }
    PollControl& poll() const;
    void setPortSpeed(PortSpeed* speed) { portSpeed_ = speed; }
    PortSpeed& portSpeed() const;

signals:
    // Emitted by disabled().
    void deviceReset();
    // A configuration answer told which inputs are in use (bits 0-3 inputs 1..4, bit 5 the
    // permission contact) and the type codes of the four inputs (two bits each, input 1 in
    // bits 1-0).
    void inputsConfigured(std::uint8_t inUse, std::uint8_t types);

private:
    devlink::Port& port_;
    devlink::LinkState& state_;
    devlink::Exchange& exchange_;
    dialogs::Dialogs& dialogs_;
    bool ConfigLoaded = false;
    QList<QPointer<QPushButton>> deviceButtons_;
    PollControl* poll_ = nullptr;
    PortSpeed* portSpeed_ = nullptr;
};
