// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/over_time.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

namespace calculator {

// The table of profit or loss over the option's life, for a view: rows are
// security prices (highest first), columns dates from the calculation date to
// expiration. Qt::DisplayRole gives the texts; Qt::UserRole a cell's unrounded
// amount (double; none for an empty cell), a row's price (double) and a
// column's date (QDate).
//
// It follows the chart: each profit/loss line drawn hands it the same
// situation. It computes only while it is shown and catches up when it is.
class TOverTimeModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TOverTimeModel(QObject *parent = nullptr);

    // The situation of the line just drawn; `inputs.legs` is not read, the
    // chart's legs come as `legs`.
    void Update(const TOverTimeInputs &inputs, const std::vector<std::unique_ptr<TPayoffLeg>> &legs,
                QDate calculationDate);

    // Whether the table can be seen; becoming so brings it up to date at once.
    void SetShown(bool shown);

    // How the column headers write a date (the date pickers' format).
    void SetDateFormat(const QString &format);

    // The view's font: the row of S and the calculation date's header show it bold.
    void SetFont(const QFont &font);

    // A table computed from the last line drawn while shown.
    bool HasTable() const { return built_; }
    const TOverTimeTable &Table() const { return table_; }
    QDate DateOf(int column) const;

    // While the reason is not empty the table is stale: its cells read in
    // grey on white, their tooltips led by the reason.
    void SetStale(const QString &reason);
    const QString &StaleReason() const { return staleReason_; }

    // The line above the table: what it shows.
    QString Caption() const;

    // The whole table as tab-separated text: a first row of ISO 8601 dates, a
    // first column of prices, the amounts to two decimals, the user's decimal
    // separator and no thousands separators. Empty without a table.
    QString CopyText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The table was computed afresh.
    void Rebuilt();

private:
    void Rebuild();
    QVariant CellData(int row, int column, int role) const;
    QVariant RowHeader(int row, int role) const;
    QVariant ColumnHeader(int column, int role) const;
    QString DateText(int column) const;

    TOverTimeInputs pending_;
    QDate pendingDate_;
    TOverTimeInputs inputs_;
    QDate calculationDate_;
    bool stale_ = false;
    bool shown_ = false;
    bool built_ = false;
    TOverTimeTable table_;
    TOverTimeTable scratch_;
    QString dateFormat_;
    QFont bold_;
    QString staleReason_;
};

// A cell's background: white at 0, deepening towards green for a profit and
// red for a loss with the amount's share of the table's largest. Black text
// keeps a contrast of at least 4.5:1 on every shade.
QColor OverTimeShade(double amount, double largest);

} // namespace calculator
