#pragma once
// The history of writes on the page "Конфигурация": just before a configuration or new
// calibration coefficients are sent, the record last read from the device is kept
// (device/History.h); a history that cannot be written does not stop the write and is said
// once a session. "История…" lists the entries of the device now addressed, to compare one
// with the fields or to load it into them as a settings file is loaded.
#include <QObject>
#include <QPointer>

#include <functional>

#include "device/History.h"
#include "device/SettingsFile.h"

class QWidget;

namespace device {
class Configuration;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace config {

class HistoryDialog;
class SettingsComparer;
class SettingsFiles;

class WriteHistory : public QObject {
    Q_OBJECT
public:
    // The window opens over `page`'s window.
    WriteHistory(const device::Configuration& configuration, SettingsFiles& files, SettingsComparer& comparer,
                 dialogs::Dialogs& dialogs, QWidget* page, QObject* parent = nullptr);

    // The device now addressed, its firmware version when read in this session, the time.
    std::function<SettingsOrigin()> origin;

    // Keeps the record last read from the device, `action` being about to be sent.
    void keepBefore(device::History::Action action);
    // "История…"
    void showHistory();

private:
    const device::Configuration& configuration_;
    SettingsFiles& files_;
    SettingsComparer& comparer_;
    dialogs::Dialogs& dialogs_;
    QWidget* page_;
    QPointer<HistoryDialog> window_;
    bool failureSaid_ = false;
};

}  // namespace config
