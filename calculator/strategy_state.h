// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"

#include <QDate>
#include <QString>

#include <vector>

namespace calculator {

// Everything the strategy window holds that a user sets, in one value: what a
// position file saves and loads, and what undo and redo step between. The
// market's numbers are held as typed, in the window's units (the rate and the
// volatility in % a year), so that a half-typed field comes back as it was.
struct TStrategyState {
    QString SecurityPrice;
    QString Rate = QStringLiteral("3");
    QString Volatility;
    QString Dividend = QStringLiteral("0");
    QDate DividendDate;
    QDate CalculationDate;
    std::vector<TStrategyLeg> Legs;

    bool operator==(const TStrategyState &other) const;
};

inline bool operator==(const TStrategyLeg &a, const TStrategyLeg &b)
{
    return a.Kind == b.Kind && a.IsLong == b.IsLong && a.Quantity == b.Quantity && a.Strike == b.Strike &&
           a.Expiration == b.Expiration && a.Volatility == b.Volatility && a.EntryPrice == b.EntryPrice;
}

inline bool TStrategyState::operator==(const TStrategyState &other) const
{
    return SecurityPrice == other.SecurityPrice && Rate == other.Rate && Volatility == other.Volatility &&
           Dividend == other.Dividend && DividendDate == other.DividendDate &&
           CalculationDate == other.CalculationDate && Legs == other.Legs;
}

// The market's typed fields, in the order the window shows them.
enum class TMarketField { SecurityPrice, Rate, Volatility, Dividend };

// The market the state's texts give, in the model's units: rate and
// volatility % a year become fractions by the window's factor. Where a text
// does not convert, `bad` (when given) is set to its field and the
// conversion's error is raised.
TMarket MarketOf(const TStrategyState &state, TMarketField *bad = nullptr);

// The most legs a position holds.
inline constexpr int kMaxLegs = 100;

} // namespace calculator
