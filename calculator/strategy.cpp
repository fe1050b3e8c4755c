// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy.h"

#include "calculator/conversions.h"
#include "platform/checked_math.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "pricing/black_scholes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace calculator {

namespace {

// The dividend as the model counts it: none unless paid after the calculation date.
struct TDividend {
    bool paid = false;
    double amount = 0;
    QDate date;
};

TDividend DividendOf(const TMarket &market)
{
    TDividend dividend;
    dividend.paid = market.Dividend != 0 && market.DividendDate.isValid() &&
                    market.DividendDate > market.CalculationDate;
    if (dividend.paid) {
        dividend.amount = market.Dividend;
        dividend.date = market.DividendDate;
    }
    return dividend;
}

bool IsOption(const TStrategyLeg &leg)
{
    return leg.Kind != TLegKind::Stock;
}

double Sign(const TStrategyLeg &leg)
{
    return leg.IsLong ? 1.0 : -1.0;
}

// Shares the leg's value per share is multiplied by, with its side.
double Weight(const TStrategyLeg &leg)
{
    return Sign(leg) * leg.Quantity * (IsOption(leg) ? kContractSize : 1);
}

double VolatilityOf(const TStrategyLeg &leg, const TMarket &market, double volShift)
{
    return (leg.Volatility == 0 ? market.Volatility : leg.Volatility) + volShift;
}

double Years(QDate from, QDate to)
{
    return ScaledParameter(static_cast<long double>(from.daysTo(to)), kYearsPerDay);
}

[[noreturn]] void Refuse(const std::string &text)
{
    throw platform::Exception(text);
}

void CheckMarket(const TMarket &market, double volShift)
{
    if (!(market.SecurityPrice > 0))
        Refuse("Security price must be above 0");
    if (!(market.Volatility > 0))
        Refuse("Market volatility must be above 0");
    if (!market.CalculationDate.isValid())
        Refuse("Calculation date is not a valid date");
    if (!(market.Volatility + volShift > 0))
        Refuse("Volatility shift brings the market volatility to 0 or below");
}

// `name` is "leg 2" in a position, "the leg" alone.
void CheckLeg(const TStrategyLeg &leg, const TMarket &market, double volShift, const std::string &name)
{
    if (leg.Quantity < 1)
        Refuse("Quantity of " + name + " must be 1 or more");
    if (!IsOption(leg))
        return;
    if (!(leg.Strike > 0))
        Refuse("Strike of " + name + " must be above 0");
    if (!leg.Expiration.isValid() || leg.Expiration <= market.CalculationDate)
        Refuse("Expiration of " + name + " must be after the calculation date");
    if (!(leg.Volatility >= 0))
        Refuse("Volatility of " + name + " must not be negative");
    if (!(VolatilityOf(leg, market, volShift) > 0))
        Refuse("Volatility shift brings the volatility of " + name + " to 0 or below");
}

void CheckPosition(const std::vector<TStrategyLeg> &legs, const TMarket &market, double volShift)
{
    CheckMarket(market, volShift);
    for (std::size_t i = 0; i < legs.size(); ++i)
        CheckLeg(legs[i], market, volShift, "leg " + std::to_string(i + 1));
    if (std::none_of(legs.begin(), legs.end(), IsOption))
        Refuse("Legs: the position needs an option leg (stock alone has no expiration)");
}

void CheckValuation(const TMarket &market, QDate on, double x)
{
    if (!on.isValid() || on < market.CalculationDate)
        Refuse("Valuation date must not be before the calculation date");
    if (!(x >= 0))
        Refuse("Security price must not be negative");
}

// The price an option leg valued on `on` sees: x less the dividend, discounted
// to `on`, where the dividend is paid within the leg's remaining life.
double AdjustedPrice(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x)
{
    if (!dividend.paid || on >= dividend.date || leg.Expiration <= dividend.date)
        return x;
    return x - dividend.amount * platform::Exp(-market.Rate * Years(on, dividend.date));
}

// The engine's value, continued to its limit where the adjusted price is 0 or below.
double OptionValue(bool call, double adjusted, double K, double r, double sigma, double T)
{
    platform::FenceResults(adjusted, T);
    platform::RaisePendingFault();
    platform::RequireOrdered(adjusted);
    if (adjusted > 0)
        return call ? pricing::CallPriceDiv(adjusted, K, r, sigma, T, 0.0)
                    : pricing::PutPriceDiv(adjusted, K, r, sigma, T, 0.0);
    return call ? 0.0 : K * platform::Exp(-r * T) - adjusted;
}

// The leg's value per share, assuming the inputs checked.
double ValueOn(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x,
               double volShift)
{
    if (!IsOption(leg))
        return x;
    const bool call = leg.Kind == TLegKind::Call;
    if (on >= leg.Expiration)
        return call ? pricing::MaxOf(x - leg.Strike, 0.0) : pricing::MaxOf(leg.Strike - x, 0.0);
    return OptionValue(call, AdjustedPrice(leg, market, dividend, on, x), leg.Strike, market.Rate,
                       VolatilityOf(leg, market, volShift), Years(on, leg.Expiration));
}

double ProfitOn(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x,
                double volShift)
{
    double value = ValueOn(leg, market, dividend, on, x, volShift);
    if (!IsOption(leg) && dividend.paid && on >= dividend.date)
        value += dividend.amount;
    return Weight(leg) * (value - leg.EntryPrice);
}

double PositionProfit(const std::vector<TStrategyLeg> &legs, const TMarket &market, const TDividend &dividend,
                      QDate on, double x, double volShift)
{
    double total = 0;
    for (const TStrategyLeg &leg : legs)
        total += ProfitOn(leg, market, dividend, on, x, volShift);
    platform::FenceResults(total);
    platform::RaisePendingFault();
    return total;
}

// Adds the leg's Greeks at the calculation date to the summary's: the
// engine's at the adjusted price and the leg's life, per contract, with vega
// and rho per point; below an adjusted price of 0 the put's limit, continued.
void AddGreeks(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, double volShift,
               TStrategySummary &summary)
{
    const double weight = Weight(leg);
    if (!IsOption(leg)) {
        summary.Delta += weight;
        return;
    }
    const bool call = leg.Kind == TLegKind::Call;
    const double K = leg.Strike;
    const double r = market.Rate;
    const double T = Years(market.CalculationDate, leg.Expiration);
    const double adjusted = AdjustedPrice(leg, market, dividend, market.CalculationDate, market.SecurityPrice);
    platform::FenceResults(adjusted, T);
    platform::RaisePendingFault();
    platform::RequireOrdered(adjusted);
    double delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
    if (adjusted > 0) {
        (call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv)(adjusted, K, r, VolatilityOf(leg, market, volShift),
                                                                T, 0.0, delta, gamma, theta, vega, rho);
    } else if (!call) {
        delta = -1;
        theta = K * platform::Exp(-r * (T - pricing::kThetaStep)) - K * platform::Exp(-r * T);
        rho = -K * T * platform::Exp(-r * T);
    }
    summary.Delta += weight * delta;
    summary.Gamma += weight * gamma;
    summary.Theta += weight * theta;
    summary.Vega += weight * (vega / 100);
    summary.Rho += weight * (rho / 100);
}

} // namespace

double LegValue(const TStrategyLeg &leg, const TMarket &market, QDate on, double x, double volShift)
{
    platform::ClearStaleFaults();
    CheckMarket(market, volShift);
    CheckLeg(leg, market, volShift, "the leg");
    CheckValuation(market, on, x);
    const double value = ValueOn(leg, market, DividendOf(market), on, x, volShift);
    platform::FenceResults(value);
    platform::RaisePendingFault();
    return value;
}

double StrategyProfit(const std::vector<TStrategyLeg> &legs, const TMarket &market, QDate on, double x,
                      double volShift)
{
    platform::ClearStaleFaults();
    CheckPosition(legs, market, volShift);
    CheckValuation(market, on, x);
    return PositionProfit(legs, market, DividendOf(market), on, x, volShift);
}

QDate EarliestExpiration(const std::vector<TStrategyLeg> &legs)
{
    QDate earliest;
    for (const TStrategyLeg &leg : legs)
        if (IsOption(leg) && leg.Expiration.isValid() && (!earliest.isValid() || leg.Expiration < earliest))
            earliest = leg.Expiration;
    return earliest;
}

TStrategySummary AnalyseStrategy(const std::vector<TStrategyLeg> &legs, const TMarket &market, double volShift)
{
    platform::ClearStaleFaults();
    CheckPosition(legs, market, volShift);
    TStrategySummary summary;
    const TDividend dividend = DividendOf(market);
    for (const TStrategyLeg &leg : legs) {
        summary.NetPremium += Weight(leg) * leg.EntryPrice;
        AddGreeks(leg, market, dividend, volShift, summary);
    }
    platform::FenceResults(summary.NetPremium, summary.Delta, summary.Gamma, summary.Theta, summary.Vega,
                           summary.Rho);
    platform::RaisePendingFault();
    return summary;
}

} // namespace calculator
