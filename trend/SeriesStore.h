#pragma once
// The voltage trend's memory: every decoded status as one point of seven series (Uп, U1..U6)
// with its state flags, at the time its answer arrived. The recent points are kept as they
// came; every point is also summed up in time buckets (minimum and maximum of each series,
// and how the flags went) at three widths, so that a view of any length is drawn from a few
// tens of thousands of items at most and the memory stays bounded however long the poll runs:
//
//   points   the last 10 minutes, at most 150,000            24 bytes a point
//   1 s      the last 8 hours                                 56 bytes a bucket
//   1 min    the last 7 days
//   1 h      everything; when there are more than 4096, the width doubles
//
// At the line's full rate (about 220 statuses a second) 8 hours take some 5 MB; no run takes
// more than about 6 MB (8 MB with the poll stopped and started again every second or so).
//
// A view asks for its pixel columns (envelope()): each column gets the minimum and maximum of
// every series over its time, taken from the coarsest keeping whose items are still no wider
// than a column (older time from the next coarser that reaches back that far). Every point
// lies in some item of every keeping that still holds its time, so one point far off the
// others (a spike) shows in its column at every zoom; an item wider than a column covers all
// the columns it overlaps. A reading at a time (readingAt()) gives the point itself where the
// points are kept, the bucket's minimum and maximum before that.
//
// Times are milliseconds since the epoch and must not go back: a point older than the last
// one is put at the last one's time. endSegment() marks where the poll stopped, so that the
// drawing does not join the points across the pause. QtCore only: no widgets.
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace trend {

// Uп, U1..U6.
constexpr int kSeries = 7;

struct Sample {
    qint64 time = 0;  // ms since the epoch
    std::array<std::uint16_t, kSeries> values{};
    std::uint8_t flags = 0;  // the status flags (lamps, relays)
};

// One pixel column of a view. Empty when no point falls into its time.
struct Column {
    bool filled = false;
    // The poll started again in this column after a pause: no line from the columns before.
    bool segmentStart = false;
    std::array<std::uint16_t, kSeries> min{}, max{};
    std::uint8_t firstFlags = 0;  // the flags of the column's first point and its last
    std::uint8_t lastFlags = 0;
    std::uint8_t anyFlags = 0;    // a bit set in any point of the column
    std::uint8_t allFlags = 0;    // a bit set in every point of the column
};

// The series at one time: one point (exact) or a bucket (the range over its time).
struct Reading {
    qint64 from = 0, to = 0;  // the point's time twice, or the bucket's first and last point
    bool exact = false;
    std::array<std::uint16_t, kSeries> min{}, max{};
    std::uint8_t firstFlags = 0, lastFlags = 0;
};

class SeriesStore {
public:
    struct Limits {
        qint64 pointsSpanMs = 10 * 60 * 1000;
        int maxPoints = 150000;
        qint64 secondsSpanMs = 8 * 3600 * 1000;
        qint64 minutesSpanMs = 7 * 24 * 3600 * 1000LL;
        int maxWideBuckets = 4096;
    };

    SeriesStore();
    explicit SeriesStore(const Limits& limits);

    void append(Sample sample);
    // The poll stopped: the next point starts a new segment.
    void endSegment() { segmentPending_ = true; }
    void clear();

    bool empty() const { return points_.empty() && levels_[0].buckets.empty(); }
    std::optional<Sample> latest() const;
    // The time of the oldest point still summed up somewhere (0 when empty).
    qint64 firstTime() const;
    // Changes with every point added and with clear().
    quint64 revision() const { return revision_; }

    // `columns` columns of equal width over [from, to).
    std::vector<Column> envelope(qint64 from, qint64 to, int columns) const;
    void envelope(qint64 from, qint64 to, int columns, std::vector<Column>& out) const;

    // The point nearest `time` no farther than `tolerance` ms, or where only buckets are
    // left, the finest bucket that holds `time` (or lies within `tolerance` of it).
    std::optional<Reading> readingAt(qint64 time, qint64 tolerance) const;

    // Bytes held (the containers' own storage included).
    std::size_t memoryBytes() const;

private:
    struct Point {
        qint64 time;
        std::array<std::uint16_t, kSeries> values;
        std::uint8_t flags;
        bool segmentStart;
    };
    struct Bucket {
        qint64 first, last;
        std::array<std::uint16_t, kSeries> min, max;
        std::uint8_t firstFlags, lastFlags, anyFlags, allFlags;
        bool segmentStart;
    };
    struct Level {
        qint64 width;    // ms
        qint64 span;     // ms kept behind the newest point; 0: all (the width doubles instead)
        std::size_t maxBuckets;
        std::deque<Bucket> buckets;
    };
    static constexpr int kLevels = 3;

    void add(Level& level, const Point& p);
    static void widen(Level& level);
    // Folds the items of a keeping over [from, to) into the columns.
    template <class Items, class Fold>
    static void foldRange(const Items& items, qint64 from, qint64 to, Fold fold);

    Limits limits_;
    std::deque<Point> points_;
    std::array<Level, kLevels> levels_;
    bool segmentPending_ = true;
    quint64 revision_ = 0;
};

}  // namespace trend
