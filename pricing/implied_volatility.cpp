// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "implied_volatility.h"

#include "valuation.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pricing {

namespace {

constexpr double kFirstUpper = 0.3;
constexpr double kUpperLimit = 1e10;
constexpr double kTolerance = 0.00001;
constexpr int kBisectionSteps = 100;

// How far the polynomial normal distribution may stray from the true one:
// Abramowitz and Stegun bound the polynomial by 7.5e-8, the factor 0.3989423
// in place of 1/sqrt(2 pi) adds at most 2.5e-8 (a relative 4.9e-8 of z P,
// which is at most 1/2), the cut-offs at +-6 1e-9 and the rounding far less:
// 1e-7 in all, taken as 1.2e-7.
constexpr double kCndError = 1.2e-7;

// Where the polynomial normal distribution jumps as x grows: down at 0, from
// 0.3989423 P(1) to 1 - 0.3989423 P(1), and up at the cut-offs +-6, by
// 0.3989423 e^-18 P(1 / (1 + 6 x 0.2316419)). Rounded up.
constexpr double kJumpAtZero = 4.81e-8;
constexpr double kJumpAtCutOff = 9.91e-10;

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

// The bisection's bounds after the steps whose way is known, and how many
// steps those were.
struct Walk {
    double lo;
    double hi;
    int steps;
};

// The steps from the floor and `hi` whose midpoints lie at or below `below`
// or at or above `above`, up to the first midpoint between them, by
// comparing each midpoint with the sides. Which side a step takes is as
// random as the inputs, so it is chosen by masks, and the steps form one
// chain of dependent operations: each link is kept to the comparison and a
// choice, the additions beside it. After k steps every number is carried
// times 2^(k+1), which changes no bit of the rounding as the numbers stay far
// from the ends of the range: the midpoint (l + h) * 0.5 is then l + h, and
// the sides scale with one addition off the chain.
Walk CompareKnownSteps(double hi, double below, double above)
{
    __m128d l = _mm_set1_pd(2 * kVolFloor);
    __m128d h = _mm_set1_pd(2 * hi);
    __m128d m = _mm_add_pd(_mm_set1_pd(kVolFloor), _mm_set1_pd(hi));
    __m128d b = _mm_set1_pd(2 * below);
    __m128d a = _mm_set1_pd(2 * above);
    int step = 0;
    for (; step < kBisectionSteps; ++step) {
        const __m128d toLo = _mm_cmple_pd(m, b);
        const __m128d toHi = _mm_cmple_pd(a, m);
        if (!(_mm_movemask_pd(_mm_or_pd(toLo, toHi)) & 1))
            break;
        // m + h if the step moves lo up to m, l + m if it moves hi down.
        const __m128d up = _mm_add_pd(m, h);
        const __m128d down = _mm_add_pd(l, m);
        const __m128d m2 = _mm_add_pd(m, m);
        l = detail::Blend(toLo, m2, _mm_add_pd(l, l));
        h = detail::Blend(toHi, m2, _mm_add_pd(h, h));
        m = detail::Blend(toLo, up, down);
        b = _mm_add_pd(b, b);
        a = _mm_add_pd(a, a);
    }
    // 2^-(step + 1), exactly.
    const __m128d unscale = _mm_castsi128_pd(_mm_set_epi64x(0, static_cast<long long>(1022 - step) << 52));
    return {_mm_cvtsd_f64(_mm_mul_sd(l, unscale)), _mm_cvtsd_f64(_mm_mul_sd(h, unscale)), step};
}

// The same walk with its ways known before it starts, so that no link of
// the chain waits for a comparison. In exact arithmetic the bisection
// follows the binary digits of where the sides lie in the bracket, as far
// as the digits of both agree; the rounded midpoints stray from the exact
// ones by far less than the sides' distance, so the digits almost always
// give the rounded walk too. That is checked once at the end: lo only
// rises to the midpoints of the steps that move it and hi only falls, so
// lo still at or below `below` and hi at or above `above` prove every step
// went the way its comparisons would have sent it, and the midpoint after
// the last strictly between the sides proves the walk stops there. Where
// the digits do not agree, the comparisons walk again.
Walk WalkKnownSteps(double hi, double below, double above)
{
    // Finite sides inside the bracket, at fractions of it in [0, 1).
    if (!(below > kVolFloor && below < above && above < hi))
        return CompareKnownSteps(hi, below, above);
    const double width = hi - kVolFloor;
    // The fraction's first 62 binary digits from the top bit down.
    const auto digits = [&](double x) {
        return static_cast<std::uint64_t>(static_cast<long long>((x - kVolFloor) / width * 0x1p62)) << 2;
    };
    const std::uint64_t lowDigits = digits(below);
    const std::uint64_t highDigits = digits(above);
    const int count = lowDigits == highDigits ? 64 : __builtin_clzll(lowDigits ^ highDigits);
    if (count > 50)
        return CompareKnownSteps(hi, below, above);
    // A step adds to the midpoint the bound it keeps, its "other" bound:
    // twice the one before where the step goes the way of the one before,
    // else twice the midpoint before. Only that addition is on the chain.
    // The top bit of `same` says whether the next step goes the way of the
    // step before it, so that its mask is a sign.
    __m128i same = _mm_set1_epi64x(static_cast<long long>(~(lowDigits ^ lowDigits << 1)));
    const __m128d l0 = _mm_set1_pd(2 * kVolFloor);
    const __m128d h0 = _mm_set1_pd(2 * hi);
    __m128d m = _mm_add_pd(_mm_set1_pd(kVolFloor), _mm_set1_pd(hi));
    __m128d other = static_cast<long long>(lowDigits) < 0 ? h0 : l0;
    __m128d previous = m;
    __m128d previousOther = other;
    for (int step = 0; step < count; ++step) {
        const __m128d keep = _mm_castsi128_pd(_mm_shuffle_epi32(_mm_srai_epi32(same, 31), 0xf5));
        same = _mm_add_epi64(same, same);
        previous = m;
        previousOther = other;
        m = _mm_add_pd(m, other);
        other = detail::Blend(keep, _mm_add_pd(previousOther, previousOther), _mm_add_pd(previous, previous));
    }
    // The last step's bounds: twice its midpoint on the side it moved, twice
    // its other bound on the side it kept.
    __m128d l = l0;
    __m128d h = h0;
    if (count > 0) {
        const bool lastUp = static_cast<long long>(lowDigits << (count - 1)) < 0;
        const __m128d moved = _mm_add_pd(previous, previous);
        const __m128d kept = _mm_add_pd(previousOther, previousOther);
        l = lastUp ? moved : kept;
        h = lastUp ? kept : moved;
    }
    // 2^(count + 1) and its inverse, exactly.
    const __m128d scale = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(1024 + count) << 52));
    const __m128d unscale = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(1022 - count) << 52));
    const __m128d b = _mm_mul_pd(_mm_set1_pd(below), scale);
    const __m128d a = _mm_mul_pd(_mm_set1_pd(above), scale);
    const __m128d held = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(l, b), _mm_cmple_pd(a, h)),
                                    _mm_and_pd(_mm_cmplt_pd(b, m), _mm_cmplt_pd(m, a)));
    if (!(_mm_movemask_pd(held) & 1))
        return CompareKnownSteps(hi, below, above);
    return {_mm_cvtsd_f64(_mm_mul_sd(l, unscale)), _mm_cvtsd_f64(_mm_mul_sd(h, unscale)), count};
}

// Volatilities at or below `below` value at least the tolerance under the
// price, those at or above `above` at least the tolerance over it, so a
// bisection step there goes the known way without a value being computed.
struct KnownSides {
    double below = -kInfinity;
    double above = kInfinity;
    // Where the search expects the root between them, and the slope there
    // (0 when it has none): hints that change no result.
    double root = 0;
    double slope = 0;
};

// Midpoints valued ahead of the bisection, along the way it is expected to go.
struct Ahead {
    static constexpr int kMax = 3;
    double mid[kMax];
    double value[kMax];
    int count = 0;
};

// From the first midpoint the bisection must value, its way follows the
// expected root: value that midpoint and the next few it is expected to meet
// at once, so that they overlap instead of each waiting for the one before.
// Which way a step really goes is still decided by its value alone.
template <typename Value>
Ahead ValueAhead(double lo, double hi, const KnownSides &known, Value value)
{
    Ahead ahead;
    const double close = 0.5 * kTolerance / known.slope;
    for (int step = 0; step < kBisectionSteps && ahead.count < Ahead::kMax; ++step) {
        const double mid = (lo + hi) * 0.5;
        const bool inside = mid > known.below && mid < known.above;
        if (inside)
            ahead.mid[ahead.count++] = mid;
        if (inside && std::fabs(mid - known.root) < close)
            break;
        if (mid >= known.root)
            hi = mid;
        else
            lo = mid;
    }
    for (int i = 0; i < ahead.count; ++i)
        ahead.value[i] = value(ahead.mid[i]);
    return ahead;
}

template <typename Value>
double Bisect(double price, double hi, Value value, const KnownSides &known = {})
{
    const Walk walk = WalkKnownSteps(hi, known.below, known.above);
    double lo = walk.lo;
    hi = walk.hi;
    int step = walk.steps;

    Ahead ahead;
    int next = -1;
    for (; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (mid <= known.below) {
            lo = mid;
            continue;
        }
        if (mid >= known.above) {
            hi = mid;
            continue;
        }
        if (next < 0 && known.slope > 0) {
            ahead = ValueAhead(lo, hi, known, value);
            next = 0;
        }
        double v;
        if (next >= 0 && next < ahead.count && ahead.mid[next] == mid)
            v = ahead.value[next++];
        else
            v = value(mid);
        if (Step(mid, v, price, lo, hi))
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

// How far beyond the price a computed value must lie for every computed
// value on its side (at smaller volatilities below the price, at larger ones
// above it) to lie at least the tolerance beyond the price too.
//
// Everywhere: the true Black-Scholes value grows with sigma and the computed
// one is within kCndError (S + X) of it, so twice that will do.
//
// Mostly far less. Call V the value the same formulas give in exact
// arithmetic from the same fixed terms S, X, N = ln(S/K) + r T and sT, with
// the polynomial N~(x), whose slope is c e^(-x^2/2) Q(|x|) with c = 0.3989423.
// With u = sigma sT, d1' = -d2 / sigma, d2' = -d1 / sigma and
// X e^(-d2^2/2) = k S e^(-d1^2/2), k = X e^N / S, so that
//   dV/dsigma = (c S e^(-d1^2/2) / sigma) (k Q(d2) u + d2 (k Q(d2) - Q(d1))).
// On [0, 6] Q lies within [0.99998, 1.0032] and changes by at most 0.0024
// per unit of x, so with both d within the cut-offs the bracket is positive
// once u exceeds 6.1 |k - 1|; with one beyond them its N~ is constant and the
// other term grows. The fixed terms below keep |k - 1| under 1e-12 and u at
// least 1e-10 from the floor up: V only grows, but for its jumps. As sigma
// grows d1 crosses 0 only upwards and d2 only downwards, d1 falls through 6
// at most once and d2 rises through -6 at most once, so V falls by at most
// kJumpAtZero max(S, X) + kJumpAtCutOff (S + X) in all. A computed value lies
// within kJumpAtZero + kJumpAtCutOff times S or X of V (its rounded d may lie
// across a jump from the exact one, only one d near 0 and one near +-6) and
// within 1e-12 (S + X) for the rest of its rounding. The put is the call less
// S - X, with the same jumps.
double CheckMargin(const detail::Fixed &f)
{
    const double scale = f.S + f.discounted;
    const bool tight = f.sT >= 1e-6 && std::fabs(f.lnSK) <= 700 && std::fabs(f.numerator) <= 1400 &&
                       f.discount >= 1e-290 && f.discounted >= 1e-290;
    if (!tight)
        return kTolerance + 2 * kCndError * scale;
    return kTolerance + (3 * kJumpAtZero + 2 * kJumpAtCutOff) * std::fmax(f.S, f.discounted) +
           (kJumpAtCutOff + 2e-12) * scale;
}

// Finds where the bisection's steps are known in advance, by a safeguarded
// Halley search for the root and one value either side of it, a margin
// beyond the price. The search's own arithmetic may raise flags that the
// bisection would not: they are put back afterwards.
void Locate(const detail::Fixed &f, bool call, double price, KnownSides &known)
{
    const unsigned faults = platform::PendingFaults();
    const double margin = CheckMargin(f);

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

    // Corrado and Miller's estimate as the first guess; the put through parity.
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
        // known sides at once: the wider window between them costs a
        // midpoint or two more, which are valued together, where another
        // step would wait for its value. Too hopeful an estimate costs
        // values, never bits.
        const double error = (p.curvature * p.curvature + 1 / (sigma * sigma)) * std::fabs(newton * newton * newton);
        const double width = margin / p.vega;
        const bool inside = std::isgreater(next, a) && std::isless(next, b);
        if (inside && error < 4 * width) {
            const double reach = 1.1 * width + error;
            const double left = next - reach;
            const double right = next + reach;
            Probe pl{}, pr{};
            if (left > known.below && left > kVolFloor)
                pl = probe(left);
            if (right < known.above && right < kUpperLimit)
                pr = probe(right);
            if (known.below > -kInfinity && known.above < kInfinity) {
                // The secant through the two values either side finds the
                // computed value's root far closer than the step did.
                const bool both = known.below == left && known.above == right;
                known.root = both ? left + (price - pl.value) * (right - left) / (pr.value - pl.value) : next;
                known.slope = p.vega;
                break;
            }
        }
        sigma = inside ? next : std::isless(b, 1.0) ? 0.5 * (a + b) : std::sqrt(a * b);
    }
    platform::RestoreFaults(faults);
}

// Positive, finite inputs: then no value at a volatility from the floor to
// the bracket limit can fault, and the true value grows with sigma.
bool WellBehaved(const detail::Fixed &f, double price)
{
    return std::isgreater(f.S, 0.0) && std::isgreater(f.K, 0.0) && std::isgreater(f.sT, 0.0) &&
           std::isfinite(f.S + f.discounted + f.sT) && std::isfinite(price);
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
    // Where the values are well-behaved, the bounds and the steps far from
    // the root are known without computing them; every value the search
    // does compute is the same, so are its faults: none.
    KnownSides known;
    if (kFixed && WellBehaved(*fixed, price) && Reachable(*fixed, call, price))
        Locate(*fixed, call, price, known);
    // A known side compares with the price as its value would.
    const auto valueOrSide = [&](double sigma) {
        if (sigma <= known.below)
            return -kInfinity;
        if (sigma >= known.above)
            return kInfinity;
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
