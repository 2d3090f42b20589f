#pragma once
// The configuration feature, on the page "Конфигурация": the device's inputs and checks,
// self-start and input-control parameters, equipment texts, calibration coefficients and
// bus settings; reading them (response 2), writing them with a read-back (request 3, data
// byte 0 = 0), the auto-calibration of the seven measuring channels (samples on request 1
// with data byte 0 = 4, coefficients on request 3 with data byte 0 = 1), and settings files.
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "config/ConfigRecord.h"
#include "config/SettingsFile.h"

class DeviceContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class SpinEdit;

namespace config {

struct PageWidgets {
    QTabWidget* PageControl2 = nullptr;
    std::array<QComboBox*, 4> cb_tipko{};
    std::array<SpinEdit*, 4> sp_timko{};
    std::array<QCheckBox*, 4> chb_iko{};
    std::array<QCheckBox*, 4> chb_pdyko{};
    std::array<QCheckBox*, 4> chb_pdnko{};
    SpinEdit* sp_timdvig = nullptr;
    QCheckBox* chb_idvig = nullptr;
    SpinEdit* sp_timraz = nullptr;
    QCheckBox* chb_iraz = nullptr;
    QCheckBox* chb_yraz = nullptr;
    QCheckBox* chb_pdyraz = nullptr;
    QCheckBox* chb_pdnraz = nullptr;
    SpinEdit* sp_unorma = nullptr;
    SpinEdit* sp_timun = nullptr;
    SpinEdit* sp_ukrit = nullptr;
    SpinEdit* sp_timuk = nullptr;
    QCheckBox* chb_pdyun = nullptr;
    QCheckBox* chb_pdnun = nullptr;
    QCheckBox* chb_pdyuk = nullptr;
    QCheckBox* chb_pdnuk = nullptr;
    SpinEdit* sp_timzs = nullptr;
    SpinEdit* sp_timrs = nullptr;
    QCheckBox* chb_samoz = nullptr;
    SpinEdit* sp_uko = nullptr;
    QRadioButton* rb_indko = nullptr;
    QRadioButton* rb_poslko = nullptr;
    QLineEdit* tipo_text = nullptr;
    QLineEdit* oust_text = nullptr;
    QPushButton* Button4 = nullptr;   // "По умолчанию" beside the tabs (no action)
    QPushButton* Button10 = nullptr;  // "По умолчанию" beside the texts (no action)
    QPushButton* btn_read_konf = nullptr;
    QPushButton* btn_write_konf = nullptr;
    QLineEdit* st_kup = nullptr;
    std::array<QLineEdit*, 6> st_ku{};
    QLineEdit* ed_datak = nullptr;
    QPushButton* Button5 = nullptr;  // "Авто-калибровка"
    QProgressBar* PBk = nullptr;
    QComboBox* cb_speed = nullptr;
    QComboBox* cb_uprotbus = nullptr;
    SpinEdit* sp_uaddr = nullptr;
    SpinEdit* sp_utb = nullptr;
    SpinEdit* sp_ute = nullptr;
    QPushButton* btn_save_file = nullptr;  // "Сохранить в файл…"
    QPushButton* btn_load_file = nullptr;  // "Загрузить из файла…"
};

class ConfigModule : public QObject {
    Q_OBJECT
public:
    static constexpr int kCalibrationSamples = 10;

    ConfigModule(DeviceContext& context, QWidget* page);

    // The bus protocol "ZORBUS" and the device speed "9600", as at every start.
    void presetLists();

    // The buttons.
    void btn_read_konfClick();
    void btn_write_konfClick();
    void Button5Click();  // "Авто-калибровка"
    void saveSettings();
    void loadSettings();

    // Answers and the request-3 records.
    void ApplyConfigRecord();      // response 2
    void onWriteAcknowledged();    // response 3
    void onCalibrationSample();    // response 1 with data byte 0 = 4
    void BuildConfigRecord();      // request 3 with data byte 0 = 0
    void BuildCalibrationRecord(); // request 3 with data byte 0 = 1

    // The record the fields make, and the fields set from a record (clamped to their ranges).
    ConfigRecord fieldsRecord() const;
    void showRecord(const ConfigRecord& record);

    // The fields as a settings file keeps them, and what a file may put into them.
    QJsonObject fieldsShown() const;
    QList<FieldSpec> fieldSpecs() const;

    // Why the last character typed into a text field was refused (empty when none was).
    QString textRefusal() const { return textRefusal_; }
    bool calibrating() const { return calibrating_; }

    const PageWidgets& widgets() const { return w_; }

private:
    static PageWidgets build(QWidget* page);
    QList<QWidget*> recordFields() const;
    // st_kup, st_ku1 .. st_ku6: the coefficients in record order.
    std::array<QLineEdit*, 7> coefficientFields() const;
    void guardText(QLineEdit* field);
    // The bus protocol of a record: its item, or the code shown as unknown.
    void showProtocol(int code);
    // The reference voltage of ed_datak, or nothing when it is not a whole number of volts
    // above zero (the box is then shown).
    std::optional<int> referenceVoltage();
    void sendSampleRequest();
    void readBack();

    DeviceContext& ctx_;
    PageWidgets w_;
    // A received bus-protocol byte that no item shows; sent back unchanged until the user
    // picks an item.
    std::optional<std::uint8_t> unknownProtocol_;
    std::array<std::int32_t, 7> CalibrationSums{};
    int CalibrationSampleCount = 1;
    bool calibrating_ = false;
    QString textRefusal_;
};

}  // namespace config
