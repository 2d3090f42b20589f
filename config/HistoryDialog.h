#pragma once
// The window of "История…" (HistoryDialog): the entries of the history of writes of the
// device now addressed, newest first, each with its date, time and what was about to be
// done. The entry picked can be compared with the page's fields ("Сравнить…"), loaded into
// them ("Загрузить в поля"), or its calibration coefficients written back to the device
// ("Восстановить коэффициенты", after a question); each closes the window. Window-modal; shown again with the
// entries of the moment each time.
#include <QDialog>
#include <QList>

#include "device/History.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace config {

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit HistoryDialog(QWidget* parent = nullptr);

    // Fills the list with `entries` (newest first) of device `deviceNumber` and shows it,
    // the newest picked.
    void showEntries(int deviceNumber, const QList<device::History::Entry>& entries);

signals:
    void compareRequested(const QString& path);
    void loadRequested(const QString& path);
    void restoreRequested(const QString& path);

private:
    // The file of the entry picked, or an empty string.
    QString picked() const;

    QLabel* about_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* restore_ = nullptr;
};

}  // namespace config
