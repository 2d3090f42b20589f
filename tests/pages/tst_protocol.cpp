// The page "Протокол" on an in-memory line: the protocol read in two pages into the grid,
// the operating-time record, the report chain and the report document, and the events for
// a spreadsheet.
#include <QtTest>

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Version.h"
#include "config/ConfigModule.h"
#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"
#include "records/RecordsModule.h"
#include "support/FileSizeLimit.h"
#include "support/ConfigFrames.h"
#include "support/Frames.h"
#include "support/Window.h"

namespace {

// An event record's 11 bytes.
QByteArray eventSlot(const QDateTime& t, int count = 0, int flags0 = 0, int flags1 = 0, int volts = 220) {
    // The 11 bytes are laid out as two flag bytes, the voltage as a big-endian 16-bit value, the
    // count, then seconds, minute, hour, day, month and two-digit year, each passed through bcd.
    // For example, volts 0xFFFF gives bytes 2 and 3 of 0xFF, which the grid shows as 65535.
    QByteArray e(11, '\0');
    e[0] = char(flags0);
    e[1] = char(flags1);
    e[2] = char(volts >> 8);
    e[3] = char(volts & 0xFF);
    e[4] = char(count);
    e[5] = char(bcd(t.time().second()));
    e[6] = char(bcd(t.time().minute()));
    e[7] = char(bcd(t.time().hour()));
    e[8] = char(bcd(t.date().day()));
    e[9] = char(bcd(t.date().month()));
    // Only the last two digits of the year are stored, so 2025 becomes 25, which is why the grid
    // dates read "03.03.25".
    e[10] = char(bcd(t.date().year() % 100));
    return e;
}

// A page answer with up to 20 records (the rest empty slots).
QByteArray page(int number, const QList<QByteArray>& events) {
    // The first data byte is the page number the answer claims to be. The Page tests compare it
    // with the page the form asked for.
    QByteArray d(1, char(number));
    for (const QByteArray& e : events) d += e;
    // The padding brings every page to 221 bytes, which is 1 number byte plus 20 slots of 11
    // bytes. For example, three events take 1 + 33 = 34 bytes, so 187 zero bytes follow.
    d += QByteArray(221 - d.size(), '\0');
    // Code 6 from device 600 is the protocol-page answer. It matches the device number that Page
    // sets by default and the kPage0 and kPage1 requests.
    return frameBytes(600, 6, d);
}

// Every event falls in March 2025, and only the day and time vary. This is separate from the fixed
// "today" of 5 March 2011 that Page uses for file names.
QDateTime at(int day, int hour, int minute, int second) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second)); }

// An operating-time record answer.
QByteArray operatingRecord(int code, quint32 seconds, int starts, int selfStarts) {
    // The 13 bytes hold the running seconds (4 bytes), the starts (2), the self-starts (1) and the
    // 6-byte start stamp, in the same BCD order as an event slot.
    QByteArray d(13, '\0');
    // The most significant byte comes first: i = 0 shifts by 24. For example, 3725 seconds becomes
    // 00 00 0E 8D, which the page shows as 00001:02:05 (1 h 2 min 5 s).
    for (int i = 0; i < 4; ++i) d[i] = char(seconds >> (24 - 8 * i));
    // The starts are big-endian over two bytes, so 0xFFFF reaches the page as 65535. The
    // self-starts get a single byte, so 255 is their largest value.
    d[4] = char(starts >> 8);
    d[5] = char(starts & 0xFF);
    d[6] = char(selfStarts);
    const QByteArray start = QByteArray::fromHex("09071405" "0311");  // 05.03.2011 14:07:09
    for (int i = 0; i < 6; ++i) d[7 + i] = start[i];
    // The code decides which answer this is. Code 7 is the answer to a read of the record and code
    // 8 is the answer to a reset, and the page handles the two differently.
    return frameBytes(600, code, d);
}

// A window whose configuration has been read; the page "Протокол" is open.
struct Page : FakeWindow {
    // Order matters here. The device number is set before the read button is clicked so the
    // configuration request addresses it, and the answer is only given after the click has sent
    // the request.
    explicit Page(int deviceNumber = 600) {
        child<SpinEdit>("frm1_zn")->setValue(deviceNumber);
        child<QPushButton>("btn_read_konf")->click();
        answer(configAnswer(reportConfiguration()));
        // This drops the box and the frame left over from the configuration read, so every test
        // starts with no boxes and an empty sent queue.
        dialogs.boxes.clear();
        sent();
        form->pages()->setCurrentWidget(form->protocolPage());
        // Fixing the date keeps the proposed file names stable. For example, "0503_11" appears in
        // the CSV name.
        records().today = [] { return QDate(2011, 3, 5); };
    }
    records::RecordsModule& records() { return form->records(); }
    const records::PageWidgets& ui() { return form->records().widgets(); }
    StringGrid* grid() { return ui().StGr_prot; }
    // A grid row has 13 columns: the running number, the date and time, ten flag columns and the
    // voltage. cell takes the column first, then the row.
    QStringList gridRow(int r) {
        QStringList cells;
        for (int c = 0; c < 13; ++c) cells << grid()->cell(c, r);
        return cells;
    }
    // "Считать протокол" answered with the two pages.
    void readProtocol(const QList<QByteArray>& page0, const QList<QByteArray>& page1) {
        // Each page answer makes the form request the next page, so page 0 must be answered before
        // page 1.
        ui().Button1->click();
        answer(page(0, page0));
        answer(page(1, page1));
    }
};

// These are the exact request frames for pages 0 and 1. A request carries only the page number as
// its data byte.
const QByteArray kPage0 = frameBytes(600, 6, QByteArray(1, '\0'));
const QByteArray kPage1 = frameBytes(600, 6, QByteArray(1, '\1'));

}  // namespace

// QTEST_MAIN runs these slots against a fresh Page or in-memory setup in each test, so no state
// carries over between slots.
class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void protocolReadInTwoPagesOldestFirst();
    void nextPageCountedFromTheNumberSent();
    void pageBeyondTheTableIgnored();
    void noValidEventLeavesTheHeaderAlone();
    void operatingRecordReadAndReset();
    void reportChainRunsThroughItsStates();
    void stalledChainGoesOnWithTheNextAnswer();
    void reportWithoutTemplate();
    void reportDocument_data();
    void reportDocument();
    void reportTemplateDamaged();
    void workingCopyWhereTheTemplateFolderIsReadOnly();
    void eventsCopiedAndSavedForASpreadsheet();
    void eventsFileThatCannotBeWritten();
    void filesOnAFullDisk();
};

void TestProtocol::protocolReadInTwoPagesOldestFirst() {
    Page p;
    // The button only sends the request for page 0. Nothing more goes out until an answer comes.
    p.ui().Button1->click();
    QCOMPARE(p.sent(), QList<QByteArray>{kPage0});
    // Newest first on page 0, an unreadable slot among them; page 1 holds older events, three
    // of them within one second: counts 12, 3 and 3. Only the first digit of the count
    // orders them (12 before 3); equal counts keep their raw order.
    p.answer(page(0, {eventSlot(at(5, 12, 0, 0), 0, 0x03, 0xFF, 0xFFFF), eventSlot(at(4, 12, 0, 0)), QByteArray(11, '\xFF')}));
    // The progress bar moves by 5 for each page, so it reads 5 after the first answer and 10 after
    // the second.
    QCOMPARE(p.ui().pb_prot->value(), 5);
    QCOMPARE(p.sent(), QList<QByteArray>{kPage1});
    p.answer(page(1, {eventSlot(at(3, 8, 0, 0), 3), eventSlot(at(3, 8, 0, 0), 12), eventSlot(at(3, 8, 0, 0), 3, 0x02, 0, 0)}));
    QCOMPARE(p.ui().pb_prot->value(), 10);
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Протокол считан!")});
    QCOMPARE(p.dialogs.boxes[0].title, QStringLiteral("Считывание протокола"));
    QCOMPARE(p.grid()->gridRowCount(), 6);
    const QStringList none(10, QString());
    QCOMPARE(p.gridRow(1), (QStringList{"1", "03.03.25  08:00:00:12"} + none + QStringList{"220"}));
    QCOMPARE(p.gridRow(2), (QStringList{"2", "03.03.25  08:00:00:3"} + none + QStringList{"220"}));
    QStringList selfStart = none;
    selfStart[1] = QStringLiteral("  ДА");
    // Bit 0x02 in the first flag byte marks only the "Самоз." column. Volts 0 are shown as "0",
    // not as an empty cell.
    QCOMPARE(p.gridRow(3), (QStringList{"3", "03.03.25  08:00:00:3"} + selfStart + QStringList{"0"}));
    QCOMPARE(p.gridRow(4)[1], QStringLiteral("04.03.25  12:00:00:0"));
    // Flag bytes 0x03 and 0xFF together mark all ten flag columns.
    QCOMPARE(p.gridRow(5), (QStringList{"5", "05.03.25  12:00:00:0"} + QStringList(10, QStringLiteral("  ДА")) + QStringList{"65535"}));
}

void TestProtocol::nextPageCountedFromTheNumberSent() {
    Page p;
    p.ui().Button1->click();
    p.sent();
    p.answer(page(0, {}));
    QCOMPARE(p.sent(), QList<QByteArray>{kPage1});
    // The next page number counts up from the request the form sent, not from the number the
    // answer echoes, so a repeated 0 still leads on to page 2.
    p.answer(page(0, {}));  // the device echoes 0 again: the next request is page 2
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 6, QByteArray(1, '\2'))});
}

void TestProtocol::pageBeyondTheTableIgnored() {
    Page p;
    p.ui().Button1->click();
    p.sent();
    // Page 5 is beyond the two-page table, so the form sends no request, shows no box and leaves
    // the progress bar at 0.
    p.answer(page(5, {eventSlot(at(1, 1, 1, 1))}));
    QVERIFY(p.sent().isEmpty());
    QVERIFY(p.dialogs.boxes.isEmpty());
    QCOMPARE(p.ui().pb_prot->value(), 0);
}

void TestProtocol::noValidEventLeavesTheHeaderAlone() {
    Page p;
    p.readProtocol({eventSlot(at(5, 12, 0, 0))}, {});
    QCOMPARE(p.grid()->gridRowCount(), 2);
    p.dialogs.boxes.clear();
    // A second reading with no valid event shrinks the grid to its header row. The header texts
    // stay, and the reading still reports success.
    p.readProtocol({}, {});
    QCOMPARE(p.grid()->gridRowCount(), 1);
    QCOMPARE(p.gridRow(0)[4], QStringLiteral("СТОП1"));
    QCOMPARE(p.gridRow(0)[5], QStringLiteral("  НЕТ"));
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Протокол считан!")});
}

void TestProtocol::operatingRecordReadAndReset() {
    Page p;
    p.ui().Button7->click();
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 7, {})});
    // The largest starts (0xFFFF) and self-starts (0xFF) show their full unsigned values. 3725
    // seconds shows as 00001:02:05.
    p.answer(operatingRecord(7, 3725, 0xFFFF, 0xFF));
    QCOMPARE(p.ui().st_tdv->text(), QStringLiteral("00001:02:05"));
    QCOMPARE(p.ui().st_kvdv->text(), QStringLiteral("65535"));
    QCOMPARE(p.ui().st_kzdv->text(), QStringLiteral("255"));
    QCOMPARE(p.ui().st_nuh->text(), QStringLiteral("05.03.2011г/14:07:09"));
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Учетная запись считана!")});
    QCOMPARE(p.dialogs.boxes[0].title, QStringLiteral("Считывание учетной записи"));

    // With no answer scripted, the confirmation is declined. This gives two more boxes, the
    // question and the notice that the reset was cancelled, and boxes[2] is that notice.
    p.ui().Button8->click();  // declined
    QCOMPARE(p.dialogs.texts().mid(1), (QStringList{"Внимание учетная запись будет обнулена! Продолжить?",
                                                    "Обнуление учетной записи отменено"}));
    QCOMPARE(p.dialogs.boxes[2].title, QStringLiteral("Обнуление учетной записи"));
    QVERIFY(p.sent().isEmpty());
    // Only an explicit Yes lets the reset frame, code 8, go out.
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button8->click();
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 8, {})});
    // A reset answer inside the report chain is shown and leaves the chain where it was:
    // waiting for the record.
    p.form->core().report().start();
    p.answer(configAnswer(reportConfiguration()));
    QCOMPARE(p.sent(), (QList<QByteArray>{frameBytes(600, 2, {}), frameBytes(600, 7, {})}));
    // The reset answer updates the page and shows its box, but the chain still waits for a code-7
    // answer, so nothing new is sent.
    p.answer(operatingRecord(8, 0, 0, 0));
    QCOMPARE(p.ui().st_tdv->text(), QStringLiteral("00000:00:00"));
    QCOMPARE(p.dialogs.texts().last(), QStringLiteral("Учетная запись обнулена!"));
    QVERIFY(p.sent().isEmpty());
    p.ui().Button7->click();
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 7, {})});
    // An answer to the plain button's record request counts for the chain, which goes on to
    // request protocol page 0.
    p.answer(operatingRecord(7, 10, 1, 0));
    QCOMPARE(p.sent(), QList<QByteArray>{kPage0});
}

void TestProtocol::reportChainRunsThroughItsStates() {
    QTemporaryDir dir;
    Page p;
    // The template file does not exist, so the chain ends at the report step with the "not found"
    // box and no file dialog.
    p.records().templatePath = dir.filePath(QStringLiteral("missing.doc"));  // the report itself is tested elsewhere
    p.ui().btn_save_prot->click();
    QVERIFY(p.form->core().report().running());
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 2, {})});
    p.answer(configAnswer(reportConfiguration()));
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 7, {})});
    p.answer(operatingRecord(7, 10, 1, 0));
    QCOMPARE(p.sent(), QList<QByteArray>{kPage0});
    p.answer(page(0, {}));
    // The chain ends after page 1's answer: config, record, page 0, page 1, then the report.
    p.answer(page(1, {eventSlot(at(2, 3, 4, 5))}));
    QVERIFY(!p.form->core().report().running());
    // No box of the three readings: the chain ends in the report.
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Не найден шаблон !")});
    QCOMPARE(p.dialogs.boxes[0].title, QStringLiteral(" ЗарЛит Ltd"));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
}

void TestProtocol::stalledChainGoesOnWithTheNextAnswer() {
    QTemporaryDir dir;
    Page p;
    p.records().templatePath = dir.filePath(QStringLiteral("missing.doc"));
    p.ui().btn_save_prot->click();
    p.answer(configAnswer(reportConfiguration()));
    // Draining the queue leaves the record request unanswered. The chain then waits without a
    // timeout box.
    p.sent();  // the record request gets no answer
    p.ui().Button7->click();  // the user asks again with the plain button
    p.answer(operatingRecord(7, 10, 1, 0));
    QVERIFY(p.dialogs.boxes.isEmpty());
    // The answer to the resent request moves the chain on silently to its next step, the request
    // for page 0.
    QCOMPARE(p.sent().last(), kPage0);
}

void TestProtocol::reportWithoutTemplate() {
    QTemporaryDir dir;
    Page p;
    p.records().templatePath = dir.filePath(QStringLiteral("docs-tirma/prottirma2.doc"));
    // The template's folder does not exist either. Only the box appears, and no folder or working
    // copy is created in dir.
    p.records().writeReport();
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Не найден шаблон !")});
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A Python with python-docx, the independent reader of the reports; empty when there is none.
QString pythonWithDocx() {
    // The absolute interpreter is tried first, then whatever "python3" the PATH finds.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import docx")});
        // An exit code of 0 from "import docx" is taken as proof that python-docx is installed.
        // Each probe may wait up to 30 seconds.
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return python;
    }
    return {};
}

// What the independent reader finds in a document; empty when it cannot read it.
QJsonObject readDocument(const QString& path) {
    QProcess python;
    python.start(pythonWithDocx(), {QStringLiteral(TIRMA2_TESTS_DIR "/docx_dump.py"), path});
    // A timeout or a non-zero exit logs the script's error output and returns an empty object,
    // which reportDocument's check of !doc.isEmpty() then fails.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("docx_dump.py: %s", python.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON object also ends up as an empty object.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The proposed name is built from the device number, then the day and month of "today", then the
// two-digit year. For example, device 1234 on 5 March 2011 gives "№1234_0503_11".
void TestProtocol::reportDocument_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("events");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("no events") << 1234 << QDate(2011, 3, 5) << 0 << "ТИРМА_№1234_0503_11.doc";
    QTest::newRow("forty events") << 600 << QDate(2012, 12, 31) << 40 << "ТИРМА_№600_3112_12.doc";
}

void TestProtocol::reportDocument() {
    QFETCH(int, device);
    QFETCH(QDate, today);
    QFETCH(int, events);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("docs-tirma/prottirma2.doc"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("docs-tirma"))));
    QVERIFY(QFile::copy(TForm1::dataPath(QStringLiteral("docs-tirma/prottirma2.doc")), templ));
    // The template's bytes are kept so the test can check later that writing the report never
    // changed them.
    const QByteArray templateBytes = [&] { QFile f(templ); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    Page p(device);
    p.records().templatePath = templ;
    p.records().today = [today] { return today; };
    // An earlier, longer reading: the report holds only the latest one.
    QList<QByteArray> first, second;
    // The earlier reading fills both pages with the same 20 events. Only the later reading may
    // reach the report.
    for (int i = 0; i < 20; ++i) first << eventSlot(at(1 + i, 10, i, 0), 0, i % 4, i * 13, 200 + i);
    p.readProtocol(first, first);
    first.clear();
    // Events 0 to 19 go to page 0 and the rest to page 1. Using i % 28 for the day keeps every
    // date valid in March. For example, 40 events are split 20 and 20.
    for (int i = 0; i < events; ++i) (i < 20 ? first : second) << eventSlot(at(1 + i % 28, 9, i, 30), i % 3, i % 4, i * 13, 200 + i);
    p.readProtocol(first, second);
    QCOMPARE(p.records().eventRows(), events);
    p.ui().Button7->click();
    p.answer(operatingRecord(7, 3725, 12, 3));
    p.dialogs.boxes.clear();

    const QString chosen = dir.filePath(QStringLiteral("report.doc"));
    // The scripted file dialog returns this path as the user's choice for the report.
    p.dialogs.fileNames = {chosen};
    p.records().writeReport();
    QCOMPARE(p.dialogs.proposedNames, QStringList{proposed});
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Протокол сохранен !")});
    QCOMPARE(p.dialogs.boxes[0].title, QStringLiteral(" ЗарЛит Ltd"));
    QCOMPARE(p.ui().pb_prot->value(), 10);
    // The template's folder is writable, so the working copy temp.doc is created beside the
    // template.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("docs-tirma/temp.doc"))));
    QFile t(templ);
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), templateBytes);  // the template is only read

    // Everything before this line is checked even without python-docx. Only the independent
    // reading of the document is skipped.
    if (pythonWithDocx().isEmpty()) QSKIP("python3 with python-docx is not installed");
    const QJsonObject doc = readDocument(chosen);
    QVERIFY(!doc.isEmpty());
    const QJsonObject marks = doc.value(QStringLiteral("bookmarks")).toObject();
    // The program's version, as the build sets it, at the foot of every page.
    const QString footer = doc.value(QStringLiteral("footers")).toArray().first().toString();
    // TIRMA2_VERSION is a build-time macro, so the footer must carry the version of the build
    // under test.
    QVERIFY2(footer.contains(QStringLiteral("Сервисная программа ТИРМА-2 V" TIRMA2_VERSION)), qPrintable(footer));
    // The "num" bookmark must hold the device number with a space on each side. For example,
    // device 600 must appear as " 600 ".
    QVERIFY2(marks.value(QStringLiteral("num")).toString().contains(QStringLiteral(" %1 ").arg(device)),
             qPrintable(marks.value(QStringLiteral("num")).toString()));
    const QStringList types = {"СТОП1", "  НЕТ", "  ГАО", "  ТРЗ"};
    for (int k = 1; k <= 4; ++k)
        QVERIFY2(marks.value(QStringLiteral("vk%1").arg(k)).toString().contains(types[k - 1]), qPrintable(types[k - 1]));

    // The three tables: the events (12 columns, a header row), the configuration and the
    // record (2 columns), each of these from its first typed row on.
    QJsonArray eventTable, configTable, recordTable;
    // The table with 12 cells in its first row is taken as the events table. The configuration and
    // record tables are found by their first row's label, keeping every row from that label to the
    // table's end.
    for (const QJsonValue& t : doc.value(QStringLiteral("tables")).toArray()) {
        const QJsonArray rows = t.toArray();
        if (rows.isEmpty()) continue;
        if (rows[0].toArray().size() == 12) eventTable = rows;
        for (int r = 0; r < rows.size(); ++r) {
            const QString label = rows[r].toArray()[0].toString();
            QJsonArray from;
            for (int k = r; k < rows.size(); ++k) from << rows[k];
            if (label.startsWith(QStringLiteral("Запись в протокол"))) configTable = from;
            if (label.startsWith(QStringLiteral("Начало учета"))) recordTable = from;
        }
    }
    QVERIFY(!eventTable.isEmpty() && !configTable.isEmpty() && !recordTable.isEmpty());
    QJsonArray typed;  // rows after the header that hold anything
    // Row 0 is the header. A row counts as typed when any of its cells holds text.
    for (int r = 1; r < eventTable.size(); ++r) {
        const QJsonArray row = eventTable[r].toArray();
        bool any = false;
        for (const QJsonValue& c : row) any = any || !c.toString().isEmpty();
        if (any) typed << row;
    }
    QCOMPARE(typed.size(), events);
    // With no events the template's single empty row is left in place, so the table still has one
    // row after the header.
    QCOMPARE(eventTable.size() - 1, std::max(events, 1));  // with no events the template's empty row stays
    for (int r = 1; r <= events; ++r) {
        const QStringList grid = p.gridRow(r);
        const QJsonArray row = typed[r - 1].toArray();
        // The document leaves out the grid's running number, so document column c - 1 matches grid
        // column c.
        QCOMPARE(row[0].toString(), grid[1]);
        for (int c = 2; c <= 11; ++c)
            QCOMPARE(row[c - 1].toString(), grid[c] == QStringLiteral("  ДА") ? QStringLiteral("ь") : QString());
        QCOMPARE(row[11].toString(), grid[12]);
    }
    // The configuration table, row for row as the page shows it.
    const QJsonObject f = p.form->configuration().fieldsShown();
    // A missing label returns "<missing>", so the comparison fails and shows which row is absent
    // instead of matching an empty value.
    auto value = [&](const char* label) -> QString {
        for (const QJsonValue& r : configTable)
            if (r.toArray()[0].toString() == QString::fromUtf8(label)) return r.toArray()[1].toString();
        return QStringLiteral("<missing>");
    };
    QCOMPARE(configTable.size(), 45);
    QCOMPARE(value("Запись в протокол при включенном/отключенном двигателе:"), QString());
    QCOMPARE(value("    -  Контакт 1"), QStringLiteral("НЕТ/НЕТ"));
    QCOMPARE(value("Независимый контроль контактов отключения:"), QStringLiteral("НЕТ"));
    QCOMPARE(value("    -  Предельное напряжение КО, В"), QString::number(f.value(QStringLiteral("sp_uko")).toInt()));
    QCOMPARE(value("    -  Канал питания"), QStringLiteral("516"));
    QCOMPARE(configTable[44].toArray()[0].toString(), QStringLiteral("    -  Канал6"));
    QCOMPARE(configTable[44].toArray()[1].toString(), QStringLiteral("508"));
    // The record table has four rows: the start stamp, the running time, the starts and the
    // self-starts (12 and 3 from the answer above). Only the self-starts row of the last two is
    // checked.
    QCOMPARE(recordTable.size(), 4);
    QCOMPARE(recordTable[0].toArray()[1].toString(), QStringLiteral("05.03.2011г/14:07:09"));
    QCOMPARE(recordTable[1].toArray()[1].toString(), QStringLiteral("00001:02:05"));
    QCOMPARE(recordTable[3].toArray()[1].toString(), QStringLiteral("3"));
}

void TestProtocol::reportTemplateDamaged() {
    // A template that is no document: the report ends with a box saying what failed, no
    // file under the chosen name, and the program goes on.
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("prottirma2.doc"));
    QFile f(templ);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The template holds plain text, so it cannot be opened as a document.
    f.write("not a document");
    f.close();
    Page p;
    p.records().templatePath = templ;
    p.dialogs.fileNames = {dir.filePath(QStringLiteral("report.doc"))};
    p.records().writeReport();
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Отчёт не записан: ")), qPrintable(p.dialogs.boxes[0].text));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("report.doc"))));
    // The template is rejected before the save dialog appears, so no name is ever proposed.
    QVERIFY(p.dialogs.proposedNames.isEmpty());

    // A good template, and the user picks the template itself as the report's file.
    QFile::remove(templ);
    QVERIFY(QFile::copy(TForm1::dataPath(QStringLiteral("docs-tirma/prottirma2.doc")), templ));
    const QByteArray before = [&] { QFile t(templ); t.open(QIODevice::ReadOnly); return t.readAll(); }();
    p.dialogs.boxes.clear();
    // Choosing the template itself as the target is refused with its own message, and the
    // template's bytes must stay unchanged.
    p.dialogs.fileNames = {templ};
    p.records().writeReport();
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QCOMPARE(p.dialogs.boxes[0].text,
             QStringLiteral("Отчёт не записан: файл %1 — шаблон отчёта, его нельзя заменить.").arg(templ));
    QFile t(templ);
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), before);
}

void TestProtocol::workingCopyWhereTheTemplateFolderIsReadOnly() {
    // An installed program: the template's folder cannot be written. A folder without write
    // permission stands for it, or, for root (who may write anyway), a read-only file system.
    QTemporaryDir locked;
    // Read and execute for the owner only, so a user who is not root cannot create the working
    // copy here.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString readOnly;
    // /proc/sys is tried as well, because root can write into the locked temporary folder anyway.
    for (const QString& folder : {locked.path(), QStringLiteral("/proc/sys")})
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable()) {
            readOnly = folder;
            break;
        }
    if (readOnly.isEmpty()) QSKIP("no read-only folder to stand for an installed program");
    QTemporaryDir cache;
    Page p;
    p.records().templatePath = readOnly + QStringLiteral("/prottirma2.doc");
    p.records().fallbackFolder = cache.filePath(QStringLiteral("tirma2"));
    // The working copy goes to fallbackFolder/temp.doc, and the next line checks that the folder
    // has been created.
    QCOMPARE(p.records().workingCopyPath(), cache.filePath(QStringLiteral("tirma2/temp.doc")));
    QVERIFY(QFileInfo(cache.filePath(QStringLiteral("tirma2"))).isDir());
    QTemporaryDir writable;
    p.records().templatePath = writable.filePath(QStringLiteral("prottirma2.doc"));
    QCOMPARE(p.records().workingCopyPath(), writable.filePath(QStringLiteral("temp.doc")));
    // An installed template: the cache even where its folder could be written (by root).
    p.records().workingCopyBesideTemplate = false;
    QCOMPARE(p.records().workingCopyPath(), cache.filePath(QStringLiteral("tirma2/temp.doc")));
}

void TestProtocol::eventsCopiedAndSavedForASpreadsheet() {
    Page p;
    // The newer event is listed first on page 0, so in the grid (oldest first) it ends up below
    // the other event.
    p.readProtocol({eventSlot(at(5, 12, 0, 0), 0, 0x03, 0xFF, 231), eventSlot(at(4, 12, 0, 0), 1)}, {});
    // The selected rows, with the header row.
    p.grid()->selectRow(1);  // grid row 2: the newer event
    // The clipboard text is tab-separated: the header line first, then each selected row, each
    // line ending in a newline.
    QCOMPARE(p.records().eventsForClipboard(),
             QStringLiteral("№ п/п\t      Дата/Время\tТИРМА\tСамоз.\tСТОП1\t  НЕТ\t  ГАО\t  ТРЗ\t Двиг.\t Разр.\tUнорм.\tUкрит.\tU, В\n"
                            "2\t05.03.25  12:00:00:0\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t  ДА\t231\n"));
    // The grid's context actions in order: index 0 copies to the clipboard, index 1 saves as CSV.
    QAction* copy = p.grid()->actions().value(0);
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("Копировать"));
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), p.records().eventsForClipboard());

    // Every row to a CSV file; a header text with a semicolon and a quote is quoted.
    p.grid()->setCell(13 - 1, 0, QStringLiteral("U; \"В\""));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.csv"));
    p.dialogs.fileNames = {path};
    QAction* csv = p.grid()->actions().value(1);
    QCOMPARE(csv->text(), QStringLiteral("Сохранить события в CSV…"));
    csv->trigger();
    // The proposed CSV name follows the report's pattern, with "события" before the date taken
    // from the fixed "today".
    QCOMPARE(p.dialogs.proposedNames.last(), QStringLiteral("ТИРМА_№600_события_0503_11.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // The file starts with the UTF-8 byte-order mark, and the lines are split on CRLF after those
    // three bytes.
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(content.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);  // header, two events, and the empty text after the last line break
    // A field that contains ";" or '"' is put in quotes, and each quote inside it is doubled.
    QCOMPARE(lines[0], QStringLiteral("№ п/п;      Дата/Время;ТИРМА;Самоз.;СТОП1;  НЕТ;  ГАО;  ТРЗ; Двиг.; Разр.;Uнорм.;Uкрит.;\"U; \"\"В\"\"\""));
    // Unmarked flag columns become empty fields between the semicolons, and plain fields are not
    // quoted.
    QCOMPARE(lines[1], QStringLiteral("1;04.03.25  12:00:00:1;;;;;;;;;;;220"));
    QVERIFY(lines[2].startsWith(QStringLiteral("2;05.03.25  12:00:00:0;  ДА;")));
}

void TestProtocol::eventsFileThatCannotBeWritten() {
    Page p;
    p.readProtocol({eventSlot(at(5, 12, 0, 0))}, {});
    p.dialogs.boxes.clear();
    const QString path = QStringLiteral("/nonexistent-folder/events.csv");
    p.dialogs.fileNames = {path};
    p.records().saveEventsCsv();
    QCOMPARE(p.dialogs.boxes.size(), 1);
    // The box names the path and is shown as an error. No file may appear, because the folder does
    // not exist.
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Файл %1 не сохранён").arg(path)), qPrintable(p.dialogs.boxes[0].text));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(!QFileInfo::exists(path));
}

void TestProtocol::filesOnAFullDisk() {
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("prottirma2.doc"));
    QVERIFY(QFile::copy(TForm1::dataPath(QStringLiteral("docs-tirma/prottirma2.doc")), templ));
    Page p;
    p.records().templatePath = templ;
    p.readProtocol({eventSlot(at(5, 12, 0, 0))}, {});
    p.dialogs.boxes.clear();
    const QString report = dir.filePath(QStringLiteral("report.doc"));
    const QString events = dir.filePath(QStringLiteral("events.csv"));
    {
        // Both saves are attempted only inside this block, while the 100-size FileSizeLimit is
        // held.
        FileSizeLimit full(100);
        p.dialogs.fileNames = {report};
        p.records().writeReport();
        p.dialogs.fileNames = {events};
        p.records().saveEventsCsv();
    }
    // Each save must fail with its own error box, the report first, then the CSV file.
    QCOMPARE(p.dialogs.boxes.size(), 2);
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Отчёт не записан: Не удалось записать файл")),
             qPrintable(p.dialogs.boxes[0].text));
    QVERIFY2(p.dialogs.boxes[1].text.startsWith(QStringLiteral("Файл %1 не сохранён").arg(events)), qPrintable(p.dialogs.boxes[1].text));
    for (const dialogs::Box& b : p.dialogs.boxes) QCOMPARE(b.icon, dialogs::Icon::Error);
    // A save that failed partway must not leave a partial file under either chosen name.
    QVERIFY(!QFileInfo::exists(report));
    QVERIFY(!QFileInfo::exists(events));
}

// QTEST_MAIN builds the application object the widgets need and runs every private slot in order.
QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
