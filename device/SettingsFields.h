#pragma once
// The fields of the page "Конфигурация" without the page: their names, kinds, ranges, list
// items and captions, and the values they take from a configuration. The page and the
// command line both work through these, so that a settings file, a field's caption and the
// record written after "Загрузить из файла…" are the same whichever of them made it.
//
//   pageFields()      every field in the page's order (the order a file is checked in)
//   fieldsShown()     what the fields show for a configuration the device sent, by name
//   recordShown()     the record those fields make (a value outside a field's range at its
//                     nearest bound, byte 0 zero)
//   settingsOver()    the record the page writes after a file's settings were loaded over
//                     a configuration read from the device (its coefficients kept)
//   fieldDifferences  the fields two records hold differently, with both values
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "device/ConfigRecord.h"
#include "device/SettingsFile.h"

namespace config {

// Every field of the page, in the page's order.
const QList<FieldSpec>& pageFields();
// The field named `name`, or nullptr.
const FieldSpec* pageField(const QString& name);

// The fields for a configuration the device sent, as the page shows them after reading it
// and as a settings file keeps them: numbers within their ranges, a list's item (null for a
// bus protocol no item shows), texts of 16 characters, coefficients as decimal texts, and
// "cb_speed" the speed of `speedCode` (data byte 0 of the answer; 9600 above 10).
QJsonObject fieldsShown(const ConfigRecord& received, int speedCode);
// The record the page's fields make from `received`.
ConfigRecord recordShown(const ConfigRecord& received);
// The settings file the page saves after reading `bytes` (a configuration answer's data)
// from the device `origin` names.
QByteArray settingsFileOf(const RecordBytes& bytes, const SettingsOrigin& origin);
inline QByteArray settingsFileOf(const RecordBytes& bytes, int deviceNumber) {
    return settingsFileOf(bytes, SettingsOrigin{deviceNumber, {}, {}, {}});
}

// The record a settings file keeps for fields that show `shown` and make `fieldsRecord`
// after `received` was read: where a field still shows what it showed of the received
// record, the value as the unit holds it (beyond the field's range too).
RecordBytes recordToKeep(const RecordBytes& received, const QJsonObject& shown, const ConfigRecord& fieldsRecord);

// The record the page writes when `settings` (checked) were loaded into its fields after
// `device` was read: every loaded field from the file (a number the file shows at a bound of
// its range as its record keeps it, beyond the range), the rest (the calibration
// coefficients) as read. The two control-mode buttons behave as the page's pair of radio
// buttons does: a file that checks both, or neither, is taken as the page takes it.
ConfigRecord settingsOver(const ConfigRecord& device, const Settings& settings);

// A field's value in a record as the record holds it (not pulled into the field's range):
// a number, a check mark, a list's item (a bus protocol no item shows: its code as a
// number), a text, a coefficient as a decimal text, the speed's text.
QJsonValue fieldValue(const ConfigRecord& record, const FieldSpec& field);
// A value of `field` as a line of text shows it: "да"/"нет", «text», "неизвестен (7)".
QString fieldText(const FieldSpec& field, const QJsonValue& value);

struct FieldDifference {
    const FieldSpec* field = nullptr;
    QJsonValue left, right;  // fieldValue() of each record
};
// The fields (all of them, or only those a settings file puts into a device) whose values
// differ between `left` and `right`, in the page's order. The device's speed is left out:
// no write carries it.
QList<FieldDifference> fieldDifferences(const ConfigRecord& left, const ConfigRecord& right, bool loadedOnly);

}  // namespace config
