// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/amount_table_model.h"
#include "calculator/strategy.h"

#include <QDate>

#include <vector>

namespace calculator {

// The position's profit or loss by security price (rows, highest first, the
// second page's round prices with the security price in its place) and date
// (columns, the second page's spread of days from the calculation date to the
// earliest expiration), read, shaded and copied as the second page's table.
class TStrategyTableModel : public TAmountTableModel {
    Q_OBJECT

public:
    explicit TStrategyTableModel(QObject *parent = nullptr);

    // Computes the table for the position, prepared from these legs and
    // market, over [xMin, xMax]. Raises platform::Exception where the model
    // refuses the position.
    void Update(TStrategyPosition &position, const std::vector<TStrategyLeg> &legs, const TMarket &market,
                double xMin, double xMax);

protected:
    QString RowToolTip(int row) const override;
    QString ColumnToolTip(int column) const override;

private:
    QDate calculationDate_;
    QDate earliest_;
    std::vector<double> prices_;
    std::vector<QDate> dates_;
    std::vector<double> amounts_;
    std::vector<double> column_;
};

} // namespace calculator
