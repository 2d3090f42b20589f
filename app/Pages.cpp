// The three pages of the main window: every named control with its caption, list items,
// range, step and initial value, and where it sits.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTabWidget>

#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"
#include "app/Ui.h"
#include "frameworks/scheme/SchemeView.h"

namespace {

// Eleven speeds with indexes 0..10; the lists below start at index 5 (9600) or index 6 (14400).
const QStringList kSpeedItems = {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
                                 QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                 QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"),
                                 QStringLiteral("57600"), QStringLiteral("115200")};

// Places widgets on a parent at fixed positions, the way the window was laid out.
class Place {
public:
    // Each widget is created as a child of p_, so its coordinates are relative to that parent; a
    // Place made on a group box lays out inside that box.
    explicit Place(QWidget* parent) : p_(parent) {}

    // Height defaults to 20, and the text is left-aligned and vertically centred unless the caller
    // passes another alignment.
    QLabel* label(const QString& text, int x, int y, int w, int h = 20, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, p_);
        l->setAlignment(a);
        l->setGeometry(x, y, w, h);
        return l;
    }
    // A caption label that names `buddy` for keyboard and screen-reader users.
    QLabel* caption(const QString& text, QWidget* buddy, int x, int y, int w, int h = 20) {
        QLabel* l = label(text, x, y, w, h);
        l->setBuddy(buddy);
        return l;
    }
    // After the name come the minimum, maximum, step and initial value, then the geometry. For
    // example, sp_timko1 gets 100, 500, 20, 240: it allows 100..500 in steps of 20 and starts at
    // 240.
    SpinEdit* spin(const char* name, int min, int max, int step, int initial, int x, int y, int w, int h = 22) {
        auto* s = new SpinEdit(min, max, step, initial, p_);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(x, y, w, h);
        return s;
    }
    QCheckBox* check(const char* name, const QString& text, bool checked, int x, int y, int w, int h = 20) {
        auto* c = new QCheckBox(text, p_);
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        c->setGeometry(x, y, w, h);
        return c;
    }
    // Items are added before the current index is set; passing -1 leaves the list with no
    // selection, as for the contact lists and the port list.
    QComboBox* combo(const char* name, const QStringList& items, int current, int x, int y, int w, int h = 22) {
        auto* c = new QComboBox(p_);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        c->setCurrentIndex(current);
        c->setGeometry(x, y, w, h);
        return c;
    }
    QPushButton* button(const char* name, const QString& text, int x, int y, int w, int h = 25) {
        auto* b = new QPushButton(text, p_);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        return b;
    }
    QLineEdit* edit(const char* name, const QString& text, int x, int y, int w, int h = 22) {
        auto* e = new QLineEdit(text, p_);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, h);
        return e;
    }
    QLabel* value(const char* name, const QString& text, int x, int y, int w, int h = 20) {
        // The object name and text go through makeStaticText; only the geometry is set here.
        QLabel* l = makeStaticText(QLatin1String(name), text, p_);
        l->setGeometry(x, y, w, h);
        return l;
    }
    // Returns the box so that a nested Place can fill it in the box's own coordinates.
    QGroupBox* group(const QString& title, int x, int y, int w, int h) {
        auto* g = new QGroupBox(title, p_);
        g->setGeometry(x, y, w, h);
        return g;
    }
    // The range is 0..max, starting empty with no percentage text; for example, max is 11 for the
    // calibration bar and 10 for the protocol bar.
    QProgressBar* progress(const char* name, int max, int x, int y, int w, int h = 16) {
        auto* b = new QProgressBar(p_);
        b->setObjectName(QLatin1String(name));
        b->setRange(0, max);
        b->setValue(0);
        b->setTextVisible(false);
        b->setGeometry(x, y, w, h);
        return b;
    }

private:
    // The parent that every widget is created under; Qt's parent-child ownership, not Place,
    // deletes those widgets.
    QWidget* p_;
};

// The "Запись в протокол" group of one tab: "при вкл. двиг." and "при выкл. двиг.".
void protocolGroup(QWidget* tab, const QString& title, int x, int y, int w, const char* on, const char* off,
                   QCheckBox*& onBox, QCheckBox*& offBox) {
    // The box is 64 high. Its two check boxes sit at y 20 and 40 and are 20 narrower than the box,
    // so w 220 gives boxes 200 wide, 10 in from each side.
    QGroupBox* g = Place(tab).group(title, x, y, w, 64);
    Place in(g);
    // Written through the reference parameters, so the caller's Ui members receive the new check
    // boxes.
    onBox = in.check(on, QStringLiteral("при вкл. двиг."), false, 10, 20, w - 20);
    offBox = in.check(off, QStringLiteral("при выкл. двиг."), false, 10, 40, w - 20);
}

// Fills the configuration page and stores each control in ui: a tab set for the four contact
// inputs, the motor, the permission contact and voltage control, then self-start, contact control,
// equipment texts, read and write buttons, calibration and bus settings.
void buildConfigPage(QWidget* page, Ui& ui) {
    Place at(page);
    // The surrounding spaces are part of the title; the voltage tab appends a voltage name to it
    // for its two groups.
    const QString protocol = QStringLiteral("    Запись в протокол   ");

    ui.PageControl2 = new QTabWidget(page);
    ui.PageControl2->setObjectName(QStringLiteral("PageControl2"));
    ui.PageControl2->setGeometry(6, 6, 484, 196);
    // Sets the padding of every tab in this set, which holds seven tabs: four contact tabs and
    // three more.
    ui.PageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    // One tab per contact input. n 0..3 fills index n of each Ui array, and sfx "1".."4" builds
    // the object names; for example, n 2 gives cb_tipko3 in ui.cb_tipko[2] on a tab titled "КО 3".
    for (int n = 0; n < 4; ++n) {
        // Made without a parent; addTab below makes the tab set its parent.
        auto* tab = new QWidget;
        Place t(tab);
        const QByteArray sfx = QByteArray::number(n + 1);
        // Starts with none of the five purposes selected (-1).
        ui.cb_tipko[n] = t.combo(("cb_tipko" + sfx).constData(),
                                 {QStringLiteral("НЕТ"), QStringLiteral("СТОП1"), QStringLiteral("СТОП2"),
                                  QStringLiteral("ГАО"), QStringLiteral("ТРЗ")},
                                 -1, 200, 12, 90);
        t.caption(QStringLiteral("Назначение контакта:"), ui.cb_tipko[n], 10, 13, 185);
        ui.sp_timko[n] = t.spin(("sp_timko" + sfx).constData(), 100, 500, 20, 240, 200, 42, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), ui.sp_timko[n], 10, 43, 185);
        // Contact inversion starts checked, unlike the inversion boxes on the motor and permission
        // tabs.
        ui.chb_iko[n] = t.check(("chb_iko" + sfx).constData(), QStringLiteral("Инвертировать сигнал"), true, 10, 72, 250);
        protocolGroup(tab, protocol, 10, 98, 220, ("chb_pdyko" + sfx).constData(), ("chb_pdnko" + sfx).constData(),
                      ui.chb_pdyko[n], ui.chb_pdnko[n]);
        ui.PageControl2->addTab(tab, QStringLiteral("КО %1").arg(n + 1));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        ui.sp_timdvig = t.spin("sp_timdvig", 20, 200, 20, 40, 200, 12, 90);
        t.caption(QStringLiteral("Задер., мС:"), ui.sp_timdvig, 10, 13, 185);
        ui.chb_idvig = t.check("chb_idvig", QStringLiteral("Инвертировать"), false, 10, 42, 250);
        ui.PageControl2->addTab(tab, QStringLiteral(" Двигатель "));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        ui.sp_timraz = t.spin("sp_timraz", 20, 500, 20, 100, 200, 12, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), ui.sp_timraz, 10, 13, 185);
        ui.chb_iraz = t.check("chb_iraz", QStringLiteral("Инвертировать"), false, 10, 42, 160);
        ui.chb_yraz = t.check("chb_yraz", QStringLiteral("   Используется"), false, 170, 42, 170);
        protocolGroup(tab, protocol, 10, 72, 220, "chb_pdyraz", "chb_pdnraz", ui.chb_pdyraz, ui.chb_pdnraz);
        ui.PageControl2->addTab(tab, QStringLiteral("Контакт разр."));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        // Normal voltage is 170..240 V and critical voltage 140..200 V, both in 1 V steps; their
        // delays are 20..1000 ms in 20 ms steps. The captions sit one pixel below the tops of
        // their spin boxes, at y 11 and 39.
        ui.sp_unorma = t.spin("sp_unorma", 170, 240, 1, 205, 80, 10, 64);
        t.caption(QStringLiteral("Uнорма:"), ui.sp_unorma, 10, 11, 68);
        t.label(QStringLiteral("В"), 148, 11, 16);
        ui.sp_timun = t.spin("sp_timun", 20, 1000, 20, 100, 176, 10, 76);
        // The unit label serves as the delay's buddy; the delays also get accessible names below,
        // since they have no caption of their own.
        t.label(QStringLiteral("мС"), 256, 11, 30)->setBuddy(ui.sp_timun);
        ui.sp_ukrit = t.spin("sp_ukrit", 140, 200, 1, 170, 80, 38, 64);
        t.caption(QStringLiteral("Uкрит.:"), ui.sp_ukrit, 10, 39, 68);
        t.label(QStringLiteral("В"), 148, 39, 16);
        ui.sp_timuk = t.spin("sp_timuk", 20, 1000, 20, 240, 176, 38, 76);
        t.label(QStringLiteral("мС"), 256, 39, 30)->setBuddy(ui.sp_timuk);
        ui.sp_timun->setAccessibleName(QStringLiteral("Задержка контроля Uнорма, мС"));
        ui.sp_timuk->setAccessibleName(QStringLiteral("Задержка контроля Uкрит., мС"));
        // Two groups side by side, each 172 wide, at x 6 and 182; each title is the shared
        // protocol text followed by that voltage's name.
        protocolGroup(tab, protocol + QStringLiteral("Uнорма"), 6, 70, 172, "chb_pdyun", "chb_pdnun", ui.chb_pdyun, ui.chb_pdnun);
        protocolGroup(tab, protocol + QStringLiteral("Uкрит."), 182, 70, 172, "chb_pdyuk", "chb_pdnuk", ui.chb_pdyuk, ui.chb_pdnuk);
        ui.PageControl2->addTab(tab, QStringLiteral("Контроль напряж."));
    }
    // Sits below the tab set: 6 + 196 = 202, so the button starts two pixels under it.
    ui.Button4 = at.button("Button4", QStringLiteral("По умолчанию"), 372, 204, 118, 26);

    // Self-start and control-input parameters.
    {
        QGroupBox* g = at.group(QStringLiteral("     Парамметры самозапуска      "), 6, 232, 250, 94);
        Place in(g);
        // The delay runs 0..55 s and starts at 3; the permission time runs 5..60 s and starts at
        // 15.
        ui.sp_timzs = in.spin("sp_timzs", 0, 55, 1, 3, 140, 20, 60);
        in.caption(QStringLiteral("Задержка времени:"), ui.sp_timzs, 10, 21, 128);
        in.label(QStringLiteral("Сек"), 204, 21, 36);
        ui.sp_timrs = in.spin("sp_timrs", 5, 60, 1, 15, 140, 45, 60);
        in.caption(QStringLiteral("Время разрешения:"), ui.sp_timrs, 10, 46, 128);
        in.label(QStringLiteral("Сек"), 204, 46, 36);
        ui.chb_samoz = in.check("chb_samoz", QStringLiteral("Разрешение самозапуска"), false, 10, 70, 230);
    }
    {
        QGroupBox* g = at.group(QStringLiteral(" Парамметры контроля КО "), 262, 232, 226, 94);
        Place in(g);
        ui.sp_uko = in.spin("sp_uko", 125, 170, 1, 140, 110, 20, 60);
        in.caption(QStringLiteral("Uпредельное:"), ui.sp_uko, 10, 21, 98);
        in.label(QStringLiteral("В"), 174, 21, 20);
        // Both radio buttons have the group box as parent, so Qt makes them mutually exclusive;
        // checking rb_poslko leaves rb_indko unchecked.
        ui.rb_indko = new QRadioButton(QStringLiteral("Независимый контроль"), g);
        ui.rb_indko->setObjectName(QStringLiteral("rb_indko"));
        ui.rb_indko->setGeometry(10, 46, 210, 20);
        ui.rb_poslko = new QRadioButton(QStringLiteral(" Последоват. контроль"), g);
        ui.rb_poslko->setObjectName(QStringLiteral("rb_poslko"));
        ui.rb_poslko->setGeometry(10, 68, 210, 20);
        ui.rb_poslko->setChecked(true);
    }

    // Equipment texts.
    {
        // An untitled box holding the equipment type and object texts, each limited to 16
        // characters, with its own defaults button.
        QGroupBox* g = at.group(QString(), 6, 330, 482, 56);
        Place in(g);
        ui.tipo_text = in.edit("tipo_text", QString(), 140, 6, 200);
        ui.tipo_text->setMaxLength(16);
        in.caption(QStringLiteral("Тип оборудования:"), ui.tipo_text, 10, 7, 128);
        ui.oust_text = in.edit("oust_text", QString(), 140, 30, 200);
        ui.oust_text->setMaxLength(16);
        in.caption(QStringLiteral("Объек/установка:"), ui.oust_text, 10, 31, 128);
        ui.Button10 = in.button("Button10", QStringLiteral("По умолчанию"), 352, 16, 120);
    }
    ui.btn_read_konf = at.button("btn_read_konf", QStringLiteral("Считать конфигурацию"), 6, 394, 238, 30);
    ui.btn_write_konf = at.button("btn_write_konf", QStringLiteral("Записать конфигурацию"), 250, 394, 238, 30);

    // Calibration panel.
    {
        QGroupBox* g = at.group(QStringLiteral("Калибровка"), 496, 4, 214, 250);
        Place in(g);
        ui.st_kup = in.edit("st_kup", QStringLiteral("0"), 60, 22, 80);
        in.caption(QStringLiteral("Uкп:"), ui.st_kup, 14, 23, 44);
        // Six rows 24 pixels apart: row i's edit is at y 48 + 24*i, so UК1 is at 48 and UК6 at
        // 168, each caption one pixel lower; ed_datak follows at 196.
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "st_ku" + QByteArray::number(i + 1);
            ui.st_ku[i] = in.edit(name.constData(), QStringLiteral("0"), 60, 48 + 24 * i, 80);
            in.caption(QStringLiteral("UК%1:").arg(i + 1), ui.st_ku[i], 14, 49 + 24 * i, 44);
        }
        ui.ed_datak = in.edit("ed_datak", QStringLiteral("0"), 60, 196, 80);
        ui.ed_datak->setToolTip(QStringLiteral("Окно ввода эталонного напряжения для автокалибровки"));
        in.caption(QStringLiteral("Uэ, В:"), ui.ed_datak, 14, 197, 44);
        ui.Button5 = in.button("Button5", QStringLiteral("Авто-калибровка"), 10, 222, 124, 22);
        // Range 0..11, placed to the right of the auto-calibration button on nearly the same row.
        ui.PBk = in.progress("PBk", 11, 140, 225, 66);
        ui.PBk->setAccessibleName(QStringLiteral("Ход автокалибровки"));
    }

    // The device's bus settings.
    {
        QGroupBox* g = at.group(QString(), 496, 258, 214, 166);
        Place in(g);
        // Starts at index 5, the 9600 entry of kSpeedItems.
        ui.cb_speed = in.combo("cb_speed", kSpeedItems, 5, 80, 8, 80);
        in.caption(QStringLiteral("Скорость:"), ui.cb_speed, 10, 9, 68);
        in.label(QStringLiteral("бод/сек"), 164, 9, 48);
        ui.cb_uprotbus = in.combo("cb_uprotbus", {QStringLiteral("ZORBUS"), QStringLiteral("ZORMBR")}, 0, 80, 36, 80);
        ui.cb_uprotbus->setToolTip(QStringLiteral("Протокол передачи данных"));
        ui.cb_uprotbus->setAccessibleName(QStringLiteral("Протокол передачи данных"));
        in.label(QStringLiteral("Протокол:"), 10, 37, 68)->setBuddy(ui.cb_uprotbus);
        // Address is 1..247; Te is 2..99 ms starting at 3, and Tb is 3..200 ms starting at 5.
        ui.sp_uaddr = in.spin("sp_uaddr", 1, 247, 1, 1, 80, 64, 64);
        ui.sp_uaddr->setToolTip(QStringLiteral("Сетевой адрес устройства"));
        in.caption(QStringLiteral("Адрес:"), ui.sp_uaddr, 10, 65, 68);
        ui.sp_ute = in.spin("sp_ute", 2, 99, 1, 3, 80, 92, 64);
        ui.sp_ute->setToolTip(QStringLiteral("Время окончания сообщения"));
        in.caption(QStringLiteral("Te:"), ui.sp_ute, 10, 93, 68);
        in.label(QStringLiteral("мСек"), 150, 93, 40);
        ui.sp_utb = in.spin("sp_utb", 3, 200, 1, 5, 80, 120, 64);
        ui.sp_utb->setToolTip(QStringLiteral("Время тишины между сообщениями"));
        in.caption(QStringLiteral("Tb:"), ui.sp_utb, 10, 121, 68);
        in.label(QStringLiteral("мСек"), 150, 121, 40);
    }
}

// Fills the diagnostics page and stores each control in ui: the connection bar, the mimic diagram,
// the poll button, frame statistics, the device clock and version, operating time and the voltage
// lamps.
void buildDiagnosticsPage(QWidget* page, Ui& ui) {
    Place at(page);

    // Connection bar.
    ui.frm1_zn = at.spin("frm1_zn", 600, 65535, 1, 600, 62, 10, 80, 24);
    QFont bold = ui.frm1_zn->font();
    bold.setBold(true);
    ui.frm1_zn->setFont(bold);
    QPalette navy = ui.frm1_zn->palette();
    navy.setColor(QPalette::Text, QColor(0, 0, 128));
    ui.frm1_zn->setPalette(navy);
    at.caption(QStringLiteral("Зав. №:"), ui.frm1_zn, 8, 12, 52);
    ui.cmbPorts = at.combo("cmbPorts", {}, -1, 222, 10, 100, 24);
    at.caption(QStringLiteral("COM-порт:"), ui.cmbPorts, 152, 12, 68);
    // Starts at index 6, the 14400 entry, the same speed that the Button9 caption names.
    ui.cb_spgl = at.combo("cb_spgl", kSpeedItems, 6, 330, 10, 80, 24);
    ui.cb_spgl->setAccessibleName(QStringLiteral("Скорость COM-порта, бод/сек"));
    at.label(QStringLiteral("бод/сек"), 414, 12, 52)->setBuddy(ui.cb_spgl);
    ui.Button6 = at.button("Button6", QStringLiteral("Поиск ТИРМА"), 472, 9, 112, 26);
    ui.Button9 = at.button("Button9", QStringLiteral("14400 бод/сек"), 590, 9, 118, 26);

    // Mimic diagram.
    ui.FlexP1 = new SchemeView(page);
    ui.FlexP1->setObjectName(QStringLiteral("FlexP1"));
    // The diagram takes the left 500 pixels below the bar; the column from x 516 holds the poll
    // button and the groups under it.
    ui.FlexP1->setGeometry(8, 48, 500, 257);
    ui.FlexP1->setAccessibleName(QStringLiteral("Мнемосхема ТИРМА-2"));

    // Poll, statistics, clock, version.
    ui.diagnos = at.button("diagnos", QStringLiteral("Диагностика"), 516, 48, 192, 30);
    {
        QGroupBox* g = at.group(QStringLiteral("Статистика ПП"), 516, 82, 192, 50);
        Place in(g);
        ui.st_txd = in.value("st_txd", QStringLiteral("0"), 40, 22, 54);
        in.caption(QStringLiteral("Пер.:"), ui.st_txd, 6, 22, 34);
        ui.st_rxd = in.value("st_rxd", QStringLiteral("0"), 132, 22, 54);
        in.caption(QStringLiteral("Пр.:"), ui.st_rxd, 100, 22, 30);
        // The captions are abbreviations, so these names give screen readers the full text.
        ui.st_txd->setAccessibleName(QStringLiteral("Передано кадров"));
        ui.st_rxd->setAccessibleName(QStringLiteral("Принято кадров"));
    }
    {
        QGroupBox* g = at.group(QString(), 516, 134, 192, 136);
        Place in(g);
        // Clock calibration runs -31..31, starting at 0.
        ui.rcal = in.spin("rcal", -31, 31, 1, 0, 122, 6, 60);
        in.caption(QStringLiteral("Калибровка:"), ui.rcal, 8, 7, 110);
        ui.rstop = in.check("rstop", QStringLiteral("  Остановка часов:"), false, 8, 32, 174);
        // Right-to-left layout puts the check box after its text, at the right edge of the box.
        ui.rstop->setLayoutDirection(Qt::RightToLeft);
        ui.ttime = in.value("ttime", QStringLiteral("==:==:=="), 8, 56, 176, 22);
        ui.tDATE = in.value("tDATE", QStringLiteral("==.==.====г."), 8, 80, 176, 22);
        QFont big = ui.ttime->font();
        big.setBold(true);
        // Time and date are bold at 1.25 times the inherited point size; for example, 8 pt becomes
        // 10 pt.
        big.setPointSizeF(big.pointSizeF() * 1.25);
        ui.ttime->setFont(big);
        ui.tDATE->setFont(big);
        ui.ttime->setAccessibleName(QStringLiteral("Время устройства"));
        ui.tDATE->setAccessibleName(QStringLiteral("Дата устройства"));
        ui.Button11 = in.button("Button11", QStringLiteral("Корректировка часов"), 8, 106, 176, 24);
    }
    ui.Button3 = at.button("Button3", QStringLiteral("Версия программы МК"), 516, 276, 192, 26);

    // Operating time and voltage control.
    {
        QGroupBox* g = at.group(QStringLiteral("Учет работы:"), 8, 312, 300, 104);
        Place in(g);
        ui.st_tdvd = in.value("st_tdvd", QString(), 150, 22, 140);
        in.caption(QStringLiteral("МЧ (ч:м:с):"), ui.st_tdvd, 10, 22, 136);
        ui.st_kvdvd = in.value("st_kvdvd", QString(), 150, 48, 140);
        in.caption(QStringLiteral("К-во вкл. двиг.:"), ui.st_kvdvd, 10, 48, 136);
        ui.st_kzdvd = in.value("st_kzdvd", QString(), 150, 74, 140);
        in.caption(QStringLiteral("К-во самозап.:"), ui.st_kzdvd, 10, 74, 136);
    }
    {
        QGroupBox* g = at.group(QStringLiteral("Контроль напряжения:"), 316, 312, 192, 104);
        Place in(g);
        // The lamps are only moved, not resized, so their size is whatever Lamp sets; the labels
        // to their left are plain labels, not buddies.
        ui.sh_norma = new Lamp(QColor(0, 128, 0), g);
        ui.sh_norma->setObjectName(QStringLiteral("sh_norma"));
        ui.sh_norma->move(120, 23);
        ui.sh_norma->setAccessibleName(QStringLiteral("Норма"));
        in.label(QStringLiteral("Норма:"), 10, 22, 104);
        ui.sh_krit = new Lamp(QColor(128, 0, 0), g);
        ui.sh_krit->setObjectName(QStringLiteral("sh_krit"));
        ui.sh_krit->move(120, 49);
        ui.sh_krit->setAccessibleName(QStringLiteral("Критическое"));
        in.label(QStringLiteral("Критическое:"), 10, 48, 104);
        ui.st_up = in.value("st_up", QString(), 110, 74, 70);
        in.caption(QStringLiteral("U, В:"), ui.st_up, 10, 74, 96);
    }
    // Placed on the page itself, below the version button, which spans y 276..302.
    ui.st_vmk = at.value("st_vmk", QString(), 516, 318, 192, 24);
    ui.st_vmk->setAccessibleName(QStringLiteral("Версия программы МК"));
}

// Fills the protocol page: a 13-column event grid, the accounting totals with reset and read
// buttons, and the save and read protocol buttons with a progress bar.
void buildProtocolPage(QWidget* page, Ui& ui) {
    Place at(page);
    // Starts with 13 columns and 2 rows; the font and palette below are set on the grid and its
    // header.
    ui.StGr_prot = new StringGrid(13, 2, page);
    ui.StGr_prot->setObjectName(QStringLiteral("StGr_prot"));
    ui.StGr_prot->setGeometry(6, 6, 706, 290);
    // The grid and its horizontal header both use DejaVu Sans at 8 pt bold; the white palette
    // changes only the Base colour.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    f.setBold(true);
    ui.StGr_prot->setFont(f);
    ui.StGr_prot->horizontalHeader()->setFont(f);
    QPalette white = ui.StGr_prot->palette();
    white.setColor(QPalette::Base, Qt::white);
    ui.StGr_prot->setPalette(white);
    // The column widths add up to 654 pixels, within the grid's width of 706.
    static const int widths[13] = {42, 126, 46, 45, 46, 47, 47, 47, 45, 42, 46, 44, 31};
    // The loop covers all 13 entries, matching the column count given to StringGrid; changing one
    // of these means changing all three.
    for (int c = 0; c < 13; ++c) ui.StGr_prot->setColumnWidth(c, widths[c]);
    ui.StGr_prot->setAccessibleName(QStringLiteral("Протокол событий"));

    {
        QGroupBox* g = at.group(QString(), 6, 300, 470, 124);
        Place in(g);
        ui.st_nuh = in.value("st_nuh", QString(), 190, 8, 160);
        in.caption(QStringLiteral("Начало учета:"), ui.st_nuh, 10, 8, 176);
        ui.st_tdv = in.value("st_tdv", QString(), 190, 34, 160);
        in.caption(QStringLiteral("Моточасы (ч:м:с):"), ui.st_tdv, 10, 34, 176);
        ui.st_kvdv = in.value("st_kvdv", QString(), 190, 60, 160);
        in.caption(QStringLiteral("К-во включений двигат.:"), ui.st_kvdv, 10, 60, 176);
        ui.st_kzdv = in.value("st_kzdv", QString(), 190, 86, 160);
        in.caption(QStringLiteral("К-во самозапусков:"), ui.st_kzdv, 10, 86, 176);
        ui.Button8 = in.button("Button8", QStringLiteral("Обнулить"), 362, 20, 100, 30);
        ui.Button7 = in.button("Button7", QStringLiteral("Считать учетную запись"), 362, 60, 100, 44);
    }
    ui.btn_save_prot = at.button("btn_save_prot", QStringLiteral("Сохранить протокол"), 484, 306, 226, 30);
    ui.Button1 = at.button("Button1", QStringLiteral("Считать протокол"), 484, 344, 226, 30);
    ui.pb_prot = at.progress("pb_prot", 10, 484, 382, 226, 18);
    ui.pb_prot->setAccessibleName(QStringLiteral("Ход считывания протокола"));
}

}  // namespace

// Creates the top tab set and its three pages, fills each page before it is added, then adds them
// in the order Конфигурация, Диагностика, Протокол, so their tab indexes are 0, 1 and 2.
void buildPages(QWidget* parent, Ui& ui) {
    ui.PageControl1 = new QTabWidget(parent);
    ui.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages have no parent until addTab below takes them over.
    ui.pageConfig = new QWidget;
    ui.pageConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    ui.pageDiag = new QWidget;
    ui.pageDiag->setObjectName(QStringLiteral("TabSheetDiag"));
    ui.pageProt = new QWidget;
    ui.pageProt->setObjectName(QStringLiteral("TabSheetProt"));
    buildConfigPage(ui.pageConfig, ui);
    buildDiagnosticsPage(ui.pageDiag, ui);
    buildProtocolPage(ui.pageProt, ui);
    ui.PageControl1->addTab(ui.pageConfig, QStringLiteral("Конфигурация"));
    ui.PageControl1->addTab(ui.pageDiag, QStringLiteral("Диагностика"));
    ui.PageControl1->addTab(ui.pageProt, QStringLiteral("Протокол"));
}
