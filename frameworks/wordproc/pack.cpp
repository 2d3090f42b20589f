// wordproc-pack: packs the XML parts of a document kept as text in the source tree into the
// zip package Word and LibreOffice open. Used by the build for the report template.
//
//   wordproc-pack OUTPUT FOLDER PART...
//
// Each PART is a path relative to FOLDER and becomes the entry of that name. The content
// types part goes first, as Office writes it; no folder entries are written. Every part is
// checked to be well-formed XML, so a slip in the template fails the build, not the report.
// Entries carry a fixed time, so the same parts give the same file.
#include "Package.h"

#include "Document.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT FOLDER PART...\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const std::time_t fixedTime = QDateTime(QDate(2011, 3, 5), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

    std::vector<wordproc::PackagePart> parts;
    for (int i = 3; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "wordproc-pack: %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
        wordproc::PackagePart part;
        part.name = name.toUtf8();
        part.data = file.readAll();
        part.mtime = fixedTime;
        pugi::xml_document xml;
        const pugi::xml_parse_result parsed =
            xml.load_buffer(part.data.constData(), size_t(part.data.size()));
        if (!parsed) {
            std::fprintf(stderr, "wordproc-pack: %s: byte %lld: %s\n", qPrintable(file.fileName()),
                         static_cast<long long>(parsed.offset), parsed.description());
            return 1;
        }
        parts.push_back(std::move(part));
    }
    std::stable_partition(parts.begin(), parts.end(),
                          [](const wordproc::PackagePart& p) { return p.name == "[Content_Types].xml"; });
    try {
        wordproc::writeFileAtomically(output, wordproc::writePackage(parts, output));
    } catch (const wordproc::Error& e) {
        std::fprintf(stderr, "wordproc-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
