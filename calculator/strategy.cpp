// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy.h"

#include "calculator/conversions.h"
#include "platform/checked_math.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "pricing/black_scholes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace calculator {

namespace {

// The dividend as the model counts it: none unless paid after the calculation date.
struct TDividend {
    bool paid = false;
    double amount = 0;
    QDate date;
};

TDividend DividendOf(const TMarket &market)
{
    TDividend dividend;
    dividend.paid = market.Dividend != 0 && market.DividendDate.isValid() &&
                    market.DividendDate > market.CalculationDate;
    if (dividend.paid) {
        dividend.amount = market.Dividend;
        dividend.date = market.DividendDate;
    }
    return dividend;
}

bool IsOption(const TStrategyLeg &leg)
{
    return leg.Kind != TLegKind::Stock;
}

double Sign(const TStrategyLeg &leg)
{
    return leg.IsLong ? 1.0 : -1.0;
}

// Shares the leg's value per share is multiplied by, with its side.
double Weight(const TStrategyLeg &leg)
{
    return Sign(leg) * leg.Quantity * (IsOption(leg) ? kContractSize : 1);
}

double VolatilityOf(const TStrategyLeg &leg, const TMarket &market, double volShift)
{
    return (leg.Volatility == 0 ? market.Volatility : leg.Volatility) + volShift;
}

double Years(QDate from, QDate to)
{
    return ScaledParameter(static_cast<long double>(from.daysTo(to)), kYearsPerDay);
}

[[noreturn]] void Refuse(const std::string &text)
{
    throw platform::Exception(text);
}

void CheckMarket(const TMarket &market, double volShift)
{
    if (!(market.SecurityPrice > 0))
        Refuse("Security price must be above 0");
    if (!(market.Volatility > 0))
        Refuse("Market volatility must be above 0");
    if (!market.CalculationDate.isValid())
        Refuse("Calculation date is not a valid date");
    if (!(market.Volatility + volShift > 0))
        Refuse("Volatility shift brings the market volatility to 0 or below");
}

// `number` counts from 1 in a position; 0 is a leg alone.
void CheckLeg(const TStrategyLeg &leg, const TMarket &market, double volShift, std::size_t number)
{
    const auto refuse = [number](const char *field, const char *rule) {
        const std::string name = number == 0 ? "the leg" : "leg " + std::to_string(number);
        Refuse(std::string(field) + name + rule);
    };
    if (leg.Quantity < 1)
        refuse("Quantity of ", " must be 1 or more");
    if (!IsOption(leg))
        return;
    if (!(leg.Strike > 0))
        refuse("Strike of ", " must be above 0");
    if (!leg.Expiration.isValid() || leg.Expiration <= market.CalculationDate)
        refuse("Expiration of ", " must be after the calculation date");
    if (!(leg.Volatility >= 0))
        refuse("Volatility of ", " must not be negative");
    if (!(VolatilityOf(leg, market, volShift) > 0))
        refuse("Volatility shift brings the volatility of ", " to 0 or below");
}

void CheckPosition(const std::vector<TStrategyLeg> &legs, const TMarket &market, double volShift)
{
    CheckMarket(market, volShift);
    for (std::size_t i = 0; i < legs.size(); ++i)
        CheckLeg(legs[i], market, volShift, i + 1);
    if (std::none_of(legs.begin(), legs.end(), IsOption))
        Refuse("Legs: the position needs an option leg (stock alone has no expiration)");
}

void CheckValuation(const TMarket &market, QDate on, double x)
{
    if (!on.isValid() || on < market.CalculationDate)
        Refuse("Valuation date must not be before the calculation date");
    if (!(x >= 0))
        Refuse("Security price must not be negative");
}

// The price an option leg valued on `on` sees: x less the dividend, discounted
// to `on`, where the dividend is paid within the leg's remaining life.
double AdjustedPrice(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x)
{
    if (!dividend.paid || on >= dividend.date || leg.Expiration <= dividend.date)
        return x;
    return x - dividend.amount * platform::Exp(-market.Rate * Years(on, dividend.date));
}

// The engine's value, continued to its limit where the adjusted price is 0 or
// below, or so near 0 beside the strike (a search running down to 0) that the
// engine's logarithm of their ratio would meet 0.
double OptionValue(bool call, double adjusted, double K, double r, double sigma, double T)
{
    platform::FenceResults(adjusted, T);
    platform::RaisePendingFault();
    platform::RequireOrdered(adjusted);
    if (adjusted > 0 && adjusted / K > 0)
        return call ? pricing::CallPriceDiv(adjusted, K, r, sigma, T, 0.0)
                    : pricing::PutPriceDiv(adjusted, K, r, sigma, T, 0.0);
    return call ? 0.0 : K * platform::Exp(-r * T) - adjusted;
}

// The leg's value per share, assuming the inputs checked.
double ValueOn(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x,
               double volShift)
{
    if (!IsOption(leg))
        return x;
    const bool call = leg.Kind == TLegKind::Call;
    if (on >= leg.Expiration)
        return call ? pricing::MaxOf(x - leg.Strike, 0.0) : pricing::MaxOf(leg.Strike - x, 0.0);
    return OptionValue(call, AdjustedPrice(leg, market, dividend, on, x), leg.Strike, market.Rate,
                       VolatilityOf(leg, market, volShift), Years(on, leg.Expiration));
}

double ProfitOn(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, QDate on, double x,
                double volShift)
{
    double value = ValueOn(leg, market, dividend, on, x, volShift);
    if (!IsOption(leg) && dividend.paid && on >= dividend.date)
        value += dividend.amount;
    return Weight(leg) * (value - leg.EntryPrice);
}

double PositionProfit(const std::vector<TStrategyLeg> &legs, const TMarket &market, const TDividend &dividend,
                      QDate on, double x, double volShift)
{
    double total = 0;
    for (const TStrategyLeg &leg : legs)
        total += ProfitOn(leg, market, dividend, on, x, volShift);
    platform::FenceResults(total);
    platform::RaisePendingFault();
    return total;
}

// Adds the leg's Greeks at the calculation date to the summary's: the
// engine's at the adjusted price and the leg's life, per contract, with vega
// and rho per point; below an adjusted price of 0 the put's limit, continued.
void AddGreeks(const TStrategyLeg &leg, const TMarket &market, const TDividend &dividend, double volShift,
               TStrategySummary &summary)
{
    const double weight = Weight(leg);
    if (!IsOption(leg)) {
        summary.Delta += weight;
        return;
    }
    const bool call = leg.Kind == TLegKind::Call;
    const double K = leg.Strike;
    const double r = market.Rate;
    const double T = Years(market.CalculationDate, leg.Expiration);
    const double adjusted = AdjustedPrice(leg, market, dividend, market.CalculationDate, market.SecurityPrice);
    platform::FenceResults(adjusted, T);
    platform::RaisePendingFault();
    platform::RequireOrdered(adjusted);
    double delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
    if (adjusted > 0) {
        (call ? pricing::CallGreeksDiv : pricing::PutGreeksDiv)(adjusted, K, r, VolatilityOf(leg, market, volShift),
                                                                T, 0.0, delta, gamma, theta, vega, rho);
    } else if (!call) {
        delta = -1;
        theta = K * platform::Exp(-r * (T - pricing::kThetaStep)) - K * platform::Exp(-r * T);
        rho = -K * T * platform::Exp(-r * T);
    }
    summary.Delta += weight * delta;
    summary.Gamma += weight * gamma;
    summary.Theta += weight * theta;
    summary.Vega += weight * (vega / 100);
    summary.Rho += weight * (rho / 100);
}

// Half a cent: a profit or loss the searches cannot tell from 0.
constexpr double kHalfCent = 0.005;

// The position's profit or loss at its earliest expiration, by security price.
class TExpirationProfile {
public:
    TExpirationProfile(const std::vector<TStrategyLeg> &legs, const TMarket &market, double volShift)
        : legs_(legs), market_(market), dividend_(DividendOf(market)), date_(EarliestExpiration(legs)),
          volShift_(volShift)
    {
        for (const TStrategyLeg &leg : legs) {
            const double weight = Weight(leg);
            if (!IsOption(leg)) {
                tailSlope_ += weight;
                scale_ += std::abs(weight) * (market.SecurityPrice + std::abs(leg.EntryPrice) + std::abs(market.Dividend));
                continue;
            }
            if (leg.Kind == TLegKind::Call)
                tailSlope_ += weight;
            scale_ += std::abs(weight) * (leg.Strike + std::abs(leg.EntryPrice));
        }
        // Sums of this size are exact only to their last bits.
        tolerance_ = 1e-11 * scale_;
        Sample();
    }

    double operator()(double x) const { return PositionProfit(legs_, market_, dividend_, date_, x, volShift_); }

    // The summary's figures at the expiration.
    void Summarise(TStrategySummary &summary) const;

private:
    struct TWindow {
        double lo;   // ln x
        double hi;
        double step; // in ln x
    };

    void Sample();
    void AddWindows(std::vector<TWindow> &windows) const;
    bool IsZero(double value) const { return std::abs(value) <= tolerance_; }
    double Root(double a, double fa, double b, double fb) const;
    double Extremum(double a, double b, bool largest) const;
    double ProbabilityBelow(double x) const;

    const std::vector<TStrategyLeg> &legs_;
    const TMarket &market_;
    const TDividend dividend_;
    const QDate date_;
    const double volShift_;
    double tailSlope_ = 0; // beyond every price sampled the profile is a line of this slope
    double scale_ = 0;
    double tolerance_ = 0;
    bool smooth_ = false;  // legs outlive the expiration: the profile curves between the samples
    std::vector<double> x_;
    std::vector<double> y_;
};

// A leg that outlives the expiration curves the profile only where the
// engine's normal distributions are strictly between 0 and 1: beyond 6 from
// the mean they are exactly 0 or 1, and the leg's value a line. That stretch,
// with a margin, is sampled at a quarter of the leg's standard deviation in
// ln x; the search for extremes between the samples finds what they miss.
void TExpirationProfile::AddWindows(std::vector<TWindow> &windows) const
{
    for (const TStrategyLeg &leg : legs_) {
        if (!IsOption(leg) || leg.Expiration <= date_)
            continue;
        const double T = Years(date_, leg.Expiration);
        const double s = std::sqrt(T) * VolatilityOf(leg, market_, volShift_);
        const double reach = 7 * s + s * s + std::abs(market_.Rate) * T;
        const double taken = AdjustedPrice(leg, market_, dividend_, date_, 0.0);
        const double lo = -taken + leg.Strike * std::exp(-reach);
        const double hi = -taken + leg.Strike * std::exp(reach);
        // The step in ln(x), finer than in ln(x less the dividend) where the dividend is taken off.
        const double step = s / 4 * (lo + taken) / lo;
        if (lo > 0 && std::isfinite(hi) && step > 0)
            windows.push_back({std::log(lo), std::log(hi), step});
    }
}

void TExpirationProfile::Sample()
{
    x_.assign(1, 0.0);
    x_.push_back(market_.SecurityPrice);
    for (const TStrategyLeg &leg : legs_)
        if (IsOption(leg))
            x_.push_back(leg.Strike);

    std::vector<TWindow> windows;
    AddWindows(windows);
    smooth_ = !windows.empty();
    std::sort(windows.begin(), windows.end(), [](const TWindow &a, const TWindow &b) { return a.lo < b.lo; });
    // Overlapping windows are sampled once, at the finest step among them.
    constexpr int kMostSamples = 4000;
    for (std::size_t i = 0; i < windows.size();) {
        TWindow merged = windows[i];
        for (++i; i < windows.size() && windows[i].lo <= merged.hi; ++i) {
            merged.hi = std::max(merged.hi, windows[i].hi);
            merged.step = std::min(merged.step, windows[i].step);
        }
        const int count = static_cast<int>(std::min<double>(std::ceil((merged.hi - merged.lo) / merged.step), kMostSamples));
        for (int k = 0; k <= count; ++k)
            x_.push_back(std::exp(merged.lo + (merged.hi - merged.lo) * k / count));
    }
    std::sort(x_.begin(), x_.end());
    x_.erase(std::unique(x_.begin(), x_.end()), x_.end());

    y_.resize(x_.size());
    for (std::size_t i = 0; i < x_.size(); ++i)
        y_[i] = (*this)(x_[i]);

    if (!smooth_)
        return;
    // Each local extreme of the samples, found between its neighbours: it may
    // be larger, and where it reaches 0 or beyond it is a break-even (or two)
    // that the samples stepped over.
    std::vector<double> x{x_.front()}, y{y_.front()};
    for (std::size_t i = 1; i + 1 < x_.size(); ++i) {
        const bool top = y_[i] >= y_[i - 1] && y_[i] >= y_[i + 1];
        const bool bottom = y_[i] <= y_[i - 1] && y_[i] <= y_[i + 1];
        if ((top || bottom) && !(top && bottom)) {
            const double at = Extremum(x_[i - 1], x_[i + 1], top);
            const double value = (*this)(at);
            if (std::abs(value) < kHalfCent) {
                // A touch of 0 that the search cannot tell from one half a cent away.
                x.push_back(at);
                y.push_back(0);
                continue;
            }
            if (at > x_[i - 1] && at < x_[i]) {
                x.push_back(at);
                y.push_back(value);
            }
            x.push_back(x_[i]);
            y.push_back(y_[i]);
            if (at > x_[i] && at < x_[i + 1]) {
                x.push_back(at);
                y.push_back(value);
            }
            continue;
        }
        x.push_back(x_[i]);
        y.push_back(y_[i]);
    }
    x.push_back(x_.back());
    y.push_back(y_.back());
    x_ = std::move(x);
    y_ = std::move(y);
}

// Where the profile crosses 0 between a and b, whose values have opposite
// signs: regula falsi, halving the value kept at the end that stays (Illinois).
double TExpirationProfile::Root(double a, double fa, double b, double fb) const
{
    int kept = 0;
    double c = a;
    for (int i = 0; i < 200; ++i) {
        c = a - fa * (b - a) / (fb - fa);
        if (!(c > a && c < b))
            c = a + (b - a) / 2;
        const double fc = (*this)(c);
        if (IsZero(fc) || b - a <= 1e-13 * b)
            return c;
        if ((fc > 0) == (fb > 0)) {
            b = c;
            fb = fc;
            if (kept == -1)
                fa /= 2;
            kept = -1;
        } else {
            a = c;
            fa = fc;
            if (kept == 1)
                fb /= 2;
            kept = 1;
        }
    }
    return c;
}

// The price of the largest (or smallest) profit between a and b, where the
// profile has one extreme: golden-section search.
double TExpirationProfile::Extremum(double a, double b, bool largest) const
{
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    const double sign = largest ? 1 : -1;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = sign * (*this)(c);
    double fd = sign * (*this)(d);
    while (b - a > 1e-10 * b) {
        if (fc >= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = sign * (*this)(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = sign * (*this)(d);
        }
    }
    return fc >= fd ? c : d;
}

void TExpirationProfile::Summarise(TStrategySummary &summary) const
{
    const std::size_t n = x_.size();
    std::vector<double> y(y_);
    for (double &value : y)
        if (IsZero(value))
            value = 0;

    const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
    if (!(tailSlope_ > 0))
        summary.MaxProfit = *highest;
    if (!(tailSlope_ < 0))
        summary.MaxLoss = -*lowest;

    // A run of zeros gives its ends, one zero itself; a change of sign the
    // price between.
    std::vector<double> &breakEvens = summary.BreakEvens;
    for (std::size_t i = 0; i < n; ++i) {
        if (y[i] == 0) {
            std::size_t j = i;
            while (j + 1 < n && y[j + 1] == 0)
                ++j;
            breakEvens.push_back(x_[i]);
            const bool toInfinity = j + 1 == n && tailSlope_ == 0;
            if (j > i && !toInfinity)
                breakEvens.push_back(x_[j]);
            i = j;
            continue;
        }
        if (i + 1 < n && y[i + 1] != 0 && (y[i] > 0) != (y[i + 1] > 0))
            breakEvens.push_back(smooth_ ? Root(x_[i], y_[i], x_[i + 1], y_[i + 1])
                                         : x_[i] - y_[i] * (x_[i + 1] - x_[i]) / (y_[i + 1] - y_[i]));
    }
    if (y[n - 1] != 0 && tailSlope_ != 0 && (y[n - 1] > 0) != (tailSlope_ > 0))
        breakEvens.push_back(x_[n - 1] - y_[n - 1] / tailSlope_);

    // Between two break-evens the profile keeps its sign; its value between
    // them says whether that stretch of prices is a profit.
    double probability = 0;
    double below = 0;
    double lower = 0;
    for (std::size_t i = 0; i <= breakEvens.size(); ++i) {
        const bool last = i == breakEvens.size();
        const double upper = last ? 0 : breakEvens[i];
        const double probe = last ? (breakEvens.empty() ? market_.SecurityPrice : 2 * lower + 1) : (lower + upper) / 2;
        const double cumulative = last ? 1 : ProbabilityBelow(upper);
        if ((*this)(probe) > tolerance_)
            probability += cumulative - below;
        below = cumulative;
        lower = upper;
    }
    summary.ProbabilityOfProfit = std::clamp(probability, 0.0, 1.0);
}

// The risk-neutral chance that the security ends below x at the expiration:
// lognormal at the market's volatility, from the price less the dividend,
// discounted, where the dividend is paid by then.
double TExpirationProfile::ProbabilityBelow(double x) const
{
    const QDate today = market_.CalculationDate;
    const double r = market_.Rate;
    double start = market_.SecurityPrice;
    if (dividend_.paid && dividend_.date <= date_)
        start -= dividend_.amount * platform::Exp(-r * Years(today, dividend_.date));
    if (!(start > 0) || !(x > 0))
        return x > 0 ? 1 : 0;
    const double T = Years(today, date_);
    const double sigma = market_.Volatility + volShift_;
    const double spread = sigma * platform::Sqrt(T);
    // The logarithms apart: a price searched for near 0 can make the quotient underflow.
    return pricing::CumNormal((platform::Log(x) - platform::Log(start) - (r - sigma * sigma / 2) * T) / spread);
}

} // namespace

double LegValue(const TStrategyLeg &leg, const TMarket &market, QDate on, double x, double volShift)
{
    platform::ClearStaleFaults();
    CheckMarket(market, volShift);
    CheckLeg(leg, market, volShift, 0);
    CheckValuation(market, on, x);
    const double value = ValueOn(leg, market, DividendOf(market), on, x, volShift);
    platform::FenceResults(value);
    platform::RaisePendingFault();
    return value;
}

double StrategyProfit(const std::vector<TStrategyLeg> &legs, const TMarket &market, QDate on, double x,
                      double volShift)
{
    platform::ClearStaleFaults();
    CheckPosition(legs, market, volShift);
    CheckValuation(market, on, x);
    return PositionProfit(legs, market, DividendOf(market), on, x, volShift);
}

QDate EarliestExpiration(const std::vector<TStrategyLeg> &legs)
{
    QDate earliest;
    for (const TStrategyLeg &leg : legs)
        if (IsOption(leg) && leg.Expiration.isValid() && (!earliest.isValid() || leg.Expiration < earliest))
            earliest = leg.Expiration;
    return earliest;
}

TStrategySummary AnalyseStrategy(const std::vector<TStrategyLeg> &legs, const TMarket &market, double volShift)
{
    platform::ClearStaleFaults();
    CheckPosition(legs, market, volShift);
    TStrategySummary summary;
    const TDividend dividend = DividendOf(market);
    for (const TStrategyLeg &leg : legs) {
        summary.NetPremium += Weight(leg) * leg.EntryPrice;
        AddGreeks(leg, market, dividend, volShift, summary);
    }
    TExpirationProfile(legs, market, volShift).Summarise(summary);
    platform::FenceResults(summary.NetPremium, summary.Delta, summary.Gamma, summary.Theta, summary.Vega,
                           summary.Rho);
    platform::RaisePendingFault();
    return summary;
}

} // namespace calculator
