/*
 * Implements the shared context: the device number lookup, the list of device-changing buttons
 * with their enabling and disabling, and the fallback objects returned while no poll or speed list
 * is registered.
 */
#include "DeviceContext.h"

#include <QPushButton>

#include "frameworks/dialogs/Dialogs.h"
#include "link/Exchange.h"

// Returns false without touching anything when no poll runs; otherwise it stops the poll before
// the box tells the user to press again.
bool PollControl::stopBeforeService(dialogs::Dialogs& dialogs, const QString& repeat) {
    if (!active()) return false;
    stopForService();
    dialogs.information(repeat, dialogs::kTitle);
    return true;
}

namespace {

// Stands in until the diagnostics feature registers the poll.
class NoPoll final : public PollControl {
public:
    bool active() const override { return false; }
    void stopCaption() override {}
    void stopForService() override {}
    void setWatchdogInterval(int) override {}
    QPushButton* button() const override { return nullptr; }
};

// Reports code -1, the same as an empty list, and ignores every request.
class NoPortSpeed final : public PortSpeed {
public:
    int code() const override { return -1; }
    void select(int) override {}
    void uspeed() override {}
    void comspeed() override {}
};

}  // namespace

DeviceContext::DeviceContext(devlink::Port& port, devlink::LinkState& state, devlink::Exchange& exchange,
                             dialogs::Dialogs& dialogs, QObject* parent)
    : QObject(parent), port_(port), state_(state), exchange_(exchange), dialogs_(dialogs) {}

// Returns 0 until a number reader has been installed in the exchange.
int DeviceContext::deviceNumber() const { return exchange_.deviceNumber ? exchange_.deviceNumber() : 0; }

void DeviceContext::addDeviceButton(QPushButton* button) {
    button->setEnabled(false);
    deviceButtons_.append(button);
}

// A button destroyed since it was added reads as null through QPointer and is left out.
QList<QPushButton*> DeviceContext::deviceButtons() const {
    QList<QPushButton*> out;
    for (const auto& b : deviceButtons_)
        if (b) out.append(b);
    return out;
}

void DeviceContext::enabled() {
    for (QPushButton* b : deviceButtons()) b->setEnabled(true);
    // The fallback poll has no button, so only a registered poll's button gets enabled.
    if (QPushButton* diagnos = poll().button()) diagnos->setEnabled(true);
}

void DeviceContext::disabled() {
    for (QPushButton* b : deviceButtons()) b->setEnabled(false);
    emit deviceReset();
}

void DeviceContext::deviceNumberChanged() {
    ConfigLoaded = false;
    disabled();
}

// These are function-local statics, so callers always get a usable object, shared by every
// context, until setPoll or setPortSpeed registers a real one.
PollControl& DeviceContext::poll() const {
    static NoPoll none;
    return poll_ ? *poll_ : none;
}

PortSpeed& DeviceContext::portSpeed() const {
    static NoPortSpeed none;
    return portSpeed_ ? *portSpeed_ : none;
}
