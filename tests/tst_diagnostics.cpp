// The page "Диагностика": the status poll and its watchdog, the status on the page and the
// mimic, the clock correction and the firmware version.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/TForm1.h"
#include "diagnostics/Clock.h"
#include "diagnostics/DeviceStatus.h"
#include "frameworks/scheme/SchemeView.h"
#include "frameworks/widgets/Controls.h"
#include "support/Frames.h"
#include "support/Pty.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPorts.h"

namespace {

// A status answer: flags, items in use and types as given, a fixed clock and values.
QByteArray status(int flags, int inUse = 0x0F, int types = 0xE4, int sub = 0) {
    // Starts from fixed fields and overwrites four bytes, so every status carries the same clock
    // and readings and differs only in sub code, flags, in-use mask and types.
    QByteArray d = QByteArray::fromHex(
        "00" "00" "00DC" "2A" "0065" "0066" "0067" "0068" "0069" "006A"
        "564523" "150626" "25" "00" "00000E8D" "0003" "02" "00" "00");
    // Byte 0 is the sub code. With 7 instead of 0 the form resets its miss count but shows nothing
    // and sends no next request, as otherSubCodeChangesNothing checks.
    d[0] = char(sub);
    d[1] = char(flags);
    // Indexes 32 and 33 are the last two of the 34 payload bytes above.
    d[32] = char(inUse);
    d[33] = char(types);
    return frameBytes(600, 1, d);
}

// The main window on a pseudo-terminal whose other end the test plays as the device.
struct Bench {
    TestPorts ports;
    Pty device;
    // Declared before form, so the dialogs outlive the form they are passed to. Members are
    // destroyed in reverse order, and the form goes before dialogs, device and ports.
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

    Bench() {
        // The link is made before the form is created, so the form built on the next line finds
        // port 1 already mapped to this pseudo-terminal.
        ports.link(1, device.path());
        form = std::make_unique<TForm1>(dialogs);
    }
    // Bytes read from the device end are never cleared. Each requests() call therefore returns the
    // whole history since the bench was built, not only the new frames.
    QByteArray received;
    // Every request that reached the device end so far, as frames.
    QList<QByteArray> requests() {
        received += device.readMaster();
        QList<QByteArray> out;
        // A copy is split, so received keeps every byte for the next call.
        QByteArray all = received;
        // Each frame's length is the byte at offset 5 plus 8. kStatusRequest has 01 there, giving
        // 1 + 8 = 9 bytes, its full length. Fewer than 8 trailing bytes are left out as an
        // unfinished frame. A frame whose length runs past the end is returned cut short, because
        // left() then takes everything.
        while (all.size() >= 8) {
            const int n = quint8(all[5]) + 8;
            out << all.left(n);
            all.remove(0, n);
        }
        return out;
    }
    // Reads a label through the form's live view. The tests use this where they have not called
    // flushView; elsewhere they read the widget directly after flushView.
    QString text(QLabel* l) { return form->liveView().text(l); }
    SchemeView* scheme() { return form->ui().FlexP1; }
    // These helpers look up a mimic element by its id in FlexP1, then ask for its visibility,
    // gradient start colour or text.
    bool visible(const char* name) { return scheme()->isVisible(scheme()->find(QLatin1String(name))); }
    QColor brush(const char* name) { return scheme()->gradientStart(scheme()->find(QLatin1String(name))); }
    QString schemeText(const char* name) { return scheme()->text(scheme()->find(QLatin1String(name))); }
};

// The status request the poll sends each time; poll tests compare the captured frames against
// copies of it.
const QByteArray kStatusRequest = QByteArray::fromHex("AA0102580101000107");

}  // namespace

class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    void silentDeviceEndsPollAfterTenCounts();
    void statusShownAndNextRequestSentAtOnce();
    void secondPressStopsAndLateAnswerShowsStopped();
    void otherSubCodeChangesNothing();
    void mimicAfterStartUp();
    void mimicConfigurationInputNotInUse();
    void mimicRelaysAndMotor();
    void mimicPermissionContact();
    void mimicNotRespondingWhileRelaysOn();
    void clockCorrection();
    void clockAndVersionOnlyStopRunningPoll();
    void versionRead();
    void schemeProblemsReportedOnce_data();
    void schemeProblemsReportedOnce();
    void burstOfAnswersDrawnOnce();
};

void TestDiagnostics::silentDeviceEndsPollAfterTenCounts() {
    Bench b;
    // At 20 ms per count the watchdog's ten counts pass well inside the 5 s timeout below.
    b.form->timer2().setInterval(20);
    b.form->ui().diagnos->click();
    QCOMPARE(b.form->ui().diagnos->text(), QStringLiteral("Остановить"));
    // Ten unanswered counts give exactly one error box. The poll stops, timer2 stops and the
    // button text reverts.
    QTRY_COMPARE_WITH_TIMEOUT(b.dialogs.boxes.size(), 1, 5000);
    const dialogs::Box box = b.dialogs.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    QCOMPARE(box.title, QStringLiteral(" ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QCOMPARE(b.form->ui().diagnos->text(), QStringLiteral("Диагностика"));
    QVERIFY(!b.form->timer2().isActive());
    // Exactly ten status requests reached the device: the sent counter shows 10 and the received
    // counter 0.
    QTRY_COMPARE(b.requests(), QList<QByteArray>(10, kStatusRequest));
    QCOMPARE(b.text(b.form->ui().st_txd), QStringLiteral("10"));
    QCOMPARE(b.text(b.form->ui().st_rxd), QStringLiteral("0"));
    QVERIFY(b.visible("grpAoff") && !b.visible("grpAon"));
    // Waiting another 100 ms, five timer periods, shows that no second box follows.
    QTest::qWait(100);
    QCOMPARE(b.dialogs.boxes.size(), 1);
}

void TestDiagnostics::statusShownAndNextRequestSentAtOnce() {
    Bench b;
    b.form->ui().diagnos->click();
    b.form->timer2().stop();  // no watchdog re-sends in this test
    QTRY_COMPARE(b.requests().size(), 1);
    // The answer is fed straight into the exchange rather than through the pseudo-terminal. Timer2
    // is stopped, so the second request must be a reply to this answer.
    b.form->exchange().receive(status(0xD0));
    QTRY_COMPARE(b.requests(), QList<QByteArray>(2, kStatusRequest));
    // Widgets are read directly below, so pending view updates are flushed first.
    b.form->flushView();
    Ui& ui = b.form->ui();
    // Every value checked here comes from the fixed bytes of status(); only flags 0xD0 set this
    // answer apart from the later status(0x00).
    QCOMPARE(ui.ttime->text(), QStringLiteral("23:45:56"));
    QCOMPARE(ui.tDATE->text(), QStringLiteral("15.06.2026г."));
    QCOMPARE(ui.rcal->value(), 5);
    QVERIFY(!ui.rstop->isChecked());
    QCOMPARE(ui.st_up->text(), QStringLiteral("220"));
    QCOMPARE(ui.st_tdvd->text(), QStringLiteral("00001:02:05"));
    QCOMPARE(ui.st_kvdvd->text(), QStringLiteral("3"));
    QCOMPARE(ui.st_kzdvd->text(), QStringLiteral("2"));
    // With flags 0xD0 the norm and critical shapes are green and red. With 0x00 both turn grey
    // 192, as the end of this test checks.
    QCOMPARE(ui.sh_norma->fill(), QColor(0, 255, 0));
    QCOMPARE(ui.sh_krit->fill(), QColor(255, 0, 0));
    // Two requests sent against one answer, because the reply to this answer went out at once.
    QCOMPARE(ui.st_txd->text(), QStringLiteral("2"));
    QCOMPARE(ui.st_rxd->text(), QStringLiteral("1"));
    QCOMPARE(b.schemeText("uptxt"), QStringLiteral("220"));
    QCOMPARE(b.schemeText("u1txt"), QStringLiteral("101"));
    QCOMPARE(b.schemeText("u6txt"), QStringLiteral("106"));
    QCOMPARE(b.schemeText("zstxt"), QStringLiteral("42"));
    QVERIFY(b.visible("grpAon") && !b.visible("grpAoff"));

    // What the user typed into the clock fields before is replaced by every status.
    ui.rstop->setChecked(true);
    b.form->exchange().receive(status(0x00));
    b.form->flushView();
    // The checkbox set by hand was overwritten by the status, unchecked again.
    QVERIFY(!ui.rstop->isChecked());
    QCOMPARE(ui.sh_norma->fill(), QColor(192, 192, 192));
    QCOMPARE(ui.sh_krit->fill(), QColor(192, 192, 192));
}

void TestDiagnostics::secondPressStopsAndLateAnswerShowsStopped() {
    Bench b;
    b.form->ui().diagnos->click();
    // The second click comes before any answer, so the poll stops with its one request sent.
    b.form->ui().diagnos->click();
    QCOMPARE(b.form->ui().diagnos->text(), QStringLiteral("Диагностика"));
    QVERIFY(!b.form->timer2().isActive());
    QTRY_COMPARE(b.requests().size(), 1);
    // A late answer with flags 0x10 still fills the clock fields. Because the poll has stopped,
    // the mimic shows the relays off and the engine grey, unlike the same flags in
    // mimicRelaysAndMotor.
    b.form->exchange().receive(status(0x10));
    b.form->flushView();
    QCOMPARE(b.form->ui().ttime->text(), QStringLiteral("23:45:56"));
    QTest::qWait(50);
    QCOMPARE(b.requests().size(), 1);  // nothing sent after the stop
    QVERIFY(b.visible("grpAoff") && !b.visible("grpAon"));
    QVERIFY(b.visible("grpK1off") && !b.visible("grpK1on"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
}

void TestDiagnostics::otherSubCodeChangesNothing() {
    Bench b;
    b.form->ui().diagnos->click();
    QTRY_COMPARE(b.requests().size(), 1);
    // A non-zero miss count lets the test see that even an answer with the other sub code resets
    // it.
    b.form->state().PollMissCount = 5;
    b.form->exchange().receive(status(0xFF, 0x2F, 0xE4, 7));
    b.form->flushView();
    QCOMPARE(b.form->state().PollMissCount, 0);
    // The clock keeps its placeholder and the supply voltage label stays empty, so nothing from
    // this status was shown.
    QCOMPARE(b.form->ui().ttime->text(), QStringLiteral("==:==:=="));
    QCOMPARE(b.form->ui().st_up->text(), QString());
    QVERIFY(b.visible("grpAoff"));
    QTest::qWait(30);
    QCOMPARE(b.requests().size(), 1);
}

void TestDiagnostics::mimicAfterStartUp() {
    Bench b;
    // The state before any status or configuration: every input in its on-picture with its line
    // and text, and the relays, contact and A group in their off-pictures.
    for (const char* n : {"btn1on", "btn2on", "btn3on", "btn4on", "grlin1", "grlin2", "grlin3", "grlin4", "btn1txt",
                          "btn2txt", "btn3txt", "btn4txt", "grpK1off", "grpK2off", "grpkroff", "grpAoff", "grlinr", "grprtxt"})
        QVERIFY2(b.visible(n), n);
    for (const char* n : {"btn1off", "btn2off", "btn3off", "btn4off", "btn1lin", "btn2lin", "btn3lin", "btn4lin",
                          "grpK1on", "grpK2on", "grpkron", "grpAon"})
        QVERIFY2(!b.visible(n), n);
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
    QCOMPARE(b.brush("grpK1"), QColor(128, 128, 128));
    QVERIFY(b.dialogs.boxes.isEmpty());
}

void TestDiagnostics::mimicConfigurationInputNotInUse() {
    Bench b;
    // Inputs 1, 3, 4 in use with type codes 0, 2, 3; input 2 ("НЕТ") not; contact in use.
    b.form->mimic().configUpdate(0x2D, 0b11100000);
    for (const char* n : {"btn2on", "btn2off", "grlin2", "btn2txt"}) QVERIFY2(!b.visible(n), n);
    QVERIFY(b.visible("btn2lin"));
    QCOMPARE(b.schemeText("btn1txt"), QStringLiteral("СТОП1"));
    QCOMPARE(b.schemeText("btn3txt"), QStringLiteral("  ГАО"));
    QCOMPARE(b.schemeText("btn4txt"), QStringLiteral("  ТРЗ"));
    QVERIFY(b.visible("btn1on") && !b.visible("btn1off") && b.visible("grlin1") && !b.visible("btn1lin"));
    QVERIFY(b.visible("grlinr") && b.visible("grpkroff") && b.visible("grprtxt"));
    // Contact not in use.
    b.form->mimic().configUpdate(0x0F, 0);
    for (const char* n : {"grpkron", "grpkroff", "grlinr", "grprtxt"}) QVERIFY2(!b.visible(n), n);
    // A status with input 3 tripped: its off-picture.
    b.form->exchange().receive(status(0x04, 0x0F, 0x55));
    QVERIFY(!b.visible("btn3on") && b.visible("btn3off"));
    QCOMPARE(b.schemeText("btn3txt"), QStringLiteral("СТОП2"));
}

void TestDiagnostics::mimicRelaysAndMotor() {
    Bench b;
    b.form->ui().diagnos->click();
    // Flag 0x10 turns K1 and K2 to their on-pictures and paints the engine and grpK1 red; flags 0
    // bring back grey 128.
    b.form->exchange().receive(status(0x10));
    QVERIFY(b.visible("grpK1on") && !b.visible("grpK1off") && b.visible("grpK2on") && !b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(255, 0, 0));
    QCOMPARE(b.brush("grpK1"), QColor(255, 0, 0));
    b.form->exchange().receive(status(0x00));
    QVERIFY(!b.visible("grpK1on") && b.visible("grpK1off") && !b.visible("grpK2on") && b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
    QCOMPARE(b.brush("grpK1"), QColor(128, 128, 128));
}

void TestDiagnostics::mimicPermissionContact() {
    Bench b;
    b.form->ui().diagnos->click();
    // Flag 0x20 with in-use mask 0x20 shows the contact in use and closed. No input bit is set, so
    // every input shows its placeholder line.
    b.form->exchange().receive(status(0x20, 0x20));
    QVERIFY(b.visible("grpkron") && !b.visible("grpkroff") && b.visible("grlinr") && b.visible("grprtxt"));
    // No input in use: every input shows its placeholder line.
    for (const char* n : {"btn1lin", "btn2lin", "btn3lin", "btn4lin"}) QVERIFY2(b.visible(n), n);
    b.form->exchange().receive(status(0x00, 0x20));
    QVERIFY(!b.visible("grpkron") && b.visible("grpkroff"));
    // With the contact not in use it is hidden entirely, even though flag 0x20 is set.
    b.form->exchange().receive(status(0x20, 0x00));
    for (const char* n : {"grpkron", "grpkroff", "grlinr", "grprtxt"}) QVERIFY2(!b.visible(n), n);
}

void TestDiagnostics::mimicNotRespondingWhileRelaysOn() {
    Bench b;
    b.form->timer2().setInterval(20);
    b.form->ui().diagnos->click();
    b.form->exchange().receive(status(0x10));
    QVERIFY(b.visible("grpK1on"));
    // The watchdog gives up after the answer, and the mimic drops back from relays on to all off.
    QTRY_COMPARE_WITH_TIMEOUT(b.dialogs.boxes.size(), 1, 5000);
    QVERIFY(!b.visible("grpK1on") && b.visible("grpK1off") && !b.visible("grpK2on") && b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
    QCOMPARE(b.brush("grpK1"), QColor(128, 128, 128));
    QVERIFY(b.visible("grpAoff"));
}

void TestDiagnostics::clockCorrection() {
    Bench b;
    // A fixed clock makes the frame sent below predictable.
    b.form->deviceClock().now = [] { return QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7)); };
    b.form->ui().rstop->setChecked(true);
    b.form->ui().rcal->setValue(0);

    // No: nothing is sent.
    b.form->ui().Button11->click();
    QCOMPARE(b.dialogs.boxes.size(), 2);
    QCOMPARE(b.dialogs.boxes[0].text, QStringLiteral("Продолжить корректировку даты и времени?"));
    QCOMPARE(b.dialogs.boxes[0].icon, dialogs::Icon::Question);
    QCOMPARE(b.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    QCOMPARE(b.dialogs.boxes[1].text, QStringLiteral("Корректировка даты и времени отменена"));
    QCOMPARE(b.dialogs.boxes[1].title, QStringLiteral("Корректировка даты и времени"));
    QTest::qWait(30);
    QVERIFY(b.requests().isEmpty());

    // Yes: the nine clock bytes go out.
    b.dialogs.answers = {dialogs::Answer::Yes};
    b.form->ui().Button11->click();
    // The frame has code 4, and its nine bytes come from the fixed clock, the checked rstop and
    // rcal 0.
    QTRY_COMPARE(b.requests(),
                 QList<QByteArray>{frameBytes(600, 4, QByteArray::fromHex("208705090101022600"))});
    // An empty answer with the same code completes the correction and gives the success box.
    b.form->exchange().receive(frameBytes(600, 4, {}));
    QCOMPARE(b.dialogs.boxes.last().text, QStringLiteral("Корректировка выполнена!"));
    QCOMPARE(b.dialogs.boxes.last().title, QStringLiteral("Корректировка времени"));
    QCOMPARE(b.dialogs.boxes.last().icon, dialogs::Icon::Information);
}

void TestDiagnostics::clockAndVersionOnlyStopRunningPoll() {
    // A pointer to a Ui member lets one loop press both buttons. Each case gets a fresh bench.
    struct Case { QPushButton* Ui::*button; const char* text; };
    for (const Case& c : {Case{&Ui::Button11, "Повторите корректировку даты и времени!    "},
                          Case{&Ui::Button3, "Повторите считывание версии программы МК!    "}}) {
        Bench b;
        b.form->ui().diagnos->click();
        QTRY_COMPARE(b.requests().size(), 1);
        (b.form->ui().*c.button)->click();
        QCOMPARE(b.form->ui().diagnos->text(), QStringLiteral("Диагностика"));
        QVERIFY(!b.form->timer2().isActive());
        QCOMPARE(b.dialogs.boxes.size(), 1);
        QCOMPARE(b.dialogs.boxes[0].text, QString::fromUtf8(c.text));
        QCOMPARE(b.dialogs.boxes[0].title, QStringLiteral(" ЗарЛит Ltd"));
        QCOMPARE(b.dialogs.boxes[0].icon, dialogs::Icon::Information);
        QTest::qWait(30);
        // Still only the poll's first request: neither button sends anything while it stops a
        // running poll.
        QCOMPARE(b.requests().size(), 1);
    }
}

void TestDiagnostics::versionRead() {
    Bench b;
    b.form->ui().st_vmk->setText(QStringLiteral("old"));
    b.form->ui().Button3->click();
    // The old version text is cleared at the click, before any answer.
    QCOMPARE(b.form->ui().st_vmk->text(), QString());
    // This request's length byte is 0, so requests() cuts it as 0 + 8 = 8 bytes.
    QTRY_COMPARE(b.requests(), QList<QByteArray>{QByteArray::fromHex("AA0102580F000114")});
    // Ten text bytes are padded with six zero bytes to sixteen. The zeros do not reach the label.
    b.form->exchange().receive(frameBytes(600, 15, QByteArray::fromHex("D2C8D0CCC02D32207633").append(6, '\0')));
    QCOMPARE(b.form->ui().st_vmk->text(), QStringLiteral("ТИРМА-2 v3"));
    QVERIFY(b.dialogs.boxes.isEmpty());
}

void TestDiagnostics::schemeProblemsReportedOnce_data() {
    // For an empty content no file is written, so the path names a file that does not exist.
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << "Файл мнемосхемы %1 не найден.";
    QTest::newRow("not a scheme") << QByteArray("garbage") << "Файл мнемосхемы %1 не читается или повреждён.";
    // Only the ids ellEngine and uptxt exist here. The check uses startsWith, so grpK1 and grpK1on
    // need only begin the listed names.
    QTest::newRow("elements missing")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='500' height='250'>"
                      "<circle id='ellEngine' cx='10' cy='10' r='5' fill='gray'/><text id='uptxt'>0</text></svg>")
        << "В файле мнемосхемы %1 нет элементов: grpK1, grpK1on";
}

void TestDiagnostics::schemeProblemsReportedOnce() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tirma2.fxd"));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TestPorts ports;
    Pty device;
    ports.link(1, device.path());
    ScriptedDialogs dialogs;
    TForm1 form(dialogs, path);
    // The problem is reported once, while the form is being built.
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY2(dialogs.boxes[0].text.startsWith(message.arg(path)), qPrintable(dialogs.boxes[0].text));
    QCOMPARE(dialogs.boxes[0].icon, dialogs::Icon::Error);
    // The rest of the window works: a poll runs and a status is shown.
    form.ui().diagnos->click();
    form.exchange().receive(status(0x10));
    form.flushView();
    QCOMPARE(form.ui().ttime->text(), QStringLiteral("23:45:56"));
    // Calls that touch the mimic again must not repeat the report; the box count stays at 1.
    form.frm1_znChange();
    form.mimic().configUpdate(0x2F, 0);
    QCOMPARE(dialogs.boxes.size(), 1);
    // When the scheme has uptxt, that element is still updated from the status.
    if (content.contains("uptxt")) QCOMPARE(form.ui().FlexP1->text(form.ui().FlexP1->find(QStringLiteral("uptxt"))), QStringLiteral("220"));
}

void TestDiagnostics::burstOfAnswersDrawnOnce() {
    Bench b;
    b.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
    // Pending drawing is flushed so the render count is a steady baseline.
    b.scheme()->flush();
    const int before = b.scheme()->renderCount();
    b.form->ui().diagnos->click();
    b.form->timer2().stop();
    // Fifty answers alternate relays on and off. The last, i = 49, is odd and so carries flags
    // 0x00.
    for (int i = 0; i < 50; ++i) b.form->exchange().receive(status(i % 2 == 0 ? 0x10 : 0x00));
    QCOMPARE(b.scheme()->renderCount(), before);  // nothing drawn on the answer path
    // The whole burst is drawn once, later, from the event loop.
    QTRY_COMPARE(b.scheme()->renderCount(), before + 1);
    // 150 ms more with no extra render shows that no second draw was queued.
    QTest::qWait(150);
    QCOMPARE(b.scheme()->renderCount(), before + 1);
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));  // the last status: relays off
}

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
