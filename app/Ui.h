/*
 * A plain aggregate of pointers to the main window's controls, grouped by page, each null until
 * buildPages creates it. The struct deletes none of them: the widgets belong to the parent chain
 * that buildPages builds under `parent`. Code that reads a member before buildPages has run gets a
 * null pointer, so every use must come after it.
 */
#pragma once
// The named controls of the main window. Every control carries its name as objectName;
// the pages are built in Pages.cpp, which holds each control's caption, items, range,
// step and initial value.
#include <array>

// Forward declarations only: a file that calls a member's methods must include that widget's own
// header.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class Lamp;
class SpinEdit;
class StringGrid;
class SchemeView;

// Copied by value wherever it is held; a copy points at the same widgets, so every copy sees the
// same controls.
struct Ui {
    QTabWidget* PageControl1 = nullptr;
    QWidget* pageConfig = nullptr;
    QWidget* pageDiag = nullptr;
    QWidget* pageProt = nullptr;

    // Page "Конфигурация".
    QTabWidget* PageControl2 = nullptr;
    // The `{}` value-initialises every array slot to null, like the single pointers; these arrays
    // hold four controls each, indexed 0 to 3.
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
    // Six slots, all null until filled.
    std::array<QLineEdit*, 6> st_ku{};
    QLineEdit* ed_datak = nullptr;
    QPushButton* Button5 = nullptr;
    QProgressBar* PBk = nullptr;
    QComboBox* cb_speed = nullptr;
    QComboBox* cb_uprotbus = nullptr;
    SpinEdit* sp_uaddr = nullptr;
    SpinEdit* sp_utb = nullptr;
    SpinEdit* sp_ute = nullptr;

    // Page "Диагностика".
    SpinEdit* frm1_zn = nullptr;
    QComboBox* cmbPorts = nullptr;
    QComboBox* cb_spgl = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* diagnos = nullptr;
    QLabel* st_txd = nullptr;
    QLabel* st_rxd = nullptr;
    SpinEdit* rcal = nullptr;
    QCheckBox* rstop = nullptr;
    QLabel* ttime = nullptr;
    QLabel* tDATE = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* st_vmk = nullptr;
    // SchemeView, like Lamp, SpinEdit and StringGrid, is a program widget rather than a Qt one.
    SchemeView* FlexP1 = nullptr;
    QLabel* st_tdvd = nullptr;
    QLabel* st_kvdvd = nullptr;
    QLabel* st_kzdvd = nullptr;
    Lamp* sh_norma = nullptr;
    Lamp* sh_krit = nullptr;
    QLabel* st_up = nullptr;

    // Page "Протокол".
    StringGrid* StGr_prot = nullptr;
    QLabel* st_nuh = nullptr;
    QLabel* st_tdv = nullptr;
    QLabel* st_kvdv = nullptr;
    QLabel* st_kzdv = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* btn_save_prot = nullptr;
    QPushButton* Button1 = nullptr;
    QProgressBar* pb_prot = nullptr;
};

// Builds the three pages into `ui.PageControl1` (created here with `parent`).
void buildPages(QWidget* parent, Ui& ui);
