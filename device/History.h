#pragma once
// The history of writes: just before the page sends a configuration or new calibration
// coefficients, the record last read from that device is kept as a settings file, so that a
// write that went wrong can be undone by loading what the device held before.
//
// One folder per device number, <data>/tirma2/history/<number>/, where <data> is the
// user's data folder (QStandardPaths::GenericDataLocation: $XDG_DATA_HOME, else
// ~/.local/share). Only the newest kKept files of a device stay. A file's name tells when it
// was made (UTC, to the millisecond), a sequence number for files made within the same
// millisecond, and what was about to be done:
//
//   20261213T070000123Z-000-configuration-write.json
//
// so that the names sort in the order the files were made. Files of other names in the
// folder are left alone and not listed.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "device/ConfigRecord.h"

namespace device {

class History {
public:
    static constexpr int kKept = 200;

    enum class Action { ConfigurationWrite, CalibrationWrite };
    // What a file's name and its "action" call an action: "configuration-write",
    // "calibration-write"; and what the user reads: "Запись конфигурации", "Калибровка".
    static QString actionKey(Action action);
    static QString actionText(Action action);

    struct Entry {
        QString path;
        QDateTime time;  // when it was made, UTC
        Action action = Action::ConfigurationWrite;
    };

    explicit History(int deviceNumber) : number_(deviceNumber) {}

    // The device's folder (it may not exist yet).
    QString folder() const;

    // Keeps `lastRead` (a configuration answer's data) as the newest entry, made at `time`
    // before `action`, with the device's `firmware` version when it was read in this session;
    // then removes all but the newest kKept. False, with the reason in *why, when the file
    // could not be written (nothing is left half-written).
    bool save(const config::RecordBytes& lastRead, Action action, const QString& firmware, const QDateTime& time,
              QString* why) const;

    // The entries, newest first.
    QList<Entry> entries() const;

    // The entry a file of a history folder is, told by its name; nothing for another file.
    static std::optional<Entry> entryAt(const QString& path);


private:
    int number_;
};

}  // namespace device
