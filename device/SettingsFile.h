#pragma once
// The settings file: a device's configuration kept on disk, to archive it or to put the
// same settings on another device. A small JSON document:
//
//   { "format": "tirma2-settings", "version": 1, "device": 600,
//     "fields": { "sp_uko": 140, "chb_iko1": true, "cb_tipko1": "СТОП1",
//                 "tipo_text": "Насос 3         ", "st_kup": "512", ... },
//     "record": "008c0f..." }
//
// "fields" holds every field of the page "Конфигурация" under its control name with the
// value it shows (numbers, check marks, the text of a list's item, texts); "record" the
// 69 bytes those fields make, in hex, so that a value no field can show (an unknown bus
// protocol) is kept too. Reading checks the whole document against the fields it is meant
// for and gives either every value or the first thing wrong.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "device/ConfigRecord.h"

namespace config {

inline const QString kSettingsFormat = QStringLiteral("tirma2-settings");
constexpr int kSettingsVersion = 1;

// A field as a file may fill it.
struct FieldSpec {
    enum Kind { Number, Check, List, Text };
    QString name;
    Kind kind = Number;
    int min = 0, max = 0;  // Number
    QStringList items;     // List
    bool loaded = true;    // false: kept in the file, never put into the page (coefficients, speed)
    bool mayBeUnknown = false;  // List: null stands for a value no item shows (then the record's byte)
    QString caption;            // what the page calls the field (its tab or group, then its label)
};

QByteArray writeSettings(const QJsonObject& fields, const RecordBytes& record, int deviceNumber);

struct Settings {
    QJsonObject fields;  // every loaded field, checked
    RecordBytes record{};
};

struct SettingsResult {
    std::optional<Settings> settings;
    QString error;  // what is wrong, naming the first bad field, when there are no settings
};

// Checks `content` against `specs` (in the order the page lists its fields).
SettingsResult readSettings(const QByteArray& content, const QList<FieldSpec>& specs);

// Reads the file at `path` (its first MiB) and checks it; a file that cannot be read gives
// the system's reason as the error.
SettingsResult readSettingsFile(const QString& path, const QList<FieldSpec>& specs);
// What the user is told when the file at `path` is refused for `why`.
QString settingsNotLoaded(const QString& path, const QString& why);

}  // namespace config
