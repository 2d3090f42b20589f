// The window "Тренд напряжений" on the offscreen platform, in the main window on an in-memory
// line: its button on the page "Диагностика", what it draws and tells assistive technology
// as statuses come in through the device core, a short status, the time window, pause, zoom
// and pan, the scale, the marks of the lamps and the motor, the CSV recording (read back by
// Python's csv module), a full disk, and the view saved as PNG and PDF (read by poppler).
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "CsvFile.h"
#include "support/FileSizeLimit.h"
#include "support/ManualClock.h"
#include "support/Window.h"
#include "trend/TrendModule.h"
#include "trend/TrendPlot.h"
#include "trend/TrendWindow.h"

using trend::TrendPlot;
using trend::TrendWindow;

namespace {

using Values = std::array<std::uint16_t, 7>;  // Uп, U1..U6

// A status answer of device 600 with these voltages and flags.
QByteArray statusFrame(const Values& v, std::uint8_t flags, int dataBytes = diag::kStatusDataBytes) {
    QByteArray d(diag::kStatusDataBytes, '\0');
    d[1] = char(flags);
    d[2] = char(v[0] >> 8);
    d[3] = char(v[0] & 0xFF);
    for (int i = 0; i < 6; ++i) {
        d[5 + 2 * i] = char(v[std::size_t(i + 1)] >> 8);
        d[6 + 2 * i] = char(v[std::size_t(i + 1)] & 0xFF);
    }
    return frameBytes(600, 1, d.left(dataBytes));
}

QString accessible(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(t) : QStringLiteral("<no interface>");
}

// The main window on an in-memory line and a clock the test drives.
class TrendFixture : public WindowBase {
public:
    FakeChannel line;
    ManualClock clock;

    TrendFixture() {
        line.lineOpen = false;
        ports.link(1, QStringLiteral("/dev/null"));
        form = std::make_unique<TForm1>(line, dialogs, QString(), nullptr, clock);
    }
    ~TrendFixture() { form.reset(); }

    // "Тренд напряжений", and the window shown.
    TrendWindow* open() {
        child<QPushButton>("btn_trend")->click();
        TrendWindow* w = form->trend().window();
        if (w && !QTest::qWaitForWindowExposed(w)) qWarning("the trend window was not shown");
        return w;
    }
    TrendPlot* plot() const { return form->trend().window()->widgets().plot; }
    void startPoll() {
        child<QPushButton>("diagnos")->click();
        line.takeWritten();
    }
    // `afterMs` later, the device answers a status.
    void status(qint64 afterMs, const Values& v, std::uint8_t flags = diag::kFlagNormal) {
        clock.advance(afterMs);
        line.feed(statusFrame(v, flags));
    }
    // What the window shows now.
    QImage drawn() {
        form->trend().window()->refresh();
        return plot()->grab().toImage();
    }
    // The x of `time` in the plot.
    int xOf(qint64 time) const {
        const QRect area = plot()->plotArea(plot()->rect());
        const qint64 from = plot()->viewFrom(), to = plot()->viewTo();
        return area.left() + int((time - from) * area.width() / (to - from));
    }
    qint64 msAt(qint64 elapsed) const { return clock.now().addMSecs(elapsed - clock.elapsedMs()).toMSecsSinceEpoch(); }
};

Values values(int n) {
    return {std::uint16_t(200 + n % 40), std::uint16_t(10 + n), std::uint16_t(20 + n), std::uint16_t(30 + n),
            std::uint16_t(40 + n),       std::uint16_t(50 + n), std::uint16_t(60 + n)};
}

// How many pixels of `image` inside `area` have exactly `colour`.
int pixelsOf(const QImage& image, const QColor& colour, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

// The description texts of a view from `from` to `to` (ms since the epoch), as the plot
// states them for assistive technology.
QString spanText(qint64 from, qint64 to) {
    const QDateTime a = QDateTime::fromMSecsSinceEpoch(from), b = QDateTime::fromMSecsSinceEpoch(to - 1);
    return QStringLiteral("С %1 по %2").arg(a.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                            b.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace

class TestTrendWindow : public QObject {
    Q_OBJECT
private slots:
    void buttonOpensAWindowBesideTheMainWindow();
    void aShortStatusAddsNoPoint();
    void rowsEqualTheStatusesDecoded();
    void aFullDiskStopsTheRecordingWithOneMessage();
    void latestValuesAndCursorAreAccessible();
    void timeWindowPauseZoomAndPan();
    void seriesHiddenAndScale();
    void lampsAndMotorMarkedOnTheTimeAxis();
    void viewSavedAsPngAndPdf();
};

void TestTrendWindow::buttonOpensAWindowBesideTheMainWindow() {
    FakeWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* button = w.child<QPushButton>("btn_trend");
    QCOMPARE(button->parentWidget(), w.form->diagnosticsPage());
    QCOMPARE(accessible(button, QAccessible::Name), QStringLiteral("Тренд напряжений"));
    // In free space: it covers no other control of the page.
    for (QWidget* other : w.form->diagnosticsPage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != button && other->isVisibleTo(w.form.get()))
            QVERIFY2(!other->geometry().intersects(button->geometry()), qPrintable(other->objectName()));
    }
    QVERIFY(w.form->diagnosticsPage()->rect().contains(button->geometry()));

    // Reached with Tab from "Версия программы МК", pressed with the space bar.
    w.child<QPushButton>("Button3")->setFocus();
    for (int i = 0; i < 40 && !button->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    TrendWindow* trend = w.form->trend().window();
    QVERIFY(trend);
    QVERIFY(QTest::qWaitForWindowExposed(trend));
    QCOMPARE(trend->objectName(), QStringLiteral("TrendWindow"));
    QCOMPARE(trend->windowTitle(), QStringLiteral("Тренд напряжений"));
    QVERIFY(trend->isWindow());
    QCOMPARE(trend->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    trend->resize(1200, 700);
    QCOMPARE(trend->size(), QSize(1200, 700));
    QVERIFY(trend->minimumWidth() < 1200 && trend->maximumWidth() > 1200);

    // The main window goes on working beside it; a second press brings the same window.
    w.child<QPushButton>("diagnos")->click();
    QCOMPARE(w.child<QPushButton>("diagnos")->text(), QStringLiteral("Остановить"));
    button->click();
    QCOMPARE(w.form->findChildren<TrendWindow*>().size(), 1);
    QVERIFY(trend->isVisible());
}

void TestTrendWindow::aShortStatusAddsNoPoint() {
    FakeWindow w;
    w.child<QPushButton>("btn_trend")->click();
    TrendWindow* trend = w.form->trend().window();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.csv"));
    w.dialogs.fileNames << path;
    trend->widgets().record->click();
    w.child<QPushButton>("diagnos")->click();
    const auto latest = [&] {
        trend->refresh();
        QStringList shown;
        for (QLabel* l : trend->widgets().latest) shown << l->text();
        return shown;
    };
    const QStringList first = {"221", "11", "12", "13", "14", "15", "16"};
    w.answer(statusFrame({221, 11, 12, 13, 14, 15, 16}, diag::kFlagNormal));
    QCOMPARE(latest(), first);
    // One data byte short of what the status decoder reads: no point, no row.
    w.answer(statusFrame({150, 51, 52, 53, 54, 55, 56}, diag::kFlagCritical, diag::kStatusDataBytes - 1));
    QCOMPARE(latest(), first);
    // The watchdog counts it as missing and asks again.
    w.tick();
    w.tick();
    w.answer(statusFrame({222, 21, 22, 23, 24, 25, 26}, diag::kFlagNormal));
    QCOMPARE(latest(), (QStringList{"222", "21", "22", "23", "24", "25", "26"}));
    trend->widgets().record->click();  // stop
    const CsvFile csv = readCsv(path);
    QVERIFY(csv.read);
    QCOMPARE(csv.rows.size(), 3);  // the header and the two whole statuses
    QCOMPARE(csv.rows[1].mid(1, 7), first);
    QCOMPARE(csv.rows[2].mid(1, 7), (QStringList{"222", "21", "22", "23", "24", "25", "26"}));
    QVERIFY(w.dialogs.boxes.isEmpty());
}

void TestTrendWindow::rowsEqualTheStatusesDecoded() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    QTemporaryDir dir;
    f.dialogs.fileNames << dir.filePath(QStringLiteral("запись"));  // the extension is added
    trend->widgets().record->click();
    QCOMPARE(trend->widgets().record->text(), QStringLiteral("Остановить запись"));
    QVERIFY(trend->widgets().file->text().contains(QStringLiteral("запись.csv")));
    QCOMPARE(f.dialogs.proposedNames.value(0), QStringLiteral("ТИРМА_№600_тренд_1312_26_1000.csv"));

    // Statuses with every flag combination, and a pause of the poll in the middle.
    f.startPoll();
    QList<QStringList> expected;
    const std::uint8_t flagSets[] = {diag::kFlagNormal, std::uint8_t(diag::kFlagNormal | diag::kFlagRelays), 0,
                                     diag::kFlagCritical, std::uint8_t(diag::kFlagCritical | diag::kFlagRelays)};
    for (int n = 0; n < 30; ++n) {
        if (n == 15) {
            f.child<QPushButton>("diagnos")->click();  // stopped
            f.clock.advance(5000);
            f.startPoll();
        }
        const Values v = values(n);
        const std::uint8_t flags = flagSets[n % 5];
        f.status(37, v, flags);
        QStringList row = {f.clock.now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz"))};
        for (const auto x : v) row << QString::number(x);
        row << QString::number(bool(flags & diag::kFlagNormal)) << QString::number(bool(flags & diag::kFlagCritical))
            << QString::number(bool(flags & diag::kFlagRelays));
        expected << row;
    }
    trend->widgets().record->click();
    QCOMPARE(trend->widgets().record->text(), QStringLiteral("Записывать в CSV…"));
    const CsvFile csv = readCsv(dir.filePath(QStringLiteral("запись.csv")));
    QVERIFY(csv.read);
    QVERIFY(csv.bom);
    QVERIFY(csv.crlf);
    QCOMPARE(csv.rows.value(0), kTrendCsvHeader);
    QCOMPARE(csv.rows.mid(1), expected);
    QVERIFY(f.dialogs.boxes.isEmpty());
}

void TestTrendWindow::aFullDiskStopsTheRecordingWithOneMessage() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.csv"));
    f.dialogs.fileNames << path;
    f.startPoll();
    int fed = 0;
    {
        const FileSizeLimit disk(6000);
        trend->widgets().record->click();
        // A minute of statuses, twenty a second: far more than the disk takes.
        for (; fed < 1200; ++fed) f.status(50, values(fed));
    }
    QVERIFY2(f.dialogs.boxes.size() == 1, qPrintable(f.dialogs.texts().join(QStringLiteral(" | "))));
    const dialogs::Box& box = f.dialogs.boxes[0];
    QCOMPARE(box.icon, dialogs::Icon::Error);
    QVERIFY2(box.text.startsWith(QStringLiteral("Запись тренда остановлена: файл %1 не записывается (").arg(path)),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith(QStringLiteral("). Строки, записанные до этого, сохранены в нём.")));
    QCOMPARE(trend->widgets().record->text(), QStringLiteral("Записывать в CSV…"));
    QVERIFY(trend->widgets().file->text().isEmpty());
    // The trend goes on; no second message.
    f.status(50, values(7000));
    f.child<QPushButton>("diagnos")->click();  // the poll stops
    f.clock.advance(3000);
    trend->refresh();
    QCOMPARE(trend->widgets().latest[1]->text(), QStringLiteral("7010"));
    QCOMPARE(f.dialogs.boxes.size(), 1);

    const CsvFile csv = readCsv(path);
    QVERIFY(csv.read);
    QVERIFY(csv.crlf);
    QCOMPARE(csv.rows.value(0), kTrendCsvHeader);
    QVERIFY(csv.rows.size() > 20);
    for (int n = 1; n < csv.rows.size(); ++n) QCOMPARE(csv.rows[n].value(2), QString::number(10 + n - 1));
}

void TestTrendWindow::latestValuesAndCursorAreAccessible() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    f.startPoll();
    for (int n = 0; n < 50; ++n) f.status(100, values(n), n < 30 ? diag::kFlagNormal : diag::kFlagRelays);
    f.drawn();
    const Values last = values(49);
    const QStringList names = {"Uп", "U1", "U2", "U3", "U4", "U5", "U6"};
    for (int i = 0; i < 7; ++i) {
        QLabel* l = trend->widgets().latest[std::size_t(i)];
        QCOMPARE(accessible(l, QAccessible::Name), QString::number(last[std::size_t(i)]));
        QCOMPARE(accessible(l, QAccessible::Description), names[i] + QStringLiteral(", В: последнее значение"));
    }
    QLabel* cursor = trend->widgets().cursor;
    QVERIFY(accessible(cursor, QAccessible::Name).startsWith(QStringLiteral("Курсор не установлен")));
    QCOMPARE(accessible(cursor, QAccessible::Description), QStringLiteral("Показания курсора"));

    // A click at the time of status 20 (2.1 s after the start) reads it.
    const qint64 at20 = f.msAt(100 * 21);
    QTest::mouseClick(f.plot(), Qt::LeftButton, {}, QPoint(f.xOf(at20), f.plot()->height() / 2));
    const auto readingOf = [&](int n, const char* time, const char* states) {
        const Values v = values(n);
        return QStringLiteral("Курсор 13.12.2026 %1: Uп %2 В, U1 %3 В, U2 %4 В, U3 %5 В, U4 %6 В, U5 %7 В, U6 %8 В; %9")
            .arg(QLatin1String(time))
            .arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[4]).arg(v[5]).arg(v[6])
            .arg(QString::fromUtf8(states));
    };
    const char* normal = "Норма: горит, Критическое: не горит, Двигатель: отключён";
    QCOMPARE(accessible(cursor, QAccessible::Name), readingOf(20, "10:00:02,100", normal));
    // The arrow keys step to the next status.
    QTest::keyClick(f.plot(), Qt::Key_Right);
    QCOMPARE(accessible(cursor, QAccessible::Name), readingOf(21, "10:00:02,200", normal));
    QTest::mouseClick(f.plot(), Qt::LeftButton, {}, QPoint(f.xOf(f.msAt(100 * 40)), 20));
    QCOMPARE(accessible(cursor, QAccessible::Name),
             readingOf(39, "10:00:04,000", "Норма: не горит, Критическое: не горит, Двигатель: включён"));
    QTest::keyClick(f.plot(), Qt::Key_Escape);
    QVERIFY(accessible(cursor, QAccessible::Name).startsWith(QStringLiteral("Курсор не установлен")));
}

void TestTrendWindow::timeWindowPauseZoomAndPan() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    TrendPlot* plot = f.plot();
    f.startPoll();
    const qint64 first = f.msAt(1000);
    for (int n = 0; n < 900; ++n) f.status(1000, values(n));  // 15 minutes, one a second
    const qint64 newest = f.clock.now().toMSecsSinceEpoch();
    const auto description = [&] {
        f.drawn();
        return accessible(plot, QAccessible::Description);
    };
    struct Case {
        int index;
        qint64 from;
    };
    for (const Case& c : {Case{0, newest + 1 - 60000}, Case{1, newest + 1 - 600000}, Case{2, newest + 1 - 3600000},
                          Case{3, first}}) {
        trend->widgets().span->setCurrentIndex(c.index);
        QVERIFY2(description().startsWith(spanText(c.from, newest + 1)), qPrintable(description()));
    }

    // Paused, the view stays while the statuses keep coming and the values go on.
    trend->widgets().span->setCurrentIndex(0);
    trend->widgets().pause->click();
    const QString paused = description();
    QVERIFY(paused.startsWith(spanText(newest + 1 - 60000, newest + 1)));
    QVERIFY(paused.endsWith(QStringLiteral("; пауза")));
    for (int n = 900; n < 905; ++n) f.status(1000, values(n));
    QCOMPARE(description(), paused);
    QCOMPARE(trend->widgets().latest[1]->text(), QString::number(10 + 904));
    trend->widgets().pause->click();
    const qint64 newer = f.clock.now().toMSecsSinceEpoch();
    QVERIFY(description().startsWith(spanText(newer + 1 - 60000, newer + 1)));

    // The wheel zooms around the pointer, and pauses.
    const QRect area = plot->plotArea(plot->rect());
    const QPoint middle(area.left() + area.width() / 4, area.center().y());
    const qint64 under = plot->viewFrom() + (plot->viewTo() - plot->viewFrom()) * (middle.x() - area.left()) / area.width();
    QWheelEvent wheel(middle, plot->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QVERIFY(trend->widgets().pause->isChecked());
    const qint64 width = plot->viewTo() - plot->viewFrom();
    QVERIFY2(qAbs(width - 60000 * 64 / 100) <= 2, qPrintable(QString::number(width)));
    const qint64 stillUnder = plot->viewFrom() + width * (middle.x() - area.left()) / area.width();
    QVERIFY(qAbs(stillUnder - under) <= 2 * width / area.width());
    // A drag to the right shows earlier times by as much.
    const qint64 fromBefore = plot->viewFrom();
    QTest::mousePress(plot, Qt::LeftButton, {}, middle);
    QTest::mouseMove(plot, middle + QPoint(50, 0));
    QTest::mouseMove(plot, middle + QPoint(100, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, middle + QPoint(100, 0));
    QVERIFY(qAbs(fromBefore - plot->viewFrom() - 100 * width / area.width()) <= 2);
    QVERIFY(!plot->cursorTime());  // a drag is no click
    // A double click follows the newest again.
    QTest::mouseDClick(plot, Qt::LeftButton, {}, middle);
    QVERIFY(!trend->widgets().pause->isChecked());
    QCOMPARE(plot->viewTo(), newer + 1);
}

void TestTrendWindow::seriesHiddenAndScale() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    f.startPoll();
    for (int n = 0; n < 100; ++n) f.status(100, {150, 120, 140, 160, 180, 200, 220});
    const QColor supply = trend::seriesStyles()[0].colour;
    const QColor u3 = trend::seriesStyles()[3].colour;
    const QRect area = f.plot()->plotArea(f.plot()->rect());

    // A fixed scale of 0-300 V: 150 V is drawn half way up.
    trend->widgets().autoScale->setChecked(false);
    QVERIFY(trend->widgets().low->isEnabled());
    trend->widgets().low->setValue(0);
    trend->widgets().high->setValue(300);
    QImage image = f.drawn();
    const int half = area.top() + (area.height() - 1) / 2;
    QVERIFY(pixelsOf(image, supply, QRect(area.left(), half - 1, area.width(), 3)) > area.width() / 10);
    QVERIFY(accessible(f.plot(), QAccessible::Description).contains(QStringLiteral("шкала 0–300 В (постоянная)")));

    // Autoscale: the lowest and the highest series reach near the bottom and the top.
    trend->widgets().autoScale->setChecked(true);
    QVERIFY(!trend->widgets().low->isEnabled());
    image = f.drawn();
    const auto rowOf = [&](const QColor& colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (pixelsOf(image, colour, QRect(area.left(), y, area.width(), 1)) > 10) return y;
        return -1;
    };
    const int top = rowOf(trend::seriesStyles()[6].colour), bottom = rowOf(trend::seriesStyles()[1].colour);
    QVERIFY(top >= area.top() && top < area.top() + area.height() / 5);
    QVERIFY(bottom > area.bottom() - area.height() / 5 && bottom <= area.bottom());

    // Hidden, a series is not drawn; shown again, it is.
    QVERIFY(pixelsOf(image, u3, area) > 0);
    trend->widgets().shown[3]->setChecked(false);
    QCOMPARE(pixelsOf(f.drawn(), u3, f.plot()->rect()), 0);
    trend->widgets().shown[3]->setChecked(true);
    QVERIFY(pixelsOf(f.drawn(), u3, area) > 0);
}

void TestTrendWindow::lampsAndMotorMarkedOnTheTimeAxis() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    trend->resize(1000, 600);
    f.startPoll();
    // 40 s: Норма for 20 s, then off; Критическое from 25 s to 30 s; the motor from 5 s to 22 s.
    for (int n = 1; n <= 400; ++n) {
        const int s = n / 10;
        std::uint8_t flags = 0;
        if (s < 20) flags |= diag::kFlagNormal;
        if (s >= 25 && s < 30) flags |= diag::kFlagCritical;
        if (s >= 5 && s < 22) flags |= diag::kFlagRelays;
        f.status(100, values(n), flags);
    }
    const QImage image = f.drawn();
    const auto lit = [&](int row, int second) {
        const QRect r = f.plot()->markRowArea(row, f.plot()->rect());
        const int x = f.xOf(f.msAt(second * 1000 + 500));
        return image.pixelColor(x, r.center().y()) == trend::markStyles()[std::size_t(row)].colour;
    };
    struct Case {
        int row;
        QList<int> on, off;  // seconds
    };
    const Case cases[] = {{0, {1, 10, 19}, {21, 30, 38}}, {1, {25, 27, 29}, {3, 24, 31}}, {2, {6, 15, 21}, {2, 23, 35}}};
    for (const Case& c : cases) {
        for (int s : c.on) QVERIFY2(lit(c.row, s), qPrintable(QStringLiteral("row %1, %2 s").arg(c.row).arg(s)));
        for (int s : c.off) QVERIFY2(!lit(c.row, s), qPrintable(QStringLiteral("row %1, %2 s").arg(c.row).arg(s)));
    }
}

void TestTrendWindow::viewSavedAsPngAndPdf() {
    TrendFixture f;
    TrendWindow* trend = f.open();
    f.startPoll();
    for (int n = 0; n < 300; ++n) f.status(100, values(n));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("view.png"));
    const QString pdf = dir.filePath(QStringLiteral("view"));  // the PDF filter adds .pdf
    f.dialogs.fileNames << png << pdf;
    f.dialogs.selectedFilters << QStringLiteral("Рисунок PNG (*.png)") << QStringLiteral("Документ PDF (*.pdf)");
    f.drawn();
    trend->widgets().saveView->click();
    trend->widgets().saveView->click();
    QVERIFY(f.dialogs.boxes.isEmpty());
    QCOMPARE(f.dialogs.filters.value(0), QStringLiteral("Рисунок PNG (*.png);;Документ PDF (*.pdf)"));

    const QImage picture(png);
    QCOMPARE(picture.size(), f.plot()->size());
    QVERIFY(pixelsOf(picture, trend::seriesStyles()[0].colour, f.plot()->plotArea(picture.rect())) > 100);

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("ТИРМА-2 №600 — тренд напряжений")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("С 13.12.2026 09:59:30 по 10:00:30")));
    QVERIFY(text.contains(QStringLiteral("10:00:20")));  // a label of the time axis
    QVERIFY(text.contains(QStringLiteral("Uп")) && text.contains(QStringLiteral("U6")));
}

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
