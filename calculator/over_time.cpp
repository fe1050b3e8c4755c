// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/over_time.h"

#include "calculator/conversions.h"
#include "platform/checked_math.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/vector_state.h"
#include "pricing/black_scholes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace calculator {

namespace {

constexpr int kMostRoundPrices = 25;
constexpr std::int32_t kEveryDayUpTo = 8;
constexpr std::int32_t kSpreadColumns = 9;

// Half a day in years, for the time from a sale to the dividend at half the life.
constexpr long double kYearsPerHalfDay = kYearsPerDay / 2;

// k m 10^n. Dividing by a power of ten rather than multiplying by its
// reciprocal gives the decimal's nearest double (0.3, not 0.30000000000000004)
// wherever the power is exact, which covers every step that prices need.
double Multiple(double k, int m, int n)
{
    const double whole = k * m;
    return n < 0 ? whole / std::pow(10.0, -n) : whole * std::pow(10.0, n);
}

struct Span {
    double first;
    double last;
    double count() const { return last - first + 1; }
};

// The multiples of m 10^n within [xMin, xMax], as their first and last k; the
// estimate from the quotients is set right where their rounding misplaces it.
Span MultiplesWithin(double xMin, double xMax, int m, int n)
{
    const double step = Multiple(1, m, n);
    Span s{std::ceil(xMin / step), std::floor(xMax / step)};
    while (Multiple(s.first - 1, m, n) >= xMin)
        --s.first;
    while (Multiple(s.first, m, n) < xMin)
        ++s.first;
    while (Multiple(s.last + 1, m, n) <= xMax)
        ++s.last;
    while (Multiple(s.last, m, n) > xMax)
        --s.last;
    return s;
}

} // namespace

std::vector<double> OverTimePrices(double xMin, double xMax, double S, int &spotRow, bool &spotIsRound)
{
    std::vector<double> prices;
    const double span = xMax - xMin;
    if (std::isfinite(span) && span > 0) {
        // The line's ends come from sums of typed decimals, a rounding away
        // from the round price they stand for (2 x 0.01 - 0.015 gives
        // 0.005000000000000001): a price that close to an end counts as on it.
        const double slack = span * 1e-12;
        xMin -= slack;
        xMax += slack;
        // The final step is about span / 25 or a little coarser: starting a
        // decade below span / 100 leaves at most three decades to climb (and
        // span itself, unlike span / 25, cannot underflow to 0).
        int n = static_cast<int>(std::floor(std::log10(span))) - 3;
        for (;; ++n) {
            int chosen = 0;
            Span s{};
            for (const int m : {1, 2, 5}) {
                s = MultiplesWithin(xMin, xMax, m, n);
                if (s.count() <= kMostRoundPrices) {
                    chosen = m;
                    break;
                }
            }
            if (chosen != 0) {
                for (double k = s.last; k >= s.first; --k)
                    prices.push_back(Multiple(k, chosen, n));
                break;
            }
        }
    }
    auto place = std::find_if(prices.begin(), prices.end(), [S](double p) { return p <= S; });
    // A round price that the window would write as S is S's own row: a
    // multiple formed at a huge exponent can miss S by a rounding alone, and
    // two rows must never read alike.
    const std::string spot = FormatReal(S);
    const std::ptrdiff_t at = place - prices.begin();
    for (const std::ptrdiff_t near : {at, at - 1})
        if (near >= 0 && near < std::ssize(prices) && prices[near] != S && FormatReal(prices[near]) == spot) {
            prices[near] = S;
            place = prices.begin() + near;
        }
    spotIsRound = place != prices.end() && *place == S;
    spotRow = static_cast<int>(place - prices.begin());
    if (!spotIsRound)
        prices.insert(place, S);
    return prices;
}

std::vector<std::int32_t> OverTimeDays(std::int32_t life)
{
    std::vector<std::int32_t> days;
    if (life <= kEveryDayUpTo) {
        for (std::int32_t day = 0; day <= life; ++day)
            days.push_back(day);
        return days;
    }
    // The nearest whole day to i/8 of the life, halves rounded up.
    const std::int64_t intervals = kSpreadColumns - 1;
    for (std::int64_t i = 0; i < kSpreadColumns; ++i)
        days.push_back(static_cast<std::int32_t>((2 * i * life + intervals) / (2 * intervals)));
    return days;
}

double OverTimeAmount(const TOverTimeInputs &in, double x, std::int32_t day)
{
    if (day >= in.life) {
        double pl = 0;
        for (const TPayoffLeg &leg : in.legs)
            pl += LegProfit(leg, x);
        return 100 * pl;
    }
    const double r = in.priced.r;
    const double sigma = in.priced.sigma;
    const double T = ScaledParameter(static_cast<long double>(in.life) - day, kYearsPerDay);
    double value;
    if (day == 0) {
        // The window's own value: the engine takes the dividend off x over half the life.
        value = in.call ? pricing::CallPriceDiv(x, in.K, r, sigma, T, in.priced.D)
                        : pricing::PutPriceDiv(x, in.K, r, sigma, T, in.priced.D);
    } else {
        double price = x;
        if (2 * static_cast<std::int64_t>(day) < in.life && in.priced.D != 0) {
            const long double halfDays = static_cast<long double>(in.life) - 2 * static_cast<long double>(day);
            const double untilPaid = ScaledParameter(halfDays, kYearsPerHalfDay);
            price = x - in.priced.D * platform::Exp(-r * untilPaid);
        }
        value = in.call ? pricing::CallPriceDiv(price, in.K, r, sigma, T, 0.0)
                        : pricing::PutPriceDiv(price, in.K, r, sigma, T, 0.0);
    }
    return 100 * (value - in.P);
}

void BuildOverTime(const TOverTimeInputs &in, TOverTimeTable &table)
{
    table.prices = OverTimePrices(in.xMin, in.xMax, in.S, table.spotRow, table.spotIsRound);
    table.days = OverTimeDays(in.life);
    table.amounts.resize(table.prices.size() * table.days.size());

    const platform::TQuietReports quiet;
    platform::ClearUpperVectorState();
    auto cell = table.amounts.begin();
    for (const double x : table.prices)
        for (const std::int32_t day : table.days) {
            double amount;
            try {
                amount = OverTimeAmount(in, x, day);
            } catch (const platform::Exception &) {
                amount = std::numeric_limits<double>::quiet_NaN();
            }
            if (!std::isfinite(amount))
                amount = std::numeric_limits<double>::quiet_NaN();
            *cell++ = amount;
        }
    platform::ClearStaleFaults();
}

} // namespace calculator
