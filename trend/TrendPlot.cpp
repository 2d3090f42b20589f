/*
 * Shows the store's trend in a widget and keeps its view: either following the newest point (live)
 * or a fixed time range (paused), with a span, visible series, a scale and a cursor. view() works
 * out the range on each call, from the store while live and from fixed_ while paused. Any drag,
 * zoom or setView freezes the range into fixed_ and pauses. Drawing goes through drawing_, fed a
 * PlotView built from this state. paintEvent records the revision drawn, so refresh() asks for a
 * redraw only when new points have come and the redraw interval has run.
 */
#include "TrendPlot.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "device/DeviceStatus.h"

namespace trend {

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Every view is kept between 100 ms and about 100 years long.
constexpr qint64 kMinViewMs = 100;
constexpr qint64 kMaxViewMs = 100LL * 365 * kDay;

qint64 spanMs(TrendPlot::Span span) {
    switch (span) {
    case TrendPlot::Span::Minute: return kMinute;
    case TrendPlot::Span::TenMinutes: return 10 * kMinute;
    case TrendPlot::Span::Hour: return kHour;
    case TrendPlot::Span::All: break;
    }
    // Span::All is handled by the callers before they get here; here it falls back to a minute.
    return kMinute;
}

// The local time zone, as the axis labels and the cursor text show it.
QDateTime local(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

QString timeText(qint64 ms, bool millis) {
    return local(ms).toString(millis ? QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz") : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace

TrendPlot::TrendPlot(const SeriesStore& store, QWidget* parent) : QWidget(parent), store_(store), drawing_(store) {
    visible_.fill(true);
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, move events arrive only while a button is held, which is what dragging
    // needs.
    setMouseTracking(false);
    setMinimumSize(320, 200);
    setAutoFillBackground(false);
    // Qt clears no background before painting, as drawing_ paints the widget's whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("График напряжений"));
    setAccessibleDescription(viewText());
}

TrendPlot::View TrendPlot::view() const {
    if (paused_) return fixed_;
    const std::optional<Sample> last = store_.latest();
    // Views are [from, to), so the live view ends 1 ms past the newest point. Example: newest at
    // 1,000,000 with Span::Minute gives [940,001, 1,000,001). An empty store gives to = 0.
    const qint64 to = last ? last->time + 1 : 0;
    // All starts at the oldest time the store still holds, but always spans at least a minute.
    if (span_ == Span::All) return {std::min(store_.firstTime(), to - kMinute), to};
    return {to - spanMs(span_), to};
}

void TrendPlot::setSpan(Span span) {
    span_ = span;
    if (paused_) {
        const std::optional<Sample> last = store_.latest();
        // While paused, a new span keeps the right edge fixed, except that All reaches out to the
        // newest point.
        if (span == Span::All) fixed_ = {std::min(store_.firstTime(), fixed_.to - kMinute), last ? last->time + 1 : fixed_.to};
        else fixed_ = {fixed_.to - spanMs(span), fixed_.to};
    }
    viewUpdated();
}

void TrendPlot::setPaused(bool paused) {
    if (paused == paused_) return;
    // The live range is captured before paused_ flips, since afterwards view() would return the
    // old fixed_.
    if (paused) fixed_ = view();
    paused_ = paused;
    emit pausedChanged(paused);
    viewUpdated();
}

void TrendPlot::setView(qint64 from, qint64 to) {
    // The length is clamped around the middle. Example: setView(1000, 1050) gives length 100 and
    // middle 1025, so [975, 1075).
    const qint64 length = std::clamp(to - from, kMinViewMs, kMaxViewMs);
    const qint64 middle = from + (to - from) / 2;
    fixed_ = {middle - length / 2, middle - length / 2 + length};
    if (!paused_) {
        paused_ = true;
        emit pausedChanged(true);
    }
    viewUpdated();
}

void TrendPlot::setSeriesVisible(int series, bool visible) {
    visible_[std::size_t(series)] = visible;
    viewUpdated();
}

void TrendPlot::setAutoScale(bool on) {
    autoScale_ = on;
    viewUpdated();
}

void TrendPlot::setFixedScale(int low, int high) {
    fixedLow_ = std::min(low, high);
    fixedHigh_ = std::max(low, high);
    // Equal bounds are pulled one volt apart, so the scale never has zero height.
    if (fixedHigh_ == fixedLow_) ++fixedHigh_;
    viewUpdated();
}

void TrendPlot::viewUpdated() {
    setAccessibleDescription(viewText());
    update();
    emit viewChanged();
}

qint64 TrendPlot::columnMs() const {
    const View v = view();
    // Example: a 60,000 ms view over 600 pixels is 100 ms a column; the result is never below 1.
    return std::max<qint64>(1, (v.to - v.from) / std::max(1, plotArea(rect()).width()));
}

// Example: a 1 h view over 600 pixels (6,000 ms a column) redraws every 1,000 ms, and a 1 min view
// (100 ms a column) every 250 ms.
int TrendPlot::redrawInterval() const { return int(std::clamp<qint64>(columnMs(), 250, 1000)); }

bool TrendPlot::refresh() {
    // True means nothing waits to be drawn: the widget is hidden, paused, or has already drawn
    // this revision.
    if (!isVisible() || paused_ || store_.revision() == drawnRevision_) return true;
    // The window asks every 250 ms: a drawing due within the next few ms is due now.
    if (!sinceDrawn_.isValid() || sinceDrawn_.elapsed() + 20 >= redrawInterval()) update();
    return false;
}

QRect TrendPlot::plotArea(const QRect& area) const { return PlotDrawing::plotArea(area, fontMetrics()); }

QRect TrendPlot::markRowArea(int row, const QRect& area) const {
    return PlotDrawing::markRowArea(row, area, fontMetrics());
}

PlotView TrendPlot::plotView(const View& v) const {
    PlotView view;
    view.from = v.from;
    view.to = v.to;
    view.visible = visible_;
    view.autoScale = autoScale_;
    view.fixedLow = fixedLow_;
    view.fixedHigh = fixedHigh_;
    view.cursor = cursor_;
    view.paused = paused_;
    return view;
}

// Draws into any painter and area with the current view, and leaves the redraw bookkeeping alone.
void TrendPlot::paint(QPainter& painter, const QRect& area) { drawing_.draw(painter, area, plotView(view())); }

void TrendPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const View v = view();
    const PlotDrawing::Scale scale = drawing_.draw(p, rect(), plotView(v));
    // Recording what was drawn, and when, is what lets refresh() skip redraws until new points and
    // the interval both come.
    drawnRevision_ = store_.revision();
    sinceDrawn_.restart();
    // Following the data, the times shown move on with every drawing.
    const QString text = describe(v, scale);
    // The description is set only when its text changed.
    if (text != accessibleDescription()) setAccessibleDescription(text);
}

qint64 TrendPlot::timeAtX(int x) const {
    const QRect plot = plotArea(rect());
    const View v = view();
    // The + 0.5 takes the pixel's centre. Example: plot left 50, width 600, view [0, 60,000): x =
    // 50 gives 0.5 / 600 * 60,000 = 50 ms.
    const double at = (double(x - plot.left()) + 0.5) / std::max(1, plot.width());
    return v.from + qint64(std::llround(at * double(v.to - v.from)));
}

void TrendPlot::zoom(double factor, qint64 anchor) {
    const View v = view();
    // The anchor time stays at the same place on screen. Example: factor 0.5, anchor 30,000, view
    // [0, 60,000) gives [15,000, 45,000).
    const qint64 from = anchor - qint64(std::llround(double(anchor - v.from) * factor));
    const qint64 to = anchor + qint64(std::llround(double(v.to - anchor) * factor));
    setView(from, std::max(to, from + kMinViewMs));
}

void TrendPlot::setCursorTime(qint64 time) {
    const std::optional<Reading> r = store_.readingAt(time, std::max<qint64>(2 * columnMs(), kSecond));
    // The cursor snaps to a kept point found within two columns or a second, whichever is more;
    // over buckets it stays at the time asked.
    cursor_ = r && r->exact ? r->from : time;
    update();
    emit cursorChanged();
}

void TrendPlot::clearCursor() {
    if (!cursor_) return;
    cursor_.reset();
    update();
    emit cursorChanged();
}

QString TrendPlot::cursorText() const {
    if (!cursor_) return QString();
    const std::optional<Reading> r = store_.readingAt(*cursor_, std::max<qint64>(2 * columnMs(), kSecond));
    QString text = QStringLiteral("Курсор ") + timeText(*cursor_, true);
    if (!r) return text + QStringLiteral(": нет данных");
    // Over a bucket, each value is shown as its range over the bucket's first and last point.
    if (!r->exact)
        text += QStringLiteral(" (за %1–%2, наименьшее…наибольшее)")
                    .arg(local(r->from).toString(QStringLiteral("HH:mm:ss,zzz")),
                         local(r->to).toString(QStringLiteral("HH:mm:ss,zzz")));
    QStringList values;
    for (int i = 0; i < kSeries; ++i) {
        const std::size_t k = std::size_t(i);
        const QString value = r->min[k] == r->max[k] ? QString::number(r->min[k])
                                                     : QStringLiteral("%1…%2").arg(r->min[k]).arg(r->max[k]);
        values << seriesStyles()[k].name + QLatin1Char(' ') + value + QStringLiteral(" В");
    }
    QStringList states;
    for (const MarkStyle& mark : markStyles()) {
        const bool before = r->firstFlags & mark.flag;
        const bool after = r->lastFlags & mark.flag;
        states << mark.name + QStringLiteral(": ") +
                      (before == after ? (after ? mark.on : mark.off)
                                       : (before ? mark.on : mark.off) + QStringLiteral(" → ") + (after ? mark.on : mark.off));
    }
    return text + QStringLiteral(": ") + values.join(QStringLiteral(", ")) + QStringLiteral("; ") +
           states.join(QStringLiteral(", "));
}

QString TrendPlot::viewText() const {
    const View v = view();
    return describe(v, drawing_.scaleOf(plotView(v), plotArea(rect()).width()));
}

QString TrendPlot::describe(const View& v, const PlotDrawing::Scale& s) const {
    if (store_.empty()) return QStringLiteral("Нет данных");
    // v.to - 1 is the last millisecond inside the range; when it falls on the same date as the
    // start, only its time of day is shown.
    const QDateTime from = local(v.from), to = local(v.to - 1);
    QString text = QStringLiteral("С %1 по %2").arg(timeText(v.from, false),
                                                    from.date() == to.date()
                                                        ? to.toString(QStringLiteral("HH:mm:ss"))
                                                        : timeText(v.to - 1, false));
    text += QStringLiteral("; шкала %1–%2 В").arg(s.low, 0, 'f', 0).arg(s.high, 0, 'f', 0);
    text += autoScale_ ? QStringLiteral(" (автомасштаб)") : QStringLiteral(" (постоянная)");
    if (paused_) text += QStringLiteral("; пауза");
    return text;
}

void TrendPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->position().toPoint();
    // Drags are measured from the view at the press, so rounding does not pile up over many moves.
    pressedView_ = view();
    dragging_ = false;
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const int dx = event->position().toPoint().x() - pressedAt_->x();
    // A movement under 4 pixels still counts as a click, which sets the cursor on release.
    if (!dragging_ && std::abs(dx) < 4) return;
    if (!dragging_) setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    const qint64 length = pressedView_.to - pressedView_.from;
    // The view moves opposite to the mouse, so dragging right shows earlier time. Example: 60,000
    // ms over 600 pixels with dx = 10 gives shift −1,000.
    const qint64 shift = -qint64(std::llround(double(dx) * double(length) / std::max(1, plotArea(rect()).width())));
    setView(pressedView_.from + shift, pressedView_.to + shift);
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return QWidget::mouseReleaseEvent(event);
    if (!dragging_ && !store_.empty()) {
        const QRect plot = plotArea(rect());
        const int x = event->position().toPoint().x();
        // Only a click inside the plot area sets the cursor.
        if (x >= plot.left() && x <= plot.right()) setCursorTime(timeAtX(x));
    }
    if (dragging_) unsetCursor();
    pressedAt_.reset();
    dragging_ = false;
}

void TrendPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click goes back to following the newest point.
    if (event->button() == Qt::LeftButton) setPaused(false);
}

void TrendPlot::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units, and each notch up shrinks the view to 0.8 of its length around
    // the time under the mouse; two notches give 0.64.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || store_.empty()) return;
    zoom(std::pow(0.8, notches), timeAtX(event->position().toPoint().x()));
    event->accept();
}

void TrendPlot::keyPressEvent(QKeyEvent* event) {
    const View v = view();
    // Keys zoom around the cursor when there is one, else around the middle of the view.
    const qint64 centre = cursor_ ? *cursor_ : v.from + (v.to - v.from) / 2;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (store_.empty()) break;
        if (!cursor_) {
            setCursorTime(centre);
            break;
        }
        // A column further, or as many as it takes to reach the next point.
        const qint64 step = (event->key() == Qt::Key_Left ? -1 : 1) * columnMs();
        const qint64 from = *cursor_;
        for (int i = 1; i <= 64 && cursor_ == from; ++i) setCursorTime(from + i * step);
        break;
    }
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoom(0.5, centre); break;
    case Qt::Key_Minus: zoom(2.0, centre); break;
    case Qt::Key_Escape: clearCursor(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace trend
