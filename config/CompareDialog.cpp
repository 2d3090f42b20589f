/*
 * A window-modal dialog that lists the fields whose value on the page differs from a file or a
 * history entry. showRows fills the list, names the source and opens the dialog. Only rows marked
 * transferable get a check box that can be toggled. Each row keeps its field name under kNameRole,
 * and ticked() collects the names of the checked rows. Pressing transfer closes the dialog and
 * emits transferRequested with those names, while the button is kept enabled only while at least
 * one row is ticked.
 */
#include "config/CompareDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "device/History.h"

namespace config {

namespace {
// Column 0 holds the field's internal name under this role, so ticked() returns names rather than
// the visible captions.
constexpr int kNameRole = Qt::UserRole;
}  // namespace

CompareDialog::CompareDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowModality(Qt::WindowModal);
    resize(640, 360);

    about_ = new QLabel(this);
    about_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("tw_compare"));
    list_->setHeaderLabels({QStringLiteral("Поле"), QStringLiteral("На странице"), QStringLiteral("В файле")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->setAccessibleName(QStringLiteral("Поля, которые отличаются"));
    about_->setBuddy(list_);

    transfer_ = new QPushButton(QStringLiteral("Перенести отмеченные"), this);
    transfer_->setObjectName(QStringLiteral("btn_transfer"));
    auto* all = new QPushButton(QStringLiteral("Отметить всё"), this);
    all->setObjectName(QStringLiteral("btn_compare_all"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btn_compare_close"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(all, QDialogButtonBox::ActionRole);
    buttons->addButton(transfer_, QDialogButtonBox::AcceptRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about_);
    layout->addWidget(list_);
    layout->addWidget(buttons);

    // A click on a check box emits itemChanged, and the transfer button follows whether any row is
    // ticked.
    connect(list_, &QTreeWidget::itemChanged, this, [this] { transfer_->setEnabled(!ticked().isEmpty()); });
    connect(transfer_, &QPushButton::clicked, this, [this] {
        // The names are read before accept() closes the dialog, and the signal is emitted only
        // when some are ticked.
        const QStringList names = ticked();
        accept();
        if (!names.isEmpty()) emit transferRequested(names);
    });
    // Every row that can be transferred; the coefficients and the speed stay as they are.
    connect(all, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(i);
            // Rows without a check box are skipped. Each row ticked here emits itemChanged, which
            // enables the transfer button.
            if (item->flags() & Qt::ItemIsUserCheckable) item->setCheckState(0, Qt::Checked);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CompareDialog::showRows(const QList<ComparedField>& rows, const QString& path) {
    // An entry of the history of writes is named by when it was made and what followed it.
    const std::optional<device::History::Entry> entry = device::History::entryAt(path);
    const QString what =
        entry ? QStringLiteral("записи истории от %1 (%2)")
                    .arg(entry->time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                         device::History::actionText(entry->action))
              : QStringLiteral("файла %1").arg(QDir::toNativeSeparators(path));
    setWindowTitle(entry ? QStringLiteral("Сравнение с записью истории")
                         : QStringLiteral("Сравнение с файлом %1").arg(QFileInfo(path).fileName()));
    about_->setText(QStringLiteral("Поля страницы, которые отличаются от %1. Отметьте те, что нужно перенести "
                                   "на страницу; в устройство ничего не передаётся.")
                        .arg(what));
    // itemChanged is blocked while the list is rebuilt, so the button is not re-evaluated row by
    // row; it is set once, below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const ComparedField& row : rows) {
        auto* item = new QTreeWidgetItem(list_, {row.field->caption, row.onPage, row.inFile});
        item->setData(0, kNameRole, row.field->name);
        // Every row gets a check state, so a check box is drawn. Only transferable rows can toggle
        // it.
        item->setCheckState(0, Qt::Unchecked);
        if (row.transferable) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        } else {
            // Listed for the record, greyed: they stay the connected device's own.
            item->setFlags(Qt::ItemNeverHasChildren);
            item->setToolTip(0, QStringLiteral("Не переносится: остаётся своим у подключённого устройства"));
        }
    }
    list_->resizeColumnToContents(1);
    list_->resizeColumnToContents(2);
    transfer_->setEnabled(false);
    // open() shows the dialog and returns at once. The outcome reaches the caller only through
    // transferRequested.
    open();
}

QStringList CompareDialog::ticked() const {
    QStringList names;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // A row counts only if it can be checked and is checked.
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked)
            names << item->data(0, kNameRole).toString();
    }
    return names;
}

}  // namespace config
