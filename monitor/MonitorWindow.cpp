/*
 * The monitor's window holds a row of controls, the table and a status line. Rows come from the
 * feed's rows signal into model_, and the table shows them through the CodeFilter shown_, so a
 * table row is a proxy row that must be mapped back to model_ before its texts are read. The feed
 * runs from showEvent until the program hides the window or the window is destroyed. The record
 * button starts and stops the capture, and showRecording brings its caption and the file line in
 * step after each change and each capture failure.
 */
#include "MonitorWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "device/EventExport.h"
#include "device/LineCapture.h"
#include "device/Protocol.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "monitor/FrameWords.h"
#include "monitor/LineFeed.h"
#include "monitor/LineModel.h"

namespace monitor {

namespace {

// kAllCodes is -1, like the code of bytes that made no frame, but filterAcceptsRow tests it before
// any code comparison.
constexpr int kAllCodes = -1;
constexpr int kAllButThePoll = -2;

// The rows of one code, all of them, or all but the poll's (code 1), which drowns the rest.
class CodeFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setCode(int code) {
        if (code == code_) return;
        code_ = code;
        // Runs the filter again over every row of the model.
        invalidateFilter();
    }
    int code() const { return code_; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (code_ == kAllCodes) return true;
        // The code comes from kCodeRole of column 0; it is -1 for bytes that made no frame.
        const int code = sourceModel()->index(row, 0, parent).data(LineModel::kCodeRole).toInt();
        // Rows of bytes that made no frame stay in this choice.
        if (code_ == kAllButThePoll) return code != device::code::kStatus;
        return code == code_;
    }

private:
    int code_ = kAllCodes;
};

// Makes a button with an object name and an accessible name; the caption may differ from the name
// by its "&" mnemonic.
QPushButton* button(const char* name, const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessibleName);
    return b;
}

}  // namespace

MonitorWindow::MonitorWindow(LineFeed& feed, device::LineCapture& capture, dialogs::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      feed_(feed),
      capture_(capture),
      dialogs_(dialogs),
      model_(new LineModel(this)),
      shown_(new CodeFilter(this)) {
    setObjectName(QStringLiteral("MonitorWindow"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    shown_->setSourceModel(model_);
    build();
    resize(920, 540);
    setMinimumSize(560, 300);

    connect(&feed_, &LineFeed::rows, this, [this](const QList<LineRow>& batch) {
        // The table follows the newest rows unless the user scrolled away from them.
        const QScrollBar* bar = w_.table->verticalScrollBar();
        // Measured before the append, which raises the maximum; a bar already at its end keeps
        // following the new rows.
        const bool atEnd = bar->value() >= bar->maximum();
        model_->append(batch);
        if (atEnd) w_.table->scrollToBottom();
        showCount();
    });
    // After a failure, the caption and the file line follow the capture's state again.
    connect(&capture_, &device::LineCapture::failed, this, &MonitorWindow::showRecording);
    showRecording();
    showCount();
}

MonitorWindow::~MonitorWindow() {
    // Disconnected first: stop hands over what waits, and those rows must not reach a window being
    // destroyed.
    disconnect(&feed_, nullptr, this, nullptr);
    feed_.stop();
}

void MonitorWindow::build() {
    w_.pause = button("btn_monitor_pause", QStringLiteral("&Пауза"), QStringLiteral("Пауза"), this);
    w_.pause->setCheckable(true);
    // What arrives during the pause is not kept for the table (a recording of the session
    // goes on): the hint says so.
    const QString pauseHint = QStringLiteral("Нажата: кадры, пришедшие во время паузы, в таблицу не попадают и "
                                             "потом не показываются (запись сеанса в файл продолжается)");
    w_.pause->setAccessibleDescription(pauseHint);
    w_.pause->setToolTip(pauseHint);
    w_.clear = button("btn_monitor_clear", QStringLiteral("О&чистить"), QStringLiteral("Очистить"), this);
    w_.code = new QComboBox(this);
    w_.code->setObjectName(QStringLiteral("cb_monitor_code"));
    w_.code->setAccessibleName(QStringLiteral("Код"));
    w_.code->setAccessibleDescription(QStringLiteral("Показывать строки всех кодов, всех, кроме опроса, или одного"));
    w_.code->addItem(QStringLiteral("Все коды"), kAllCodes);
    w_.code->addItem(QStringLiteral("Все, кроме опроса (1)"), kAllButThePoll);
    for (const auto& [code, name] : codeNames())
        w_.code->addItem(QStringLiteral("%1 — %2").arg(code).arg(name), code);
    auto* codeCaption = new QLabel(QStringLiteral("&Код:"), this);
    codeCaption->setBuddy(w_.code);
    w_.copy = button("btn_monitor_copy", QStringLiteral("&Копировать"), QStringLiteral("Копировать"), this);
    w_.copy->setAccessibleDescription(
        QStringLiteral("Выделенные строки (или все показанные) с заголовком, через табуляцию, в буфер обмена"));
    w_.clock = new QCheckBox(QStringLiteral("Ч&асы ПК"), this);
    w_.clock->setObjectName(QStringLiteral("chb_monitor_clock"));
    w_.clock->setAccessibleName(QStringLiteral("Часы ПК"));
    w_.clock->setAccessibleDescription(
        QStringLiteral("Время строк по часам компьютера, как в тренде, а не в мс от открытия порта"));
    w_.record = button("btn_monitor_record", kRecordCaption, kRecordCaption, this);
    w_.record->setAccessibleDescription(QStringLiteral("Запись всего, что проходит по линии, в файл pcap"));

    auto* top = new QHBoxLayout;
    top->addWidget(w_.pause);
    top->addWidget(w_.clear);
    top->addSpacing(12);
    top->addWidget(codeCaption);
    top->addWidget(w_.code);
    top->addSpacing(12);
    top->addWidget(w_.clock);
    top->addStretch(1);
    top->addWidget(w_.copy);
    top->addWidget(w_.record);

    QTableView* t = w_.table = new QTableView(this);
    t->setObjectName(QStringLiteral("tv_monitor"));
    t->setAccessibleName(QStringLiteral("Кадры на линии"));
    t->setAccessibleDescription(QStringLiteral("Строка на каждый кадр и на байты вне кадра, новые внизу"));
    t->setModel(shown_);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    t->verticalHeader()->hide();
    // Rows of one height and columns that do not measure their contents: a table of ten
    // thousand rows costs no more than the rows it shows.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The font's line height plus 6 pixels of padding.
    t->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* columns = t->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    // The width of one digit, the unit of the numeric columns below.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Wide enough for its values and for its header, which the style draws in bold when the
    // column holds the current cell.
    QFont bold = columns->font();
    bold.setBold(true);
    const QFontMetrics headerMetrics(bold);
    auto fit = [&](int column, int contents) {
        const QString header = model_->headerData(column, Qt::Horizontal).toString();
        // Example: contents of 50 px and a bold header of 40 px give max(50, 64) = 64.
        t->setColumnWidth(column, std::max(contents, headerMetrics.horizontalAdvance(header) + 24));
    };
    // Wide enough for ten digits of ms or for a wall-clock time, whichever is wider, so switching
    // the clock needs no resize.
    fit(LineModel::Time, std::max(digit * 10, fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 16));
    fit(LineModel::Direction, fontMetrics().horizontalAdvance(LineModel::kFromDevice) + 16);
    fit(LineModel::Code, digit * 5);
    fit(LineModel::Length, digit * 7);
    fit(LineModel::Meaning, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);

    auto* copy = new QAction(QStringLiteral("Копировать"), t);
    copy->setShortcut(QKeySequence::Copy);
    // The copy shortcut works only while the table has focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    t->addAction(copy);
    t->setContextMenuPolicy(Qt::ActionsContextMenu);

    w_.count = new QLabel(this);
    w_.count->setObjectName(QStringLiteral("st_monitor_count"));
    w_.count->setAccessibleDescription(QStringLiteral("Строк в таблице"));
    w_.file = new QLabel(this);
    w_.file->setObjectName(QStringLiteral("st_monitor_file"));
    w_.file->setAccessibleDescription(QStringLiteral("Файл записи сеанса"));
    // Selectable, so the path of the recording can be copied.
    w_.file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(w_.count);
    bottom->addSpacing(12);
    bottom->addWidget(w_.file, 1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(t, 1);
    all->addLayout(bottom);

    // Pause drives the feed directly; while it is checked, rows are dropped in the feed, not in
    // the model.
    connect(w_.pause, &QPushButton::toggled, &feed_, &LineFeed::setPaused);
    connect(w_.clear, &QPushButton::clicked, this, [this] {
        // The rows not yet handed over go too, or the next batch would bring back rows from before
        // the clear.
        feed_.discard();
        model_->clear();
        showCount();
    });
    connect(w_.clock, &QCheckBox::toggled, model_, &LineModel::setWallClock);
    connect(w_.code, &QComboBox::currentIndexChanged, this, [this] {
        // shown_ is the CodeFilter made in the constructor; the combo's data hold -1, -2 or one
        // code.
        static_cast<CodeFilter*>(shown_)->setCode(w_.code->currentData().toInt());
        showCount();
    });
    connect(w_.copy, &QPushButton::clicked, this, guarded(dialogs_, [this] { onCopyClicked(); }));
    connect(copy, &QAction::triggered, this, guarded(dialogs_, [this] { onCopyClicked(); }));
    connect(w_.record, &QPushButton::clicked, this, guarded(dialogs_, [this] { onRecordClicked(); }));
}

void MonitorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showRecording();
    // start does nothing when the feed is already running, so showing a shown window again adds no
    // second tap.
    feed_.start();
}

void MonitorWindow::hideEvent(QHideEvent* event) {
    // Closed or hidden by the program. A window the window system hides (minimised, on
    // another desktop) is still open to the user: its rows go on.
    if (!event->spontaneous()) feed_.stop();
    QWidget::hideEvent(event);
}

void MonitorWindow::showCount() {
    const int all = model_->rowCount();
    const int shown = shown_->rowCount();
    const QString text = shown == all ? QStringLiteral("Строк: %1").arg(all)
                                      : QStringLiteral("Строк: %1 из %2").arg(shown).arg(all);
    // Unchanged text is not set again, which spares the label and its accessible name an update on
    // every batch.
    if (w_.count->text() == text) return;
    w_.count->setText(text);
    w_.count->setAccessibleName(text);
}

void MonitorWindow::showRecording() {
    const bool running = capture_.running();
    const QString caption = running ? kStopCaption : kRecordCaption;
    w_.record->setText(caption);
    w_.record->setAccessibleName(caption);
    const QString file =
        running ? QStringLiteral("Запись в файл %1").arg(QDir::toNativeSeparators(capture_.path())) : QString();
    w_.file->setText(file);
    w_.file->setAccessibleName(file);
    // The file line shows only while a capture runs.
    w_.file->setVisible(running);
}

QString MonitorWindow::copyText() const {
    QList<int> rows;
    // Selected rows are rows of the proxy, sorted so the copy follows the table's order, not the
    // order of selection.
    for (const QModelIndex& i : w_.table->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        for (int r = 0; r < shown_->rowCount(); ++r) rows << r;
    QList<QStringList> table{model_->header()};
    // Each proxy row is mapped to its model row, whose texts are the cells as shown.
    for (int r : rows) table << model_->texts(shown_->mapToSource(shown_->index(r, 0)).row());
    return records::tabSeparated(table);
}

void MonitorWindow::onCopyClicked() { QGuiApplication::clipboard()->setText(copyText()); }

void MonitorWindow::onRecordClicked() {
    if (capture_.running()) {
        capture_.stop();
        showRecording();
        return;
    }
    // Without a proposedName callback, the name offered is a fixed one.
    const QString proposed = proposedName ? proposedName() : QStringLiteral("сеанс.pcap");
    QString path = dialogs_.saveFileName(QStringLiteral("Записывать сеанс"), QDir::homePath(), proposed,
                                         QStringLiteral("Запись линии pcap (*.pcap)"));
    if (path.isEmpty()) return;
    // .pcap is added only to a name with no suffix: "сеанс" becomes "сеанс.pcap", while "log.txt"
    // stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pcap");
    QString why;
    // why holds the capture's reason; the caption is refreshed either way.
    if (!capture_.start(path, &why))
        dialogs_.error(QStringLiteral("Файл %1 не создан: %2.").arg(QDir::toNativeSeparators(path), why));
    showRecording();
}

}  // namespace monitor
