// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QDate>

#include <optional>
#include <vector>

// A position of several legs, bought and sold: calls, puts and stock, each
// with its own expiration, valued together on any date before or at the
// earliest expiration. No widgets: the strategy window, the position files and
// the command line share it.
//
// The model:
// - A leg's life is its expiration less the valuation date, in days, taken as
//   years by the window's day count. A stock leg has no strike and no
//   expiration: both are ignored, and it never sets the earliest expiration.
// - The dividend, when its payment date is after the calculation date, is
//   taken off the security price, discounted to the valuation day, for every
//   option leg valued before the payment date that expires after it. On and
//   after the payment date the price is ex-dividend. A stock leg receives the
//   dividend from the payment date on. A payment date on or before the
//   calculation date counts as no dividend.
// - Where an adjusted price is 0 or below, a call is worth 0 and a put its
//   discounted strike less the adjusted price: the formula's limit, continued.
// - A sold leg counts -1. An option leg's profit or loss is sign x Quantity x
//   100 x (value - EntryPrice); a stock leg's sign x Quantity x (price -
//   EntryPrice), plus the dividend it has received.
// - Each option leg's Greeks are the engine's at its adjusted price and life:
//   theta per day (the engine's step), vega per volatility point, rho per rate
//   point. A stock leg has delta +-1 a share and no other Greek.
// - The probability of a profit is risk-neutral: a lognormal security price at
//   the earliest expiration, from the market volatility and the engine's
//   normal distribution, starting from the price less the dividend, discounted,
//   where it is paid after the calculation date and by that expiration.
// - Largest profit and loss and the break-evens are at the earliest
//   expiration, over prices from 0 (as a limit) upwards: exact where every
//   option expires then, searched for to the cent and a relative 1e-6 of the
//   price where legs outlive it. A profit or loss of 0 over an interval gives
//   the interval's ends; a touch of 0 without a change of sign counts once.
// - A volatility shift is added to every volatility, the market's included,
//   for every leg alive at the valuation date; it may not bring any to 0 or
//   below.
namespace calculator {

enum class TLegKind { Call, Put, Stock };

struct TStrategyLeg {
    TLegKind Kind = TLegKind::Call;
    bool IsLong = true;   // bought (+1) or sold (-1)
    int Quantity = 1;     // contracts of 100 shares; shares for stock
    double Strike = 0;    // currency; not used for stock
    QDate Expiration;     // not used for stock
    double Volatility = 0; // fraction a year; 0 takes the market's
    double EntryPrice = 0; // currency per share, paid when bought, received when sold
};

struct TMarket {
    double SecurityPrice = 0; // currency
    double Rate = 0;          // continuously compounded, fraction a year
    double Volatility = 0;    // fraction a year
    double Dividend = 0;      // cash, currency per share
    QDate DividendDate;       // invalid, or a zero Dividend: no dividend
    QDate CalculationDate;
};

// Shares in one option contract.
inline constexpr int kContractSize = 100;

// The whole position's profit or loss in currency, closed on `on` with the
// security at x, every volatility shifted by `volShift` (a fraction, added).
// On or after a leg's expiration, that leg counts its value at expiration.
// Raises platform::Exception on bad input, its text naming the field.
double StrategyProfit(const std::vector<TStrategyLeg> &legs, const TMarket &market, QDate on, double x,
                      double volShift = 0);

struct TStrategySummary {
    double NetPremium = 0;           // currency, positive when paid
    std::optional<double> MaxProfit; // at the earliest expiration; empty: unlimited
    std::optional<double> MaxLoss;   // as a positive amount; empty: unlimited
    std::vector<double> BreakEvens;  // security prices, ascending
    double ProbabilityOfProfit = 0;  // risk-neutral, 0 to 1
    double Delta = 0;                // per currency unit of the security price
    double Gamma = 0;
    double Theta = 0;                // per day
    double Vega = 0;                 // per volatility point
    double Rho = 0;                  // per rate point
};

// The position's summary at the market's calculation date, every volatility
// shifted by `volShift`. Raises platform::Exception on bad input.
TStrategySummary AnalyseStrategy(const std::vector<TStrategyLeg> &legs, const TMarket &market,
                                 double volShift = 0);

// One leg's value per share on `on` with the security at x (its value at
// expiration on and after its expiration date; the price itself for stock,
// with no dividend), at the leg's volatility shifted by `volShift`. The entry
// price a new leg takes by default. Raises platform::Exception on bad input.
double LegValue(const TStrategyLeg &leg, const TMarket &market, QDate on, double x, double volShift = 0);

// The earliest expiration among the option legs; invalid without one.
QDate EarliestExpiration(const std::vector<TStrategyLeg> &legs);

} // namespace calculator
