// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/payoff_leg.h"

#include <cstdint>
#include <vector>

// The profit or loss of one bought contract (100 shares) if it is sold before
// expiration: by security price and by day of its life.
namespace calculator {

// What the window last priced with, in the units of the pricing engine. In
// implied-volatility mode sigma is the solved volatility as the solver gave it.
struct TPricedWith {
    double r = 0;
    double sigma = 0;
    double D = 0;
};

// The situation of one profit/loss line of the chart.
struct TOverTimeInputs {
    bool call = true;
    double S = 0;
    double K = 0;
    double P = 0; // the option price the chart takes as the premium
    TPricedWith priced;
    std::int32_t life = 0; // whole days, > 0
    double xMin = 0;       // the line's smallest and largest security price
    double xMax = 0;
    std::vector<TPayoffLeg> legs; // the chart's legs, in its order
};

// The rows: every multiple of the finest step of 1, 2 or 5 times a power of
// ten that puts at most 25 of them in [xMin, xMax], and S in its place unless a
// multiple equals it; highest first. `spotRow` is S's row, `spotIsRound`
// whether a multiple holds it.
std::vector<double> OverTimePrices(double xMin, double xMax, double S, int &spotRow, bool &spotIsRound);

// The columns, as days after the calculation date: every day of a life of up
// to 8 days, otherwise 9 whole days spread as evenly as they can be; the first
// is 0 and the last the life.
std::vector<std::int32_t> OverTimeDays(std::int32_t life);

// The profit or loss of one contract, sold `day` days into the life at the
// security price x. The dividend is paid at half the life: before that day it
// is taken off x, discounted to the day of the sale. On day 0 this is the
// window's own value less the premium, on the last day the chart's line.
// Raises the engine's faults and makes its reports.
double OverTimeAmount(const TOverTimeInputs &in, double x, std::int32_t day);

struct TOverTimeTable {
    std::vector<double> prices;
    int spotRow = -1;
    bool spotIsRound = false; // S's row is one of the round prices
    std::vector<std::int32_t> days;
    std::vector<double> amounts; // row by row; NaN where it cannot be computed without a fault
};

// Fills the table, reusing its storage. Nothing is reported and nothing
// raised: a cell whose evaluation meets a floating-point fault, or ends in no
// finite number, is NaN.
void BuildOverTime(const TOverTimeInputs &in, TOverTimeTable &table);

} // namespace calculator
