#pragma once
// The window of "Сравнить с файлом…" (CompareDialog): the fields the page and a settings
// file hold differently, a row each with the field's caption, the value on the page and the
// value in the file, and a check box; "Перенести отмеченные" hands the ticked fields' names
// over and closes. The coefficients and the device speed are listed greyed, their boxes
// cannot be ticked. Window-modal; shown again with new rows for each comparison.
#include <QDialog>
#include <QList>
#include <QStringList>

#include "device/Comparison.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace config {

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompareDialog(QWidget* parent = nullptr);

    // Fills the list with `rows` of the comparison with the file at `path` and shows it.
    void showRows(const QList<ComparedField>& rows, const QString& path);

signals:
    // "Перенести отмеченные": the names of the fields ticked.
    void transferRequested(const QStringList& names);

private:
    QStringList ticked() const;

    QLabel* about_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* transfer_ = nullptr;
};

}  // namespace config
