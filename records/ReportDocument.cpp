/*
 * Fills a word-processor document from a Report by jumping to named bookmarks and typing into the
 * tables there, cell by cell, moving right between cells. It also settles where and in what format
 * a chosen report name is written, and refuses any target that is the template itself.
 * fillDocument reports progress through an optional callback; writeReportDocument opens, fills and
 * saves in one call, turning any document error into a false result with its message.
 */
#include "ReportDocument.h"

#include <QDir>
#include <QFileInfo>

#include "device/EventProtocol.h"
#include "frameworks/wordproc/Document.h"

namespace records {

namespace {

// Types a two-column table row by row from the selection at its first cell; no move after
// the last value. `afterRow` runs after each row with its index.
void typeTable(wordproc::Document& doc, const QList<ReportRow>& rows, const std::function<void(int)>& afterRow = {}) {
    for (int i = 0; i < rows.size(); ++i) {
        doc.typeText(rows[i].label);
        doc.moveRight();
        // A heading row leaves its value cell empty but still makes the move after it, so the rows
        // that follow stay aligned.
        if (!rows[i].heading) doc.typeText(rows[i].value);
        if (i + 1 < rows.size()) doc.moveRight();
        if (afterRow) afterRow(i);
    }
}

}  // namespace

void fillDocument(wordproc::Document& doc, const Report& r, const std::function<void(int)>& stepTo) {
    auto step = [&stepTo](int value) {
        if (stepTo) stepTo(value);
    };
    // The bookmarks num, vk1–vk4, tprot, tab2 and tab3 must exist in the template; the four input
    // types fill vk1..vk4 in order.
    doc.goToBookmark(QStringLiteral("num"));
    doc.typeText(QStringLiteral(" %1 ").arg(r.deviceNumber));
    for (int k = 1; k <= 4; ++k) {
        doc.goToBookmark(QStringLiteral("vk%1").arg(k));
        doc.typeText(r.inputTypes[std::size_t(k - 1)]);
    }

    doc.goToBookmark(QStringLiteral("tprot"));
    step(3);
    // Each event takes a date-time cell, one cell per flag, then the volts cell; no move follows
    // the last event's cell.
    for (int i = 0; i < r.events.size(); ++i) {
        const ReportEvent& e = r.events[i];
        doc.typeText(e.dateTime);
        for (bool set : e.flags) {
            doc.moveRight();
            doc.typeText(set ? QStringLiteral("ь") : QString());  // the template's symbol font draws a tick
        }
        doc.moveRight();
        doc.typeText(e.volts);
        if (i + 1 < r.events.size()) doc.moveRight();
    }

    step(5);
    doc.goToBookmark(QStringLiteral("tab2"));
    // With the label at index 10, step 6 fires after row 14; without it typesEnd stays -1 and step
    // 6 never fires; if the label repeats, the last match wins.
    int typesEnd = -1;  // the last of the four rows under the input types
    for (int i = 0; i < r.configuration.size(); ++i)
        if (r.configuration[i].label == QStringLiteral("Типы контактов отключения:")) typesEnd = i + 4;
    typeTable(doc, r.configuration, [&](int i) {
        if (i == typesEnd) step(6);
    });

    step(9);
    doc.goToBookmark(QStringLiteral("tab3"));
    typeTable(doc, r.operating);
}

ReportTarget reportTarget(QString chosen, const QString& filter) {
    const bool pdfPicked = filter == kPdfFilter;
    // With the PDF filter, "report.doc" and "report" both become "report.pdf"; the pdf flag comes
    // from the final name, so "x.pdf" counts as PDF under either filter.
    if (pdfPicked && !chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        if (chosen.endsWith(QStringLiteral(".doc"), Qt::CaseInsensitive)) chosen.chop(4);
        chosen += QStringLiteral(".pdf");
    }
    return {chosen, chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)};
}

QString templateRefusal(const QString& path, const QString& templatePath) {
    const QFileInfo file(path);
    // Comparing canonical paths catches a link or relative path to the template; a path that does
    // not exist yet is never refused.
    if (file.exists() && file.canonicalFilePath() == QFileInfo(templatePath).canonicalFilePath())
        return QStringLiteral("файл %1 — шаблон отчёта, его нельзя заменить.").arg(QDir::toNativeSeparators(path));
    return {};
}

bool writeReportDocument(const QString& templatePath, const Report& report, const QString& path, QString* error) {
    try {
        // The refusal is checked before the template is opened; the error pointer may be null, in
        // which case only false is returned.
        if (const QString refusal = templateRefusal(path, templatePath); !refusal.isEmpty())
            throw wordproc::Error(refusal);
        wordproc::Document doc = wordproc::Document::open(templatePath);
        fillDocument(doc, report);
        doc.saveAs(path);
        doc.close();
        return true;
    } catch (const wordproc::Error& e) {
        if (error) *error = e.message();
        return false;
    }
}

}  // namespace records
