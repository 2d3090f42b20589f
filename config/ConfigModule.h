#pragma once
// The page "Конфигурация": its fields, reading and writing the configuration, the
// auto-calibration and settings files, bound to the device core. The questions, checks and
// boxes are the page's; the requests and answers are the core's.
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

#include "config/ConfigFields.h"
#include "config/ConfigLayout.h"
#include "config/SettingsFiles.h"
#include "frameworks/widgets/EnableGroup.h"

namespace device {
class Device;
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

    // The record the fields make, and the fields as a settings file keeps them.
    ConfigRecord fieldsRecord() const { return fields_.record(); }
    void showRecord(const ConfigRecord& record) { fields_.show(record); }
    QJsonObject fieldsShown() const { return fields_.shown(); }
    QList<FieldSpec> fieldSpecs() const { return fields_.specs(); }
    QString textRefusal() const { return fields_.textRefusal(); }
    bool calibrating() const;

    const PageWidgets& widgets() const { return w_; }

private:
    void showConfiguration(const ConfigRecord& record, const RecordBytes& bytes);
    // The reference voltage of ed_datak, or nothing when it is not a whole number of volts
    // above zero (the box is then shown).
    std::optional<int> referenceVoltage();
    void writeCalibration(const std::array<std::int32_t, 7>& sums);

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    PageWidgets w_;
    ConfigFields fields_;
    SettingsFiles files_;
    EnableGroup deviceButtons_;
};

}  // namespace config
