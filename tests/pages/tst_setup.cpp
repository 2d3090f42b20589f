// The link set-up tools on an in-memory line, their timers driven by calling the tick
// handlers: the manual speed change, the automatic 14400-baud setting (TForm2) and the
// device search (TForm3).
#include <QtTest>

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "setup/ProgressWindow.h"
#include "setup/SetupModule.h"
#include "support/Frames.h"
#include "support/Window.h"

namespace {

// The probe frame that both the manual speed change and the device search send. Tests compare it
// only as a whole frame.
const QByteArray kProbe = QByteArray::fromHex("AA0102580000" "0105");
// A speed order for device 600 with code 0, whose one data byte is the speed code. Codes index
// frame::kSpeeds; code 6 is 14400 baud, 5 is 9600, 0 is 300 and 10 is 115200.
QByteArray speedSet(int code) { return frameBytes(600, 0, QByteArray(1, char(code))); }
// A frame with no data, fed back as the device's acknowledgement both to a speed order and to a
// probe.
const QByteArray kAck = frameBytes(600, 0, {});

struct Tools : FakeWindow {
    setup::SetupModule& setup() { return form->setup(); }
    QComboBox* cb_speed() { return child<QComboBox>("cb_speed"); }
    QComboBox* cb_spgl() { return child<QComboBox>("cb_spgl"); }
    // No operation of the line is in progress.
    bool idle() { return !form->core().exchange().current(); }
    // The user picks `code` in the device's speed list.
    void pickDeviceSpeed(int code) {
        // setCurrentIndex alone does not emit activated, since Qt sends that signal only for user
        // interaction. Emitting it reaches the handler as a real pick would.
        cb_speed()->setCurrentIndex(code);
        emit cb_speed()->activated(code);
    }
    // The texts of every message box shown so far, in order; last() is the newest one.
    QStringList texts() { return dialogs.texts(); }
};

}  // namespace

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void manualChange_data();
    void manualChange();
    void manualChangeDeclined();
    void speedShownFromTheDeviceStartsNothing();

    void automaticAcknowledgedMidway();
    void automaticGivesUpAfterHundredTicks();
    void automaticCancelledOrClosed();
    void firstPressOnlyStopsThePoll();

    void searchFindsTheDeviceAt300AtOnce();
    void searchStepsThroughTheSpeeds();
    void searchNotFoundEndsAt115200();
    void searchCancelledKeepsTheSpeedReached();
    void searchWindowClosedGoesOn();
    void searchDeclined();
};

// Columns are speed codes. ticksBeforeAnswer also decides how many probes must have gone out
// before the device answers.
void TestSetup::manualChange_data() {
    QTest::addColumn<int>("start");  // the PC's speed before the change
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("ticksBeforeAnswer");  // -1: no answer at all
    QTest::newRow("answered on the first probe") << 6 << 5 << 1;
    QTest::newRow("answered on the second probe") << 6 << 5 << 2;
    QTest::newRow("no answer") << 6 << 5 << -1;
    QTest::newRow("the speed in force picked again") << 6 << 6 << 1;
    // From another speed than 14400: a failure returns to that speed, not to 14400.
    QTest::newRow("from 9600, answered") << 5 << 8 << 1;
    QTest::newRow("from 9600, no answer") << 5 << 8 << -1;
    QTest::newRow("from 115200, no answer") << 10 << 3 << -1;
}

// The PC's port is first set to `start` the way the user would, through the cb_spgl list. The
// confirmation box is then checked on a cleared box list, so it sits at index 0.
void TestSetup::manualChange() {
    QFETCH(int, start);
    QFETCH(int, picked);
    QFETCH(int, ticksBeforeAnswer);
    Tools t;
    t.cb_spgl()->setCurrentIndex(start);
    emit t.cb_spgl()->activated(start);
    QCOMPARE(t.line.baud, frame::kSpeeds[start]);
    t.dialogs.boxes.clear();
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.pickDeviceSpeed(picked);
    QCOMPARE(t.dialogs.boxes[0].text, QStringLiteral("Внимание скорость обмена данных будет изменена! RS232 не "
                                                     "поддерживает скорость выше 14400 бод/сек! Продолжить?"));
    QCOMPARE(t.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    // sent() hands over and clears what was written since its last call. Later comparisons
    // therefore see only the frames that followed.
    QCOMPARE(t.sent(), QList<QByteArray>{speedSet(picked)});  // at the old port speed
    QCOMPARE(t.line.baud, frame::kSpeeds[start]);
    QVERIFY(t.core().speedChange().running());
    QVERIFY(t.core().speedChange().timer().isActive());
    // An acknowledgement of the order itself leaves the change running. No result box appears;
    // only a probe answered at the new speed counts.
    t.answer(kAck);  // the answer to the order itself does not count
    QCOMPARE(t.dialogs.boxes.size(), 1);

    // With no answer, three ticks run. Only two probes go out (see the failure branch), so the
    // third tick is the one that gives up.
    const int ticks = ticksBeforeAnswer < 0 ? 3 : ticksBeforeAnswer;
    for (int i = 0; i < ticks; ++i) t.core().speedChange().tick();
    // The first tick already switched the port and the poll interval to the picked speed. By the
    // time the device answers, the line is at that speed.
    if (ticksBeforeAnswer >= 1) {
        QCOMPARE(t.sent(), QList<QByteArray>(ticksBeforeAnswer, kProbe));
        QCOMPARE(t.line.baud, frame::kSpeeds[picked]);
        QCOMPARE(t.cb_spgl()->currentIndex(), picked);
        QCOMPARE(t.timer2().interval(), frame::kPollIntervalsMs[picked]);
        t.answer(kAck);
        QCOMPARE(t.texts().last(), QStringLiteral("Скорость установлена"));
        QCOMPARE(t.dialogs.boxes.last().title, QStringLiteral("Установка скорости"));
        QCOMPARE(t.dialogs.boxes.last().icon, dialogs::Icon::Information);
        QCOMPARE(t.line.baud, frame::kSpeeds[picked]);  // kept
    } else {
        QCOMPARE(t.sent(), QList<QByteArray>(2, kProbe));
        QCOMPARE(t.texts().last(), QStringLiteral("Скорость не установлена!"));
        QCOMPARE(t.dialogs.boxes.last().title, QStringLiteral(" ЗарЛит Ltd"));
        QCOMPARE(t.dialogs.boxes.last().icon, dialogs::Icon::Error);
        QCOMPARE(t.cb_spgl()->currentIndex(), start);
        QCOMPARE(t.line.baud, frame::kSpeeds[start]);
        QCOMPARE(t.timer2().interval(), frame::kPollIntervalsMs[start]);
        QCOMPARE(t.cb_speed()->currentIndex(), picked);  // the code that was tried
    }
    QVERIFY(t.idle());
    QVERIFY(!t.core().speedChange().timer().isActive());
    // A late acknowledgement, and a late tick, change nothing.
    const int boxes = int(t.dialogs.boxes.size());
    // Button3 sends a request so the line will take an answer. The request is drained on the next
    // line, which lets the late acknowledgement reach the core.
    t.child<QPushButton>("Button3")->click();  // any request, so that an answer is taken
    t.sent();
    t.answer(kAck);
    t.core().speedChange().tick();
    QCOMPARE(t.dialogs.boxes.size(), boxes);
    QVERIFY(t.sent().isEmpty());
}

// No Yes is queued, so the confirmation is declined. Nothing is sent and no timer starts.
void TestSetup::manualChangeDeclined() {
    Tools t;
    t.pickDeviceSpeed(8);
    QCOMPARE(t.texts().last(), QStringLiteral("Установка скорости отменена"));
    QCOMPARE(t.dialogs.boxes.last().title, QStringLiteral("Установка скорости"));
    QVERIFY(t.sent().isEmpty());
    QVERIFY(t.idle());
    QVERIFY(!t.core().speedChange().timer().isActive());
    QCOMPARE(t.cb_speed()->currentIndex(), 8);  // the list keeps the speed just picked
}

// A configuration answer whose record carries speed code 8 in byte 0 fills the device list.
// Because that is set from code, not by the user, no speed change starts.
void TestSetup::speedShownFromTheDeviceStartsNothing() {
    Tools t;
    t.child<QPushButton>("btn_read_konf")->click();
    t.sent();
    QByteArray record(69, '\0');
    record[0] = 8;
    t.answer(frameBytes(600, 2, record));
    QCOMPARE(t.cb_speed()->currentIndex(), 8);
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Конфигурация считана")});
    QVERIFY(t.sent().isEmpty());
    QVERIFY(!t.core().speedChange().timer().isActive());
}

// The port is put at code 2 before the start. This shows the automatic setting forces code 6
// (14400 baud) and a 200 ms poll whatever the speed was.
void TestSetup::automaticAcknowledgedMidway() {
    Tools t;
    t.cb_spgl()->setCurrentIndex(2);
    t.form->connection().onPortSpeedPicked();
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button9")->click();
    QCOMPARE(t.dialogs.boxes[0].text, QStringLiteral("Внимание! Для установки скорости отключите ТИРМА. По истечению "
                                                     "3-х секунд подтвердите нажатием кнопки и включите ТИРМА! Продолжить?"));
    TForm2* f2 = t.setup().form2();
    QVERIFY(f2->isVisible() && f2->isModal());
    QCOMPARE(t.cb_spgl()->currentIndex(), 6);
    QCOMPARE(t.line.baud, 14400);
    QCOMPARE(t.timer2().interval(), 200);
    QVERIFY(t.core().auto14400().running());
    QVERIFY(t.core().auto14400().timer().isActive());
    QCOMPARE(t.sent(), QList<QByteArray>{QByteArray::fromHex("AA010258000106010C")});
    // Each tick sends the order for code 6 once and moves the gauge one step. After three ticks
    // both show 3.
    for (int i = 0; i < 3; ++i) t.core().auto14400().tick();
    QCOMPARE(f2->Gauge1->value(), 3);
    QCOMPARE(t.sent(), QList<QByteArray>(3, speedSet(6)));
    t.answer(kAck);
    QCOMPARE(t.texts().last(), QStringLiteral("Скорость установлена"));
    QCOMPARE(t.dialogs.boxes.last().title, QStringLiteral("Установка скорости"));
    QVERIFY(!f2->isVisible());
    QVERIFY(!t.core().auto14400().timer().isActive());
    QVERIFY(t.idle());
}

// The 200 cap only keeps a broken loop from running on. The window hides after the 101st tick,
// once 101 orders have gone out, and the port stays at 14400.
void TestSetup::automaticGivesUpAfterHundredTicks() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button9")->click();
    int ticks = 0;
    while (t.setup().form2()->isVisible() && ticks < 200) {
        t.core().auto14400().tick();
        ++ticks;
    }
    QCOMPARE(ticks, 101);
    QCOMPARE(t.sent(), QList<QByteArray>(101, speedSet(6)));
    QCOMPARE(t.texts().last(), QStringLiteral("Скорость не установлена!"));
    QCOMPARE(t.dialogs.boxes.last().icon, dialogs::Icon::Error);
    QCOMPARE(t.line.baud, 14400);
    QVERIFY(t.idle());
}

// Both ways out, the Cancel button and the close box, must stop the timer without any result box.
// The second queued Yes answers the question of the restart.
void TestSetup::automaticCancelledOrClosed() {
    for (bool byCloseBox : {false, true}) {
        Tools t;
        t.dialogs.answers = {dialogs::Answer::Yes, dialogs::Answer::Yes};
        t.child<QPushButton>("Button9")->click();
        TForm2* f2 = t.setup().form2();
        for (int i = 0; i < 10; ++i) t.core().auto14400().tick();
        if (byCloseBox) f2->close();
        else f2->Button2->click();
        QVERIFY(!f2->isVisible());
        QVERIFY(!t.core().auto14400().timer().isActive());
        QVERIFY(t.idle());
        QCOMPARE(t.line.baud, 14400);
        QCOMPARE(t.dialogs.boxes.size(), 1);  // the question alone
        // The next start begins at 0 again.
        t.child<QPushButton>("Button9")->click();
        QCOMPARE(f2->Gauge1->value(), 0);
        QVERIFY(f2->isVisible());
    }
}

// While diagnostics polls, the first press of either set-up button only stops the poll and asks
// for a repeat. No question is shown and nothing is sent. The box texts end in spaces and are
// compared exactly.
void TestSetup::firstPressOnlyStopsThePoll() {
    for (const char* button : {"Button9", "Button6"}) {
        Tools t;
        t.child<QPushButton>("diagnos")->click();
        t.sent();
        t.child<QPushButton>(button)->click();
        QCOMPARE(t.child<QPushButton>("diagnos")->text(), QStringLiteral("Диагностика"));
        QVERIFY(!t.timer2().isActive());
        QCOMPARE(t.dialogs.boxes.size(), 1);
        QCOMPARE(t.dialogs.boxes[0].text, QString::fromUtf8(qstrcmp(button, "Button9") == 0
                                                                ? "Повторите установку скорости!    "
                                                                : "Повторите поиск устройства!    "));
        QCOMPARE(t.dialogs.boxes[0].title, QStringLiteral(" ЗарЛит Ltd"));
        QCOMPARE(t.dialogs.boxes[0].icon, dialogs::Icon::Information);
        QVERIFY(t.sent().isEmpty());
        QVERIFY(t.idle());
    }
}

// The search starts at code 0 (300 baud) with a 500 ms tick and sends a probe at once on the
// click. An answer before any tick therefore leaves the gauge at 0.
void TestSetup::searchFindsTheDeviceAt300AtOnce() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button6")->click();
    QCOMPARE(t.dialogs.boxes[0].text, QStringLiteral("Для запуска поиска подтвердите нажатием кнопки! Продолжить?"));
    TForm3* f3 = t.setup().form3();
    QVERIFY(f3->isVisible());
    QCOMPARE(t.core().search().timer().interval(), 500);
    QCOMPARE(t.line.baud, 300);
    QCOMPARE(t.sent(), QList<QByteArray>{kProbe});
    t.answer(kAck);
    QCOMPARE(t.texts().last(), QStringLiteral("Устройство найдено"));
    QCOMPARE(t.dialogs.boxes.last().title, QStringLiteral("Поиск устройства"));
    QVERIFY(!f3->isVisible() && !t.core().search().timer().isActive());
    QCOMPARE(f3->Gauge1->value(), 0);
    QCOMPARE(t.line.baud, 300);
    QCOMPARE(t.cb_spgl()->currentIndex(), 0);
    // The poll that follows waits as long as a status answer takes at 300 baud.
    QCOMPARE(t.timer2().interval(), 2000);
    t.child<QPushButton>("diagnos")->click();
    // The first status request after the search goes out at once on the diagnos click.
    QCOMPARE(t.sent(), QList<QByteArray>{QByteArray::fromHex("AA0102580101000107")});
}

// The speed code follows the tick count divided by three. The click's probe and ticks 1–2 are at
// code 0; ticks 3–5 at code 1; tick 6 at code 2; and tick 15 at code 5.
void TestSetup::searchStepsThroughTheSpeeds() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes, dialogs::Answer::Yes};
    for (int round = 0; round < 2; ++round) {  // a second search starts at 300 again
        t.child<QPushButton>("Button6")->click();
        TForm3* f3 = t.setup().form3();
        QCOMPARE(t.line.baud, 300);
        t.sent();
        QList<int> codeAtTick, intervalAtTick;
        for (int tick = 1; tick <= 16; ++tick) {
            t.core().search().tick();
            codeAtTick << t.cb_spgl()->currentIndex();
            intervalAtTick << t.core().search().timer().interval();
        }
        QCOMPARE(t.sent(), QList<QByteArray>(16, kProbe));  // one probe a tick
        QCOMPARE(codeAtTick.mid(0, 3), (QList<int>{0, 0, 1}));  // code 1 on tick 3
        QCOMPARE(codeAtTick[5], 2);
        QCOMPARE(codeAtTick[14], 5);  // 9600 from tick 15
        // The tick interval shrinks as the speed rises: 400 ms at code 1, 200 at code 2, 100 at
        // code 3 and 50 at code 4.
        QCOMPARE(intervalAtTick.mid(2, 10), (QList<int>{400, 400, 400, 200, 200, 200, 100, 100, 100, 50}));
        t.answer(kAck);  // the device at 9600 answers the probe of tick 16
        QCOMPARE(f3->Gauge1->value(), 16);
        QCOMPARE(t.line.baud, 9600);
        QCOMPARE(t.timer2().interval(), 300);
        QCOMPARE(t.texts().last(), QStringLiteral("Устройство найдено"));
        // ticksAtSpeed is zero again after a find, which is why the second round starts at 300
        // baud and three probes a speed.
        QCOMPARE(t.core().search().ticksAtSpeed(), 0);
    }
}

// The loop cap of 100 only guards against a search that never ends. Here the window hides after 33
// ticks.
void TestSetup::searchNotFoundEndsAt115200() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button6")->click();
    TForm3* f3 = t.setup().form3();
    int ticks = 0;
    while (f3->isVisible() && ticks < 100) {
        t.core().search().tick();
        ++ticks;
    }
    QCOMPARE(ticks, 33);
    QCOMPARE(f3->Gauge1->value(), 33);
    // No sent() ran after the click, so its probe is counted too. With 33 probes after 33 ticks,
    // one tick sent none: the one that found no speed past code 10 and ended the search.
    QCOMPARE(t.sent().size(), 33);  // three probes at each of the eleven speeds
    QCOMPARE(t.texts().last(), QStringLiteral("Устройство не найдено!"));
    QCOMPARE(t.dialogs.boxes.last().icon, dialogs::Icon::Error);
    QCOMPARE(t.cb_spgl()->currentIndex(), 10);
    QCOMPARE(t.line.baud, 115200);
    QVERIFY(t.idle());
    QVERIFY(!t.core().search().timer().isActive());
}

// Seven ticks reach code 7/3 = 2, that is 1200 baud. Cancelling leaves the port there and shows no
// box besides the question.
void TestSetup::searchCancelledKeepsTheSpeedReached() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button6")->click();
    for (int i = 0; i < 7; ++i) t.core().search().tick();
    t.setup().form3()->Button2->click();
    QVERIFY(!t.setup().form3()->isVisible());
    QVERIFY(!t.core().search().timer().isActive());
    QCOMPARE(t.cb_spgl()->currentIndex(), 2);
    QCOMPARE(t.line.baud, 1200);
    QVERIFY(t.idle());
    QCOMPARE(t.core().search().ticksAtSpeed(), 0);
    QCOMPARE(t.dialogs.boxes.size(), 1);
}

// Closing the window hides it but does not stop the search. A later probe's answer is still
// reported as a find.
void TestSetup::searchWindowClosedGoesOn() {
    Tools t;
    t.dialogs.answers = {dialogs::Answer::Yes};
    t.child<QPushButton>("Button6")->click();
    TForm3* f3 = t.setup().form3();
    f3->close();  // the close box only hides it
    QVERIFY(t.core().search().timer().isActive());
    QVERIFY(t.core().search().running());
    t.core().search().tick();
    t.sent();
    t.answer(kAck);
    QCOMPARE(t.texts().last(), QStringLiteral("Устройство найдено"));
}

// With no Yes queued, the search question is declined. The box that follows says the set-up was
// cancelled, and the port keeps its starting 14400 baud.
void TestSetup::searchDeclined() {
    Tools t;
    t.child<QPushButton>("Button6")->click();
    QCOMPARE(t.texts(), (QStringList{"Для запуска поиска подтвердите нажатием кнопки! Продолжить?", "Установка отменена"}));
    QCOMPARE(t.dialogs.boxes[1].title, QStringLiteral("Установка скорости"));
    QVERIFY(t.sent().isEmpty());
    QCOMPARE(t.line.baud, 14400);
}

// QTEST_MAIN supplies main, which runs each private slot of TestSetup as a test, with the data
// rows of manualChange_data feeding manualChange.
QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
