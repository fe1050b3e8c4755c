// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "platform/checked_math.h"
#include "platform/fp_faults.h"

#include <cmath>
#include <emmintrin.h>

// The formulas without the fault bookkeeping of the public entry points, shared
// by the value, Greeks and solver functions. Each operation stands in the order
// and grouping that defines the result bit for bit.
namespace pricing::detail {

// Picks a or b without a branch: which one a normal distribution's argument
// or a search step needs is as random as the inputs, and a mispredicted
// branch costs more than computing both. The mask is all ones or all zeros,
// as an SSE comparison leaves it.
inline __m128d Blend(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

inline double Cnd(double x)
{
    platform::RequireOrdered(x);
    if (x > 6.0)
        return 1.0;
    if (x < -6.0)
        return 0.0;
    const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(x));
    // 0.3989423, not 1/sqrt(2 pi): the polynomial's coefficients were fitted with it.
    const double z = 0.3989423 * platform::Exp((-x) * (0.5 * x));
    const double p =
        t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    const double e = 1.0 - z * p;
    return x >= 0.0 ? e : 1.0 - e;
}

// N at two points, as two calls of Cnd would give it bit for bit: the same
// operations lane by lane in one packed register, the exponentials from
// glibc. A point beyond the cut-offs is computed on as 0, which can raise no
// flag, and its result replaced. Neither point may be a NaN (Cnd would have
// raised at it). `gauss1` is the e^(-x1^2/2) that N(x1) was formed from, or 0
// beyond the cut-offs where none was computed: the density at x1 or -x1 needs
// this same number, for halving is exact, and where x1 is too small for that
// both exponents give e^0.
struct CndPair {
    double n1;
    double n2;
    double gauss1;
};

inline CndPair Cnd2(double x1, double x2)
{
    platform::RequireOrdered(x1);
    platform::RequireOrdered(x2);
    const __m128d x = _mm_set_pd(x2, x1);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d beyond = _mm_cmplt_pd(_mm_set1_pd(6.0), _mm_andnot_pd(sign, x));
    const __m128d xs = _mm_andnot_pd(beyond, x);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d t =
        _mm_div_pd(one, _mm_add_pd(one, _mm_mul_pd(_mm_set1_pd(0.2316419), _mm_andnot_pd(sign, xs))));
    const __m128d exponent = _mm_mul_pd(_mm_xor_pd(xs, sign), _mm_mul_pd(_mm_set1_pd(0.5), xs));
    // Everything but the exponentials first: the polynomial then runs while
    // they are computed, and fewer numbers wait across the calls.
    __m128d p = _mm_mul_pd(t, _mm_set1_pd(1.330274429));
    for (const double b : {-1.821255978, 1.781477937, -0.356563782, 0.31938153})
        p = _mm_mul_pd(t, _mm_add_pd(_mm_set1_pd(b), p));
    const __m128d nonNegative = _mm_cmple_pd(_mm_setzero_pd(), xs);
    const __m128d cut = _mm_and_pd(_mm_cmplt_pd(_mm_setzero_pd(), x), one);
    const int skip = _mm_movemask_pd(beyond);
    // Within the cut-offs the exponent lies in [-18, 0], where glibc's exp is
    // all the checked one would call.
    const double g1 = skip & 1 ? 0.0 : std::exp(_mm_cvtsd_f64(exponent));
    const double g2 = skip & 2 ? 0.0 : std::exp(_mm_cvtsd_f64(_mm_unpackhi_pd(exponent, exponent)));
    const __m128d z = _mm_mul_pd(_mm_set1_pd(0.3989423), _mm_set_pd(g2, g1));
    const __m128d e = _mm_sub_pd(one, _mm_mul_pd(z, p));
    const __m128d n = Blend(nonNegative, e, _mm_sub_pd(one, e));
    const __m128d result = Blend(beyond, cut, n);
    return {_mm_cvtsd_f64(result), _mm_cvtsd_f64(_mm_unpackhi_pd(result, result)), g1};
}

// 1/sqrt(2 pi), formed from 2 pi at run time, unlike the rounded factor inside Cnd.
inline double DensityFactor()
{
    return 1.0 / platform::Sqrt(6.283185307179586);
}

inline double Density(double x)
{
    return DensityFactor() * platform::Exp((-0.5 * x) * x);
}

struct D1D2 {
    double sT;
    double d1;
    double d2;
};

// The fences keep the source order between a report and the faults of the
// terms after it, which the compiler would otherwise be free to compute first.
inline D1D2 Terms(double S, double K, double r, double sigma, double T)
{
    const double sT = platform::Sqrt(T);
    platform::FenceResults(sT);
    platform::FenceInputs(S, K);
    const double lnSK = platform::Log(S / K);
    platform::FenceResults(lnSK);
    platform::FenceInputs(r, T, sigma);
    const double d1 = (lnSK + r * T) / (sigma * sT) + 0.5 * sigma * sT;
    return {sT, d1, d1 - sigma * sT};
}

inline double CallValue(double S, double K, double r, double sigma, double T)
{
    const D1D2 t = Terms(S, K, r, sigma, T);
    // Sequenced by hand: each factor may report or fault, and the first to do so wins.
    const double n1 = Cnd(t.d1);
    platform::FenceResults(n1);
    platform::FenceInputs(r, T);
    const double discount = platform::Exp(-r * T);
    const double n2 = Cnd(t.d2);
    return S * n1 - K * discount * n2;
}

inline double PutValue(double S, double K, double r, double sigma, double T)
{
    const D1D2 t = Terms(S, K, r, sigma, T);
    const double discount = platform::Exp(-r * T);
    const double n2 = Cnd(-t.d2);
    const double n1 = Cnd(-t.d1);
    return K * discount * n2 - S * n1;
}

// The security price less the dividend discounted over half the life.
inline double Adjusted(double S, double r, double T, double D)
{
    return S - D * platform::Exp((-r) * T * 0.5);
}

// The terms of a value that do not depend on sigma. Computed once they give the
// same bits as the step-by-step formulas, which compute them afresh each time.
struct Fixed {
    double S;
    double K;
    double sT;
    double lnSK;       // ln(S/K)
    double numerator;  // ln(S/K) + r T
    double discount;   // e^(-r T)
    double discounted; // K e^(-r T)
};

// The fixed terms at another life T from those of `f`, which share S, K and
// ln(S/K) with them; false where a term of the new life would report.
inline bool QuietTermsAt(const Fixed &f, double r, double T, Fixed &g)
{
    if (!std::isgreaterequal(T, 0.0))
        return false;
    const double exponent = -r * T;
    if (!std::isless(exponent, platform::detail::kExpOverflow))
        return false;
    g.S = f.S;
    g.K = f.K;
    g.sT = std::sqrt(T);
    g.lnSK = f.lnSK;
    g.numerator = f.lnSK + r * T;
    g.discount = platform::Exp(exponent);
    g.discounted = f.K * g.discount;
    return true;
}

// Fills the fixed terms when none of them would report; otherwise the caller
// takes the step-by-step path so that the reports come as often and in the
// order they do there. Quiet comparisons: a NaN declines without a flag.
inline bool QuietTerms(double S, double K, double r, double T, Fixed &f)
{
    // In the order the step-by-step path meets them, so that a term's fault
    // is never computed here ahead of an earlier term's report there.
    if (!std::isgreaterequal(T, 0.0))
        return false;
    const double ratio = S / K;
    if (!std::isgreater(ratio, 0.0))
        return false;
    f.S = S;
    f.K = K;
    f.lnSK = std::log(ratio);
    return QuietTermsAt(f, r, T, f);
}

inline D1D2 Terms(const Fixed &f, double sigma)
{
    const double d1 = f.numerator / (sigma * f.sT) + 0.5 * sigma * f.sT;
    return {f.sT, d1, d1 - sigma * f.sT};
}

// N at d1 and d2 for a call, at -d1 and -d2 for a put: the pair a value is
// formed from. Always inlined: called, the numbers its callers share with
// it would wait on the stack, and the Greeks ran measurably slower.
[[gnu::always_inline]] inline CndPair CndPairOf(bool call, const D1D2 &t)
{
    return call ? Cnd2(t.d1, t.d2) : Cnd2(-t.d1, -t.d2);
}

// A value from its fixed terms and the pair of CndPairOf.
inline double ValueOf(bool call, const Fixed &f, const CndPair &n)
{
    return call ? f.S * n.n1 - f.discounted * n.n2 : f.discounted * n.n2 - f.S * n.n1;
}

inline double CallValue(const Fixed &f, double sigma)
{
    return ValueOf(true, f, CndPairOf(true, Terms(f, sigma)));
}

inline double PutValue(const Fixed &f, double sigma)
{
    return ValueOf(false, f, CndPairOf(false, Terms(f, sigma)));
}

} // namespace pricing::detail
