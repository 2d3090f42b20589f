/*
 * Carries out the page's two one-shot services over the shared link state. Each button handler
 * returns at once when the poll had to be stopped for the service, since the user is then told to
 * press again. Otherwise it writes its request code, and for the clock its data bytes, into the
 * state and calls TXD. The answer handlers then show the result.
 */
#include "DeviceClock.h"

#include <QCheckBox>
#include <QLabel>

#include "diagnostics/Clock.h"
#include "diagnostics/Poll.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/widgets/Controls.h"
#include "link/Exchange.h"

namespace diag {

DeviceClock::DeviceClock(SpinEdit* rcal, QCheckBox* rstop, QLabel* st_vmk, devlink::LinkState& state,
                         devlink::Exchange& exchange, dialogs::Dialogs& dialogs, Poll& poll)
    : rcal_(rcal), rstop_(rstop), st_vmk_(st_vmk), s_(state), exchange_(exchange), dialogs_(dialogs), poll_(poll) {}

void DeviceClock::Button11Click() {
    if (poll_.stopBeforeService(dialogs_, QStringLiteral("Повторите корректировку даты и времени!    "))) return;
    if (!dialogs_.confirm(QStringLiteral("Продолжить корректировку даты и времени?"))) {
        dialogs_.information(QStringLiteral("Корректировка даты и времени отменена"),
                             QStringLiteral("Корректировка даты и времени"));
        return;
    }
    // clockSetBytes packs the calibration, the stop flag and the PC time. Each resulting byte goes
    // into the transmit data in order, starting at index 0.
    const auto bytes = clockSetBytes(rcal_->readValue(), rstop_->isChecked(), now());
    for (int i = 0; i < int(bytes.size()); ++i) s_.txData(i) = bytes[i];
    s_.RequestCode = 4;
    exchange_.TXD();
}

void DeviceClock::Button3Click() {
    if (poll_.stopBeforeService(dialogs_, QStringLiteral("Повторите считывание версии программы МК!    "))) return;
    st_vmk_->clear();
    s_.RequestCode = 15;
    exchange_.TXD();
}

void DeviceClock::onClockSet() {
    dialogs_.information(QStringLiteral("Корректировка выполнена!"), QStringLiteral("Корректировка времени"));
}

void DeviceClock::onVersion() { st_vmk_->setText(decodeVersionText(s_.rxDataPtr())); }

}  // namespace diag
