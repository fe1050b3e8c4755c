// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

namespace calculator {

// The position's profit or loss by security price (rows, highest first, the
// second page's round prices with the security price in its place) and date
// (columns, the second page's spread of days from the calculation date to the
// earliest expiration). Qt::UserRole gives a cell's unrounded amount, a row's
// price and a column's date.
class TStrategyTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TStrategyTableModel(QObject *parent = nullptr);

    // Computes the table for the position, prepared from these legs and
    // market, over [xMin, xMax]. Raises platform::Exception where the model
    // refuses the position. True where the texts' widths may have changed:
    // other headers, or a longest amount of another length.
    bool Update(TStrategyPosition &position, const std::vector<TStrategyLeg> &legs, const TMarket &market,
                double xMin, double xMax);

    // The view's font: the security price's row and the calculation date's
    // column show it bold.
    void SetFont(const QFont &font);

    bool HasTable() const { return !prices_.empty(); }
    QDate DateOf(int column) const;
    double PriceOf(int row) const { return prices_.at(row); }
    int SpotRow() const { return spotRow_; }

    // While the reason is not empty the table is stale: its cells read in
    // grey on white, their tooltips led by the reason.
    void SetStale(const QString &reason);
    const QString &StaleReason() const { return staleReason_; }

    // Tab-separated, as the second page's Copy Table writes it.
    QString CopyText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<double> prices_;
    int spotRow_ = -1;
    std::vector<std::int32_t> days_;
    std::vector<double> amounts_;
    double largest_ = 0;
    int longest_ = 0;
    QDate calculationDate_;
    QFont bold_;
    QString staleReason_;
};

} // namespace calculator
