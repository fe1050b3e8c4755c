// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy_table_model.h"

#include "calculator/over_time.h"

#include <algorithm>
#include <cstdint>

namespace calculator {

namespace {

QString DaysLeft(std::int64_t days)
{
    // Exactly one day takes the singular; every other count, 0 and negatives included, goes
    // through the plural form.
    return days == 1 ? QStringLiteral("1 day left to the earliest expiration")
                     : QStringLiteral("%1 days left to the earliest expiration").arg(days);
}

} // namespace

TStrategyTableModel::TStrategyTableModel(QObject *parent) : TAmountTableModel(parent) {}

void TStrategyTableModel::Update(TStrategyPosition &position, const std::vector<TStrategyLeg> &legs,
                                 const TMarket &market, double xMin, double xMax)
{
    int spotRow = -1;
    bool spotIsRound = false;
    // OverTimePrices reports the row holding the security price in spotRow, and SetTable later
    // makes that row bold.
    prices_ = OverTimePrices(xMin, xMax, market.SecurityPrice, spotRow, spotIsRound);
    calculationDate_ = market.CalculationDate;
    earliest_ = EarliestExpiration(legs);
    // The number of days from the calculation date to the earliest leg expiration, which is zero
    // or negative when a leg expires on or before the calculation date.
    const auto life = static_cast<std::int32_t>(calculationDate_.daysTo(earliest_));
    // Clamping to at least one day still gives a span of columns when no days are left; for
    // example, a life of 0 asks OverTimeDays for 1.
    const std::vector<std::int32_t> days = OverTimeDays(std::max<std::int32_t>(life, 1));
    dates_.resize(days.size());
    for (std::size_t c = 0; c < days.size(); ++c)
        dates_[c] = calculationDate_.addDays(days[c]);

    // A date's prices at once, then into their places row by row.
    amounts_.resize(prices_.size() * dates_.size());
    // column_ is a reusable buffer sized to one date's prices, so each Profits call fills it in
    // place.
    column_.resize(prices_.size());
    for (std::size_t c = 0; c < dates_.size(); ++c) {
        position.Profits(dates_[c], prices_, column_);
        for (std::size_t r = 0; r < prices_.size(); ++r)
            amounts_[r * dates_.size() + c] = column_[r];
    }
    SetTable(prices_, dates_, amounts_, spotRow, 0);
}

QString TStrategyTableModel::RowToolTip(int row) const
{
    return row == BoldRow() ? QStringLiteral("Bold: the security price now") : QStringLiteral("Security price");
}

QString TStrategyTableModel::ColumnToolTip(int column) const
{
    // Counted from this column's date, so a column at the earliest expiration gives 0 and any
    // later date would give a negative count.
    const std::int64_t left = DateOf(column).daysTo(earliest_);
    if (column == BoldColumn())
        return QStringLiteral("Bold: the calculation date, ") + DaysLeft(left);
    if (left == 0)
        return QStringLiteral("Earliest expiration: 0 days left");
    return DaysLeft(left);
}

} // namespace calculator
