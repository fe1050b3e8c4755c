// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "pricing/black_scholes.h"
#include "pricing/implied_volatility.h"

#include "platform/checked_math.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The engine shares terms between steps for speed. Here the formulas are
// evaluated once more the plain way, each term afresh, as the oracle: every
// result must agree to the bit, and every fault and report must be the same.
namespace {

using platform::Exp;
using platform::Log;
using platform::RaisePendingFault;
using platform::Sqrt;

namespace oracle {

double Cnd(double x)
{
    platform::RequireOrdered(x);
    if (x > 6.0)
        return 1.0;
    if (x < -6.0)
        return 0.0;
    const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(x));
    const double z = 0.3989423 * Exp((-x) * (0.5 * x));
    const double p =
        t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    const double e = 1.0 - z * p;
    return x >= 0.0 ? e : 1.0 - e;
}

struct D1D2 {
    double sT, d1, d2;
};

// The fences state the order of evaluation, which the compiler may otherwise
// change between a report and an unrelated fault.
D1D2 Terms(double S, double K, double r, double sigma, double T)
{
    const double sT = Sqrt(T);
    platform::FenceResults(sT);
    platform::FenceInputs(S, K);
    const double lnSK = Log(S / K);
    platform::FenceResults(lnSK);
    platform::FenceInputs(r, T, sigma);
    const double d1 = (lnSK + r * T) / (sigma * sT) + 0.5 * sigma * sT;
    return {sT, d1, d1 - sigma * sT};
}

double Value(bool call, double S, double K, double r, double sigma, double T)
{
    const auto [sT, d1, d2] = Terms(S, K, r, sigma, T);
    if (call) {
        const double n1 = Cnd(d1);
        platform::FenceResults(n1);
        platform::FenceInputs(r, T);
        const double e = Exp(-r * T);
        const double n2 = Cnd(d2);
        return S * n1 - K * e * n2;
    }
    const double e = Exp(-r * T);
    const double n2 = Cnd(-d2);
    const double n1 = Cnd(-d1);
    return K * e * n2 - S * n1;
}

double Adjusted(double S, double r, double T, double D)
{
    return S - D * Exp((-r) * T * 0.5);
}

void Greeks(bool call, double S, double K, double r, double sigma, double T, double *out)
{
    const auto [sT, d1, d2] = Terms(S, K, r, sigma, T);
    const double delta = call ? Cnd(d1) : -Cnd(-d1);
    platform::FenceResults(delta);
    RaisePendingFault();
    out[0] = delta;
    const double n = (1.0 / Sqrt(6.283185307179586)) * Exp((-0.5 * d1) * d1);
    const double gamma = n / (S * sigma * sT);
    platform::FenceResults(gamma);
    RaisePendingFault();
    out[1] = gamma;
    const double theta = Value(call, S, K, r, sigma, T - 0.00277) - Value(call, S, K, r, sigma, T);
    platform::FenceResults(theta);
    RaisePendingFault();
    out[2] = theta;
    const double vega = n * S * sT;
    platform::FenceResults(vega);
    RaisePendingFault();
    out[3] = vega;
    const double e = Exp(-r * T);
    const double rho = call ? K * T * e * Cnd(d2) : -K * T * e * Cnd(-d2);
    platform::FenceResults(rho);
    RaisePendingFault();
    out[4] = rho;
}

double Solve(bool call, double S, double K, double r, double T, double price)
{
    if (call ? K + price < S : S + price < K)
        return 0.0001;
    if (Value(call, S, K, r, 0.0001, T) >= price)
        return 0.0001;
    double hi = 0.3;
    double v = Value(call, S, K, r, hi, T);
    while (v < price) {
        hi = 2 * hi;
        v = Value(call, S, K, r, hi, T);
        if (hi > 1e10)
            return -1e40;
    }
    double lo = 0.0001;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) * 0.5;
        const double diff = Value(call, S, K, r, mid, T) - price;
        if (std::fabs(diff) < 0.00001)
            return mid;
        if (diff >= 0)
            hi = mid;
        else
            lo = mid;
    }
    return -1e40;
}

} // namespace oracle

// Everything one evaluation shows: the numbers it wrote, the reports in
// order, and the message of the exception that ended it.
struct Outcome {
    std::vector<std::uint64_t> bits;
    std::vector<std::string> reports;
    std::string error = "none";

    bool operator==(const Outcome &) const = default;
};

std::vector<std::string> *currentReports = nullptr;

std::uint64_t Bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// A result as a trapping machine would return it: not at all after a fault.
double Returned(double value)
{
    platform::FenceResults(value);
    RaisePendingFault();
    return value;
}

Outcome Observe(const std::function<void(std::vector<double> &)> &run)
{
    Outcome o;
    currentReports = &o.reports;
    std::vector<double> written;
    platform::ClearStaleFaults();
    try {
        run(written);
        platform::RaisePendingFault();
    } catch (const platform::Exception &e) {
        o.error = e.what();
    }
    for (double w : written)
        o.bits.push_back(Bits(w));
    return o;
}

std::string Describe(const Outcome &o)
{
    std::ostringstream s;
    s << "error '" << o.error << "', " << o.reports.size() << " reports, bits";
    for (auto b : o.bits)
        s << ' ' << std::hex << b;
    return s.str();
}

struct Inputs {
    double S, K, r, sigma, T, D, price;
};

std::string Describe(const Inputs &in)
{
    std::ostringstream s;
    s.precision(17);
    s << "S=" << in.S << " K=" << in.K << " r=" << in.r << " sigma=" << in.sigma << " T=" << in.T << " D=" << in.D
      << " price=" << in.price;
    return s.str();
}

std::vector<Inputs> Table(std::size_t count)
{
    std::mt19937_64 rng(20261211);
    const auto logUniform = [&](double lo, double hi) {
        return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng));
    };
    const auto pick = [&](std::initializer_list<double> values) {
        return values.begin()[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
    };
    const auto edgeOr = [&](double random, std::initializer_list<double> edges) {
        return std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? pick(edges) : random;
    };
    std::vector<Inputs> table;
    for (std::size_t i = 0; i < count; ++i) {
        Inputs in;
        in.S = edgeOr(logUniform(1e-3, 1e6), {0.0, -5.0, 100.0, 1e300});
        in.K = edgeOr(logUniform(1e-3, 1e6), {0.0, 100.0, in.S});
        in.r = edgeOr(std::uniform_real_distribution<double>(-0.5, 0.5)(rng), {0.0, -800.0, -1500.0, 1e3});
        in.sigma = edgeOr(logUniform(1e-4, 5), {0.0, 0.0001, 1e10});
        in.T = edgeOr(logUniform(1.0 / 360, 10), {0.0, 1.0 / 360, 0.00277, 0.001, -1.0});
        in.D = edgeOr(std::uniform_int_distribution<int>(0, 1)(rng) ? 0.0 : logUniform(1e-3, 1.5 * std::fabs(in.S) + 1),
                      {0.0, in.S, 2 * in.S});
        const double value = std::fabs(std::sin(static_cast<double>(i))) * (in.S + in.K);
        in.price = edgeOr(value, {0.0, 1e-6, in.S, in.K, -1.0});
        table.push_back(in);
    }
    return table;
}

class FastPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetMathErrorReporter([](const std::string &m) { currentReports->push_back(m); });
    }
    void TearDown() override { platform::SetMathErrorReporter({}); }
};

void ExpectValuesAndGreeksAgree(const std::vector<Inputs> &table)
{
    for (const Inputs &in : table) {
        for (bool call : {true, false}) {
            const auto engine = Observe([&](std::vector<double> &w) {
                w.push_back((call ? pricing::CallPriceDiv : pricing::PutPriceDiv)(in.S, in.K, in.r, in.sigma, in.T,
                                                                                   in.D));
            });
            const auto plain = Observe([&](std::vector<double> &w) {
                const double S = oracle::Adjusted(in.S, in.r, in.T, in.D);
                w.push_back(Returned(oracle::Value(call, S, in.K, in.r, in.sigma, in.T)));
            });
            ASSERT_EQ(engine, plain) << (call ? "call " : "put ") << Describe(in) << "\n engine: " << Describe(engine)
                                     << "\n  plain: " << Describe(plain);

            double o[5] = {0, 0, 0, 0, 0};
            const auto greeks = call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv;
            const auto engineGreeks = [&] {
                double g[5] = {0, 0, 0, 0, 0};
                return Observe([&](std::vector<double> &w) {
                    try {
                        greeks(in.S, in.K, in.r, in.sigma, in.T, in.D, g[0], g[1], g[2], g[3], g[4]);
                    } catch (...) {
                        w.assign(g, g + 5);
                        throw;
                    }
                    w.assign(g, g + 5);
                });
            };
            // Right after the value of the same inputs, as the calculator asks
            // for them, and after the other kind's value, which they cannot share.
            const auto engineG = engineGreeks();
            Observe([&](std::vector<double> &) {
                (call ? pricing::PutPriceDiv : pricing::CallPriceDiv)(in.S, in.K, in.r, in.sigma, in.T, in.D);
            });
            const auto engineAlone = engineGreeks();
            const auto plainG = Observe([&](std::vector<double> &w) {
                try {
                    oracle::Greeks(call, oracle::Adjusted(in.S, in.r, in.T, in.D), in.K, in.r, in.sigma, in.T, o);
                } catch (...) {
                    w.assign(o, o + 5);
                    throw;
                }
                w.assign(o, o + 5);
            });
            ASSERT_EQ(engineG, plainG) << (call ? "call Greeks " : "put Greeks ") << Describe(in)
                                       << "\n engine: " << Describe(engineG) << "\n  plain: " << Describe(plainG);
            ASSERT_EQ(engineAlone, plainG) << (call ? "call Greeks alone " : "put Greeks alone ") << Describe(in)
                                           << "\n engine: " << Describe(engineAlone)
                                           << "\n  plain: " << Describe(plainG);
        }
    }
}

// What people type: security prices from 50 to 150, strikes within 30 % of
// them, rates up to 5 %, volatilities from 10 % to 60 %, lives from 0.1 to 2
// years and dividends up to 2, where the fast paths are taken almost always.
std::vector<Inputs> Typical(std::size_t count)
{
    std::mt19937_64 rng(15);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<Inputs> table;
    for (std::size_t i = 0; i < count; ++i) {
        Inputs in{};
        in.S = uniform(50, 150);
        in.K = in.S * uniform(0.7, 1.3);
        in.r = uniform(0, 0.05);
        in.sigma = uniform(0.1, 0.6);
        in.T = uniform(0.1, 2);
        in.D = uniform(0, 2);
        table.push_back(in);
    }
    return table;
}

TEST_F(FastPathTest, ValuesAndGreeksAgreeWithThePlainEvaluation)
{
    ExpectValuesAndGreeksAgree(Table(20000));
}

TEST_F(FastPathTest, ValuesAndGreeksAgreeOnTypicalInputs)
{
    ExpectValuesAndGreeksAgree(Typical(20000));
}

// Inputs where the shared Greeks decline or fault and the step-by-step path
// takes over: a fault in rho (K T overflows) or in vega (S sqrt(T) times the
// density does) after theta was written; a discount that overflows at T but
// not one theta step before, where every Greek is written; a life of
// exactly one theta step, whose d before is 0/0; volatilities whose
// sigma sqrt(T) overflows, leaving d2 or d1 undefined.
TEST_F(FastPathTest, ValuesAndGreeksAgreeWhereTheSharedTermsGiveWay)
{
    std::vector<Inputs> table;
    for (double D : {0.0, 1.0}) {
        table.push_back({1e308, 1e308, 0.05, 0.2, 2, D, 0});
        table.push_back({1e308, 1e308, 0.0, 0.1, 100, D, 0});
        table.push_back({1e300, 1e-3, -709.9, 4.94, 1, D, 0});
        table.push_back({100, 100, 0.0, 0.2, 0.00277, D, 0});
        table.push_back({100, 100, 0.0, 1e300, 1e20, D, 0});
        table.push_back({1e308, 1e-308, 0.0, 1e300, 1e20, D, 0});
    }
    ExpectValuesAndGreeksAgree(table);
}

// The Greeks share the terms of the value just computed only at the same
// inputs: after the value of inputs that differ in any one of them, each
// Greek must still be that of its own inputs.
TEST_F(FastPathTest, GreeksAfterTheValueOfOtherInputsAreTheirOwn)
{
    const Inputs base{100, 95, 0.03, 0.25, 0.5, 1, 0};
    for (int which = 0; which < 6; ++which) {
        Inputs other = base;
        double *field[] = {&other.S, &other.K, &other.r, &other.sigma, &other.T, &other.D};
        *field[which] = *field[which] * 1.25 + 0.01;
        for (bool call : {true, false}) {
            const auto value = call ? pricing::CallPriceDiv : pricing::PutPriceDiv;
            const auto greeks = call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv;
            value(base.S, base.K, base.r, base.sigma, base.T, base.D);
            double g[5];
            greeks(other.S, other.K, other.r, other.sigma, other.T, other.D, g[0], g[1], g[2], g[3], g[4]);
            double o[5];
            oracle::Greeks(call, oracle::Adjusted(other.S, other.r, other.T, other.D), other.K, other.r, other.sigma,
                           other.T, o);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(Bits(g[i]), Bits(o[i])) << (call ? "call" : "put") << " input " << which << " Greek " << i;
        }
    }
}

// Prices the model reaches, near and far from the tolerance, so that most
// searches end at a root rather than at the floor or the failure value.
std::vector<Inputs> Reachable(std::size_t count)
{
    std::mt19937_64 rng(7);
    const auto logUniform = [&](double lo, double hi) {
        return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng));
    };
    std::vector<Inputs> table;
    for (std::size_t i = 0; i < count; ++i) {
        Inputs in{};
        in.S = logUniform(1, 1e4);
        in.K = in.S * logUniform(0.5, 2);
        in.r = std::uniform_real_distribution<double>(-0.05, 0.15)(rng);
        in.sigma = logUniform(0.01, 3);
        in.T = logUniform(1.0 / 360, 5);
        in.D = i % 3 == 0 ? in.S * logUniform(1e-3, 0.05) : 0.0;
        const bool call = i % 2 == 0;
        const double S = oracle::Adjusted(in.S, in.r, in.T, in.D);
        in.price = oracle::Value(call, S, in.K, in.r, in.sigma, in.T) +
                   std::uniform_real_distribution<double>(-3e-5, 3e-5)(rng);
        table.push_back(in);
    }
    return table;
}

void ExpectSolverAgrees(const std::vector<Inputs> &table)
{
    for (const Inputs &in : table) {
        for (bool call : {true, false}) {
            const auto engine = Observe([&](std::vector<double> &w) {
                w.push_back((call ? pricing::CallImpliedVolDiv : pricing::PutImpliedVolDiv)(in.S, in.K, in.r, in.T,
                                                                                             in.price, in.D));
            });
            const auto plain = Observe([&](std::vector<double> &w) {
                w.push_back(Returned(
                    oracle::Solve(call, oracle::Adjusted(in.S, in.r, in.T, in.D), in.K, in.r, in.T, in.price)));
            });
            ASSERT_EQ(engine, plain) << (call ? "call " : "put ") << Describe(in) << "\n engine: " << Describe(engine)
                                     << "\n  plain: " << Describe(plain);
        }
    }
}

TEST_F(FastPathTest, SolverAgreesWithThePlainSearch)
{
    std::vector<Inputs> table = Table(5000);
    const std::vector<Inputs> reachable = Reachable(20000);
    table.insert(table.end(), reachable.begin(), reachable.end());
    ExpectSolverAgrees(table);
}

// Typical inputs priced at volatilities where the search's shortcuts meet
// their limits: roots on a bracket bound 0.3 x 2^k or just either side of
// it, where the bound's own value decides the bracket; roots a little above
// the floor; and prices within a few tolerances of a value, where the
// expected midpoints and the values either side of the root are decided
// by a hair.
std::vector<Inputs> Edges(std::size_t count)
{
    std::mt19937_64 rng(16);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<Inputs> table = Typical(count);
    for (std::size_t i = 0; i < table.size(); ++i) {
        Inputs &in = table[i];
        // Each kind of case for calls and puts in turn, each over four bracket bounds.
        switch (i % 4) {
        case 0:
            in.sigma = 0.3 * std::ldexp(1.0, static_cast<int>(i / 8 % 4)) * (1 + uniform(-1e-5, 1e-5));
            break;
        case 1:
            in.sigma = 0.3 * std::ldexp(1.0, static_cast<int>(i / 8 % 4));
            break;
        case 2:
            in.sigma = uniform(1e-4, 0.03);
            break;
        default:
            break;
        }
        const bool call = i / 4 % 2 == 0;
        const double S = oracle::Adjusted(in.S, in.r, in.T, in.D);
        in.price = oracle::Value(call, S, in.K, in.r, in.sigma, in.T) + uniform(-4e-5, 4e-5);
    }
    return table;
}

TEST_F(FastPathTest, SolverAgreesOnTypicalInputsAndAtItsShortcutsLimits)
{
    std::vector<Inputs> table = Typical(20000);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool call = i % 2 == 0;
        Inputs &in = table[i];
        in.price = oracle::Value(call, oracle::Adjusted(in.S, in.r, in.T, in.D), in.K, in.r, in.sigma, in.T);
    }
    const std::vector<Inputs> edges = Edges(20000);
    table.insert(table.end(), edges.begin(), edges.end());
    ExpectSolverAgrees(table);
}

// Where the search's shortcuts stop: a first guess below the floor (a price
// just above the intrinsic value) or beyond all bounds (half^2 overflows);
// prices no midpoint meets within the tolerance, so that the bisection runs
// out of steps with known sides; and fixed terms outside the bounds the
// known sides are argued for (a life under 1e-12 years, S/K beyond e^700,
// ln(S/K) + r T beyond 1400, discounts under 1e-290, S and X near the top
// of the range, a price or a life that is infinite, a negative S), where
// every midpoint is valued.
TEST_F(FastPathTest, SolverAgreesWhereItsShortcutsStop)
{
    std::vector<Inputs> table = {
        {100, 100, 0.0, 0, 1, 0, 0.001},
        {1e200, 1e200, 0.0, 0, 1, 0, 0.2e200},
        {1e200, 1e200, 0.03, 0, 1, 0, 1.2e199},
        {1e14, 1e14, 0.03, 0, 1, 0, 0},
        {1e12, 1.1e12, 0.01, 0, 0.5, 0, 0},
        {100, 100, 0.03, 0, 1e-13, 0, 1e-5},
        {100, 101, 0.03, 0, 1e-13, 0, 1.2e-5},
        {1e300, 1e-5, 0.03, 0, 1, 0, 5e299},
        {1e-320, 1e-16, -709, 0, 1, 0, 5e-321},
        {1, 1, 700, 0, 1, 0, 5e-305},
        {1, 1e20, 700, 0, 1, 0, 5e-285},
        {1, 1e-300, 0.0, 0, 1, 0, 0.5},
        {1e308, 1e308, 0.0, 0, 1, 0, 1e306},
        {100, 100, 0.03, 0, 1, 0, INFINITY},
        {-100, -100, 0.03, 0, 1, 0, 5},
        {100, 100, 0.05, 0, INFINITY, 0, 10},
    };
    // The cases priced 0 above: a hair over the value at sigma = 0.2, which
    // their S puts far below what one midpoint's step in value can resolve.
    for (Inputs &in : table) {
        if (in.price == 0)
            in.price = oracle::Value(true, in.S, in.K, in.r, 0.2, in.T) + 3e-6;
    }
    ExpectSolverAgrees(table);
}

// Roots at and beside the normal distribution's jumps, at 0 and +-6, where
// S times the jump exceeds the tolerance many times over: the check values
// either side of a root must lie beyond the jump for the known sides to
// hold. Each d is put on its jump by the volatility that solves
// d = N/u +- u/2 for u = sigma sqrt(T), then moved by a few units in the last
// place, and priced there and a few tolerances either side.
TEST_F(FastPathTest, SolverAgreesAtTheNormalDistributionsJumps)
{
    struct Jump {
        const char *name;
        double N;      // ln(S/K) + r T
        double target; // where d lands
        bool first;    // d1, else d2
        double sign;   // which root of the quadratic in u
    };
    const Jump jumps[] = {
        {"d1 at 0", -0.02, 0, true, 1},    {"d2 at 0", 0.02, 0, false, 1},  {"d1 at 6", 2, 6, true, -1},
        {"d1 at 6 rising", 2, 6, true, 1}, {"d2 at -6", -2, -6, false, 1},  {"d2 at -6 falling", -2, -6, false, -1},
        {"d1 at -6", -2, -6, true, 1},     {"d2 at 6", 2, 6, false, 1},
    };
    const double r = 0.03, T = 1;
    std::vector<Inputs> table;
    for (double S : {1e4, 1e5, 1e6, 1e7}) {
        for (const Jump &j : jumps) {
            const double K = S / std::exp(j.N - r * T);
            const double N = std::log(S / K) + r * T;
            // u^2 - 2 d u + 2N = 0 for d1, u^2 + 2 d u - 2N = 0 for d2.
            const double b = j.first ? -j.target : j.target;
            const double c = j.first ? 2 * N : -2 * N;
            const double u = -b + j.sign * std::sqrt(b * b - c);
            const double sigma = u / std::sqrt(T);
            for (int ulps = -2; ulps <= 2; ++ulps) {
                double at = sigma;
                for (int i = 0; i < std::abs(ulps); ++i)
                    at = std::nextafter(at, ulps < 0 ? 0.0 : INFINITY);
                for (double offset : {-2.5e-5, -1e-5, -4e-6, 0.0, 4e-6, 1e-5, 2.5e-5}) {
                    for (bool call : {true, false}) {
                        Inputs in{S, K, r, at, T, 0, 0};
                        in.price = oracle::Value(call, S, K, r, at, T) + offset;
                        table.push_back(in);
                    }
                }
            }
        }
    }
    ExpectSolverAgrees(table);
}

} // namespace
