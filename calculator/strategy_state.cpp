// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy_state.h"

#include "calculator/conversions.h"

namespace calculator {

// Each field's enum value is written to `bad` before its text is converted, so when ParseReal
// raises, `bad` names the field that failed; after a full success it is left at Dividend, so
// callers should read it only after an exception.
TMarket MarketOf(const TStrategyState &state, TMarketField *bad)
{
    const auto read = [bad](const QString &text, TMarketField field, long double factor) {
        if (bad)
            *bad = field;
        return ScaledParameter(ParseReal(text.toStdString()), factor);
    };
    TMarket market;
    // A factor of 1 leaves the price and the dividend as typed; only the rate and the volatility
    // are divided out of percent.
    market.SecurityPrice = read(state.SecurityPrice, TMarketField::SecurityPrice, 1.0L);
    market.Rate = read(state.Rate, TMarketField::Rate, kPercent);
    market.Volatility = read(state.Volatility, TMarketField::Volatility, kPercent);
    market.Dividend = read(state.Dividend, TMarketField::Dividend, 1.0L);
    market.DividendDate = state.DividendDate;
    market.CalculationDate = state.CalculationDate;
    return market;
}

} // namespace calculator
