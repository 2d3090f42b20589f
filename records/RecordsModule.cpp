/*
 * Builds the "Протокол" page and wires its buttons to the device core's protocol reader, record
 * service and report chain. Buttons only start work in the core; the core's signals then fill the
 * grid, the four record labels and the progress bar. The chain's gathered signal calls
 * writeReport, which fills a copy of the template and saves it as a document or a PDF. The grid is
 * the page's shared state: row 0 holds the headers from each configuration answer, rows 1..n the
 * latest events, and the clipboard and CSV exports read both back from it.
 */
#include "RecordsModule.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStandardPaths>

#include "device/Device.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/files/SaveFile.h"
#include "frameworks/widgets/Place.h"
#include "frameworks/widgets/StringGrid.h"
#include "frameworks/wordproc/Document.h"
#include "device/EventExport.h"
#include "device/EventTable.h"
#include "device/OperatingRecord.h"
#include "frameworks/dialogs/Guard.h"
#include "records/ReportDocument.h"
#include "records/ReportPdf.h"

namespace records {

// Places every widget at fixed pixel positions; the grid starts with 13 columns and 2 rows, the
// header and one empty row.
PageWidgets RecordsModule::build(QWidget* page) {
    PageWidgets w;
    Place at(page);
    w.StGr_prot = new StringGrid(13, 2, page);
    w.StGr_prot->setObjectName(QStringLiteral("StGr_prot"));
    w.StGr_prot->setGeometry(6, 6, 706, 290);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    f.setBold(true);
    w.StGr_prot->setFont(f);
    w.StGr_prot->horizontalHeader()->setFont(f);
    QPalette white = w.StGr_prot->palette();
    white.setColor(QPalette::Base, Qt::white);
    w.StGr_prot->setPalette(white);
    static const int widths[13] = {42, 126, 46, 45, 46, 47, 47, 47, 45, 42, 46, 44, 31};
    for (int c = 0; c < 13; ++c) w.StGr_prot->setColumnWidth(c, widths[c]);
    // The date-time text must be readable whole: where the font is wider than the one these
    // widths were made for, its column takes the room it needs (the grid has room to spare).
    const int dateWidth = QFontMetrics(f).horizontalAdvance(QStringLiteral("00.00.00  00:00:00:00")) + 12;
    // The date column is only ever widened, never narrowed: a measured width of, say, 140 (text
    // plus 12) replaces 126, while 110 leaves 126.
    if (dateWidth > widths[1]) w.StGr_prot->setColumnWidth(1, dateWidth);
    w.StGr_prot->setAccessibleName(QStringLiteral("Протокол событий"));

    {
        // The operating-time record: four value labels, each with its caption to the left, and the
        // reset and read buttons to the right.
        QGroupBox* g = at.group(QString(), 6, 300, 470, 124);
        Place in(g);
        w.st_nuh = in.value("st_nuh", QString(), QStringLiteral("Начало учета"), 172, 8, 132);
        in.caption(QStringLiteral("Начало учета:"), w.st_nuh, 10, 8, 160);
        w.st_tdv = in.value("st_tdv", QString(), QStringLiteral("Моточасы"), 172, 34, 132);
        in.caption(QStringLiteral("Моточасы (ч:м:с):"), w.st_tdv, 10, 34, 160);
        w.st_kvdv = in.value("st_kvdv", QString(), QStringLiteral("Количество включений двигателя"), 172, 60, 132);
        in.caption(QStringLiteral("К-во включений двигат.:"), w.st_kvdv, 10, 60, 160);
        w.st_kzdv = in.value("st_kzdv", QString(), QStringLiteral("Количество самозапусков"), 172, 86, 132);
        in.caption(QStringLiteral("К-во самозапусков:"), w.st_kzdv, 10, 86, 160);
        w.Button8 = in.button("Button8", QStringLiteral("Обнулить"), 314, 20, 148, 30);
        w.Button7 = in.button("Button7", QStringLiteral("Считать учетную запись"), 314, 60, 148, 44);
    }
    w.btn_save_prot = at.button("btn_save_prot", QStringLiteral("Сохранить протокол"), 484, 306, 226, 30);
    w.Button1 = at.button("Button1", QStringLiteral("Считать протокол"), 484, 344, 226, 30);
    w.pb_prot = at.progress("pb_prot", 10, 484, 382, 226, 18);
    w.pb_prot->setAccessibleName(QStringLiteral("Ход считывания протокола"));
    return w;
}

RecordsModule::RecordsModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page)
    : core_(core), dialogs_(dialogs), w_(build(page)) {
    // The four buttons are enabled and disabled together as one group.
    for (QPushButton* b : {w_.Button1, w_.Button7, w_.Button8, w_.btn_save_prot}) deviceButtons_.add(b);
    // Default fallback for the working copy; workingCopyPath creates this folder only when it is
    // used.
    fallbackFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);

    // Each configuration answer rewrites the header row from bytes 5 and 32 and enables the
    // buttons; a change of device disables them until the next answer, so no reading can start
    // without a configuration from the device now addressed.
    connect(&core.configuration(), &device::Configuration::received, this,
            [this](const config::ConfigRecord&, const config::RecordBytes& bytes) {
                SetProtocolHeaders(bytes[5], bytes[32]);
                deviceButtons_.setEnabled(true);
            });
    connect(&core, &device::Device::deviceChanged, this, [this] { deviceButtons_.setEnabled(false); });

    device::ProtocolReader& protocol = core.protocol();
    // The reader's progress goes straight to the bar, whose range onReadProtocolClicked sets to
    // 0..10.
    connect(&protocol, &device::ProtocolReader::progress, w_.pb_prot, &QProgressBar::setValue);
    // The count of events read drives how many grid rows showEvents fills.
    connect(&protocol, &device::ProtocolReader::finished, this, [this](int count) { showEvents(count); });
    connect(&protocol, &device::ProtocolReader::readDone, this, [this] {
        dialogs_.information(QStringLiteral("Протокол считан!"), QStringLiteral("Считывание протокола"));
    });

    device::RecordService& record = core.record();
    connect(&record, &device::RecordService::received, this,
            [this](const OperatingRecord& r) { showRecord(r); });
    connect(&record, &device::RecordService::readDone, this, [this] {
        dialogs_.information(QStringLiteral("Учетная запись считана!"), QStringLiteral("Считывание учетной записи"));
    });
    connect(&record, &device::RecordService::resetDone, this, [this] {
        dialogs_.information(QStringLiteral("Учетная запись обнулена!"), QStringLiteral("Обнуление учетной записи"));
    });

    device::ReportChain& chain = core.report();
    // The bar is reset when the chain's protocol reading starts and again once everything is
    // gathered, so writeReport begins its own 1..10 steps from zero.
    connect(&chain, &device::ReportChain::protocolReadStarts, this, [this] { w_.pb_prot->setValue(0); });
    connect(&chain, &device::ReportChain::gathered, this, [this] {
        w_.pb_prot->setValue(0);
        writeReport();
    });

    connect(w_.Button1, &QPushButton::clicked, this, guarded(dialogs, [this] { onReadProtocolClicked(); }));
    connect(w_.Button7, &QPushButton::clicked, this, guarded(dialogs, [this] { onReadRecordClicked(); }));
    connect(w_.Button8, &QPushButton::clicked, this, guarded(dialogs, [this] { onResetRecordClicked(); }));
    connect(w_.btn_save_prot, &QPushButton::clicked, this, guarded(dialogs, [this] { onSaveReportClicked(); }));

    // Rows of the grid go to a spreadsheet: copied (Ctrl+C or the menu) or saved as CSV.
    StringGrid* grid = w_.StGr_prot;
    // Whole-row, multi-row selection is what lets eventsForClipboard use selectedRows; the
    // shortcut context makes Ctrl+C copy events only while the grid has focus.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), grid);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    auto* csv = new QAction(QStringLiteral("Сохранить события в CSV…"), grid);
    grid->addAction(copy);
    grid->addAction(csv);
    connect(copy, &QAction::triggered, this, guarded(dialogs, [this] { copyEvents(); }));
    connect(csv, &QAction::triggered, this, guarded(dialogs, [this] { saveEventsCsv(); }));
}

// ---- The event protocol --------------------------------------------------------------

void RecordsModule::onReadProtocolClicked() {
    // The bar is reset before the reading starts so that the value of an earlier reading does not
    // linger.
    w_.pb_prot->setRange(0, 10);
    w_.pb_prot->setValue(0);
    core_.protocol().start();
}

void RecordsModule::showEvents(int n) {
    StringGrid* grid = w_.StGr_prot;
    // Row 0 stays the header, so n events need n + 1 rows; with n = 0 only the header remains.
    grid->setGridRowCount(n + 1);
    for (int r = 1; r <= n; ++r) {
        const EventRow& row = core_.protocol().row(r);
        // Protocol rows are taken from 1 to n; column 0 is not read from the row but always holds
        // the row's ordinal.
        for (int c = 1; c < kCells; ++c) grid->setCell(c, r, row[std::size_t(c)]);
        grid->setCell(0, r, QString::number(r));
    }
}

// The date of the injectable today(), e.g. 13 December 2026 gives "1312_26".
QString RecordsModule::dateForNames() const { return today().toString(QStringLiteral("ddMM_yy")); }

// Returns 0 when only the header row is left.
int RecordsModule::eventRows() const { return w_.StGr_prot->gridRowCount() - 1; }

QStringList RecordsModule::gridRow(int row) const {
    QStringList cells;
    // Column 0 is the ordinal for event rows and the first header for row 0.
    for (int c = 0; c < kCells; ++c) cells << w_.StGr_prot->cell(c, row);
    return cells;
}

// ---- The operating-time record -------------------------------------------------------

void RecordsModule::onReadRecordClicked() { core_.record().read(); }

void RecordsModule::onResetRecordClicked() {
    // Nothing is sent to the device unless the user confirms; a refusal only reports that the
    // reset was cancelled.
    if (!dialogs_.confirm(QStringLiteral("Внимание учетная запись будет обнулена! Продолжить?"))) {
        dialogs_.information(QStringLiteral("Обнуление учетной записи отменено"),
                             QStringLiteral("Обнуление учетной записи"));
        return;
    }
    core_.record().reset();
}

void RecordsModule::showRecord(const OperatingRecord& r) {
    // Each label takes its text from the record's own formatter; none is computed here.
    w_.st_tdv->setText(r.runningTimeText());
    w_.st_kvdv->setText(r.startsText());
    w_.st_kzdv->setText(r.selfStartsText());
    w_.st_nuh->setText(r.startText());
}

// ---- The report ----------------------------------------------------------------------

void RecordsModule::onSaveReportClicked() {
    // Only starts the report chain; the document is written later, when the chain emits gathered.
    w_.pb_prot->setValue(0);
    core_.report().start();
}

QString RecordsModule::workingCopyPath() const {
    const QFileInfo beside(QFileInfo(templatePath).absoluteDir(), QStringLiteral("temp.doc"));
    const QFileInfo folder(beside.absolutePath());
    // A writable folder is not enough: an existing temp.doc that is read-only also forces the
    // fallback.
    const bool writable = folder.isWritable() && (!beside.exists() || beside.isWritable());
    // An empty fallbackFolder keeps temp.doc beside the template even when that place is not
    // writable or the flag is off.
    if ((writable && workingCopyBesideTemplate) || fallbackFolder.isEmpty()) return beside.absoluteFilePath();
    QDir().mkpath(fallbackFolder);
    return QDir(fallbackFolder).filePath(QStringLiteral("temp.doc"));
}

Report RecordsModule::report() const {
    // The values the report's reading chain gathered: the same content the command line writes.
    return core_.report().content(core_.deviceNumber());
}

void RecordsModule::writeReport() {
    dialogs::Dialogs& dialogs = dialogs_;
    if (!QFileInfo::exists(templatePath)) {
        dialogs.error(QStringLiteral("Не найден шаблон !"));
        return;
    }
    QProgressBar* progress = w_.pb_prot;
    const Report content = report();
    try {
        // The bar runs 1 and 2 here, 3, 5, 6 and 9 inside fillDocument, then 10 before the save
        // dialog.
        progress->setValue(1);
        wordproc::Document doc = wordproc::Document::open(templatePath);
        progress->setValue(2);
        // The template is saved as the working copy before any typing, so the text filled in
        // afterwards goes to temp.doc and not to the template.
        doc.saveAs(workingCopyPath());
        fillDocument(doc, content, [progress](int value) { progress->setValue(value); });

        progress->setValue(10);
        // For example device 600 on 13 December 2026 proposes "ТИРМА_№600_1312_26.doc".
        const QString proposed = QStringLiteral("ТИРМА_№%1_%2.doc").arg(content.deviceNumber).arg(dateForNames());
        QString filter;
        const QString chosen =
            dialogs.saveFileName(QString(), QString(), proposed, kDocumentFilter + QStringLiteral(";;") + kPdfFilter, &filter);
        // With the PDF filter, a typed "report.doc" becomes "report.pdf"; since that path differs
        // from what the dialog confirmed, an existing "report.pdf" is asked about below.
        const ReportTarget target = reportTarget(chosen, filter);
        // The dialog asked about replacing the name the user typed; a name the file type
        // changed is asked about here.
        const bool replaceDeclined =
            !chosen.isEmpty() && target.path != chosen && QFileInfo::exists(target.path) &&
            !dialogs.confirm(QStringLiteral("Файл «%1» уже существует. Заменить его?")
                                 .arg(QDir::toNativeSeparators(target.path)));
        // An empty name means the dialog was cancelled: nothing is saved, but the document is
        // still closed.
        if (!chosen.isEmpty() && !replaceDeclined) {
            // The template is only read: a report is never saved over it.
            if (const QString refusal = templateRefusal(target.path, templatePath); !refusal.isEmpty())
                throw wordproc::Error(refusal);
            QString why;  // a PDF that cannot be written ends in the same box as the document
            // A PDF is written from the gathered content, not from the filled document.
            if (!target.pdf)
                doc.saveAs(target.path);
            else if (!writeReportPdf(content, target.path, &why))
                throw wordproc::Error(why);
            dialogs.information(QStringLiteral("Протокол сохранен !"), dialogs::kTitle);
        }
        doc.close();
    } catch (const wordproc::Error& e) {
        dialogs.error(QStringLiteral("Отчёт не записан: %1").arg(e.message()));
    }
}

// ---- Events for a spreadsheet --------------------------------------------------------

QString RecordsModule::eventsForClipboard() const {
    QList<int> rows;
    // Selection rows count from 0 at the first event while grid row 0 is the header, hence the +1;
    // sorting keeps grid order whatever order the rows were selected in.
    const QModelIndexList selected = w_.StGr_prot->selectionModel()->selectedRows();
    for (const QModelIndex& i : selected) rows << i.row() + 1;
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        for (int r = 1; r <= eventRows(); ++r) rows << r;
    // The header row always comes first, even when no events have been read.
    QList<QStringList> table{gridRow(0)};
    for (int r : rows) table << gridRow(r);
    return tabSeparated(table);
}

void RecordsModule::copyEvents() { QGuiApplication::clipboard()->setText(eventsForClipboard()); }

void RecordsModule::saveEventsCsv() {
    dialogs::Dialogs& dialogs = dialogs_;
    // For example device 600 on 13 December 2026 proposes "ТИРМА_№600_события_1312_26.csv".
    const QString proposed = QStringLiteral("ТИРМА_№%1_события_%2.csv").arg(core_.deviceNumber()).arg(dateForNames());
    const QString path = dialogs.saveFileName(QStringLiteral("Сохранить события в CSV"), QDir::homePath(), proposed,
                                              QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) return;
    QList<QStringList> table;
    // Unlike the clipboard, the CSV file always holds every row, ignoring the selection.
    for (int r = 0; r <= eventRows(); ++r) table << gridRow(r);
    QString why;
    // A failure reports the path and the reason; a successful save shows no message.
    if (!files::saveWhole(path, csvDocument(table), &why)) {
        dialogs.error(QStringLiteral("Файл %1 не сохранён: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }
}

QStringList RecordsModule::protocolHeaders(std::uint8_t inUse, std::uint8_t types) {
    return records::protocolHeaders(inUse, types);
}

// Writes as many header cells as the list holds, all in row 0.
void RecordsModule::SetProtocolHeaders(std::uint8_t inUse, std::uint8_t types) {
    const QStringList h = protocolHeaders(inUse, types);
    for (int c = 0; c < h.size(); ++c) w_.StGr_prot->setCell(c, 0, h[c]);
}

}  // namespace records
