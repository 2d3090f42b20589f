// The main window as created: title, pages, every named control with its caption, items,
// range, step and initial value, and the rules that bind the pages together.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/Russian.h"
#include "app/TForm1.h"
#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"
#include "setup/ProgressWindow.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPorts.h"

namespace {

// Items of both speed lists; cb_speed starts at index 5, "9600", and cb_spgl at index 6, "14400".
const QStringList kSpeeds = {"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};
// Buttons that need a loaded configuration, in the order deviceButtonsDisabledUntilConfiguration
// collects them, so a full match means all six are enabled.
const QStringList kDeviceButtons = {"btn_write_konf", "Button5", "Button1", "Button7", "Button8", "btn_save_prot"};

// The caption shown for a control: the text of the label whose buddy it is.
QString captionOf(QWidget* form, QWidget* control) {
    // The first label found with this buddy wins; with none the result is empty, which
    // staticTextsAndFields avoids by checking an accessible name instead.
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy() == control) return l->text();
    return QString();
}

}  // namespace

// Qt Test runs init and cleanup around each test function and data row, so each one gets a fresh
// main window and no loaded configuration or running poll leaks between tests.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAndPages();
    void spinFields_data();
    void spinFields();
    void lists_data();
    void lists();
    void checkBoxesAndButtons_data();
    void checkBoxesAndButtons();
    void staticTextsAndFields_data();
    void staticTextsAndFields();
    void groupsAndLamps();
    void protocolGrid();
    void progressWindows();

    void deviceButtonsDisabledUntilConfiguration();
    void protocolPageRefusedWithoutConfiguration();
    void protocolPageShownWithConfiguration();
    void anyPageChangeStopsPoll();
    void spinFieldRules();
    void standardButtonsSpeakRussian();

private:
    // Created first in init and deleted last in cleanup, so the test ports exist for the whole
    // life of the form.
    TestPorts* ports_ = nullptr;
    ScriptedDialogs* dialogs_ = nullptr;
    // The form is built on *dialogs_ and records its message boxes there, so it must be deleted
    // before dialogs_.
    TForm1* form_ = nullptr;
    // Looks a control up by object name anywhere under the form; a missing one gives nullptr and a
    // warning naming it, so a failure points at the control.
    template <class T>
    T* child(const char* name) {
        T* w = form_->findChild<T*>(QLatin1String(name));
        if (!w) qWarning("no control %s", name);
        return w;
    }
};

void TestMainWindow::init() {
    ports_ = new TestPorts;
    dialogs_ = new ScriptedDialogs;
    form_ = new TForm1(*dialogs_);
}

void TestMainWindow::cleanup() {
    // Reverse of init: the form goes before the dialogs and ports it was built with.
    delete form_;
    delete dialogs_;
    delete ports_;
}

void TestMainWindow::windowAndPages() {
    // Only the start of the title is fixed, so anything after the version text is free; the
    // doubled spaces are part of the expected text.
    QVERIFY(form_->windowTitle().startsWith(QStringLiteral("Диагностика и программирование  ТИРМА-2    V11.3 ")));
    QCOMPARE(form_->size(), QSize(724, 480));
    // The window can be minimised but not maximised.
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    auto* pages = child<QTabWidget>("PageControl1");
    QVERIFY(pages);
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("Конфигурация"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Диагностика"));
    QCOMPARE(pages->tabText(2), QStringLiteral("Протокол"));
    // The diagnostics page, index 1, is the one shown at start, not the first tab.
    QCOMPARE(pages->currentIndex(), 1);
    auto* tabs = child<QTabWidget>("PageControl2");
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i) tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts, (QStringList{"КО 1", "КО 2", "КО 3", "КО 4", " Двигатель ", "Контакт разр.", "Контроль напряж."}));
    QVERIFY(dialogs_->boxes.isEmpty());  // the scheme loaded, the ports (none here) gave no error
}

void TestMainWindow::spinFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("initial");
    // addRow formats the row names sp_timko1..sp_timko4; all four share caption, range 100..500,
    // step 20 and start value 240.
    for (int n = 1; n <= 4; ++n) {
        QTest::addRow("sp_timko%d", n) << QStringLiteral("sp_timko%1").arg(n) << "Задержка сигнала., мС:" << 100 << 500 << 20 << 240;
    }
    QTest::newRow("sp_timdvig") << "sp_timdvig" << "Задер., мС:" << 20 << 200 << 20 << 40;
    QTest::newRow("sp_timraz") << "sp_timraz" << "Задержка сигнала., мС:" << 20 << 500 << 20 << 100;
    QTest::newRow("sp_unorma") << "sp_unorma" << "Uнорма:" << 170 << 240 << 1 << 205;
    QTest::newRow("sp_timun") << "sp_timun" << "мС" << 20 << 1000 << 20 << 100;
    QTest::newRow("sp_ukrit") << "sp_ukrit" << "Uкрит.:" << 140 << 200 << 1 << 170;
    QTest::newRow("sp_timuk") << "sp_timuk" << "мС" << 20 << 1000 << 20 << 240;
    QTest::newRow("sp_timzs") << "sp_timzs" << "Задержка времени:" << 0 << 55 << 1 << 3;
    QTest::newRow("sp_timrs") << "sp_timrs" << "Время разрешения:" << 5 << 60 << 1 << 15;
    QTest::newRow("sp_uko") << "sp_uko" << "Uпредельное:" << 125 << 170 << 1 << 140;
    QTest::newRow("sp_uaddr") << "sp_uaddr" << "Адрес:" << 1 << 247 << 1 << 1;
    QTest::newRow("sp_utb") << "sp_utb" << "Tb:" << 3 << 200 << 1 << 5;
    QTest::newRow("sp_ute") << "sp_ute" << "Te:" << 2 << 99 << 1 << 3;
    QTest::newRow("frm1_zn") << "frm1_zn" << "Зав. №:" << 600 << 65535 << 1 << 600;
    // rcal is the only field here with a negative range, -31..31, starting at 0.
    QTest::newRow("rcal") << "rcal" << "Калибровка:" << -31 << 31 << 1 << 0;
}

void TestMainWindow::spinFields() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(int, initial);
    // readValue follows the shown text, as spinFieldRules shows, so initial is checked as
    // displayed.
    auto* s = form_->findChild<SpinEdit*>(name);
    QVERIFY(s);
    QCOMPARE(captionOf(form_, s), caption);
    QCOMPARE(s->minimum(), min);
    QCOMPARE(s->maximum(), max);
    QCOMPARE(s->singleStep(), step);
    QCOMPARE(s->readValue(), initial);
}

void TestMainWindow::lists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    const QStringList types = {"НЕТ", "СТОП1", "СТОП2", "ГАО", "ТРЗ"};
    // -1 means no item is selected: the four cb_tipko lists start without a choice.
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("cb_tipko%d", n) << QStringLiteral("cb_tipko%1").arg(n) << "Назначение контакта:" << types << -1;
    QTest::newRow("cb_speed") << "cb_speed" << "Скорость:" << kSpeeds << 5;
    QTest::newRow("cb_spgl") << "cb_spgl" << "бод/сек" << kSpeeds << 6;
    QTest::newRow("cb_uprotbus") << "cb_uprotbus" << "Протокол:" << QStringList{"ZORBUS", "ZORMBR"} << 0;
    // cmbPorts has no items and no current index because the test ports offer none.
    QTest::newRow("cmbPorts") << "cmbPorts" << "COM-порт:" << QStringList{} << -1;
}

void TestMainWindow::lists() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    auto* c = form_->findChild<QComboBox*>(name);
    QVERIFY(c);
    // Every list is a fixed pick list, never editable.
    QVERIFY(!c->isEditable());
    QCOMPARE(captionOf(form_, c), caption);
    QStringList actual;
    for (int i = 0; i < c->count(); ++i) actual << c->itemText(i);
    QCOMPARE(actual, items);
    QCOMPARE(c->currentIndex(), current);
}

void TestMainWindow::checkBoxesAndButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checkedOrEnabled");  // check boxes: checked; buttons: enabled at start
    for (int n = 1; n <= 4; ++n) {
        QTest::addRow("chb_iko%d", n) << QStringLiteral("chb_iko%1").arg(n) << "Инвертировать сигнал" << true;
        QTest::addRow("chb_pdyko%d", n) << QStringLiteral("chb_pdyko%1").arg(n) << "при вкл. двиг." << false;
        QTest::addRow("chb_pdnko%d", n) << QStringLiteral("chb_pdnko%1").arg(n) << "при выкл. двиг." << false;
    }
    QTest::newRow("chb_idvig") << "chb_idvig" << "Инвертировать" << false;
    QTest::newRow("chb_iraz") << "chb_iraz" << "Инвертировать" << false;
    // Leading spaces are part of the expected captions and are compared exactly.
    QTest::newRow("chb_yraz") << "chb_yraz" << "   Используется" << false;
    for (const char* n : {"chb_pdyraz", "chb_pdyun", "chb_pdyuk"}) QTest::newRow(n) << n << "при вкл. двиг." << false;
    for (const char* n : {"chb_pdnraz", "chb_pdnun", "chb_pdnuk"}) QTest::newRow(n) << n << "при выкл. двиг." << false;
    QTest::newRow("chb_samoz") << "chb_samoz" << "Разрешение самозапуска" << false;
    QTest::newRow("rb_indko") << "rb_indko" << "Независимый контроль" << false;
    QTest::newRow("rb_poslko") << "rb_poslko" << " Последоват. контроль" << true;
    QTest::newRow("rstop") << "rstop" << "  Остановка часов:" << false;

    QTest::newRow("btn_read_konf") << "btn_read_konf" << "Считать конфигурацию" << true;
    QTest::newRow("btn_write_konf") << "btn_write_konf" << "Записать конфигурацию" << false;
    QTest::newRow("Button5") << "Button5" << "Авто-калибровка" << false;
    QTest::newRow("Button4") << "Button4" << "По умолчанию" << true;
    QTest::newRow("Button10") << "Button10" << "По умолчанию" << true;
    QTest::newRow("Button6") << "Button6" << "Поиск ТИРМА" << true;
    QTest::newRow("Button9") << "Button9" << "14400 бод/сек" << true;
    QTest::newRow("diagnos") << "diagnos" << "Диагностика" << true;
    QTest::newRow("Button11") << "Button11" << "Корректировка часов" << true;
    QTest::newRow("Button3") << "Button3" << "Версия программы МК" << true;
    QTest::newRow("Button1") << "Button1" << "Считать протокол" << false;
    QTest::newRow("Button7") << "Button7" << "Считать учетную запись" << false;
    QTest::newRow("Button8") << "Button8" << "Обнулить" << false;
    QTest::newRow("btn_save_prot") << "btn_save_prot" << "Сохранить протокол" << false;
}

void TestMainWindow::checkBoxesAndButtons() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, checkedOrEnabled);
    auto* b = form_->findChild<QAbstractButton*>(name);
    QVERIFY(b);
    QCOMPARE(b->text(), text);
    // One column serves both kinds: push buttons are judged by enabled state, everything else,
    // such as check boxes and radio buttons, by checked state.
    if (qobject_cast<QPushButton*>(b)) QCOMPARE(b->isEnabled(), checkedOrEnabled);
    else QCOMPARE(b->isChecked(), checkedOrEnabled);
}

void TestMainWindow::staticTextsAndFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("st_txd") << "st_txd" << "Пер.:" << "0";
    QTest::newRow("st_rxd") << "st_rxd" << "Пр.:" << "0";
    // Rows with an empty caption have no buddy label; for them the widget must carry an accessible
    // name instead.
    QTest::newRow("ttime") << "ttime" << "" << "==:==:==";
    QTest::newRow("tDATE") << "tDATE" << "" << "==.==.====г.";
    QTest::newRow("st_vmk") << "st_vmk" << "" << "";
    QTest::newRow("st_tdvd") << "st_tdvd" << "МЧ (ч:м:с):" << "";
    QTest::newRow("st_kvdvd") << "st_kvdvd" << "К-во вкл. двиг.:" << "";
    QTest::newRow("st_kzdvd") << "st_kzdvd" << "К-во самозап.:" << "";
    QTest::newRow("st_up") << "st_up" << "U, В:" << "";
    QTest::newRow("st_nuh") << "st_nuh" << "Начало учета:" << "";
    QTest::newRow("st_tdv") << "st_tdv" << "Моточасы (ч:м:с):" << "";
    QTest::newRow("st_kvdv") << "st_kvdv" << "К-во включений двигат.:" << "";
    QTest::newRow("st_kzdv") << "st_kzdv" << "К-во самозапусков:" << "";
    QTest::newRow("tipo_text") << "tipo_text" << "Тип оборудования:" << "";
    QTest::newRow("oust_text") << "oust_text" << "Объек/установка:" << "";
    QTest::newRow("st_kup") << "st_kup" << "Uкп:" << "0";
    for (int n = 1; n <= 6; ++n) QTest::addRow("st_ku%d", n) << QStringLiteral("st_ku%1").arg(n) << QStringLiteral("UК%1:").arg(n) << "0";
    QTest::newRow("ed_datak") << "ed_datak" << "Uэ, В:" << "0";
}

void TestMainWindow::staticTextsAndFields() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QWidget* w = form_->findChild<QWidget*>(name);
    QVERIFY(w);
    // A widget that is not a QLabel is taken to be a QLineEdit, as ed_datak, tipo_text and
    // oust_text are here.
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
    else QCOMPARE(qobject_cast<QLineEdit*>(w)->text(), text);
    if (!caption.isEmpty()) QCOMPARE(captionOf(form_, w), caption);
    else QVERIFY(!w->accessibleName().isEmpty());
    // tipo_text and oust_text accept at most 16 characters.
    if (name == QLatin1String("tipo_text") || name == QLatin1String("oust_text"))
        QCOMPARE(qobject_cast<QLineEdit*>(w)->maxLength(), 16);
}

void TestMainWindow::groupsAndLamps() {
    QStringList titles;
    // Titles are gathered from every group box and compared verbatim, spaces and spelling
    // included; fromUtf8 turns the UTF-8 literals into QString.
    for (QGroupBox* g : form_->findChildren<QGroupBox*>()) titles << g->title();
    for (const char* t : {"    Запись в протокол   ", "     Парамметры самозапуска      ", " Парамметры контроля КО ",
                          "Калибровка", "Статистика ПП", "Учет работы:", "Контроль напряжения:"})
        QVERIFY2(titles.contains(QString::fromUtf8(t)), t);

    auto* norma = child<Lamp>("sh_norma");
    auto* krit = child<Lamp>("sh_krit");
    // sh_norma has a green outline and sh_krit a red one; both start filled grey.
    QCOMPARE(norma->outline(), QColor(0, 128, 0));
    QCOMPARE(krit->outline(), QColor(128, 0, 0));
    QCOMPARE(norma->fill(), QColor(192, 192, 192));
    QCOMPARE(krit->fill(), QColor(192, 192, 192));

    auto* pbk = child<QProgressBar>("PBk");
    // PBk runs from 0 to 11 and starts empty.
    QCOMPARE(pbk->maximum(), 11);
    QCOMPARE(pbk->value(), 0);
    QCOMPARE(child<QLineEdit>("ed_datak")->toolTip(), QStringLiteral("Окно ввода эталонного напряжения для автокалибровки"));
    QCOMPARE(child<QComboBox>("cb_uprotbus")->toolTip(), QStringLiteral("Протокол передачи данных"));
    QCOMPARE(child<SpinEdit>("sp_uaddr")->toolTip(), QStringLiteral("Сетевой адрес устройства"));
    QCOMPARE(child<SpinEdit>("sp_utb")->toolTip(), QStringLiteral("Время тишины между сообщениями"));
    QCOMPARE(child<SpinEdit>("sp_ute")->toolTip(), QStringLiteral("Время окончания сообщения"));
    QWidget* scheme = form_->findChild<QWidget*>(QStringLiteral("FlexP1"));
    QVERIFY(scheme);
    QCOMPARE(scheme->geometry(), QRect(8, 48, 500, 257));
    // Timer1 is both a named child of the form and reachable through timer1(); intervals are 300
    // ms and 100 ms, and neither runs until something starts it.
    QVERIFY(form_->findChild<QTimer*>(QStringLiteral("Timer1")));
    QCOMPARE(form_->timer1().interval(), 300);
    QCOMPARE(form_->timer2().interval(), 100);
    QVERIFY(!form_->timer1().isActive() && !form_->timer2().isActive());
}

void TestMainWindow::protocolGrid() {
    auto* grid = child<StringGrid>("StGr_prot");
    QVERIFY(grid);
    // Each entry of widths is the expected pixel width of the matching column, so any change to
    // one column width fails here.
    QCOMPARE(grid->columnCount(), 13);
    QCOMPARE(grid->gridRowCount(), 2);
    const int widths[13] = {42, 126, 46, 45, 46, 47, 47, 47, 45, 42, 46, 44, 31};
    for (int c = 0; c < 13; ++c) QCOMPARE(grid->columnWidth(c), widths[c]);
    QCOMPARE(grid->rowHeight(0), 24);
    QVERIFY(grid->font().bold());
    auto* pb = child<QProgressBar>("pb_prot");
    QCOMPARE(pb->value(), 0);
}

void TestMainWindow::progressWindows() {
    // The two progress windows are built on their own, without the main form, and destroyed at the
    // end of the test.
    TForm2 f2;
    TForm3 f3;
    QCOMPARE(f2.windowTitle(), QStringLiteral("Автоматическая установка скорости 14400 бод"));
    QCOMPARE(f3.windowTitle(), QStringLiteral("Поиск ТИРМА"));
    QCOMPARE(f2.Gauge1->maximum(), 100);
    QCOMPARE(f3.Gauge1->maximum(), 33);
    QCOMPARE(f2.Button2->text(), QStringLiteral("Отмена"));
    QCOMPARE(f2.Timer1.interval(), 300);
    QVERIFY(!f2.Timer1.isActive() && !f3.Timer1.isActive());
}

void TestMainWindow::deviceButtonsDisabledUntilConfiguration() {
    // Collects the enabled names in kDeviceButtons order so the result can be compared with that
    // constant directly.
    auto enabledButtons = [this] {
        QStringList on;
        for (const QString& n : kDeviceButtons)
            if (form_->findChild<QPushButton*>(n)->isEnabled()) on << n;
        return on;
    };
    QCOMPARE(enabledButtons(), QStringList{});
    // The flag is set and then enabled() is called to bring the buttons in line with it.
    form_->setConfigLoaded(true);
    form_->enabled();
    QCOMPARE(enabledButtons(), kDeviceButtons);
    // A new device number: back to the start state.
    form_->ui().frm1_zn->setValue(601);
    // Setting frm1_zn alone is enough: the form reacts to the value change by clearing
    // configLoaded and disabling the six buttons, while btn_read_konf and diagnos stay usable.
    QVERIFY(!form_->configLoaded());
    QCOMPARE(enabledButtons(), QStringList{});
    QVERIFY(form_->ui().btn_read_konf->isEnabled());
    QVERIFY(form_->ui().diagnos->isEnabled());
}

void TestMainWindow::protocolPageRefusedWithoutConfiguration() {
    auto* pages = form_->ui().PageControl1;
    // Without a loaded configuration the switch is undone: the tab control ends on the diagnostics
    // page where it started, and exactly one error box with an OK button is recorded.
    pages->setCurrentWidget(form_->ui().pageProt);
    QCOMPARE(pages->currentWidget(), form_->ui().pageDiag);
    QCOMPARE(dialogs_->boxes.size(), 1);
    const dialogs::Box& box = dialogs_->boxes[0];
    QCOMPARE(box.text, QStringLiteral("Формирование протокола невозможно! Считайте параметры."));
    QCOMPARE(box.title, QStringLiteral("  ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QCOMPARE(box.buttons, dialogs::Buttons::Ok);
    // The configuration page stays open to everybody.
    pages->setCurrentWidget(form_->ui().pageConfig);
    QCOMPARE(pages->currentWidget(), form_->ui().pageConfig);
    QCOMPARE(dialogs_->boxes.size(), 1);
}

void TestMainWindow::protocolPageShownWithConfiguration() {
    // With the flag set and applied, the same switch goes through and no box is raised.
    form_->setConfigLoaded(true);
    form_->enabled();
    form_->ui().PageControl1->setCurrentWidget(form_->ui().pageProt);
    QCOMPARE(form_->ui().PageControl1->currentWidget(), form_->ui().pageProt);
    QVERIFY(dialogs_->boxes.isEmpty());
}

void TestMainWindow::anyPageChangeStopsPoll() {
    // For each target, first move to another page so the final switch is a real change:
    // diagnostics is left for the configuration page when it is itself the target. The protocol
    // page is refused here because no configuration is loaded, yet the attempt must still stop the
    // poll.
    for (QWidget* page : {form_->ui().pageConfig, form_->ui().pageDiag, form_->ui().pageProt}) {
        form_->ui().PageControl1->setCurrentWidget(form_->ui().pageDiag == page ? form_->ui().pageConfig : form_->ui().pageDiag);
        form_->ui().diagnos->click();
        // Clicking diagnos starts the poll and relabels the button; changing page must restore the
        // label.
        QCOMPARE(form_->ui().diagnos->text(), QStringLiteral("Остановить"));
        form_->ui().PageControl1->setCurrentWidget(page);
        QCOMPARE(form_->ui().diagnos->text(), QStringLiteral("Диагностика"));
    }
}

void TestMainWindow::spinFieldRules() {
    SpinEdit* s = form_->ui().sp_timko[0];  // 100..500, step 20
    // Focus and key clicks need a shown, exposed window.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));

    struct Case { const char* typed; int shownAfterFocusOut; };
    // 999 is clamped down to the maximum 500, 7 up to the minimum 100, and 260 lies in range and
    // on a step of 20, so it stays.
    for (const Case& c : {Case{"999", 500}, Case{"7", 100}, Case{"260", 260}}) {
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, QString::fromLatin1(c.typed));
        QCOMPARE(s->text(), QString::fromLatin1(c.typed));  // typing outside the range is allowed
        // The focus-out is sent straight to the field rather than moving focus, so clamping is
        // tested without depending on the window's focus chain.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(s, &out);
        QCOMPARE(s->readValue(), c.shownAfterFocusOut);
        QCOMPARE(s->text(), QString::number(c.shownAfterFocusOut));
    }
    // A text that is not an integer reads as the minimum.
    s->findChild<QLineEdit*>()->setText(QString());
    // The inner line edit is written directly, bypassing the spin field's setters; both the empty
    // text and a lone minus sign fail to parse and give 100.
    QCOMPARE(s->readValue(), 100);
    s->findChild<QLineEdit*>()->setText(QStringLiteral("-"));
    QCOMPARE(s->readValue(), 100);
    // A value set by the program is shown clamped.
    s->setValue(620);
    QCOMPARE(s->text(), QStringLiteral("500"));
    // sp_uko ranges over 125..170, so 100 is shown as 125.
    form_->ui().sp_uko->setValue(100);
    QCOMPARE(form_->ui().sp_uko->text(), QStringLiteral("125"));
}

void TestMainWindow::standardButtonsSpeakRussian() {
    // The translators are installed on the running application, and this must report success
    // before any box is built.
    QVERIFY(installRussianTranslations(QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Save);
    // Ampersands are removed because the translated captions may carry mnemonic markers.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
}

// QTEST_MAIN creates a full QApplication, which these widget tests need, whereas the link tests
// use the GUI-less variant.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
