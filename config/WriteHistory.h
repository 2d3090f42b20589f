#pragma once
// The history of writes on the page "Конфигурация": the core keeps the record last read
// before every write (device/History.h); a history that cannot be written does not stop the
// write and is said once a session. "История…" lists the entries of the device now
// addressed, to compare one with the fields or to load it into them as a settings file is
// loaded.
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

    // The core could not keep the record of before in `folder`.
    void notKept(const QString& folder, const QString& why);
    // "История…"
    void showHistory();

signals:
    // "Восстановить коэффициенты" of the entry at `path`.
    void restoreRequested(const QString& path);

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
