// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>
#include <QVariant>

#include <vector>

namespace calculator {

// A table of amounts of money by security price (rows, highest first) and
// date (columns), for a view: one row and one column may be bold. Which
// amounts it holds is the derived model's business; how they read, their
// shades, the headers, the tooltips and the copied text are the same for
// every such table.
//
// Qt::DisplayRole gives the texts; Qt::UserRole a cell's unrounded amount
// (double; none for an empty cell), a row's price (double) and a column's
// date (QDate). Every text and colour is formed once per table, when it is
// handed over, not at each question: a view asks for every role of every
// cell at each paint.
class TAmountTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TAmountTableModel(QObject *parent = nullptr);

    // How the column headers write a date (the date pickers' format).
    void SetDateFormat(const QString &format);

    // The view's font; the bold row and column show its bold.
    void SetFont(const QFont &font);
    const QFont &BoldFont() const { return bold_; }

    // Whether a table has been handed over yet.
    bool HasTable() const { return built_; }

    double PriceOf(int row) const { return prices_.at(row); }
    QDate DateOf(int column) const { return dates_.at(column); }
    // NaN for a cell that could not be computed.
    double AmountAt(int row, int column) const { return amounts_.at(Cell(row, column)); }
    const QString &CellText(int row, int column) const { return texts_.at(Cell(row, column)); }
    // The amount's own shade, and the background it is painted on: white
    // while the table is stale.
    QColor CellShade(int row, int column) const { return shades_.at(Cell(row, column)); }
    QColor CellBackground(int row, int column) const
    {
        return staleReason_.isEmpty() ? CellShade(row, column) : QColor(Qt::white);
    }
    const QString &RowText(int row) const { return rowTexts_.at(row); }
    const QString &ColumnText(int column) const { return columnTexts_.at(column); }
    // A date as the column headers write it.
    QString DateText(QDate date) const;
    int BoldRow() const { return boldRow_; }
    int BoldColumn() const { return boldColumn_; }

    // While the reason is not empty the table is stale: its cells keep their
    // texts but read in grey on white, since the shades would tell amounts
    // the inputs no longer give and grey would not read on them; their
    // tooltips are led by the reason.
    void SetStale(const QString &reason);
    const QString &StaleReason() const { return staleReason_; }

    // The whole table as tab-separated text: a corner naming the rows and
    // columns, a first row of ISO 8601 dates, a first column of prices, the
    // amounts to two decimals, the window's decimal separator and no
    // thousands separators. Empty without a table.
    QString CopyText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A table was handed over.
    void Rebuilt();

protected:
    // Hands over a new table, `amounts` row by row (NaN where a cell cannot
    // be computed); a bold row or column of -1 is none. The arguments get the
    // old table's storage back, for the next one.
    void SetTable(std::vector<double> &prices, std::vector<QDate> &dates, std::vector<double> &amounts, int boldRow,
                  int boldColumn);

    // The tooltips; the derived model says what a cell is and why its bold
    // row and column are bold.
    virtual QString CellToolTip(int row, int column) const;
    virtual QString RowToolTip(int row) const = 0;
    virtual QString ColumnToolTip(int column) const = 0;

private:
    std::size_t Cell(int row, int column) const
    {
        return static_cast<std::size_t>(row) * dates_.size() + static_cast<std::size_t>(column);
    }

    bool built_ = false;
    std::vector<double> prices_;
    std::vector<QDate> dates_;
    std::vector<double> amounts_;
    int boldRow_ = -1;
    int boldColumn_ = -1;

    std::vector<QString> texts_;
    std::vector<QColor> shades_;
    std::vector<QVariant> displays_;
    std::vector<QVariant> backgrounds_;
    std::vector<QString> rowTexts_;
    std::vector<QString> columnTexts_;
    QString dateFormat_;
    QFont bold_;
    QVariant boldVariant_;
    QVariant foreground_ = QBrush(Qt::black);
    QVariant staleForeground_;
    QVariant staleBackground_ = QBrush(Qt::white);
    QString staleReason_;
};

// An amount of money in whole currency units, written as the window writes
// every figure: its decimal separator, ASCII digits, no grouping. Anything
// that rounds to nothing is "0", never "-0"; NaN is empty.
QString WholeUnitsText(double amount);

// An amount to the cent, written the same way; anything that rounds to no
// cents is "0.00", never "-0.00".
QString CentsText(double amount);

// A cell's background: white at 0, deepening towards green for a profit and
// red for a loss with the amount's share of the largest of its own kind, so
// that small losses beside large profits still show. The faintest shade, for
// the smallest amount, is still clearly not white; black text keeps a
// contrast of at least 4.5:1 on every shade.
QColor AmountShade(double amount, double largestProfit, double largestLoss);

} // namespace calculator
