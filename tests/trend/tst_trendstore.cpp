// The trend's series without a window: what a view of any zoom draws from the decimated
// store, checked against the points fed (the slow, obviously right reference: every point
// folded into its column by brute force), the reading at a time, the marks of the lamps and
// the motor, and the gap a pause of the poll leaves.
#include <QtTest>

#include <algorithm>
#include <random>
#include <vector>

#include "device/DeviceStatus.h"
#include "trend/SeriesStore.h"

using trend::Column;
using trend::kSeries;
using trend::Sample;
using trend::SeriesStore;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
const qint64 kStart = QDateTime(QDate(2026, 12, 13), QTime(6, 0)).toMSecsSinceEpoch();

// A feed: a slow wave around 220 V on every series, with spikes up and down, at times
// spaced `period` ms, and the line's full rate (about 220 a second) for the last `denseMs`.
struct Feed {
    std::vector<Sample> samples;
    std::vector<std::size_t> spikes;  // indexes of the samples that are spikes

    qint64 first() const { return samples.front().time; }
    qint64 last() const { return samples.back().time; }
};

Feed makeFeed(qint64 length, qint64 period, qint64 denseMs, int spikeCount, unsigned seed) {
    Feed f;
    std::mt19937 rng(seed);
    const qint64 denseFrom = kStart + length - denseMs;
    for (qint64 t = kStart; t <= kStart + length;) {
        Sample s;
        s.time = t;
        for (int i = 0; i < kSeries; ++i)
            s.values[std::size_t(i)] = std::uint16_t(220 + int(std::lround(4 * std::sin(double(t) / 7e5 + i))));
        s.flags = diag::kFlagNormal;
        f.samples.push_back(s);
        t += t >= denseFrom ? 4 + qint64(rng() % 2) : period;
    }
    // Spikes of one point each, on a series of their own, up to 300 + k or down to 100 - k.
    std::uniform_int_distribution<std::size_t> at(0, f.samples.size() - 1);
    for (int k = 0; k < spikeCount; ++k) {
        const std::size_t index = at(rng);
        Sample& s = f.samples[index];
        const std::size_t series = std::size_t(k % kSeries);
        s.values[series] = std::uint16_t(k % 2 ? 100 - k % 50 : 300 + k % 50);
        f.spikes.push_back(index);
    }
    return f;
}

SeriesStore storeOf(const Feed& f) {
    SeriesStore store;
    for (const Sample& s : f.samples) store.append(s);
    return store;
}

// The reference: every sample folded into its column.
struct Reference {
    bool filled = false;
    std::array<int, kSeries> min{}, max{};
};

std::vector<Reference> reference(const Feed& f, qint64 from, qint64 to, int columns) {
    std::vector<Reference> out(static_cast<std::size_t>(columns));
    auto it = std::lower_bound(f.samples.begin(), f.samples.end(), from,
                               [](const Sample& s, qint64 t) { return s.time < t; });
    for (; it != f.samples.end() && it->time < to; ++it) {
        Reference& r = out[std::size_t((it->time - from) * columns / (to - from))];
        for (int i = 0; i < kSeries; ++i) {
            const int v = it->values[std::size_t(i)];
            r.min[std::size_t(i)] = r.filled ? std::min(r.min[std::size_t(i)], v) : v;
            r.max[std::size_t(i)] = r.filled ? std::max(r.max[std::size_t(i)], v) : v;
        }
        r.filled = true;
    }
    return out;
}

// The widest item a column may be drawn from: one no wider than the column, or where the
// finer buckets are gone by the time's age, those of a minute for a week and the doubling
// ones after that (the feeds here keep them at a few hours).
qint64 widestItem(qint64 columnMs, qint64 age) { return std::max(columnMs, age <= 7 * kDay ? kMinute : 8 * kHour); }

// Views of many zooms over the feed: the newest (as the window follows it), the oldest, the
// middle and random places, from 1 s wide to the whole.
QList<QPair<qint64, qint64>> views(const Feed& f, unsigned seed) {
    QList<QPair<qint64, qint64>> list;
    std::mt19937 rng(seed);
    const qint64 whole = f.last() + 1 - f.first();
    for (qint64 width : {kSecond, 10 * kSecond, kMinute, 10 * kMinute, kHour, 8 * kHour, kDay, 7 * kDay, 30 * kDay,
                         whole}) {
        if (width > whole) continue;
        list << qMakePair(f.last() + 1 - width, f.last() + 1);
        list << qMakePair(f.first(), f.first() + width);
        list << qMakePair(f.first() + (whole - width) / 2, f.first() + (whole - width) / 2 + width);
        for (int k = 0; k < 2; ++k) {
            const qint64 from = f.first() + qint64(rng() % quint64(whole - width + 1));
            list << qMakePair(from, from + width);
        }
    }
    return list;
}

}  // namespace

class TestTrendStore : public QObject {
    Q_OBJECT
private slots:
    void spikesSurviveAtEveryZoom_data();
    void spikesSurviveAtEveryZoom();
    void readingsAreTheValuesFed();
    void lampAndMotorChangesAreMarked();
    void pauseOfThePollLeavesAGap();
};

void TestTrendStore::spikesSurviveAtEveryZoom_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("period");
    QTest::addColumn<qint64>("dense");
    QTest::newRow("8 hours, the last 10 minutes at the line's rate") << 8 * kHour << qint64(250) << 10 * kMinute;
    QTest::newRow("3 days, a point every 2 s") << 3 * kDay << 2 * kSecond << 2 * kMinute;
    QTest::newRow("200 days, a point every 10 min (the widest buckets double)") << 200 * kDay << 10 * kMinute
                                                                              << qint64(0);
}

void TestTrendStore::spikesSurviveAtEveryZoom() {
    QFETCH(qint64, length);
    QFETCH(qint64, period);
    QFETCH(qint64, dense);
    const Feed f = makeFeed(length, period, dense, 400, 7);
    const SeriesStore store = storeOf(f);
    constexpr int kColumns = 997;
    int spikesSeen = 0;
    for (const auto& [from, to] : views(f, 11)) {
        const std::vector<Column> got = store.envelope(from, to, kColumns);
        const std::vector<Reference> want = reference(f, from, to, kColumns);
        const auto columnOf = [&](qint64 t) { return int((t - from) * kColumns / (to - from)); };
        const QByteArray where = QStringLiteral("view %1 ms wide, %2 ms after the start")
                                     .arg(to - from).arg(from - f.first()).toLatin1();
        // Every column holds everything fed into its time.
        for (int c = 0; c < kColumns; ++c) {
            const Reference& r = want[std::size_t(c)];
            const Column& g = got[std::size_t(c)];
            if (!r.filled) continue;
            QVERIFY2(g.filled, where.constData());
            for (std::size_t i = 0; i < kSeries; ++i) {
                QVERIFY2(g.min[i] <= r.min[i] && g.max[i] >= r.max[i], where.constData());
            }
        }
        // Every spike shows in its column...
        for (const std::size_t index : f.spikes) {
            const Sample& s = f.samples[index];
            if (s.time < from || s.time >= to) continue;
            const Column& g = got[std::size_t(columnOf(s.time))];
            bool seen = false;
            for (std::size_t i = 0; i < kSeries; ++i)
                seen = seen || (s.values[i] >= 300 && g.max[i] >= s.values[i]) || (s.values[i] <= 100 && g.min[i] <= s.values[i]);
            QVERIFY2(seen, where.constData());
            ++spikesSeen;
        }
        // ...and only near it: a column reaches past the wave only within an item's width of a spike.
        for (int c = 0; c < kColumns; ++c) {
            const Column& g = got[std::size_t(c)];
            if (!g.filled) continue;
            const qint64 colFrom = from + qint64(c) * (to - from) / kColumns;
            const qint64 colTo = from + qint64(c + 1) * (to - from) / kColumns;
            const qint64 reach = widestItem(colTo - colFrom, f.last() - colFrom);
            for (std::size_t i = 0; i < kSeries; ++i) {
                if (g.max[i] <= 224 && g.min[i] >= 216) continue;
                const bool near = std::any_of(f.spikes.begin(), f.spikes.end(), [&](std::size_t index) {
                    const Sample& s = f.samples[index];
                    return s.time >= colFrom - reach && s.time < colTo + reach &&
                           (s.values[i] == g.max[i] || s.values[i] == g.min[i]);
                });
                QVERIFY2(near, where.constData());
            }
        }
    }
    QVERIFY(spikesSeen > 400);  // the views did meet the spikes, at many zooms
}

void TestTrendStore::readingsAreTheValuesFed() {
    const Feed f = makeFeed(9 * kHour, 500, 10 * kMinute, 50, 3);
    const SeriesStore store = storeOf(f);
    const qint64 pointsFrom = f.last() - 10 * kMinute;
    int exact = 0, ranges = 0;
    for (std::size_t k = 0; k < f.samples.size(); k += 7) {
        const Sample& s = f.samples[k];
        const std::optional<trend::Reading> r = store.readingAt(s.time + 1, 3);
        QVERIFY(r);
        if (s.time >= pointsFrom) {
            // Where the points are kept: the point itself.
            QVERIFY(r->exact);
            QCOMPARE(r->from, s.time);
            for (std::size_t i = 0; i < kSeries; ++i) QCOMPARE(r->min[i], s.values[i]);
            ++exact;
        } else {
            // Before: the bucket around it, which holds the value fed.
            QVERIFY(r->from <= s.time && s.time <= r->to);
            QVERIFY(r->to - r->from < 8 * kHour);
            for (std::size_t i = 0; i < kSeries; ++i)
                QVERIFY(r->min[i] <= s.values[i] && s.values[i] <= r->max[i]);
            ++ranges;
        }
    }
    QVERIFY(exact > 100 && ranges > 100);
    // Where nothing was fed, nothing is read.
    QVERIFY(!store.readingAt(f.last() + kMinute, kSecond));
    QVERIFY(!store.readingAt(f.first() - kHour, kSecond));
}

void TestTrendStore::lampAndMotorChangesAreMarked() {
    // Five hours at 10 points a second; the lamps and the motor change at known times.
    struct Change {
        qint64 at;
        std::uint8_t flags;  // from then on
    };
    const std::uint8_t normal = diag::kFlagNormal, critical = diag::kFlagCritical, motor = diag::kFlagRelays;
    const QList<Change> changes = {
        {kStart + 10 * kMinute, std::uint8_t(normal | motor)},  // motor started
        {kStart + 2 * kHour, 0},                               // voltage out of the normal range, motor tripped
        {kStart + 2 * kHour + 5 * kSecond, critical},
        {kStart + 2 * kHour + 25 * kSecond, normal},
        {kStart + 5 * kHour - 3 * kMinute, std::uint8_t(normal | motor)},
    };
    SeriesStore store;
    std::uint8_t flags = normal;
    const qint64 end = kStart + 5 * kHour;
    for (qint64 t = kStart, next = 0; t < end; t += 100) {
        if (next < changes.size() && t >= changes[int(next)].at) flags = changes[int(next++)].flags;
        store.append(Sample{t, {220, 220, 220, 220, 220, 220, 220}, flags});
    }
    // At every zoom, a column shows a change of a flag exactly where one happened.
    for (const qint64 width : {kMinute, 10 * kMinute, kHour, 5 * kHour}) {
        for (const Change& change : changes) {
            const qint64 from = std::max(kStart, std::min(change.at - width / 2, end - width));
            const int columns = 640;
            const std::vector<Column> got = store.envelope(from, from + width, columns);
            for (const std::uint8_t flag : {normal, critical, motor}) {
                // The columns where the flag flipped.
                QSet<int> flipped;
                std::uint8_t was = normal;
                for (const Change& ch : changes) {
                    if (((was ^ ch.flags) & flag) && ch.at >= from && ch.at < from + width)
                        flipped << int((ch.at - from) * columns / width);
                    was = ch.flags;
                }
                // A column is marked when the flag changed within it or since the last column
                // with points (the columns are narrower than the points' spacing here).
                const Column* before = nullptr;
                for (int c = 0; c < columns; ++c) {
                    const Column& col = got[std::size_t(c)];
                    if (!col.filled) continue;
                    const bool marked =
                        ((col.anyFlags ^ col.allFlags) & flag) || (before && ((before->lastFlags ^ col.firstFlags) & flag));
                    QVERIFY2(marked == flipped.contains(c),
                             qPrintable(QStringLiteral("flag %1, view %2 s, column %3").arg(flag).arg(width / 1000).arg(c)));
                    before = &col;
                }
            }
        }
    }
}

void TestTrendStore::pauseOfThePollLeavesAGap() {
    SeriesStore store;
    for (qint64 t = kStart; t < kStart + 20 * kMinute; t += 50) store.append(Sample{t, {220, 1, 2, 3, 4, 5, 6}, 0});
    store.endSegment();  // the poll stops for 3 minutes
    const qint64 again = kStart + 23 * kMinute;
    for (qint64 t = again; t < kStart + 30 * kMinute; t += 50) store.append(Sample{t, {221, 1, 2, 3, 4, 5, 6}, 0});
    for (const qint64 width : {10 * kMinute, 30 * kMinute}) {
        const qint64 from = kStart + 30 * kMinute - width;
        const int columns = 300;
        const std::vector<Column> got = store.envelope(from, from + width, columns);
        const int first = int((again - from) * columns / width);
        const int gapFrom = int((kStart + 20 * kMinute - from) * columns / width) + 1;
        for (int c = std::max(0, gapFrom + 1); c < first; ++c) QVERIFY(!got[std::size_t(c)].filled);
        QVERIFY(got[std::size_t(first)].filled);
        QVERIFY(got[std::size_t(first)].segmentStart);  // no line across the pause
        for (int c = first + 1; c < columns; ++c) QVERIFY(!got[std::size_t(c)].segmentStart);
    }
}

QTEST_GUILESS_MAIN(TestTrendStore)
#include "tst_trendstore.moc"
