// The report as a PDF, read back with an independent reader (poppler's pdftotext, pdfinfo,
// pdffonts): what it says and where, its pages, its font; and the report's save dialog on
// the page "Протокол" choosing between the document and the PDF.
#include <QtTest>

#include <QPushButton>
#include <QRegularExpression>

#include "Version.h"
#include "app/TForm1.h"
#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"
#include "records/RecordsModule.h"
#include "records/ReportPdf.h"
#include "support/ConfigFrames.h"
#include "support/FileSizeLimit.h"
#include "support/Frames.h"
#include "support/Window.h"

using records::Report;
using records::ReportEvent;
using records::ReportRow;

namespace {

// The flag columns of the event table, in the order of ReportEvent::flags.
const QStringList kFlagColumns = {"ТИРМА", "Самоз.", "КО1", "КО2", "КО3", "КО4", "Двиг.", "Разр.", "Uнорм.", "Uкрит."};

// The standard output of a poppler tool; QSKIP-able null string when the tool is missing.
QString poppler(const QString& tool, const QStringList& args) {
    // A null string (tool not found) makes POPPLER skip the test, while the empty string returned
    // below for a timeout or a failing exit makes it fail with "read nothing", so the caller can
    // tell the two apart.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return QString();
    QProcess p;
    p.start(exe, args);
    // The tool gets up to 60 seconds; when it times out or exits non-zero, its standard error is
    // logged before the empty result is returned.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(tool), p.readAllStandardError().constData());
        return QStringLiteral("");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Declares `var` and, inside a test function, skips on a missing tool or fails on empty output;
// QSKIP and QVERIFY2 return from the enclosing function, so this only works in void test slots.
#define POPPLER(var, tool, ...)                                                       \
    const QString var = poppler(QStringLiteral(tool), __VA_ARGS__);                   \
    if (var.isNull()) QSKIP(tool " (poppler-utils) is not installed");                \
    QVERIFY2(!var.isEmpty(), tool " read nothing")

// A word pdftotext -bbox finds, with its page (from 1) and box in points.
struct Word {
    // Counted from 1, because the page counter is bumped at each page tag before that page's words
    // are read; a word before any page tag would get 0.
    int page = 0;
    QRectF box;
    QString text;
};

QList<Word> words(const QString& bbox) {
    // Either alternative can match: a bare page tag, which has no captures and is recognised by
    // the whole match, or a word element whose four coordinates are groups 1–4 and whose text is
    // group 5.
    static const QRegularExpression item(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> list;
    int page = 0;
    for (auto m = item.globalMatch(bbox); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        QString text = w.captured(5);
        // The entities are undone with "&amp;" last, so an escaped "&amp;lt;" comes out as the
        // text "&lt;" and not as "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // The box runs from (xMin, yMin) to (xMax, yMax), so y grows down the page; checkEvents
        // relies on this when it takes a smaller y as "above".
        list << Word{page, QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                  QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())),
                     text};
    }
    return list;
}

// Two words share a line when they are on the same page and their vertical centres are less than 2
// points apart; x is ignored.
bool sameLine(const Word& a, const Word& b) { return a.page == b.page && qAbs(a.box.center().y() - b.box.center().y()) < 2; }

// Checks that every event is a row of the PDF's event table, in order, under a header row on
// its page, with its date-time, its voltage and a mark in exactly the columns of its set
// flags. Returns the pages the rows are on.
QList<int> checkEvents(const QList<Word>& all, const QList<ReportEvent>& events) {
    QList<int> pages;
    int from = 0;
    for (const ReportEvent& e : events) {
        // SkipEmptyParts absorbs the double space, so "01.03.25  00:00:07:0" gives exactly the
        // date "01.03.25" and the time "00:00:07:0".
        const QStringList parts = e.dateTime.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int at = -1;
        // The row is the first pair of consecutive words, at or after `from`, that equal the date
        // and the time and lie on one line.
        for (int i = from; i + 1 < all.size() && at < 0; ++i)
            if (all[i].text == parts.value(0) && all[i + 1].text == parts.value(1) && sameLine(all[i], all[i + 1])) at = i;
        if (at < 0) {
            qWarning("no event row %s after word %d", qPrintable(e.dateTime), from);
            return {};
        }
        // The next event is searched only after this row's two words, so the rows must appear in
        // the events' order and no row can be matched twice.
        from = at + 2;
        const Word& date = all[at];
        // The header row of the event table on this page, above the row.
        QList<Word> header;
        // Each "Дата/Время" on this page that sits wholly above the row adds the flag-column words
        // of its line. With two such headers above the row, 20 words are collected and the size
        // check fails.
        for (const Word& w : all)
            if (w.page == date.page && w.text == QStringLiteral("Дата/Время") && w.box.bottom() <= date.box.top())
                for (const Word& h : all)
                    if (sameLine(h, w) && kFlagColumns.contains(h.text)) header << h;
        if (header.size() != kFlagColumns.size()) {
            qWarning("page %d: no event table header above %s", date.page, qPrintable(e.dateTime));
            return {};
        }
        QStringList marked, expected;
        bool volts = false;
        // Every word on the row's line is scanned. The voltage counts as found if any word equals
        // it, and each "✓" is credited to the header column whose centre is nearest in x.
        for (const Word& w : all) {
            if (!sameLine(w, date)) continue;
            volts = volts || w.text == e.volts;
            if (w.text != QStringLiteral("✓")) continue;
            // Starting from the first column and replacing only on a strictly smaller distance
            // keeps the leftmost column on a tie.
            const Word* nearest = &header[0];
            for (const Word& h : header)
                if (qAbs(h.box.center().x() - w.box.center().x()) < qAbs(nearest->box.center().x() - w.box.center().x()))
                    nearest = &h;
            marked << nearest->text;
        }
        // The ten flags map one to one onto kFlagColumns. For example, flags 0 and 2 set give the
        // columns ТИРМА and КО1.
        for (int f = 0; f < 10; ++f)
            if (e.flags[f]) expected << kFlagColumns[f];
        // Sorting makes the comparison ignore order but not repeats, so two marks that fall into
        // one column still fail.
        marked.sort();
        expected.sort();
        if (marked != expected || !volts) {
            qWarning("event %s: marks %s, expected %s; voltage %s %s", qPrintable(e.dateTime), qPrintable(marked.join(',')),
                     qPrintable(expected.join(',')), qPrintable(e.volts), volts ? "found" : "missing");
            return {};
        }
        // An empty list means failure. The caller tells it apart from a valid empty result by
        // comparing the size with the number of events, which for zero events is also empty.
        pages << date.page;
    }
    return pages;
}

// Checks that the rows stand, in order, each on a line of the laid-out text: the label, and
// the value at the line's end. False with a warning naming the first row missing.
bool checkRows(const QStringList& lines, const QList<ReportRow>& rows, int* from) {
    // `from` is shared between calls, so a second table is only searched below the lines the first
    // one consumed. Every line read is consumed whether it matches or not.
    for (const ReportRow& r : rows) {
        const QString label = r.label.simplified();
        bool found = false;
        while (!found && *from < lines.size()) {
            // simplified() collapses the column padding of -layout. For example, "- Канал6
            // 508" becomes "- Канал6 508"; after the label, " 508" trims to "508". A heading row
            // needs only its label.
            const QString line = lines[(*from)++].simplified();
            found = line.startsWith(label) && (r.heading || line.mid(label.size()).trimmed() == r.value);
        }
        if (!found) {
            qWarning("no row \"%s\" \"%s\"", qPrintable(label), qPrintable(r.value));
            return false;
        }
    }
    return true;
}

// A report with `n` events, each at its own time, with varied flags and voltages.
Report sampleReport(int n) {
    Report r;
    r.deviceNumber = 1234;
    // The leading spaces here test that the PDF lists the types separated only by whitespace, as
    // the "Тип контакта" regular expression expects.
    r.inputTypes = {QStringLiteral("СТОП1"), QStringLiteral("  НЕТ"), QStringLiteral("  ГАО"), QStringLiteral("  ТРЗ")};
    for (int i = 0; i < n; ++i) {
        // The minute field is i itself, so every event's time is distinct. For example, i = 5
        // gives "06.03.25  05:05:07:5" with voltage "185".
        ReportEvent e{QStringLiteral("%1.03.25  %2:%3:07:%4")
                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                          .arg(i % 24, 2, 10, QLatin1Char('0'))
                          .arg(i, 2, 10, QLatin1Char('0'))
                          .arg(i % 13),
                      {},
                      QString::number(180 + i)};
        // Flag f is bit f of i·37+5. For example, i = 0 gives 5 = 0b101, marking ТИРМА and КО1,
        // and i = 1 gives 42 = 0b101010, marking Самоз., КО2 and КО4.
        for (int f = 0; f < 10; ++f) e.flags[f] = ((i * 37 + 5) >> f) & 1;
        r.events << e;
    }
    // The rows come from records' own builders for these field values; the tests compare against
    // whatever rows they return.
    r.configuration = records::configurationRows(QJsonObject{{"chb_pdyko1", true},
                                                             {"rb_indko", true},
                                                             {"cb_tipko1", "СТОП1"},
                                                             {"cb_tipko3", "ГАО"},
                                                             {"sp_timko2", 250},
                                                             {"sp_uko", 17},
                                                             {"sp_timrs", 3600},
                                                             {"st_kup", "516"},
                                                             {"st_ku6", "508"}});
    r.operating = records::operatingRows(QStringLiteral("05.03.2011г/14:07:09"), QStringLiteral("00001:02:05"),
                                         QStringLiteral("12"), QStringLiteral("3"));
    return r;
}

// A page of the protocol answer with `events` records (11 bytes each).
QByteArray protocolPage(int number, int events) {
    // One byte with the page number, then 11-byte records, padded with zeros to 221 bytes: 1 +
    // 20·11 = 221, so one page holds at most 20 records.
    QByteArray d(1, char(number));
    for (int k = 0; k < events; ++k) {
        // Numbering continues across pages, so page 1's records start at i = 20 and do not repeat
        // page 0's values.
        const int i = number * 20 + k;
        const std::uint8_t e[11] = {std::uint8_t(i % 4), std::uint8_t(i * 37), 0, std::uint8_t(200 + i), std::uint8_t(i % 3),
                                    bcd(i % 60), bcd((i * 7) % 60), bcd(i % 24), bcd(1 + i % 28), bcd(1 + i % 12), bcd(24)};
        d.append(reinterpret_cast<const char*>(e), 11);
    }
    d += QByteArray(221 - d.size(), '\0');
    // The 600 is the same number the window's SpinEdit is set to below.
    return frameBytes(600, 6, d);
}

// A window with a configuration read (inputs СТОП1, none, ГАО, ТРЗ), the protocol of `events`
// records and the operating-time record read, and a copy of the template in a folder of its own.
struct Page : FakeWindow {
    QTemporaryDir dir;

    explicit Page(int events = 3) {
        // Each click is followed by the answers for it, in order. Events are split with up to 20
        // on page 0 and the rest on page 1, so 40 gives 20 + 20 and 3 gives 3 + 0.
        child<SpinEdit>("frm1_zn")->setValue(600);
        child<QPushButton>("btn_read_konf")->click();
        answer(configAnswer(reportConfiguration()));
        child<QPushButton>("Button1")->click();
        answer(protocolPage(0, std::min(events, 20)));
        answer(protocolPage(1, std::max(events - 20, 0)));
        child<QPushButton>("Button7")->click();
        QByteArray record = QByteArray::fromHex("00000E8D 000C 03 090714050311");
        answer(frameBytes(600, 7, record));
        // Boxes shown while reading are dropped, so the tests count only those from writeReport.
        dialogs.boxes.clear();
        // A fixed day keeps the proposed name stable; 5 March 2011 yields the "0503_11" in
        // "ТИРМА_№600_0503_11.doc".
        records().today = [] { return QDate(2011, 3, 5); };
        // The template lives in a subfolder, so saved(), which lists only files directly in the
        // folder, never includes it.
        const QString templ = dir.filePath(QStringLiteral("docs-tirma/prottirma2.doc"));
        QDir().mkpath(dir.filePath(QStringLiteral("docs-tirma")));
        QFile::copy(TForm1::dataPath(QStringLiteral("docs-tirma/prottirma2.doc")), templ);
        records().templatePath = templ;
    }
    records::RecordsModule& records() { return form->records(); }
    // The files saved beside the template's folder.
    QStringList saved() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Returns the first `n` bytes, or an empty array when the file cannot be opened, for example when
// it was never written.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

}  // namespace

class TestReportPdf : public QObject {
    Q_OBJECT
private slots:
    void pdfReadsBack_data();
    void pdfReadsBack();
    void pdfOnAFullDisk();
    void saveDialogPicksTheFormat_data();
    void saveDialogPicksTheFormat();
    void pdfFromThePage();
    void pdfThatCannotBeWritten();
    void renamedTargetIsNotReplacedUnasked_data();
    void renamedTargetIsNotReplacedUnasked();
};

void TestReportPdf::pdfReadsBack_data() {
    QTest::addColumn<int>("events");
    // With 40 events the table must span exactly two pages; with none, the event check expects no
    // rows at all.
    QTest::addColumn<int>("eventPages");  // pages the event table spans
    QTest::newRow("no events") << 0 << 0;
    QTest::newRow("one event") << 1 << 1;
    QTest::newRow("a whole protocol") << 40 << 2;
}

void TestReportPdf::pdfReadsBack() {
    QFETCH(int, events);
    QFETCH(int, eventPages);
    const Report report = sampleReport(events);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString why;
    QVERIFY2(records::writeReportPdf(report, path, &why), qPrintable(why));
    // Only the PDF itself may be left in the folder, with no side or temporary files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});

    // A4 landscape, every page.
    POPPLER(info, "pdfinfo", {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), path});
    // A missing "Pages:" line parses as 0 and fails the check below. Even an empty protocol must
    // take at least two pages.
    const int pageCount = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    QVERIFY(pageCount >= 2);
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    int sized = 0;
    // Each page's size must be within 1 point of 841.89 × 595.276, landscape with the width first.
    // Counting the matches against pageCount ensures pdfinfo reported a size for every page.
    for (auto m = size.globalMatch(info); m.hasNext(); ++sized) {
        const QRegularExpressionMatch s = m.next();
        QVERIFY2(qAbs(s.captured(1).toDouble() - 841.89) < 1 && qAbs(s.captured(2).toDouble() - 595.276) < 1,
                 qPrintable(s.captured(0)));
    }
    QCOMPARE(sized, pageCount);

    // Every font embedded, and the text's font is DejaVu Sans.
    POPPLER(fonts, "pdffonts", {path});
    // The first two lines of pdffonts output are its column titles and rule.
    const QStringList fontRows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontRows.isEmpty());
    for (const QString& row : fontRows) {
        const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The "emb" flag is read as the fifth column from the end, because the object number and
        // generation are the last two tokens while the name and type columns can contain spaces,
        // for example "CID TrueType".
        QVERIFY2(cols.size() >= 7 && cols[cols.size() - 5] == QStringLiteral("yes"), qPrintable(row));  // emb
    }
    QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));

    // The title, the device number, the input types, and "page N of M" on every page.
    POPPLER(text, "pdftotext", {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext separates pages with form feeds, so pages[p - 1] is page p.
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.first().contains(QStringLiteral("Протокол событий устройства защиты ТИРМА-2")));
    QVERIFY(pages.first().contains(QStringLiteral("Заводской № 1234")));
    QVERIFY2(QRegularExpression(QStringLiteral("Тип контакта\\s+СТОП1\\s+НЕТ\\s+ГАО\\s+ТРЗ")).match(pages.first()).hasMatch(),
             qPrintable(pages.first()));
    // Every page's footer must give its own number and the total, followed by the program version.
    for (int p = 1; p <= pageCount; ++p)
        QVERIFY2(pages[p - 1].contains(QStringLiteral("Страница %1 из %2. Сервисная программа ТИРМА-2 V" TIRMA2_VERSION)
                                           .arg(p)
                                           .arg(pageCount)),
                 qPrintable(pages[p - 1]));
    QVERIFY(pages[pageCount - 1].contains(QStringLiteral("Протокол составил:")));

    // Every event row under a header on its page, then the two tables row by row.
    POPPLER(bbox, "pdftotext", {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QList<int> eventRowPages = checkEvents(words(bbox), report.events);
    QCOMPARE(eventRowPages.size(), events);
    // The span of the event rows is counted inclusively: rows on pages 1 and 2 give 2 − 1 + 1 = 2.
    if (events) QCOMPARE(eventRowPages.last() - eventRowPages.first() + 1, eventPages);
    // Splitting on form feeds as well makes a page break end a line, so a row at the top of a page
    // is not glued to the previous page's last line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\n\f]")));
    int from = 0;
    // The shared `from` requires the operating-time table to come after the configuration table.
    QVERIFY(checkRows(lines, report.configuration, &from));
    QVERIFY(checkRows(lines, report.operating, &from));
}

void TestReportPdf::pdfOnAFullDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString why;
    {
        // The limit is in scope only for the write. The error text is checked after the scope
        // ends, and the folder must then be empty, so no partial PDF is left behind.
        FileSizeLimit full(1000);
        QVERIFY(!records::writeReportPdf(sampleReport(40), path, &why));
    }
    QVERIFY2(why.startsWith(QStringLiteral("Не удалось записать файл «%1»: ").arg(path)), qPrintable(why));
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestReportPdf::saveDialogPicksTheFormat_data() {
    QTest::addColumn<QString>("picked");  // the file type picked; none: the dialog's default
    QTest::addColumn<QString>("name");    // the name given
    QTest::addColumn<QString>("file");    // the file written
    QTest::addColumn<bool>("pdf");

    const QString doc = QStringLiteral("Документ Word (*.doc)"), pdf = QStringLiteral("PDF (*.pdf)");
    // With PDF picked, a .doc suffix in any case becomes .pdf, a missing suffix gets .pdf, another
    // suffix gets .pdf appended, and .pdf in any case stays. A .pdf name also gives a PDF when the
    // document type is picked.
    QTest::newRow("default: the document") << QString() << "report.doc" << "report.doc" << false;
    QTest::newRow("document, other name") << doc << "report" << "report" << false;
    QTest::newRow("PDF, the proposed name") << pdf << "report.doc" << "report.pdf" << true;
    QTest::newRow("PDF, capital .DOC") << pdf << "report.DOC" << "report.pdf" << true;
    QTest::newRow("PDF, no suffix") << pdf << "report" << "report.pdf" << true;
    QTest::newRow("PDF, other suffix") << pdf << "report.txt" << "report.txt.pdf" << true;
    QTest::newRow("PDF, capital .PDF") << pdf << "report.PDF" << "report.PDF" << true;
    QTest::newRow("document picked, .pdf name") << doc << "report.pdf" << "report.pdf" << true;
}

void TestReportPdf::saveDialogPicksTheFormat() {
    QFETCH(QString, picked);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(bool, pdf);
    Page p;
    // No entry leaves the fake dialog's default filter, which is the document.
    if (!picked.isEmpty()) p.dialogs.selectedFilters = {picked};
    p.dialogs.fileNames = {p.dir.filePath(name)};
    p.records().writeReport();
    QCOMPARE(p.dialogs.filters, QStringList{QStringLiteral("Документ Word (*.doc);;PDF (*.pdf)")});
    QCOMPARE(p.dialogs.proposedNames, QStringList{QStringLiteral("ТИРМА_№600_0503_11.doc")});
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Протокол сохранен !")});
    QCOMPARE(p.saved(), QStringList{file});
    // The written document starts with the ZIP signature, not with the template's own bytes.
    QCOMPARE(head(p.dir.filePath(file), 4), pdf ? QByteArray("%PDF") : QByteArray("PK\x03\x04"));
}

void TestReportPdf::pdfFromThePage() {
    // The PDF says what the page shows: the device number, the grid's rows, the configuration
    // and the operating-time record.
    Page p(40);
    // 40 events fill both protocol pages (20 + 20), and the grid must show all of them.
    QCOMPARE(p.records().eventRows(), 40);
    p.dialogs.selectedFilters = {QStringLiteral("PDF (*.pdf)")};
    p.dialogs.fileNames = {p.dir.filePath(QStringLiteral("report.doc"))};
    p.records().writeReport();
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Протокол сохранен !")});
    const QString path = p.dir.filePath(QStringLiteral("report.pdf"));

    POPPLER(text, "pdftotext", {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(text.contains(QStringLiteral("Заводской № 600")));
    QVERIFY(QRegularExpression(QStringLiteral("Тип контакта\\s+СТОП1\\s+НЕТ\\s+ГАО\\s+ТРЗ")).match(text).hasMatch());
    QList<ReportEvent> grid;
    StringGrid* g = p.form->records().widgets().StGr_prot;
    // The expected events are read from the grid, not from the report: column 1 holds the
    // date-time, columns 2–11 the flags and column 12 the voltage.
    for (int r = 1; r <= 40; ++r) {
        ReportEvent e{g->cell(1, r), {}, g->cell(12, r)};
        // A flag counts as set only when the cell is exactly "  ДА", leading spaces included.
        for (int c = 2; c <= 11; ++c) e.flags[c - 2] = g->cell(c, r) == QStringLiteral("  ДА");
        grid << e;
    }
    POPPLER(bbox, "pdftotext", {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QCOMPARE(checkEvents(words(bbox), grid).size(), 40);

    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\n\f]")));
    // The contact types are taken from the configuration page's fields, so the PDF is compared
    // with what that page shows.
    const QJsonObject f = p.form->configuration().fieldsShown();
    const QList<ReportRow> shown = {
        {QStringLiteral("Типы контактов отключения:"), {}, true},
        {QStringLiteral("- Контакт1"), f.value(QStringLiteral("cb_tipko1")).toString()},
        {QStringLiteral("- Контакт2"), f.value(QStringLiteral("cb_tipko2")).toString()},
        {QStringLiteral("- Предельное напряжение КО, В"), QString::number(f.value(QStringLiteral("sp_uko")).toInt())},
        {QStringLiteral("- Канал питания"), QStringLiteral("516")},
        {QStringLiteral("- Канал6"), QStringLiteral("508")},
        {QStringLiteral("Начало учета (дата/время):"), QStringLiteral("05.03.2011г/14:07:09")},
        {QStringLiteral("Моточасы электродвигателя (ч:м:с):"), QStringLiteral("00001:02:05")},
        {QStringLiteral("Количество включений электродвигателя:"), QStringLiteral("12")},
        {QStringLiteral("Количество самозапусков:"), QStringLiteral("3")},
    };
    int from = 0;
    QVERIFY(checkRows(lines, shown, &from));
}

void TestReportPdf::pdfThatCannotBeWritten() {
    Page p;
    // The folder does not exist, so writing the PDF must fail.
    const QString path = QStringLiteral("/nonexistent-folder/report.pdf");
    p.dialogs.selectedFilters = {QStringLiteral("PDF (*.pdf)")};
    p.dialogs.fileNames = {path};
    p.records().writeReport();
    // The only box must be the error, whose text starts with the prefix plus the writer's own
    // message for this path, and no file may appear.
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Отчёт не записан: Не удалось записать файл «%1»: ").arg(path)),
             qPrintable(p.dialogs.boxes[0].text));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(!QFileInfo::exists(path));
}

void TestReportPdf::renamedTargetIsNotReplacedUnasked_data() {
    QTest::addColumn<bool>("replace");  // the answer to the question
    QTest::newRow("kept") << false;
    QTest::newRow("replaced") << true;
}

void TestReportPdf::renamedTargetIsNotReplacedUnasked() {
    // The dialog asked about "report.doc"; the PDF type turns it into "report.pdf", which
    // exists: the program asks before it replaces that file.
    QFETCH(bool, replace);
    Page p;
    const QString pdf = p.dir.filePath(QStringLiteral("report.pdf"));
    QFile old(pdf);
    // An earlier file under the name the PDF type turns "report.doc" into.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an earlier report") > 0);
    old.close();
    p.dialogs.selectedFilters = {QStringLiteral("PDF (*.pdf)")};
    p.dialogs.fileNames = {p.dir.filePath(QStringLiteral("report.doc"))};
    p.dialogs.answers = {replace ? dialogs::Answer::Yes : dialogs::Answer::No};
    p.records().writeReport();
    // "No" leaves only the question; "Yes" adds the saved message after it.
    QCOMPARE(p.dialogs.boxes.size(), replace ? 2 : 1);
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(pdf));
    QCOMPARE(p.dialogs.boxes[0].buttons, dialogs::Buttons::YesNo);
    // The question defaults to No, so dismissing it keeps the earlier file.
    QCOMPARE(p.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    if (replace) QCOMPARE(p.dialogs.boxes[1].text, QStringLiteral("Протокол сохранен !"));
    // When kept, the earlier file's first bytes are unchanged; when replaced, it is now a PDF.
    QCOMPARE(head(pdf, 4), replace ? QByteArray("%PDF") : QByteArray("an e"));
    // Neither answer may write the document under the name the dialog returned.
    QVERIFY(!QFileInfo::exists(p.dir.filePath(QStringLiteral("report.doc"))));
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
