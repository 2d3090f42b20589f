#pragma once
// A configuration (the page's fields, or a unit's record in the command line) against a
// settings file or an entry of the history of writes: the fields that differ, with the value
// on each side, and the settings that put only the fields ticked into the page. The
// coefficients and the device speed are compared too, but never transferred: they stay the
// connected device's own.
#include <QList>
#include <QString>
#include <QStringList>

#include "device/ConfigRecord.h"
#include "device/SettingsFile.h"

namespace config {

struct ComparedField {
    const FieldSpec* field = nullptr;
    QString onPage, inFile;  // the values as a line of text shows them
    bool transferable = true;
};

// The fields that differ between the page (`page`: the record its fields make; `pageSpeed`:
// the text of its speed list) and `file`, in the page's order. The two control-mode buttons
// are one choice: a single row, "Независимый контроль".
QList<ComparedField> compareFields(const ConfigRecord& page, const QString& pageSpeed, const Settings& file);

// The settings that, loaded into the page, set the fields named in `names` to the file's
// values and leave every other field alone (fields never loaded are left out).
Settings fieldsToTransfer(const ConfigRecord& page, const Settings& file, const QStringList& names);

}  // namespace config
