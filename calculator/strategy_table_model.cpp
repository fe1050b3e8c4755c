// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy_table_model.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/over_time.h"
#include "calculator/over_time_model.h"
#include "platform/stale_marks.h"

#include <QBrush>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace calculator {

namespace {

QString WholeUnits(double amount)
{
    const double whole = std::nearbyint(amount);
    return NumberText(whole == 0 ? 0.0 : whole);
}

QString Cents(double amount)
{
    QString figure = QString::number(std::abs(amount) < 0.005 ? 0.0 : amount, 'f', 2);
    return figure.replace(u'.', QLatin1Char(DecimalSeparator()));
}

} // namespace

TStrategyTableModel::TStrategyTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TStrategyTableModel::SetFont(const QFont &font)
{
    bold_ = font;
    bold_.setBold(true);
}

bool TStrategyTableModel::Update(TStrategyPosition &position, const std::vector<TStrategyLeg> &legs,
                                 const TMarket &market, double xMin, double xMax)
{
    int spotRow = -1;
    bool spotIsRound = false;
    std::vector<double> prices = OverTimePrices(xMin, xMax, market.SecurityPrice, spotRow, spotIsRound);
    const QDate earliest = EarliestExpiration(legs);
    const auto life = static_cast<std::int32_t>(market.CalculationDate.daysTo(earliest));
    std::vector<std::int32_t> days = OverTimeDays(std::max<std::int32_t>(life, 1));

    // A date's prices at once, then into their places row by row.
    std::vector<double> amounts(prices.size() * days.size());
    std::vector<double> column(prices.size());
    for (std::size_t c = 0; c < days.size(); ++c) {
        position.Profits(market.CalculationDate.addDays(days[c]), prices, column);
        for (std::size_t r = 0; r < prices.size(); ++r)
            amounts[r * days.size() + c] = column[r];
    }
    double largest = 0;
    for (const double amount : amounts)
        if (std::isfinite(amount))
            largest = std::max(largest, std::abs(amount));
    // The whole units' length, sign included, of the largest amount.
    int longest = 1;
    for (double whole = std::nearbyint(largest); whole >= 10; whole /= 10)
        ++longest;
    ++longest;

    const bool sameShape = prices.size() == prices_.size() && days.size() == days_.size();
    const bool sameHeaders = sameShape && prices == prices_ && days == days_ && spotRow == spotRow_ &&
                             market.CalculationDate == calculationDate_;
    const bool widths = !sameHeaders || longest != longest_;
    if (!sameShape)
        beginResetModel();
    prices_ = std::move(prices);
    spotRow_ = spotRow;
    days_ = std::move(days);
    amounts_ = std::move(amounts);
    largest_ = largest;
    longest_ = longest;
    calculationDate_ = market.CalculationDate;
    if (!sameShape) {
        endResetModel();
        return true;
    }
    if (prices_.empty())
        return widths;
    if (!sameHeaders) {
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return widths;
}

void TStrategyTableModel::SetStale(const QString &reason)
{
    if (reason == staleReason_)
        return;
    staleReason_ = reason;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

QDate TStrategyTableModel::DateOf(int column) const
{
    return calculationDate_.addDays(days_.at(column));
}

QString TStrategyTableModel::CopyText() const
{
    if (prices_.empty())
        return {};
    QString text = QStringLiteral("Security price \\ date");
    for (int column = 0; column < columnCount(); ++column)
        text += u'\t' + DateOf(column).toString(Qt::ISODate);
    text += u'\n';
    for (int row = 0; row < rowCount(); ++row) {
        text += NumberText(prices_[row]);
        for (int column = 0; column < columnCount(); ++column) {
            const double amount = amounts_[row * days_.size() + column];
            text += u'\t';
            if (std::isfinite(amount))
                text += Cents(amount);
        }
        text += u'\n';
    }
    return text;
}

int TStrategyTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(prices_.size());
}

int TStrategyTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(days_.size());
}

QVariant TStrategyTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const double amount = amounts_[index.row() * days_.size() + index.column()];
    const bool empty = !std::isfinite(amount);
    // The shades would tell amounts the inputs no longer give, and grey text
    // would not read on them.
    if (!staleReason_.isEmpty()) {
        if (role == Qt::ForegroundRole)
            return QBrush(platform::TStaleMarks::kGrey);
        if (role == Qt::BackgroundRole)
            return QBrush(Qt::white);
    }
    switch (role) {
    case Qt::DisplayRole:
        return empty ? QString() : WholeUnits(amount);
    case Qt::UserRole:
        return empty ? QVariant() : QVariant(amount);
    case Qt::ToolTipRole:
        return (staleReason_.isEmpty() ? QString() : staleReason_ + u'\n') +
               (empty ? QStringLiteral("Not computable") : QStringLiteral("Profit/loss ") + Cents(amount)) +
               QStringLiteral(" if closed on %1 at %2")
                   .arg(QLocale().toString(DateOf(index.column()), QLocale::ShortFormat),
                        NumberText(prices_[index.row()]));
    case Qt::BackgroundRole:
        return QBrush(OverTimeShade(empty ? 0.0 : amount, largest_));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        return index.row() == spotRow_ ? QVariant(bold_) : QVariant();
    default:
        return {};
    }
}

QVariant TStrategyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Vertical) {
        if (section >= rowCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return NumberText(prices_[section]);
        case Qt::UserRole:
            return prices_[section];
        case Qt::ToolTipRole:
            return section == spotRow_ ? QStringLiteral("The security price now (bold)")
                                       : QStringLiteral("Security price");
        case Qt::FontRole:
            return section == spotRow_ ? QVariant(bold_) : QVariant();
        default:
            return {};
        }
    }
    if (section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QLocale().toString(DateOf(section), QLocale::ShortFormat);
    case Qt::UserRole:
        return DateOf(section);
    case Qt::ToolTipRole:
        return section == 0 ? QStringLiteral("The calculation date (bold)")
                            : QStringLiteral("%1 days after the calculation date").arg(days_[section]);
    case Qt::FontRole:
        return section == 0 ? QVariant(bold_) : QVariant();
    default:
        return {};
    }
}

} // namespace calculator
