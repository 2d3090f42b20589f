/*
 * The window builds its controls once in build() and wires each one either to the plot or to its
 * own handlers. A 250 ms timer calls refresh(), which compares the store's revision with the last
 * one shown, updates the latest-value labels and the cursor reading, and asks the plot to redraw.
 * The timer starts on show when live and stops on hide, or once the plot reports itself up to date
 * after the poll has stopped. Recording and saving go through the dialogs object, with each click
 * wrapped by guarded(). Saving renders the plot into an in-memory PNG or A4 landscape PDF and
 * writes the bytes whole.
 */
#include "TrendWindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/files/SaveFile.h"
#include "frameworks/widgets/Controls.h"
#include "trend/Recorder.h"
#include "trend/TrendPlot.h"

namespace trend {

namespace {

constexpr int kRefreshMs = 250;
// One key per series, in series order; it makes the object names "chb_trend_<key>" for each check
// box and "st_trend_<key>" for each value label.
const char* const kSeriesKeys[kSeries] = {"up", "u1", "u2", "u3", "u4", "u5", "u6"};
const QString kNoValue = QStringLiteral("—");
const QString kNoCursor = QStringLiteral("Курсор не установлен: щелчок по графику или стрелки ← →.");
const QString kPngFilter = QStringLiteral("Рисунок PNG (*.png)");
const QString kPdfFilter = QStringLiteral("Документ PDF (*.pdf)");

// Draws on a transparent 16×16 pixmap: a 14×8 band at y 4 when `band` is set, otherwise a 16×4
// line at y 6.
QIcon swatch(const QColor& colour, bool band) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (band) p.fillRect(QRect(1, 4, 14, 8), colour);
    else p.fillRect(QRect(0, 6, 16, 4), colour);
    return QIcon(pixmap);
}

}  // namespace

// The timer is not started here; showEvent() or setLive() starts it. The closing refresh() fills
// the labels before the first tick.
TrendWindow::TrendWindow(const SeriesStore& store, Recorder& recorder, dialogs::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), recorder_(recorder), dialogs_(dialogs), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    build();
    resize(900, 560);
    setMinimumSize(600, 400);

    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &TrendWindow::refresh);
    connect(&recorder_, &Recorder::recordingChanged, this, &TrendWindow::showRecording);
    // Called once by hand so the caption and file label match a recording that is already running.
    showRecording(recorder_.recording());
    refresh();
}

void TrendWindow::build() {
    auto* top = new QHBoxLayout;
    w_.span = new QComboBox(this);
    w_.span->setObjectName(QStringLiteral("cb_trend_span"));
    // The index handler casts the index straight to TrendPlot::Span, so these items must stay in
    // the order Minute, TenMinutes, Hour, All.
    w_.span->addItems({QStringLiteral("1 мин"), QStringLiteral("10 мин"), QStringLiteral("1 ч"), QStringLiteral("Всё")});
    auto* spanCaption = new QLabel(QStringLiteral("&Окно:"), this);
    spanCaption->setBuddy(w_.span);
    w_.pause = new QPushButton(QStringLiteral("&Пауза"), this);
    w_.pause->setObjectName(QStringLiteral("btn_trend_pause"));
    w_.pause->setCheckable(true);
    w_.autoScale = new QCheckBox(QStringLiteral("&Автомасштаб"), this);
    w_.autoScale->setObjectName(QStringLiteral("chb_trend_auto"));
    w_.autoScale->setChecked(true);
    w_.low = new QSpinBox(this);
    w_.low->setObjectName(QStringLiteral("sp_trend_low"));
    w_.high = new QSpinBox(this);
    w_.high->setObjectName(QStringLiteral("sp_trend_high"));
    for (QSpinBox* s : {w_.low, w_.high}) {
        s->setRange(0, 65535);
        s->setSuffix(QStringLiteral(" В"));
        // Disabled because auto-scale starts checked; the auto-scale toggle enables or disables
        // them.
        s->setEnabled(false);
    }
    // These run before the valueChanged connections below, so they don't reach the plot; 0 and 300
    // equal TrendPlot's fixedLow_ and fixedHigh_ defaults.
    w_.low->setValue(0);
    w_.high->setValue(300);
    auto* lowCaption = new QLabel(QStringLiteral("о&т"), this);
    lowCaption->setBuddy(w_.low);
    auto* highCaption = new QLabel(QStringLiteral("&до"), this);
    highCaption->setBuddy(w_.high);
    w_.record = new QPushButton(kRecordCaption, this);
    w_.record->setObjectName(QStringLiteral("btn_trend_record"));
    w_.saveView = new QPushButton(QStringLiteral("Сохранить вид…"), this);
    w_.saveView->setObjectName(QStringLiteral("btn_trend_save"));
    top->addWidget(spanCaption);
    top->addWidget(w_.span);
    top->addWidget(w_.pause);
    top->addSpacing(12);
    top->addWidget(w_.autoScale);
    top->addWidget(lowCaption);
    top->addWidget(w_.low);
    top->addWidget(highCaption);
    top->addWidget(w_.high);
    top->addStretch(1);
    top->addWidget(w_.record);
    top->addWidget(w_.saveView);

    w_.plot = new TrendPlot(store_, this);
    w_.plot->setObjectName(QStringLiteral("TrendPlot"));

    auto* side = new QVBoxLayout;
    auto* values = new QGroupBox(QStringLiteral("Напряжения, В"), this);
    auto* valueGrid = new QGridLayout(values);
    for (int i = 0; i < kSeries; ++i) {
        const SeriesStyle& style = seriesStyles()[std::size_t(i)];
        auto* box = new QCheckBox(style.name, values);
        box->setObjectName(QStringLiteral("chb_trend_") + QLatin1String(kSeriesKeys[i]));
        box->setIcon(swatch(style.colour, false));
        // Checked before its toggled connection exists, so this sends nothing to the plot.
        box->setChecked(true);
        QLabel* value = makeStaticText(QStringLiteral("st_trend_") + QLatin1String(kSeriesKeys[i]), kNoValue, values);
        value->setAccessibleDescription(style.name + QStringLiteral(", В: последнее значение"));
        value->setMinimumWidth(56);
        valueGrid->addWidget(box, i, 0);
        valueGrid->addWidget(value, i, 1);
        w_.shown[std::size_t(i)] = box;
        w_.latest[std::size_t(i)] = value;
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { w_.plot->setSeriesVisible(i, on); });
    }
    auto* marks = new QGroupBox(QStringLiteral("Отметки на оси времени"), this);
    auto* markList = new QVBoxLayout(marks);
    for (const MarkStyle& mark : markStyles()) {
        auto* row = new QLabel(marks);
        // Rich text: a square in the mark's colour, then its name. The description names the state
        // the band stands for.
        row->setText(QStringLiteral("<span style='color:%1'>■</span> %2").arg(mark.colour.name(), mark.name));
        row->setAccessibleName(mark.name);
        row->setAccessibleDescription(QStringLiteral("Полоса: %1; пунктир: смена").arg(mark.on));
        markList->addWidget(row);
    }
    side->addWidget(values);
    side->addWidget(marks);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(w_.plot, 1);
    middle->addLayout(side);

    w_.cursor = new QLabel(kNoCursor, this);
    w_.cursor->setObjectName(QStringLiteral("st_trend_cursor"));
    w_.cursor->setAccessibleDescription(QStringLiteral("Показания курсора"));
    w_.cursor->setWordWrap(true);
    // Reserves room for two lines plus 4 px, so a wrapped reading doesn't resize the layout as it
    // comes and goes.
    w_.cursor->setMinimumHeight(2 * fontMetrics().height() + 4);
    w_.cursor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w_.file = new QLabel(this);
    w_.file->setObjectName(QStringLiteral("st_trend_file"));
    w_.file->setAccessibleDescription(QStringLiteral("Файл записи"));

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
    all->addWidget(w_.cursor);
    all->addWidget(w_.file);

    // The tab order follows the window from top left to bottom right.
    connect(w_.span, &QComboBox::currentIndexChanged, this,
            [this](int index) { w_.plot->setSpan(TrendPlot::Span(index)); });
    // Pause runs both ways: the button sets the plot, and the plot's own pausedChanged (for
    // instance from setView) sets the button. setChecked on a button already in that state emits
    // no toggled.
    connect(w_.pause, &QPushButton::toggled, w_.plot, &TrendPlot::setPaused);
    connect(w_.plot, &TrendPlot::pausedChanged, w_.pause, &QPushButton::setChecked);
    connect(w_.autoScale, &QCheckBox::toggled, this, [this](bool on) {
        w_.low->setEnabled(!on);
        w_.high->setEnabled(!on);
        w_.plot->setAutoScale(on);
    });
    // Reads both spin boxes on every change and sends the pair; nothing here keeps low below high.
    const auto fixedScale = [this] { w_.plot->setFixedScale(w_.low->value(), w_.high->value()); };
    connect(w_.low, &QSpinBox::valueChanged, this, fixedScale);
    connect(w_.high, &QSpinBox::valueChanged, this, fixedScale);
    connect(w_.plot, &TrendPlot::cursorChanged, this, &TrendWindow::showCursor);
    // A view change can change the reading at an unmoved cursor, so it refreshes the text as well.
    connect(w_.plot, &TrendPlot::viewChanged, this, &TrendWindow::showCursor);
    connect(w_.record, &QPushButton::clicked, this, guarded(dialogs_, [this] { onRecordClicked(); }));
    connect(w_.saveView, &QPushButton::clicked, this, guarded(dialogs_, [this] { onSaveViewClicked(); }));
}

// Refreshes first so data that arrived while hidden shows at once; the timer runs only while live.
void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    if (live_) timer_->start();
}

// When hidden, the timer is left alone; showEvent() starts it later.
void TrendWindow::setLive(bool live) {
    live_ = live;
    // Stopped, the timer runs on until the last statuses are shown (refresh() stops it).
    if (live && isVisible()) timer_->start();
}

// Stopped on hide, so a hidden window does no refresh work.
void TrendWindow::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void TrendWindow::refresh() {
    // Labels and cursor are touched only when the store has changed since the last shown revision.
    if (store_.revision() != shownRevision_) {
        shownRevision_ = store_.revision();
        const std::optional<Sample> last = store_.latest();
        for (int i = 0; i < kSeries; ++i) {
            // Without any sample, each label shows the dash.
            const QString text = last ? QString::number(last->values[std::size_t(i)]) : kNoValue;
            QLabel* label = w_.latest[std::size_t(i)];
            // Compared first, so an unchanged value doesn't trigger a relabel.
            if (label->text() != text) label->setText(text);
        }
        // A reading from points turns into a reading from buckets as they age.
        showCursor();
        // The plot's result is ignored here, so the timer keeps running after new data even when
        // not live; a later tick with nothing new decides whether to stop.
        w_.plot->refresh();
        return;
    }
    // Nothing new: idle once the poll has stopped and all is drawn.
    if (w_.plot->refresh() && !live_) timer_->stop();
}

void TrendWindow::showCursor() {
    // Depends on cursorTime(), since cursorText() is empty without a cursor.
    const QString text = w_.plot->cursorTime() ? w_.plot->cursorText() : kNoCursor;
    if (w_.cursor->text() != text) w_.cursor->setText(text);
}

void TrendWindow::showRecording(bool recording) {
    w_.record->setText(recording ? kStopCaption : kRecordCaption);
    w_.file->setText(recording ? QStringLiteral("Запись в файл %1").arg(QDir::toNativeSeparators(recorder_.path()))
                               : QString());
}

// One button toggles: while recording it stops; otherwise it asks for a file and starts.
void TrendWindow::onRecordClicked() {
    if (recorder_.recording()) {
        recorder_.stop();
        return;
    }
    // An unset baseName falls back to "тренд".
    const QString proposed = (baseName ? baseName() : QStringLiteral("тренд")) + QStringLiteral(".csv");
    QString path = dialogs_.saveFileName(QStringLiteral("Записывать тренд в CSV"), QDir::homePath(), proposed,
                                         QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) return;
    // A suffix is added only when there is none: "data" becomes "data.csv", but "data.txt" stays
    // as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    QString why;
    // On failure `why` carries the recorder's reason into the error text.
    if (!recorder_.start(path, &why))
        dialogs_.error(QStringLiteral("Файл %1 не создан: %2.").arg(QDir::toNativeSeparators(path), why));
}

void TrendWindow::onSaveViewClicked() {
    const QString proposed = (baseName ? baseName() : QStringLiteral("тренд")) + QStringLiteral(".png");
    QString filter;
    QString path = dialogs_.saveFileName(QStringLiteral("Сохранить вид тренда"), QDir::homePath(), proposed,
                                         kPngFilter + QStringLiteral(";;") + kPdfFilter, &filter);
    if (path.isEmpty()) return;
    // Lower-cased so "view.PNG" keeps its name and counts as png.
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        // Any other suffix gets one appended from the chosen filter: "view.v2" with the PDF filter
        // becomes "view.v2.pdf"; every other case gets png.
        suffix = filter == kPdfFilter ? QStringLiteral("pdf") : QStringLiteral("png");
        path += QLatin1Char('.') + suffix;
    }
    QString why;
    // Only the chosen format is rendered, and the bytes are written whole.
    if (!files::saveWhole(path, suffix == QLatin1String("pdf") ? viewPdf() : viewPng(), &why))
        dialogs_.error(QStringLiteral("Файл %1 не сохранён: %2.").arg(QDir::toNativeSeparators(path), why));
}

QByteArray TrendWindow::viewPng() const {
    // At least 320×200, so a tiny or never-shown plot still gives a usable picture.
    const QSize size = w_.plot->size().expandedTo(QSize(320, 200));
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setFont(w_.plot->font());
        w_.plot->paint(p, image.rect());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray TrendWindow::viewPdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        // At 96 dpi, A4 landscape inside 12 mm margins gives about 273 mm × 186 mm, so roughly
        // 1032 × 703 px to lay out.
        pdf.setResolution(96);
        pdf.setTitle(kTitle);
        pdf.setCreator(QStringLiteral("tirma2"));
        QPainter p(&pdf);
        QFont font = w_.plot->font();
        font.setPointSizeF(9);
        p.setFont(font);
        // The printable area, moved to the origin, in pixels at that resolution.
        const QRect page(QPoint(0, 0), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
        QFont titleFont = font;
        titleFont.setPointSizeF(12);
        titleFont.setBold(true);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int lineHeight = QFontMetrics(font).height();
        p.setFont(titleFont);
        // With a device title "X" the heading reads "X — тренд напряжений"; without one it is just
        // the lower-cased title.
        const QString title = (deviceTitle ? deviceTitle() + QStringLiteral(" — ") : QString()) + kTitle.toLower();
        p.drawText(QRect(page.left(), page.top(), page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        p.setFont(font);
        p.drawText(QRect(page.left(), page.top() + titleHeight + 2, page.width(), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, w_.plot->viewText());
        // The view line starts 2 px below the title, and the content starts 8 px below the view
        // line.
        int top = page.top() + titleHeight + lineHeight + 10;
        if (w_.plot->cursorTime()) {
            // The cursor reading is word-wrapped into at most three lines, then a 4 px gap; the
            // plot fills the rest of the page down to its bottom.
            const QRect cursorBox(page.left(), top, page.width(), 3 * lineHeight);
            p.drawText(cursorBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, w_.plot->cursorText());
            top += cursorBox.height() + 4;
        }
        w_.plot->paint(p, QRect(page.left(), top, page.width(), page.bottom() - top));
    }
    return bytes;
}

}  // namespace trend
