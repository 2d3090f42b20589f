// A report template as the program would open it, filled the way the report fills it and
// saved. Every failure must be a wordproc::Error the report shows in a box; anything else
// (a crash, a sanitizer report, another exception) is a finding.
//
// An input that begins like a zip package ("PK\3\4") is the template file itself, so the
// package layer is fuzzed. Any other input is the text of word/document.xml put into the
// real template in place of its own, so the XML handling is fuzzed behind a valid package.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "frameworks/wordproc/Document.h"
#include "frameworks/wordproc/Package.h"

namespace {

struct Scratch {
    QTemporaryDir dir;
    std::vector<wordproc::PackagePart> templateParts;
    Scratch() {
        if (!dir.isValid()) std::abort();
        QFile file(QStringLiteral(TIRMA2_TEMPLATE_FILE));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz_template: cannot read %s\n", TIRMA2_TEMPLATE_FILE);
            std::abort();
        }
        templateParts = wordproc::readPackage(file.readAll(), file.fileName());
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

// Runs one step of the filling; a wordproc::Error is an answer, not a finding.
template <class Step>
bool attempt(Step step) {
    try {
        step();
        return true;
    } catch (const wordproc::Error& e) {
        if (e.message().isEmpty()) std::abort();
        return false;
    }
}

void fill(wordproc::Document& doc) {
    attempt([&] { doc.goToBookmark(QStringLiteral("num")); });
    attempt([&] { doc.typeText(QStringLiteral(" 600 ")); });
    // Two rows of the event table: the second one makes the table grow.
    if (attempt([&] { doc.goToBookmark(QStringLiteral("tprot")); })) {
        for (int cell = 0; cell < 26; ++cell) {
            attempt([&] { doc.typeText(cell % 13 == 0 ? QStringLiteral("05.03.11  14:07:09:3") : QStringLiteral("ь")); });
            if (!attempt([&] { doc.moveRight(); })) break;
        }
    }
    if (attempt([&] { doc.goToBookmark(QStringLiteral("tab3")); })) {
        for (int cell = 0; cell < 4; ++cell) {
            attempt([&] { doc.typeText(QStringLiteral("Моточасы\tэлектродвигателя\r\n(ч:м:с):")); });
            if (!attempt([&] { doc.moveRight(); })) break;
        }
    }
    // Text outside any table cannot move right.
    attempt([&] { doc.moveRight(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scratch& s = scratch();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString templatePath = s.path("prottirma2.doc");
    if (input.startsWith("PK\x03\x04")) {
        writeFile(templatePath, input);
    } else {
        std::vector<wordproc::PackagePart> parts = s.templateParts;
        for (wordproc::PackagePart& part : parts)
            if (part.name == "word/document.xml") part.data = input;
        writeFile(templatePath, wordproc::writePackage(parts, templatePath));
    }

    std::optional<wordproc::Document> doc;
    if (!attempt([&] { doc.emplace(wordproc::Document::open(templatePath)); })) return 0;
    fill(*doc);
    const QString saved = s.path("report.doc");
    const bool written = attempt([&] { doc->saveAs(saved); });
    doc->close();
    // What the report writes, it can open again.
    if (written && !attempt([&] { wordproc::Document::open(saved).close(); })) std::abort();
    return 0;
}
