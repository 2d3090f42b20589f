/*
 * Draws the trend plot from a SeriesStore into a painter's rectangle. layoutFor splits the area
 * into legend, plot, three state rows and the time axis. scaleOf picks the vertical scale from the
 * visible series. draw then lays down the value grid, time ticks, state bands, series columns,
 * cursor and legend, in that order. On a raster paint engine the plot area is written pixel by
 * pixel into the cached layer_ image and painted with one drawImage; on any other engine
 * everything is painter lines. columns_, layer_ and texts_ are only reused buffers, and the static
 * area helpers run the same layoutFor, so they match a drawing made with the same font.
 */
#include "PlotDrawing.h"

#include <QDateTime>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "device/DeviceStatus.h"

namespace trend {

// Built once on the first call. Index i here is the same index draw uses for PlotView::visible and
// for a Column's min and max.
const std::array<SeriesStyle, kSeries>& seriesStyles() {
    static const std::array<SeriesStyle, kSeries> styles = {{
        {QStringLiteral("Uп"), QColor(0x20, 0x20, 0x20)},
        {QStringLiteral("U1"), QColor(0x1f, 0x77, 0xb4)},
        {QStringLiteral("U2"), QColor(0xff, 0x7f, 0x0e)},
        {QStringLiteral("U3"), QColor(0x2c, 0xa0, 0x2c)},
        {QStringLiteral("U4"), QColor(0xd6, 0x27, 0x28)},
        {QStringLiteral("U5"), QColor(0x94, 0x67, 0xbd)},
        {QStringLiteral("U6"), QColor(0x8c, 0x56, 0x4b)},
    }};
    return styles;
}

// Row r of draw and markRowArea is entry r here, and kMarkRowNames follows the same order.
const std::array<MarkStyle, 3>& markStyles() {
    static const std::array<MarkStyle, 3> styles = {{
        {diag::kFlagNormal, QStringLiteral("Норма"), QColor(0x2e, 0x9d, 0x3a), QStringLiteral("горит"),
         QStringLiteral("не горит")},
        {diag::kFlagCritical, QStringLiteral("Критическое"), QColor(0xd0, 0x20, 0x20), QStringLiteral("горит"),
         QStringLiteral("не горит")},
        {diag::kFlagRelays, QStringLiteral("Двигатель"), QColor(0x15, 0x5f, 0xc0), QStringLiteral("включён"),
         QStringLiteral("отключён")},
    }};
    return styles;
}

namespace {

// Milliseconds, the unit of every time in a PlotView.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr int kMinAutoRange = 20;  // V
// The row names under the time axis, short to fit beside the scale.
const QString kMarkRowNames[3] = {QStringLiteral("Норма"), QStringLiteral("Крит."), QStringLiteral("Двиг.")};

// Every axis, cursor and legend text is in local time.
QDateTime local(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// 1, 2 or 5 times a power of ten, at least `raw`; at least 1 (the values are whole volts).
double niceStep(double raw) {
    // Example: raw 38.3 gives power 10; 1×10 and 2×10 fall short and 5×10 reaches it, so the step
    // is 50.
    if (raw <= 1) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// The time between two labels of the axis: the first of these that leaves `minPx` pixels
// between the labels.
qint64 timeStep(qint64 length, int width, int minPx) {
    static const qint64 steps[] = {100,        200,        500,        kSecond,     2 * kSecond, 5 * kSecond,
                                   10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute,     2 * kMinute, 5 * kMinute,
                                   10 * kMinute, 15 * kMinute, 30 * kMinute, kHour,       2 * kHour,   3 * kHour,
                                   6 * kHour,  12 * kHour, kDay,       2 * kDay,    7 * kDay,    14 * kDay};
    // Width is clamped to 1 so a degenerate plot cannot divide by zero. Example: an hour over 900
    // px is 4000 ms/px; with minPx 100, five minutes gives 75 px and ten minutes gives 150 px, so
    // the step is ten minutes.
    const double msPerPx = double(length) / std::max(1, width);
    for (const qint64 s : steps)
        if (double(s) / msPerPx >= minPx) return s;
    // Beyond two weeks the step doubles from 28 days until the labels are far enough apart.
    qint64 s = 28 * kDay;
    while (double(s) / msPerPx < minPx) s *= 2;
    return s;
}

QString tickText(qint64 t, qint64 step) {
    const QDateTime at = local(t);
    // A day step, or a tick on local midnight with a step of a second or more, shows the date, so
    // a day change is readable. Otherwise the precision follows the step.
    if (step >= kDay || (at.time() == QTime(0, 0) && step >= kSecond)) return at.toString(QStringLiteral("dd.MM"));
    if (step >= kMinute) return at.toString(QStringLiteral("HH:mm"));
    if (step >= kSecond) return at.toString(QStringLiteral("HH:mm:ss"));
    return at.toString(QStringLiteral("HH:mm:ss,zzz"));
}

// rowHeight is the height of each of the three state rows that make up `marks`.
struct Layout {
    QRect legend, plot, marks, axis;
    int rowHeight = 0;
};

// The left margin fits a five-digit scale value or the longest row name, plus 10 px. The plot
// takes what is left after the legend, a 4 px gap, the state rows and the axis. Example: with a 16
// px line on a 400 px area, rowHeight is 14, the legend 24, the rows 42, the axis 22, and the plot
// 308 px.
Layout layoutFor(const QRect& area, const QFontMetrics& fm) {
    Layout l;
    const int line = fm.height();
    int left = fm.horizontalAdvance(QStringLiteral("00000"));
    for (const QString& name : kMarkRowNames) left = std::max(left, fm.horizontalAdvance(name));
    left += 10;
    l.rowHeight = std::max(10, line - 2);
    const int legendHeight = line + 8;
    const int marksHeight = 3 * l.rowHeight;
    const int axisHeight = line + 6;
    const int top = area.top() + legendHeight;
    const int plotHeight = std::max(10, area.height() - legendHeight - 4 - marksHeight - axisHeight);
    const int width = std::max(10, area.width() - left - 12);
    l.legend = QRect(area.left() + left, area.top(), width, legendHeight);
    l.plot = QRect(area.left() + left, top, width, plotHeight);
    l.marks = QRect(l.plot.left(), l.plot.bottom() + 5, width, marksHeight);
    l.axis = QRect(area.left(), l.marks.bottom() + 1, area.width(), axisHeight);
    return l;
}

// Where the time of a cursor at `cursor` is written under the axis of a view [from, to)
// (empty without a cursor in the view).
QRect cursorLabelBox(std::optional<qint64> cursor, const Layout& l, const QRect& area, qint64 from, qint64 to,
                     const QFontMetrics& fm) {
    // Without a cursor inside the view the box is empty; draw tests isEmpty to skip the cursor. x
    // is found the same way as draw's xOf, and the box is clamped so it stays inside the area.
    if (!cursor || *cursor < from || *cursor >= to) return {};
    const int x = l.plot.left() + int((*cursor - from) * l.plot.width() / std::max<qint64>(1, to - from));
    const int w = fm.horizontalAdvance(local(*cursor).toString(QStringLiteral("HH:mm:ss,zzz"))) + 8;
    return QRect(std::clamp(x - w / 2, area.left(), area.right() - w), l.axis.top() + 2, w, fm.height() + 2);
}

}  // namespace

PlotDrawing::PlotDrawing(const SeriesStore& store) : store_(store) {}

QRect PlotDrawing::plotArea(const QRect& area, const QFontMetrics& fm) { return layoutFor(area, fm).plot; }

// The same rectangle draw fills for state row `row`, counted from 0 at the top, with 1 px off the
// top and 2 px off the bottom.
QRect PlotDrawing::markRowArea(int row, const QRect& area, const QFontMetrics& fm) {
    const Layout l = layoutFor(area, fm);
    return QRect(l.marks.left(), l.marks.top() + row * l.rowHeight + 1, l.marks.width(), l.rowHeight - 3);
}

// Reads the envelope into a local vector rather than columns_, so it can be const and leaves
// draw's buffer alone.
PlotDrawing::Scale PlotDrawing::scaleOf(const PlotView& view, int columns) const {
    std::vector<Column> envelope;
    store_.envelope(view.from, view.to, std::max(1, columns), envelope);
    return scaleOf(view, envelope);
}

PlotDrawing::Scale PlotDrawing::scaleOf(const PlotView& view, const std::vector<Column>& columns) {
    Scale s;
    // Fixed limits are used as given; the step aims at about six intervals, e.g. 0..300 gives 50.
    if (!view.autoScale) {
        s.low = view.fixedLow;
        s.high = view.fixedHigh;
        s.step = niceStep((s.high - s.low) / 6.0);
        return s;
    }
    // The start values lie outside any reading, so the first visible filled column replaces both;
    // hi still below 0 afterwards means nothing visible had a point.
    int lo = 65536, hi = -1;
    for (const Column& c : columns) {
        if (!c.filled) continue;
        for (int i = 0; i < kSeries; ++i) {
            if (!view.visible[std::size_t(i)]) continue;
            lo = std::min<int>(lo, c.min[std::size_t(i)]);
            hi = std::max<int>(hi, c.max[std::size_t(i)]);
        }
    }
    if (hi < 0) {
        lo = 0;
        hi = 250;
    }
    // At least 20 V: the device reads whole volts, and a volt of noise is no cliff.
    if (hi - lo < kMinAutoRange) {
        // Example: 228..233 is centred at 230 and widened to 220..240. The max with 0 keeps the
        // range from going negative.
        lo = std::max(0, (lo + hi) / 2 - kMinAutoRange / 2);
        hi = lo + kMinAutoRange;
    }
    // Example: 220..240 gives a raw step of 3.33, so a step of 5. The range rounds out to
    // 220..240, and both margins are then under 1.25, so the scale becomes 215..245.
    const double step = niceStep((hi - lo) / 6.0);
    s.step = step;
    s.low = std::floor(lo / step) * step;
    s.high = std::ceil(hi / step) * step;
    // Room above and below the lines, so that they do not run on the frame.
    if (s.high - hi < step * 0.25) s.high += step;
    // s.low is a multiple of the step, so the s.low > 0 test keeps the lowered bound from going
    // below zero.
    if (lo - s.low < step * 0.25 && s.low > 0) s.low -= step;
    return s;
}

PlotDrawing::Scale PlotDrawing::draw(QPainter& p, const QRect& area, const PlotView& v) {
    p.save();
    p.setClipRect(area);
    const QFontMetrics fm = p.fontMetrics();
    const Layout l = layoutFor(area, fm);
    const QRect& plot = l.plot;
    // On the screen and in pictures the plot area is an image of its own (below).
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (raster) {
        for (const QRect& r : QRegion(area).subtracted(QRegion(plot))) p.fillRect(r, Qt::white);
    } else {
        p.fillRect(area, Qt::white);
    }
    // One line of text in a box. On the screen the laid-out texts are kept: the same labels
    // come at every drawing.
    if (texts_.size() > 400 || textFont_ != p.font()) {
        texts_.clear();
        textFont_ = p.font();
    }
    // On other engines the label is plain drawText. On raster it draws a cached static text placed
    // by hand: the horizontal alignment follows `align`, and the text is always centred
    // vertically.
    const auto label = [&](const QRect& box, Qt::Alignment align, const QString& text) {
        if (!raster) return p.drawText(box, int(align), text);
        auto it = texts_.find(text);
        if (it == texts_.end()) {
            QStaticText laid(text);
            laid.setTextFormat(Qt::PlainText);
            laid.prepare(QTransform(), p.font());
            it = texts_.insert(text, laid);
        }
        const QSizeF size = it->size();
        qreal x = box.left();
        if (align & Qt::AlignRight) x = box.right() + 1 - size.width();
        else if (align & Qt::AlignHCenter) x = box.left() + (box.width() - size.width()) / 2;
        p.drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), *it);
    };
    // At least 1 ms, so that xOf never divides by zero.
    const qint64 length = std::max<qint64>(1, v.to - v.from);
    const QColor grid(0xe4, 0xe4, 0xe4);
    const QColor axisText(0x40, 0x40, 0x40);

    // One envelope column per plot pixel: column c lies at x = plot.left() + c.
    store_.envelope(v.from, v.to, plot.width(), columns_);
    const Scale s = scaleOf(v, columns_);
    // Keeps yOf finite when fixed limits are equal.
    const double range = std::max(1e-9, s.high - s.low);
    const auto yOf = [&](double value) {
        // s.high maps to plot.top() and s.low to the plot's last row. Example: on a 308 px plot,
        // 230 on 215..245 lies (15/30)×307 = 153.5 rows down, rounded to 154.
        return plot.top() + int(std::lround((s.high - value) / range * (plot.height() - 1)));
    };
    const auto xOf = [&](qint64 t) { return plot.left() + int((t - v.from) * plot.width() / length); };

    // What lies under the lines: the scale's grid, the time grid and the changes of the
    // states, as lines at these heights and columns.
    QList<int> gridRows, gridColumns;
    // Rows start at the first step multiple at or above low; the 1e-9 tolerance keeps the top row
    // despite accumulated floating error.
    for (double value = std::ceil(s.low / s.step) * s.step; value <= s.high + 1e-9; value += s.step) {
        const int y = yOf(value);
        gridRows << y;
        p.setPen(axisText);
        label(QRect(area.left(), y - fm.height() / 2, plot.left() - area.left() - 5, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(value, 'f', 0));
    }
    // Labels need the width of the longest tick text plus 12 px between them.
    const qint64 step = timeStep(length, plot.width(), fm.horizontalAdvance(QStringLiteral("00:00:00,000")) + 12);
    // Ticks fall on local multiples of the step: shift by the UTC offset at `from`, round up,
    // shift back. Example: at +3 h with a one-hour step, each tick is a local whole hour.
    const qint64 offset = qint64(local(v.from).offsetFromUtc()) * 1000;
    qint64 tick = ((v.from + offset + step - 1) / step) * step - offset;
    // Integer division truncates toward zero, so for times before the epoch the rounded tick can
    // land before `from`.
    if (tick < v.from) tick += step;
    const QRect cursorBox = cursorLabelBox(v.cursor, l, area, v.from, v.to, fm);
    for (; tick < v.to; tick += step) {
        const int x = xOf(tick);
        gridColumns << x;
        const QString text = tickText(tick, step);
        const int w = fm.horizontalAdvance(text);
        const QRect box(x - w / 2 - 2, l.axis.top() + 3, w + 4, fm.height());
        // A label that would leave the area or cover the cursor's time is dropped; its grid line
        // stays.
        if (box.left() < area.left() || box.right() > area.right() || box.intersects(cursorBox)) continue;
        p.setPen(axisText);
        label(box, Qt::AlignCenter, text);
    }
    // The states: a band where on, a lighter one where it changed within a column; between
    // the columns with points (narrower than their spacing when zoomed in) a state lasts
    // until the next. A change is a column where it flipped.
    struct Band {
        int from, to;
        bool changing;
    };
    std::array<QList<Band>, 3> bands;
    std::array<QList<int>, 3> changes;
    // previous is the last filled column. A column is joined to it unless it starts a segment. A
    // change is marked where the flag is only partly set in a column, or where it differs between
    // the previous column's last sample and this column's first.
    for (int r = 0; r < 3; ++r) {
        const std::uint8_t flag = markStyles()[std::size_t(r)].flag;
        int previous = -1;
        for (int c = 0; c < int(columns_.size()); ++c) {
            const Column& col = columns_[std::size_t(c)];
            if (!col.filled) continue;
            const bool joined = previous >= 0 && !col.segmentStart;
            const bool on = col.allFlags & flag;
            const bool mixed = !on && (col.anyFlags & flag);
            if (mixed || (joined && ((columns_[std::size_t(previous)].lastFlags ^ col.firstFlags) & flag)))
                changes[std::size_t(r)] << plot.left() + c;
            // A joined column's band reaches back over the empty columns, so the state lasts until
            // the next point.
            const int from = joined ? previous + 1 : c;
            QList<Band>& list = bands[std::size_t(r)];
            if (on || mixed) {
                // Adjacent bands of the same kind merge. Example: column 10 is on and column 12 is
                // joined with 11 empty; 12 starts at 11, so band {10,10} becomes {10,12}.
                if (!list.isEmpty() && list.last().changing == mixed && list.last().to == from - 1) list.last().to = c;
                else list << Band{from, c, mixed};
            }
            previous = c;
        }
    }
    // The changes are drawn in a light tint of their state's colour, as dashes.
    std::array<QColor, 3> tints;
    for (int r = 0; r < 3; ++r) {
        const QColor c = markStyles()[std::size_t(r)].colour;
        // Each channel moves halfway to white, e.g. 0 becomes 127.
        tints[std::size_t(r)] = QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
    }

    // The series: each column from its minimum to its maximum, reaching to the column before
    // (a line across columns without points). On the screen and in pictures the plot area is
    // an image written pixel by pixel, with the grid and the changes under the lines: many
    // times faster than the painter's lines (whose dashes, and QImage::fill, go through a
    // pool of threads). In a PDF they are the painter's lines.
    QRgb* pixels = nullptr;
    qsizetype stride = 0;
    if (raster) {
        // The image is reallocated only when the plot size changes. The stride is in pixels,
        // because bytesPerLine can exceed the width.
        if (layer_.size() != plot.size()) layer_ = QImage(plot.size(), QImage::Format_RGB32);
        pixels = reinterpret_cast<QRgb*>(layer_.bits());
        stride = layer_.bytesPerLine() / qsizetype(sizeof(QRgb));
        std::fill_n(pixels, stride * plot.height(), QRgb(0xFFFFFFFF));
        const QRgb gridRgb = grid.rgb();
        for (const int y : gridRows)
            if (y >= plot.top() && y <= plot.bottom())
                std::fill_n(pixels + (y - plot.top()) * stride, plot.width(), gridRgb);
        // Writes a full-height column. Dashed columns set rows where (y & 7) < 4: four pixels on,
        // four off.
        const auto column = [&](int x, QRgb rgb, bool dashed) {
            if (x < plot.left() || x > plot.right()) return;
            for (int y = 0; y < plot.height(); ++y)
                if (!dashed || (y & 7) < 4) pixels[y * stride + (x - plot.left())] = rgb;
        };
        for (const int x : gridColumns) column(x, gridRgb, false);
        for (int r = 0; r < 3; ++r)
            for (const int x : changes[std::size_t(r)]) column(x, tints[std::size_t(r)].rgb(), true);
    } else {
        p.save();
        // One pixel is added because plot.right() and plot.bottom() are inside the frame line
        // drawn later.
        p.setClipRect(plot.adjusted(0, 0, 1, 1));
        p.setPen(grid);
        for (const int y : gridRows) p.drawLine(plot.left(), y, plot.right(), y);
        for (const int x : gridColumns) p.drawLine(x, plot.top(), x, plot.bottom());
        for (int r = 0; r < 3; ++r) {
            p.setPen(QPen(tints[std::size_t(r)], 1, Qt::DashLine));
            for (const int x : changes[std::size_t(r)]) p.drawLine(x, plot.top(), x, plot.bottom());
        }
        p.restore();
    }
    QVector<QLine> lines;
    for (int i = 0; i < kSeries; ++i) {
        if (!v.visible[std::size_t(i)]) continue;
        const QColor colour = seriesStyles()[std::size_t(i)].colour;
        const QRgb rgb = colour.rgb();
        lines.clear();
        int previous = -1;
        for (int c = 0; c < int(columns_.size()); ++c) {
            const Column& col = columns_[std::size_t(c)];
            if (!col.filled) continue;
            int lo = col.min[std::size_t(i)];
            int hi = col.max[std::size_t(i)];
            const int x = plot.left() + c;
            // When the previous filled column is adjacent, this column's span is stretched to
            // touch it. Example: 220..222 then 230..231 gives 222..231, so a step stays one line.
            // Over empty columns, a line instead joins the two midpoints.
            if (previous >= 0 && !col.segmentStart) {
                const Column& before = columns_[std::size_t(previous)];
                const int beforeLo = before.min[std::size_t(i)];
                const int beforeHi = before.max[std::size_t(i)];
                if (previous == c - 1) {
                    hi = std::max(hi, beforeLo);
                    lo = std::min(lo, beforeHi);
                } else {
                    lines << QLine(plot.left() + previous, yOf((beforeLo + beforeHi) / 2.0), x, yOf((lo + hi) / 2.0));
                }
            }
            previous = c;
            if (!raster) {
                lines << QLine(x, yOf(hi), x, yOf(lo));
                continue;
            }
            // Clamped to the image, because a fixed scale can put values above or below the plot.
            const int top = std::max(0, yOf(hi) - plot.top());
            const int bottom = std::min(plot.height() - 1, yOf(lo) - plot.top());
            for (QRgb *pixel = pixels + top * stride + c, *end = pixels + bottom * stride + c; pixel <= end; pixel += stride)
                *pixel = rgb;
        }
        if (lines.isEmpty()) continue;
        if (raster) {
            // Translated so plot coordinates land on the image. This painter ends with the block,
            // before the image is drawn at the end of the loop.
            QPainter across(&layer_);
            across.translate(-plot.topLeft());
            across.setPen(QPen(colour, 1));
            across.drawLines(lines);
        } else {
            p.save();
            p.setClipRect(plot.adjusted(0, 0, 1, 1));
            p.setPen(QPen(colour, 1));
            p.drawLines(lines);
            p.restore();
        }
    }
    if (raster) p.drawImage(plot.topLeft(), layer_);

    // The state rows under the time axis, with the time grid and the changes through them.
    p.setPen(grid);
    // The time grid continues down through the state rows.
    for (const int x : gridColumns) p.drawLine(x, plot.bottom() + 1, x, l.marks.bottom());
    for (int r = 0; r < 3; ++r) {
        const MarkStyle& mark = markStyles()[std::size_t(r)];
        const QRect row(l.marks.left(), l.marks.top() + r * l.rowHeight + 1, l.marks.width(), l.rowHeight - 3);
        p.setPen(mark.colour);
        label(QRect(area.left(), row.top() - 1, plot.left() - area.left() - 5, l.rowHeight),
                   Qt::AlignRight | Qt::AlignVCenter, kMarkRowNames[r]);
        p.setPen(grid);
        p.drawLine(row.left(), row.bottom() + 1, row.right(), row.bottom() + 1);
        QColor light = mark.colour;
        // Partial-change bands use the row colour at alpha 110.
        light.setAlpha(110);
        for (const Band& b : bands[std::size_t(r)])
            p.fillRect(QRect(plot.left() + b.from, row.top(), b.to - b.from + 1, row.height()),
                       b.changing ? light : mark.colour);
    }
    for (int r = 0; r < 3; ++r) {
        p.setPen(tints[std::size_t(r)]);
        // Each change tick runs from the plot's bottom to the bottom of its own row.
        const int bottom = l.marks.top() + (r + 1) * l.rowHeight - 2;
        for (const int x : changes[std::size_t(r)]) p.drawLine(x, plot.bottom() + 1, x, bottom);
    }

    if (store_.empty()) {
        p.setPen(axisText);
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("Нет данных: запустите опрос кнопкой «Диагностика»."));
    }

    // The cursor and its reading.
    if (!cursorBox.isEmpty()) {
        // The reading is searched within two columns' worth of time, at least a second. Example:
        // an hour over 900 px gives 8000 ms. Each visible series gets a 5 px marker spanning its
        // min..max.
        const int x = xOf(*v.cursor);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.drawLine(x, plot.top(), x, l.marks.bottom());
        const std::optional<Reading> r = store_.readingAt(*v.cursor, std::max<qint64>(2 * length / plot.width(), kSecond));
        if (r) {
            p.save();
            p.setClipRect(plot.adjusted(0, 0, 1, 1));
            for (int i = 0; i < kSeries; ++i) {
                if (!v.visible[std::size_t(i)]) continue;
                const int top = yOf(r->max[std::size_t(i)]);
                const int bottom = yOf(r->min[std::size_t(i)]);
                p.fillRect(QRect(x - 2, top - 2, 5, bottom - top + 5), seriesStyles()[std::size_t(i)].colour);
            }
            p.restore();
        }
        p.fillRect(cursorBox, QColor(0x30, 0x30, 0x30));
        p.setPen(Qt::white);
        p.drawText(cursorBox, Qt::AlignCenter, local(*v.cursor).toString(QStringLiteral("HH:mm:ss,zzz")));
    }

    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    // The legend over the plot: the series shown, the date, and the pause.
    int x = l.legend.left();
    // Each visible series gets a 16×3 swatch, its name, and a 14 px gap.
    const int y = l.legend.top() + l.legend.height() / 2;
    for (int i = 0; i < kSeries; ++i) {
        if (!v.visible[std::size_t(i)]) continue;
        const SeriesStyle& style = seriesStyles()[std::size_t(i)];
        p.fillRect(QRect(x, y - 1, 16, 3), style.colour);
        x += 20;
        p.setPen(style.colour);
        const int w = fm.horizontalAdvance(style.name);
        label(QRect(x, l.legend.top(), w + 2, l.legend.height()), Qt::AlignLeft | Qt::AlignVCenter, style.name);
        x += w + 14;
    }
    // to − 1 is the last millisecond in the view, so a view ending at midnight shows the day
    // before.
    QString right = local(v.to - 1).toString(QStringLiteral("dd.MM.yyyy"));
    if (v.paused) right = QStringLiteral("Пауза   ") + right;
    p.setPen(v.paused ? QColor(0xb0, 0x50, 0x00) : axisText);
    label(l.legend, Qt::AlignRight | Qt::AlignVCenter, right);
    p.restore();
    return s;
}

}  // namespace trend
