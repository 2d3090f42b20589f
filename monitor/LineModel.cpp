/*
 * Rows live in a deque bounded by kMaxRows, oldest first. text gives each cell as shown, both for
 * data's display role and for texts, which copying uses. wallClock_ swaps the Time cell and its
 * tooltip between ms since opening and the computer's clock. Unframed and short rows get a
 * background colour and black text, and kCodeRole gives the code to the filter.
 */
#include "LineModel.h"

#include <QColor>
#include <QDateTime>

#include <algorithm>

namespace monitor {

namespace {

const QColor kUnframedColour(255, 214, 214);  // pale red
const QColor kShortColour(255, 238, 176);     // pale amber

}  // namespace

// A flat table: any valid parent has no children.
int LineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int LineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QStringList LineModel::header() const {
    return {wallClock_ ? QStringLiteral("Время ПК") : QStringLiteral("Время, мс"),
            QStringLiteral("Направление"),
            QStringLiteral("Код"),
            QStringLiteral("Длина"),
            QStringLiteral("Смысл"),
            QStringLiteral("Байты")};
}

void LineModel::setWallClock(bool on) {
    if (on == wallClock_) return;
    wallClock_ = on;
    emit headerDataChanged(Qt::Horizontal, Time, Time);
    // Only the Time column changes, so one dataChanged spans it over all rows.
    if (!rows_.empty()) emit dataChanged(index(0, Time), index(rowCount() - 1, Time));
}

QVariant LineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole: return header().at(section);
    case Qt::ToolTipRole:
        switch (section) {
        case Time:
            return wallClock_ ? QStringLiteral("Время по часам компьютера") : QStringLiteral("Миллисекунды от открытия порта");
        case Length: return QStringLiteral("Байтов данных в кадре; у байтов вне кадра — их число");
        case Bytes: return QStringLiteral("Байты в том виде, в каком они прошли по линии, шестнадцатеричные");
        default: return {};
        }
    default: return {};
    }
}

QString LineModel::text(const LineRow& row, int column) const {
    switch (column) {
    case Time:
        return wallClock_ ? QDateTime::fromMSecsSinceEpoch(row.at).toString(QStringLiteral("HH:mm:ss.zzz"))
                          : QString::number(row.sinceOpen);
    case Direction: return row.fromDevice() ? kFromDevice : kToDevice;
    // -1, for bytes that made no frame, shows as an empty cell.
    case Code: return row.code() < 0 ? QString() : QString::number(row.code());
    case Length: return QString::number(row.length());
    case Meaning: return row.words();
    // Example: the bytes 0x0a 0xff show as "0A FF".
    case Bytes: return QString::fromLatin1(row.bytes.toHex(' ').toUpper());
    default: return {};
    }
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    const LineRow& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return text(row, index.column());
    case Qt::ToolTipRole:
        if (index.column() == Time)
            return wallClock_ ? QStringLiteral("%1 мс от открытия порта").arg(row.sinceOpen)
                              : QDateTime::fromMSecsSinceEpoch(row.at).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
        if (index.column() == Meaning) return row.words();
        return {};
    case Qt::BackgroundRole:
        if (row.kind == LineRow::Unframed) return kUnframedColour;
        if (row.kind == LineRow::ShortAnswer) return kShortColour;
        return {};
    case Qt::ForegroundRole:
        // Dark text on the marked rows whatever the palette.
        if (row.kind == LineRow::Unframed || row.kind == LineRow::ShortAnswer) return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Time || index.column() == Code || index.column() == Length)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case kCodeRole: return row.code();
    default: return {};
    }
}

QStringList LineModel::texts(int row) const {
    QStringList cells;
    if (row < 0 || row >= rowCount()) return cells;
    for (int c = 0; c < ColumnCount; ++c) cells << text(rows_[std::size_t(row)], c);
    return cells;
}

void LineModel::append(const QList<LineRow>& batch) {
    if (batch.isEmpty()) return;
    // Of a batch longer than the bound only its newest rows stay.
    const qsizetype take = std::min<qsizetype>(batch.size(), kMaxRows);
    const qsizetype overflow = qsizetype(rows_.size()) + take - kMaxRows;
    if (overflow > 0) {
        // Removal and insertion are signalled apart, each around its own change to rows_, so views
        // get no reset.
        beginRemoveRows({}, 0, int(overflow - 1));
        rows_.erase(rows_.begin(), rows_.begin() + overflow);
        endRemoveRows();
    }
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(take) - 1);
    // From batch.end() - take: the newest rows of the batch.
    rows_.insert(rows_.end(), batch.end() - take, batch.end());
    endInsertRows();
}

void LineModel::clear() {
    if (rows_.empty()) return;
    // A reset, as every row goes at once.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

}  // namespace monitor
