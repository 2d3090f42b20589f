#pragma once
// The device's values as tirma2-cli prints them: lines of text in the window's words, and
// JSON objects with English keys.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "device/DeviceStatus.h"
#include "device/OperatingRecord.h"
#include "device/SettingsFields.h"

namespace cli {

// A status: a block of labelled lines, one line (status --follow), and JSON.
QString statusText(const diag::DeviceStatus& s);
QString statusLine(const diag::DeviceStatus& s);
QJsonObject statusJson(const diag::DeviceStatus& s);

// The operating-time record: the page's four values.
QString recordText(const records::OperatingRecord& r);
QJsonObject recordJson(const records::OperatingRecord& r);

// The event grid (header first, as records::eventTable gives it): aligned columns, and JSON.
QString eventsText(const QList<QStringList>& table);
QJsonObject eventsJson(const QList<QStringList>& table);

// A field that differs: "caption (name): <leftLabel> X, <rightLabel> Y", and as JSON with
// the two values under `leftKey` and `rightKey`.
QString differenceLine(const config::FieldSpec& field, const QJsonValue& left, const QString& leftLabel,
                       const QJsonValue& right, const QString& rightLabel);
QJsonObject differenceJson(const config::FieldSpec& field, const QJsonValue& left, const QString& leftKey,
                           const QJsonValue& right, const QString& rightKey);

// Labelled lines with the values in one column.
QString labelled(const QList<std::pair<QString, QString>>& rows);

}  // namespace cli
