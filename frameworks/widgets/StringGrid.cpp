/*
 * Wraps QTableWidget so that grid row 0 is the horizontal header and grid row r is table row r-1.
 * Cells are read-only and selected one at a time, and column 0 cells take the button colour to
 * look fixed.
 */
#include "StringGrid.h"

#include <QHeaderView>

StringGrid::StringGrid(int columns, int rows, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(columns);
    // The rows argument counts the header row: 5 gives 4 table rows, and 0 or 1 gives none.
    setRowCount(qMax(0, rows - 1));
    // Each column gets a header item so that setCell can write row 0 without a null check.
    for (int c = 0; c < columns; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setDefaultRowHeight(24);
}

void StringGrid::setDefaultRowHeight(int height) {
    rowHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setMinimumSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

QString StringGrid::cell(int column, int row) const {
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    // A cell that was never set has no item and reads as empty.
    const QTableWidgetItem* it = item(row - 1, column);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int column, int row, const QString& text) {
    if (column < 0 || column >= columnCount() || row < 0) return;
    if (row == 0) {
        horizontalHeaderItem(column)->setText(text);
        return;
    }
    // Rows past the end are ignored, so the grid does not grow here.
    if (row - 1 >= rowCount()) return;
    QTableWidgetItem* it = item(row - 1, column);
    // Items are made on first write, and column 0 cells get the button colour to mark the fixed
    // column.
    if (!it) {
        it = new QTableWidgetItem;
        if (column == 0) it->setBackground(palette().button());
        setItem(row - 1, column, it);
    }
    it->setText(text);
}

void StringGrid::setGridRowCount(int rows) { setRowCount(qMax(0, rows - 1)); }
