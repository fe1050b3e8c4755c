// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "implied_volatility.h"

#include "bisection.h"
#include "valuation.h"

#include <cmath>
#include <limits>

namespace pricing {

namespace {

using detail::kBisectionSteps;
using detail::kFirstUpper;
using detail::kTolerance;
using detail::kUpperLimit;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One bisection step on the bounds; true when mid is the answer.
inline bool Step(double mid, double value, double price, double &lo, double &hi)
{
    const double diff = value - price;
    if (std::fabs(diff) < kTolerance)
        return true;
    // A branch, though its way is as random as the inputs: predicted, it lets
    // the next value start before this one is known.
    if (diff >= 0)
        hi = mid;
    else
        lo = mid;
    return false;
}

// Volatilities at or below `below` value at least the tolerance under the
// price, those at or above `above` at least the tolerance over it, so a
// bisection step there goes the known way without a value being computed.
struct KnownSides {
    double below = -kInfinity;
    double above = kInfinity;
};

template <typename Value>
double Bisect(double price, double hi, Value value, const KnownSides &known = {})
{
    const detail::Walk walk = detail::WalkKnownSteps(hi, known.below, known.above);
    double lo = walk.lo;
    hi = walk.hi;
    for (int step = walk.steps; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (mid <= known.below) {
            lo = mid;
            continue;
        }
        if (mid >= known.above) {
            hi = mid;
            continue;
        }
        if (Step(mid, value(mid), price, lo, hi))
            return mid;
    }
    return kVolFailed;
}

// A value with what a Newton step needs from the same terms: the slope and
// the second derivative over the slope of the true value at sigma.
struct Probe {
    double value;
    double vega;
    double curvature;
};

Probe ProbeAt(const detail::Fixed &f, bool call, double sigma)
{
    const detail::D1D2 t = detail::Terms(f, sigma);
    // The formulas of CallValue and PutValue, keeping d1's Gaussian factor.
    const detail::CndPair n = detail::CndPairOf(call, t);
    return {detail::ValueOf(call, f, n), f.S * f.sT * detail::DensityFactor() * n.gauss1, t.d1 * t.d2 / sigma};
}

// Finds where the bisection's steps are known in advance, by a safeguarded
// Halley search for the root and one value either side of it, a margin
// beyond the price. The search's own arithmetic may raise flags that the
// bisection would not: they are put back afterwards, and nothing here can
// throw in between. The only operation that could is the normal pair's
// refusal of a NaN, and d1 and d2 are numbers: every volatility probed lies
// in [kVolFloor, kUpperLimit] (a guess outside is replaced, a step outside
// [a, b] is not taken, and a and b only close in on probed volatilities), so
// with the terms Argued admits u = sigma sT is at least 1e-10 and finite,
// and N / u + u / 2 is finite.
void Locate(const detail::Fixed &f, bool call, double price, KnownSides &known)
{
    const unsigned faults = platform::PendingFaults();
    const double margin = detail::CheckMargin(f);

    double a = kVolFloor;
    double b = kUpperLimit;
    const auto probe = [&](double sigma) {
        const Probe p = ProbeAt(f, call, sigma);
        if (p.value <= price - margin && sigma > known.below)
            known.below = sigma;
        if (p.value >= price + margin && sigma < known.above)
            known.above = sigma;
        if (p.value < price)
            a = sigma > a ? sigma : a;
        else
            b = sigma < b ? sigma : b;
        return p;
    };

    // Corrado and Miller's estimate as the first guess; the put through
    // parity. It falls below the floor for prices just above the intrinsic
    // value, and overflows to infinity where half^2 does.
    const double X = f.discounted;
    const double callPrice = call ? price : price + f.S - X;
    const double half = callPrice - 0.5 * (f.S - X);
    const double root = std::sqrt(std::fmax(half * half - (f.S - X) * (f.S - X) / 3.141592653589793, 0.0));
    double sigma = std::sqrt(2 * 3.141592653589793) / (f.S + X) * (half + root) / f.sT;
    if (!std::isgreater(sigma, a) || !std::isless(sigma, b))
        sigma = kFirstUpper;
    for (int i = 0; i < 40; ++i) {
        const Probe p = probe(sigma);
        if (!std::isgreater(p.vega, 0.0)) {
            sigma = std::isless(b, 1.0) ? 0.5 * (a + b) : std::sqrt(a * b);
            continue;
        }
        const double diff = p.value - price;
        const double newton = diff / p.vega;
        // Halley's step newton / (1 - newton curvature / 2), with one division
        // on the way to the next value instead of two.
        const double next = sigma - diff / (p.vega - 0.5 * diff * p.curvature);
        // A Halley step leaves the root about the cube of the Newton step
        // away, scaled by the value's second and third derivatives over its
        // first (of the order of curvature^2 and 1/sigma^2). Once that is
        // within a few margins, the two values either side can settle both
        // known sides at once: the wider window between them costs the
        // bisection a midpoint or two more, where another step here would
        // wait for its value. Too hopeful an estimate costs values, never bits.
        const double error = (p.curvature * p.curvature + 1 / (sigma * sigma)) * std::fabs(newton * newton * newton);
        const double width = margin / p.vega;
        const bool inside = std::isgreater(next, a) && std::isless(next, b);
        if (inside && error < 4 * width) {
            const double reach = 1.1 * width + error;
            const double left = next - reach;
            const double right = next + reach;
            if (left > known.below && left > kVolFloor)
                probe(left);
            if (right < known.above && right < kUpperLimit)
                probe(right);
            if (known.below > -kInfinity && known.above < kInfinity)
                break;
        }
        sigma = inside ? next : std::isless(b, 1.0) ? 0.5 * (a + b) : std::sqrt(a * b);
    }
    platform::RestoreFaults(faults);
}

// Strictly between the true value's bounds over all volatilities, where a
// root exists for the Halley search to find.
bool Reachable(const detail::Fixed &f, bool call, double price)
{
    const double intrinsic = call ? f.S - f.discounted : f.discounted - f.S;
    return std::isgreater(price, std::fmax(intrinsic, 0.0)) && std::isless(price, call ? f.S : f.discounted);
}

template <bool kFixed, typename Value>
double Search(double price, Value value, const detail::Fixed *fixed = nullptr, bool call = true)
{
    // Where CheckMargin's argument holds, the bounds and the steps far from
    // the root are known without computing them. Skipping a value changes no
    // fault or report, for no value from the fixed terms Argued admits can
    // have one: sigma from the floor to kLargestUpper makes u = sigma sT at
    // least 1e-10 and finite, so |N / u| <= 1.4e13 and d1, d2 are finite; the
    // normal pair's exponents lie in [-18, 0]; S N(d1) and X N(d2) lie in
    // [0, S] and [0, X], whose sum is finite, so their difference is too.
    KnownSides known;
    if (kFixed && detail::Argued(*fixed, price) && Reachable(*fixed, call, price))
        Locate(*fixed, call, price, known);
    // A known side compares with the price as its value would. Without the
    // fixed terms no side is known.
    const auto valueOrSide = [&](double sigma) {
        if constexpr (kFixed) {
            if (sigma <= known.below)
                return -kInfinity;
            if (sigma >= known.above)
                return kInfinity;
        }
        return value(sigma);
    };

    if (valueOrSide(kVolFloor) >= price)
        return kVolFloor;

    double hi = kFirstUpper;
    double v = valueOrSide(hi);
    while (v < price) {
        hi = 2 * hi;
        v = valueOrSide(hi);
        // Tested after the value at the new bound, which therefore is never used.
        if (hi > kUpperLimit)
            return kVolFailed;
    }

    // From the floor, not from the last bound that fell short.
    return Bisect(price, hi, value, known);
}

double Solve(bool call, double S, double K, double r, double T, double price)
{
    // The strike is deliberately not discounted here.
    if (call ? K + price < S : S + price < K)
        return kVolFloor;

    // Every search computes at least one value, so the fixed terms' faults are
    // the same whether they are computed once or at every step.
    detail::Fixed fixed;
    if (detail::QuietTerms(S, K, r, T, fixed)) {
        if (call)
            return Search<true>(price, [&](double sigma) { return detail::CallValue(fixed, sigma); }, &fixed, call);
        return Search<true>(price, [&](double sigma) { return detail::PutValue(fixed, sigma); }, &fixed, call);
    }
    if (call)
        return Search<false>(price, [&](double sigma) { return detail::CallValue(S, K, r, sigma, T); });
    return Search<false>(price, [&](double sigma) { return detail::PutValue(S, K, r, sigma, T); });
}

double Checked(bool call, double S, double K, double r, double T, double price)
{
    const double sigma = Solve(call, S, K, r, T, price);
    platform::FenceResults(sigma);
    platform::RaisePendingFault();
    return sigma;
}

} // namespace

double CallImpliedVol(double S, double K, double r, double T, double price)
{
    platform::ClearStaleFaults();
    platform::FenceInputs(S, K, r, T, price);
    return Checked(true, S, K, r, T, price);
}

double PutImpliedVol(double S, double K, double r, double T, double price)
{
    platform::ClearStaleFaults();
    platform::FenceInputs(S, K, r, T, price);
    return Checked(false, S, K, r, T, price);
}

double CallImpliedVolDiv(double S, double K, double r, double T, double price, double D)
{
    platform::ClearStaleFaults();
    platform::FenceInputs(S, K, r, T, price, D);
    return Checked(true, detail::Adjusted(S, r, T, D), K, r, T, price);
}

double PutImpliedVolDiv(double S, double K, double r, double T, double price, double D)
{
    platform::ClearStaleFaults();
    platform::FenceInputs(S, K, r, T, price, D);
    return Checked(false, detail::Adjusted(S, r, T, D), K, r, T, price);
}

} // namespace pricing
