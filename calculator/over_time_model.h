// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/amount_table_model.h"
#include "calculator/over_time.h"

#include <QDate>
#include <QString>

#include <vector>

namespace calculator {

// The table of profit or loss over the option's life: rows are security
// prices, columns dates from the calculation date to expiration; the row of
// S and the calculation date's column are bold.
//
// It follows the chart: each profit/loss line drawn hands it the same
// situation. It computes only while it is shown and catches up when it is.
class TOverTimeModel : public TAmountTableModel {
    Q_OBJECT

public:
    explicit TOverTimeModel(QObject *parent = nullptr);

    // The situation of the line just drawn, the chart's legs included.
    void Update(const TOverTimeInputs &inputs, QDate calculationDate);

    // Whether the table can be seen; becoming so brings it up to date at once.
    void SetShown(bool shown);

    // A table computed from the last line drawn while shown.
    const TOverTimeTable &Table() const { return table_; }

    // The line above the table: what it shows, and with a dividend the day
    // it is taken to be paid.
    QString Caption() const;

protected:
    QString RowToolTip(int row) const override;
    QString ColumnToolTip(int column) const override;

private:
    void Rebuild();

    TOverTimeInputs pending_;
    QDate pendingDate_;
    TOverTimeInputs inputs_;
    QDate calculationDate_;
    bool stale_ = false;
    bool shown_ = false;
    TOverTimeTable table_;
    std::vector<double> prices_;
    std::vector<QDate> dates_;
    std::vector<double> amounts_;
};

} // namespace calculator
