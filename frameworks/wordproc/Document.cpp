#include "Document.h"

#include "Package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace wordproc {
namespace {

constexpr char kDocumentPart[] = "word/document.xml";

QString shown(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

// Tag and attribute names of WordprocessingML under the prefix the document's root element
// uses ("w" in everything Word, LibreOffice and python-docx write). The document is parsed
// without namespace processing, so names are compared as written.
struct Names {
    std::string document, body, p, pPr, r, rPr, t, tab, br, tbl, tr, tc, txbxContent;
    std::string bookmarkStart, name;
    // Marks that must not be duplicated when a row is copied (their w:id pairs them up).
    std::vector<std::string> rangeMarks;
    // Revision marks of a paragraph mark, which a run's properties may not carry.
    std::vector<std::string> markRevisions;
    std::string rPrChange;

    explicit Names(const std::string& prefix = "w") {
        auto q = [&prefix](const char* local) {
            return prefix.empty() ? std::string(local) : prefix + ':' + local;
        };
        document = q("document");
        body = q("body");
        p = q("p");
        pPr = q("pPr");
        r = q("r");
        rPr = q("rPr");
        t = q("t");
        tab = q("tab");
        br = q("br");
        tbl = q("tbl");
        tr = q("tr");
        tc = q("tc");
        txbxContent = q("txbxContent");
        bookmarkStart = q("bookmarkStart");
        name = q("name");
        for (const char* m :
             {"bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "permStart", "permEnd",
              "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd"})
            rangeMarks.push_back(q(m));
        for (const char* m : {"ins", "del", "moveFrom", "moveTo"}) markRevisions.push_back(q(m));
        rPrChange = q("rPrChange");
    }
};

bool is(pugi::xml_node node, const std::string& name) {
    return node.type() == pugi::node_element && name == node.name();
}

pugi::xml_node ancestorOrSelf(pugi::xml_node node, const std::string& name) {
    for (; node; node = node.parent())
        if (is(node, name)) return node;
    return {};
}

// Elements named `name` under `root` in document order, without looking inside the ones
// found: the cells of a row but not those of a table nested in a cell, the runs of a
// paragraph but not the paragraphs of a text box inside a run.
void collect(pugi::xml_node root, const std::string& name, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        if (is(child, name))
            out.push_back(child);
        else
            collect(child, name, out);
    }
}

std::vector<pugi::xml_node> collect(pugi::xml_node root, const std::string& name) {
    std::vector<pugi::xml_node> out;
    collect(root, name, out);
    return out;
}

void removeChildren(pugi::xml_node node, const std::vector<std::string>& names) {
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element &&
            std::find(names.begin(), names.end(), child.name()) != names.end())
            node.remove_child(child);
        child = next;
    }
}

struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

}  // namespace

struct Document::Impl {
    QString fileName;
    std::vector<PackagePart> parts;
    size_t documentPart = 0;
    pugi::xml_document xml;
    Names w;
    // The selection is a point between nodes: just after `after` among the children of
    // `parent`, or at the start of `parent` when `after` is null. Typing makes a run there.
    pugi::xml_node parent;
    pugi::xml_node after;

    QString where() const { return shown(fileName); }

    // The paragraph the point is in, or null when it lies between blocks (a bookmark at
    // the level of the body, a table row or a cell).
    pugi::xml_node paragraphOfPoint() const {
        for (pugi::xml_node node = parent; node; node = node.parent()) {
            if (is(node, w.p)) return node;
            if (is(node, w.tc) || is(node, w.body) || is(node, w.txbxContent)) return {};
        }
        return {};
    }

    // The first paragraph that begins after the point in document order, or null.
    pugi::xml_node paragraphAfterPoint() const {
        auto isParagraph = [this](pugi::xml_node n) { return is(n, w.p); };
        pugi::xml_node up = parent;
        pugi::xml_node node = after ? after.next_sibling() : parent.first_child();
        while (up) {
            for (; node; node = node.next_sibling()) {
                if (node.type() != pugi::node_element) continue;
                if (isParagraph(node)) return node;
                if (pugi::xml_node inner = node.find_node(isParagraph)) return inner;
            }
            node = up.next_sibling();
            up = up.parent();
        }
        return {};
    }

    void placeAtStart(pugi::xml_node paragraph) {
        parent = paragraph;
        after = paragraph.child(w.pPr.c_str());
    }

    // Moves a point that lies between blocks to the start of the paragraph that follows;
    // makes one there when none does. Returns the paragraph.
    pugi::xml_node enterParagraph() {
        if (pugi::xml_node paragraph = paragraphOfPoint()) return paragraph;
        pugi::xml_node paragraph = paragraphAfterPoint();
        if (!paragraph)
            paragraph =
                after ? parent.insert_child_after(w.p.c_str(), after) : parent.prepend_child(w.p.c_str());
        placeAtStart(paragraph);
        return paragraph;
    }

    // The run properties typed text takes: those of the run before `run` in its paragraph,
    // else of the run after it, else of the paragraph mark.
    void copyFormatting(pugi::xml_node paragraph, pugi::xml_node run) {
        const std::vector<pugi::xml_node> runs = collect(paragraph, w.r);
        const auto it = std::find(runs.begin(), runs.end(), run);
        pugi::xml_node beside;
        if (it != runs.begin())
            beside = *(it - 1);
        else if (it + 1 < runs.end())
            beside = *(it + 1);
        const pugi::xml_node properties =
            beside ? beside.child(w.rPr.c_str()) : paragraph.child(w.pPr.c_str()).child(w.rPr.c_str());
        if (!properties) return;
        pugi::xml_node copy = run.prepend_copy(properties);
        removeChildren(copy, {w.rPrChange});
        if (!beside) removeChildren(copy, w.markRevisions);
    }

    // A row copied from the last one, for a table that has to grow: its runs keep their
    // properties and lose their contents (texts emptied), and the marks and ids that must stay
    // unique in a document are dropped.
    void emptyRow(pugi::xml_node node) {
        for (pugi::xml_attribute a = node.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            const std::string name = a.name();
            if (name.ends_with(":paraId") || name.ends_with(":textId")) node.remove_attribute(a);
            a = next;
        }
        removeChildren(node, w.rangeMarks);
        const bool run = is(node, w.r);
        for (pugi::xml_node child = node.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (child.type() == pugi::node_element) {
                if (run && is(child, w.t)) {
                    while (child.first_child()) child.remove_child(child.first_child());
                } else if (run && !is(child, w.rPr)) {
                    node.remove_child(child);  // tabs, breaks, fields, pictures
                } else if (!run) {
                    emptyRow(child);
                }
            }
            child = next;
        }
    }

    // Appends an emptied copy of the table's last row and returns it.
    pugi::xml_node growTable(pugi::xml_node lastRow) {
        pugi::xml_node row = lastRow.parent().insert_copy_after(lastRow, lastRow);
        emptyRow(row);
        return row;
    }

    void insertText(pugi::xml_node run, const QString& text) {
        QString pending;
        auto flush = [&] {
            if (pending.isEmpty()) return;
            pugi::xml_node t = run.append_child(w.t.c_str());
            t.append_attribute("xml:space") = "preserve";
            t.text().set(pending.toUtf8().constData());
            pending.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c == u'\t') {
                flush();
                run.append_child(w.tab.c_str());
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
                flush();
                run.append_child(w.br.c_str());
            } else if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) {
                pending += QChar(c);  // other control characters cannot stand in XML
            }
        }
        flush();
    }
};

Document::Document(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw Error(QStringLiteral("Не найден файл документа «%1».").arg(shown(path)));
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удалось прочитать файл документа «%1»: %2.")
                        .arg(shown(path), info.isDir() ? QStringLiteral("это папка") : file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Не удалось прочитать файл документа «%1»: %2.")
                        .arg(shown(path), file.errorString()));

    auto d = std::make_unique<Impl>();
    d->fileName = path;
    d->parts = readPackage(bytes, path);
    const auto part = std::find_if(d->parts.begin(), d->parts.end(),
                                   [](const PackagePart& p) { return p.name == kDocumentPart; });
    if (part == d->parts.end())
        throw Error(QStringLiteral("В пакете «%1» нет текста документа (части %2): это не документ Word.")
                        .arg(shown(path), QLatin1String(kDocumentPart)));
    d->documentPart = size_t(part - d->parts.begin());

    // Whitespace-only text is kept: a w:t of one space is text, and the layout between
    // elements is written back as it was.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                             pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result parsed =
        d->xml.load_buffer(part->data.constData(), size_t(part->data.size()), options);
    if (!parsed)
        throw Error(
            QStringLiteral("Текст документа «%1» (%2) повреждён: %3 (байт %4).")
                .arg(shown(path), QLatin1String(kDocumentPart), QString::fromUtf8(parsed.description()))
                .arg(qlonglong(parsed.offset)));
    const pugi::xml_node root = d->xml.document_element();
    const std::string rootName = root.name();
    const auto colon = rootName.find(':');
    d->w = Names(colon == std::string::npos ? std::string() : rootName.substr(0, colon));
    const pugi::xml_node body = root.child(d->w.body.c_str());
    if (rootName != d->w.document || !body)
        throw Error(QStringLiteral("Текст документа «%1» (%2) не является документом WordprocessingML.")
                        .arg(shown(path), QLatin1String(kDocumentPart)));
    d->parent = body;
    return Document(std::move(d));
}

QString Document::fileName() const { return d ? d->fileName : QString(); }

void Document::saveAs(const QString& path) {
    if (!d) throw Error(QStringLiteral("Документ уже закрыт."));
    // The text is written back as UTF-8 whatever it was read in.
    if (pugi::xml_node declaration = d->xml.first_child();
        declaration.type() == pugi::node_declaration && declaration.attribute("encoding"))
        declaration.attribute("encoding") = "UTF-8";
    ByteWriter writer;
    d->xml.save(writer, "", pugi::format_raw, pugi::encoding_utf8);

    std::vector<PackagePart> parts = d->parts;
    parts[d->documentPart].data = std::move(writer.bytes);
    parts[d->documentPart].mtime = std::time(nullptr);
    writeFileAtomically(path, writePackage(parts, path));
    d->fileName = path;
}

void Document::goToBookmark(const QString& name) {
    if (!d) throw Error(QStringLiteral("Документ уже закрыт."));
    const std::string wanted = name.toStdString();
    const pugi::xml_node mark = d->xml.document_element().find_node([&](pugi::xml_node n) {
        return is(n, d->w.bookmarkStart) && wanted == n.attribute(d->w.name.c_str()).value();
    });
    if (!mark) throw Error(QStringLiteral("В документе «%1» нет закладки «%2».").arg(d->where(), name));
    d->parent = mark.parent();
    d->after = mark;
    if (!d->paragraphOfPoint()) {
        if (pugi::xml_node paragraph = d->paragraphAfterPoint()) d->placeAtStart(paragraph);
    }
}

void Document::typeText(const QString& text) {
    if (!d) throw Error(QStringLiteral("Документ уже закрыт."));
    if (text.isEmpty()) return;
    const pugi::xml_node paragraph = d->enterParagraph();
    pugi::xml_node run = d->after ? d->parent.insert_child_after(d->w.r.c_str(), d->after)
                                  : d->parent.prepend_child(d->w.r.c_str());
    d->insertText(run, text);
    if (!run.first_child()) {  // nothing that XML can carry
        d->parent.remove_child(run);
        return;
    }
    d->copyFormatting(paragraph, run);
    d->after = run;
}

void Document::moveRight() {
    if (!d) throw Error(QStringLiteral("Документ уже закрыт."));
    const pugi::xml_node cell = ancestorOrSelf(d->parent, d->w.tc);
    const pugi::xml_node row = cell ? ancestorOrSelf(cell.parent(), d->w.tr) : pugi::xml_node();
    const pugi::xml_node table = row ? ancestorOrSelf(row.parent(), d->w.tbl) : pugi::xml_node();
    if (!table)
        throw Error(QStringLiteral("В документе «%1» нельзя перейти к следующей ячейке: "
                                   "курсор стоит не в таблице.")
                        .arg(d->where()));

    pugi::xml_node next;
    const std::vector<pugi::xml_node> cells = collect(row, d->w.tc);
    if (auto it = std::find(cells.begin(), cells.end(), cell); it != cells.end() && it + 1 < cells.end())
        next = *(it + 1);
    if (!next) {
        const std::vector<pugi::xml_node> rows = collect(table, d->w.tr);
        // A row inside another row (no table between them) is not among the table's rows:
        // then there is no next row to look in.
        const auto at = std::find(rows.begin(), rows.end(), row);
        for (auto it = at == rows.end() ? at : at + 1; it < rows.end() && !next; ++it) {
            const std::vector<pugi::xml_node> nextCells = collect(*it, d->w.tc);
            if (!nextCells.empty()) next = nextCells.front();
        }
        if (!next) {
            const std::vector<pugi::xml_node> newCells = collect(d->growTable(rows.back()), d->w.tc);
            if (newCells.empty())
                throw Error(QStringLiteral("В документе «%1» нельзя добавить строку таблицы: "
                                           "в её последней строке нет ячеек.")
                                .arg(d->where()));
            next = newCells.front();
        }
    }

    pugi::xml_node paragraph = next.child(d->w.p.c_str());
    if (!paragraph) paragraph = next.find_node([this](pugi::xml_node n) { return is(n, d->w.p); });
    if (!paragraph) paragraph = next.append_child(d->w.p.c_str());
    d->placeAtStart(paragraph);
}

void Document::close() { d.reset(); }

}  // namespace wordproc
