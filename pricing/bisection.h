// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "implied_volatility.h"
#include "valuation.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

// The implied-volatility search's constants, the bounds that let it know the
// way of a bisection step without computing its value, and the walk over
// such steps. The tests hold the bounds to the polynomial normal
// distribution and the walk to a plain one.
namespace pricing::detail {

inline constexpr double kFirstUpper = 0.3;
inline constexpr double kUpperLimit = 1e10;
inline constexpr double kTolerance = 0.00001;
inline constexpr int kBisectionSteps = 100;

// The bracket doubles its upper bound from kFirstUpper and gives up once the
// bound passes kUpperLimit, so no bound and no midpoint exceeds this.
inline constexpr double kLargestUpper = 2 * kUpperLimit;

// Where the polynomial normal distribution jumps as x grows: down at 0, from
// c P(1) to 1 - c P(1) with c = 0.3989423, and up at each cut-off +-6, by
// c e^-18 P(1 / (1 + 6 x 0.2316419)). Rounded up.
inline constexpr double kJumpAtZero = 4.81e-8;
inline constexpr double kJumpAtCutOff = 9.91e-10;

// The fixed terms for which CheckMargin is argued. Elsewhere the search
// knows no step in advance and values every midpoint, as the plain search
// does; no input of the calculator lies there.
inline constexpr double kMinRootOfLife = 1e-6; // sqrt(T), so that sigma sqrt(T) >= 1e-10
inline constexpr double kMaxLogRatio = 700;    // |ln(S/K)|: S/K a normal number
inline constexpr double kMaxNumerator = 1400;  // |ln(S/K) + r T|
inline constexpr double kMinDiscount = 1e-290; // e^(-r T) and K e^(-r T): normal numbers

inline constexpr double kMaxScale = DBL_MAX / 4; // S and X, so that sums of a few stay finite

// Quiet comparisons and no arithmetic: deciding raises no flag, whatever the terms.
inline bool Argued(const Fixed &f, double price)
{
    return std::isgreater(f.S, 0.0) && std::isless(f.S, kMaxScale) && std::isgreaterequal(f.sT, kMinRootOfLife) &&
           std::isfinite(f.sT) && std::islessequal(std::fabs(f.lnSK), kMaxLogRatio) &&
           std::islessequal(std::fabs(f.numerator), kMaxNumerator) && std::isgreaterequal(f.discount, kMinDiscount) &&
           std::isgreaterequal(f.discounted, kMinDiscount) && std::isless(f.discounted, kMaxScale) &&
           std::isfinite(price);
}

// Bounds on the polynomial's slope c e^(-x^2/2) Q(|x|) within the cut-offs:
// Q lies in [kSlopeLow, kSlopeHigh] and moves by at most kSlopeDrift per unit of x.
inline constexpr double kSlopeLow = 0.99998;
inline constexpr double kSlopeHigh = 1.0032;
inline constexpr double kSlopeDrift = 0.0024;
// |k - 1| for k = K e^(-r T) e^(ln(S/K) + r T) / S from the rounded terms.
inline constexpr double kMaxKError = 1e-12;
// The computed value's distance from the exact one, over S + X, but for jumps.
inline constexpr double kMaxRounding = 1e-12;

// How far beyond the price a computed value must lie for every computed
// value on its side (at smaller volatilities below the price, at larger ones
// above it) to lie at least the tolerance beyond the price too. For fixed
// terms that Argued admits, and volatilities from the floor to kLargestUpper:
//
// 1. The model. V(sigma) is what the value's formulas give in exact
//    arithmetic from the rounded fixed terms S, X = K e^(-r T),
//    N = ln(S/K) + r T and sT, with u = sigma sT, d1 = N/u + u/2, d2 = d1 - u
//    and the polynomial N~ for the normal distribution, whose slope within
//    the cut-offs is c e^(-x^2/2) Q(|x|). A put's V is the call's less S - X
//    (but at a d of 0, a point of the jump there).
//
// 2. k = X e^N / S, so that X e^(-d2^2/2) = k S e^(-d1^2/2) (d2^2 = d1^2 - 2N).
//    Exact terms give k = 1. r T enters N and X's exponent as one rounded
//    product and cancels; what is left are the roundings of S/K (eps), of
//    ln (1 ulp, at most 2 eps |ln(S/K)|), of the sum in N (eps |N|), of exp
//    (1 ulp, 2 eps) and of K e^(-r T) (eps), all relative as the numbers are
//    normal: |ln k| <= (4 + 2 x 700 + 1400) eps < 3.2e-13 < kMaxKError.
//
// 3. V grows between its jumps. With d1' = -d2/sigma and d2' = -d1/sigma,
//      dV/dsigma = (c S e^(-d1^2/2) / sigma) B,   B = k Q(d2) u + d2 (k Q(d2) - Q(d1)).
//    With both d within the cut-offs |d2| <= 6 and |Q(d2) - Q(d1)| <= kSlopeDrift u, so
//      B >= u (k kSlopeLow - 6 kSlopeDrift) - 6 kSlopeHigh |k - 1|,
//    positive once u > kSlopeFactor |k - 1|; and u >= kVolFloor kMinRootOfLife
//    is far more. With one d beyond a cut-off its N~ is constant and the
//    other's term grows (d1 > 6 with d2 inside, or d2 < -6 with d1 inside).
//
// 4. The jumps. As sigma grows, d1 crosses 0 only upwards (where N < 0) or d2
//    only downwards (N > 0), never both; d1 = N/u + u/2 is convex in u and
//    falls through 6 at most once, d2 is concave and rises through -6 at most
//    once, and the other crossings of the cut-offs raise V. So V falls by at
//    most J = kJumpAtZero max(S, X) + kJumpAtCutOff (S + X) between any two
//    volatilities.
//
// 5. The computed value. Where a d lies within the cut-offs, |N| <= 1400
//    keeps u <= 60 (u^2/2 - 6u <= |N|) and |N/u| <= 36, so the rounded d
//    lies within 250 eps of the exact one, which moves N~ by at most 100 eps;
//    N~'s own evaluation adds about 15 eps and the value's products and
//    difference 3 eps of S + X (or 2^-1075 where a product is subnormal, and
//    X >= kMinDiscount): far inside R = kMaxRounding (S + X), which the tests
//    measure. A rounded d may also lie across a jump from the exact
//    one: one d near 0 and another near +-6, or d1 near 6 and d2 near -6,
//    C = (kJumpAtZero + kJumpAtCutOff) max(S, X) at most.
//
// So where the computed value v(s) <= price - m, at any smaller volatility t
//   v(t) <= V(t) + R + C <= V(s) + J + R + C <= v(s) + J + 2 (R + C) <= price - m + J + 2 (R + C),
// at most price - tolerance for m = tolerance + J + 2 (R + C), the sum below;
// likewise above. The roundings of m and of price - m lie far inside the
// slack of R.
inline double CheckMargin(const Fixed &f)
{
    const double scale = f.S + f.discounted;
    return kTolerance + (3 * kJumpAtZero + 2 * kJumpAtCutOff) * std::fmax(f.S, f.discounted) +
           (kJumpAtCutOff + 2 * kMaxRounding) * scale;
}

// Step 3's factor: 6 kSlopeHigh / (kSlopeLow (1 - kMaxKError) - 6 kSlopeDrift) = 6.107...
inline constexpr double kSlopeFactor = 6.2;
static_assert(6 * kSlopeHigh < kSlopeFactor * (kSlopeLow * (1 - kMaxKError) - 6 * kSlopeDrift));
static_assert(kVolFloor * kMinRootOfLife > kSlopeFactor * kMaxKError);
// Step 5's bound on u: past 60, u^2/2 - 6u exceeds any admitted |N|.
static_assert(60.0 * 60.0 / 2 - 6 * 60.0 > kMaxNumerator);
// Step 2: ln's relative error needs |ln(S/K)| well inside the range of normal numbers.
static_assert(kMaxLogRatio < 708 && kMinDiscount > DBL_MIN);

// The bisection's bounds after the steps whose way is known, and how many
// steps those were.
struct Walk {
    double lo;
    double hi;
    int steps;
};

// Beyond this many binary digits in common the sides lie so close that the
// rounded midpoints no longer follow the exact ones: the digits would give a
// long chain that the check at the end rejects.
inline constexpr int kMaxDigitSteps = 50;

// After k steps the walk below carries every number times 2^(k+1).
// Doubling changes no bit of a rounding while the numbers stay normal and
// finite: the bounds and midpoints lie between the floor and kLargestUpper,
// and at most 2^(kMaxDigitSteps+1) keeps their sums far below DBL_MAX.
inline constexpr double kLargestWalkScale = [] {
    double scale = 1;
    for (int i = 0; i <= kMaxDigitSteps; ++i)
        scale *= 2;
    return scale;
}();
static_assert(2 * kLargestUpper * kLargestWalkScale < DBL_MAX / 4 && kVolFloor > DBL_MIN);
static_assert(kMaxDigitSteps < kBisectionSteps && kFirstUpper >= 0.25 && kVolFloor == 0x1.a36e2eb1c432dp-14);

// The steps from the floor and `hi` whose midpoints lie at or below `below`
// or at or above `above`, up to the first midpoint between them, which the
// bisection would take by comparing each midpoint with the sides: found
// without those comparisons where it can be proven, else none (the floor,
// `hi` and no step), and the bisection compares. Which way a step goes is
// as random as the inputs, so a comparison per step waits for its own
// mispredicted branch; known in advance, the ways make the steps one chain
// of additions with no comparison on it. In exact arithmetic the bisection
// follows the binary digits of where the sides lie in the bracket, as far
// as the digits of both agree; the rounded midpoints stray from the exact
// ones by far less than the sides' distance, so the digits almost always
// give the rounded walk too. Whatever the digits say is checked once at the
// end: lo only rises to the midpoints of the steps that move it and hi only
// falls, so lo still at or below `below` and hi at or above `above` prove
// that every step went the way its comparisons would have sent it, and the
// midpoint after the last strictly between the sides proves that the walk
// stops there.
inline Walk WalkKnownSteps(double hi, double below, double above)
{
    const Walk none{kVolFloor, hi, 0};
    // Finite sides inside the bracket, at fractions of it in [0, 1).
    if (!(below > kVolFloor && below < above && above < hi))
        return none;
    const double width = hi - kVolFloor;
    // The fraction's first 62 binary digits from the top bit down. The
    // fraction stays below 1, so that its 2^62 multiple fits in 62 bits and
    // the shift loses none: x - floor and hi - floor differ by at least the
    // spacing s of the doubles below hi, and could round alike only at a tie,
    // with the floor an odd multiple of s/2, which it is not (its last binary
    // digit is 2^-66, while hi >= kFirstUpper makes s >= 2^-54); and a
    // quotient of doubles a < b rounds to at most 1 - 2^-53. Were the digits
    // wrong all the same, the check at the end would answer for them.
    const auto digits = [&](double x) {
        return static_cast<std::uint64_t>(static_cast<long long>((x - kVolFloor) / width * 0x1p62)) << 2;
    };
    const std::uint64_t lowDigits = digits(below);
    const std::uint64_t highDigits = digits(above);
    const int count = lowDigits == highDigits ? 64 : __builtin_clzll(lowDigits ^ highDigits);
    if (count > kMaxDigitSteps)
        return none;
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
        other = Blend(keep, _mm_add_pd(previousOther, previousOther), _mm_add_pd(previous, previous));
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
        return none;
    return {_mm_cvtsd_f64(_mm_mul_sd(l, unscale)), _mm_cvtsd_f64(_mm_mul_sd(h, unscale)), count};
}

} // namespace pricing::detail
