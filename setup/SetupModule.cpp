/*
 * Connects Button6, Button9 and the attached speed list to the core's search, automatic 14400-baud
 * and speed-change operations, showing progress in TForm3 and TForm2 and reporting each outcome in
 * a box. Both button handlers first check the poll: when stopForService stopped a running one, the
 * user is asked to press again and nothing starts. Otherwise the user confirms, the operation
 * starts and its window is shown. The windows close when the operation finishes or when Cancel is
 * pressed, which also cancels the operation.
 */
#include "SetupModule.h"

#include <QComboBox>
#include <QProgressBar>

#include "device/Device.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/widgets/Place.h"
#include "setup/ProgressWindow.h"

namespace setup {

namespace {
const QString kSpeedTitle = QStringLiteral("Установка скорости");
}  // namespace

SetupModule::SetupModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* diagnosticsPage, QWidget* form)
    : core_(core), dialogs_(dialogs), form2_(new TForm2(form)), form3_(new TForm3(form)) {
    Place at(diagnosticsPage);
    w_.Button6 = at.button("Button6", QStringLiteral("Поиск ТИРМА"), 472, 9, 112, 26);
    w_.Button9 = at.button("Button9", QStringLiteral("14400 бод/сек"), 590, 9, 118, 26);

    // A hand-picked speed change has no progress window, so only the box is shown.
    connect(&core.speedChange(), &device::SpeedChange::finished, this, [this](bool set) {
        if (set) dialogs_.information(QStringLiteral("Скорость установлена"), kSpeedTitle);
        else dialogs_.error(QStringLiteral("Скорость не установлена!"));
    });

    device::Auto14400& automatic = core.auto14400();
    connect(&automatic, &device::Auto14400::progress, form2_->Gauge1, &QProgressBar::setValue);
    connect(&automatic, &device::Auto14400::finished, this, [this](bool set) {
        if (set) dialogs_.information(QStringLiteral("Скорость установлена"), kSpeedTitle);
        else dialogs_.error(QStringLiteral("Скорость не установлена!"));
        form2_->close();
    });
    connect(form2_->Button2, &QPushButton::clicked, this, [this] {
        core_.auto14400().cancel();
        form2_->close();
    });
    // Any close of TForm2, the title-bar button included, also cancels the automatic setting.
    connect(form2_, &QDialog::finished, this, [this] { core_.auto14400().cancel(); });

    device::Search& search = core.search();
    connect(&search, &device::Search::progress, form3_->Gauge1, &QProgressBar::setValue);
    connect(&search, &device::Search::finished, this, [this](bool found) {
        if (found) dialogs_.information(QStringLiteral("Устройство найдено"), QStringLiteral("Поиск устройства"));
        else dialogs_.error(QStringLiteral("Устройство не найдено!"));
        form3_->close();
    });
    connect(form3_->Button2, &QPushButton::clicked, this, [this] {
        core_.search().cancel();
        form3_->close();
    });

    connect(w_.Button9, &QPushButton::clicked, this, guarded(dialogs, [this] { onAuto14400Clicked(); }));
    connect(w_.Button6, &QPushButton::clicked, this, guarded(dialogs, [this] { onSearchClicked(); }));
}

void SetupModule::attachSpeedList(QComboBox* cb_speed) {
    cb_speed_ = cb_speed;
    connect(cb_speed, &QComboBox::activated, this, guarded(dialogs_, [this] { onSpeedPicked(); }));
}

int SetupModule::pickedSpeed() const {
    // With no list attached, or nothing selected in it, the 14400 code is used.
    return cb_speed_ && cb_speed_->currentIndex() >= 0 ? cb_speed_->currentIndex() : device::kSpeed14400;
}

bool SetupModule::pollStoppedFor(const QString& repeat) {
    // True only when a running poll was stopped; the caller then returns so the user repeats the
    // action with the poll stopped.
    if (!core_.poll().stopForService()) return false;
    dialogs_.information(repeat, dialogs::kTitle);
    return true;
}

void SetupModule::onSpeedPicked() {
    if (!dialogs_.confirm(QStringLiteral("Внимание скорость обмена данных будет изменена! RS232 не поддерживает "
                                         "скорость выше 14400 бод/сек! Продолжить?"))) {
        // Declining leaves the device's speed unchanged and says so.
        dialogs_.information(QStringLiteral("Установка скорости отменена"), kSpeedTitle);
        return;
    }
    core_.speedChange().start(pickedSpeed());
}

void SetupModule::onAuto14400Clicked() {
    if (pollStoppedFor(QStringLiteral("Повторите установку скорости!    "))) return;
    if (!dialogs_.confirm(QStringLiteral("Внимание! Для установки скорости отключите ТИРМА. По истечению 3-х секунд "
                                         "подтвердите нажатием кнопки и включите ТИРМА! Продолжить?"))) {
        dialogs_.information(QStringLiteral("Установка отменена"), kSpeedTitle);
        return;
    }
    core_.auto14400().start();
    form2_->show();  // application-modal: the event loop keeps running the timers and the line
}

void SetupModule::onSearchClicked() {
    if (pollStoppedFor(QStringLiteral("Повторите поиск устройства!    "))) return;
    if (!dialogs_.confirm(QStringLiteral("Для запуска поиска подтвердите нажатием кнопки! Продолжить?"))) {
        // Declining starts no search; the box reuses the speed title.
        dialogs_.information(QStringLiteral("Установка отменена"), kSpeedTitle);
        return;
    }
    core_.search().start();
    form3_->show();
}

}  // namespace setup
