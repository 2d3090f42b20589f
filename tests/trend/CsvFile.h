#pragma once
// A CSV file of the trend read back by an independent reader: Python's csv module, as a
// spreadsheet would take it (UTF-8, byte-order mark, semicolons).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

struct CsvFile {
    bool read = false;      // python3 read it
    bool bom = false;       // begins with the UTF-8 byte-order mark
    bool crlf = false;      // every line ends with CR LF, the last one too
    QList<QStringList> rows;
};

inline CsvFile readCsv(const QString& path) {
    static const char script[] = R"py(
import csv, io, json, sys
raw = open(sys.argv[1], 'rb').read()
lines = raw.split(b'\n')
crlf = raw.endswith(b'\r\n') and all(l.endswith(b'\r') for l in lines[:-1])
rows = list(csv.reader(io.StringIO(raw.decode('utf-8-sig'), newline=''), delimiter=';'))
print(json.dumps({'bom': raw.startswith(b'\xef\xbb\xbf'), 'crlf': crlf, 'rows': rows}))
)py";
    CsvFile f;
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("python3: %s", python.readAllStandardError().constData());
        return f;
    }
    const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    f.read = true;
    f.bom = o.value(QStringLiteral("bom")).toBool();
    f.crlf = o.value(QStringLiteral("crlf")).toBool();
    for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        f.rows << cells;
    }
    return f;
}

// The header row of the trend's CSV files.
inline const QStringList kTrendCsvHeader = {
    QStringLiteral("Дата и время"), QStringLiteral("Uп, В"), QStringLiteral("U1, В"), QStringLiteral("U2, В"),
    QStringLiteral("U3, В"),        QStringLiteral("U4, В"), QStringLiteral("U5, В"), QStringLiteral("U6, В"),
    QStringLiteral("Норма"),        QStringLiteral("Критическое"), QStringLiteral("Двигатель")};
