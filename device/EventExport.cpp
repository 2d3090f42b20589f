/*
 * Turns rows of cell texts into tab-separated clipboard text, or into CSV bytes in UTF-8 with
 * semicolons and CRLF.
 */
#include "EventExport.h"

namespace records {

QString tabSeparated(const QList<QStringList>& rows) {
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            // No cell may hold a tab or line break, or it would split a column or a row; a
            // carriage return is removed.
            cell.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << cell.remove(QLatin1Char('\r'));
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    // The last row also ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray csvDocument(const QList<QStringList>& rows) {
    // The UTF-8 byte-order mark opens the document.
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            // For example, a;b"c becomes "a;b""c".
            if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) ||
                cell.contains(QLatin1Char('\r'))) {
                cell.replace(QLatin1String("\""), QLatin1String("\"\""));
                cell = QLatin1Char('"') + cell + QLatin1Char('"');
            }
            cells << cell;
        }
        out += cells.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    return out;
}

}  // namespace records
