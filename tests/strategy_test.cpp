// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy.h"
#include "calculator/strategy_presets.h"
#include "platform/exceptions.h"
#include "pricing/black_scholes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calculator::AnalyseStrategy;
using calculator::StrategyProfit;
using calculator::TLegKind;
using calculator::TMarket;
using calculator::TStrategyLeg;
using calculator::TStrategySummary;

const QDate kToday(2026, 3, 2);

::testing::AssertionResult NearRelative(double actual, double expected, double relative)
{
    if (std::abs(actual - expected) <= relative * std::abs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << actual << " is not within a relative " << relative
                                         << " of " << expected;
}

// A leg taken from the first page with an even life: bought, one contract,
// the dividend paid at half the life. Its profit today at the security price
// and its Greeks are the first page's, per contract.
TEST(StrategyFromFirstPage, ProfitAndGreeksAreTheFirstPagesTimesAContract)
{
    struct Case {
        bool call;
        double S, K, r, sigma, D;
        int life;
        double entry;
    };
    const Case cases[] = {
        {true, 100, 100, 0.05, 0.25, 2, 60, 3.5},  {false, 100, 100, 0.05, 0.25, 2, 60, 3.5},
        {true, 37.5, 42, 0.01, 0.6, 0.5, 2, 0.1},  {false, 37.5, 42, 0.01, 0.6, 0.5, 2, 5},
        {true, 2500, 2200, 0.08, 0.15, 30, 720, 400}, {false, 2500, 2200, 0.08, 0.15, 30, 720, 100},
        {true, 100, 120, -0.01, 0.4, 0, 90, 1},    {false, 100, 80, 0, 0.4, 5, 10, 1},
    };
    for (const Case &c : cases) {
        std::ostringstream inputs;
        inputs << (c.call ? "call" : "put") << " S " << c.S << " K " << c.K << " r " << c.r << " sigma " << c.sigma
               << " D " << c.D << " life " << c.life << " entry " << c.entry;
        SCOPED_TRACE(inputs.str());

        TMarket market;
        market.SecurityPrice = c.S;
        market.Rate = c.r;
        market.Volatility = 0.3; // the leg's own volatility must win
        market.Dividend = c.D;
        market.DividendDate = kToday.addDays(c.life / 2);
        market.CalculationDate = kToday;
        TStrategyLeg leg;
        leg.Kind = c.call ? TLegKind::Call : TLegKind::Put;
        leg.Strike = c.K;
        leg.Expiration = kToday.addDays(c.life);
        leg.Volatility = c.sigma;
        leg.EntryPrice = c.entry;

        const double T = c.life / 360.0;
        const double price = c.call ? pricing::CallPriceDiv(c.S, c.K, c.r, c.sigma, T, c.D)
                                    : pricing::PutPriceDiv(c.S, c.K, c.r, c.sigma, T, c.D);
        double delta, gamma, theta, vega, rho;
        (c.call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv)(c.S, c.K, c.r, c.sigma, T, c.D, delta, gamma, theta,
                                                                  vega, rho);

        EXPECT_TRUE(NearRelative(StrategyProfit({leg}, market, kToday, c.S), 100 * (price - c.entry), 1e-9));
        const TStrategySummary summary = AnalyseStrategy({leg}, market);
        EXPECT_TRUE(NearRelative(summary.Delta, 100 * delta, 1e-9));
        EXPECT_TRUE(NearRelative(summary.Gamma, 100 * gamma, 1e-9));
        EXPECT_TRUE(NearRelative(summary.Theta, 100 * theta, 1e-9));
        EXPECT_TRUE(NearRelative(summary.Vega, 100 * (vega / 100), 1e-9));
        EXPECT_TRUE(NearRelative(summary.Rho, 100 * (rho / 100), 1e-9));
    }
}

} // namespace
