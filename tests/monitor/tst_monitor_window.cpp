// The window "Монитор линии" on the offscreen platform, on the device core with the in-memory
// line, a clock the test drives and scripted boxes: the button for the main window, the rows
// of every kind of frame in the order they crossed the line, the time since the port
// opened, no rows and no tap while the window is closed, rows in batches, pause, clear,
// the filter by code, copying, the bound of 10 000 rows, the session capture read back by
// tshark with the program's dissector, and the boxes of a capture that cannot go on.
#include <QtTest>

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include "device/ClockCodec.h"
#include "device/Device.h"
#include "device/Protocol.h"
#include "monitor/LineFeed.h"
#include "monitor/LineMonitor.h"
#include "monitor/MonitorWindow.h"
#include "support/FakeChannel.h"
#include "support/Tshark.h"
#include "support/FileSizeLimit.h"
#include "support/Frames.h"
#include "support/ManualClock.h"
#include "support/ScriptedDialogs.h"

using monitor::LineFeed;
using monitor::MonitorWindow;

namespace {

const QString kTo = QStringLiteral("ПК→ТИРМА");
const QString kFrom = QStringLiteral("ТИРМА→ПК");
const QString kHeader = QStringLiteral("Время, мс\tНаправление\tКод\tДлина\tСмысл\tБайты\n");

// The bytes as the table shows them: "AA 01 02 58 …".
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

QByteArray broken(QByteArray frame) {
    frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    return frame;
}

// A status answer's 34 data bytes: sub-code 0, supply `volts`, clock 12:34:56.
QByteArray statusData(int volts = 220) {
    QByteArray d(34, '\0');
    d[2] = char(volts >> 8);
    d[3] = char(volts & 0xFF);
    d[17] = char(bcd(56));
    d[18] = char(bcd(34));
    d[19] = char(bcd(12));
    d[20] = char(bcd(5));
    d[21] = char(bcd(6));
    d[22] = char(bcd(26));
    return d;
}

QString accessibleName(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QString();
}

// The monitor on the core of device 600, with the in-memory line, a clock the test drives
// and a main window that places the button as its page control's corner widget.
struct Monitor {
    FakeChannel line;
    ManualClock clock;
    device::Device core{line, clock};
    ScriptedDialogs dialogs;
    QWidget mainWindow;
    QTabWidget* pages = new QTabWidget(&mainWindow);
    std::unique_ptr<monitor::LineMonitor> monitor;

    Monitor() {
        core.setDeviceNumber(600);
        core.lineSpeed().select(device::kSpeed14400);
        monitor = std::make_unique<monitor::LineMonitor>(core, dialogs, &mainWindow);
        pages->addTab(new QWidget, QStringLiteral("Диагностика"));
        pages->setCornerWidget(monitor->button(), Qt::TopRightCorner);
    }
    ~Monitor() { monitor.reset(); }

    // "Монитор линии", and the window shown.
    MonitorWindow* open() {
        monitor->button()->click();
        MonitorWindow* w = monitor->window();
        if (w && !QTest::qWaitForWindowExposed(w)) qWarning("the monitor was not shown");
        return w;
    }
    const monitor::MonitorWidgets& widgets() const { return monitor->window()->widgets(); }

    void send(const devlink::Request& r) { core.exchange().send(r); }
    void answer(std::uint8_t code, const QByteArray& data) { line.feed(frameBytes(600, code, data)); }
    // The rows of this moment are handed to the window.
    void batch() { clock.advance(LineFeed::kBatchMs); }

    // The table as the user sees it: every row shown, every column's text.
    QList<QStringList> rows() const {
        QList<QStringList> all;
        const QAbstractItemModel* m = widgets().table->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
            all << cells;
        }
        return all;
    }
    // The column `column` of every row shown.
    QStringList column(int column) const {
        QStringList cells;
        for (const QStringList& r : rows()) cells << r.value(column);
        return cells;
    }
    QString count() const { return widgets().count->text(); }
};

// One packet of a capture as tshark and the program's dissector read it.
struct Packet {
    QString direction, kind, bytes;
};

QList<Packet> readWithTshark(const QString& path) {
    QList<Packet> packets;
    for (const QStringList& c : tsharkFields(path, {"tirma2.direction", "tirma2.kind", "tirma2.bytes"}))
        packets << Packet{c[0], c[1], c[2]};
    return packets;
}

}  // namespace

class TestMonitorWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonOpensAWindowBesideTheMainWindow();
    void everyKindOfFrameGivesItsRowInOrder();
    void timesCountFromThePortOpening();
    void aClosedMonitorTapsNothingAndBuildsNoRow();
    void rowsArriveInBatches();
    void pauseAndClear();
    void filterByCode();
    void copySelectedRowsWithTheHeader();
    void theLast10000RowsAreKept();
    void sessionRecordedAsAPcapThatTsharkReads();
    void aCaptureThatCannotGoOnGivesOneBox();
};

void TestMonitorWindow::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
        QFAIL("tshark is needed (scripts/deps.sh --tests installs it)");
}

void TestMonitorWindow::buttonOpensAWindowBesideTheMainWindow() {
    Monitor m;
    m.mainWindow.resize(724, 480);
    m.mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.mainWindow));
    QPushButton* button = m.monitor->button();
    QCOMPARE(button->objectName(), QStringLiteral("btn_monitor"));
    QCOMPARE(button->text(), QStringLiteral("Монитор линии"));
    QCOMPARE(accessibleName(button), QStringLiteral("Монитор линии"));
    QVERIFY(button->isVisible());
    QVERIFY(!m.monitor->window());

    // Pressed with the space bar.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    MonitorWindow* w = m.monitor->window();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->objectName(), QStringLiteral("MonitorWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Монитор линии"));
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    w->resize(1200, 700);
    QCOMPARE(w->size(), QSize(1200, 700));
    QVERIFY(w->minimumWidth() < 1200 && w->maximumWidth() > 1200);
    // A second press brings the same window.
    button->click();
    QCOMPARE(m.mainWindow.findChildren<MonitorWindow*>().size(), 1);

    // Every control has a name for assistive technology; the table is a table of cells.
    const auto& c = m.widgets();
    QCOMPARE(accessibleName(c.pause), QStringLiteral("Пауза"));
    QCOMPARE(accessibleName(c.clear), QStringLiteral("Очистить"));
    // A list is named by its caption (on Linux a screen reader takes the name from the label
    // relation; the list's own name is its current item).
    QCOMPARE(c.code->accessibleName(), QStringLiteral("Код"));
    const auto labels = QAccessible::queryAccessibleInterface(c.code)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0].first->text(QAccessible::Name), QStringLiteral("Код:"));
    QCOMPARE(accessibleName(c.copy), QStringLiteral("Копировать"));
    QCOMPARE(accessibleName(c.record), QStringLiteral("Записывать сеанс…"));
    QCOMPARE(accessibleName(c.table), QStringLiteral("Кадры на линии"));
    for (QWidget* control : w->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus && control->isVisible() && control->isEnabled())
            QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(control->objectName()));
    }
    m.send(device::request::status());
    m.answer(1, statusData());
    m.batch();
    QCOMPARE(accessibleName(c.count), QStringLiteral("Строк: 2"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(c.table);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 2);
    QCOMPARE(cells->columnDescription(4), QStringLiteral("Смысл"));
    QCOMPARE(cells->cellAt(1, 4)->text(QAccessible::Name), QStringLiteral("Состояние: Uп 220 В, 12:34:56"));
    QCOMPARE(cells->cellAt(0, 1)->text(QAccessible::Name), kTo);
    // Every header fits its column, also in the bold the style gives the current cell's column.
    QFont bold = c.table->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int column = 0; column + 1 < c.table->model()->columnCount(); ++column) {
        const QString header = c.table->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(c.table->columnWidth(column) >= metrics.horizontalAdvance(header) + 12, qPrintable(header));
    }

    // The main window goes on working beside it.
    QVERIFY(m.mainWindow.isEnabled());
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(m.mainWindow.isVisible());
}

void TestMonitorWindow::everyKindOfFrameGivesItsRowInOrder() {
    Monitor m;
    MonitorWindow* w = m.open();
    QVERIFY(w);
    using namespace device;
    // Rows without their time: direction, code, length, words, bytes.
    QList<QStringList> expected;
    const auto sent = [&](const devlink::Request& r, const char* words) {
        m.send(r);
        const QList<QByteArray> written = m.line.takeWritten();
        QCOMPARE(written.size(), 1);
        expected << QStringList{kTo, QString::number(r.code), QString::number(r.data.size()), QString::fromUtf8(words),
                                hex(written[0])};
    };
    // What the device sends next, and the rows it gives (the core may answer with a request).
    const auto row = [](const QString& direction, int code, int length, const char* words, const QByteArray& bytes) {
        return QStringList{direction, code < 0 ? QString() : QString::number(code), QString::number(length),
                           QString::fromUtf8(words), hex(bytes)};
    };
    const auto answer = [&](std::uint8_t code, const QByteArray& data, const char* words) {
        const QByteArray f = frameBytes(600, code, data);
        m.line.feed(f);
        expected << row(kFrom, code, int(data.size()), words, f);
    };
    const auto readBack = [&] {
        const QList<QByteArray> written = m.line.takeWritten();
        QCOMPARE(written.size(), 1);
        expected << row(kTo, code::kConfiguration, 0, "Чтение конфигурации", written[0]);
    };

    sent(request::status(), "Запрос состояния");
    const QByteArray noise = QByteArray::fromHex("0055ff");
    const QByteArray status = frameBytes(600, 1, statusData(231));
    m.line.feed(noise + status);
    expected << row(kFrom, -1, 3, "Байты вне кадра", noise)
             << row(kFrom, 1, 34, "Состояние: Uп 231 В, 12:34:56", status);
    sent(request::calibrationSample(), "Запрос замера для калибровки");
    answer(code::kStatus, QByteArray(1, '\4') + QByteArray(14, '\1'), "Замер для калибровки");
    sent(request::configurationRead(), "Чтение конфигурации");
    answer(code::kConfiguration, QByteArray(config::kRecordSize, '\0'), "Конфигурация");
    sent(request::configurationWrite(config::ConfigRecord{}.encode()), "Запись конфигурации");
    answer(code::kWrite, QByteArray(1, '\0'), "Запись принята");
    readBack();
    sent(request::coefficientWrite({1, 2, 3, 4, 5, 6, 7}), "Запись калибровочных коэффициентов");
    answer(code::kWrite, QByteArray(1, '\1'), "Запись коэффициентов принята");
    readBack();
    sent(request::clockSet(diag::clockSetBytes(0, false, QDateTime(QDate(2026, 12, 13), QTime(10, 0, 5)))),
         "Установка часов: 10:00:05 13.12.26");
    answer(code::kClockSet, {}, "Часы установлены");
    sent(request::protocolPage(1), "Запрос страницы протокола 1");
    answer(code::kProtocolPage, QByteArray(1, '\1') + QByteArray(220, '\0'), "Страница протокола 1");
    sent(request::recordRead(), "Чтение учётной записи");
    answer(code::kRecordRead, QByteArray(13, '\0'), "Учётная запись");
    sent(request::recordReset(), "Обнуление учётной записи");
    answer(code::kRecordReset, QByteArray(13, '\0'), "Учётная запись обнулена");
    sent(request::version(), "Чтение версии");
    answer(code::kVersion, QByteArray("TIRMA v4.07").leftJustified(16, '\0'), "Версия: TIRMA v4.07");
    sent(request::speedSet(10), "Установка скорости 115200");
    answer(code::kSpeed, {}, "Подтверждение");
    sent(request::probe(), "Проверка связи");
    // Too short for the status decoder.
    answer(code::kStatus, QByteArray(1, '\0'), "Короткий ответ: 1 из 34 байт данных");
    // A broken checksum and a frame cut off make no frame: they are told when the next
    // request goes out, before it.
    const QByteArray bad = broken(frameBytes(600, 1, statusData()));
    m.line.feed(bad);
    expected << row(kFrom, -1, int(bad.size()), "Байты вне кадра: кадр с неверной контрольной суммой", bad);
    sent(request::status(), "Запрос состояния");
    const QByteArray cut = frameBytes(600, 2, QByteArray(config::kRecordSize, '\0')).left(30);
    m.line.feed(cut);
    expected << row(kFrom, -1, 30, "Байты вне кадра: кадр оборван, 30 из 77 байт", cut);
    sent(request::configurationRead(), "Чтение конфигурации");

    m.batch();
    QList<QStringList> shown = m.rows();
    for (QStringList& r : shown) r.removeFirst();  // the time
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i) QCOMPARE(shown[i], expected[i]);
    // One row spelled out as the user reads it.
    QCOMPARE(m.rows().value(25), (QStringList{"0", kTo, "0", "0", "Проверка связи", "AA 01 02 58 00 00 01 05"}));

    // Bytes that made no frame and the short answer are marked by colour, the rest are not.
    const QAbstractItemModel* model = m.widgets().table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const bool marked = shown[r][3].startsWith(QStringLiteral("Байты вне кадра")) ||
                            shown[r][3].startsWith(QStringLiteral("Короткий ответ"));
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(model->index(r, c).data(Qt::BackgroundRole).value<QColor>().isValid(), marked);
    }
    QVERIFY(m.dialogs.boxes.isEmpty());
}

void TestMonitorWindow::timesCountFromThePortOpening() {
    Monitor m;  // the line is open from the start: times count from the monitor's making
    m.clock.advance(700);
    m.open();
    m.send(device::request::probe());
    m.clock.advance(300);
    emit m.line.opened();
    m.clock.advance(25);
    m.send(device::request::probe());
    m.clock.advance(1);
    m.answer(0, {});
    m.batch();
    QCOMPARE(m.column(0), (QStringList{"700", "25", "26"}));
    // The moment itself is the time column's tool tip.
    QCOMPARE(m.widgets().table->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("13.12.2026 10:00:01.025"));

    // "Часы ПК": the computer's clock in the column, its header and what is copied follow.
    m.widgets().clock->setChecked(true);
    QCOMPARE(m.column(0), (QStringList{"10:00:00.700", "10:00:01.025", "10:00:01.026"}));
    QCOMPARE(m.widgets().table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время ПК"));
    QVERIFY(m.monitor->window()->copyText().startsWith(QStringLiteral("Время ПК\tНаправление")));
    m.widgets().clock->setChecked(false);
    QCOMPARE(m.column(0), (QStringList{"700", "25", "26"}));
}

void TestMonitorWindow::aClosedMonitorTapsNothingAndBuildsNoRow() {
    Monitor m;
    devlink::Exchange& exchange = m.core.exchange();
    // Never opened: no tap, no window, nothing kept of the line.
    m.send(device::request::status());
    m.answer(1, statusData());
    m.batch();
    QVERIFY(!exchange.tapped());
    QVERIFY(!m.monitor->window());

    MonitorWindow* w = m.open();
    QVERIFY(exchange.tapped());
    m.send(device::request::version());
    // Bytes still waiting for a frame when the window closes are its last row.
    m.line.feed(QByteArray::fromHex("00ff"));
    w->close();
    QVERIFY(!exchange.tapped());
    QCOMPARE(m.column(4), (QStringList{"Чтение версии", "Байты вне кадра"}));

    // Closed: the line goes on and no row is made.
    for (int i = 0; i < 20; ++i) {
        m.send(device::request::status());
        m.answer(1, statusData(200 + i));
        m.batch();
    }
    QCOMPARE(m.widgets().table->model()->rowCount(), 2);
    QVERIFY(!exchange.tapped());

    // Shown again: new rows only.
    m.open();
    QVERIFY(exchange.tapped());
    m.send(device::request::probe());
    m.batch();
    QCOMPARE(m.column(4), (QStringList{"Чтение версии", "Байты вне кадра", "Проверка связи"}));
    QCOMPARE(m.count(), QStringLiteral("Строк: 3"));
    w->hide();
    QVERIFY(!exchange.tapped());
}

void TestMonitorWindow::rowsArriveInBatches() {
    Monitor m;
    m.open();
    const QAbstractItemModel* model = m.widgets().table->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    for (int i = 0; i < 30; ++i) {
        m.send(device::request::status());
        m.clock.advance(3);
        m.answer(1, statusData(200 + i));
    }
    // 90 ms in: nothing shown yet; at the batch, all 60 rows at once.
    QCOMPARE(model->rowCount(), 0);
    m.clock.advance(LineFeed::kBatchMs - 90);
    QCOMPARE(model->rowCount(), 60);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0].value(1).toInt(), 0);
    QCOMPARE(inserted[0].value(2).toInt(), 59);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(m.rows().last().value(4), QStringLiteral("Состояние: Uп 229 В, 12:34:56"));
    // A quiet line: no insertion at all.
    m.batch();
    m.batch();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(m.count(), QStringLiteral("Строк: 60"));
}

void TestMonitorWindow::pauseAndClear() {
    Monitor m;
    m.open();
    const auto& c = m.widgets();
    QVERIFY(c.pause->isCheckable());
    // The hint tells that what comes during the pause is dropped, not held back.
    QVERIFY2(c.pause->toolTip().contains(QStringLiteral("не попадают")), qPrintable(c.pause->toolTip()));
    m.send(device::request::version());  // before the pause: shown
    c.pause->click();
    QVERIFY(c.pause->isChecked());
    m.send(device::request::recordRead());  // during the pause: never shown
    m.answer(7, QByteArray(13, '\0'));
    m.batch();
    m.batch();
    QCOMPARE(m.column(4), QStringList{"Чтение версии"});
    c.pause->click();
    QVERIFY(!c.pause->isChecked());
    m.send(device::request::probe());
    m.batch();
    QCOMPARE(m.column(4), (QStringList{"Чтение версии", "Проверка связи"}));

    // Cleared, including what has not been shown yet; then the rows start again.
    m.send(device::request::status());
    c.clear->click();
    m.batch();
    QCOMPARE(m.rows().size(), 0);
    QCOMPARE(m.count(), QStringLiteral("Строк: 0"));
    m.send(device::request::configurationRead());
    m.batch();
    QCOMPARE(m.column(4), QStringList{"Чтение конфигурации"});
}

void TestMonitorWindow::filterByCode() {
    Monitor m;
    m.open();
    const auto& c = m.widgets();
    QCOMPARE(c.code->currentText(), QStringLiteral("Все коды"));
    QCOMPARE(c.code->count(), 11);  // all, all but the poll, and the nine codes of the device
    m.send(device::request::status());
    m.answer(1, statusData());
    m.send(device::request::configurationRead());
    m.line.feed(QByteArray::fromHex("ee"));
    m.answer(2, QByteArray(config::kRecordSize, '\0'));
    m.send(device::request::version());
    m.batch();
    QCOMPARE(m.rows().size(), 6);

    const int configuration = c.code->findData(2);
    QCOMPARE(c.code->itemText(configuration), QStringLiteral("2 — конфигурация"));
    c.code->setCurrentIndex(configuration);
    QCOMPARE(m.column(4), (QStringList{"Чтение конфигурации", "Конфигурация"}));
    QCOMPARE(m.count(), QStringLiteral("Строк: 2 из 6"));
    // New rows obey the filter.
    m.send(device::request::configurationRead());
    m.send(device::request::status());
    m.batch();
    QCOMPARE(m.column(4), (QStringList{"Чтение конфигурации", "Конфигурация", "Чтение конфигурации"}));
    QCOMPARE(m.count(), QStringLiteral("Строк: 3 из 8"));

    c.code->setCurrentIndex(c.code->findData(15));
    QCOMPARE(m.column(4), QStringList{"Чтение версии"});
    c.code->setCurrentIndex(0);
    QCOMPARE(m.rows().size(), 8);
    QCOMPARE(m.count(), QStringLiteral("Строк: 8"));
    // All but the poll: the status requests and answers hidden, everything else shown.
    c.code->setCurrentIndex(c.code->findText(QStringLiteral("Все, кроме опроса (1)")));
    QCOMPARE(m.column(4), (QStringList{"Чтение конфигурации", "Байты вне кадра", "Конфигурация", "Чтение версии",
                                       "Чтение конфигурации"}));
}

void TestMonitorWindow::copySelectedRowsWithTheHeader() {
    Monitor m;
    MonitorWindow* w = m.open();
    const auto& c = m.widgets();
    m.send(device::request::status());
    m.clock.advance(12);
    m.answer(1, statusData());
    m.send(device::request::version());
    m.line.feed(QByteArray::fromHex("00"));
    m.send(device::request::probe());
    m.batch();
    const QList<QStringList> rows = m.rows();
    QCOMPARE(rows.size(), 5);
    const auto line = [&](int r) { return rows[r].join(u'\t') + u'\n'; };

    // The selected rows in the table's order, whatever the order of selecting.
    c.table->selectionModel()->clearSelection();
    c.table->selectionModel()->select(c.table->model()->index(3, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    c.table->selectionModel()->select(c.table->model()->index(1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QGuiApplication::clipboard()->clear();
    c.copy->click();
    const QString twoRows = kHeader + line(1) + line(3);
    QCOMPARE(QGuiApplication::clipboard()->text(), twoRows);
    QCOMPARE(line(1), QStringLiteral("12\tТИРМА→ПК\t1\t34\tСостояние: Uп 220 В, 12:34:56\t") +
                          hex(frameBytes(600, 1, statusData())) + u'\n');

    // Ctrl+C in the table.
    QGuiApplication::clipboard()->clear();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    c.table->setFocus();
    QTest::keyClick(c.table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), twoRows);

    // Nothing selected: every row shown, under the filter.
    c.table->selectionModel()->clearSelection();
    c.code->setCurrentIndex(c.code->findData(1));
    c.copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), kHeader + line(0) + line(1));
    QVERIFY(m.dialogs.boxes.isEmpty());
}

void TestMonitorWindow::theLast10000RowsAreKept() {
    Monitor m;
    m.open();
    // Over many batches: one request a millisecond.
    constexpr int kSent = 10050;
    for (int i = 1; i <= kSent; ++i) {
        m.clock.advance(1);
        m.send(device::request::protocolPage(i % 200));
        if (i % 1000 == 0) m.line.takeWritten();
    }
    m.batch();
    const QStringList times = m.column(0);
    QCOMPARE(times.size(), 10000);
    QCOMPARE(times.first(), QStringLiteral("51"));
    QCOMPARE(times.last(), QString::number(kSent));
    QCOMPARE(m.count(), QStringLiteral("Строк: 10000"));

    // More than the bound in one batch: its newest rows.
    m.widgets().clear->click();
    for (int i = 0; i < 10005; ++i) m.send(device::request::protocolPage(i % 200));
    m.line.takeWritten();
    m.batch();
    const QStringList words = m.column(4);
    QCOMPARE(words.size(), 10000);
    QCOMPARE(words.first(), QStringLiteral("Запрос страницы протокола 5"));
    QCOMPARE(words.last(), QStringLiteral("Запрос страницы протокола 4"));  // 10004 % 200
}

void TestMonitorWindow::sessionRecordedAsAPcapThatTsharkReads() {
    Monitor m;
    MonitorWindow* w = m.open();
    const auto& c = m.widgets();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("сеанс.pcap"));
    m.dialogs.fileNames << dir.filePath(QStringLiteral("сеанс"));  // the extension is added
    QCOMPARE(c.record->text(), QStringLiteral("Записывать сеанс…"));
    c.record->click();
    QCOMPARE(m.dialogs.proposedNames, QStringList{"ТИРМА_№600_20261213_100000.pcap"});
    QCOMPARE(c.record->text(), QStringLiteral("Остановить запись"));
    QCOMPARE(accessibleName(c.record), QStringLiteral("Остановить запись"));
    QVERIFY(c.file->text().contains(QStringLiteral("сеанс.pcap")));

    m.send(device::request::status());
    m.line.feed(QByteArray::fromHex("0055") + frameBytes(600, 1, statusData()));
    m.send(device::request::status());
    m.answer(1, QByteArray(1, '\0'));  // short
    m.line.feed(broken(frameBytes(600, 15, QByteArray(16, 'v'))));
    m.send(device::request::version());
    m.batch();
    const QList<QStringList> rows = m.rows();
    QCOMPARE(rows.size(), 7);

    // Closed, the window shows nothing more, but the capture goes on.
    w->close();
    m.send(device::request::probe());
    const QByteArray probe = m.line.written.last();
    m.open();
    QCOMPARE(c.record->text(), QStringLiteral("Остановить запись"));
    QCOMPARE(m.rows().size(), 7);
    c.record->click();
    QCOMPARE(c.record->text(), QStringLiteral("Записывать сеанс…"));
    QVERIFY(c.file->text().isEmpty());

    // The file holds the line speed, then a packet for every row, with its direction and
    // kind, and the request sent while the window was closed.
    const QList<Packet> packets = readWithTshark(path);
    QCOMPARE(packets.size(), 1 + rows.size() + 1);
    QCOMPARE(packets[0].kind, QStringLiteral("3"));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        const QString kind = r[4].startsWith(QStringLiteral("Байты вне кадра"))  ? QStringLiteral("1")
                             : r[4].startsWith(QStringLiteral("Короткий ответ")) ? QStringLiteral("2")
                                                                                 : QStringLiteral("0");
        const Packet& p = packets[i + 1];
        QCOMPARE(p.direction, r[1] == kTo ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(p.kind, kind);
        QCOMPARE(p.bytes, QString(r[5]).remove(u' ').toLower());
    }
    QCOMPARE(packets.last().bytes, QString::fromLatin1(probe.toHex()));
    QVERIFY(m.dialogs.boxes.isEmpty());
}

void TestMonitorWindow::aCaptureThatCannotGoOnGivesOneBox() {
    Monitor m;
    m.open();
    const auto& c = m.widgets();
    QTemporaryDir dir;

    // Cancelled: nothing happens.
    c.record->click();
    QCOMPARE(c.record->text(), QStringLiteral("Записывать сеанс…"));
    QVERIFY(m.dialogs.boxes.isEmpty());

    // A folder that does not exist.
    const QString nowhere = dir.filePath(QStringLiteral("нет/line.pcap"));
    m.dialogs.fileNames << nowhere;
    c.record->click();
    QCOMPARE(m.dialogs.boxes.size(), 1);
    QVERIFY2(m.dialogs.boxes[0].text.startsWith(QStringLiteral("Файл %1 не создан: ").arg(nowhere)),
             qPrintable(m.dialogs.boxes[0].text));
    QCOMPARE(m.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QCOMPARE(c.record->text(), QStringLiteral("Записывать сеанс…"));

    // A full disk: one box, the button back, the rows go on.
    const QString path = dir.filePath(QStringLiteral("full.pcap"));
    m.dialogs.fileNames << path;
    c.record->click();
    QCOMPARE(c.record->text(), QStringLiteral("Остановить запись"));
    {
        const FileSizeLimit disk(QFileInfo(path).size() + 300);
        for (int i = 0; i < 40; ++i) {
            m.send(device::request::configurationRead());
            m.clock.advance(device::LineCapture::kFlushMs);
        }
    }
    QCOMPARE(m.dialogs.boxes.size(), 2);
    QVERIFY2(m.dialogs.boxes[1].text.startsWith(QStringLiteral("Запись сеанса в файл")), qPrintable(m.dialogs.boxes[1].text));
    QCOMPARE(m.dialogs.boxes[1].icon, dialogs::Icon::Error);
    QCOMPARE(c.record->text(), QStringLiteral("Записывать сеанс…"));
    QVERIFY(c.file->text().isEmpty());
    QCOMPARE(m.rows().size(), 40);
    // What was written before stays a capture tshark reads.
    const QList<Packet> packets = readWithTshark(path);
    QVERIFY(packets.size() >= 2);
    QCOMPARE(packets[1].bytes, QString(m.rows()[0][5]).remove(u' ').toLower());
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitor_window.moc"
