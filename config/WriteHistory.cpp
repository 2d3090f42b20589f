/*
 * Links the history of writes to the page. It says once when the core could not keep a record
 * before a write, and it lists the current device's entries in one window whose choices go to the
 * comparer, to the settings files, or out through restoreRequested. origin is called without a
 * check that it is set, so the owner sets it before showHistory runs.
 */
#include "config/WriteHistory.h"

#include <QDir>
#include <QWidget>

#include "config/HistoryDialog.h"
#include "config/SettingsComparer.h"
#include "config/SettingsFiles.h"
#include "device/Configuration.h"
#include "frameworks/dialogs/Dialogs.h"

namespace config {

namespace {
const QString kTitle = QStringLiteral("История записей");
}  // namespace

WriteHistory::WriteHistory(const device::Configuration& configuration, SettingsFiles& files, SettingsComparer& comparer,
                           dialogs::Dialogs& dialogs, QWidget* page, QObject* parent)
    : QObject(parent), configuration_(configuration), files_(files), comparer_(comparer), dialogs_(dialogs), page_(page) {
    connect(&configuration, &device::Configuration::historyNotKept, this, &WriteHistory::notKept);
}

void WriteHistory::notKept(const QString& folder, const QString& why) {
    // failureSaid_ is never reset, so only the first failure in this object's lifetime shows a
    // box; later failures are dropped silently.
    if (failureSaid_) return;
    failureSaid_ = true;
    dialogs_.error(QStringLiteral("Настройки, которые устройство хранило до записи, не сохранены в историю записей "
                                  "(%1): %2. Запись выполняется; до перезапуска программы это сообщение больше "
                                  "не появится.")
                       .arg(QDir::toNativeSeparators(folder), why),
                   kTitle);
}

void WriteHistory::showHistory() {
    const int number = origin().device;
    // The entries are read anew for each showing, for the device number that origin gives at that
    // moment.
    const QList<device::History::Entry> entries = device::History(number).entries();
    if (entries.isEmpty()) {
        dialogs_.information(QStringLiteral("В истории записей устройства №%1 пока ничего нет.").arg(number), kTitle);
        return;
    }
    // Made and connected once; reopening reuses the window, so the connections are not doubled.
    if (!window_) {
        window_ = new HistoryDialog(page_->window());
        connect(window_, &HistoryDialog::compareRequested, &comparer_, &SettingsComparer::compareWith);
        connect(window_, &HistoryDialog::loadRequested, this, [this](const QString& path) { files_.loadFrom(path); });
        connect(window_, &HistoryDialog::restoreRequested, this, &WriteHistory::restoreRequested);
    }
    window_->showEntries(number, entries);
}

}  // namespace config
