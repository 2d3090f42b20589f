#pragma once
// Rows of text for a spreadsheet: tab-separated for the clipboard, and a CSV document as
// spreadsheets in a Russian locale read it (UTF-8 with a byte-order mark, semicolons, CRLF).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace records {

// Cells joined by tabs, rows by newlines; a tab or line break inside a cell becomes a space.
QString tabSeparated(const QList<QStringList>& rows);

// A cell holding a semicolon, a quote or a line break is quoted, its quotes doubled.
QByteArray csvDocument(const QList<QStringList>& rows);

}  // namespace records
