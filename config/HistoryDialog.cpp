/*
 * Builds the history window once and refills it on each showing. showEntries puts one row per
 * entry into the tree and keeps the entry's file path as hidden data of the row's first column;
 * picked reads that path back from the current row. The three action buttons are enabled only
 * while picked returns a path, and each hands that path out through its signal after closing the
 * window. Opened with open(), so the call returns at once and the window blocks only its parent
 * window.
 */
#include "config/HistoryDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace config {

namespace {
// The role under which each row's first column keeps the path of its entry's file; the path is
// never shown as text.
constexpr int kPathRole = Qt::UserRole;
}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowModality(Qt::WindowModal);
    resize(480, 360);

    about_ = new QLabel(this);
    about_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("tw_history"));
    list_->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Что сделано")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(QStringLiteral("Записи истории"));
    about_->setBuddy(list_);

    compare_ = new QPushButton(QStringLiteral("Сравнить…"), this);
    compare_->setObjectName(QStringLiteral("btn_history_compare"));
    load_ = new QPushButton(QStringLiteral("Загрузить в поля"), this);
    load_->setObjectName(QStringLiteral("btn_history_load"));
    restore_ = new QPushButton(QStringLiteral("Восстановить коэффициенты"), this);
    restore_->setObjectName(QStringLiteral("btn_history_restore"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btn_history_close"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(compare_, QDialogButtonBox::ActionRole);
    buttons->addButton(load_, QDialogButtonBox::ActionRole);
    buttons->addButton(restore_, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about_);
    layout->addWidget(list_);
    layout->addWidget(buttons);

    // The signal's items are ignored: the buttons follow picked(), so no current row, or a row
    // without a path, disables all three.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        compare_->setEnabled(!picked().isEmpty());
        load_->setEnabled(!picked().isEmpty());
        restore_->setEnabled(!picked().isEmpty());
    });
    connect(compare_, &QPushButton::clicked, this, [this] {
        // The path is taken first and the signal emitted last, so the window is already closed
        // when the receiver asks a question or opens another window.
        const QString path = picked();
        accept();
        emit compareRequested(path);
    });
    connect(load_, &QPushButton::clicked, this, [this] {
        const QString path = picked();
        accept();
        emit loadRequested(path);
    });
    connect(restore_, &QPushButton::clicked, this, [this] {
        const QString path = picked();
        accept();
        emit restoreRequested(path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void HistoryDialog::showEntries(int deviceNumber, const QList<device::History::Entry>& entries) {
    setWindowTitle(QStringLiteral("История записей устройства №%1").arg(deviceNumber));
    about_->setText(QStringLiteral("Настройки, которые устройство №%1 хранило перед каждой записью, новые сверху:")
                        .arg(deviceNumber));
    // Rows of an earlier showing are dropped; the list holds only the entries passed now, in the
    // order given.
    list_->clear();
    for (const device::History::Entry& e : entries) {
        // Entry times are shown in local time, as day.month.year in one column and 24-hour time
        // with seconds in the next.
        const QDateTime local = e.time.toLocalTime();
        auto* item = new QTreeWidgetItem(list_, {local.toString(QStringLiteral("dd.MM.yyyy")),
                                                 local.toString(QStringLiteral("HH:mm:ss")),
                                                 device::History::actionText(e.action)});
        item->setData(0, kPathRole, e.path);
    }
    for (int c = 0; c < list_->columnCount(); ++c) list_->resizeColumnToContents(c);
    // The first row, the newest entry, becomes current; with no entries topLevelItem(0) is null,
    // nothing is current and picked() stays empty.
    list_->setCurrentItem(list_->topLevelItem(0));
    compare_->setEnabled(!picked().isEmpty());
    load_->setEnabled(!picked().isEmpty());
    open();
}

QString HistoryDialog::picked() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? item->data(0, kPathRole).toString() : QString();
}

}  // namespace config
