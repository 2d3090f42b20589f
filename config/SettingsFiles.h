#pragma once
// Settings files on the page "Конфигурация": the fields saved to a file with where they came
// from, and a file's settings put into the fields (nothing is sent; the coefficients and the
// device's speed stay the connected device's own). A file with anything wrong is refused
// whole.
#include <QString>

#include <functional>
#include <optional>

#include "device/SettingsFile.h"

namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace config {

class ConfigFields;

class SettingsFiles {
public:
    SettingsFiles(ConfigFields& fields, dialogs::Dialogs& dialogs);

    // Where the page's settings come from at this moment: the device number (also in the
    // proposed file name), its firmware version when read in this session, the time.
    std::function<SettingsOrigin()> origin;
    // The record the device now addressed last sent, if any.
    std::function<std::optional<RecordBytes>()> lastRead;

    void saveSettings();  // "Сохранить в файл…"
    void loadSettings();  // "Загрузить из файла…"
    // Puts the settings of the file at `path` into the fields, as "Загрузить из файла…" does.
    void loadFrom(const QString& path);
    // The checked settings of the file at `path`; nothing when it is refused (the box says why).
    std::optional<Settings> read(const QString& path);

private:
    ConfigFields& fields_;
    dialogs::Dialogs& dialogs_;
};

}  // namespace config
