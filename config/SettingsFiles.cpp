#include "config/SettingsFiles.h"

#include <QDir>

#include "config/ConfigFields.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/files/SaveFile.h"

namespace config {

SettingsFiles::SettingsFiles(ConfigFields& fields, dialogs::Dialogs& dialogs) : fields_(fields), dialogs_(dialogs) {}

void SettingsFiles::saveSettings() {
    dialogs::Dialogs& dialogs = dialogs_;
    const int number = deviceNumber ? deviceNumber() : 0;
    const QString path = dialogs.saveFileName(QStringLiteral("Сохранить настройки в файл"), QDir::homePath(),
                                              QStringLiteral("ТИРМА_№%1_настройки.json").arg(number),
                                              QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (path.isEmpty()) return;
    QString why;
    if (!files::saveWhole(path, writeSettings(fields_.shown(), fields_.record().encode(), number), &why)) {
        dialogs.error(QStringLiteral("Файл настроек %1 не сохранён: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    dialogs.information(QStringLiteral("Настройки сохранены в файл %1.").arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("Сохранение настроек"));
}

void SettingsFiles::loadSettings() {
    dialogs::Dialogs& dialogs = dialogs_;
    const QString path = dialogs.openFileName(QStringLiteral("Загрузить настройки из файла"), QDir::homePath(),
                                              QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (path.isEmpty()) return;
    const SettingsResult result = readSettingsFile(path, fields_.specs());
    if (!result.settings) {
        dialogs.error(settingsNotLoaded(path, result.error));
        return;
    }
    fields_.load(*result.settings);
    dialogs.information(QStringLiteral("Настройки загружены из файла %1. Проверьте поля и запишите их в устройство "
                                       "кнопкой «Записать конфигурацию».")
                            .arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("Загрузка настроек"));
}

}  // namespace config
