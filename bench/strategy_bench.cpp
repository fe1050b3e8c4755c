// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy.h"
#include "calculator/strategy_presets.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace calculator;

const QDate kToday(2026, 3, 2);
const QDate kExpiration = kToday.addDays(46);

TMarket Market()
{
    TMarket market;
    market.SecurityPrice = 103.7;
    market.Rate = 0.05;
    market.Volatility = 0.25;
    market.Dividend = 1.2;
    market.DividendDate = kToday.addDays(20);
    market.CalculationDate = kToday;
    return market;
}

// Twenty legs about the price, calls and puts bought and sold; with
// `laterExpiration` every other one expires four weeks after the rest, so
// that the expiration line curves and the summary searches.
std::vector<TStrategyLeg> TwentyLegs(bool laterExpiration)
{
    std::vector<TStrategyLeg> legs;
    for (int i = 0; i < 20; ++i) {
        TStrategyLeg leg;
        leg.Kind = i % 3 == 0 ? TLegKind::Put : TLegKind::Call;
        leg.IsLong = i % 2 == 0;
        leg.Quantity = 1 + i % 4;
        leg.Strike = 80 + 2.5 * i;
        leg.Expiration = laterExpiration && i % 2 == 1 ? kExpiration.addDays(28) : kExpiration;
        leg.Volatility = i % 5 == 0 ? 0.3 : 0;
        leg.EntryPrice = LegValue(leg, Market(), kToday, Market().SecurityPrice);
        legs.push_back(leg);
    }
    return legs;
}

// What the strategy window computes at a keystroke, but painting: the
// summary, the chart's three lines of 200 points (at expiration, today and
// on a date between) and the table of 21 prices by 10 dates.
void Keystroke(benchmark::State &state, const std::vector<TStrategyLeg> &legs)
{
    const TMarket market = Market();
    const QDate earliest = EarliestExpiration(legs);
    const qint64 life = kToday.daysTo(earliest);
    const QDate chosen = kToday.addDays(life / 2);
    constexpr int kPoints = 200;
    constexpr double kLow = 70;
    constexpr double kHigh = 140;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalyseStrategy(legs, market));
        double sum = 0;
        for (const QDate on : {earliest, kToday, chosen})
            for (int i = 0; i < kPoints; ++i)
                sum += StrategyProfit(legs, market, on, kLow + (kHigh - kLow) * i / (kPoints - 1));
        for (int row = 0; row < 21; ++row)
            for (int column = 0; column < 10; ++column)
                sum += StrategyProfit(legs, market, kToday.addDays(life * column / 9), kLow + 3.5 * row);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_StrategyKeystrokeIronCondor(benchmark::State &state)
{
    Keystroke(state, PresetLegs(TPreset::IronCondor, Market(), kExpiration));
}
BENCHMARK(BM_StrategyKeystrokeIronCondor)->Unit(benchmark::kMicrosecond);

void BM_StrategyKeystrokeTwentyLegs(benchmark::State &state)
{
    Keystroke(state, TwentyLegs(false));
}
BENCHMARK(BM_StrategyKeystrokeTwentyLegs)->Unit(benchmark::kMicrosecond);

void BM_StrategyKeystrokeTwentyLegsTwoExpirations(benchmark::State &state)
{
    Keystroke(state, TwentyLegs(true));
}
BENCHMARK(BM_StrategyKeystrokeTwentyLegsTwoExpirations)->Unit(benchmark::kMicrosecond);

void BM_AnalyseStrategyCalendar(benchmark::State &state)
{
    const std::vector<TStrategyLeg> legs = PresetLegs(TPreset::CalendarCallSpread, Market(), kExpiration);
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseStrategy(legs, Market()));
}
BENCHMARK(BM_AnalyseStrategyCalendar)->Unit(benchmark::kMicrosecond);

void BM_AnalyseStrategyTwentyLegsTwoExpirations(benchmark::State &state)
{
    const std::vector<TStrategyLeg> legs = TwentyLegs(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseStrategy(legs, Market()));
}
BENCHMARK(BM_AnalyseStrategyTwentyLegsTwoExpirations)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
