// The main window as created, checked against its inventory of controls, and the rules that
// bind the pages together: the device-changing buttons, the page "Протокол", the poll
// stopped by a page change, spin fields, and what assistive technology is told.
#include <QtTest>

#include <functional>

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/Russian.h"
#include "frameworks/widgets/Controls.h"
#include "setup/ProgressWindow.h"
#include "support/ControlInventory.h"
#include "support/Frames.h"
#include "support/Window.h"

namespace {

// The buttons that need a configuration read from the device now addressed: the six of the
// pages and the two of the settings files.
const QStringList kDeviceButtons = {"btn_write_konf", "Button5",       "btn_save_file", "btn_load_file",
                                    "Button1",        "Button7",       "Button8",       "btn_save_prot"};

// The checked-in inventory of the window's controls. TIRMA2_UPDATE_INVENTORY=1 rewrites it
// from the running window; review the difference before committing it.
const QString kInventory = QStringLiteral(TIRMA2_TESTS_DIR "/data/controls.json");

// Returns a marker instead of an empty string when Qt has no interface for the object, so a test
// for an empty name fails on it too and the message shows why.
QString accessible(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(t) : QStringLiteral("<no interface>");
}

// A 34-byte status for device 600 with only the flags, the voltage and the clock set; every other
// byte is zero.
QByteArray status(int flags) {
    QByteArray d(34, '\0');
    d[1] = char(flags);
    // Bytes 2 and 3 form the voltage, high byte first: 0x00DC is 220.
    d[2] = 0x00;
    d[3] = char(0xDC);  // 220 V
    d[17] = 0x56;       // 23:45:56
    d[18] = 0x45;
    d[19] = 0x23;
    d[20] = 0x15;  // 15.06.2026
    d[21] = 0x06;
    d[22] = 0x26;
    return frameBytes(600, 1, d);
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAndPages();
    void controlsMatchTheInventory();
    void progressWindows();

    void deviceButtonsFollowTheConfiguration();
    void typingADeviceNumberDisablesAtOnce();
    void protocolPageRefusedWithoutConfiguration();
    void protocolPageShownWithConfiguration();
    void anyPageChangeStopsPoll();
    void shortAnswersChangeNothingOnScreen();
    void spinFieldRules();
    void standardButtonsSpeakRussian();

    void everyControlHasAnAccessibleName();
    void valuesAreTheirOwnAccessibleNames();
    void lampsTellTheirState();
    void twoProtocolGroupsToldApart();
};

void TestMainWindow::windowAndPages() {
    FakeWindow w;
    TForm1& form = *w.form;
    // startsWith, because the title may go on after the version.
    QVERIFY(form.windowTitle().startsWith(QStringLiteral("Диагностика и программирование  ТИРМА-2    V11.3 ")));
    QCOMPARE(form.size(), QSize(724, 480));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.pages()->currentWidget(), form.diagnosticsPage());
    // The in-memory line is open as soon as the window exists.
    QVERIFY(w.line.isOpen());
    QVERIFY(w.dialogs.boxes.isEmpty());  // the scheme loaded, the port opened
}

void TestMainWindow::controlsMatchTheInventory() {
    FakeWindow w;
    const QJsonObject actual = controlInventory(w.form.get());
    // Set to 1, the test rewrites the inventory from this window and skips instead of comparing.
    if (qEnvironmentVariableIntValue("TIRMA2_UPDATE_INVENTORY") == 1) {
        writeInventory(actual, kInventory);
        QSKIP("inventory rewritten");
    }
    const QStringList diff = inventoryDifferences(readInventory(kInventory), actual);
    // Every difference is printed before the one verdict, so all of them are seen at once.
    for (const QString& line : diff) qWarning().noquote() << line;
    QVERIFY2(diff.isEmpty(), "the window differs from its inventory (the lines above)");
}

void TestMainWindow::progressWindows() {
    TForm2 f2;
    TForm3 f3;
    QCOMPARE(f2.objectName(), QStringLiteral("TForm2"));
    QCOMPARE(f3.objectName(), QStringLiteral("TForm3"));
    QCOMPARE(f2.windowTitle(), QStringLiteral("Автоматическая установка скорости 14400 бод"));
    QCOMPARE(f3.windowTitle(), QStringLiteral("Поиск ТИРМА"));
    // The progress maxima differ: 100 for the speed window, 33 for the search.
    QCOMPARE(f2.Gauge1->maximum(), 100);
    QCOMPARE(f3.Gauge1->maximum(), 33);
    QCOMPARE(f2.Button2->text(), QStringLiteral("Отмена"));
    QCOMPARE(f3.Button2->text(), QStringLiteral("Отмена"));
}

void TestMainWindow::deviceButtonsFollowTheConfiguration() {
    FakeWindow w;
    // Lists the enabled device buttons in kDeviceButtons order, so the comparison with that list
    // also checks the order.
    auto enabledButtons = [&] {
        QStringList on;
        for (const QString& n : kDeviceButtons)
            if (w.child<QPushButton>(n.toLatin1().constData())->isEnabled()) on << n;
        return on;
    };
    QCOMPARE(enabledButtons(), QStringList{});

    // A configuration answer enables them, and the poll button with them.
    w.child<QPushButton>("diagnos")->setEnabled(false);
    // diagnos was disabled just before, so this proves the configuration answer enables it again.
    w.configurationLoaded();
    QCOMPARE(enabledButtons(), kDeviceButtons);
    QVERIFY(w.child<QPushButton>("diagnos")->isEnabled());

    // A new device number set by the program: back to the start state.
    w.child<SpinEdit>("frm1_zn")->setValue(601);
    QCOMPARE(enabledButtons(), QStringList{});
    // After the number change the protocol page is refused again and the diagnostics page stays
    // current.
    w.form->pages()->setCurrentWidget(w.form->protocolPage());  // refused again
    QCOMPARE(w.form->pages()->currentWidget(), w.form->diagnosticsPage());
    // Reading the configuration and polling stay possible for the new number.
    QVERIFY(w.child<QPushButton>("btn_read_konf")->isEnabled());
    QVERIFY(w.child<QPushButton>("diagnos")->isEnabled());
}

void TestMainWindow::typingADeviceNumberDisablesAtOnce() {
    FakeWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.configurationLoaded();
    auto* number = w.child<SpinEdit>("frm1_zn");
    number->setFocus();
    QTest::keyClick(number, Qt::Key_End);
    QTest::keyClick(number, Qt::Key_1);  // 600 -> 6001, still editing
    QCOMPARE(number->text(), QStringLiteral("6001"));
    QVERIFY(number->hasFocus());
    // The device buttons go off on the keystroke, while the field still has focus, not only at
    // focus-out.
    for (const QString& n : kDeviceButtons) QVERIFY2(!w.child<QPushButton>(n.toLatin1().constData())->isEnabled(), qPrintable(n));
    // The next request already goes to the number typed.
    w.child<QPushButton>("Button3")->click();
    // The version request goes out addressed with the number being typed, not the last one
    // confirmed.
    QCOMPARE(w.sent(), QList<QByteArray>{QByteArray::fromHex("AA0117710F000142")});
    // So does the protocol page: refused until this device's configuration is read.
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->diagnosticsPage());
}

void TestMainWindow::protocolPageRefusedWithoutConfiguration() {
    FakeWindow w;
    QTabWidget* pages = w.form->pages();
    pages->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(pages->currentWidget(), w.form->diagnosticsPage());
    QCOMPARE(w.dialogs.boxes.size(), 1);
    const dialogs::Box& box = w.dialogs.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Формирование протокола невозможно! Считайте параметры."));
    // Two leading spaces in this title, one more than in the poll's boxes.
    QCOMPARE(box.title, QStringLiteral("  ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QCOMPARE(box.buttons, dialogs::Buttons::Ok);
    // The configuration page stays open to everybody.
    pages->setCurrentWidget(w.form->configPage());
    QCOMPARE(pages->currentWidget(), w.form->configPage());
    // No new box: the configuration page is shown without a check.
    QCOMPARE(w.dialogs.boxes.size(), 1);
}

void TestMainWindow::protocolPageShownWithConfiguration() {
    FakeWindow w;
    w.configurationLoaded();
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->protocolPage());
    QVERIFY(w.dialogs.boxes.isEmpty());
}

void TestMainWindow::anyPageChangeStopsPoll() {
    FakeWindow w;
    w.configurationLoaded();
    auto* diagnos = w.child<QPushButton>("diagnos");
    // Each target page is reached from a different page so the change is real; the diagnostics
    // target starts from configuration.
    for (QWidget* page : {w.form->configPage(), w.form->diagnosticsPage(), w.form->protocolPage()}) {
        w.form->pages()->setCurrentWidget(page == w.form->diagnosticsPage() ? w.form->configPage()
                                                                             : w.form->diagnosticsPage());
        diagnos->click();
        QCOMPARE(diagnos->text(), QStringLiteral("Остановить"));
        w.form->pages()->setCurrentWidget(page);
        // The button shows the stopped state at once, while the watchdog timer keeps running until
        // its next tick.
        QCOMPARE(diagnos->text(), QStringLiteral("Диагностика"));
        w.tick();  // the next tick of the watchdog stops it
        QVERIFY(!w.timer2().isActive());
    }
}

void TestMainWindow::shortAnswersChangeNothingOnScreen() {
    // Each case: what the user does, the answer that follows, how many of its data bytes a
    // short one carries, and a value the page shows. A short answer leaves that value, shows
    // no box and sends nothing; the same answer whole is shown as always.
    struct Case {
        const char* name;
        const char* button;
        std::uint8_t code;
        QByteArray data;
        int shortLength;
        std::function<QString(FakeWindow&)> shown;
    };
    // Voltage 220 at byte 3 and hour 12 at byte 19, so both labels change when this status arrives
    // whole.
    QByteArray status(34, '\0');
    status[3] = char(220);
    status[19] = char(bcd(12));
    // Each label reader flushes first so the page shows what has been received.
    const auto label = [](const char* name) {
        return [name](FakeWindow& w) {
            w.flush();
            return w.child<QLabel>(name)->text();
        };
    };
    const QList<Case> cases = {
        {"status, one byte short", "diagnos", 1, status, 33, label("st_up")},
        {"status with only its sub-code", "diagnos", 1, status, 1, label("ttime")},
        {"configuration of 12 bytes", "btn_read_konf", 2, QByteArray(69, '\x05'), 12,
         [](FakeWindow& w) { return QString::number(w.child<SpinEdit>("sp_uaddr")->value()); }},
        {"protocol page of 100 bytes", "Button1", 6, QByteArray(221, '\0'), 100,
         [](FakeWindow& w) { return QString::number(w.child<QProgressBar>("pb_prot")->value()); }},
        {"record, one byte short", "Button7", 7, QByteArray(13, '\x01'), 12, label("st_tdv")},
        {"version of 3 characters", "Button3", 15, QByteArray("TIRMA-2 v11.3   "), 3, label("st_vmk")},
    };
    for (const Case& c : cases) {
        for (const bool isShort : {true, false}) {
            FakeWindow w;
            // A fresh window per run, with a configuration read and the boxes it left behind
            // cleared.
            w.configurationLoaded();
            w.dialogs.boxes.clear();
            w.child<QPushButton>(c.button)->click();
            // Drains the request the click sent, so only what the answer provokes is seen later.
            w.sent();
            const QString before = c.shown(w);
            const int framesBefore = w.shown("st_rxd").toInt();
            // The same frame is sent with its data cut to shortLength or whole.
            w.answer(frameBytes(600, c.code, isShort ? c.data.left(c.shortLength) : c.data));
            const QString after = c.shown(w);
            if (isShort) {
                QVERIFY2(after == before, c.name);
                QVERIFY2(w.dialogs.boxes.isEmpty(), c.name);
                QVERIFY2(w.sent().isEmpty(), c.name);
                QCOMPARE(w.shown("st_rxd").toInt(), framesBefore + 1);  // counted as any frame
            } else {
                // The whole answer must change the value, proving each case can detect a change at
                // all.
                QVERIFY2(after != before, c.name);
            }
        }
    }
}

void TestMainWindow::spinFieldRules() {
    FakeWindow w;
    auto* s = w.child<SpinEdit>("sp_timko1");  // 100..500, step 20
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));

    struct Case { const char* typed; int shownAfterFocusOut; };
    // 999 is clamped to 500 and 7 to 100 when focus leaves; 260 lies inside the range and stays.
    for (const Case& c : {Case{"999", 500}, Case{"7", 100}, Case{"260", 260}}) {
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, QString::fromLatin1(c.typed));
        QCOMPARE(s->text(), QString::fromLatin1(c.typed));  // typing outside the range is allowed
        // A synthetic focus-out triggers the clamping without moving the real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(s, &out);
        QCOMPARE(s->readValue(), c.shownAfterFocusOut);
        QCOMPARE(s->text(), QString::number(c.shownAfterFocusOut));
    }
    // A text that is not an integer reads as the minimum.
    s->findChild<QLineEdit*>()->setText(QString());
    QCOMPARE(s->readValue(), 100);
    s->findChild<QLineEdit*>()->setText(QStringLiteral("-"));
    // A lone minus sign also reads as the minimum, 100.
    QCOMPARE(s->readValue(), 100);
    // A value set by the program is shown clamped.
    s->setValue(620);
    QCOMPARE(s->text(), QStringLiteral("500"));
    auto* uko = w.child<SpinEdit>("sp_uko");
    // 100 is below this field's range and is shown as 125.
    uko->setValue(100);
    QCOMPARE(uko->text(), QStringLiteral("125"));
}

void TestMainWindow::standardButtonsSpeakRussian() {
    // The translations are installed before the box is built, so its standard buttons take them.
    QVERIFY(installRussianTranslations(QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Save);
    // The & that marks the keyboard mnemonic is stripped before comparing.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
}

void TestMainWindow::everyControlHasAnAccessibleName() {
    // What a screen reader announces for each control and value of the three pages: a
    // caption, a text or a value, never nothing.
    FakeWindow w;
    // A status first, so the value labels have text and are not skipped below.
    w.child<QPushButton>("diagnos")->click();
    w.answer(status(0x40));
    w.flush();
    QStringList nameless;
    for (QWidget* c : w.form->findChildren<QWidget*>()) {
        // Widgets without a name and Qt's own qt_ children are skipped; only named controls are
        // checked.
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (qobject_cast<QTabWidget*>(c)) continue;  // its tab bar names its pages
        if (qobject_cast<QLabel*>(c) && qobject_cast<QLabel*>(c)->text().isEmpty()) continue;  // nothing shown yet
        if (accessible(c, QAccessible::Name).trimmed().isEmpty())
            nameless << c->objectName() + QLatin1Char(' ') + QLatin1String(c->metaObject()->className());
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
}

void TestMainWindow::valuesAreTheirOwnAccessibleNames() {
    FakeWindow w;
    struct Case { const char* label; const char* description; };
    const Case cases[] = {{"st_txd", "Передано кадров"}, {"st_rxd", "Принято кадров"}, {"ttime", "Время устройства"},
                          {"tDATE", "Дата устройства"},   {"st_up", "Напряжение питания, В"}, {"st_vmk", "Версия программы МК"}};
    // A status and a version answer fill all six labels before the check.
    w.child<QPushButton>("diagnos")->click();
    w.answer(status(0x40));
    w.child<QPushButton>("Button3")->click();
    w.answer(frameBytes(600, 15, QByteArray("TIRMA-2 v3").append(6, '\0')));
    w.flush();
    for (const Case& c : cases) {
        auto* l = w.child<QLabel>(c.label);
        QVERIFY2(!l->text().isEmpty(), c.label);
        // The label's Name follows its current text, while its Description stays a fixed caption.
        QCOMPARE(accessible(l, QAccessible::Name), l->text());
        QCOMPARE(accessible(l, QAccessible::Description), QString::fromUtf8(c.description));
    }
    // The clock from the status bytes reaches the accessible name as well.
    QCOMPARE(accessible(w.child<QLabel>("ttime"), QAccessible::Name), QStringLiteral("23:45:56"));
}

void TestMainWindow::lampsTellTheirState() {
    FakeWindow w;
    auto* norma = w.child<Lamp>("sh_norma");
    auto* krit = w.child<Lamp>("sh_krit");
    QCOMPARE(accessible(norma, QAccessible::Name), QStringLiteral("Норма"));
    QCOMPARE(accessible(krit, QAccessible::Name), QStringLiteral("Критическое"));
    struct Case { int flags; const char* norma; const char* krit; };
    // 0x40 lights norma only, 0x80 krit only, 0x00 neither.
    for (const Case& c : {Case{0x40, "горит", "не горит"}, Case{0x80, "не горит", "горит"}, Case{0x00, "не горит", "не горит"}}) {
        // Each round starts the poll here and the closing click stops it, so the next round's
        // click starts it again.
        w.child<QPushButton>("diagnos")->click();
        w.answer(status(c.flags));
        w.flush();
        QCOMPARE(accessible(norma, QAccessible::Description), QString::fromUtf8(c.norma));
        QCOMPARE(accessible(krit, QAccessible::Description), QString::fromUtf8(c.krit));
        w.child<QPushButton>("diagnos")->click();
    }
}

void TestMainWindow::twoProtocolGroupsToldApart() {
    FakeWindow w;
    auto* tabs = w.child<QTabWidget>("PageControl2");
    // Tab 6 holds two groups with the same visible title; only their descriptions tell them apart.
    QWidget* voltage = tabs->widget(6);
    QCOMPARE(tabs->tabText(6), QStringLiteral("Контроль напряж."));
    QStringList titles, descriptions;
    for (QGroupBox* g : voltage->findChildren<QGroupBox*>()) {
        titles << g->title();
        descriptions << accessible(g, QAccessible::Description);
    }
    // The title keeps its leading and trailing spaces in the comparison.
    QCOMPARE(titles, QStringList(2, QStringLiteral("    Запись в протокол   ")));
    QCOMPARE(descriptions, (QStringList{QStringLiteral("Запись в протокол: Uнорма"), QStringLiteral("Запись в протокол: Uкрит.")}));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
