/*
 * Compares the page's fields with a settings file. compareWith reads the file through
 * SettingsFiles, which shows its own box on refusal, and then either says nothing differs or fills
 * the single comparison window; transfer puts the ticked fields of that same file into the fields.
 */
#include "config/SettingsComparer.h"

#include <QDir>
#include <QWidget>

#include "config/CompareDialog.h"
#include "device/Comparison.h"
#include "config/ConfigFields.h"
#include "config/SettingsFiles.h"
#include "frameworks/dialogs/Dialogs.h"

namespace config {

SettingsComparer::SettingsComparer(ConfigFields& fields, SettingsFiles& files, dialogs::Dialogs& dialogs, QWidget* page,
                                   QObject* parent)
    : QObject(parent), fields_(fields), files_(files), dialogs_(dialogs), page_(page) {}

void SettingsComparer::compareWithFile() {
    const QString path = dialogs_.openFileName(QStringLiteral("Сравнить с файлом настроек"), QDir::homePath(),
                                               QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    // A cancelled file dialog gives an empty path, and then nothing happens.
    if (!path.isEmpty()) compareWith(path);
}

void SettingsComparer::compareWith(const QString& path) {
    const std::optional<Settings> settings = files_.read(path);
    if (!settings) return;
    // The speed is taken as the box cb_speed shows it, next to the exact record of the fields.
    const QList<ComparedField> rows =
        compareFields(fields_.exactRecord(), fields_.shown().value(QStringLiteral("cb_speed")).toString(), *settings);
    if (rows.isEmpty()) {
        dialogs_.information(
            QStringLiteral("Отличий нет: поля страницы такие же, как в файле %1.").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Сравнение с файлом"));
        return;
    }
    // Kept for transfer; each comparison that finds differences replaces it along with the rows
    // shown.
    compared_ = *settings;
    // Made and connected once; the QPointer turns null if the window is destroyed, and the next
    // comparison then makes a new one.
    if (!window_) {
        window_ = new CompareDialog(page_->window());
        connect(window_, &CompareDialog::transferRequested, this, &SettingsComparer::transfer);
    }
    window_->showRows(rows, path);
}

void SettingsComparer::transfer(const QStringList& names) {
    fields_.load(fieldsToTransfer(fields_.record(), compared_, names));
}

}  // namespace config
