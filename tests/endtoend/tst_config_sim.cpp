// The page "Конфигурация" through the program's real serial channel against tirma2-sim
// with the fault store-differently=B (the device keeps record byte B one higher than it was
// sent): the warning names the field with both values, the fields show what the device
// holds, and the history keeps what it held before.
#include <QtTest>

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>
#include <memory>

#include "config/ConfigModule.h"
#include "frameworks/widgets/Controls.h"
#include "simulator/CalibrationGains.h"
#include "support/Window.h"

namespace {

// The opening line every held-differently warning starts with; each test appends its own field
// line after a newline.
const QString kHeldDifferently = QStringLiteral("Устройство сохранило не то, что было записано:");

QStringList historyFiles() {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tirma2/history/600");
    QStringList paths;
    // History files are listed in name order, hidden ones included, so the count checks also catch
    // stray dot-files.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name)) paths << QDir(dir).filePath(name);
    return paths;
}

QJsonObject jsonOf(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty object, so the comparison fails instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

}  // namespace

class TestConfigSim : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writeKeptOtherwiseIsNamed();
    void calibrationKeptOtherwiseIsNamed();

private:
    std::unique_ptr<QTemporaryDir> dataHome_;
};

void TestConfigSim::init() {
    dataHome_ = std::make_unique<QTemporaryDir>();
    // On Linux, GenericDataLocation follows XDG_DATA_HOME, so each test writes history into a
    // fresh empty directory and starts with no files.
    qputenv("XDG_DATA_HOME", dataHome_->path().toLocal8Bit());
}

void TestConfigSim::writeKeptOtherwiseIsNamed() {
    SimWindow w({"--fault", "store-differently=66"});  // byte 66: the network address
    QVERIFY2(w.sim.started(), w.sim.startLine());
    const config::PageWidgets& ui = w.form->configuration().widgets();
    ui.btn_read_konf->click();
    QTRY_COMPARE(w.dialogs.texts(), QStringList{QStringLiteral("Конфигурация считана")});
    const QJsonObject held = w.form->configuration().fieldsShown();

    // The new address always differs from the one read, so the write changes something the fault
    // can then alter.
    const int address = ui.sp_uaddr->value() == 42 ? 43 : 42;
    ui.sp_uaddr->setValue(address);
    w.dialogs.answers = {dialogs::Answer::Yes};
    ui.btn_write_konf->click();
    // Five boxes: the first read, the question answered Yes, the write, the read-back and the
    // warning.
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 5, 10000);
    // mid(1) leaves out the first read, which was already checked above.
    QCOMPARE(w.dialogs.texts().mid(1),
             (QStringList{QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"),
                          QStringLiteral("Конфигурация записана"), QStringLiteral("Конфигурация считана"),
                          kHeldDifferently + QStringLiteral("\nАдрес: записано %1, в устройстве %2").arg(address).arg(address + 1)}));
    QCOMPARE(w.dialogs.boxes.last().icon, dialogs::Icon::Error);
    QCOMPARE(ui.sp_uaddr->value(), address + 1);  // what the device holds

    // The history holds what the device held before the write.
    const QStringList files = historyFiles();
    // Exactly one history file, written before the device was changed.
    QCOMPARE(files.size(), 1);
    // The saved fields equal those shown after the first read, before the address was edited.
    QCOMPARE(jsonOf(files[0]).value("fields").toObject(), held);
}

void TestConfigSim::calibrationKeptOtherwiseIsNamed() {
    const int volts = 37;
    // Byte 19: the low byte of the supply's coefficient.
    SimWindow w({"--reference", QString::number(volts), "--no-noise", "--fault", "store-differently=19"});
    QVERIFY2(w.sim.started(), w.sim.startLine());
    const config::PageWidgets& ui = w.form->configuration().widgets();
    ui.btn_read_konf->click();
    QTRY_COMPARE(w.dialogs.boxes.size(), 1);
    ui.ed_datak->setText(QString::number(volts));
    w.dialogs.answers = {dialogs::Answer::Yes};
    ui.Button5->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.boxes.size(), 5, 10000);
    // Integer division after rounding, the same way the calibration page's expected values are
    // worked out in the other end-to-end test.
    const int written = int((10 * std::lround(volts * sim::kCalibrationGains[0])) / volts);
    // Only the low byte goes up and it wraps without carrying: 300 (0x012C) is kept as 301, but
    // 511 (0x01FF) is kept as 256 (0x0100).
    const int kept = (written & 0xFF00) | ((written + 1) & 0xFF);
    // mid(2) leaves out the first read and the box after it, leaving the calibration end, the
    // read-back and the warning.
    QCOMPARE(w.dialogs.texts().mid(2),
             (QStringList{QStringLiteral("Внимание! Калибровка завершена."), QStringLiteral("Конфигурация считана"),
                          kHeldDifferently + QStringLiteral("\nКалибровка: Uкп: записано %1, в устройстве %2").arg(written).arg(kept)}));
    QCOMPARE(w.dialogs.boxes.last().title, QStringLiteral("Автокалибровка"));
    // The coefficient field shows the value read back, not the one written.
    QCOMPARE(ui.st_kup->text(), QString::number(kept));
    QCOMPARE(historyFiles().size(), 1);
    // The history file's name marks it as taken before a calibration write.
    QVERIFY(historyFiles()[0].endsWith(QLatin1String("-calibration-write.json")));
}

QTEST_MAIN(TestConfigSim)
#include "tst_config_sim.moc"
