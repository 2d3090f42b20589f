#pragma once
// The rows of the line monitor's table: the last kMaxRows events of the line, oldest
// first. Columns: time since the port opened (ms), direction, code, length, meaning, bytes
// in hex. Bytes that made no frame and short answers are marked by a background colour as
// well as by their words. A batch of rows is one insertion (and, past the bound, one
// removal of the oldest), never a reset.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <deque>

#include "monitor/LineFeed.h"

namespace monitor {

class LineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 10000;
    enum Column { Time, Direction, Code, Length, Meaning, Bytes, ColumnCount };
    // The row's code, -1 for bytes that made no frame (for a filter by code).
    static constexpr int kCodeRole = Qt::UserRole + 1;

    static inline const QString kToDevice = QStringLiteral("ПК→ТИРМА");
    static inline const QString kFromDevice = QStringLiteral("ТИРМА→ПК");

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Adds a batch at the end; the oldest rows go beyond kMaxRows.
    void append(const QList<LineRow>& batch);
    void clear();

    // The column titles and the texts of a row, as shown.
    QStringList header() const;
    QStringList texts(int row) const;

    // The first column shows the computer's clock (HH:mm:ss.zzz, as the trend and its CSV
    // do) instead of the milliseconds since the port opened.
    void setWallClock(bool on);
    bool wallClock() const { return wallClock_; }

private:
    QString text(const LineRow& row, int column) const;

    std::deque<LineRow> rows_;
    bool wallClock_ = false;
};

}  // namespace monitor
