/*
 * Builds the rows of a settings comparison and the partial settings that carry ticked fields over.
 * Differences are gathered in a hash keyed by field name and then put in the page's order. The
 * file is judged the way loading would apply it to the page, while the coefficients come from the
 * file's raw record and the speed from the file's kept values.
 */
#include "device/Comparison.h"

#include <QHash>

#include "device/SettingsFields.h"

namespace config {

namespace {
const QString kIndependent = QStringLiteral("rb_indko");
const QString kSequential = QStringLiteral("rb_poslko");
const QString kSpeed = QStringLiteral("cb_speed");
}  // namespace

QList<ComparedField> compareFields(const ConfigRecord& page, const QString& pageSpeed, const Settings& file) {
    QHash<QString, ComparedField> differing;
    // A later insert under the same field name replaces an earlier one.
    auto add = [&](const FieldDifference& d, bool transferable) {
        differing.insert(d.field->name, ComparedField{d.field, fieldText(*d.field, d.left), fieldText(*d.field, d.right),
                                                      transferable});
    };
    // What the page would hold with the file loaded, as loading takes a file.
    for (const FieldDifference& d : fieldDifferences(page, settingsOver(page, file), true))
        if (d.field->name != kSequential) add(d, true);
    // The coefficients as the file's record holds them.
    for (const FieldDifference& d : fieldDifferences(page, ConfigRecord::decode(file.record.data()), false))
        if (!d.field->loaded) add(d, false);
    const QJsonValue speed = file.kept.value(kSpeed);
    if (speed.isString() && speed.toString() != pageSpeed)
        differing.insert(kSpeed, ComparedField{pageField(kSpeed), pageSpeed, speed.toString(), false});

    QList<ComparedField> rows;
    // A differing name that pageFields() does not list gets no row.
    for (const FieldSpec& spec : pageFields())
        if (differing.contains(spec.name)) rows << differing.value(spec.name);
    return rows;
}

Settings fieldsToTransfer(const ConfigRecord& page, const Settings& file, const QStringList& names) {
    Settings s;
    s.record = file.record;
    for (const QString& name : names) {
        const FieldSpec* spec = pageField(name);
        // Unknown names and fields that loading never takes are skipped.
        if (!spec || !spec->loaded) continue;
        if (name == kIndependent || name == kSequential) {
            // The choice as loading the whole file would make it.
            const bool independent = settingsOver(page, file).independentControl;
            // Both buttons are set from one value, so a transfer never leaves both on or both off,
            // whichever of the two names was ticked.
            s.fields.insert(kIndependent, independent);
            s.fields.insert(kSequential, !independent);
        } else {
            s.fields.insert(name, file.fields.value(name));
        }
    }
    return s;
}

}  // namespace config
