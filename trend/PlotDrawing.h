#pragma once
// The drawing of the trend's plot from a SeriesStore into a rectangle of a painter (the
// window's plot, a PNG picture, a PDF page): the seven voltages against time, each pixel
// column as the minimum-to-maximum of its time (a column touches the one before, so a step
// stays a line; a pause of the poll leaves a gap); the scale; under the time axis three rows
// for the voltage lamps "Норма" and "Критическое" and the motor's relays: a band where on,
// a lighter one where it changed within a column, and a tick with a dashed line up through
// the plot where it changed; the cursor with its values; the legend, the date and the pause.
//
// On the screen and in pictures the plot area is an image of its own, written pixel by pixel
// (many times faster than the painter's lines); in a PDF everything is the painter's lines
// and texts. What to show is a PlotView; the drawing keeps only buffers between two drawings.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "trend/SeriesStore.h"

class QFontMetrics;
class QPainter;

namespace trend {

struct SeriesStyle {
    QString name;
    QColor colour;
};
// Uп, U1..U6.
const std::array<SeriesStyle, kSeries>& seriesStyles();

// The three state rows: the status flag, its name and colour.
struct MarkStyle {
    std::uint8_t flag;
    QString name;
    QColor colour;
    QString on, off;  // how the cursor tells its state
};
const std::array<MarkStyle, 3>& markStyles();

// What a drawing shows.
struct PlotView {
    qint64 from = 0, to = 1;  // the time range [from, to), ms since the epoch
    std::array<bool, kSeries> visible{};
    bool autoScale = true;
    int fixedLow = 0, fixedHigh = 300;  // V, when not autoscaled
    std::optional<qint64> cursor;
    bool paused = false;
};

class PlotDrawing {
public:
    struct Scale {
        double low = 0, high = 1;  // V
        double step = 1;
    };

    explicit PlotDrawing(const SeriesStore& store);

    // Draws `view` into `area`; returns the vertical scale it took.
    Scale draw(QPainter& painter, const QRect& area, const PlotView& view);
    // The scale a drawing `columns` wide would take.
    Scale scaleOf(const PlotView& view, int columns) const;

    // Where the time axis runs in a drawing into `area`, and the state row `row` (Норма,
    // Критическое, Двигатель) under it.
    static QRect plotArea(const QRect& area, const QFontMetrics& fm);
    static QRect markRowArea(int row, const QRect& area, const QFontMetrics& fm);

private:
    static Scale scaleOf(const PlotView& view, const std::vector<Column>& columns);

    const SeriesStore& store_;
    std::vector<Column> columns_;
    QImage layer_;                        // the plot area, where the series are written
    QHash<QString, QStaticText> texts_;   // labels laid out for the screen
    QFont textFont_;
};

}  // namespace trend
