/*
 * Builds the configuration page's controls at fixed positions through Place helpers and stores
 * each pointer in a PageWidgets returned by value. buildInputTabs makes a tab widget with four
 * contact-input tabs followed by motor, permission-contact and voltage-control tabs. buildPage
 * adds the self-start and control groups, the equipment texts, the calibration and bus-settings
 * groups, and the file, read, write, history and compare buttons. The object names given here are
 * the keys ConfigFields::shown uses for settings files and change marks, so renaming a control
 * changes those keys.
 */
#include "config/ConfigLayout.h"

#include <QTabWidget>

#include "device/TextRules.h"
#include "frameworks/widgets/Place.h"

namespace config {

namespace {

// НЕТ, then the four input types.
QStringList inputItems() {
    // Item index 0 is the unused entry and the type names follow from index 1.
    // ConfigFields::record stores the chosen index itself as the input's type.
    QStringList items{text::inputUnusedName()};
    for (const QString& name : text::inputTypeNames()) items << name;
    return items;
}

// The "Запись в протокол" group of one tab: "при вкл. двиг." and "при выкл. двиг.". Where
// a tab has two such groups, `about` tells them apart for assistive technology.
void protocolGroup(QWidget* tab, int x, int y, int w, const char* on, const char* off, QCheckBox*& onBox,
                   QCheckBox*& offBox, const QString& about = QString()) {
    // The group has a fixed height of 64. Its two boxes sit at y 20 and 40, inset by 10 on each
    // side of width `w`.
    QGroupBox* g = Place(tab).group(QStringLiteral("    Запись в протокол   "), x, y, w, 64);
    // Only the voltage tab passes `about`, because only that tab holds two groups with the same
    // title.
    if (!about.isEmpty()) g->setAccessibleDescription(about);
    Place in(g);
    onBox = in.check(on, QStringLiteral("при вкл. двиг."), false, 10, 20, w - 20);
    offBox = in.check(off, QStringLiteral("при выкл. двиг."), false, 10, 40, w - 20);
}

// The tabs are created without a parent and taken over by addTab. Their order is КО 1 to КО 4 at
// indices 0 to 3, then motor, permission contact and voltage control.
void buildInputTabs(QWidget* page, PageWidgets& w) {
    w.PageControl2 = new QTabWidget(page);
    w.PageControl2->setObjectName(QStringLiteral("PageControl2"));
    w.PageControl2->setGeometry(6, 6, 484, 196);
    w.PageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    for (int n = 0; n < 4; ++n) {
        auto* tab = new QWidget;
        Place t(tab);
        // Names run from 1 to 4, for example cb_tipko1 to cb_tipko4, while the arrays are indexed
        // 0 to 3. These names are the settings-file keys.
        const QByteArray sfx = QByteArray::number(n + 1);
        w.cb_tipko[n] = t.combo(("cb_tipko" + sfx).constData(),
                                inputItems(),
                                -1, 200, 12, 90);
        t.caption(QStringLiteral("Назначение контакта:"), w.cb_tipko[n], 10, 13, 185);
        w.sp_timko[n] = t.spin(("sp_timko" + sfx).constData(), 100, 500, 20, 240, 200, 42, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), w.sp_timko[n], 10, 43, 185);
        w.chb_iko[n] = t.check(("chb_iko" + sfx).constData(), QStringLiteral("Инвертировать сигнал"), true, 10, 72, 250);
        protocolGroup(tab, 10, 98, 220, ("chb_pdyko" + sfx).constData(), ("chb_pdnko" + sfx).constData(), w.chb_pdyko[n],
                      w.chb_pdnko[n]);
        w.PageControl2->addTab(tab, QStringLiteral("КО %1").arg(n + 1));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        w.sp_timdvig = t.spin("sp_timdvig", 20, 200, 20, 40, 200, 12, 90);
        t.caption(QStringLiteral("Задер., мС:"), w.sp_timdvig, 10, 13, 185);
        w.chb_idvig = t.check("chb_idvig", QStringLiteral("Инвертировать"), false, 10, 42, 250);
        w.PageControl2->addTab(tab, QStringLiteral(" Двигатель "));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        w.sp_timraz = t.spin("sp_timraz", 20, 500, 20, 100, 200, 12, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), w.sp_timraz, 10, 13, 185);
        w.chb_iraz = t.check("chb_iraz", QStringLiteral("Инвертировать"), false, 10, 42, 160);
        w.chb_yraz = t.check("chb_yraz", QStringLiteral("   Используется"), false, 170, 42, 170);
        protocolGroup(tab, 10, 72, 220, "chb_pdyraz", "chb_pdnraz", w.chb_pdyraz, w.chb_pdnraz);
        w.PageControl2->addTab(tab, QStringLiteral("Контакт разр."));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        // The nominal and critical rows sit 28 pixels apart, at y 10 and 38, with the delay spins
        // to the right of each voltage.
        w.sp_unorma = t.spin("sp_unorma", 170, 240, 1, 205, 80, 10, 64);
        t.caption(QStringLiteral("Uнорма:"), w.sp_unorma, 10, 11, 68);
        t.label(QStringLiteral("В"), 148, 11, 16);
        w.sp_timun = t.spin("sp_timun", 20, 1000, 20, 100, 176, 10, 76);
        // The delay spins have no caption of their own, only a unit label. setBuddy ties that
        // label to the spin, and the accessible names below tell the two delays apart.
        t.label(QStringLiteral("мС"), 256, 11, 30)->setBuddy(w.sp_timun);
        w.sp_ukrit = t.spin("sp_ukrit", 140, 200, 1, 170, 80, 38, 64);
        t.caption(QStringLiteral("Uкрит.:"), w.sp_ukrit, 10, 39, 68);
        t.label(QStringLiteral("В"), 148, 39, 16);
        w.sp_timuk = t.spin("sp_timuk", 20, 1000, 20, 240, 176, 38, 76);
        t.label(QStringLiteral("мС"), 256, 39, 30)->setBuddy(w.sp_timuk);
        w.sp_timun->setAccessibleName(QStringLiteral("Задержка контроля Uнорма, мС"));
        w.sp_timuk->setAccessibleName(QStringLiteral("Задержка контроля Uкрит., мС"));
        // The two groups sit side by side, at x 6 and x 182, each 172 wide. The descriptions let
        // assistive technology know which voltage each group belongs to.
        protocolGroup(tab, 6, 70, 172, "chb_pdyun", "chb_pdnun", w.chb_pdyun, w.chb_pdnun,
                      QStringLiteral("Запись в протокол: Uнорма"));
        protocolGroup(tab, 182, 70, 172, "chb_pdyuk", "chb_pdnuk", w.chb_pdyuk, w.chb_pdnuk,
                      QStringLiteral("Запись в протокол: Uкрит."));
        w.PageControl2->addTab(tab, QStringLiteral("Контроль напряж."));
    }
}

}  // namespace

// The page's own Place positions the ungrouped buttons. Each braced block opens a Place on its
// group box, so the coordinates inside are relative to that box.
PageWidgets buildPage(QWidget* page) {
    PageWidgets w;
    Place at(page);
    buildInputTabs(page, w);
    w.Button4 = at.button("Button4", QStringLiteral("По умолчанию"), 372, 204, 118, 26);

    // Self-start and control-input parameters.
    {
        QGroupBox* g = at.group(QStringLiteral("     Парамметры самозапуска      "), 6, 232, 250, 94);
        Place in(g);
        w.sp_timzs = in.spin("sp_timzs", 0, 55, 1, 3, 140, 20, 60);
        in.caption(QStringLiteral("Задержка времени:"), w.sp_timzs, 10, 21, 128);
        in.label(QStringLiteral("Сек"), 204, 21, 36);
        w.sp_timrs = in.spin("sp_timrs", 5, 60, 1, 15, 140, 45, 60);
        in.caption(QStringLiteral("Время разрешения:"), w.sp_timrs, 10, 46, 128);
        in.label(QStringLiteral("Сек"), 204, 46, 36);
        w.chb_samoz = in.check("chb_samoz", QStringLiteral("Разрешение самозапуска"), false, 10, 70, 230);
    }
    {
        QGroupBox* g = at.group(QStringLiteral(" Парамметры контроля КО "), 262, 232, 226, 94);
        Place in(g);
        w.sp_uko = in.spin("sp_uko", 125, 170, 1, 140, 110, 20, 60);
        in.caption(QStringLiteral("Uпредельное:"), w.sp_uko, 10, 21, 98);
        in.label(QStringLiteral("В"), 174, 21, 20);
        // Both radio buttons share one group box, so Qt's auto-exclusive behaviour lets only one
        // be on. ConfigFields::record stores only rb_indko's state.
        w.rb_indko = in.radio("rb_indko", QStringLiteral("Независимый контроль"), false, 10, 46, 210);
        w.rb_poslko = in.radio("rb_poslko", QStringLiteral(" Последоват. контроль"), true, 10, 68, 210);
    }

    // Equipment texts.
    {
        QGroupBox* g = at.group(QString(), 6, 330, 482, 56);
        Place in(g);
        w.tipo_text = in.edit("tipo_text", QString(), 140, 6, 200);
        // The limit of 16 matches the device's 16 text bytes. A key pressed at the limit fires
        // inputRejected, which ConfigFields::guardText answers with the length message.
        w.tipo_text->setMaxLength(16);
        in.caption(QStringLiteral("Тип оборудования:"), w.tipo_text, 10, 7, 128);
        w.oust_text = in.edit("oust_text", QString(), 140, 30, 200);
        w.oust_text->setMaxLength(16);
        in.caption(QStringLiteral("Объек/установка:"), w.oust_text, 10, 31, 128);
        w.Button10 = in.button("Button10", QStringLiteral("По умолчанию"), 352, 16, 120);
    }
    // Settings files, in the free space beside "По умолчанию".
    w.btn_save_file = at.button("btn_save_file", QStringLiteral("Сохранить в файл…"), 6, 204, 176, 26);
    w.btn_load_file = at.button("btn_load_file", QStringLiteral("Загрузить из файла…"), 188, 204, 178, 26);
    w.btn_read_konf = at.button("btn_read_konf", QStringLiteral("Считать конфигурацию"), 6, 394, 238, 30);
    w.btn_write_konf = at.button("btn_write_konf", QStringLiteral("Записать конфигурацию"), 250, 394, 238, 30);
    // The history of writes and the comparison with a file, in the free strip below.
    w.btn_history = at.button("btn_history", QStringLiteral("История…"), 6, 428, 238, 22);
    w.btn_compare = at.button("btn_compare", QStringLiteral("Сравнить с файлом…"), 250, 428, 238, 22);

    // Calibration.
    {
        QGroupBox* g = at.group(QStringLiteral("Калибровка"), 496, 4, 214, 250);
        Place in(g);
        // The coefficients are plain edits starting at "0", not spin boxes, so any text can be
        // typed. ConfigModule::onWriteClicked parses and range-checks them only when a write is
        // asked for.
        w.st_kup = in.edit("st_kup", QStringLiteral("0"), 60, 22, 80);
        in.caption(QStringLiteral("Uкп:"), w.st_kup, 14, 23, 44);
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "st_ku" + QByteArray::number(i + 1);
            // Rows step by 24: st_ku[0] sits at y 48 and st_ku[5] at y 168, and each caption sits
            // one pixel lower than its edit.
            w.st_ku[i] = in.edit(name.constData(), QStringLiteral("0"), 60, 48 + 24 * i, 80);
            in.caption(QStringLiteral("UК%1:").arg(i + 1), w.st_ku[i], 14, 49 + 24 * i, 44);
        }
        // The reference voltage is read by ConfigModule::referenceVoltage. It is not among
        // ConfigFields' record fields, so it is neither saved to files nor marked.
        w.ed_datak = in.edit("ed_datak", QStringLiteral("0"), 60, 196, 80);
        w.ed_datak->setToolTip(QStringLiteral("Окно ввода эталонного напряжения для автокалибровки"));
        in.caption(QStringLiteral("Uэ, В:"), w.ed_datak, 14, 197, 44);
        w.Button5 = in.button("Button5", QStringLiteral("Авто-калибровка"), 10, 222, 124, 22);
        // Calibration::sampleTaken drives this bar's value, and onCalibrateClicked resets it to 0
        // before each run.
        w.PBk = in.progress("PBk", 11, 140, 225, 66);
        w.PBk->setAccessibleName(QStringLiteral("Ход автокалибровки"));
    }

    // The device's bus settings.
    {
        QGroupBox* g = at.group(QString(), 496, 258, 214, 166);
        Place in(g);
        // Item 5 is chosen at first. It is also the item ConfigModule::presetLists chooses and the
        // fallback showConfiguration uses for an out-of-range speed byte.
        w.cb_speed = in.combo("cb_speed", speedItems(), 5, 80, 8, 80);
        in.caption(QStringLiteral("Скорость:"), w.cb_speed, 10, 9, 68);
        in.label(QStringLiteral("бод/сек"), 164, 9, 48);
        // The two items are indices 0 and 1, the only protocol codes ConfigFields::showProtocol
        // shows as items.
        w.cb_uprotbus = in.combo("cb_uprotbus", {QStringLiteral("ZORBUS"), QStringLiteral("ZORMBR")}, 0, 80, 36, 80);
        w.cb_uprotbus->setToolTip(QStringLiteral("Протокол передачи данных"));
        w.cb_uprotbus->setAccessibleName(QStringLiteral("Протокол передачи данных"));
        in.label(QStringLiteral("Протокол:"), 10, 37, 68)->setBuddy(w.cb_uprotbus);
        w.sp_uaddr = in.spin("sp_uaddr", 1, 247, 1, 1, 80, 64, 64);
        w.sp_uaddr->setToolTip(QStringLiteral("Сетевой адрес устройства"));
        in.caption(QStringLiteral("Адрес:"), w.sp_uaddr, 10, 65, 68);
        w.sp_ute = in.spin("sp_ute", 2, 99, 1, 3, 80, 92, 64);
        w.sp_ute->setToolTip(QStringLiteral("Время окончания сообщения"));
        in.caption(QStringLiteral("Te:"), w.sp_ute, 10, 93, 68);
        in.label(QStringLiteral("мСек"), 150, 93, 40);
        w.sp_utb = in.spin("sp_utb", 3, 200, 1, 5, 80, 120, 64);
        w.sp_utb->setToolTip(QStringLiteral("Время тишины между сообщениями"));
        in.caption(QStringLiteral("Tb:"), w.sp_utb, 10, 121, 68);
        in.label(QStringLiteral("мСек"), 150, 121, 40);
    }
    return w;
}

}  // namespace config
