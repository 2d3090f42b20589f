#pragma once
// Settings files on the page "Конфигурация": the fields saved to a file, and a file's
// settings put into the fields (nothing is sent; the coefficients and the device's speed
// stay the connected device's own). A file with anything wrong is refused whole.
#include <functional>

namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace config {

class ConfigFields;

class SettingsFiles {
public:
    SettingsFiles(ConfigFields& fields, dialogs::Dialogs& dialogs);

    // The device number the proposed file name and the file carry.
    std::function<int()> deviceNumber;

    void saveSettings();
    void loadSettings();

private:
    ConfigFields& fields_;
    dialogs::Dialogs& dialogs_;
};

}  // namespace config
