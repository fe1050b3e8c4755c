// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "pricing/black_scholes.h"

#include <QLineEdit>
#include <QRadioButton>

#include <ostream>

namespace {

// The five texts price mode writes, in field order. The defaulted equality compares all five at
// once, so a single wrong field fails the whole expectation.
struct Outputs {
    QString price, delta, gamma, theta, vega;

    bool operator==(const Outputs &other) const = default;
};

// GoogleTest calls this to print an Outputs value in a failed expectation, so each text appears
// under its field's name.
void PrintTo(const Outputs &o, std::ostream *os)
{
    *os << "{price " << o.price.toStdString() << ", delta " << o.delta.toStdString() << ", gamma "
        << o.gamma.toStdString() << ", theta " << o.theta.toStdString() << ", vega " << o.vega.toStdString() << "}";
}

// The texts price mode must show, from the engine directly.
Outputs FromEngine(bool call, double S, double K, double r, double sigma, double T, double D)
{
    // Rounds at digit -4 and formats with the calculator's own conversions, so an expected text
    // has the same form as the four-decimal figures in kCall25.
    const auto text = [](double x) {
        return QString::fromStdString(calculator::FormatReal(calculator::RoundToDigit(x, -4)));
    };
    // rho is filled by the Greeks calls but price mode shows no field for it, so it is dropped.
    double delta, gamma, theta, vega, rho;
    // The price and the Greeks are chosen by the same call flag, so a put case never mixes in call
    // figures.
    const double value =
        call ? pricing::CallPriceDiv(S, K, r, sigma, T, D) : pricing::PutPriceDiv(S, K, r, sigma, T, D);
    if (call)
        pricing::CallGreeksDiv(S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
    else
        pricing::PutGreeksDiv(S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
    // Only vega is passed through ScaledParameter with kPercent before rounding; the other Greeks
    // are shown as the engine returns them.
    return {text(value), text(delta), text(gamma), text(theta),
            text(calculator::ScaledParameter(vega, calculator::kPercent))};
}

class PriceModeTest : public WindowTest {
protected:
    // Reads the five output fields in Outputs order. An untouched field reads as an empty text,
    // which is what kNothing compares against.
    Outputs Shown()
    {
        TMainForm &f = Form();
        return {f.EditOptPrice->text(), f.EditDelta->text(), f.EditGamma->text(), f.EditTheta->text(),
                f.EditVega->text()};
    }
};

// Worked figures for security 100, strike 100, life 30, rate 3, dividend 0 and volatility 25.
// Gamma and vega agree between the call and the put, while value, delta and theta differ, so
// switching kind must rewrite exactly those three.
const Outputs kCall25{"3.0015", "0.5282", "0.0551", "-0.0523", "0.1149"};
const Outputs kPut25{"2.7518", "-0.4718", "0.0551", "-0.044", "0.1149"};
// All five texts empty: the mode wrote nothing.
const Outputs kNothing{};

// One parameter set: the kind, the rate and dividend texts as typed, and the outputs expected once
// the volatility is typed.
struct PriceCase {
    const char *name;
    bool call;
    QString rate;
    QString dividend;
    Outputs expected;
};

// Gives each case a readable name in GoogleTest's output, and states the fixed security, strike
// and life beside the varied texts.
std::ostream &operator<<(std::ostream &os, const PriceCase &c)
{
    os << c.name << " (" << (c.call ? "call" : "put") << ", 100/100/30, rate " << c.rate.toStdString()
       << ", dividend " << c.dividend.toStdString() << ", volatility 25)";
    return os;
}

class PriceExamples : public PriceModeTest, public testing::WithParamInterface<PriceCase> {};

// The call/put choice and the rate and dividend texts reach the engine as the
// user typed them: a swapped or dropped parameter changes these figures.
TEST_P(PriceExamples, TypingTheVolatilityShowsValueAndGreeks)
{
    const PriceCase &c = GetParam();
    // The put is chosen first, before any input, so the kind is already set when the mode runs.
    if (!c.call)
        Click(Form().RadioButtonPut);
    Retype(Form().EditRate, c.rate);
    Retype(Form().EditDividend, c.dividend);
    TakeBoxes(); // the "-" of a negative rate, on its way
    EnterInputs("100", "100", "30");
    // The volatility field is still empty here, so filling security, strike and life alone must
    // leave the outputs blank.
    EXPECT_EQ(Shown(), kNothing) << "nothing may be computed before the volatility is typed";

    Type(Form().EditVol, "25");

    EXPECT_EQ(Shown(), c.expected) << GetParam();
    // The mode writes its outputs but leaves the volatility text as typed.
    EXPECT_EQ(Form().EditVol->text(), "25");
}

// Only the worked call and put have literal figures; the other cases take theirs from the engine.
// The life is 30 days over 360. A rate typed as a lone "." is expected to give the same figures as
// rate 0.
INSTANTIATE_TEST_SUITE_P(
    Figures, PriceExamples,
    testing::Values(PriceCase{"worked call", true, "3", "0", kCall25},
                    PriceCase{"worked put", false, "3", "0", kPut25},
                    PriceCase{"zero rate", true, "0", "0", FromEngine(true, 100, 100, 0, 0.25, 30.0L / 360, 0)},
                    PriceCase{"negative rate", false, "-1", "0",
                              FromEngine(false, 100, 100, -0.01, 0.25, 30.0L / 360, 0)},
                    PriceCase{"dividend", true, "3", "2",
                              FromEngine(true, 100, 100, 0.03, 0.25, 30.0L / 360, 2)},
                    PriceCase{"lone separator rate", true, ".", "0",
                              FromEngine(true, 100, 100, 0, 0.25, 30.0L / 360, 0)}));

// The texts are held in the order life, security, strike, volatility, but EnterInputs takes
// security, strike and life in that order.
struct StopCase {
    QString life, security, strike, volatility;
};

std::ostream &operator<<(std::ostream &os, const StopCase &c)
{
    return os << "life " << c.life.toStdString() << ", security " << c.security.toStdString() << ", strike "
              << c.strike.toStdString() << ", volatility " << c.volatility.toStdString();
}

class PriceStops : public PriceModeTest, public testing::WithParamInterface<StopCase> {};

TEST_P(PriceStops, NonPositiveInputStopsSilently)
{
    const StopCase &c = GetParam();
    // The arguments are reordered to EnterInputs' order: security, strike, life.
    EnterInputs(c.security, c.strike, c.life);
    TakeBoxes(); // a "-" typed on the way is its own handler's error, not the mode's

    Type(Form().EditVol, c.volatility);

    EXPECT_EQ(Shown(), kNothing) << c;
    // A stop is silent: no box and no output.
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << c;
}

// Each case spoils one input, with a zero, a negative number or a lone ".", and keeps the other
// three valid.
INSTANTIATE_TEST_SUITE_P(Inputs, PriceStops,
                         testing::Values(StopCase{"0", "100", "100", "25"}, StopCase{"30", "100", "100", "0"},
                                         StopCase{"30", "100", "-5", "25"}, StopCase{"30", "0", "100", "25"},
                                         StopCase{"30", ".", "100", "25"}, StopCase{"30", "100", "100", "."}));

TEST_F(PriceModeTest, EmptyDividendShowsItsConversionErrorOnEveryKeystroke)
{
    EnterInputs("100", "100", "30");
    Erase(Form().EditDividend);
    // Erasing the dividend raises no box by itself. The error appears only when the mode runs.
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << "emptying a field validates nothing";

    Type(Form().EditVol, "25");

    const RecordedBox error = ErrorBox("'' is not a valid floating point value.");
    // Typing "25" is two keystrokes, "2" then "5", and each one runs the mode, so the same box is
    // recorded twice.
    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{error, error}));
    EXPECT_EQ(Shown(), kNothing);
}

TEST_F(PriceModeTest, SwitchingKindRewritesValueDeltaAndTheta)
{
    EnterInputs("100", "100", "30");
    Type(Form().EditVol, "25");
    ASSERT_EQ(Shown(), kCall25);

    Click(Form().RadioButtonPut);
    EXPECT_EQ(Shown(), kPut25);
    // Clicking the radio button also moves the focus onto it.
    EXPECT_EQ(Form().focusWidget(), Form().RadioButtonPut);

    Click(Form().RadioButtonCall);
    EXPECT_EQ(Shown(), kCall25);
}

TEST_F(PriceModeTest, StrikeBeyondTheDoubleRangeOverflowsWhenStored)
{
    // 1e400 is beyond a double's range, near 1.8e308, so it only fails once the strike is stored
    // as a double.
    EnterInputs("100", "1e400", "30");
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << "1e400 is valid at extended precision";

    Type(Form().EditVol, "2");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox("Floating point overflow.")});
    EXPECT_EQ(Shown(), kNothing);
}

TEST_F(PriceModeTest, ValueTooLargeToRoundWritesNothing)
{
    // A security price of 1e16 with strike 1 gives a value too large to round at digit -4, and the
    // box reports an invalid operation.
    EnterInputs("1e16", "1", "30");
    Type(Form().EditVol, "2");

    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{ErrorBox("Invalid floating point operation.")}));
    EXPECT_EQ(Shown(), kNothing);
}


// The dividend taken off the security price leaves it at or below zero: the
// engine's logarithm reports first, then the fault ends the mode.
TEST_F(PriceModeTest, DividendBeyondTheSecurityPriceFaultsBeforeAnythingIsWritten)
{
    EnterInputs("100", "100", "30");
    Type(Form().EditVol, "25");
    // Typing "0" after this appends to the text, so the dividend becomes 200, twice the security
    // price of 100.
    Retype(Form().EditDividend, "20");
    // The outputs computed with dividend 20 must survive the fault unchanged.
    const Outputs before = Shown();
    ASSERT_EQ(TakeBoxes(), std::vector<RecordedBox>{});

    Type(Form().EditDividend, "0");

    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{MathReportBox("log: DOMAIN error"),
                                                     ErrorBox("Invalid floating point operation.")}));
    EXPECT_EQ(Shown(), before);
}

TEST_F(PriceModeTest, DividendEqualToTheSecurityPriceKeepsTheValueWrittenBeforeTheFault)
{
    // The rate is set to 0 so the figures match FromEngine's call with r 0.
    Retype(Form().EditRate, "0");
    EnterInputs("100", "100", "30");
    Type(Form().EditVol, "25");
    // The next "0" turns this into 100, equal to the security price, so the security price less
    // the dividend is exactly zero.
    Retype(Form().EditDividend, "10");
    const Outputs before = Shown();
    // The expected outputs come from the engine with dividend 10.
    ASSERT_EQ(before, FromEngine(true, 100, 100, 0, 0.25, 30.0L / 360, 10));

    Type(Form().EditDividend, "0");

    // The price field gets "0" before the Greeks fault. Only the value moves; the Greeks keep what
    // dividend 10 gave.
    const RecordedBox sing = MathReportBox("log: SING error");
    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{sing, sing, ErrorBox("Invalid floating point operation.")}));
    // The Greeks fault inside the engine, before any of them reaches its field.
    EXPECT_EQ(Shown(), (Outputs{"0", before.delta, before.gamma, before.theta, before.vega}));
}

} // namespace
