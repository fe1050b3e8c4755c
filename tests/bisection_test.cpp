// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "pricing/bisection.h"
#include "pricing/black_scholes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The implied-volatility search knows the way of bisection steps from a few
// values, on the strength of bounds on the polynomial normal distribution and
// on rounding. These tests hold the search's own constants to the polynomial,
// formed here apart from the engine, and the walk over known steps to a
// plain bisection.
namespace {

using namespace pricing::detail;

// The published polynomial in long double: N~(x) for x >= 0, and the factor
// Q(x) of its slope c e^(-x^2/2) Q(x).
constexpr long double kP = 0.2316419L;
constexpr long double kC = 0.3989423L;
constexpr long double kB[] = {0.31938153L, -0.356563782L, 1.781477937L, -1.821255978L, 1.330274429L};

long double Poly(long double t)
{
    long double p = 0;
    for (int i = 4; i >= 0; --i)
        p = t * (kB[i] + p);
    return p;
}

long double Q(long double x)
{
    const long double t = 1 / (1 + kP * x);
    long double dp = 0;
    for (int i = 4; i >= 0; --i)
        dp = dp * t + (i + 1) * kB[i];
    return x * Poly(t) + kP * t * t * dp;
}

// N~ in long double, with the cut-offs and the sign rule of CumNormal.
long double Ncdf(long double x)
{
    if (x > 6)
        return 1;
    if (x < -6)
        return 0;
    const long double e = 1 - kC * std::exp(-x * x / 2) * Poly(1 / (1 + kP * std::fabs(x)));
    return x >= 0 ? e : 1 - e;
}

TEST(SearchBounds, JumpConstantsBoundThePolynomialsJumps)
{
    const long double atZero = 2 * kC * Poly(1) - 1;
    const long double atCutOff = kC * std::exp(-18.0L) * Poly(1 / (1 + 6 * kP));
    EXPECT_GE(kJumpAtZero, atZero);
    EXPECT_LT(kJumpAtZero, atZero * 1.001L);
    EXPECT_GE(kJumpAtCutOff, atCutOff);
    EXPECT_LT(kJumpAtCutOff, atCutOff * 1.001L);

    // The engine's own jumps, at and beside each point.
    const double below0 = std::nextafter(0.0, -1.0);
    for (double x : {0.0, -0.0})
        EXPECT_LE(pricing::CumNormal(below0) - pricing::CumNormal(x), kJumpAtZero) << x;
    EXPECT_GT(pricing::CumNormal(below0) - pricing::CumNormal(0.0), 0.99 * kJumpAtZero);
    EXPECT_LT(std::fabs(pricing::CumNormal(std::nextafter(0.0, 1.0)) - pricing::CumNormal(0.0)), 1e-15);
    EXPECT_LT(std::fabs(pricing::CumNormal(std::nextafter(below0, -1.0)) - pricing::CumNormal(below0)), 1e-15);

    const double above6 = std::nextafter(6.0, 7.0);
    EXPECT_EQ(pricing::CumNormal(above6), 1.0);
    EXPECT_LE(1.0 - pricing::CumNormal(6.0), kJumpAtCutOff);
    EXPECT_GT(1.0 - pricing::CumNormal(6.0), 0.99 * kJumpAtCutOff);
    EXPECT_LT(std::fabs(pricing::CumNormal(std::nextafter(6.0, 5.0)) - pricing::CumNormal(6.0)), 1e-15);
    EXPECT_EQ(pricing::CumNormal(-above6), 0.0);
    EXPECT_LE(pricing::CumNormal(-6.0), kJumpAtCutOff);
    EXPECT_GT(pricing::CumNormal(-6.0), 0.99 * kJumpAtCutOff);
    EXPECT_LT(std::fabs(pricing::CumNormal(std::nextafter(-6.0, -5.0)) - pricing::CumNormal(-6.0)), 1e-15);
}

// The slope factor Q within [kSlopeLow, kSlopeHigh], moving by at most
// kSlopeDrift per unit of x, on the whole of [0, 6]; and the engine's slope
// is that one.
TEST(SearchBounds, SlopeOfThePolynomialWithinItsBounds)
{
    constexpr int kSteps = 600000;
    long double previous = Q(0);
    for (int i = 0; i <= kSteps; ++i) {
        const long double x = 6.0L * i / kSteps;
        const long double value = Q(x);
        ASSERT_GE(value, kSlopeLow) << "x = " << static_cast<double>(x);
        ASSERT_LE(value, kSlopeHigh) << "x = " << static_cast<double>(x);
        if (i > 0) {
            ASSERT_LE(std::fabs(value - previous) * kSteps / 6, kSlopeDrift) << "x = " << static_cast<double>(x);
        }
        previous = value;
    }
    for (double x = 0.25; x <= 4.5; x += 0.25) {
        const double h = 1e-5;
        const double expected = static_cast<double>(kC * std::exp(-x * x / 2) * Q(x));
        for (double at : {x, -x}) {
            const double slope = (pricing::CumNormal(at + h) - pricing::CumNormal(at - h)) / (2 * h);
            EXPECT_NEAR(slope / expected, 1.0, 1e-5) << "x = " << at;
        }
    }
}

// Fixed terms at and near the edges of what Argued admits: ln(S/K) and
// ln(S/K) + r T up to their limits, discounts down to theirs, lives down to
// sqrt(T) = 1e-6, security prices over the whole range.
std::vector<Fixed> ArguedTerms(std::size_t count)
{
    std::mt19937_64 rng(21);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<Fixed> terms;
    while (terms.size() < count) {
        const double logRatio = uniform(-700, 700);
        const double numerator = uniform(-1, 1) * (terms.size() % 2 ? 1400 : 30);
        const double T = std::exp(uniform(std::log(1e-12), std::log(1e6)));
        const double r = (numerator - logRatio) / T;
        const double S = std::exp(uniform(-300, 300));
        const double K = S / std::exp(logRatio);
        Fixed f;
        if (!std::isfinite(K) || !QuietTerms(S, K, r, T, f) || !Argued(f, 1.0))
            continue;
        terms.push_back(f);
    }
    return terms;
}

std::string Describe(const Fixed &f)
{
    std::ostringstream s;
    s.precision(17);
    s << "S=" << f.S << " K=" << f.K << " sT=" << f.sT << " ln(S/K)=" << f.lnSK << " N=" << f.numerator
      << " X=" << f.discounted;
    return s.str();
}

// k = X e^N / S would be 1 from exact terms; from the rounded ones it stays
// within the bound that the slope argument uses.
TEST(SearchBounds, RoundedFixedTermsKeepKWithinItsBound)
{
    for (const Fixed &f : ArguedTerms(20000)) {
        const long double k = f.discounted * std::exp(static_cast<long double>(f.numerator)) / f.S;
        ASSERT_LT(std::fabs(k - 1), kMaxKError) << Describe(f);
    }
}

// Away from the jumps, a computed value lies within kMaxRounding (S + X) of
// the value formed in long double from the same fixed terms, wherever a d
// lies within the cut-offs.
TEST(SearchBounds, ComputedValueWithinItsRoundingBound)
{
    std::mt19937_64 rng(22);
    int compared = 0;
    for (const Fixed &f : ArguedTerms(20000)) {
        // Volatilities that put d1 or d2 anywhere within the cut-offs.
        const long double N = f.numerator;
        const long double target = std::uniform_real_distribution<double>(-6.5, 6.5)(rng);
        const bool first = rng() % 2 == 0;
        // d = N/u + u/2 (first) or N/u - u/2: u^2 -+ 2 d u +- 2N = 0.
        const long double disc = first ? target * target - 2 * N : target * target + 2 * N;
        if (disc < 0)
            continue;
        const long double u = first ? target + std::sqrt(disc) : -target + std::sqrt(disc);
        const double sigma = static_cast<double>(u / f.sT);
        if (!(sigma >= pricing::kVolFloor && sigma <= kLargestUpper))
            continue;
        const long double uu = static_cast<long double>(sigma) * f.sT;
        const long double d1 = N / uu + uu / 2;
        const long double d2 = d1 - uu;
        const auto nearJump = [](long double d) {
            return std::fabs(d) < 1e-9L || std::fabs(std::fabs(d) - 6) < 1e-9L;
        };
        if (nearJump(d1) || nearJump(d2))
            continue;
        const long double call = f.S * Ncdf(d1) - static_cast<long double>(f.discounted) * Ncdf(d2);
        const long double put = f.discounted * Ncdf(-d2) - static_cast<long double>(f.S) * Ncdf(-d1);
        const long double bound = kMaxRounding * (static_cast<long double>(f.S) + f.discounted);
        ASSERT_LE(std::fabs(CallValue(f, sigma) - call), bound) << Describe(f) << " sigma=" << sigma;
        ASSERT_LE(std::fabs(PutValue(f, sigma) - put), bound) << Describe(f) << " sigma=" << sigma;
        ++compared;
    }
    EXPECT_GT(compared, 5000);
}

// The bisection from the floor and hi, walked plainly while its midpoints
// lie on a known side.
Walk ReferenceWalk(double hi, double below, double above)
{
    double lo = pricing::kVolFloor;
    int step = 0;
    for (; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (mid <= below)
            lo = mid;
        else if (mid >= above)
            hi = mid;
        else
            break;
    }
    return {lo, hi, step};
}

// The reference walk's bounds after `steps` of its steps.
Walk ReferenceAfter(double hi, double below, double above, int steps)
{
    Walk w = ReferenceWalk(hi, below, above);
    if (steps >= w.steps)
        return w;
    double lo = pricing::kVolFloor;
    for (int step = 0; step < steps; ++step) {
        const double mid = (lo + hi) * 0.5;
        (mid <= below ? lo : hi) = mid;
    }
    return {lo, hi, steps};
}

// The midpoints the reference walk meets, to place sides on and beside.
std::vector<double> Midpoints(double hi, double below, double above)
{
    std::vector<double> mids;
    double lo = pricing::kVolFloor;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        mids.push_back(mid);
        if (mid <= below)
            lo = mid;
        else if (mid >= above)
            hi = mid;
        else
            break;
    }
    return mids;
}

struct WalkCase {
    double hi, below, above;
    bool digits; // the ways must come from the digits, not from the comparisons
};

std::string Describe(const WalkCase &c)
{
    std::ostringstream s;
    s.precision(17);
    s << "hi=" << c.hi << " below=" << c.below << " above=" << c.above;
    return s.str();
}

bool Same(const Walk &a, const Walk &b)
{
    return a.lo == b.lo && a.hi == b.hi && a.steps == b.steps;
}

std::string Describe(const Walk &w)
{
    std::ostringstream s;
    s.precision(17);
    s << "lo=" << w.lo << " hi=" << w.hi << " steps=" << w.steps;
    return s.str();
}

std::vector<WalkCase> WalkCases()
{
    std::vector<WalkCase> cases;
    std::mt19937_64 rng(23);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int k = 0; k <= 35; ++k) {
        const double hi = kFirstUpper * std::ldexp(1.0, k);
        for (int i = 0; i < 200; ++i) {
            // Sides around a root, at the distances CheckMargin gives, from
            // wide apart to a few units in the last place.
            const double root = pricing::kVolFloor + (hi - pricing::kVolFloor) * uniform(0, 1);
            const double gap = root * std::exp(uniform(std::log(1e-15), std::log(1e-2)));
            cases.push_back({hi, root - gap, root + gap, false});
        }
        // Sides on the walk's own midpoints and on their neighbours.
        const double root = pricing::kVolFloor + (hi - pricing::kVolFloor) * uniform(0.2, 0.8);
        const std::vector<double> mids = Midpoints(hi, root, std::nextafter(root, INFINITY));
        for (std::size_t j = 0; j < mids.size(); j += 3) {
            for (double side : {std::nextafter(mids[j], 0.0), mids[j], std::nextafter(mids[j], INFINITY)}) {
                cases.push_back({hi, side, root * 1.5, false});
                cases.push_back({hi, root / 1.5, side, false});
                cases.push_back({hi, side, std::nextafter(side, INFINITY), false});
                cases.push_back({hi, std::nextafter(side, 0.0), side, false});
            }
        }
        // Sides at the ends of the bracket and beyond it, equal or crossed.
        const double mid = (pricing::kVolFloor + hi) * 0.5;
        for (const WalkCase &c :
             {WalkCase{hi, -INFINITY, INFINITY, false}, WalkCase{hi, -INFINITY, mid / 3, false},
              WalkCase{hi, mid * 1.7, INFINITY, false}, WalkCase{hi, pricing::kVolFloor, mid, false},
              WalkCase{hi, mid / 2, hi, false}, WalkCase{hi, mid / 2, std::nextafter(hi, 0.0), false},
              WalkCase{hi, std::nextafter(hi, 0.0) / 2, std::nextafter(hi, 0.0), false},
              WalkCase{hi, mid, mid, false}, WalkCase{hi, mid * 1.2, mid * 0.8, false},
              WalkCase{hi, hi, INFINITY, false}, WalkCase{hi, 2 * hi, 3 * hi, false},
              WalkCase{hi, -1.0, 0.0, false}, WalkCase{hi, 0.3 * mid, 0.7 * mid, true},
              WalkCase{hi, 1.01 * mid, 1.05 * mid, true}})
            cases.push_back(c);
    }
    return cases;
}

// Whatever the walk returns is a point on the plain walk's path: the full
// walk up to the first midpoint between the sides, or no step at all. Where
// the sides are wide apart and far from the bracket's dyadic points, the
// digits must have given the full walk.
TEST(KnownSteps, WalkIsThePlainBisectionsOrNone)
{
    int full = 0, none = 0;
    for (const WalkCase &c : WalkCases()) {
        const Walk got = WalkKnownSteps(c.hi, c.below, c.above);
        const Walk reference = ReferenceWalk(c.hi, c.below, c.above);
        ASSERT_TRUE(Same(got, ReferenceAfter(c.hi, c.below, c.above, got.steps)))
            << Describe(c) << "\n got: " << Describe(got) << "\n want: " << Describe(reference);
        if (got.steps == 0 && reference.steps > 0) {
            ASSERT_FALSE(c.digits) << Describe(c) << ": no step known";
            ++none;
        } else {
            ASSERT_TRUE(Same(got, reference)) << Describe(c) << "\n got: " << Describe(got);
            full += reference.steps > 0;
        }
    }
    // Both outcomes occur often enough for the table to test each.
    EXPECT_GT(full, 1000);
    EXPECT_GT(none, 100);
}

} // namespace
