#pragma once
// The report written from its document template, and what goes into it. No widgets: the
// page "Протокол" and the command line both write their reports through this (and
// ReportPdf.h for a PDF), so the two always say the same.
//
//   fillDocument()   the template's bookmarks and tables filled with a report
//   reportTarget()   the file and format a chosen name (and the picked file type) stand for
//   writeReportDocument()  the whole document: template, filled, saved
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

#include "device/Report.h"

namespace wordproc {
class Document;
}  // namespace wordproc

namespace records {

// The file types of the report's save dialog.
inline const QString kDocumentFilter = QStringLiteral("Документ Word (*.doc)");
inline const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");


// Fills the template's bookmarks and tables with the report. `step` is told how far it got
// (3, 5, 6 and 9 of 10).
void fillDocument(wordproc::Document& doc, const Report& report, const std::function<void(int)>& step = {});

// The file the report goes to and its format, from the name and the file type picked in
// the save dialog: a PDF when the PDF type was picked or the name ends in ".pdf"; with the
// PDF type picked, a name ending in ".doc" takes ".pdf" in its place, any other name gets
// it added.
struct ReportTarget {
    QString path;
    bool pdf = false;
};
ReportTarget reportTarget(QString chosen, const QString& filter);

// Why a report may not be saved as `path`: it is the template itself (which is only read).
// Empty when it may.
QString templateRefusal(const QString& path, const QString& templatePath);

// Opens `templatePath`, fills it with `report` and saves it as `path` (whole or not at all).
// The template itself is never written over. False with the reason for the user in *error.
bool writeReportDocument(const QString& templatePath, const Report& report, const QString& path, QString* error);

}  // namespace records
