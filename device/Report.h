#pragma once
// What a report says, gathered once from the page and the configuration and then written by
// either writer (the document from its template, or the PDF), so both always carry the same
// data. Plain values, no widgets.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace records {

// A row of the configuration or the operating-time table: a label and a value; a heading
// (a label over the rows that follow) has no value.
struct ReportRow {
    QString label;
    QString value;
    bool heading = false;
};

// One event as the report shows it: the date-time text, the ten flags in the grid's order
// (ТИРМА, self-start, inputs 1..4, motor, contact, normal, critical) and the voltage text.
struct ReportEvent {
    QString dateTime;
    std::array<bool, 10> flags{};
    QString volts;
};

struct Report {
    int deviceNumber = 0;
    std::array<QString, 4> inputTypes;  // the texts of the grid's header over inputs 1..4
    QList<ReportEvent> events;          // oldest first
    QList<ReportRow> configuration;
    QList<ReportRow> operating;
};

// The configuration table from the fields of the page "Конфигурация" by control name (as a
// settings file holds them).
QList<ReportRow> configurationRows(const QJsonObject& fields);

// `grid`: the event grid as the page shows it (and eventTable() makes it), the header row first (13 cells a row: the
// number, the date-time text, the ten flags, the voltage); up to 40 events are taken.
// `fields`: the configuration's fields by control name, as a settings file holds them.
// `operating`: the start of accounting, running time, starts and self-starts as shown.
Report reportContent(int deviceNumber, const QList<QStringList>& grid, const QJsonObject& fields,
                     const std::array<QString, 4>& operating);

// The operating-time table from the four texts the page shows.
QList<ReportRow> operatingRows(const QString& start, const QString& runningTime, const QString& starts,
                               const QString& selfStarts);

}  // namespace records
