// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy.h"
#include "calculator/strategy_presets.h"
#include "platform/checked_math.h"
#include "platform/exceptions.h"
#include "pricing/black_scholes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calculator::AnalyseStrategy;
using calculator::StrategyProfit;
using calculator::TLegKind;
using calculator::TMarket;
using calculator::TPreset;
using calculator::TStrategyLeg;
using calculator::TStrategySummary;

const QDate kToday(2026, 3, 2);

::testing::AssertionResult NearRelative(double actual, double expected, double relative)
{
    // The bound scales with the expected value, so an expected 0 passes only an exact 0. For
    // example, an expected 284.36 with a relative 1e-9 allows a difference of about 2.8e-7.
    if (std::abs(actual - expected) <= relative * std::abs(expected))
        return ::testing::AssertionSuccess();
    // Seventeen significant digits let two doubles that differ only in their last bits print as
    // different numbers in the failure.
    return ::testing::AssertionFailure() << std::setprecision(17) << actual << " is not within a relative " << relative
                                         << " of " << expected;
}

// A leg taken from the first page with an even life: bought, one contract,
// the dividend paid at half the life. Its profit today at the security price
// and its Greeks are the first page's, per contract.
TEST(StrategyFromFirstPage, ProfitAndGreeksAreTheFirstPagesTimesAContract)
{
    // One first-page calculation: call or put, the five pricing inputs, the life in days from
    // kToday, and the price paid per share.
    struct Case {
        bool call;
        double S, K, r, sigma, D;
        int life;
        double entry;
    };
    // The cases cover at-the-money, out-of-the-money and in-the-money legs, a two-day life and a
    // 720-day life, a negative rate, a zero rate and a zero dividend. Each call has a matching put
    // on the same inputs.
    const Case cases[] = {
        {true, 100, 100, 0.05, 0.25, 2, 60, 3.5},  {false, 100, 100, 0.05, 0.25, 2, 60, 3.5},
        {true, 37.5, 42, 0.01, 0.6, 0.5, 2, 0.1},  {false, 37.5, 42, 0.01, 0.6, 0.5, 2, 5},
        {true, 2500, 2200, 0.08, 0.15, 30, 720, 400}, {false, 2500, 2200, 0.08, 0.15, 30, 720, 100},
        {true, 100, 120, -0.01, 0.4, 0, 90, 1},    {false, 100, 80, 0, 0.4, 5, 10, 1},
    };
    // Each case builds a fresh market and leg, so no case depends on another.
    for (const Case &c : cases) {
        std::ostringstream inputs;
        // The inputs go into the trace, so a failure shows which case broke.
        inputs << (c.call ? "call" : "put") << " S " << c.S << " K " << c.K << " r " << c.r << " sigma " << c.sigma
               << " D " << c.D << " life " << c.life << " entry " << c.entry;
        SCOPED_TRACE(inputs.str());

        TMarket market;
        market.SecurityPrice = c.S;
        market.Rate = c.r;
        // No case uses a sigma of 0.3, so the result can only match the formula at c.sigma if the
        // leg's volatility is the one used.
        market.Volatility = 0.3; // the leg's own volatility must win
        market.Dividend = c.D;
        // Integer division puts the payment at half the life, rounded down. A 60-day life pays on
        // day 30; a 2-day life pays on day 1.
        market.DividendDate = kToday.addDays(c.life / 2);
        market.CalculationDate = kToday;
        TStrategyLeg leg;
        leg.Kind = c.call ? TLegKind::Call : TLegKind::Put;
        leg.Strike = c.K;
        leg.Expiration = kToday.addDays(c.life);
        leg.Volatility = c.sigma;
        leg.EntryPrice = c.entry;

        // The year here has 360 days, so a 60-day life is 60 / 360 ≈ 0.1667 years. The engine must
        // use the same basis for the 1e-9 match to hold.
        const double T = c.life / 360.0;
        const double price = c.call ? pricing::CallPriceDiv(c.S, c.K, c.r, c.sigma, T, c.D)
                                    : pricing::PutPriceDiv(c.S, c.K, c.r, c.sigma, T, c.D);
        // The pricing functions fill these five values through reference parameters; which
        // function is called depends on the kind.
        double delta, gamma, theta, vega, rho;
        (c.call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv)(c.S, c.K, c.r, c.sigma, T, c.D, delta, gamma, theta,
                                                                  vega, rho);

        // The profit is valued today at x equal to S, for one contract of 100 shares. In the first
        // case that is 100 * (price − 3.5).
        EXPECT_TRUE(NearRelative(StrategyProfit({leg}, market, kToday, c.S), 100 * (price - c.entry), 1e-9));
        // The summary of a single leg carries that leg's Greeks, scaled to one contract.
        const TStrategySummary summary = AnalyseStrategy({leg}, market);
        EXPECT_TRUE(NearRelative(summary.Delta, 100 * delta, 1e-9));
        EXPECT_TRUE(NearRelative(summary.Gamma, 100 * gamma, 1e-9));
        // Theta is compared without rescaling, so the summary uses the pricing function's own
        // theta, times 100 shares.
        EXPECT_TRUE(NearRelative(summary.Theta, 100 * theta, 1e-9));
        // Vega and rho from the pricing functions are divided by 100 to give them per percentage
        // point, then multiplied by 100 shares. So the summary's figure equals the raw vega
        // itself.
        EXPECT_TRUE(NearRelative(summary.Vega, 100 * (vega / 100), 1e-9));
        EXPECT_TRUE(NearRelative(summary.Rho, 100 * (rho / 100), 1e-9));
    }
}

// The market of the preset cases: 103.7, a rate of 5 per cent, a volatility
// of 25 per cent, a dividend of 1.2 paid 20 days on; the presets expire 46
// days on.
TMarket PresetMarket()
{
    TMarket market;
    market.SecurityPrice = 103.7;
    market.Rate = 0.05;
    market.Volatility = 0.25;
    market.Dividend = 1.2;
    // The payment falls 20 days on, inside every preset's life (46 days, and 74 for the calendar's
    // later leg). Every preset option therefore sees the price less the dividend.
    market.DividendDate = kToday.addDays(20);
    market.CalculationDate = kToday;
    return market;
}

// This is the expiration handed to PresetLegs. The expected tables show the calendar's later leg
// landing 28 days past it, at 74 days.
const QDate kExpiration = kToday.addDays(46);

std::string MarketText(const TMarket &m)
{
    // The market is written into failure traces, with its dates in ISO form so that the text does
    // not depend on the locale.
    std::ostringstream text;
    text << "market S " << m.SecurityPrice << " r " << m.Rate << " sigma " << m.Volatility << " D " << m.Dividend
         << " paid " << m.DividendDate.toString(Qt::ISODate).toStdString() << " today "
         << m.CalculationDate.toString(Qt::ISODate).toStdString();
    return text.str();
}

// Each leg gets its own indented line. Twelve digits let entry prices be compared by eye against
// the tables, and any kind that is neither call nor put prints as stock.
std::string LegsText(const std::vector<TStrategyLeg> &legs)
{
    std::ostringstream text;
    text << std::setprecision(12);
    for (const TStrategyLeg &leg : legs)
        text << "\n  " << (leg.IsLong ? "buy " : "sell ") << leg.Quantity << ' '
             << (leg.Kind == TLegKind::Call ? "call" : leg.Kind == TLegKind::Put ? "put" : "stock") << " K "
             << leg.Strike << " expiring " << leg.Expiration.toString(Qt::ISODate).toStdString() << " vol "
             << leg.Volatility << " entry " << leg.EntryPrice;
    return text.str();
}

// The expected shape of one preset leg. Strike and expiresIn are compared only for option legs.
struct ExpectedLeg {
    TLegKind kind;
    bool isLong;
    int quantity;
    double strike;
    int expiresIn; // days, options only
    double entry;
};

// Each preset around 103.7: round strikes 5 apart with 105 nearest, entry
// prices from the reference's Black-Scholes with the dividend taken off.
TEST(StrategyPresets, LegsAtRoundStrikesWithTheirValueAsEntryPrice)
{
    // Each case pairs a preset with its expected legs, in the order PresetLegs must return them.
    struct Case {
        TPreset preset;
        std::vector<ExpectedLeg> legs;
    };
    // Strikes step by 5 from 95 to 115. Stock legs are 100 shares entered at 103.7; option legs
    // are one contract each. The same strike and expiration always carry the same entry, e.g. the
    // 105 call at 2.8436 in the long call, the bull call spread, the straddles and the
    // butterflies. The expected order puts stock first, then puts, then calls, each by rising
    // strike, with the calendar's legs ordered by expiration.
    const Case cases[] = {
        {TPreset::LongCall,
         {{TLegKind::Call, true, 1, 105, 46, 2.84357684673}}},
        {TPreset::LongPut,
         {{TLegKind::Put, true, 1, 105, 46, 4.67155318884}}},
        {TPreset::CoveredCall,
         {{TLegKind::Stock, true, 100, 0, 46, 103.7},
          {TLegKind::Call, false, 1, 110, 46, 1.30922924224}}},
        {TPreset::ProtectivePut,
         {{TLegKind::Stock, true, 100, 0, 46, 103.7},
          {TLegKind::Put, true, 1, 100, 46, 2.24282193146}}},
        {TPreset::Collar,
         {{TLegKind::Stock, true, 100, 0, 46, 103.7},
          {TLegKind::Put, true, 1, 100, 46, 2.24282193146},
          {TLegKind::Call, false, 1, 110, 46, 1.30922924224}}},
        {TPreset::BullCallSpread,
         {{TLegKind::Call, true, 1, 105, 46, 2.84357684673},
          {TLegKind::Call, false, 1, 110, 46, 1.30922924224}}},
        {TPreset::BearPutSpread,
         {{TLegKind::Put, false, 1, 100, 46, 2.24282193146},
          {TLegKind::Put, true, 1, 105, 46, 4.67155318884}}},
        {TPreset::BullPutSpread,
         {{TLegKind::Put, true, 1, 100, 46, 2.24282193146},
          {TLegKind::Put, false, 1, 105, 46, 4.67155318884}}},
        {TPreset::BearCallSpread,
         {{TLegKind::Call, false, 1, 105, 46, 2.84357684673},
          {TLegKind::Call, true, 1, 110, 46, 1.30922924224}}},
        {TPreset::LongStraddle,
         {{TLegKind::Put, true, 1, 105, 46, 4.67155318884},
          {TLegKind::Call, true, 1, 105, 46, 2.84357684673}}},
        {TPreset::ShortStraddle,
         {{TLegKind::Put, false, 1, 105, 46, 4.67155318884},
          {TLegKind::Call, false, 1, 105, 46, 2.84357684673}}},
        {TPreset::LongStrangle,
         {{TLegKind::Put, true, 1, 100, 46, 2.24282193146},
          {TLegKind::Call, true, 1, 110, 46, 1.30922924224}}},
        {TPreset::LongCallButterfly,
         {{TLegKind::Call, true, 1, 100, 46, 5.38300297269},
          {TLegKind::Call, false, 2, 105, 46, 2.84357684673},
          {TLegKind::Call, true, 1, 110, 46, 1.30922924224}}},
        {TPreset::IronButterfly,
         {{TLegKind::Put, true, 1, 100, 46, 2.24282193146},
          {TLegKind::Put, false, 1, 105, 46, 4.67155318884},
          {TLegKind::Call, false, 1, 105, 46, 2.84357684673},
          {TLegKind::Call, true, 1, 110, 46, 1.30922924224}}},
        {TPreset::IronCondor,
         {{TLegKind::Put, true, 1, 95, 46, 0.847053275803},
          {TLegKind::Put, false, 1, 100, 46, 2.24282193146},
          {TLegKind::Call, false, 1, 110, 46, 1.30922924224},
          {TLegKind::Call, true, 1, 115, 46, 0.524918001208}}},
        {TPreset::CalendarCallSpread,
         {{TLegKind::Call, false, 1, 105, 46, 2.84357684673},
          {TLegKind::Call, true, 1, 105, 74, 3.98761410473}}},
    };
    // One market serves every preset, so any difference between cases comes only from the preset's
    // legs.
    const TMarket market = PresetMarket();
    for (const Case &c : cases) {
        // PresetLegs prices the legs from the market it is given, and the test checks those prices
        // as entry prices.
        const std::vector<TStrategyLeg> legs = calculator::PresetLegs(c.preset, market, kExpiration);
        // The trace names the preset and prints the market and the legs actually produced, so a
        // mismatch shows what was built.
        SCOPED_TRACE(calculator::PresetName(c.preset).toStdString() + ", " + MarketText(market) + LegsText(legs));
        // This is an ASSERT, not an EXPECT, so the loop below never indexes past either vector.
        ASSERT_EQ(legs.size(), c.legs.size());
        for (std::size_t i = 0; i < legs.size(); ++i) {
            const ExpectedLeg &e = c.legs[i];
            EXPECT_EQ(legs[i].Kind, e.kind) << "leg " << i + 1;
            EXPECT_EQ(legs[i].IsLong, e.isLong) << "leg " << i + 1;
            EXPECT_EQ(legs[i].Quantity, e.quantity) << "leg " << i + 1;
            // Presets give their legs no volatility of their own (0), so the market's volatility
            // applies to them.
            EXPECT_EQ(legs[i].Volatility, 0) << "leg " << i + 1;
            // A relative 1e-10 is tighter than the tables' twelve digits need, so the entry prices
            // must come from the same formula.
            EXPECT_TRUE(NearRelative(legs[i].EntryPrice, e.entry, 1e-10)) << "leg " << i + 1;
            // A stock leg has no strike or expiration that matters, so only option legs are
            // checked for them.
            if (e.kind != TLegKind::Stock) {
                EXPECT_EQ(legs[i].Strike, e.strike) << "leg " << i + 1;
                // The expiration is counted in days from kToday, the calculation date in
                // PresetMarket.
                EXPECT_EQ(kToday.daysTo(legs[i].Expiration), e.expiresIn) << "leg " << i + 1;
            }
        }
    }
}

// One preset's full summary. An empty maxProfit or maxLoss means that side is unbounded. The
// break-evens are listed in rising order, the probability runs from 0 to 1, and the Greeks are per
// position.
struct ExpectedSummary {
    double netPremium;
    std::optional<double> maxProfit;
    std::optional<double> maxLoss;
    std::vector<double> breakEvens;
    double probability;
    std::vector<double> greeks; // delta, gamma, theta, vega, rho
};

// `amountSlack`: how far a currency amount found by a search may be off.
void ExpectSummary(const TStrategySummary &s, const ExpectedSummary &e, double amountSlack)
{
    // The larger of the absolute slack and a relative 1e-8 applies. With a slack of 0.005 and an
    // expected 197.857, the relative part is about 2e-6, so the 0.005 decides.
    const auto amount = [&](double actual, double expected) {
        return std::abs(actual - expected) <= std::max(amountSlack, 1e-8 * std::abs(expected));
    };
    // The net premium is positive for a debit and negative for a credit. For the covered call it
    // is 100 × 103.7 − 100 × 1.3092 = 10239.08.
    EXPECT_TRUE(NearRelative(s.NetPremium, e.netPremium, 1e-9)) << "net premium";
    // Whether a side is bounded is checked on its own, so a missing bound fails even when the
    // other side compares.
    EXPECT_EQ(s.MaxProfit.has_value(), e.maxProfit.has_value()) << "largest profit bounded";
    if (s.MaxProfit && e.maxProfit) {
        EXPECT_TRUE(amount(*s.MaxProfit, *e.maxProfit)) << "largest profit " << *s.MaxProfit << " for " << *e.maxProfit;
    }
    EXPECT_EQ(s.MaxLoss.has_value(), e.maxLoss.has_value()) << "largest loss bounded";
    if (s.MaxLoss && e.maxLoss) {
        EXPECT_TRUE(amount(*s.MaxLoss, *e.maxLoss)) << "largest loss " << *s.MaxLoss << " for " << *e.maxLoss;
    }
    // This is an ASSERT, so the indexing below cannot run past the summary's break-evens.
    ASSERT_EQ(s.BreakEvens.size(), e.breakEvens.size());
    for (std::size_t i = 0; i < e.breakEvens.size(); ++i)
        EXPECT_TRUE(NearRelative(s.BreakEvens[i], e.breakEvens[i], 1e-8)) << "break-even " << i + 1;
    // The probability is compared with an absolute tolerance, since it can be near 0 where a
    // relative tolerance would be too tight.
    EXPECT_NEAR(s.ProbabilityOfProfit, e.probability, 1e-8);
    // The array order matches ExpectedSummary::greeks: delta, gamma, theta, vega, rho.
    const double greeks[] = {s.Delta, s.Gamma, s.Theta, s.Vega, s.Rho};
    const char *names[] = {"delta", "gamma", "theta", "vega", "rho"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(NearRelative(greeks[i], e.greeks[i], 1e-8)) << names[i];
}

// Every figure of each preset's summary; the calendar's expiration line
// curves, so its extremes and break-evens come from searches.
TEST(AnalyseStrategy, EachPresetAgainstTheReference)
{
    struct Case {
        TPreset preset;
        ExpectedSummary expected;
    };
    // Some figures check by hand. The long call's largest loss equals its premium, 100 × 2.8436 =
    // 284.36, and its break-even is 105 + 2.8436. The long put's largest profit is 100 × (105 −
    // 4.6716) = 10032.84, reached at a price of 0. The bull call spread makes at most 500 − 153.43
    // = 346.57.
    const Case cases[] = {
        {TPreset::LongCall,
         {284.3576847, std::nullopt, 284.3576847, {107.8435768}, 0.294083271, {43.91537816, 4.304409447, -4.518235706, 14.44723887, 5.388535524}}},
        {TPreset::LongPut,
         {467.1553189, 10032.84468, 467.1553189, {100.3284468}, 0.394814925, {-56.08462184, 4.304409447, -3.073147061, 14.44723887, -7.942686788}}},
        {TPreset::CoveredCall,
         {10239.07708, 880.9229242, 10119.07708, {101.1907708}, 0.567897466, {74.97416204, -3.470997128, 3.498724247, -11.64998944, -3.110505651}}},
        {TPreset::ProtectivePut,
         {10594.28219, std::nullopt, 474.2821931, {104.7428219}, 0.414868707, {65.27846922, 4.031734219, -3.162373417, 13.53203686, -4.834286531}}},
        {TPreset::Collar,
         {10463.35927, 656.6407311, 343.3592689, {103.4335927}, 0.470390863, {40.25263126, 0.5607370906, 0.3363508306, 1.882047419, -7.944792182}}},
        {TPreset::BullCallSpread,
         {153.4347604, 346.5652396, 153.4347604, {106.5343476}, 0.342806691, {18.8895402, 0.8334123191, -1.019511458, 2.797249425, 2.278029873}}},
        {TPreset::BearPutSpread,
         {242.8731257, 257.1268743, 242.8731257, {102.5712687}, 0.492262940, {-21.36309106, 0.2726752285, 0.089226356, 0.9152020056, -3.108400257}}},
        {TPreset::BullPutSpread,
         {-242.8731257, 242.8731257, 257.1268743, {102.5712687}, 0.507737060, {21.36309106, -0.2726752285, -0.089226356, -0.9152020056, 3.108400257}}},
        {TPreset::BearCallSpread,
         {-153.4347604, 153.4347604, 346.5652396, {106.5343476}, 0.657193309, {-18.8895402, -0.8334123191, 1.019511458, -2.797249425, -2.278029873}}},
        {TPreset::LongStraddle,
         {751.5130036, std::nullopt, 751.5130036, {97.48486996, 112.51513}, 0.432898756, {-12.16924368, 8.608818894, -7.591382766, 28.89447774, -2.554151263}}},
        {TPreset::ShortStraddle,
         {-751.5130036, 751.5130036, std::nullopt, {97.48486996, 112.51513}, 0.567101244, {12.16924368, -8.608818894, 7.591382766, -28.89447774, 2.554151263}}},
        {TPreset::LongStrangle,
         {355.2051174, std::nullopt, 355.2051174, {96.44794883, 113.5520512}, 0.371052840, {-9.695692825, 7.502731347, -6.661097664, 25.18202631, -1.72378088}}},
        {TPreset::LongCallButterfly,
         {100.5078521, 399.4921479, 100.5078521, {101.0050785, 108.9949215}, 0.321441444, {2.473550857, -1.106087548, 0.9990988475, -3.71245143, 0.1955502734}}},
        {TPreset::IronButterfly,
         {-396.3078862, 396.3078862, 103.6921138, {101.0369211, 108.9630789}, 0.319009412, {2.473550857, -1.106087548, 0.9302851025, -3.71245143, 0.8303703835}}},
        {TPreset::IronCondor,
         {-218.0079897, 218.0079897, 281.9920103, {97.8199201, 112.1800799}, 0.545996234, {5.092153626, -2.579799181, 2.271755459, -8.658789424, 0.9455180996}}},
        {TPreset::CalendarCallSpread,
         {114.4037258, 197.8574344, 114.4037258, {100.0931582, 111.4752873}, 0.434411476, {3.494643037, -0.8779075897, 0.7740685328, 4.05380092, 3.781140716}}},
    };
    const TMarket market = PresetMarket();
    for (const Case &c : cases) {
        const std::vector<TStrategyLeg> legs = calculator::PresetLegs(c.preset, market, kExpiration);
        SCOPED_TRACE(calculator::PresetName(c.preset).toStdString() + ", " + MarketText(market) + LegsText(legs));
        // The 0.005 slack covers the calendar's extremes and break-evens, which come from
        // searches. The other presets meet the relative 1e-8 anyway.
        ExpectSummary(AnalyseStrategy(legs, market), c.expected, 0.005);
    }
}

// The shift moves the calendar's expiration line through its later leg, and
// the probability through the market's volatility.
TEST(AnalyseStrategy, VolatilityShiftMovesTheCalendar)
{
    struct Case {
        double shift;
        ExpectedSummary expected;
    };
    // The net premium stays at 114.40 under both shifts, because entry prices are fixed. The
    // probability moves from 0.43 unshifted to 0.26 at −0.1 and 0.68 at +0.5.
    const Case cases[] = {
        {-0.1,
         {114.4037258, 81.60927364, 114.4037258, {103.2475012, 107.2913724}, 0.259123758, {5.200400615, -1.291228904, 0.3628006773, 4.315716703, 3.873282293}}},
        {0.5,
         {114.4037258, 779.0024735, 114.4037258, {81.84373691, 143.3358301}, 0.680329089, {2.435485996, -0.3133301903, 2.606467994, 3.801663626, 3.290876945}}},
    };
    const TMarket market = PresetMarket();
    // The legs are built once from the unshifted market, so only the shift passed below differs
    // between cases.
    const std::vector<TStrategyLeg> legs = calculator::PresetLegs(TPreset::CalendarCallSpread, market, kExpiration);
    for (const Case &c : cases) {
        SCOPED_TRACE("shift " + std::to_string(c.shift) + ", " + MarketText(market) + LegsText(legs));
        // The third argument is the volatility shift. It is added to the market's volatility and
        // to any leg volatility, as the refusal tests show.
        ExpectSummary(AnalyseStrategy(legs, market, c.shift), c.expected, 0.005);
    }
    SCOPED_TRACE("day 10, x 100, shift 0.2, " + MarketText(market) + LegsText(legs));
    // Shift is the fifth argument of StrategyProfit. The profit is taken 10 days on at a price of
    // 100 with the volatility raised by 0.2.
    EXPECT_NEAR(StrategyProfit(legs, market, kToday.addDays(10), 100, 0.2), 80.7348486849, 1e-8);
}

// The covered call's stock receives the dividend from day 20 on; its call and
// the calendar's later call see the price less the dividend before it.
TEST(StrategyProfit, AcrossTheDividendDateAndTheLife)
{
    struct Case {
        TPreset preset;
        int day;
        double x;
        double expected;
    };
    // At day 0 and 103.7 both presets show 0, since each entry is today's value at the security
    // price. The covered call at 90 rises by about 120 (100 shares × 1.2) from day 19 to day 20,
    // when its stock receives the dividend. At day 46: at 90, −1370 + 120 + 130.92 = −1119.08; at
    // 112.5 it is capped at 880.92, the largest profit; and 880.92 − 100 × (110 − 103.7) = 250.92
    // at 103.7.
    const Case cases[] = {
        {TPreset::CoveredCall, 0, 90, -1242.0803617851},
        {TPreset::CoveredCall, 0, 103.7, 0.0000000000},
        {TPreset::CoveredCall, 0, 112.5, 509.5300783154},
        {TPreset::CoveredCall, 19, 90, -1239.2763610625},
        {TPreset::CoveredCall, 19, 103.7, 67.7527070817},
        {TPreset::CoveredCall, 19, 112.5, 616.0299308990},
        {TPreset::CoveredCall, 20, 90, -1119.3991480774},
        {TPreset::CoveredCall, 20, 103.7, 168.4462144972},
        {TPreset::CoveredCall, 20, 112.5, 666.3590600533},
        {TPreset::CoveredCall, 30, 90, -1119.0873806776},
        {TPreset::CoveredCall, 30, 103.7, 210.5514672581},
        {TPreset::CoveredCall, 30, 112.5, 734.9024998757},
        {TPreset::CoveredCall, 46, 90, -1119.0770757764},
        {TPreset::CoveredCall, 46, 103.7, 250.9229242236},
        {TPreset::CoveredCall, 46, 112.5, 880.9229242236},
        {TPreset::CalendarCallSpread, 0, 90, -85.5744170998},
        {TPreset::CalendarCallSpread, 0, 103.7, 0.0000000000},
        {TPreset::CalendarCallSpread, 0, 112.5, -2.1830095658},
        {TPreset::CalendarCallSpread, 19, 90, -96.2294023969},
        {TPreset::CalendarCallSpread, 19, 103.7, 19.1473705056},
        {TPreset::CalendarCallSpread, 19, 112.5, 9.6801406707},
        {TPreset::CalendarCallSpread, 20, 90, -90.6811162028},
        {TPreset::CalendarCallSpread, 20, 103.7, 26.2851829462},
        {TPreset::CalendarCallSpread, 20, 112.5, 2.4333247484},
        {TPreset::CalendarCallSpread, 30, 90, -98.9827828175},
        {TPreset::CalendarCallSpread, 30, 103.7, 46.2429979865},
        {TPreset::CalendarCallSpread, 30, 112.5, 5.2812259011},
        {TPreset::CalendarCallSpread, 46, 90, -110.6531405265},
        {TPreset::CalendarCallSpread, 46, 103.7, 132.7799478449},
        {TPreset::CalendarCallSpread, 46, 112.5, -15.9144480171},
    };
    const TMarket market = PresetMarket();
    for (const Case &c : cases) {
        // The legs are rebuilt for each case from the same market, so their entry prices are
        // today's values.
        const std::vector<TStrategyLeg> legs = calculator::PresetLegs(c.preset, market, kExpiration);
        SCOPED_TRACE(calculator::PresetName(c.preset).toStdString() + " day " + std::to_string(c.day) + " x " +
                     std::to_string(c.x) + ", " + MarketText(market) + LegsText(legs));
        // An absolute tolerance of 1e-8 is needed because some expected values are exactly 0.
        EXPECT_NEAR(StrategyProfit(legs, market, kToday.addDays(c.day), c.x), c.expected, 1e-8);
    }
}

// This builds a leg expiring at kExpiration, 46 days on, with no volatility of its own, so the
// market's applies.
TStrategyLeg Leg(TLegKind kind, bool isLong, int quantity, double strike, double entry)
{
    TStrategyLeg leg;
    leg.Kind = kind;
    leg.IsLong = isLong;
    leg.Quantity = quantity;
    leg.Strike = strike;
    leg.Expiration = kExpiration;
    leg.EntryPrice = entry;
    return leg;
}

// Worked by hand: the piecewise-linear lines at expiration, their ends and
// kinks; the probabilities from the lognormal with erf (S 100, r 5 per cent,
// sigma 25 per cent, 46 days), which the engine's polynomial meets to 1e-7.
TEST(AnalyseStrategy, HandWorkedShapesAtExpiration)
{
    struct Case {
        const char *shape;
        std::vector<TStrategyLeg> legs;
        std::optional<double> maxProfit;
        std::optional<double> maxLoss;
        std::vector<double> breakEvens;
        double probability;
    };
    // The probabilities count only a profit above 0. The strangle's 0 between 95 and 105 is not
    // counted, and the two zero-topped shapes score 0. For the short stock with a sold put: below
    // 90 the profit is 100 × (100 − 90) + 200 = 1200; above 90 it falls by 100 per unit and
    // reaches 0 at 100 + 2 = 102.
    const Case cases[] = {
        // 0 all the way from 95 to 105: the interval's ends.
        {"strangle bought for nothing",
         {Leg(TLegKind::Put, true, 1, 95, 0), Leg(TLegKind::Call, true, 1, 105, 0)},
         std::nullopt, 0, {95, 105}, 0.5758180307},
        // Rises to 0 at 100 and falls again: one break-even, no profit anywhere.
        {"butterfly whose top touches 0",
         {Leg(TLegKind::Call, true, 1, 95, 7), Leg(TLegKind::Call, false, 2, 100, 3),
          Leg(TLegKind::Call, true, 1, 105, 4)},
         0, 500, {100}, 0},
        // 0 from 105 on for ever: only the start of the interval.
        {"call spread with the short call given away",
         {Leg(TLegKind::Call, true, 1, 100, 5), Leg(TLegKind::Call, false, 1, 105, 0)},
         0, 500, {105}, 0},
        // Short stock and a sold put: 1200 flat below 90, then a loss of 100
        // for each unit the price rises, without bound.
        {"short stock with a sold put",
         {Leg(TLegKind::Stock, false, 100, 0, 100), Leg(TLegKind::Put, false, 1, 90, 2)},
         1200, std::nullopt, {102}, 0.5772185956},
    };
    // There is no dividend, so the lines at expiration are the plain payoffs less the entry
    // prices.
    TMarket market;
    market.SecurityPrice = 100;
    market.Rate = 0.05;
    market.Volatility = 0.25;
    market.CalculationDate = kToday;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shape) + ", " + MarketText(market) + LegsText(c.legs));
        const TStrategySummary s = AnalyseStrategy(c.legs, market);
        // These are ASSERTs, so the optional values below are dereferenced only when both sides
        // hold one.
        ASSERT_EQ(s.MaxProfit.has_value(), c.maxProfit.has_value());
        if (c.maxProfit) {
            EXPECT_NEAR(*s.MaxProfit, *c.maxProfit, 1e-9);
        }
        ASSERT_EQ(s.MaxLoss.has_value(), c.maxLoss.has_value());
        if (c.maxLoss) {
            EXPECT_NEAR(*s.MaxLoss, *c.maxLoss, 1e-9);
        }
        ASSERT_EQ(s.BreakEvens.size(), c.breakEvens.size());
        for (std::size_t i = 0; i < c.breakEvens.size(); ++i)
            EXPECT_NEAR(s.BreakEvens[i], c.breakEvens[i], 1e-9) << "break-even " << i + 1;
        // A looser 1e-6 applies here, since the expected probabilities come from erf while the
        // engine uses its own approximation of the normal distribution.
        EXPECT_NEAR(s.ProbabilityOfProfit, c.probability, 1e-6);
    }
}

// Each refusal names its field, and the leg by its place from 1; both
// functions refuse alike.
TEST(StrategyInput, BadInputIsRefusedNamingTheField)
{
    // Each case mutates a valid collar, its market or the shift, then expects the exact refusal
    // text.
    struct Case {
        const char *change;
        void (*apply)(std::vector<TStrategyLeg> &, TMarket &, double &);
        const char *text;
    };
    // The collar's legs are stock, put 100 and call 110, in that order, so leg 1 is the stock, leg
    // 2 the put and leg 3 the call. "Stock alone" keeps only l[0].
    const Case cases[] = {
        {"stock alone",
         [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l = {l[0]}; },
         "Legs: the position needs an option leg (stock alone has no expiration)"},
        {"no legs", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l.clear(); },
         "Legs: the position needs an option leg (stock alone has no expiration)"},
        {"quantity 0", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[2].Quantity = 0; },
         "Quantity of leg 3 must be 1 or more"},
        {"stock quantity -1", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[0].Quantity = -1; },
         "Quantity of leg 1 must be 1 or more"},
        {"strike 0", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[1].Strike = 0; },
         "Strike of leg 2 must be above 0"},
        {"strike -5", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[2].Strike = -5; },
         "Strike of leg 3 must be above 0"},
        {"expiring on the calculation date",
         [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[2].Expiration = kToday; },
         "Expiration of leg 3 must be after the calculation date"},
        {"expiring before it",
         [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[1].Expiration = kToday.addDays(-3); },
         "Expiration of leg 2 must be after the calculation date"},
        {"no expiration", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[1].Expiration = QDate(); },
         "Expiration of leg 2 must be after the calculation date"},
        {"leg volatility -0.1", [](std::vector<TStrategyLeg> &l, TMarket &, double &) { l[2].Volatility = -0.1; },
         "Volatility of leg 3 must not be negative"},
        {"market volatility 0", [](std::vector<TStrategyLeg> &, TMarket &m, double &) { m.Volatility = 0; },
         "Market volatility must be above 0"},
        {"shift to the market's volatility",
         [](std::vector<TStrategyLeg> &, TMarket &m, double &shift) { shift = -m.Volatility; },
         "Volatility shift brings the market volatility to 0 or below"},
        {"shift past a leg's own lower volatility",
         [](std::vector<TStrategyLeg> &l, TMarket &, double &shift) {
             // The leg's 0.1 less 0.15 gives −0.05, while the market's 0.25 less 0.15 stays at
             // 0.10. Only the check on the leg can refuse this case.
             l[2].Volatility = 0.1;
             shift = -0.15;
         },
         "Volatility shift brings the volatility of leg 3 to 0 or below"},
        {"security price 0", [](std::vector<TStrategyLeg> &, TMarket &m, double &) { m.SecurityPrice = 0; },
         "Security price must be above 0"},
        {"security price -1", [](std::vector<TStrategyLeg> &, TMarket &m, double &) { m.SecurityPrice = -1; },
         "Security price must be above 0"},
    };
    for (const Case &c : cases) {
        // The market and legs are made afresh for each case, so one case's change never carries
        // into the next.
        TMarket market = PresetMarket();
        std::vector<TStrategyLeg> legs = calculator::PresetLegs(TPreset::Collar, market, kExpiration);
        double shift = 0;
        c.apply(legs, market, shift);
        SCOPED_TRACE(std::string(c.change) + ", shift " + std::to_string(shift) + ", " + MarketText(market) +
                     LegsText(legs));
        // The same input goes to both functions, and they must refuse it with the same text.
        for (const bool summary : {false, true}) {
            try {
                if (summary)
                    AnalyseStrategy(legs, market, shift);
                else
                    StrategyProfit(legs, market, kToday.addDays(5), 100, shift);
                // This line is reached only when the call returned without throwing.
                ADD_FAILURE() << (summary ? "AnalyseStrategy" : "StrategyProfit") << " accepted it";
            } catch (const platform::Exception &e) {
                // The whole message is compared, so it must name both the field and the leg's
                // place from 1.
                EXPECT_STREQ(e.what(), c.text) << (summary ? "AnalyseStrategy" : "StrategyProfit");
            }
        }
    }
}

// Below a price of the discounted dividend the put is worth its discounted
// strike less the adjusted price, and the call nothing; its Greeks are those
// of that line. Worked by hand from the rule: 30 days to a payment of 2, 90 to
// expiration, rate 4 per cent.
TEST(StrategyProfit, AdjustedPriceAtOrBelowZero)
{
    // With S at 1.5 and a dividend of 2 paid 30 days on, the adjusted price is 1.5 −
    // 2e^(−0.04×30/360) ≈ 1.5 − 1.9933 = −0.4933, below 0.
    TMarket market;
    market.SecurityPrice = 1.5;
    market.Rate = 0.04;
    market.Volatility = 0.3;
    market.Dividend = 2;
    market.DividendDate = kToday.addDays(30);
    market.CalculationDate = kToday;
    // The put keeps the leg's defaults for side and quantity, which the expected profit below
    // treats as one bought contract.
    TStrategyLeg put;
    put.Kind = TLegKind::Put;
    put.Strike = 100;
    put.Expiration = kToday.addDays(90);
    put.EntryPrice = 97;
    // The call copies the put's strike and expiration, then becomes a sold call at 0.25.
    TStrategyLeg call = put;
    call.Kind = TLegKind::Call;
    call.IsLong = false;
    call.EntryPrice = 0.25;
    SCOPED_TRACE(MarketText(market) + LegsText({put, call}));

    // The discounted strike is 100e^(−0.01) ≈ 99.005.
    const double discountedStrike = 100 * std::exp(-0.04 * 90 / 360.0);
    for (const double x : {0.0, 1.0, 1.5}) {
        const double adjusted = x - 2 * std::exp(-0.04 * 30 / 360.0);
        // The sold call is worth nothing, so it adds the 100 × 0.25 = 25 received. At x = 0: 100 ×
        // (99.005 + 1.9933 − 97) + 25 ≈ 424.83.
        EXPECT_NEAR(StrategyProfit({put, call}, market, kToday, x), 100 * (discountedStrike - adjusted - 97) + 25, 1e-9)
            << "x " << x;
    }
    const TStrategySummary s = AnalyseStrategy({put, call}, market);
    // On a line of slope −1 a share, delta is −100 a contract exactly, and gamma and vega are
    // exactly 0.
    EXPECT_EQ(s.Delta, -100);
    EXPECT_EQ(s.Gamma, 0);
    EXPECT_EQ(s.Vega, 0);
    // Theta is the line's value with the life shortened by 0.00277 years, less its value now,
    // times 100 shares. Only the discount on the strike changes, since the adjusted price does not
    // depend on the life.
    EXPECT_NEAR(s.Theta, 100 * (100 * std::exp(-0.04 * (90 / 360.0 - 0.00277)) - discountedStrike), 1e-9);
    // -K T e^(-r T) a unit of rate, per point, for a contract.
    EXPECT_NEAR(s.Rho, -(90 / 360.0) * discountedStrike / 100 * 100, 1e-9);
}

// Positions whose profit is flat from 0 up, or whose search runs down towards
// 0, ask for the chance of ending below a price of 0 or next to it: that is a
// chance, never the logarithm of 0 and its report.
TEST(StrategySummary, ChanceBelowPricesAtOrNearZeroMakesNoReport)
{
    std::vector<std::string> reports;
    // The reporter captures the local vector by reference, so it must be cleared at the end of the
    // test before the vector goes away.
    platform::SetMathErrorReporter([&reports](const std::string &message) { reports.push_back(message); });
    TMarket market;
    market.SecurityPrice = 100;
    market.Rate = 0.03;
    market.Volatility = 0.25;
    market.CalculationDate = kToday;
    // This call keeps the leg's default entry price, so two of them are bought for nothing.
    TStrategyLeg free;
    free.Kind = TLegKind::Call;
    free.Strike = 100;
    free.Expiration = kToday.addDays(30);
    // The deep call has a strike of 9, a volatility of 0.01 and an entry price of 2. It expires
    // two days before later, so later is still alive when the search runs at the deep call's
    // expiration.
    TStrategyLeg deep = free;
    deep.Strike = 9;
    deep.Volatility = 0.01;
    deep.EntryPrice = 2;
    deep.Expiration = kToday.addDays(28);
    TStrategyLeg later = free;
    later.EntryPrice = 3;
    struct Case {
        const char *name;
        std::vector<TStrategyLeg> legs;
        double shift;
    };
    // The second case adds 0.5 to both the market's volatility and the deep leg's own volatility
    // before the search.
    const Case cases[] = {{"two calls bought for nothing", {free, free}, 0},
                          {"a deep call before a later one, shifted up", {deep, later}, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TStrategySummary summary = AnalyseStrategy(c.legs, market, c.shift);
        // The probability must stay between 0 and 1 inclusive even where the price bound is at or
        // near 0.
        EXPECT_GE(summary.ProbabilityOfProfit, 0);
        EXPECT_LE(summary.ProbabilityOfProfit, 1);
        // Google Test streams the message only on failure, so front() is read only when reports is
        // non-empty.
        EXPECT_TRUE(reports.empty()) << reports.front();
        reports.clear();
    }
    // An empty function removes the reporter, so nothing keeps the reference to reports after the
    // test.
    platform::SetMathErrorReporter({});
    // After the reset nothing may have been reported, including by the reset itself.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

} // namespace
