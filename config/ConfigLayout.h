#pragma once
// The controls of the page "Конфигурация" and where they sit: the input tabs, the
// self-start and control-input parameters, the equipment texts, the calibration group, the
// device's bus settings, settings files, the history of writes and the comparison.
#include <array>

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
    QPushButton* btn_history = nullptr;    // "История…"
    QPushButton* btn_compare = nullptr;    // "Сравнить с файлом…"
};

// Builds the page's controls on `page`.
PageWidgets buildPage(QWidget* page);

}  // namespace config
