#pragma once
// A string grid with one fixed header row (row 0) and one fixed column (column 0), cells
// addressed as (column, row) with rows counted including the header row.
#include <QTableWidget>

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    StringGrid(int columns, int rows, QWidget* parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // Number of rows including the header row (at least 1).
    int gridRowCount() const { return rowCount() + 1; }
    void setGridRowCount(int rows);
    void setDefaultRowHeight(int height);

private:
    int rowHeight_ = 24;
};
