// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/over_time.h"
#include "platform/checked_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calculator::OverTimeAmount;
using calculator::OverTimeDays;
using calculator::OverTimePrices;
using calculator::TOverTimeInputs;
using calculator::TPayoffLeg;

// K 100, rate 5 %, volatility 20 %, a life of 30 days, bought at P; the
// chart's two legs (the range leg at 150 for a call, 50 for a put).
TOverTimeInputs Option(bool call, double D, double P)
{
    TOverTimeInputs in;
    in.call = call;
    in.S = 100;
    in.K = 100;
    in.P = P;
    in.priced = {0.05, 0.2, D};
    in.life = 30;
    in.xMin = 50;
    in.xMax = 150;
    const TPayoffLeg option{100, P, true, call};
    const TPayoffLeg range{call ? 150.0 : 50.0, 0, false, call};
    in.legs = call ? std::vector<TPayoffLeg>{option, range} : std::vector<TPayoffLeg>{range, option};
    return in;
}

// Expected amounts from a separate implementation of the same definitions
// (the polynomial normal distribution and Black-Scholes, written apart in
// Python): day 0 takes the dividend off x discounted over 15 days, day 10 over
// the 5 days left to it; from day 15 on nothing is taken off; day 30 is the
// payoff less the premium. Call bought at 3, put at 2.
TEST(OverTimeAmount, HandWorkedCellsOnEitherSideOfTheDividend)
{
    struct Case {
        bool call;
        double D;
        double x;
        std::int32_t day;
        double expected;
    };
    const Case cases[] = {
        {true, 0.0, 110, 0, 752.0233758044},   {true, 0.0, 95, 10, -263.8555715078},
        {true, 0.0, 100, 15, -126.6955234895}, {true, 0.0, 105, 20, 223.7597126715},
        {true, 0.0, 110, 30, 700.0},           {true, 0.0, 90, 30, -300.0},
        {true, 2.0, 110, 0, 563.6645226819},   {true, 2.0, 95, 10, -286.0863339330},
        {true, 2.0, 100, 15, -126.6955234895}, {true, 2.0, 105, 20, 223.7597126715},
        {true, 2.0, 110, 30, 700.0},           {true, 2.0, 90, 30, -300.0},
        {false, 0.0, 110, 0, -189.5566057445}, {false, 0.0, 95, 10, 308.4051952637},
        {false, 0.0, 100, 15, -47.5071704965}, {false, 0.0, 105, 20, -190.1195356194},
        {false, 0.0, 110, 30, -200.0},         {false, 0.0, 90, 30, 800.0},
        {false, 2.0, 110, 0, -178.3316918071}, {false, 2.0, 95, 10, 486.0355921638},
        {false, 2.0, 100, 15, -47.5071704965}, {false, 2.0, 105, 20, -190.1195356194},
        {false, 2.0, 110, 30, -200.0},         {false, 2.0, 90, 30, 800.0},
    };
    for (const Case &c : cases) {
        const TOverTimeInputs in = Option(c.call, c.D, c.call ? 3.0 : 2.0);
        EXPECT_NEAR(OverTimeAmount(in, c.x, c.day), c.expected, 1e-7)
            << (c.call ? "call" : "put") << " D " << c.D << " x " << c.x << " day " << c.day;
    }
}

TEST(OverTimePrices, RoundStepsFromOneCentToAHundredMillion)
{
    struct Case {
        double xMin, xMax, S;
        double first, last, step;
        std::size_t rounds;
        int spotRow;
        bool spotIsRound;
    };
    const Case cases[] = {
        {50, 150, 100, 150, 50, 5, 21, 10, true},
        {0.005, 0.015, 0.01, 0.015, 0.005, 0.0005, 21, 10, true},
        {5e7, 1.5e8, 1e8, 1.5e8, 5e7, 5e6, 21, 10, true},
        {44.45, 155.55, 103.7, 155, 45, 5, 23, 11, false},
        {0, 300, 200, 300, 0, 20, 16, 5, true},
        {0, 300, 210, 300, 0, 20, 16, 5, false}, // inserted into a full vector of 16
        {0.1, 0.5, 0.3, 0.5, 0.1, 0.02, 21, 10, true},
        {1, 25, 10.5, 25, 1, 1, 25, 15, false}, // 25 prices at a step of 1: the limit itself
        {0, 25, 10, 24, 0, 2, 13, 7, true},     // 26 at a step of 1: one too many
    };
    for (const Case &c : cases) {
        int spotRow = -1;
        bool spotIsRound = false;
        const std::vector<double> prices = OverTimePrices(c.xMin, c.xMax, c.S, spotRow, spotIsRound);
        std::ostringstream label;
        label << "[" << c.xMin << ", " << c.xMax << "], S " << c.S;
        const std::string what = label.str();
        ASSERT_EQ(prices.size(), c.rounds + (c.spotIsRound ? 0 : 1)) << what;
        EXPECT_EQ(spotRow, c.spotRow) << what;
        EXPECT_EQ(spotIsRound, c.spotIsRound) << what;
        EXPECT_EQ(prices[spotRow], c.S) << what;
        EXPECT_DOUBLE_EQ(prices.front(), c.first) << what;
        EXPECT_DOUBLE_EQ(prices.back(), c.last) << what;
        std::size_t k = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            if (static_cast<int>(i) == spotRow && !c.spotIsRound)
                continue;
            // The decimal's own nearest double, not an accumulated sum.
            const double expected = std::stod(std::to_string(c.first - c.step * static_cast<double>(k++)));
            EXPECT_NEAR(prices[i], expected, c.step * 1e-9) << what << " row " << i;
        }
        for (std::size_t i = 1; i < prices.size(); ++i)
            EXPECT_LT(prices[i], prices[i - 1]) << what << " row " << i;
    }

    int spotRow = -1;
    bool spotIsRound = false;
    const std::vector<double> tenths = OverTimePrices(0.1, 0.5, 0.3, spotRow, spotIsRound);
    EXPECT_EQ(tenths[10], 0.3) << "0.3 itself, so that S = 0.3 finds its round row";
    EXPECT_EQ(tenths[15], 0.2);
}

TEST(OverTimeDays, EveryDayUpToEightThenNineSpreadColumns)
{
    struct Case {
        std::int32_t life;
        std::vector<std::int32_t> days;
    };
    const Case cases[] = {
        {1, {0, 1}},
        {2, {0, 1, 2}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // i 9/8 to the nearest day, 4.5 up: 1.125, 2.25, 3.375, 4.5, 5.625, ...
        {9, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {30, {0, 4, 8, 11, 15, 19, 23, 26, 30}},
        {3650, {0, 456, 913, 1369, 1825, 2281, 2738, 3194, 3650}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OverTimeDays(c.life), c.days) << "life " << c.life;
}

class OverTimeTable : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetMathErrorReporter([this](const std::string &m) { reports.push_back(m); });
    }
    void TearDown() override { platform::SetMathErrorReporter({}); }

    std::vector<std::string> reports;
};

// A dividend of 80 on a price of 100: below 80 the price less the discounted
// dividend is negative before the dividend's day, where the
// window would report the logarithm's error and fault. Those cells stay empty,
// the others are filled, and nothing is reported.
TEST_F(OverTimeTable, CellsThatWouldFaultStayEmptyWithoutAReport)
{
    TOverTimeInputs in = Option(true, 80, 3);
    calculator::TOverTimeTable table;
    calculator::BuildOverTime(in, table);
    ASSERT_EQ(table.prices.size(), 21u);
    ASSERT_EQ(table.days, (std::vector<std::int32_t>{0, 4, 8, 11, 15, 19, 23, 26, 30}));
    for (std::size_t row = 0; row < table.prices.size(); ++row)
        for (std::size_t column = 0; column < table.days.size(); ++column) {
            const double x = table.prices[row];
            const double amount = table.amounts[row * table.days.size() + column];
            const bool beforeDividend = table.days[column] < 15;
            EXPECT_EQ(std::isnan(amount), beforeDividend && x < 80)
                << "x " << x << " day " << table.days[column] << " gave " << amount;
        }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// At a price of 0 the logarithm meets 0: the window would report it, then
// value the call at 0. Quietly the cell is that value: the premium lost.
TEST_F(OverTimeTable, APriceOfZeroValuesTheCallAtNothingWithoutAReport)
{
    TOverTimeInputs in = Option(true, 0, 3);
    in.S = 200;
    in.xMin = 0;
    in.xMax = 300;
    in.legs = {{100, 3, true, true}, {300, 0, false, true}};
    calculator::TOverTimeTable table;
    calculator::BuildOverTime(in, table);
    ASSERT_EQ(table.prices.back(), 0.0);
    const std::size_t last = (table.prices.size() - 1) * table.days.size();
    for (std::size_t column = 0; column < table.days.size(); ++column)
        EXPECT_EQ(table.amounts[last + column], -300.0) << "day " << table.days[column];
    EXPECT_TRUE(reports.empty()) << reports.front();
}

} // namespace
