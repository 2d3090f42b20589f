#pragma once
// The page "Конфигурация": the device's inputs and checks, self-start and input-control
// parameters, equipment texts, calibration coefficients and bus settings, with the buttons
// that read and write them.
#include <QObject>

#include <array>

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
};

class ConfigModule : public QObject {
    Q_OBJECT
public:
    ConfigModule(DeviceContext& context, QWidget* page);

    // The bus protocol "ZORBUS" and the device speed "9600", as at every start.
    void presetLists();

    const PageWidgets& widgets() const { return w_; }

private:
    static PageWidgets build(QWidget* page);

    DeviceContext& ctx_;
    PageWidgets w_;
};

}  // namespace config
