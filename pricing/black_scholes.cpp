// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "black_scholes.h"

#include "valuation.h"

namespace pricing {

using platform::ClearStaleFaults;
using platform::RaisePendingFault;

namespace {

// The value one step of 0.00277 years closer to expiration, less the value now.
constexpr double kThetaStep = 0.00277;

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

struct Results {
    double delta;
    double gamma;
    double theta;
    double vega;
    double rho;
};

// The same numbers with the terms shared by the Greeks and the two values of
// theta computed once. It declines (false) wherever a term would report or
// a Cnd would meet a NaN, so that only plain arithmetic faults can remain.
bool Shared(bool call, double S, double K, double r, double sigma, double T, Results &out)
{
    detail::Fixed now, before;
    if (!detail::QuietTerms(S, K, r, T, now) || !detail::QuietTermsAt(now, r, T - kThetaStep, before))
        return false;
    const detail::D1D2 t = detail::Terms(now, sigma);
    const detail::D1D2 tb = detail::Terms(before, sigma);
    if (std::isnan(t.d1) || std::isnan(t.d2) || std::isnan(tb.d1) || std::isnan(tb.d2))
        return false;
    const detail::CndPair n = call ? detail::Cnd2(t.d1, t.d2) : detail::Cnd2(-t.d1, -t.d2);
    const detail::CndPair nb = call ? detail::Cnd2(tb.d1, tb.d2) : detail::Cnd2(-tb.d1, -tb.d2);
    const double n1 = n.n1;
    const double n2 = n.n2;
    // Beyond the cut-offs Cnd computed no exponential for the density to share.
    const double density = n.gauss1 != 0.0 ? detail::DensityFactor() * n.gauss1 : detail::Density(t.d1);
    const double valueNow = call ? S * n1 - now.discounted * n2 : now.discounted * n2 - S * n1;
    const double valueBefore = call ? S * nb.n1 - before.discounted * nb.n2 : before.discounted * nb.n2 - S * nb.n1;
    out.delta = call ? n1 : -n1;
    out.gamma = density / (S * sigma * t.sT);
    out.theta = valueBefore - valueNow;
    out.vega = density * S * t.sT;
    out.rho = call ? K * T * now.discount * n2 : -K * T * now.discount * n2;
    return true;
}

void Greeks(bool call, double S, double K, double r, double sigma, double T,
            double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    platform::FenceResults(S);
    if (platform::PendingFaults() == 0) {
        Results out{};
        const bool shared = Shared(call, S, K, r, sigma, T, out);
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

// A value with the fixed terms and the packed pair of normal distributions.
// It declines (false) where a term would report or a Cnd would meet a NaN,
// so that only plain arithmetic faults can remain.
bool Quiet(bool call, double S, double K, double r, double sigma, double T, double &value)
{
    detail::Fixed f;
    if (!detail::QuietTerms(S, K, r, T, f))
        return false;
    const detail::D1D2 t = detail::Terms(f, sigma);
    if (std::isnan(t.d1) || std::isnan(t.d2))
        return false;
    value = call ? detail::CallValue(f, sigma) : detail::PutValue(f, sigma);
    return true;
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
    if (std::isless(exponent, platform::detail::kExpOverflow)) {
        const double adjusted = detail::Adjusted(S, r, T, D);
        double value = 0;
        const bool quiet = Quiet(call, adjusted, K, r, sigma, T, value);
        platform::FenceResults(value);
        if (quiet && platform::PendingFaults() == 0)
            return value;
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
    Greeks(true, S, K, r, sigma, T, delta, gamma, theta, vega, rho);
}

void PutGreeks(double S, double K, double r, double sigma, double T,
               double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T);
    Greeks(false, S, K, r, sigma, T, delta, gamma, theta, vega, rho);
}

void CallGreeksDiv(double S, double K, double r, double sigma, double T, double D,
                   double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T, D);
    Greeks(true, detail::Adjusted(S, r, T, D), K, r, sigma, T, delta, gamma, theta, vega, rho);
}

void PutGreeksDiv(double S, double K, double r, double sigma, double T, double D,
                  double &delta, double &gamma, double &theta, double &vega, double &rho)
{
    ClearStaleFaults();
    platform::FenceInputs(S, K, r, sigma, T, D);
    Greeks(false, detail::Adjusted(S, r, T, D), K, r, sigma, T, delta, gamma, theta, vega, rho);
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
