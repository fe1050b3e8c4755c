// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "black_scholes.h"

#include "valuation.h"

#include <bit>
#include <cstdint>

namespace pricing {

using platform::ClearStaleFaults;
using platform::RaisePendingFault;

namespace {

// Step by step, writing each Greek only once the faults up to it are known: a
// fault in gamma leaves delta written and the rest untouched.
void StepByStep(bool call, double S, double K, double r, double sigma, double T,
                double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    const detail::D1D2 t = detail::Terms(S, K, r, sigma, T);
    const double d = call ? detail::Cnd(t.d1) : -detail::Cnd(-t.d1);
    platform::FenceResults(d);
    RaisePendingFault();
    delta = d;

    const double density = detail::Density(t.d1);
    const double g = density / (S * sigma * t.sT);
    platform::FenceResults(g);
    RaisePendingFault();
    gamma = g;

    const double th = call ? detail::CallValue(S, K, r, sigma, T - kThetaStep) - detail::CallValue(S, K, r, sigma, T)
                           : detail::PutValue(S, K, r, sigma, T - kThetaStep) - detail::PutValue(S, K, r, sigma, T);
    platform::FenceResults(th);
    RaisePendingFault();
    theta = th;

    const double v = density * S * t.sT;
    platform::FenceResults(v);
    RaisePendingFault();
    vega = v;

    const double discount = platform::Exp(-r * T);
    const double rh = call ? K * T * discount * detail::Cnd(t.d2) : -K * T * discount * detail::Cnd(-t.d2);
    platform::FenceResults(rh);
    RaisePendingFault();
    rho = rh;
}

// The terms of a value at one volatility that its Greeks share with it.
struct Point {
    detail::Fixed fixed;
    detail::D1D2 terms;
    detail::CndPair n;
};

// The terms of the step-by-step value with the packed pair of normal
// distributions. It declines (false) where a term would report or a Cnd would
// meet a NaN, so that only plain arithmetic faults can remain.
bool QuietPoint(bool call, double S, double K, double r, double sigma, double T, Point &p)
{
    if (!detail::QuietTerms(S, K, r, T, p.fixed))
        return false;
    p.terms = detail::Terms(p.fixed, sigma);
    if (std::isunordered(p.terms.d1, p.terms.d2))
        return false;
    p.n = detail::CndPairOf(call, p.terms);
    return true;
}

// The last value this thread computed on the quiet path without a fault,
// with its inputs as given. The calculator asks for the Greeks of the inputs
// it has just valued, which start from the same terms: taken from here they
// are the same bits, and computing them raised no fault the Greeks could
// meet again. The inputs are compared bit for bit, so -0 is not 0 and no NaN
// is found.
class LastValue {
public:
    // Holds these inputs, without a value until Keep.
    void Start(double S, double K, double r, double sigma, double T, double D)
    {
        kind_ = 0;
        inputs_[0] = Bits(S);
        inputs_[1] = Bits(K);
        inputs_[2] = Bits(r);
        inputs_[3] = Bits(sigma);
        inputs_[4] = Bits(T);
        inputs_[5] = Bits(D);
    }

    // The value at the inputs held is computed into `point`.
    void Keep(bool call, double adjusted)
    {
        kind_ = call ? 1 : 2;
        adjusted_ = adjusted;
    }

    bool Holds(bool call, double S, double K, double r, double sigma, double T, double D) const
    {
        return kind_ == (call ? 1u : 2u) && inputs_[0] == Bits(S) && inputs_[1] == Bits(K) &&
               inputs_[2] == Bits(r) && inputs_[3] == Bits(sigma) && inputs_[4] == Bits(T) && inputs_[5] == Bits(D);
    }

    double adjusted() const { return adjusted_; }

    Point point{};

private:
    static std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

    std::uint64_t kind_ = 0; // 0 none, 1 call, 2 put
    std::uint64_t inputs_[6] = {};
    double adjusted_ = 0;
};

thread_local LastValue tLastValue;

struct Results {
    double delta;
    double gamma;
    double theta;
    double vega;
    double rho;
};

// The Greeks from the terms of the value now and of the value one theta step
// before, as the step-by-step path forms them.
[[gnu::always_inline]] inline void GreeksFrom(bool call, const Point &now, const detail::Fixed &before,
                                              const detail::CndPair &nb, double sigma, double T, Results &out)
{
    const detail::D1D2 &t = now.terms;
    const detail::CndPair &n = now.n;
    const double S = now.fixed.S;
    const double K = now.fixed.K;
    // Beyond the cut-offs Cnd computed no exponential for the density to share.
    const double density = n.gauss1 != 0.0 ? detail::DensityFactor() * n.gauss1 : detail::Density(t.d1);
    out.delta = call ? n.n1 : -n.n1;
    out.gamma = density / (S * sigma * t.sT);
    out.theta = detail::ValueOf(call, before, nb) - detail::ValueOf(call, now.fixed, n);
    out.vega = density * S * t.sT;
    out.rho = call ? K * T * now.fixed.discount * n.n2 : -K * T * now.fixed.discount * n.n2;
}

// The same numbers with the terms shared by the Greeks and the two values of
// theta computed once. It declines (false) wherever a term would report or a
// Cnd would meet a NaN, so that only plain arithmetic faults can remain. The
// terms of both lives come before either pair, rather than through
// QuietPoint's order: measurably faster.
bool Shared(bool call, double S, double K, double r, double sigma, double T, Results &out)
{
    Point now;
    detail::Fixed before;
    if (!detail::QuietTerms(S, K, r, T, now.fixed) || !detail::QuietTermsAt(now.fixed, r, T - kThetaStep, before))
        return false;
    now.terms = detail::Terms(now.fixed, sigma);
    const detail::D1D2 tb = detail::Terms(before, sigma);
    if (std::isunordered(now.terms.d1, now.terms.d2) || std::isunordered(tb.d1, tb.d2))
        return false;
    now.n = detail::CndPairOf(call, now.terms);
    GreeksFrom(call, now, before, detail::CndPairOf(call, tb), sigma, T, out);
    return true;
}

// The same from the terms of the value now, computed before.
bool SharedWithValue(bool call, const Point &now, double r, double sigma, double T, Results &out)
{
    detail::Fixed before;
    if (!detail::QuietTermsAt(now.fixed, r, T - kThetaStep, before))
        return false;
    const detail::D1D2 tb = detail::Terms(before, sigma);
    if (std::isunordered(tb.d1, tb.d2))
        return false;
    GreeksFrom(call, now, before, detail::CndPairOf(call, tb), sigma, T, out);
    return true;
}

// `valued`, when given, holds the terms of the value at these inputs.
void Greeks(bool call, double S, double K, double r, double sigma, double T, const Point *valued,
            double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    platform::FenceResults(S);
    if (platform::PendingFaults() == 0) {
        Results out{};
        const bool shared = valued != nullptr ? SharedWithValue(call, *valued, r, sigma, T, out)
                                              : Shared(call, S, K, r, sigma, T, out);
        platform::FenceResults(out.delta, out.gamma, out.theta, out.vega, out.rho);
        if (shared && platform::PendingFaults() == 0) {
            delta = out.delta;
            gamma = out.gamma;
            theta = out.theta;
            vega = out.vega;
            rho = out.rho;
            return;
        }
        // The step-by-step path meets the same faults again, each at its place.
        ClearStaleFaults();
    }
    StepByStep(call, S, K, r, sigma, T, delta, gamma, theta, vega, rho);
}

// The Greeks with the cash dividend taken off S, from the terms of the value
// just computed at these inputs where there is one: then the dividend's
// discount was computed there without a fault or a report, as it would be here.
void GreeksDiv(bool call, double S, double K, double r, double sigma, double T, double D,
               double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T, D);
    const LastValue &last = tLastValue;
    if (last.Holds(call, S, K, r, sigma, T, D))
        Greeks(call, last.adjusted(), K, r, sigma, T, &last.point, delta, gamma, theta, vega, rho);
    else
        Greeks(call, detail::Adjusted(S, r, T, D), K, r, sigma, T, nullptr, delta, gamma, theta, vega, rho);
}

// The value of the step-by-step formulas, through the quiet path where that
// raises no fault: it computes the same operations on the same numbers, and
// those it adds beyond the cut-offs of Cnd cannot fault, so a fault-free
// run there is a fault-free run step by step. Otherwise the step-by-step
// path meets every fault and report again, each at its place.
double Value(bool call, double S, double K, double r, double sigma, double T, double D)
{
    // The dividend's discount reports only where its exponent overflows;
    // there the step-by-step path alone computes it, reporting once.
    const double exponent = (-r) * T * 0.5;
    if (std::isless(exponent, platform::detail::kExpOverflow)) [[likely]] {
        LastValue &last = tLastValue;
        last.Start(S, K, r, sigma, T, D);
        const double adjusted = detail::Adjusted(S, r, T, D);
        const bool quiet = QuietPoint(call, adjusted, K, r, sigma, T, last.point);
        const double value = quiet ? detail::ValueOf(call, last.point.fixed, last.point.n) : 0.0;
        platform::FenceResults(value);
        if (quiet && platform::PendingFaults() == 0) [[likely]] {
            last.Keep(call, adjusted);
            return value;
        }
        ClearStaleFaults();
    }
    const double adjusted = detail::Adjusted(S, r, T, D);
    return call ? detail::CallValue(adjusted, K, r, sigma, T) : detail::PutValue(adjusted, K, r, sigma, T);
}

template <typename Compute>
double Checked(Compute compute)
{
    ClearStaleFaults();
    const double value = compute();
    platform::FenceResults(value);
    RaisePendingFault();
    return value;
}

} // namespace

double NormalDensity(double x)
{
    return Checked([&] {
        platform::FenceInputs(x);
        return detail::Density(x);
    });
}

double CumNormal(double x)
{
    return Checked([&] {
        platform::FenceInputs(x);
        return detail::Cnd(x);
    });
}

double CallPrice(double S, double K, double r, double sigma, double T)
{
    return Checked([&] {
        platform::FenceInputs(S, K, r, sigma, T);
        return detail::CallValue(S, K, r, sigma, T);
    });
}

double PutPrice(double S, double K, double r, double sigma, double T)
{
    return Checked([&] {
        platform::FenceInputs(S, K, r, sigma, T);
        return detail::PutValue(S, K, r, sigma, T);
    });
}

double CallPriceDiv(double S, double K, double r, double sigma, double T, double D)
{
    return Checked([&] {
        platform::FenceInputs(S, K, r, sigma, T, D);
        return Value(true, S, K, r, sigma, T, D);
    });
}

double PutPriceDiv(double S, double K, double r, double sigma, double T, double D)
{
    return Checked([&] {
        platform::FenceInputs(S, K, r, sigma, T, D);
        return Value(false, S, K, r, sigma, T, D);
    });
}

void CallGreeks(double S, double K, double r, double sigma, double T,
                double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T);
    Greeks(true, S, K, r, sigma, T, nullptr, delta, gamma, theta, vega, rho);
}

void PutGreeks(double S, double K, double r, double sigma, double T,
               double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T);
    Greeks(false, S, K, r, sigma, T, nullptr, delta, gamma, theta, vega, rho);
}

void CallGreeksDiv(double S, double K, double r, double sigma, double T, double D,
                   double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    GreeksDiv(true, S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
}

void PutGreeksDiv(double S, double K, double r, double sigma, double T, double D,
                  double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    GreeksDiv(false, S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
}

double MaxOf(double a, double b)
{
    platform::RequireOrdered(a);
    platform::RequireOrdered(b);
    return a > b ? a : b;
}

double MinOf(double a, double b)
{
    platform::RequireOrdered(a);
    platform::RequireOrdered(b);
    return a > b ? b : a;
}

} // namespace pricing
