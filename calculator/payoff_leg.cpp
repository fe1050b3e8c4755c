// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "payoff_leg.h"

#include <algorithm>
#include <cmath>

namespace calculator {

int CompareLegs(const TPayoffLeg &a, const TPayoffLeg &b)
{
    // The tolerance scales with the smaller strike: 100 and 100.00000000001 differ by 1e-11, which
    // is within 1e-10, so they compare equal. With a zero strike, only exact equality counts.
    if (std::abs(a.Strike - b.Strike) <= std::min(std::abs(a.Strike), std::abs(b.Strike)) * 1e-12)
        return 0;
    return a.Strike < b.Strike ? -1 : 1;
}

double LegProfit(const TPayoffLeg &leg, double x)
{
    const double intrinsic = leg.IsCall ? std::max(0.0, x - leg.Strike) : std::max(0.0, leg.Strike - x);
    const double sign = leg.IsLong ? 1 : -1;
    // A bought call at strike 100 with premium 5 and x 120 gives 20 - 5 = 15; the same leg sold
    // gives -15.
    return sign * intrinsic - sign * leg.Premium;
}

} // namespace calculator
