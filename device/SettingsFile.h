#pragma once
// The settings file: a device's configuration kept on disk, to archive it or to put the
// same settings on another device. A small JSON document:
//
//   { "format": "tirma2-settings", "version": 2, "device": 600,
//     "firmware": "ТИРМА-2 v4.07", "program": "11.3",
//     "time": { "utc": "2026-12-13T07:00:00Z", "local": "2026-12-13T10:00:00+03:00" },
//     "fields": { "sp_uko": 140, "chb_iko1": true, "cb_tipko1": "СТОП1",
//                 "tipo_text": "Насос 3         ", "st_kup": "512", ... },
//     "record": "008c0f..." }
//
// "fields" holds every field of the page "Конфигурация" under its control name with the
// value it shows (numbers, check marks, the text of a list's item, texts); "record" the
// 69 bytes those fields make, in hex, so that a value no field can show (an unknown bus
// protocol) is kept too. Reading checks the whole document against the fields it is meant
// for and gives either every value or the first thing wrong.
//
// Where the settings came from is told beside them: the device's number, its firmware
// version when it was read in the same session (null otherwise), when the file was made
// (UTC and the PC's local time), the version of the program that made it, and in the
// history of writes what was about to be done ("action"). Reading ignores all of it, so
// a file of version 1, which has only "device", loads as before.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "device/ConfigRecord.h"

namespace config {

inline const QString kSettingsFormat = QStringLiteral("tirma2-settings");
// The version written; every version from 1 up to it is read.
constexpr int kSettingsVersion = 2;

// A field as a file may fill it.
struct FieldSpec {
    enum Kind { Number, Check, List, Text };
    QString name;
    Kind kind = Number;
    int min = 0, max = 0;  // Number
    int step = 1;          // Number: the device holds multiples of it only (delays: 20 ms)
    QStringList items;     // List
    bool loaded = true;    // false: kept in the file, never put into the page (coefficients, speed)
    bool mayBeUnknown = false;  // List: null stands for a value no item shows (then the record's byte)
    QString caption;            // what the page calls the field (its tab or group, then its label)
};

// Where a file's settings came from.
struct SettingsOrigin {
    int device = 0;
    QString firmware;  // empty: not read in this session
    QDateTime time;    // when the file was made; not written when invalid
    QString action;    // a history entry: what was about to be done (see device/History.h)
};

// The file; the program's own version goes with it.
QByteArray writeSettings(const QJsonObject& fields, const RecordBytes& record, const SettingsOrigin& origin);
inline QByteArray writeSettings(const QJsonObject& fields, const RecordBytes& record, int deviceNumber) {
    return writeSettings(fields, record, SettingsOrigin{deviceNumber, {}, {}, {}});
}

struct Settings {
    QJsonObject fields;  // every loaded field, checked
    RecordBytes record{};
    // The fields never loaded (the coefficients, the device speed) as the file has them,
    // those that pass their field's check: shown when a file is compared, never loaded.
    QJsonObject kept;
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
