/*
 * Runs the configuration page. The constructor builds the widgets, then ConfigFields,
 * settings-file handling, comparison and write history over them, and connects the device's
 * Configuration, Calibration and clock signals and the page's buttons. Writing goes through
 * onWriteClicked, which checks the seven coefficient texts before handing recordToWrite to
 * Configuration::write. Calibration runs from start through samplesTaken to writeCalibration and
 * then writeCoefficients. written_ records which kind of write was last asked for, so that
 * read-back mismatches and unacknowledged outcomes get the right title and are ignored after the
 * device changes.
 */
#include "ConfigModule.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "config/Verification.h"
#include "device/Coefficients.h"
#include "device/Device.h"
#include "device/Protocol.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"

namespace config {

namespace {
const QString kWriteTitle = QStringLiteral("Запись конфигурации");
const QString kCalibrationTitle = QStringLiteral("Автокалибровка");
}  // namespace

ConfigModule::ConfigModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page)
    : core_(core),
      dialogs_(dialogs),
      w_(buildPage(page)),
      fields_(w_, this),
      files_(fields_, dialogs),
      comparer_(fields_, files_, dialogs, page, this),
      history_(core.configuration(), files_, comparer_, dialogs, page, this) {
    // The lambdas capture `this` and run only when called, so each file or history entry gets the
    // device number, firmware and time current at that moment.
    files_.origin = [this] { return origin(); };
    files_.lastRead = [this] { return core_.configuration().lastRead(); };
    history_.origin = [this] { return origin(); };
    // guarded(...) returns a callable that is invoked at once with the history entry's path.
    connect(&history_, &WriteHistory::restoreRequested, this,
            [this](const QString& path) { guarded(dialogs_, [this, path] { restoreCoefficients(path); })(); });
    // btn_read_konf is not in this set. Reading stays possible after a device change disables
    // these buttons, and showConfiguration enables them again once a record arrives.
    for (QPushButton* b : {w_.btn_write_konf, w_.Button5, w_.btn_save_file, w_.btn_load_file, w_.btn_history, w_.btn_compare})
        deviceButtons_.add(b);

    device::Configuration& configuration = core.configuration();
    connect(&configuration, &device::Configuration::received, this, &ConfigModule::showConfiguration);
    connect(&configuration, &device::Configuration::readDone, this, [this] {
        dialogs_.information(QStringLiteral("Конфигурация считана"), QStringLiteral("Считывание конфигурации"));
    });
    connect(&configuration, &device::Configuration::written, this,
            [this] { dialogs_.information(QStringLiteral("Конфигурация записана"), kWriteTitle); });
    connect(&configuration, &device::Configuration::coefficientsWritten, this, [this] {
        dialogs_.information(QStringLiteral("Внимание! Калибровка завершена."), kCalibrationTitle);
    });
    connect(&configuration, &device::Configuration::heldDifferently, this, &ConfigModule::warnHeldDifferently);
    connect(&configuration.writing(), &device::ConfigurationWrite::finished, this, &ConfigModule::tellUnacknowledged);
    connect(&core.clockService(), &device::ClockService::versionRead, this, [this](const QString& v) { firmware_ = v; });
    connect(&core, &device::Device::deviceChanged, this, [this] {
        deviceButtons_.setEnabled(false);
        // What was learnt of the device addressed before is not this one's.
        firmware_.clear();
        // With Nothing set, warnHeldDifferently and tellUnacknowledged stay silent about any
        // read-back or outcome of a write made before the change.
        written_ = Written::Nothing;
    });

    device::Calibration& calibration = core.calibration();
    connect(&calibration, &device::Calibration::sampleTaken, w_.PBk, &QProgressBar::setValue);
    connect(&calibration, &device::Calibration::samplesTaken, this,
            [this](const device::Calibration::Sums& sums) { writeCalibration(sums); });

    connect(w_.btn_read_konf, &QPushButton::clicked, this, guarded(dialogs, [this] { onReadClicked(); }));
    connect(w_.btn_write_konf, &QPushButton::clicked, this, guarded(dialogs, [this] { onWriteClicked(); }));
    connect(w_.Button5, &QPushButton::clicked, this, guarded(dialogs, [this] { onCalibrateClicked(); }));
    connect(w_.btn_save_file, &QPushButton::clicked, this, guarded(dialogs, [this] { saveSettings(); }));
    connect(w_.btn_load_file, &QPushButton::clicked, this, guarded(dialogs, [this] { loadSettings(); }));
    connect(w_.btn_history, &QPushButton::clicked, this, guarded(dialogs, [this] { showHistory(); }));
    connect(w_.btn_compare, &QPushButton::clicked, this, guarded(dialogs, [this] { compareWithFile(); }));
}

SettingsOrigin ConfigModule::origin() const {
    return SettingsOrigin{int(core_.deviceNumber()), firmware_, core_.clock().now(), QString()};
}

// Index 0 is the first protocol item. Speed item 5 is the same default the page builder and
// showConfiguration's fallback use.
void ConfigModule::presetLists() {
    w_.cb_uprotbus->setCurrentIndex(0);
    w_.cb_speed->setCurrentIndex(5);
}

bool ConfigModule::calibrating() const { return core_.calibration().running(); }

// ---- Reading and writing -------------------------------------------------------------

void ConfigModule::onReadClicked() { core_.configuration().read(); }

// Coefficients are checked in record order, st_kup then st_ku1 to st_ku6, and the first bad one
// stops the write. For example, "abc" gives the integer error, while 70000 counts as TooLarge and
// is refused with its name and value.
void ConfigModule::onWriteClicked() {
    if (!dialogs_.confirm(QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"))) {
        dialogs_.information(QStringLiteral("Запись конфигурации отменена"), QStringLiteral("Запись конфиурации"));
        return;
    }
    const std::array<QLineEdit*, 7> coefficients = fields_.coefficientFields();
    for (int i = 0; i < 7; ++i) {
        const QString text = coefficients[std::size_t(i)]->text();
        const std::optional<int> value = decimal(text);
        if (!value) {
            dialogs_.error(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return;
        }
        const device::CoefficientCheck check = device::checkCoefficient(*value);
        if (check == device::CoefficientCheck::TooSmall) {
            dialogs_.error(QStringLiteral("Запись конфигурации отменена! Калибровочные коэффициенты не корректны!"));
            return;
        }
        // The record carries 16 bits: a larger value would reach the device cut short.
        if (check == device::CoefficientCheck::TooLarge) {
            dialogs_.error(QStringLiteral("Запись конфигурации отменена! Калибровочный коэффициент %1 = %2 больше 65535.")
                               .arg(device::coefficientName(i))
                               .arg(*value));
            return;
        }
    }
    // written_ is set before the write starts, so any read-back or outcome signal it leads to is
    // read as a configuration write.
    written_ = Written::Configuration;
    core_.configuration().write(fields_.recordToWrite());
}

void ConfigModule::warnHeldDifferently(const RecordBytes& sent, const RecordBytes& held) {
    // A read-back of a write made before the device number changed says nothing of this device.
    if (written_ == Written::Nothing) return;
    // A calibration write gets the calibration title, and any other write gets the configuration
    // title.
    const bool coefficients = written_ == Written::Coefficients;
    dialogs_.error(heldDifferentlyText(coefficients, sent, held), coefficients ? kCalibrationTitle : kWriteTitle);
}

void ConfigModule::tellUnacknowledged(const device::WriteOutcome& outcome) {
    // An acknowledged write has had its boxes; one that another request cut short says nothing.
    if (outcome.acknowledged || outcome.superseded || written_ == Written::Nothing) return;
    // The kind is taken from the outcome itself, not from written_.
    const bool coefficients = outcome.kind == device::code::kCoefficientWrite;
    const QString title = coefficients ? kCalibrationTitle : kWriteTitle;
    const QString written = coefficients ? QStringLiteral("калибровочные коэффициенты записаны")
                                         : QStringLiteral("конфигурация записана");
    const QString notWritten = coefficients ? QStringLiteral("калибровочные коэффициенты не записаны")
                                            : QStringLiteral("конфигурация не записана");
    const QString whether = coefficients ? QStringLiteral("записаны ли калибровочные коэффициенты")
                                         : QStringLiteral("записана ли конфигурация");
    using State = device::WriteOutcome::State;
    switch (outcome.state) {
    case State::Written:
    // Both written states give the same message, since either way the read-back showed the device
    // holding what was sent.
    case State::WrittenUnconfirmed:
        dialogs_.information(
            QStringLiteral("Подтверждение записи потеряно, но устройство хранит записанное: %1, проверено чтением.").arg(written),
                             title);
        return;
    case State::NotWritten:
        dialogs_.error(
            QStringLiteral("Подтверждения записи нет, и устройство хранит прежние настройки: %1. Повторите запись.").arg(notWritten),
                       title);
        return;
    case State::HeldDifferently:
        // This branch dereferences readBack and relies on a HeldDifferently outcome carrying it.
        dialogs_.error(heldDifferentlyText(coefficients, outcome.sent, *outcome.readBack), title);
        return;
    case State::Unknown:
        dialogs_.error(QStringLiteral("Подтверждения записи нет, и устройство не ответило на чтение (%1): неизвестно, "
                                      "%2. Считайте конфигурацию.")
                           .arg(outcome.failure, whether),
                       title);
        return;
    }
}

void ConfigModule::showConfiguration(const ConfigRecord& record, const RecordBytes& bytes) {
    // Showing the device's speed is not a choice of the user: no speed change starts.
    w_.cb_speed->setCurrentIndex(bytes[0] <= 10 ? bytes[0] : 5);
    fields_.show(record);
    deviceButtons_.setEnabled(true);
}

// ---- Auto-calibration ----------------------------------------------------------------

std::optional<int> ConfigModule::referenceVoltage() {
    const QString text = w_.ed_datak->text();
    const std::optional<int> volts = decimal(text);
    // Only a whole number of volts above zero passes. "0", "-5", "12.5" and empty text each show
    // the error and give nullopt.
    if (volts && *volts > 0) return volts;
    dialogs_.error(
        QStringLiteral("Эталонное напряжение «%1» не подходит: нужно целое число вольт больше нуля.").arg(text));
    return std::nullopt;
}

void ConfigModule::onCalibrateClicked() {
    if (!dialogs_.confirm(QStringLiteral("Внимание данные калибровки будут изменены! Продолжить?"))) {
        dialogs_.information(QStringLiteral("Калибровка отменена"), kCalibrationTitle);
        return;
    }
    // Without a usable reference no coefficient could be computed: no sample is taken.
    if (!referenceVoltage()) return;
    // The bar starts from 0 so that sampleTaken values fill it from empty on each run.
    w_.PBk->setValue(0);
    core_.calibration().start();
}

void ConfigModule::writeCalibration(const std::array<std::int32_t, 7>& sums) {
    const std::optional<int> volts = referenceVoltage();  // the user may have changed it meanwhile
    if (!volts) return;
    // A badChannel of 0 or more names the first coefficient that came out above 65535, with its
    // value in badValue.
    const device::Calibration::Result result = device::Calibration::coefficients(sums, *volts);
    if (result.badChannel >= 0) {
        dialogs_.error(QStringLiteral("Калибровка отменена! Коэффициент %1 = %2 больше 65535: "
                                      "проверьте эталонное напряжение.")
                           .arg(device::coefficientName(result.badChannel))
                           .arg(result.badValue));
        return;
    }
    // Coefficients far from the unit's own are written only when the engineer says so.
    if (const std::optional<RecordBytes>& held = core_.configuration().lastRead()) {
        const QList<device::CoefficientChange> large =
            device::largeCoefficientChanges(device::coefficientsOf(*held), result.coefficients);
        // The confirmation appears only when at least one coefficient moves beyond the tolerance,
        // shown as a whole percent. For example, a tolerance of 0.25 would print 25. With no
        // record read yet there is nothing to compare, and the coefficients are written without
        // asking.
        if (!large.isEmpty() &&
            !dialogs_.confirm(QStringLiteral("Новые калибровочные коэффициенты отличаются от прежних больше чем на %1 %:\n"
                                             "%2\nПроверьте эталонное напряжение и подключение каналов. Записать их?")
                                  .arg(qRound(device::kCoefficientTolerance * 100))
                                  .arg(device::coefficientChangeLines(large)))) {
            dialogs_.information(QStringLiteral("Калибровка отменена"), kCalibrationTitle);
            return;
        }
    }
    writeCoefficients(result.coefficients);
}

void ConfigModule::writeCoefficients(const device::Coefficients& coefficients) {
    // The fields show the new coefficients before the write, so the page matches what is sent even
    // if the write then fails.
    fields_.showCoefficients(coefficients);
    written_ = Written::Coefficients;
    core_.configuration().writeCoefficients(coefficients);
}

void ConfigModule::restoreCoefficients(const QString& path) {
    // The history entry is read as a settings file, and only the coefficients of its record are
    // used.
    const config::SettingsResult entry = readSettingsFile(path, fields_.specs());
    if (!entry.settings) {
        dialogs_.error(settingsNotLoaded(path, entry.error));
        return;
    }
    const device::Coefficients restored = device::coefficientsOf(entry.settings->record);
    const std::optional<RecordBytes>& held = core_.configuration().lastRead();
    // With no record read yet, the current coefficients are taken as all zero for the confirmation
    // text.
    const device::Coefficients now = held ? device::coefficientsOf(*held) : device::Coefficients{};
    QList<device::CoefficientChange> changes;
    // All seven coefficients are listed, including unchanged ones, unlike writeCalibration, which
    // asks only about large changes.
    for (int i = 0; i < 7; ++i) changes.append({i, now[std::size_t(i)], restored[std::size_t(i)]});
    if (!dialogs_.confirm(QStringLiteral("Записать в устройство калибровочные коэффициенты из истории?\n%1")
                              .arg(device::coefficientChangeLines(changes)))) {
        dialogs_.information(QStringLiteral("Калибровка отменена"), kCalibrationTitle);
        return;
    }
    writeCoefficients(restored);
}

}  // namespace config
