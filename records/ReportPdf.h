#pragma once
// The report as a PDF, drawn with Qt's own PDF writer and laid out like the report's document
// template: A4 landscape with the template's margins; the title and the device number; the
// input types; the event table, whose header row starts every page the table runs onto, with
// its note; the configuration and the operating-time tables; the signature block kept whole
// on one page; "Страница N из M" at the foot of every page. The text is DejaVu Sans (the
// program's font, with Cyrillic), embedded in the file, so the report reads the same on any
// machine and its text can be searched and copied.
#include <QByteArray>
#include <QString>

#include "device/Report.h"

namespace records {

// The PDF file's bytes.
QByteArray reportPdf(const Report& report);

// Writes the PDF to `path` through a temporary file beside it, renamed over `path` only when
// complete. False when it cannot be written, with the reason for the user's box in *error.
bool writeReportPdf(const Report& report, const QString& path, QString* error);

}  // namespace records
