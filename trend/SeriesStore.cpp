/*
 * Keeps the trend's points in a deque trimmed by age and by count, and folds each appended point
 * into three bucket keepings whose widths start at 1 s, 1 min and 1 h. append() clamps times so
 * they never go back, which lets every query binary-search with partition_point. envelope() picks
 * the finest keeping that fits a column, fills older time from coarser ones, and folds those
 * pieces into the columns oldest first. readingAt() answers from the points where they reach, else
 * from the first keeping that does. revision_ rises with each append and clear, so a view can tell
 * when there is something new to draw.
 */
#include "SeriesStore.h"

#include <algorithm>

namespace trend {

namespace {

// The storage of a deque as libstdc++ allocates it: nodes of 512 bytes and a map of
// pointers to them.
template <class T>
std::size_t dequeBytes(const std::deque<T>& d) {
    // Example: a 24-byte Point gives perNode 512 / 24 = 21, so 150,000 points take 150000 / 21 + 1
    // = 7143 nodes of 512 bytes, plus a map of 7143 + 8 pointers.
    constexpr std::size_t kNode = 512;
    constexpr std::size_t perNode = sizeof(T) < kNode ? kNode / sizeof(T) : 1;
    const std::size_t nodes = d.size() / perNode + 1;
    return nodes * std::max(kNode, sizeof(T)) + (nodes + 8) * sizeof(void*);
}

}  // namespace

SeriesStore::SeriesStore() : SeriesStore(Limits{}) {}

SeriesStore::SeriesStore(const Limits& limits) : limits_(limits) {
    const auto spanned = [](qint64 width, qint64 span) {
        // Twice the buckets the span holds: a poll started again and again opens a bucket at
        // each start, and these must stay bounded too.
        return Level{width, span, std::size_t(2 * (span / width) + 16), {}};
    };
    levels_[0] = spanned(1000, limits.secondsSpanMs);
    levels_[1] = spanned(60 * 1000, limits.minutesSpanMs);
    // A span of 0 means this keeping is never trimmed by age; add() widens it instead once it
    // holds more than maxWideBuckets.
    levels_[2] = Level{3600 * 1000, 0, std::size_t(limits.maxWideBuckets), {}};
}

void SeriesStore::append(Sample sample) {
    // Clamping keeps points_ and every keeping sorted by time, which the partition_point searches
    // below rely on.
    if (!points_.empty() && sample.time < points_.back().time) sample.time = points_.back().time;
    const Point p{sample.time, sample.values, sample.flags, segmentPending_};
    // The pending mark is consumed by this point alone, so only the first point after a pause
    // opens a segment.
    segmentPending_ = false;
    ++revision_;

    points_.push_back(p);
    // The newest point is never older than `oldest`, and std::max(1, …) lets at least one point
    // stay even when maxPoints is 0 or negative.
    const qint64 oldest = p.time - limits_.pointsSpanMs;
    while (!points_.empty() &&
           (points_.front().time < oldest || points_.size() > std::size_t(std::max(1, limits_.maxPoints))))
        points_.pop_front();
    for (Level& level : levels_) add(level, p);
}

void SeriesStore::add(Level& level, const Point& p) {
    std::deque<Bucket>& buckets = level.buckets;
    // A point joins the last bucket only when both fall in the same epoch-aligned slot of the
    // width. With width 1000, times 12,999 and 13,000 give slots 12 and 13, so the second opens a
    // new bucket. A segment start always opens one, so no bucket spans a pause.
    if (!buckets.empty() && !p.segmentStart && p.time / level.width == buckets.back().first / level.width) {
        Bucket& b = buckets.back();
        b.last = p.time;
        for (int i = 0; i < kSeries; ++i) {
            b.min[i] = std::min(b.min[i], p.values[i]);
            b.max[i] = std::max(b.max[i], p.values[i]);
        }
        // firstFlags stays as the bucket's opening point set it; anyFlags gathers bits by OR and
        // allFlags keeps only the bits set in every point, by AND.
        b.lastFlags = p.flags;
        b.anyFlags |= p.flags;
        b.allFlags &= p.flags;
    } else {
        // A new bucket begins with its single point as both ends, as minimum and maximum, and in
        // all four flag fields.
        buckets.push_back(Bucket{p.time, p.time, p.values, p.values, p.flags, p.flags, p.flags, p.flags, p.segmentStart});
    }
    if (level.span > 0) {
        // Trimming tests each bucket's last time, so a bucket that began before the span but
        // reaches into it is kept.
        const qint64 oldest = p.time - level.span;
        while (!buckets.empty() && (buckets.front().last < oldest || buckets.size() > level.maxBuckets))
            buckets.pop_front();
    } else {
        while (buckets.size() > level.maxBuckets) widen(level);
    }
}

// Doubles the width of a keeping, merging the buckets that fall into one wider bucket.
void SeriesStore::widen(Level& level) {
    level.width *= 2;
    std::deque<Bucket> merged;
    for (const Bucket& b : level.buckets) {
        // Doubling a width maps each old slot into exactly one new slot. Example: going from
        // 3,600,000 to 7,200,000, buckets first at 0 and 3,600,000 both fall in slot 0 and merge.
        if (merged.empty() || b.first / level.width != merged.back().first / level.width) {
            merged.push_back(b);
            continue;
        }
        // The merged bucket keeps the earlier bucket's first time, firstFlags and segmentStart,
        // and takes the later one's last time and lastFlags.
        Bucket& m = merged.back();
        m.last = b.last;
        for (int i = 0; i < kSeries; ++i) {
            m.min[i] = std::min(m.min[i], b.min[i]);
            m.max[i] = std::max(m.max[i], b.max[i]);
        }
        m.lastFlags = b.lastFlags;
        m.anyFlags |= b.anyFlags;
        m.allFlags &= b.allFlags;
    }
    level.buckets = std::move(merged);
}

void SeriesStore::clear() {
    points_ = {};
    for (Level& level : levels_) level.buckets = {};
    // widen() may have doubled the hour keeping's width, so clearing puts it back to one hour.
    levels_[2].width = 3600 * 1000;
    // The next point after a clear starts a segment, as it does after a pause.
    segmentPending_ = true;
    ++revision_;
}

std::optional<Sample> SeriesStore::latest() const {
    if (points_.empty()) return std::nullopt;
    const Point& p = points_.back();
    return Sample{p.time, p.values, p.flags};
}

qint64 SeriesStore::firstTime() const {
    // Coarsest first, as the coarser keepings reach furthest back in time.
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        if (!level->buckets.empty()) return level->buckets.front().first;
    return points_.empty() ? 0 : points_.front().time;
}

std::vector<Column> SeriesStore::envelope(qint64 from, qint64 to, int columns) const {
    std::vector<Column> out;
    envelope(from, to, columns, out);
    return out;
}

template <class Items, class Fold>
void SeriesStore::foldRange(const Items& items, qint64 from, qint64 to, Fold fold) {
    using Item = typename Items::value_type;
    // Points are searched by their time and buckets by their last time. That way a bucket that
    // began before `from` but ends inside the range is still folded in.
    auto it = std::partition_point(items.begin(), items.end(), [from](const Item& item) {
        if constexpr (std::is_same_v<Item, Point>) return item.time < from;
        else return item.last < from;
    });
    for (; it != items.end(); ++it) {
        if constexpr (std::is_same_v<Item, Point>) {
            // Items come in time order, so the first one starting at or after `to` ends the walk.
            if (it->time >= to) break;
        } else {
            if (it->first >= to) break;
        }
        fold(*it);
    }
}

void SeriesStore::envelope(qint64 from, qint64 to, int columns, std::vector<Column>& out) const {
    // The output is sized to `columns` even on the early return, so the caller always gets that
    // many columns, empty ones included.
    out.assign(std::size_t(std::max(columns, 0)), Column{});
    if (columns <= 0 || to <= from || empty()) return;
    const qint64 length = to - from;
    const auto columnOf = [from, length, columns](qint64 t) {
        // Example: with from 0, length 60,000 and 600 columns, t = 12,345 gives 12,345 * 600 /
        // 60,000 = column 123. A time before `from` goes to column 0 and a time past the end goes
        // to the last column.
        if (t < from) return 0;
        return int(std::min<qint64>(columns - 1, (t - from) * columns / length));
    };
    const auto merge = [&out, from](int c0, int c1, qint64 first, const std::array<std::uint16_t, kSeries>& lo,
                                    const std::array<std::uint16_t, kSeries>& hi, std::uint8_t firstFlags,
                                    std::uint8_t lastFlags, std::uint8_t any, std::uint8_t all, bool segmentStart) {
        for (int c = c0; c <= c1; ++c) {
            Column& col = out[std::size_t(c)];
            if (!col.filled) {
                col.filled = true;
                // Only the bucket's first column is marked, and only when its first point lies
                // inside the view, so a segment that began off screen marks no column.
                col.segmentStart = segmentStart && c == c0 && first >= from;
                col.min = lo;
                col.max = hi;
                col.firstFlags = firstFlags;
                col.anyFlags = any;
                col.allFlags = all;
            } else {
                for (int i = 0; i < kSeries; ++i) {
                    col.min[i] = std::min(col.min[i], lo[i]);
                    col.max[i] = std::max(col.max[i], hi[i]);
                }
                col.anyFlags |= any;
                col.allFlags &= all;
            }
            // lastFlags is overwritten on every merge, which is why the pieces must be folded in
            // time order.
            col.lastFlags = lastFlags;
        }
    };

    // The keepings to draw from, finest first: the one fit for the column width, then coarser
    // ones for the time it no longer holds. keeping -1 is the points.
    const double columnMs = double(length) / columns;
    // start ends up as the coarsest keeping no wider than a column, or -1 for the points. Example:
    // a 1 h view over 600 columns is 6,000 ms a column, so start is 0 (1 s buckets). A 7-day view
    // over 1,000 columns is 604,800 ms a column, so start is 1 (1 min buckets).
    int start = -1;
    for (int k = 0; k < kLevels; ++k)
        if (double(levels_[k].width) <= columnMs) start = k;
    struct Piece {
        int keeping;
        qint64 from, to;
    };
    std::array<Piece, kLevels + 1> pieces{};
    int count = 0;
    qint64 coveredFrom = to;
    // Each coarser keeping covers only the time before where the finer ones begin. The walk stops
    // as soon as the covered time reaches `from`.
    for (int k = start; k < kLevels && coveredFrom > from; ++k) {
        const bool isPoints = k < 0;
        if (isPoints ? points_.empty() : levels_[k].buckets.empty()) continue;
        const qint64 begins = isPoints ? points_.front().time : levels_[k].buckets.front().first;
        pieces[std::size_t(count++)] = Piece{k, std::max(from, begins), coveredFrom};
        coveredFrom = std::min(coveredFrom, begins);
    }
    // Oldest first, so that each column's first and last flags come in time order.
    for (int i = count - 1; i >= 0; --i) {
        const Piece& piece = pieces[std::size_t(i)];
        if (piece.keeping < 0) {
            // The points come in time order: step through the columns instead of dividing.
            int c = -1;
            qint64 columnEnd = from;
            foldRange(points_, piece.from, piece.to, [&](const Point& p) {
                if (p.time >= columnEnd) {
                    c = columnOf(p.time);
                    columnEnd = from + ((qint64(c) + 1) * length + columns - 1) / columns;
                }
                merge(c, c, p.time, p.values, p.values, p.flags, p.flags, p.flags, p.flags, p.segmentStart);
            });
        } else {
            foldRange(levels_[piece.keeping].buckets, piece.from, piece.to, [&](const Bucket& b) {
                // A bucket is spread over every column from its first time to its last, the last
                // clipped to inside the view.
                merge(columnOf(b.first), columnOf(std::min(b.last, to - 1)), b.first, b.min, b.max, b.firstFlags,
                      b.lastFlags, b.anyFlags, b.allFlags, b.segmentStart);
            });
        }
    }
}

std::optional<Reading> SeriesStore::readingAt(qint64 time, qint64 tolerance) const {
    // The tolerance lets a time a little before the oldest point still be answered from the
    // points.
    if (!points_.empty() && time >= points_.front().time - tolerance) {
        auto it = std::partition_point(points_.begin(), points_.end(), [time](const Point& p) { return p.time < time; });
        const Point* best = nullptr;
        if (it != points_.end()) best = &*it;
        // Of the first point at or after `time` and the one before it, the nearer wins; on a tie
        // the earlier one wins.
        if (it != points_.begin() && (!best || time - std::prev(it)->time <= best->time - time)) best = &*std::prev(it);
        if (best && qAbs(best->time - time) <= tolerance)
            return Reading{best->time, best->time, true, best->values, best->values, best->flags, best->flags};
        // Inside the points' own range, no bucket is finer than a point, so a miss there is final.
        if (time >= points_.front().time) return std::nullopt;
    }
    for (const Level& level : levels_) {
        const auto& buckets = level.buckets;
        // Finest first: the first keeping that reaches back to `time` answers, whether or not it
        // finds a bucket, and coarser ones are only tried when finer ones do not reach.
        if (buckets.empty() || time < buckets.front().first - tolerance) continue;
        auto it = std::partition_point(buckets.begin(), buckets.end(), [time](const Bucket& b) { return b.last < time; });
        const Bucket* best = nullptr;
        qint64 distance = 0;
        const auto consider = [&](const Bucket& b) {
            // The distance is 0 when `time` lies inside the bucket, else the gap to its nearer
            // end.
            const qint64 d = time < b.first ? b.first - time : (time > b.last ? time - b.last : 0);
            if (!best || d < distance) {
                best = &b;
                distance = d;
            }
        };
        if (it != buckets.end()) consider(*it);
        if (it != buckets.begin()) consider(*std::prev(it));
        if (best && distance <= tolerance)
            return Reading{best->first, best->last, false, best->min, best->max, best->firstFlags, best->lastFlags};
        return std::nullopt;
    }
    return std::nullopt;
}

std::size_t SeriesStore::memoryBytes() const {
    // sizeof(*this) already counts the deques' own headers and the levels array, so only their
    // heap storage is added.
    std::size_t bytes = sizeof(*this) + dequeBytes(points_);
    for (const Level& level : levels_) bytes += dequeBytes(level.buckets);
    return bytes;
}

}  // namespace trend
