#pragma once
// The trend's plot in the window: what it shows and the mouse and the keys; the drawing is
// PlotDrawing's.
//
// What is shown: the last minute, 10 minutes or hour up to the newest point, or everything
// (span()), following the data; or, paused, a fixed time range, which zoom and pan set too
// (the data keep coming in meanwhile). The vertical scale fits the visible series (at least
// 20 V), or is fixed. A cursor reads every series at its time.
//
// Mouse: the wheel zooms the time around the pointer, a drag pans, a click puts the cursor,
// a double click goes back to following. Keys: Left and Right move the cursor by a column
// (or to the next point), + and - zoom, Escape removes the cursor.
//
// For assistive technology the plot's accessible description says what it shows (time
// range, scale, paused); the cursor's reading is cursorText().
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "trend/PlotDrawing.h"
#include "trend/SeriesStore.h"

namespace trend {

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    enum class Span { Minute, TenMinutes, Hour, All };

    explicit TrendPlot(const SeriesStore& store, QWidget* parent = nullptr);

    void setSpan(Span span);
    Span span() const { return span_; }
    // Paused, the view stays where it is; going on, it follows the data with its span.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Shows [from, to) and pauses.
    void setView(qint64 from, qint64 to);
    qint64 viewFrom() const { return view().from; }
    qint64 viewTo() const { return view().to; }

    void setSeriesVisible(int series, bool visible);
    bool seriesVisible(int series) const { return visible_[std::size_t(series)]; }
    void setAutoScale(bool on);
    bool autoScale() const { return autoScale_; }
    void setFixedScale(int low, int high);

    // The cursor at `time` (snapped to the nearest point when one is near).
    void setCursorTime(qint64 time);
    void clearCursor();
    std::optional<qint64> cursorTime() const { return cursor_; }
    // The reading at the cursor, every series, or an empty text without a cursor.
    QString cursorText() const;
    // What the plot shows, in words.
    QString viewText() const;

    // New data: redraws when following, at most every redrawInterval(). True when the
    // drawing is up to date (or paused, or hidden).
    bool refresh();
    int redrawInterval() const;

    // Draws the plot into `area` of `painter` (a picture or a PDF page).
    void paint(QPainter& painter, const QRect& area);

    // The plot area of a plot drawn into `area`: where the time axis runs.
    QRect plotArea(const QRect& area) const;
    // The state row `row` (Норма, Критическое, Двигатель) under it.
    QRect markRowArea(int row, const QRect& area) const;

signals:
    void pausedChanged(bool paused);
    void cursorChanged();
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct View {
        qint64 from = 0, to = 1;
    };
    View view() const;
    // What a drawing of `view` shows.
    PlotView plotView(const View& view) const;
    QString describe(const View& view, const PlotDrawing::Scale& scale) const;
    qint64 timeAtX(int x) const;
    // Zooms the view by `factor` (below 1: in) around `anchor`.
    void zoom(double factor, qint64 anchor);
    qint64 columnMs() const;
    void viewUpdated();

    const SeriesStore& store_;
    Span span_ = Span::Minute;
    bool paused_ = false;
    View fixed_;  // the view while paused
    std::array<bool, kSeries> visible_{};
    bool autoScale_ = true;
    int fixedLow_ = 0, fixedHigh_ = 300;
    std::optional<qint64> cursor_;
    PlotDrawing drawing_;
    QElapsedTimer sinceDrawn_;
    quint64 drawnRevision_ = 0;

    // A press of the left button: where, and the view then; a drag pans.
    std::optional<QPoint> pressedAt_;
    View pressedView_;
    bool dragging_ = false;
};

}  // namespace trend
