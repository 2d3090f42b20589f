#pragma once
// The page "Конфигурация": its fields, reading and writing the configuration, the
// auto-calibration, settings files, the history of writes and the comparison with a file,
// bound to the device core. A write or a calibration is checked by its read-back: when the
// device holds something else than was sent, a warning names each field. The questions,
// checks and boxes are the page's; the requests and answers are the core's.
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

#include "config/ConfigFields.h"
#include "config/ConfigLayout.h"
#include "config/SettingsComparer.h"
#include "config/SettingsFiles.h"
#include "config/WriteHistory.h"
#include "frameworks/widgets/EnableGroup.h"

namespace device {
class Device;
struct WriteOutcome;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace config {

class ConfigModule : public QObject {
    Q_OBJECT
public:
    ConfigModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page);

    // The bus protocol "ZORBUS" and the device speed "9600", as at every start.
    void presetLists();

    void onReadClicked();         // "Считать конфигурацию"
    void onWriteClicked();        // "Записать конфигурацию"
    void onCalibrateClicked();    // "Авто-калибровка"
    void saveSettings() { files_.saveSettings(); }
    void loadSettings() { files_.loadSettings(); }
    void showHistory() { history_.showHistory(); }         // "История…"
    void compareWithFile() { comparer_.compareWithFile(); }  // "Сравнить с файлом…"

    // The record the fields make, and the fields as a settings file keeps them.
    ConfigRecord fieldsRecord() const { return fields_.record(); }
    void showRecord(const ConfigRecord& record) { fields_.show(record); }
    QJsonObject fieldsShown() const { return fields_.shown(); }
    QList<FieldSpec> fieldSpecs() const { return fields_.specs(); }
    QString textRefusal() const { return fields_.textRefusal(); }
    // The fields marked as differing from what the unit last sent, by name.
    QStringList fieldsMarked() const {
        QStringList marked = fields_.markedFields();
        marked.sort();
        return marked;
    }
    bool calibrating() const;

    const PageWidgets& widgets() const { return w_; }

private:
    void showConfiguration(const ConfigRecord& record, const RecordBytes& bytes);
    // The reference voltage of ed_datak, or nothing when it is not a whole number of volts
    // above zero (the box is then shown).
    std::optional<int> referenceVoltage();
    void writeCalibration(const std::array<std::int32_t, 7>& sums);
    void writeCoefficients(const std::array<std::uint16_t, 7>& coefficients);
    // "Восстановить коэффициенты" of an entry of the history, after a question.
    void restoreCoefficients(const QString& path);
    // The device now addressed, its firmware version when read in this session, and now.
    SettingsOrigin origin() const;
    // The read-back of the page's last write shows the device holding something else.
    void warnHeldDifferently(const RecordBytes& sent, const RecordBytes& held);
    // A write whose acknowledgement was lost, settled by the read-back: one box with the state.
    void tellUnacknowledged(const device::WriteOutcome& outcome);

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    PageWidgets w_;
    ConfigFields fields_;
    SettingsFiles files_;
    SettingsComparer comparer_;
    WriteHistory history_;
    EnableGroup deviceButtons_;
    QString firmware_;  // the version the device now addressed reported in this session
    // The kind of the page's last write to the device now addressed, whose read-back is
    // compared with what was sent.
    enum class Written { Nothing, Configuration, Coefficients } written_ = Written::Nothing;
};

}  // namespace config
