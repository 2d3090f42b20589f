// The word-processor layer: where typed text lands and with which formatting, how the
// selection moves through tables and grows them, what a failure says, what saving keeps,
// and the report template as the build packs it, read back by our own code and by an
// independent reader (python-docx) where one is installed.
#include "frameworks/wordproc/Document.h"
#include "frameworks/wordproc/Package.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pugixml.hpp>

#include <functional>
#include <sstream>

using wordproc::Document;
using wordproc::Error;
using wordproc::PackagePart;

namespace {

// Paths the build passes in as macros: the packed report template, and the python script that
// dumps a saved document as JSON with its "bookmarks" and "tables".
const QString kTemplate = QStringLiteral(TIRMA2_TEMPLATE_FILE);
const QString kDocxDump = QStringLiteral(TIRMA2_DOCX_DUMP);

// Defaults for .rels and .xml parts, plus an override that names word/document.xml as the main
// document part.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";
// Points the package at word/document.xml as its office document; with kContentTypes and a
// document part, this makes the smallest package the tests open.
const char kRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Binds the w prefix to the WordprocessingML main namespace on w:document, so test bodies can use
// w: names without declaring them; the result is UTF-8.
QByteArray documentXml(const QString& body) {
    return (QStringLiteral(
                R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                R"(<w:body>)") +
            body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

// Builds packages with whatever parts a row needs, including ones a Word file would lack, as
// openFailures does.
QByteArray packageOf(const std::vector<PackagePart>& parts) {
    return wordproc::writePackage(parts, QString());
}

// A minimal Word package around `body` (the content of w:body).
QByteArray packageWithBody(const QString& body) {
    return packageOf({{"[Content_Types].xml", kContentTypes},
                      {"_rels/.rels", kRootRels},
                      {"word/document.xml", documentXml(body)}});
}

// A failed open or a short write fails the current test, but QVERIFY2 and QCOMPARE return only
// from this helper, so the caller goes on running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A missing or unreadable file gives an empty array, which partOf hands on to readPackage
// unchanged.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the message of a wordproc::Error thrown by action, or an empty string when nothing is
// thrown, so an action that should fail but does not fails the caller's contains() checks.
// Exceptions of other types pass through.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Script of edits: "@name" goes to a bookmark, ">" moves one cell right, anything else is typed.
void run(Document& doc, const QStringList& script) {
    for (const QString& step : script) {
        if (step.startsWith(QLatin1Char('@')))
            doc.goToBookmark(step.mid(1));
        else if (step == QLatin1String(">"))
            doc.moveRight();
        else
            doc.typeText(step);
    }
}

// Reads the whole package and returns the first part with that name, or an empty array when there
// is none; Xml then reports ok as false.
QByteArray partOf(const QString& path, const char* name) {
    for (const PackagePart& part : wordproc::readPackage(readFile(path), path))
        if (part.name == name) return part.data;
    return {};
}

// The body of a saved document, compactly: a run is «text» followed by its run properties
// in braces ({b,rFonts=Wingdings}), a bookmark is ⟨name⟩; blocks are one a line; a table is
// [cells | of a row / next row], the paragraphs of a cell joined by ¶.
QString localName(const char* name) {
    // Keeps what follows the first colon: "w:rFonts" gives "rFonts". A name without a colon stays
    // whole, because indexOf gives −1 and mid(0) is the full string.
    const QString n = QString::fromUtf8(name);
    return n.mid(n.indexOf(QLatin1Char(':')) + 1);
}

// Each element child of w:rPr gives its local name, then "=" and its w:val (or, failing that, its
// w:ascii). For example, <w:b/><w:rFonts w:ascii="Wingdings" w:hAnsi=…/> gives
// {b,rFonts=Wingdings}; hAnsi and cs are not shown. A null or empty rPr gives an empty string, so
// an unformatted run shows as «text» alone.
QString properties(pugi::xml_node rPr) {
    QStringList out;
    for (pugi::xml_node c : rPr.children()) {
        if (c.type() != pugi::node_element) continue;
        QString item = localName(c.name());
        pugi::xml_attribute value = c.attribute("w:val");
        if (!value) value = c.attribute("w:ascii");
        if (value) item += QLatin1Char('=') + QString::fromUtf8(value.value());
        out << item;
    }
    return out.isEmpty() ? QString() : QLatin1Char('{') + out.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Each w:r becomes «text», where w:t adds its text, w:tab a tab and w:br a newline; its properties
// follow. A w:bookmarkStart becomes ⟨name⟩. Any other element except w:pPr is walked into, so runs
// inside wrapper elements still show. Childless elements such as w:bookmarkEnd and w:proofErr add
// nothing.
QString inlineContent(pugi::xml_node node) {
    QString out;
    for (pugi::xml_node c : node.children()) {
        const QString name = QString::fromUtf8(c.name());
        if (name == QLatin1String("w:r")) {
            QString text;
            for (pugi::xml_node x : c.children()) {
                const QString kind = QString::fromUtf8(x.name());
                if (kind == QLatin1String("w:t")) text += QString::fromUtf8(x.text().get());
                if (kind == QLatin1String("w:tab")) text += QLatin1Char('\t');
                if (kind == QLatin1String("w:br")) text += QLatin1Char('\n');
            }
            // A run with no text still shows as «» with its formatting; this is how the emptied
            // runs of a grown row appear.
            out += QStringLiteral("«%1»").arg(text) + properties(c.child("w:rPr"));
        } else if (name == QLatin1String("w:bookmarkStart")) {
            out += QStringLiteral("⟨%1⟩").arg(QString::fromUtf8(c.attribute("w:name").value()));
        } else if (c.type() == pugi::node_element && name != QLatin1String("w:pPr")) {
            out += inlineContent(c);
        }
    }
    return out;
}

// Declared ahead because table cells hold blocks and blocks hold tables.
QString blocks(pugi::xml_node parent, const QString& separator);

// Each w:tr becomes its cells joined by " | ", and rows are joined by " / " inside brackets. A
// bookmark that sits in the row before its cells is put in front of the row as ⟨name⟩. Row and
// table properties are ignored.
QString table(pugi::xml_node tbl) {
    QStringList rows;
    for (pugi::xml_node tr : tbl.children("w:tr")) {
        QString row;
        QStringList cells;
        for (pugi::xml_node c : tr.children()) {
            if (QLatin1String(c.name()) == QLatin1String("w:bookmarkStart"))
                row += QStringLiteral("⟨%1⟩").arg(QString::fromUtf8(c.attribute("w:name").value()));
            // A cell's paragraphs and nested tables are joined by " ¶ ", so a cell holding a table
            // and then an empty paragraph ends in " ¶ " with nothing after it.
            if (QLatin1String(c.name()) == QLatin1String("w:tc")) cells << blocks(c, QStringLiteral(" ¶ "));
        }
        rows << row + cells.join(QStringLiteral(" | "));
    }
    return QLatin1Char('[') + rows.join(QStringLiteral(" / ")) + QLatin1Char(']');
}

// Only direct children count: each paragraph, table and bookmark between blocks becomes one entry,
// and everything else (w:sectPr, for one) is dropped. An empty w:p is an empty entry, which is why
// expected bodies ending in <w:p/> end in "\n".
QString blocks(pugi::xml_node parent, const QString& separator) {
    QStringList out;
    for (pugi::xml_node c : parent.children()) {
        const QString name = QString::fromUtf8(c.name());
        if (name == QLatin1String("w:p"))
            out << inlineContent(c);
        else if (name == QLatin1String("w:tbl"))
            out << table(c);
        else if (name == QLatin1String("w:bookmarkStart"))
            out << QStringLiteral("⟨%1⟩").arg(QString::fromUtf8(c.attribute("w:name").value()));
    }
    return out.join(separator);
}

// A parsed part, with ok telling whether pugixml accepted the bytes. pugixml matches the prefixed
// names literally, so body() and bookmark() find nodes only while the part uses the w prefix, as
// documentXml writes it.
struct Xml {
    pugi::xml_document doc;
    bool ok = false;
    explicit Xml(const QByteArray& bytes) {
        ok = bool(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }
    pugi::xml_node body() const { return doc.child("w:document").child("w:body"); }
    // Returns the first w:bookmarkStart with that name anywhere in the part, in document order, or
    // a null node when there is none; ancestor passes a null node through unchanged.
    pugi::xml_node bookmark(const char* name) const {
        return doc.find_node([name](pugi::xml_node n) {
            return QLatin1String(n.name()) == QLatin1String("w:bookmarkStart") &&
                   QLatin1String(n.attribute("w:name").value()) == QLatin1String(name);
        });
    }
};

// Starts with node itself, so a node already named name is returned. Climbing past the document
// node gives a null node, which tests as false in QVERIFY.
pugi::xml_node ancestor(pugi::xml_node node, const char* name) {
    while (node && QLatin1String(node.name()) != QLatin1String(name)) node = node.parent();
    return node;
}

// Concatenates every w:t below the node in document order, across runs, paragraphs and nested
// tables, with no separators; tabs and breaks add nothing. Tests also call it on whole rows and on
// a paragraph.
QString cellText(pugi::xml_node tc) {
    QString text;
    for (pugi::xpath_node t : tc.select_nodes(".//w:t")) text += QString::fromUtf8(t.node().text().get());
    return text;
}

// What a report writes: device number, the four input types, `events` event rows (every
// third flag set) and a few label/value rows in each two-column table.
const QStringList kInputTypes{QStringLiteral("СТОП1"), QStringLiteral("СТОП2"), QStringLiteral("  ГАО"),
                              QStringLiteral("  НЕТ")};
QString eventTime(int r) {
    return QStringLiteral("%1.03.11  14:%2:09:3")
        .arg(r % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(r % 60, 2, 10, QLatin1Char('0'));
}
// True for every third sum: row 1 sets columns 2, 5, 8 and 11, since 3, 6, 9 and 12 divide by 3.
bool flagSet(int r, int column) { return (r + column) % 3 == 0; }
// Rows for the table at tab2. Entries after the first are all typed into the second cell, so the
// second row's value cell reads "ДА/НЕТ"; the first row types empty text there.
const QList<QStringList> kConfigRows{
    {QStringLiteral("Запись в протокол при включенном/отключенном двигателе:"), QString()},
    {QStringLiteral("    -  Контакт 1"), QStringLiteral("ДА/"), QStringLiteral("НЕТ")},
    {QStringLiteral("Напряжение нормы, В"), QStringLiteral("205")},
};
// Rows for the table at tab3; the reader test finds the fourth row's "255" at row index 4, because
// the header is row 0.
const QList<QStringList> kRecordRows{
    {QStringLiteral("Начало учета (дата/время):"), QStringLiteral("05.03.11 14:07")},
    {QStringLiteral("Моточасы электродвигателя (ч:м:с):"), QStringLiteral("00099:59:59")},
    {QStringLiteral("Количество включений электродвигателя:"), QStringLiteral("65535")},
    {QStringLiteral("Количество самозапусков:"), QStringLiteral("255")},
};

// Types the label, moves one cell right, and types every remaining entry into that cell. It moves
// right again only between rows, so no empty row is left after the last one. In a two-column
// table, the move after the value cell enters the next row, which is added as a copy when the last
// row is full.
void typeRows(Document& doc, const QList<QStringList>& rows) {
    for (int i = 0; i < rows.size(); ++i) {
        doc.typeText(rows[i][0]);
        doc.moveRight();
        for (int k = 1; k < rows[i].size(); ++k) doc.typeText(rows[i][k]);
        if (i + 1 < rows.size()) doc.moveRight();
    }
}

// Types the number at num and an input type at each of vk1–vk4. Then, from tprot, it types one row
// per event: the time, ten flag cells (columns 2–11, holding the mark or empty text) and 200 + r
// in column 12. The move past column 12 happens only before another event, which is why 40 events
// leave the header plus 40 rows.
void fillReport(Document& doc, int events) {
    doc.goToBookmark(QStringLiteral("num"));
    // The spaces are part of the value: the paragraph holding num must read "Заводской № 1234 "
    // afterwards.
    doc.typeText(QStringLiteral(" 1234 "));
    for (int k = 1; k <= 4; ++k) {
        doc.goToBookmark(QStringLiteral("vk%1").arg(k));
        doc.typeText(kInputTypes[k - 1]);
    }
    doc.goToBookmark(QStringLiteral("tprot"));
    for (int r = 1; r <= events; ++r) {
        doc.typeText(eventTime(r));
        for (int c = 2; c <= 11; ++c) {
            doc.moveRight();
            // For a clear flag, empty text is typed, and the saved cell's text must still be
            // empty.
            doc.typeText(flagSet(r, c) ? QStringLiteral("ь") : QString());
        }
        doc.moveRight();
        doc.typeText(QString::number(200 + r));
        if (r < events) doc.moveRight();
    }
    doc.goToBookmark(QStringLiteral("tab2"));
    typeRows(doc, kConfigRows);
    doc.goToBookmark(QStringLiteral("tab3"));
    typeRows(doc, kRecordRows);
}

// A python3 that can import python-docx: the one on the path, else the system's.
QString pythonWithDocx() {
    // Computed on the first call only and kept in the static. Each candidate is kept only if
    // "import docx" finishes within 60 s with a normal exit and code 0. An empty result makes the
    // caller skip.
    static const QString found = [] {
        for (const QString& python :
             {QStandardPaths::findExecutable(QStringLiteral("python3")),
              QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")})}) {
            if (python.isEmpty()) continue;
            QProcess probe;
            probe.start(python, {QStringLiteral("-c"), QStringLiteral("import docx")});
            if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

}  // namespace

// The slots share dir_, one temporary folder that lives as long as the test object. typing and
// editingErrors reuse fixed file names, so each data row overwrites the previous row's files.
class TestWordproc : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void grownRowKeepsCellAndParagraphProperties();
    void editingErrors_data();
    void editingErrors();
    void openFailures_data();
    void openFailures();
    void saveFailures_data();
    void saveFailures();
    void templateHoldsTheReportShape();
    void filledTemplate();
    void savingKeepsEveryOtherPart();
    void independentReaderSeesTheReport();

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
};

// Each row is a body, a script for run, and the body expected after saving, in the compact form
// blocks prints. The rows cover which neighbour's formatting typed text takes, what typing does to
// control characters, and how ">" walks and grows tables.
void TestWordproc::typing_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("expected");

    // An empty bookmark named x that marks where typing starts.
    const QString mark = QStringLiteral(R"(<w:bookmarkStart w:id="0" w:name="x"/><w:bookmarkEnd w:id="0"/>)");
    QTest::newRow("in a paragraph, after a run: its formatting")
        << QStringLiteral(R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Заводской №</w:t></w:r>)") + mark +
               QStringLiteral("</w:p>")
        << QStringList{QStringLiteral("@x"), QStringLiteral(" 1234 ")}
        << QStringLiteral("«Заводской №»{b}⟨x⟩« 1234 »{b}");
    QTest::newRow("at a paragraph's start: the formatting of the run after")
        << QStringLiteral(R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr>)") + mark +
               QStringLiteral(R"(<w:r><w:rPr><w:i/></w:rPr><w:t>хвост</w:t></w:r></w:p>)")
        << QStringList{QStringLiteral("@x"), QStringLiteral("А")} << QStringLiteral("⟨x⟩«А»{i}«хвост»{i}");
    // The paragraph mark's run properties hold a w:ins revision and fonts. The typed run keeps the
    // fonts but not w:ins, so properties shows rFonts=Wingdings taken from w:ascii. The pStyle is
    // not shown because w:pPr is skipped.
    QTest::newRow("empty paragraph: the paragraph mark's formatting, without its revision marks")
        << QStringLiteral(
               R"(<w:p><w:pPr><w:pStyle w:val="F"/><w:rPr><w:ins w:id="9" w:author="a"/>)"
               R"(<w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:cs="Wingdings"/></w:rPr></w:pPr>)") +
               mark + QStringLiteral("</w:p>")
        << QStringList{QStringLiteral("@x"), QStringLiteral("ь")}
        << QStringLiteral("⟨x⟩«ь»{rFonts=Wingdings}");
    // The typed run copies the run before the bookmark ({b,i}), not the one after ({u=single});
    // w:proofErr adds nothing to the expected string.
    QTest::newRow("between runs split by the template")
        << QStringLiteral(
               R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Зав</w:t></w:r><w:proofErr w:type="spellStart"/>)"
               R"(<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>одской</w:t></w:r>)") +
               mark + QStringLiteral(R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t>№</w:t></w:r></w:p>)")
        << QStringList{QStringLiteral("@x"), QStringLiteral("+")}
        << QStringLiteral("«Зав»{b}«одской»{b,i}⟨x⟩«+»{b,i}«№»{u=single}");
    // Each non-empty string becomes its own run in typing order, and the empty step adds none:
    // four steps give three runs, «a», «б» and «  c», with the leading spaces kept.
    QTest::newRow("texts typed one after another keep their order")
        << QStringLiteral("<w:p><w:r><w:t>[</w:t></w:r>") + mark +
               QStringLiteral("<w:r><w:t>]</w:t></w:r></w:p>")
        << QStringList{QStringLiteral("@x"), QStringLiteral("a"), QString(), QStringLiteral("б"),
                       QStringLiteral("  c")}
        << QStringLiteral("«[»⟨x⟩«a»«б»«  c»«]»");
    // "\r\n" becomes one line break (w:br, shown as \n), the tab becomes w:tab, \x01 is dropped,
    // and <&> survive as text through XML escaping.
    QTest::newRow("tab and line break; other control characters dropped")
        << QStringLiteral("<w:p>") + mark + QStringLiteral("</w:p>")
        << QStringList{QStringLiteral("@x"), QStringLiteral("a\tb\r\nc\x01<&>")}
        << QStringLiteral("⟨x⟩«a\tb\nc<&>»");
    // Without a bookmark, the text goes before the first run of the first paragraph; the trailing
    // <w:p/> gives the final "\n".
    QTest::newRow("no bookmark: the start of the document")
        << QStringLiteral(R"(<w:p><w:r><w:t>текст</w:t></w:r></w:p><w:p/>)")
        << QStringList{QStringLiteral("Начало: ")} << QStringLiteral("«Начало: »«текст»\n");
    // Text typed at a bookmark between blocks goes into the next paragraph and takes its mark's
    // {i}. The bookmark stays a block of its own, hence the "\n" after ⟨x⟩.
    QTest::newRow("bookmark between blocks: the paragraph that follows")
        << mark + QStringLiteral(R"(<w:p><w:pPr><w:rPr><w:i/></w:rPr></w:pPr></w:p>)")
        << QStringList{QStringLiteral("@x"), QStringLiteral("А")} << QStringLiteral("⟨x⟩\n«А»{i}");

    const QString header = QStringLiteral(
        "<w:tr><w:tc><w:p><w:r><w:t>H1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>H2</w:t></w:r></w:p></"
        "w:tc></w:tr>");
    // The table has a header and two rows of two cells, with x in the first cell of the middle
    // row. The three ">" steps go to B's cell, wrap to the last row's first cell, then reach its
    // second cell.
    QTest::newRow("table cell: along the row, then the next row's first cell")
        << QStringLiteral("<w:tbl><w:tblPr/>") + header + QStringLiteral("<w:tr><w:tc><w:p>") + mark +
               QStringLiteral(
                   "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr>"
                   "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>")
        << QStringList{QStringLiteral("@x"), QStringLiteral("A"), QStringLiteral(">"), QStringLiteral("B"),
                       QStringLiteral(">"),  QStringLiteral("C"), QStringLiteral(">"), QStringLiteral("D")}
        << QStringLiteral("[«H1» | «H2» / ⟨x⟩«A» | «B» / «C» | «D»]\n");
    // After ь, ">" passes the last cell and appends a copy of the row as typed so far. The
    // bookmark is not copied. The runs A and "старое\t" become «»{b}«»{b}, and ь becomes
    // «»{rFonts=Wingdings}. C and D go in at each cell's start with the formatting of the run
    // after them.
    QTest::newRow("past the last cell: a copy of the last row, texts emptied, formatting kept")
        << QStringLiteral("<w:tbl><w:tblPr/><w:tr><w:tc><w:p>") + mark +
               QStringLiteral(
                   R"(<w:r><w:rPr><w:b/></w:rPr><w:t>старое</w:t><w:tab/></w:r></w:p></w:tc>)"
                   R"(<w:tc><w:p><w:pPr><w:rPr><w:rFonts w:ascii="Wingdings"/></w:rPr></w:pPr></w:p></w:tc>)"
                   R"(</w:tr></w:tbl><w:p/>)")
        << QStringList{QStringLiteral("@x"), QStringLiteral("A"), QStringLiteral(">"), QStringLiteral("ь"),
                       QStringLiteral(">"),  QStringLiteral("C"), QStringLiteral(">"), QStringLiteral("D")}
        << QStringLiteral(
               "[⟨x⟩«A»{b}«старое\t»{b} | «ь»{rFonts=Wingdings}"
               " / «C»{b}«»{b}«»{b} | «D»{rFonts=Wingdings}«»{rFonts=Wingdings}]\n");
    // A bookmark on the row itself (colFirst/colLast) puts the selection in the row's first cell,
    // so one ">" reaches the second cell; table prints the bookmark ahead of the row.
    QTest::newRow("bookmark on a row, before its cells")
        << QStringLiteral(
               R"(<w:tbl><w:tr><w:bookmarkStart w:id="0" w:name="x" w:colFirst="0" w:colLast="1"/>)"
               R"(<w:tc><w:p/></w:tc><w:tc><w:p><w:bookmarkEnd w:id="0"/></w:p></w:tc></w:tr></w:tbl>)")
        << QStringList{QStringLiteral("@x"), QStringLiteral(">"), QStringLiteral("B")}
        << QStringLiteral("[⟨x⟩ | «B»]");
    // ">" moves and grows within the inner table only: its new row holds «3» and the emptied
    // copies of 1 and 2. The outer cell's trailing empty paragraph gives " ¶ " with nothing after
    // it, hence the double space before "|". The outer "снаружи" cell is left unchanged.
    QTest::newRow("table in a cell: its own next cell and its own new row")
        << QStringLiteral("<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p>") + mark +
               QStringLiteral(
                   "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc>"
                   "<w:tc><w:p><w:r><w:t>снаружи</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
        << QStringList{QStringLiteral("@x"), QStringLiteral("1"), QStringLiteral(">"),
                       QStringLiteral("2"),  QStringLiteral(">"), QStringLiteral("3")}
        << QStringLiteral("[[⟨x⟩«1» | «2» / «3»«» | «»] ¶  | «снаружи»]");
}

// Saves under a new name and checks that saveAs makes it the document's file name. The saved
// ".doc" is still read as a zip package by partOf.
void TestWordproc::typing() {
    QFETCH(QString, body);
    QFETCH(QStringList, script);
    QFETCH(QString, expected);
    const QString source = path(QStringLiteral("typing.docx"));
    const QString saved = path(QStringLiteral("typed.doc"));
    writeFile(source, packageWithBody(body));

    Document doc = Document::open(source);
    run(doc, script);
    doc.saveAs(saved);
    QCOMPARE(doc.fileName(), saved);
    doc.close();

    const Xml xml(partOf(saved, "word/document.xml"));
    QVERIFY(xml.ok);
    QCOMPARE(blocks(xml.body(), QStringLiteral("\n")), expected);
    // The saved file opens again.
    Document::open(saved).close();
}

// A one-row table with row, cell and paragraph properties and w14:paraId ids. Typing in both cells
// and then moving past the last one adds a second row. That row must print its trPr, each tcPr and
// each paragraph's pPr exactly as row 0 does, and must hold no text.
void TestWordproc::grownRowKeepsCellAndParagraphProperties() {
    const QString source = path(QStringLiteral("grow.docx"));
    writeFile(
        source,
        packageWithBody(QStringLiteral(
            R"(<w:tbl><w:tblPr/><w:tr w14:paraId="1A2B3C4D" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)"
            R"(<w:trPr><w:cantSplit/></w:trPr>)"
            R"(<w:tc><w:tcPr><w:tcW w:w="2494" w:type="dxa"/><w:shd w:val="clear" w:fill="D9D9D9"/></w:tcPr>)"
            R"(<w:p w14:paraId="0F0F0F0F"><w:pPr><w:pStyle w:val="TableText"/><w:jc w:val="center"/></w:pPr>)"
            R"(<w:bookmarkStart w:id="5" w:name="tprot"/><w:bookmarkEnd w:id="5"/></w:p></w:tc>)"
            R"(<w:tc><w:tcPr><w:tcW w:w="1109" w:type="dxa"/></w:tcPr>)"
            R"(<w:p><w:pPr><w:pStyle w:val="TableFlag"/><w:rPr><w:rFonts w:ascii="Wingdings"/></w:rPr></w:pPr></w:p></w:tc>)"
            R"(</w:tr></w:tbl><w:p/>)")));
    Document doc = Document::open(source);
    run(doc, {QStringLiteral("@tprot"), QStringLiteral("05.03.11  14:07:09:3"), QStringLiteral(">"),
              QStringLiteral("ь"), QStringLiteral(">")});
    doc.saveAs(path(QStringLiteral("grown.doc")));

    const Xml xml(partOf(path(QStringLiteral("grown.doc")), "word/document.xml"));
    QVERIFY(xml.ok);
    const auto rows = xml.body().child("w:tbl").children("w:tr");
    const std::vector<pugi::xml_node> tr(rows.begin(), rows.end());
    QCOMPARE(tr.size(), size_t(2));
    // Prints a node without indentation, so properties compare as exact XML strings.
    auto text = [](pugi::xml_node n) {
        std::ostringstream s;
        n.print(s, "", pugi::format_raw);
        return QString::fromStdString(s.str());
    };
    QCOMPARE(text(tr[1].child("w:trPr")), text(tr[0].child("w:trPr")));
    const auto cells0 = tr[0].children("w:tc");
    const auto cells1 = tr[1].children("w:tc");
    // Row 0 also has two cells in the body above, so the paired walk below stays within cells1.
    QCOMPARE(std::distance(cells1.begin(), cells1.end()), 2);
    for (auto a = cells0.begin(), b = cells1.begin(); a != cells0.end(); ++a, ++b) {
        QCOMPARE(text(b->child("w:tcPr")), text(a->child("w:tcPr")));
        QCOMPARE(text(b->child("w:p").child("w:pPr")), text(a->child("w:p").child("w:pPr")));
        QCOMPARE(cellText(*b), QString());
    }
    // Ids that must stay unique are not copied: one bookmark "tprot", one of each paragraph id.
    QCOMPARE(xml.doc.select_nodes("//w:bookmarkStart").size(), size_t(1));
    // The XPath uses the w14 prefix as written; pugixml does not resolve namespaces.
    QCOMPARE(xml.doc.select_nodes("//*[@w14:paraId='0F0F0F0F']").size(), size_t(1));
    QCOMPARE(xml.doc.select_nodes("//*[@w14:paraId='1A2B3C4D']").size(), size_t(1));
}

// Each row is a script and a fragment the Error message must contain. The body holds a paragraph
// with x, then a one-cell table and an empty paragraph.
void TestWordproc::editingErrors_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("missing bookmark")
        << QStringList{QStringLiteral("@tprot")} << QStringLiteral("закладки «tprot»");
    // After typing at x the selection is in a plain paragraph, so ">" must fail.
    QTest::newRow("next cell outside a table")
        << QStringList{QStringLiteral("@x"), QStringLiteral("A"), QStringLiteral(">")}
        << QStringLiteral("не в таблице");
    // With no bookmark the selection starts in the first paragraph, which is outside the table, so
    // ">" fails there as well.
    QTest::newRow("next cell at the start of the document")
        << QStringList{QStringLiteral(">")} << QStringLiteral("не в таблице");
}

// The message must also name the file in native separators, e.g. with backslashes on Windows.
void TestWordproc::editingErrors() {
    QFETCH(QStringList, script);
    QFETCH(QString, fragment);
    const QString source = path(QStringLiteral("errors.docx"));
    writeFile(source, packageWithBody(QStringLiteral(
                          R"(<w:p><w:bookmarkStart w:id="0" w:name="x"/><w:bookmarkEnd w:id="0"/></w:p>)"
                          R"(<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>)")));
    Document doc = Document::open(source);
    const QString message = errorOf([&] { run(doc, script); });
    QVERIFY2(message.contains(fragment), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(source)), qPrintable(message));
}

void TestWordproc::openFailures_data() {
    // The content column is written to the file as is, except for two marker values, so empty
    // content still makes an empty file.
    QTest::addColumn<QByteArray>("content");  // "-": no file, "/": a folder
    QTest::addColumn<QString>("fragment");

    QByteArray damaged = packageWithBody(QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>")
                                             .arg(QStringLiteral("Протокол событий ").repeated(50)));
    // The first occurrence of the name is in the part's local zip header. The two bytes before it
    // give the extra-field length, little-endian, so name + 17 + extra skips the 17-character name
    // and the extra field to the part's data. Bytes 10–19 of that data are then XOR-ed with a
    // fixed mask.
    const qsizetype name = damaged.indexOf("word/document.xml");
    const int extra = uchar(damaged[name - 2]) | uchar(damaged[name - 1]) << 8;
    for (int i = 10; i < 20; ++i)
        damaged[name + 17 + extra + i] = char(damaged[name + 17 + extra + i] ^ 0x5A);

    QTest::newRow("missing file") << QByteArray("-") << QStringLiteral("Не найден файл документа");
    QTest::newRow("a folder") << QByteArray("/") << QStringLiteral("это папка");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("файл пуст");
    QTest::newRow("not a zip") << QByteArray("{\\rtf1 Протокол}")
                               << QStringLiteral("не является zip-пакетом");
    QTest::newRow("damaged package") << damaged << QStringLiteral("zip-пакет документа повреждён");
    // A package with no word/document.xml; the message must quote the missing part's name.
    QTest::newRow("no document part")
        << packageOf({{"[Content_Types].xml", kContentTypes}, {"xl/workbook.xml", "<workbook/>"}})
        << QStringLiteral("нет текста документа (части word/document.xml)");
    // The w:p is never closed, so the part does not parse.
    QTest::newRow("document part that does not parse")
        << packageOf({{"word/document.xml", "<w:document xmlns:w=\"x\"><w:body><w:p></w:body>"}})
        << QStringLiteral("Текст документа");
    // Well-formed XML, but without a w:document root.
    QTest::newRow("document part that is not WordprocessingML")
        << packageOf({{"word/document.xml", "<html><body/></html>"}}) << QStringLiteral("WordprocessingML");
}

void TestWordproc::openFailures() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fragment);
    // Named after the data tag with spaces turned into dashes, e.g. "broken-missing-file.doc", so
    // each row gets its own path in dir_.
    const QString file = path(QStringLiteral("broken-%1.doc")
                                  .arg(QTest::currentDataTag())
                                  .replace(QLatin1Char(' '), QLatin1Char('-')));
    if (content == "/")
        QVERIFY(QDir().mkpath(file));
    else if (content != "-")
        writeFile(file, content);

    const QString message = errorOf([&] { Document::open(file); });
    QVERIFY2(message.contains(fragment), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
}

// Each target is one that writing cannot reach: a folder that does not exist, a path through a
// plain file, or an existing folder.
void TestWordproc::saveFailures_data() {
    QTest::addColumn<QString>("target");  // relative to a fresh folder
    QTest::newRow("folder missing") << QStringLiteral("missing/report.doc");
    QTest::newRow("folder is a file") << QStringLiteral("plain.txt/report.doc");
    QTest::newRow("target is a folder") << QStringLiteral("sub");
}

void TestWordproc::saveFailures() {
    QFETCH(QString, target);
    // A fresh folder for each row, unlike dir_, so the listings hold only this row's entries.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeFile(folder.filePath(QStringLiteral("plain.txt")), "text");
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // Hidden entries are included, so a file left behind by the failed save would change the
    // listing.
    const QStringList before =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const QString source = path(QStringLiteral("save.docx"));
    writeFile(source, packageWithBody(QStringLiteral("<w:p/>")));
    Document doc = Document::open(source);
    doc.typeText(QStringLiteral("текст"));
    const QString file = folder.filePath(target);
    const QString message = errorOf([&] { doc.saveAs(file); });
    QVERIFY2(message.contains(QStringLiteral("Не удалось записать файл")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY(!QFileInfo(file).isFile());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(QDir(folder.filePath(QStringLiteral("sub")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // The document is still whole and keeps its name.
    QCOMPARE(doc.fileName(), source);
    // After the failure, saving elsewhere must still work.
    doc.saveAs(path(QStringLiteral("after-failure.doc")));
}

// goToBookmark throws when a name is missing, so all eight bookmarks must exist before the XML
// checks run. num must lie outside any cell and vk1–vk4 inside cells. The tables at tprot, tab2
// and tab3 must each end in an empty row whose first cell holds the bookmark.
void TestWordproc::templateHoldsTheReportShape() {
    QVERIFY2(QFileInfo::exists(kTemplate), qPrintable(kTemplate));
    const QStringList names{QStringLiteral("num"),  QStringLiteral("vk1"), QStringLiteral("vk2"),
                            QStringLiteral("vk3"),  QStringLiteral("vk4"), QStringLiteral("tprot"),
                            QStringLiteral("tab2"), QStringLiteral("tab3")};
    Document doc = Document::open(kTemplate);
    for (const QString& name : names) doc.goToBookmark(name);
    doc.close();

    const Xml xml(partOf(kTemplate, "word/document.xml"));
    QVERIFY(xml.ok);
    QVERIFY(!ancestor(xml.bookmark("num"), "w:tc"));
    for (const char* name : {"vk1", "vk2", "vk3", "vk4"})
        QVERIFY2(ancestor(xml.bookmark(name), "w:tc"), name);

    // The event table: a header row of 12 repeated on every page, one empty data row of 12
    // whose first cell holds "tprot" and whose flag cells set the symbol font.
    const pugi::xml_node dataRow = ancestor(xml.bookmark("tprot"), "w:tr");
    QVERIFY(dataRow);
    // The bookmark must be in the row's first cell, because fillReport types the time there first.
    QCOMPARE(ancestor(xml.bookmark("tprot"), "w:tc"), dataRow.child("w:tc"));
    // With no row after it, the ">" that ends each event grows the table instead of entering an
    // existing row.
    QVERIFY(!dataRow.next_sibling("w:tr"));
    const pugi::xml_node headerRow = dataRow.previous_sibling("w:tr");
    // The header row must be marked to repeat on every page (w:tblHeader).
    QVERIFY(headerRow.child("w:trPr").child("w:tblHeader"));
    QStringList heads;
    for (pugi::xml_node tc : headerRow.children("w:tc")) heads << cellText(tc);
    QCOMPARE(heads,
             QString::fromUtf8("Дата/Время|ТИРМА|Самоз.|КО1|КО2|КО3|КО4|Двиг.|Разр.|Uнорм.|Uкрит.|U, В")
                 .split(QLatin1Char('|')));
    // Columns 2–11 must name Wingdings in the ascii, hAnsi and cs slots of the paragraph mark, and
    // columns 1 and 12 must name no font; a mark typed into an empty cell takes the mark's font,
    // as the empty-paragraph row of typing_data shows.
    int column = 0;
    for (pugi::xml_node tc : dataRow.children("w:tc")) {
        ++column;
        QCOMPARE(cellText(tc), QString());
        const pugi::xml_node fonts = tc.child("w:p").child("w:pPr").child("w:rPr").child("w:rFonts");
        const bool flag = column >= 2 && column <= 11;
        for (const char* which : {"w:ascii", "w:hAnsi", "w:cs"})
            QCOMPARE(QString::fromUtf8(fonts.attribute(which).value()),
                     flag ? QStringLiteral("Wingdings") : QString());
    }
    QCOMPARE(column, 12);

    for (const char* name : {"tab2", "tab3"}) {
        const pugi::xml_node row = ancestor(xml.bookmark(name), "w:tr");
        QVERIFY2(row, name);
        QCOMPARE(ancestor(xml.bookmark(name), "w:tc"), row.child("w:tc"));
        // tab2 and tab3 tables have two columns, which is what typeRows assumes.
        QCOMPARE(row.select_nodes("w:tc").size(), size_t(2));
        QVERIFY(!row.next_sibling("w:tr"));
        QCOMPARE(cellText(row), QString());
    }
}

// Forty events grow the event table well past its one template row; the saved body is then checked
// cell by cell.
void TestWordproc::filledTemplate() {
    const QString saved = path(QStringLiteral("filled.doc"));
    Document doc = Document::open(kTemplate);
    fillReport(doc, 40);
    doc.saveAs(saved);
    doc.close();

    const Xml xml(partOf(saved, "word/document.xml"));
    QVERIFY(xml.ok);
    QCOMPARE(cellText(xml.bookmark("num").parent()), QStringLiteral("Заводской № 1234 "));
    const pugi::xml_node table = ancestor(xml.bookmark("tprot"), "w:tbl");
    const auto rows = table.select_nodes("w:tr");
    QCOMPARE(rows.size(), size_t(41));  // the header and 40 events, no empty row after them
    // Row r, counting from 1 after the header, must hold event r: its time, each flag, and 200 + r
    // in column 12.
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto cells = rows[r].node().select_nodes("w:tc");
        QCOMPARE(cells.size(), size_t(12));
        QCOMPARE(cellText(cells[0].node()), eventTime(int(r)));
        for (int c = 2; c <= 11; ++c) {
            const pugi::xml_node cell = cells[size_t(c - 1)].node();
            QCOMPARE(cellText(cell), flagSet(int(r), c) ? QStringLiteral("ь") : QString());
            // The mark is in the symbol font however the cell came about.
            for (pugi::xpath_node run : cell.select_nodes(".//w:r[w:t!='']"))
                QCOMPARE(QString::fromUtf8(
                             run.node().child("w:rPr").child("w:rFonts").attribute("w:ascii").value()),
                         QStringLiteral("Wingdings"));
        }
        QCOMPARE(cellText(cells[11].node()), QString::number(200 + int(r)));
    }
    // Only one bookmark of each name in the grown document.
    QCOMPARE(xml.doc.select_nodes("//w:bookmarkStart[@w:name='tprot']").size(), size_t(1));
    // Eight, as in the template: growing the tables copies no bookmark.
    QCOMPARE(xml.doc.select_nodes("//w:bookmarkStart").size(), size_t(8));
    const auto tab2 = ancestor(xml.bookmark("tab2"), "w:tbl").select_nodes("w:tr");
    // The header plus one row per config row. tab2[2] is the second config row, whose value cell
    // holds both typed entries.
    QCOMPARE(tab2.size(), size_t(1 + kConfigRows.size()));
    QCOMPARE(cellText(tab2[2].node().select_nodes("w:tc")[1].node()), QStringLiteral("ДА/НЕТ"));
}

// Saves the template to a working copy, fills it, then saves under a chosen name. The template's
// bytes must not change. Each saved package must have the same parts in the same order, and every
// part except word/document.xml must be byte-equal to the template's.
void TestWordproc::savingKeepsEveryOtherPart() {
    const QByteArray templateBytes = readFile(kTemplate);
    const QString working = path(QStringLiteral("temp.doc"));
    // A name with Cyrillic letters and №.
    const QString chosen = path(QStringLiteral("ТИРМА_№1234_0503_11.doc"));

    Document doc = Document::open(kTemplate);
    QCOMPARE(doc.fileName(), kTemplate);
    doc.saveAs(working);
    // Each saveAs makes its target the document's name, so the filling below goes to the working
    // copy's document.
    QCOMPARE(doc.fileName(), working);
    fillReport(doc, 3);
    doc.saveAs(chosen);
    QCOMPARE(doc.fileName(), chosen);
    doc.close();

    QCOMPARE(readFile(kTemplate), templateBytes);
    const std::vector<PackagePart> original = wordproc::readPackage(templateBytes, kTemplate);
    for (const QString& file : {working, chosen}) {
        const std::vector<PackagePart> parts = wordproc::readPackage(readFile(file), file);
        QCOMPARE(parts.size(), original.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            QCOMPARE(parts[i].name, original[i].name);
            if (parts[i].name != "word/document.xml") QCOMPARE(parts[i].data, original[i].data);
        }
    }
    // The working copy was saved before the filling, the chosen file after it.
    QVERIFY(!QString::fromUtf8(partOf(working, "word/document.xml")).contains(QStringLiteral("1234")));
    QVERIFY(QString::fromUtf8(partOf(chosen, "word/document.xml")).contains(QStringLiteral(" 1234 ")));
}

void TestWordproc::independentReaderSeesTheReport() {
    const QString python = pythonWithDocx();
    // The reader test is skipped instead of failed when python-docx is missing.
    if (python.isEmpty()) QSKIP("python3 with python-docx is not installed");
    const QString saved = path(QStringLiteral("for-python.doc"));
    Document doc = Document::open(kTemplate);
    fillReport(doc, 3);
    doc.saveAs(saved);
    doc.close();

    QProcess dump;
    // The script prints a JSON object: "bookmarks" maps each name to the text at it, and "tables"
    // lists each table as rows of cell texts.
    dump.start(python, {kDocxDump, saved});
    QVERIFY(dump.waitForFinished(60000));
    // On a non-zero exit, the script's stderr becomes the failure message.
    QVERIFY2(dump.exitCode() == 0, dump.readAllStandardError().constData());
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(dump.readAllStandardOutput(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    const QJsonObject marks = json.value(QStringLiteral("bookmarks")).toObject();
    QCOMPARE(marks.size(), 8);
    QCOMPARE(marks.value(QStringLiteral("num")).toString(), QStringLiteral("Заводской № 1234 "));
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(marks.value(QStringLiteral("vk%1").arg(k)).toString(), kInputTypes[k - 1]);
    // tprot sits in the first event's time cell, so its text is eventTime(1).
    QCOMPARE(marks.value(QStringLiteral("tprot")).toString(), eventTime(1));
    QCOMPARE(marks.value(QStringLiteral("tab2")).toString(), kConfigRows[0][0]);
    QCOMPARE(marks.value(QStringLiteral("tab3")).toString(), kRecordRows[0][0]);

    // The tables as the reader sees them: rows of cell texts, with the template's header rows.
    QStringList events;
    // Only the table whose first cell reads "Дата/Время", i.e. the event table, is collected,
    // header row included.
    for (const QJsonValue& table : json.value(QStringLiteral("tables")).toArray()) {
        const QJsonArray rows = table.toArray();
        if (rows.first().toArray().first().toString() != QStringLiteral("Дата/Время")) continue;
        for (const QJsonValue& row : rows) {
            QStringList cells;
            for (const QJsonValue& c : row.toArray()) cells << c.toString();
            events << cells.join(QLatin1Char('|'));
        }
    }
    QStringList expected{
        QString::fromUtf8("Дата/Время|ТИРМА|Самоз.|КО1|КО2|КО3|КО4|Двиг.|Разр.|Uнорм.|Uкрит.|U, В")};
    for (int r = 1; r <= 3; ++r) {
        QStringList cells{eventTime(r)};
        for (int c = 2; c <= 11; ++c) cells << (flagSet(r, c) ? QStringLiteral("ь") : QString());
        cells << QString::number(200 + r);
        expected << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(events, expected);

    const QJsonArray tables = json.value(QStringLiteral("tables")).toArray();
    // Four tables, the last being tab3's: the header plus the four record rows, with row 4 holding
    // "255".
    QCOMPARE(tables.size(), 4);
    QCOMPARE(tables[3].toArray().size(), 1 + kRecordRows.size());
    QCOMPARE(tables[3].toArray()[4].toArray()[1].toString(), QStringLiteral("255"));

    // The reader refuses what is not a document.
    writeFile(path(QStringLiteral("not-a-document.doc")), "plain text");
    // The same QProcess is started again after the first run finished; a plain-text file must end
    // with a non-zero exit code.
    dump.start(python, {kDocxDump, path(QStringLiteral("not-a-document.doc"))});
    QVERIFY(dump.waitForFinished(60000));
    QVERIFY(dump.exitCode() != 0);
}

QTEST_GUILESS_MAIN(TestWordproc)
#include "tst_wordproc.moc"
