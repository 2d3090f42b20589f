/*
 * Runs the status poll. The on/off state is the caption of the diagnos button, so stopCaption
 * alone ends a running poll at the next Timer2 tick. Each tick checks the poll mark in RxComplete
 * and resends the status request on a miss. It gives up after kMissLimit misses in a row. onStatus
 * decodes each answer, shows it and sends the next request while the poll is active.
 */
#include "Poll.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "diagnostics/DeviceStatus.h"
#include "diagnostics/LiveView.h"
#include "diagnostics/Mimic.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/widgets/Controls.h"
#include "link/Exchange.h"

namespace diag {

namespace {
const QColor kGreen(0, 255, 0);
const QColor kRedLamp(255, 0, 0);
}  // namespace

Poll::Poll(const PollWidgets& w, devlink::LinkState& state, devlink::Exchange& exchange, dialogs::Dialogs& dialogs,
           Mimic& mimic, LiveView& view, QTimer& timer2)
    : w_(w), s_(state), exchange_(exchange), dialogs_(dialogs), mimic_(mimic), view_(view), timer2_(timer2) {}

// The caption is the only record of whether the poll runs.
bool Poll::active() const { return w_.diagnos->text() == kActiveCaption; }

void Poll::stopCaption() { w_.diagnos->setText(kIdleCaption); }

void Poll::stopForService() {
    stopCaption();
    timer2_.stop();
}

void Poll::setWatchdogInterval(int ms) { timer2_.setInterval(ms); }

void Poll::sendStatusRequest() {
    s_.RequestCode = 1;
    // A status request is request code 1 with one data byte of 0.
    s_.txLength() = 1;
    s_.txData(0) = 0;
    exchange_.TXD();
}

void Poll::diagnosClick() {
    if (!active()) {
        w_.diagnos->setText(kActiveCaption);
        view_.setText(w_.st_rxd, QStringLiteral("0"));
        view_.setText(w_.st_txd, QStringLiteral("0"));
        timer2_.start();
        // Each start begins with no misses counted.
        s_.PollMissCount = 0;
        sendStatusRequest();
    } else {
        stopCaption();
        timer2_.stop();
    }
}

void Poll::Timer2Timer() {
    if (!active()) {
        timer2_.stop();
        return;
    }
    // A tick that finds the mark clear sets it and counts nothing; a tick that finds it still set
    // counts a miss.
    if (!(s_.RxComplete & devlink::kPollMark)) {
        s_.RxComplete = devlink::kPollMark;
        return;
    }
    ++s_.PollMissCount;
    // With a limit of 10, misses 1 to 9 resend the request, and the tenth stops the poll.
    if (s_.PollMissCount < kMissLimit) {
        sendStatusRequest();
        return;
    }
    timer2_.stop();
    mimic_.notResponding();
    dialogs_.error(QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    stopCaption();
}

void Poll::showStatus(const DeviceStatus& st) {
    // Values are only queued in the LiveView and drawn at its next flush.
    const StatusTexts t = statusTexts(st);
    view_.setText(w_.ttime, t.time);
    view_.setText(w_.tDATE, t.date);
    SpinEdit* rcal = w_.rcal;
    QCheckBox* rstop = w_.rstop;
    const int calibration = st.calibration;
    const bool stopped = st.clockStopped;
    // A spin box repaints itself and what lies under its frame on every setValue, even of
    // the value it shows: set it only when the device's value changed.
    view_.defer(rcal, [rcal, calibration] {
        if (rcal->value() != calibration) rcal->setValue(calibration);
    });
    view_.defer(rstop, [rstop, stopped] { rstop->setChecked(stopped); });
    Lamp* norma = w_.sh_norma;
    Lamp* krit = w_.sh_krit;
    const QColor normaFill = (st.flags & kFlagNormal) ? kGreen : Lamp::kSilver;
    const QColor kritFill = (st.flags & kFlagCritical) ? kRedLamp : Lamp::kSilver;
    view_.defer(norma, [norma, normaFill] { norma->setFill(normaFill); });
    view_.defer(krit, [krit, kritFill] { krit->setFill(kritFill); });
    view_.setText(w_.st_up, t.supply);
    view_.setText(w_.st_tdvd, t.operatingTime);
    view_.setText(w_.st_kvdvd, t.motorStarts);
    view_.setText(w_.st_kzdvd, t.selfStarts);
}

void Poll::onStatus() {
    // PollMissCount was set to 0 by the dispatcher for every answer with code 1.
    const DeviceStatus st = DeviceStatus::decode(s_.rxDataPtr());
    showStatus(st);
    mimic_.statusUpdate(st);
    s_.txData(0) = 0;
    // The next request is always the status request, even if another request went out
    // in between and left its code behind.
    if (active()) sendStatusRequest();
    else mimic_.stopped();
}

}  // namespace diag
