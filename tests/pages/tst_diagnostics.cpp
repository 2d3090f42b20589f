// The page "Диагностика": the status poll and its watchdog, the status on the page and the
// mimic, the clock correction and the firmware version.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "device/ClockCodec.h"
#include "device/DeviceStatus.h"
#include "frameworks/widgets/Controls.h"
#include "support/Frames.h"
#include "support/Window.h"

namespace {

// A status answer: flags, items in use and types as given, a fixed clock and values.
QByteArray status(int flags, int inUse = 0x0F, int types = 0xE4, int sub = 0) {
    QByteArray d = QByteArray::fromHex(
        "00" "00" "00DC" "2A" "0065" "0066" "0067" "0068" "0069" "006A"
        "564523" "150626" "25" "00" "00000E8D" "0003" "02" "00" "00");
    // Byte 0 is the sub-code; otherSubCodeChangesNothing passes 7 to get an answer the page must
    // not show, every other test leaves it 0.
    d[0] = char(sub);
    d[1] = char(flags);
    // Bytes 32 and 33 hold which inputs are in use and their types, the same pair inputsConfigured
    // takes; the default 0x0F sets bits 0 to 3, all four inputs, with the contact bit 0x20 clear.
    d[32] = char(inUse);
    d[33] = char(types);
    // Wrapped as an answer with code 1 from device 600, the number the window starts with; tests
    // that switch to 601 build their own frame.
    return frameBytes(600, 1, d);
}

// The diagnostics part of the page "Диагностика" of a window on an in-memory line.
struct Bench : FakeWindow {
    const diag::PageWidgets& ui() const { return form->diagnostics().widgets(); }
    // The counters are read through the live view, which silentDeviceEndsPollAfterTenCounts does
    // without a flush.
    QString text(QLabel* l) const { return form->diagnostics().liveView().text(l); }
    // Ticks of the poll watchdog until the poll has stopped (at most `limit`).
    int tickUntilStopped(int limit = 50) {
        int n = 0;
        // The limit keeps a poll that never stops from hanging the test; a return equal to limit
        // means it did not stop within that many ticks.
        while (poll().running() && n < limit) {
            tick();
            ++n;
        }
        return n;
    }
};

// The exact bytes of one status request to the starting device; sent frames are compared with it
// as written, not with a rebuilt frame.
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
    void steadyStatusRepaintsOnlyWhatChanged();
    void valuesOfAnotherOrASilentUnitAreGreyed();
};

void TestDiagnostics::silentDeviceEndsPollAfterTenCounts() {
    Bench b;
    b.ui().diagnos->click();
    QCOMPARE(b.ui().diagnos->text(), QStringLiteral("Остановить"));
    QVERIFY(b.timer2().isActive());
    // Each silent count takes two ticks: one marks the wait, the next counts it (and re-sends).
    QCOMPARE(b.tickUntilStopped(), 20);
    // Exactly one box: the stop must be reported once, not again on any later tick.
    QCOMPARE(b.dialogs.boxes.size(), 1);
    const dialogs::Box box = b.dialogs.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    QCOMPARE(box.title, QStringLiteral(" ЗарЛит Ltd"));
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QCOMPARE(b.ui().diagnos->text(), QStringLiteral("Диагностика"));
    QVERIFY(!b.timer2().isActive());
    // The click sends the first request and each of the first nine counts re-sends it; the tenth
    // count stops the poll instead, giving ten identical frames.
    QCOMPARE(b.line.written, QList<QByteArray>(10, kStatusRequest));
    QCOMPARE(b.text(b.ui().st_txd), QStringLiteral("10"));
    QCOMPARE(b.text(b.ui().st_rxd), QStringLiteral("0"));
    QVERIFY(b.visible("grpAoff") && !b.visible("grpAon"));
    // A late tick of the stopped watchdog changes nothing.
    b.tick();
    // Counts unchanged: the stopped watchdog neither reports again nor re-sends.
    QCOMPARE(b.dialogs.boxes.size(), 1);
    QCOMPARE(b.line.written.size(), 10);
}

void TestDiagnostics::statusShownAndNextRequestSentAtOnce() {
    Bench b;
    b.ui().diagnos->click();
    // The click sends one request straight away, before any tick of the watchdog.
    QCOMPARE(b.sent(), QList<QByteArray>{kStatusRequest});
    b.answer(status(0xD0));
    // sent() returns and clears what was written, so this second list is the one follow-up request
    // the answer triggered, not the first one again.
    QCOMPARE(b.sent(), QList<QByteArray>{kStatusRequest});
    // Labels are read only after flush(); the mimic checks in other tests pass without it.
    b.flush();
    const diag::PageWidgets& ui = b.ui();
    QCOMPARE(ui.ttime->text(), QStringLiteral("23:45:56"));
    QCOMPARE(ui.tDATE->text(), QStringLiteral("15.06.2026г."));
    QCOMPARE(ui.rcal->value(), 5);
    QVERIFY(!ui.rstop->isChecked());
    QCOMPARE(ui.st_up->text(), QStringLiteral("220"));
    QCOMPARE(ui.st_tdvd->text(), QStringLiteral("00001:02:05"));
    QCOMPARE(ui.st_kvdvd->text(), QStringLiteral("3"));
    QCOMPARE(ui.st_kzdvd->text(), QStringLiteral("2"));
    // Flags 0xD0 are 0x80 and 0x40, the two lamp bits as lampsTellTheirState shows, plus 0x10 for
    // the relays.
    QCOMPARE(ui.sh_norma->fill(), QColor(0, 255, 0));
    QCOMPARE(ui.sh_krit->fill(), QColor(255, 0, 0));
    // Two frames sent, the first request and the follow-up, against one received.
    QCOMPARE(ui.st_txd->text(), QStringLiteral("2"));
    QCOMPARE(ui.st_rxd->text(), QStringLiteral("1"));
    QCOMPARE(b.schemeText("uptxt"), QStringLiteral("220"));
    QCOMPARE(b.schemeText("u1txt"), QStringLiteral("101"));
    QCOMPARE(b.schemeText("u6txt"), QStringLiteral("106"));
    QCOMPARE(b.schemeText("zstxt"), QStringLiteral("42"));
    QVERIFY(b.visible("grpAon") && !b.visible("grpAoff"));

    // What the user typed into the clock fields before is replaced by every status.
    ui.rstop->setChecked(true);
    // Flags 0 turn both lamps grey, and the box the user ticked is cleared again by the status.
    b.answer(status(0x00));
    b.flush();
    QVERIFY(!ui.rstop->isChecked());
    QCOMPARE(ui.sh_norma->fill(), QColor(192, 192, 192));
    QCOMPARE(ui.sh_krit->fill(), QColor(192, 192, 192));
}

void TestDiagnostics::secondPressStopsAndLateAnswerShowsStopped() {
    Bench b;
    b.ui().diagnos->click();
    // The second click stops the poll before any answer, so only the first request is ever
    // written.
    b.ui().diagnos->click();
    QCOMPARE(b.ui().diagnos->text(), QStringLiteral("Диагностика"));
    QVERIFY(!b.timer2().isActive());
    QCOMPARE(b.sent().size(), 1);
    // On a running poll 0x10 lights the relays (mimicRelaysAndMotor); here the clock still takes
    // the answer, but the mimic keeps its stopped pictures.
    b.answer(status(0x10));
    b.flush();
    QCOMPARE(b.ui().ttime->text(), QStringLiteral("23:45:56"));
    QVERIFY(b.sent().isEmpty());  // nothing sent after the stop
    QVERIFY(b.visible("grpAoff") && !b.visible("grpAon"));
    QVERIFY(b.visible("grpK1off") && !b.visible("grpK1on"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
}

void TestDiagnostics::otherSubCodeChangesNothing() {
    Bench b;
    b.ui().diagnos->click();
    QCOMPARE(b.sent().size(), 1);
    // Eighteen ticks are nine counts, one short of the ten that end the poll; each of the nine
    // re-sends, hence nine frames.
    for (int i = 0; i < 18; ++i) b.tick();  // nine misses, each request sent again
    QCOMPARE(b.sent().size(), 9);
    // Sub-code 7 with every flag set: if the page took this answer, the clock, the voltage and the
    // mimic below would all change.
    b.answer(status(0xFF, 0x2F, 0xE4, 7));
    b.flush();
    QCOMPARE(b.ui().ttime->text(), QStringLiteral("==:==:=="));
    QCOMPARE(b.ui().st_up->text(), QString());
    QVERIFY(b.visible("grpAoff"));
    QVERIFY(b.sent().isEmpty());
    // The device is there: the misses count from zero again, so a tenth does not stop the poll.
    b.tick();
    b.tick();
    // With the misses still at nine, these two ticks would have made the tenth count and raised
    // the error box.
    QVERIFY(b.dialogs.boxes.isEmpty());
    QVERIFY(b.poll().running());
}

void TestDiagnostics::mimicAfterStartUp() {
    Bench b;
    // Start state before any configuration or status: every input drawn in use with its
    // on-picture, relays and contact off, no box from loading the scheme.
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
    // The configuration reaches the diagram through the device core.
    b.inputsConfigured(0x2D, 0b11100000);
    for (const char* n : {"btn2on", "btn2off", "grlin2", "btn2txt"}) QVERIFY2(!b.visible(n), n);
    QVERIFY(b.visible("btn2lin"));
    // Type 0 reads СТОП1, type 2 ГАО and type 3 ТРЗ, the last two padded with two leading spaces.
    QCOMPARE(b.schemeText("btn1txt"), QStringLiteral("СТОП1"));
    QCOMPARE(b.schemeText("btn3txt"), QStringLiteral("  ГАО"));
    QCOMPARE(b.schemeText("btn4txt"), QStringLiteral("  ТРЗ"));
    QVERIFY(b.visible("btn1on") && !b.visible("btn1off") && b.visible("grlin1") && !b.visible("btn1lin"));
    QVERIFY(b.visible("grlinr") && b.visible("grpkroff") && b.visible("grprtxt"));
    // Contact not in use.
    b.inputsConfigured(0x0F, 0);
    for (const char* n : {"grpkron", "grpkroff", "grlinr", "grprtxt"}) QVERIFY2(!b.visible(n), n);
    // A status with input 3 tripped: its off-picture.
    b.answer(status(0x04, 0x0F, 0x55));
    QVERIFY(!b.visible("btn3on") && b.visible("btn3off"));
    QCOMPARE(b.schemeText("btn3txt"), QStringLiteral("СТОП2"));
    // A new device number resets the diagram.
    b.child<SpinEdit>("frm1_zn")->setValue(601);
    // The reset brings back the start pictures: input 3 on again and input 2 drawn in use again.
    QVERIFY(b.visible("btn3on") && !b.visible("btn3off") && b.visible("grlin2") && !b.visible("btn2lin"));
}

void TestDiagnostics::mimicRelaysAndMotor() {
    Bench b;
    b.ui().diagnos->click();
    // 0x10 switches both relays on and turns the motor and K1 red; 0x00 returns them to off and
    // grey.
    b.answer(status(0x10));
    QVERIFY(b.visible("grpK1on") && !b.visible("grpK1off") && b.visible("grpK2on") && !b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(255, 0, 0));
    QCOMPARE(b.brush("grpK1"), QColor(255, 0, 0));
    b.answer(status(0x00));
    QVERIFY(!b.visible("grpK1on") && b.visible("grpK1off") && !b.visible("grpK2on") && b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
    QCOMPARE(b.brush("grpK1"), QColor(128, 128, 128));
}

void TestDiagnostics::mimicPermissionContact() {
    Bench b;
    b.ui().diagnos->click();
    // inUse 0x20 is the contact alone with no input, and flag 0x20 draws it closed.
    b.answer(status(0x20, 0x20));
    QVERIFY(b.visible("grpkron") && !b.visible("grpkroff") && b.visible("grlinr") && b.visible("grprtxt"));
    // No input in use: every input shows its placeholder line.
    for (const char* n : {"btn1lin", "btn2lin", "btn3lin", "btn4lin"}) QVERIFY2(b.visible(n), n);
    b.answer(status(0x00, 0x20));
    QVERIFY(!b.visible("grpkron") && b.visible("grpkroff"));
    // The flag is still set but the contact is no longer in use, so all four of its elements hide
    // whatever the flag says.
    b.answer(status(0x20, 0x00));
    for (const char* n : {"grpkron", "grpkroff", "grlinr", "grprtxt"}) QVERIFY2(!b.visible(n), n);
}

void TestDiagnostics::mimicNotRespondingWhileRelaysOn() {
    Bench b;
    b.ui().diagnos->click();
    b.answer(status(0x10));
    QVERIFY(b.visible("grpK1on"));
    // The poll gives up after the relays were shown on; the mimic must fall back to off rather
    // than keep the last status.
    b.tickUntilStopped();
    QCOMPARE(b.dialogs.boxes.size(), 1);
    QVERIFY(!b.visible("grpK1on") && b.visible("grpK1off") && !b.visible("grpK2on") && b.visible("grpK2off"));
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));
    QCOMPARE(b.brush("grpK1"), QColor(128, 128, 128));
    QVERIFY(b.visible("grpAoff"));
}

void TestDiagnostics::clockCorrection() {
    Bench b;
    // A fixed now makes the nine clock bytes below the same on every run.
    b.form->diagnostics().now = [] { return QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7)); };
    b.ui().rstop->setChecked(true);
    b.ui().rcal->setValue(0);

    // No: nothing is sent.
    b.ui().Button11->click();
    // With no answer queued the question takes its default No, so a second box reports the cancel
    // and nothing is written.
    QCOMPARE(b.dialogs.boxes.size(), 2);
    QCOMPARE(b.dialogs.boxes[0].text, QStringLiteral("Продолжить корректировку даты и времени?"));
    QCOMPARE(b.dialogs.boxes[0].icon, dialogs::Icon::Question);
    QCOMPARE(b.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    QCOMPARE(b.dialogs.boxes[1].text, QStringLiteral("Корректировка даты и времени отменена"));
    QCOMPARE(b.dialogs.boxes[1].title, QStringLiteral("Корректировка даты и времени"));
    QVERIFY(b.sent().isEmpty());

    // Yes: the nine clock bytes go out.
    b.dialogs.answers = {dialogs::Answer::Yes};
    b.ui().Button11->click();
    // Code 4 carries the nine clock bytes to device 600.
    QCOMPARE(b.sent(), QList<QByteArray>{frameBytes(600, 4, QByteArray::fromHex("208705090101022600"))});
    // An empty code 4 answer is enough to confirm; the success box is the last one shown.
    b.answer(frameBytes(600, 4, {}));
    QCOMPARE(b.dialogs.boxes.last().text, QStringLiteral("Корректировка выполнена!"));
    QCOMPARE(b.dialogs.boxes.last().title, QStringLiteral("Корректировка времени"));
    QCOMPARE(b.dialogs.boxes.last().icon, dialogs::Icon::Information);
}

void TestDiagnostics::clockAndVersionOnlyStopRunningPoll() {
    // A pointer to member lets one loop press either button on the same kind of bench.
    struct Case { QPushButton* diag::PageWidgets::*button; const char* text; };
    for (const Case& c : {Case{&diag::PageWidgets::Button11, "Повторите корректировку даты и времени!    "},
                          Case{&diag::PageWidgets::Button3, "Повторите считывание версии программы МК!    "}}) {
        // A fresh Bench per case, so each button meets a running poll of its own.
        Bench b;
        b.ui().diagnos->click();
        QCOMPARE(b.sent().size(), 1);
        (b.ui().*c.button)->click();
        QCOMPARE(b.ui().diagnos->text(), QStringLiteral("Диагностика"));
        QVERIFY(!b.timer2().isActive());
        QCOMPARE(b.dialogs.boxes.size(), 1);
        // Both texts end in four spaces, which the comparison keeps.
        QCOMPARE(b.dialogs.boxes[0].text, QString::fromUtf8(c.text));
        QCOMPARE(b.dialogs.boxes[0].title, QStringLiteral(" ЗарЛит Ltd"));
        QCOMPARE(b.dialogs.boxes[0].icon, dialogs::Icon::Information);
        QVERIFY(b.sent().isEmpty());
    }
}

void TestDiagnostics::versionRead() {
    Bench b;
    // A stale version must be cleared as soon as the request goes out, before any answer.
    b.ui().st_vmk->setText(QStringLiteral("old"));
    b.ui().Button3->click();
    QCOMPARE(b.ui().st_vmk->text(), QString());
    QCOMPARE(b.sent(), QList<QByteArray>{QByteArray::fromHex("AA0102580F000114")});
    // Ten bytes padded with six zeros to 16 data bytes; the padding does not appear in the label.
    b.answer(frameBytes(600, 15, QByteArray::fromHex("D2C8D0CCC02D32207633").append(6, '\0')));
    QCOMPARE(b.ui().st_vmk->text(), QStringLiteral("ТИРМА-2 v3"));
    QVERIFY(b.dialogs.boxes.isEmpty());
}

void TestDiagnostics::schemeProblemsReportedOnce_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");
    // The %1 in each message is the scheme path, filled in by arg() below.
    QTest::newRow("missing") << QByteArray() << "Файл мнемосхемы %1 не найден.";
    QTest::newRow("not a scheme") << QByteArray("garbage") << "Файл мнемосхемы %1 не читается или повреждён.";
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
    // No file is written for the empty row, so the window finds nothing at that path.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Built with that path, the window must report the problem exactly once while it starts.
    FakeWindow w(path);
    QCOMPARE(w.dialogs.boxes.size(), 1);
    // startsWith because the message may go on after the path; the full text is printed when it
    // fails.
    QVERIFY2(w.dialogs.boxes[0].text.startsWith(message.arg(path)), qPrintable(w.dialogs.boxes[0].text));
    QCOMPARE(w.dialogs.boxes[0].icon, dialogs::Icon::Error);
    // The rest of the window works: a poll runs and a status is shown.
    w.child<QPushButton>("diagnos")->click();
    w.answer(status(0x10));
    w.flush();
    QCOMPARE(w.child<QLabel>("ttime")->text(), QStringLiteral("23:45:56"));
    w.child<SpinEdit>("frm1_zn")->setValue(601);
    w.inputsConfigured(0x2F, 0);
    // The poll, the number change and the configuration each touch the mimic, and none of them may
    // add a second box.
    QCOMPARE(w.dialogs.boxes.size(), 1);
    // Only the third row's file has uptxt, so only there can the voltage reach the scheme.
    if (content.contains("uptxt")) QCOMPARE(w.schemeText("uptxt"), QStringLiteral("220"));
}

void TestDiagnostics::burstOfAnswersDrawnOnce() {
    Bench b;
    b.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
    // The count starts from a scheme with nothing waiting to be drawn.
    b.scheme()->flush();
    const int before = b.scheme()->renderCount();
    b.ui().diagnos->click();
    // With the watchdog stopped, no tick re-sends during the burst; only the answers reach the
    // scheme.
    b.timer2().stop();
    // Fifty answers alternate relays on and off; i = 49 is odd, so the last one has flags 0x00.
    for (int i = 0; i < 50; ++i) b.answer(status(i % 2 == 0 ? 0x10 : 0x00));
    QCOMPARE(b.scheme()->renderCount(), before);  // nothing drawn on the answer path
    // QTRY waits for the deferred draw: one render for the whole burst.
    QTRY_COMPARE(b.scheme()->renderCount(), before + 1);
    QVERIFY(!b.scheme()->isDirty());  // the burst is drawn whole, and nothing waits to be drawn again
    QCOMPARE(b.brush("ellEngine"), QColor(128, 128, 128));  // the last status: relays off
}

void TestDiagnostics::steadyStatusRepaintsOnlyWhatChanged() {
    // While the device's state stays the same, a refresh of the page repaints the counters
    // and nothing else: not the calibration field, whose value did not change, nor the page
    // under it.
    struct PaintCount : QObject {
        QHash<QObject*, int> paints;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints[o];
            // Returns false so every paint still happens; the filter only counts them per widget.
            return false;
        }
    } count;
    Bench b;
    b.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
    b.ui().diagnos->click();
    b.timer2().stop();
    b.answer(status(0x10));
    b.flush();
    // The first status's repaints finish before the filters go on, so they are not counted.
    QCoreApplication::processEvents();
    QWidget* page = b.ui().diagnos->parentWidget();
    const QList<QWidget*> watched = {b.ui().rcal, b.ui().rstop, page, b.ui().st_txd, b.ui().st_rxd};
    for (QWidget* w : watched) w->installEventFilter(&count);
    for (int i = 0; i < 5; ++i) {
        b.answer(status(0x10));
        b.flush();
        QCoreApplication::processEvents();
    }
    // One frame received before the filters plus five after gives 6.
    QCOMPARE(b.ui().st_rxd->text(), QStringLiteral("6"));
    // At least five, since the counter's text changes with every answer.
    QVERIFY(count.paints.value(b.ui().st_rxd) >= 5);  // the page is drawn at all
    QCOMPARE(count.paints.value(b.ui().rcal), 0);
    QCOMPARE(count.paints.value(b.ui().rstop), 0);
    QCOMPARE(count.paints.value(page), 0);
}

void TestDiagnostics::valuesOfAnotherOrASilentUnitAreGreyed() {
    Bench b;
    const diag::PageWidgets& ui = b.ui();
    const QList<QWidget*> values{ui.ttime, ui.tDATE, ui.st_up, ui.st_tdvd, ui.st_kvdvd, ui.st_kzdvd};
    // True only when every value widget is enabled.
    auto current = [&] {
        for (QWidget* w : values)
            if (!w->isEnabled()) return false;
        return true;
    };
    QVERIFY(current());
    ui.diagnos->click();
    b.answer(status(0xD0));
    b.flush();
    QVERIFY(current());
    // Another number: the values shown are the other unit's, greyed, their texts kept.
    b.child<SpinEdit>("frm1_zn")->setValue(601);
    // After the number change every value is disabled but keeps the text it had for unit 600.
    for (QWidget* w : values) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(ui.st_up->text(), QStringLiteral("220"));
    QCOMPARE(ui.ttime->text(), QStringLiteral("23:45:56"));
    // The first answer of the unit now addressed makes them current again.
    b.sent();
    // The number change may have stopped the poll; it is restarted so the answer below is
    // expected.
    if (!b.poll().running()) ui.diagnos->click();
    // The same 34 status bytes, cut from the 600 frame by mid(6, 34), re-wrapped as an answer from
    // device 601.
    b.answer(frameBytes(601, 1, status(0xD0).mid(6, 34)));
    b.flush();
    QVERIFY(current());
    // A unit that stops answering: greyed once the poll gives up.
    b.tickUntilStopped();
    for (QWidget* w : values) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
}

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
