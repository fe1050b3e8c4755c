// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/over_time_model.h"

#include "calculator/field_text.h"

#include <utility>

namespace calculator {

namespace {

QString DaysLeft(std::int32_t days)
{
    return days == 1 ? QStringLiteral("1 day left") : QStringLiteral("%1 days left").arg(days);
}

} // namespace

TOverTimeModel::TOverTimeModel(QObject *parent) : TAmountTableModel(parent) {}

void TOverTimeModel::Update(const TOverTimeInputs &inputs, QDate calculationDate)
{
    // Held apart from the table's own inputs until computed, so that a hidden
    // table goes on answering for the line it was computed from.
    pending_ = inputs;
    pendingDate_ = calculationDate;
    if (shown_)
        Rebuild();
    else
        stale_ = true;
}

void TOverTimeModel::SetShown(bool shown)
{
    shown_ = shown;
    if (shown_ && stale_)
        Rebuild();
}

void TOverTimeModel::Rebuild()
{
    stale_ = false;
    BuildOverTime(pending_, table_);
    std::swap(inputs_, pending_);
    calculationDate_ = pendingDate_;
    prices_.assign(table_.prices.begin(), table_.prices.end());
    dates_.resize(table_.days.size());
    for (std::size_t column = 0; column < table_.days.size(); ++column)
        dates_[column] = calculationDate_.addDays(table_.days[column]);
    amounts_.assign(table_.amounts.begin(), table_.amounts.end());
    SetTable(prices_, dates_, amounts_, table_.spotRow, 0);
}

QString TOverTimeModel::Caption() const
{
    if (!HasTable())
        return QStringLiteral("The profit or loss of one bought option (100 shares) if sold before expiration, "
                              "by security price and date, shows here once the chart shows its line.");
    QString caption = QStringLiteral("Profit or loss of one bought %1 (100 shares) bought at %2, if sold at these "
                                     "prices on these dates")
                          .arg(inputs_.call ? QStringLiteral("call") : QStringLiteral("put"), NumberText(inputs_.P));
    if (inputs_.priced.D == 0)
        return caption;
    // The amounts take the dividend as paid at half the life: a sale on that
    // day or later is made without it.
    const std::int32_t half = inputs_.life / 2;
    const auto date = [this](std::int32_t day) { return DateText(calculationDate_.addDays(day)); };
    if (inputs_.life % 2 == 0)
        return caption + QStringLiteral("; the dividend is taken to be paid on %1, half way to expiration")
                             .arg(date(half));
    return caption + QStringLiteral("; the dividend is taken to be paid between %1 and %2, half way to expiration")
                         .arg(date(half), date(half + 1));
}

QString TOverTimeModel::RowToolTip(int row) const
{
    return row == BoldRow() ? QStringLiteral("Bold: the security price now") : QStringLiteral("Security price");
}

QString TOverTimeModel::ColumnToolTip(int column) const
{
    const std::int32_t left = inputs_.life - table_.days[column];
    if (column == BoldColumn())
        return QStringLiteral("Bold: the calculation date, ") + DaysLeft(left);
    if (left == 0)
        return QStringLiteral("Expiration date: 0 days left");
    return DaysLeft(left);
}

} // namespace calculator
