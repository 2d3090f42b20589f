/*
 * Saves and loads the page's settings as JSON files chosen in file dialogs. Saving joins the
 * fields as shown with a record of bytes and an origin supplied by the owner through the origin
 * and lastRead callbacks, either of which may be unset. Loading and comparing both go through
 * read, which shows a box and yields nothing for a refused file.
 */
#include "config/SettingsFiles.h"

#include <QDir>

#include "config/ConfigFields.h"
#include "device/SettingsFields.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/files/SaveFile.h"

namespace config {

SettingsFiles::SettingsFiles(ConfigFields& fields, dialogs::Dialogs& dialogs) : fields_(fields), dialogs_(dialogs) {}

void SettingsFiles::saveSettings() {
    dialogs::Dialogs& dialogs = dialogs_;
    // With origin unset, the proposed file name carries device number 0.
    const int number = origin ? origin().device : 0;
    const QString path = dialogs.saveFileName(QStringLiteral("Сохранить настройки в файл"), QDir::homePath(),
                                              QStringLiteral("ТИРМА_№%1_настройки.json").arg(number),
                                              QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (path.isEmpty()) return;
    // The time is the moment of saving, taken after the file dialog.
    const SettingsOrigin from = origin ? origin() : SettingsOrigin{};
    QString why;
    // Unedited fields are kept as the unit holds them, not as their ranges show them.
    const QJsonObject shown = fields_.shown();
    // The record to keep from is taken first from the fields' loaded record, then from what the
    // device last sent; with neither, the fields' own record is encoded.
    std::optional<RecordBytes> received = fields_.loadedRecord();
    if (!received && lastRead) received = lastRead();
    const RecordBytes record = received ? recordToKeep(*received, shown, fields_.record()) : fields_.record().encode();
    // why receives the reason for a failed save, and the error box quotes it.
    if (!files::saveWhole(path, writeSettings(shown, record, from), &why)) {
        dialogs.error(QStringLiteral("Файл настроек %1 не сохранён: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    dialogs.information(QStringLiteral("Настройки сохранены в файл %1.").arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("Сохранение настроек"));
}

void SettingsFiles::loadSettings() {
    const QString path = dialogs_.openFileName(QStringLiteral("Загрузить настройки из файла"), QDir::homePath(),
                                               QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (!path.isEmpty()) loadFrom(path);
}

void SettingsFiles::loadFrom(const QString& path) {
    const std::optional<Settings> settings = read(path);
    if (!settings) return;
    fields_.load(*settings);
    dialogs_.information(QStringLiteral("Настройки загружены из файла %1. Проверьте поля и запишите их в устройство "
                                        "кнопкой «Записать конфигурацию».")
                             .arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("Загрузка настроек"));
}

std::optional<Settings> SettingsFiles::read(const QString& path) {
    SettingsResult result = readSettingsFile(path, fields_.specs());
    if (!result.settings) dialogs_.error(settingsNotLoaded(path, result.error));
    return std::move(result.settings);
}

}  // namespace config
