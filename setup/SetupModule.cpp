#include "SetupModule.h"

#include <QComboBox>
#include <QProgressBar>

#include "app/DeviceContext.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/widgets/Place.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "setup/ProgressWindow.h"

namespace setup {

namespace {
const QString kSpeedTitle = QStringLiteral("Установка скорости");
constexpr int k14400 = 6;
}  // namespace

SetupModule::SetupModule(DeviceContext& context, QWidget* diagnosticsPage, QWidget* form)
    : ctx_(context), Timer1(form), form2_(new TForm2(form)), form3_(new TForm3(form)) {
    Place at(diagnosticsPage);
    w_.Button6 = at.button("Button6", QStringLiteral("Поиск ТИРМА"), 472, 9, 112, 26);
    w_.Button9 = at.button("Button9", QStringLiteral("14400 бод/сек"), 590, 9, 118, 26);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(300);

    context.exchange().setHandler(0, [this] { onAcknowledge(); });
    context.on(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    context.on(w_.Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    context.on(w_.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    context.on(&form2_->Timer1, &QTimer::timeout, this, [this] { autoTick(); });
    context.on(form2_->Button2, &QPushButton::clicked, this, [this] { autoCancel(); });
    context.on(form2_, &QDialog::finished, this, [this] { autoClosed(); });
    context.on(&form3_->Timer1, &QTimer::timeout, this, [this] { searchTick(); });
    context.on(form3_->Button2, &QPushButton::clicked, this, [this] { searchCancel(); });
}

void SetupModule::attachSpeedList(QComboBox* cb_speed) {
    cb_speed_ = cb_speed;
    ctx_.on(cb_speed, &QComboBox::activated, this, [this] { cb_speedChange(); });
}

int SetupModule::pickedSpeed() const {
    return cb_speed_ && cb_speed_->currentIndex() >= 0 ? cb_speed_->currentIndex() : k14400;
}

void SetupModule::sendSpeedSet(int code) {
    devlink::LinkState& s = ctx_.state();
    s.RequestCode = 0;
    s.txLength() = 1;
    s.txData(0) = std::uint8_t(code);
    ctx_.exchange().TXD();
}

void SetupModule::sendProbe() {
    devlink::LinkState& s = ctx_.state();
    s.RequestCode = 0;
    s.txLength() = 0;
    ctx_.exchange().TXD();
}

// ---- Manual change -------------------------------------------------------------------

void SetupModule::cb_speedChange() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    if (!dialogs.confirm(QStringLiteral("Внимание скорость обмена данных будет изменена! RS232 не поддерживает "
                                        "скорость выше 14400 бод/сек! Продолжить?"))) {
        dialogs.information(QStringLiteral("Установка скорости отменена"), kSpeedTitle);
        return;
    }
    sendSpeedSet(pickedSpeed());
    ctx_.state().ExchangeState = devlink::kStateSpeedOrdered;
    OldPortSpeedIndex = ctx_.portSpeed().code();
    Timer1.start();
}

void SetupModule::Timer1Timer() {
    devlink::LinkState& s = ctx_.state();
    switch (s.ExchangeState) {
    case devlink::kStateSpeedOrdered:
        ctx_.portSpeed().select(pickedSpeed());
        ctx_.portSpeed().uspeed();
        sendProbe();
        s.ExchangeState = devlink::kStateSpeedProbe1;
        break;
    case devlink::kStateSpeedProbe1:
        sendProbe();
        s.ExchangeState = devlink::kStateSpeedProbe2;
        break;
    case devlink::kStateSpeedProbe2:
        s.RequestCode = 0;
        s.ExchangeState = devlink::kStateIdle;
        Timer1.stop();
        ctx_.portSpeed().select(OldPortSpeedIndex);
        ctx_.portSpeed().uspeed();
        ctx_.dialogs().error(QStringLiteral("Скорость не установлена!"));
        break;
    default:
        break;
    }
}

// ---- Automatic 14400 baud ------------------------------------------------------------

void SetupModule::Button9Click() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    if (ctx_.poll().stopBeforeService(dialogs, QStringLiteral("Повторите установку скорости!    "))) return;
    if (!dialogs.confirm(QStringLiteral("Внимание! Для установки скорости отключите ТИРМА. По истечению 3-х секунд "
                                        "подтвердите нажатием кнопки и включите ТИРМА! Продолжить?"))) {
        dialogs.information(QStringLiteral("Установка отменена"), kSpeedTitle);
        return;
    }
    ctx_.portSpeed().select(k14400);
    ctx_.portSpeed().comspeed();
    ctx_.poll().setWatchdogInterval(kAutoIntervalMs);
    form2_->Timer1.start();
    form2_->Gauge1->setValue(0);
    ctx_.state().ExchangeState = devlink::kStateAuto14400;
    sendSpeedSet(k14400);
    form2_->show();  // application-modal: the event loop keeps running the timers and the line
}

void SetupModule::autoTick() {
    if (form2_->Gauge1->value() >= form2_->Gauge1->maximum()) {
        form2_->Timer1.stop();
        ctx_.state().ExchangeState = devlink::kStateIdle;
        ctx_.dialogs().error(QStringLiteral("Скорость не установлена!"));
        form2_->close();
        return;
    }
    form2_->Gauge1->setValue(form2_->Gauge1->value() + 1);
    sendSpeedSet(k14400);
}

void SetupModule::autoCancel() {
    form2_->Timer1.stop();
    ctx_.state().ExchangeState = devlink::kStateIdle;
    form2_->close();
}

void SetupModule::autoClosed() {
    form2_->Timer1.stop();
    ctx_.state().ExchangeState = devlink::kStateIdle;
}

// ---- Search --------------------------------------------------------------------------

void SetupModule::Button6Click() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    if (ctx_.poll().stopBeforeService(dialogs, QStringLiteral("Повторите поиск устройства!    "))) return;
    if (!dialogs.confirm(QStringLiteral("Для запуска поиска подтвердите нажатием кнопки! Продолжить?"))) {
        dialogs.information(QStringLiteral("Установка отменена"), kSpeedTitle);
        return;
    }
    ctx_.portSpeed().select(0);
    ctx_.portSpeed().comspeed();
    form3_->Timer1.setInterval(kSearchIntervalsMs[0]);
    form3_->Timer1.start();
    form3_->Gauge1->setValue(0);
    SearchTickCount = 0;
    ctx_.state().ExchangeState = devlink::kStateSearch;
    sendProbe();
    form3_->show();
}

void SetupModule::searchTick() {
    form3_->Gauge1->setValue(form3_->Gauge1->value() + 1);
    if (SearchTickCount != 2) {
        sendProbe();
        ++SearchTickCount;
        return;
    }
    SearchTickCount = 0;
    PortSpeed& speed = ctx_.portSpeed();
    if (speed.code() >= 10) {
        form3_->Timer1.stop();
        ctx_.state().ExchangeState = devlink::kStateIdle;
        ctx_.dialogs().error(QStringLiteral("Устройство не найдено!"));
        form3_->close();
        return;
    }
    speed.select(speed.code() + 1);
    speed.comspeed();
    form3_->Timer1.setInterval(kSearchIntervalsMs[speed.code()]);
    sendProbe();
}

void SetupModule::searchCancel() {
    form3_->Timer1.stop();
    ctx_.state().ExchangeState = devlink::kStateIdle;
    SearchTickCount = 0;
    form3_->close();
}

// ---- The acknowledgement -------------------------------------------------------------

void SetupModule::onAcknowledge() {
    devlink::LinkState& s = ctx_.state();
    switch (s.ExchangeState) {
    case devlink::kStateSpeedProbe1:
    case devlink::kStateSpeedProbe2:
        s.RequestCode = 0;
        s.ExchangeState = devlink::kStateIdle;
        Timer1.stop();
        ctx_.dialogs().information(QStringLiteral("Скорость установлена"), kSpeedTitle);
        break;
    case devlink::kStateAuto14400:
        form2_->Timer1.stop();
        s.ExchangeState = devlink::kStateIdle;
        ctx_.dialogs().information(QStringLiteral("Скорость установлена"), kSpeedTitle);
        form2_->close();
        break;
    case devlink::kStateSearch: {
        form3_->Timer1.stop();
        s.ExchangeState = devlink::kStateIdle;
        SearchTickCount = 0;
        // The poll watchdog follows the speed found: at a slow speed a status answer takes
        // longer than the watchdog of a faster one would wait.
        const int code = ctx_.portSpeed().code();
        if (code >= 0 && code < frame::kSpeedCount) ctx_.poll().setWatchdogInterval(frame::kPollIntervalsMs[code]);
        ctx_.dialogs().information(QStringLiteral("Устройство найдено"), QStringLiteral("Поиск устройства"));
        form3_->close();
        break;
    }
    default:
        break;
    }
}

}  // namespace setup
