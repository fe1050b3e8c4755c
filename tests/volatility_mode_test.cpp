// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "pricing/black_scholes.h"
#include "pricing/implied_volatility.h"

#include <QLineEdit>
#include <QRadioButton>

#include <ostream>

namespace {

// Checks volatility mode, where typing a market option price into the window solves for implied
// volatility and fills the volatility and greek fields. Each test drives the window through the
// WindowTest helpers (EnterInputs, Type, Click, Backspace) and reads message boxes back with
// TakeBoxes. Outputs gathers the five result texts so a whole screen is compared in one EXPECT_EQ,
// and PrintTo lets Googletest print it on failure. Expected texts are built with the same pricing
// and conversion functions the window uses (SolvedText, Rounded, CallGreeks), so they follow the
// library's rounding rather than copied digits. VolatilityStops runs inputs for which the solve
// writes nothing and shows no box.
struct Outputs {
    QString volatility, delta, gamma, theta, vega;

    bool operator==(const Outputs &other) const = default;
};

// Googletest finds this overload through argument-dependent lookup, so a failed comparison prints
// the five field texts instead of raw bytes.
void PrintTo(const Outputs &o, std::ostream *os)
{
    *os << "{volatility " << o.volatility.toStdString() << ", delta " << o.delta.toStdString() << ", gamma "
        << o.gamma.toStdString() << ", theta " << o.theta.toStdString() << ", vega " << o.vega.toStdString() << "}";
}

// Rounds first and then formats, so the text matches a field: digit 0 gives the whole number the
// volatility field shows, and -4 gives the four places of the greek fields.
QString Rounded(double x, int digit)
{
    return QString::fromStdString(calculator::FormatReal(calculator::RoundToDigit(x, digit)));
}

// The whole-percent volatility text the solver's answer gives.
QString SolvedText(bool call, double S, double K, double r, double T, double price)
{
    // The solver returns a fraction, for example 0.25, which times 100 and rounded to a whole
    // percent gives "25", the text the volatility field holds.
    const double sigma = call ? pricing::CallImpliedVol(S, K, r, T, price) : pricing::PutImpliedVol(S, K, r, T, price);
    return Rounded(sigma * 100, 0);
}

class VolatilityModeTest : public WindowTest {
protected:
    Outputs Shown()
    {
        TMainForm &f = Form();
        return {f.EditVol->text(), f.EditDelta->text(), f.EditGamma->text(), f.EditTheta->text(), f.EditVega->text()};
    }
};

// A life of 30 days on a 360-day year is 0.0833 years, the T the window prices with when Life
// reads "30".
const double kT30 = 30.0L / 360;

TEST_F(VolatilityModeTest, MarketPriceOfTheWorkedCallSolvesToItsVolatility)
{
    // Security price 100, strike 100 and life 30, with the rate left at 3. At 25 % the call costs
    // 3.0015, so typing that price must solve back to 25.
    EnterInputs("100", "100", "30");

    Type(Form().EditOptPrice, "3.0015");

    EXPECT_EQ(Shown(), (Outputs{"25", "0.5282", "0.0551", "-0.0523", "0.1149"}));
    EXPECT_EQ(Form().EditOptPrice->text(), "3.0015") << "the market price stays as typed";
}

TEST_F(VolatilityModeTest, PutPricedAboveTheDiscountedStrikeFailsAndKeepsThePreviousVolatility)
{
    // The put is chosen before the inputs are entered, so every later solve runs for the put.
    Click(Form().RadioButtonPut);
    EnterInputs("100", "100", "30");

    Type(Form().EditOptPrice, "10");
    const Outputs found = Shown();
    // The expected volatility comes from the solver itself rather than a copied figure, and the
    // ASSERT stops the test early, because the final comparison relies on this screen.
    ASSERT_EQ(found.volatility, SolvedText(false, 100, 100, 0.03, kT30, 10));
    ASSERT_EQ(TakeBoxes(), std::vector<RecordedBox>{});

    // The text is appended to "10", which makes the price 100. That is above the put's bound of
    // the strike discounted at 3 % over 30 days, about 99.75, so the solve fails with an error box
    // and the fields keep their earlier values.
    Type(Form().EditOptPrice, "0");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox("Invalid floating point operation.")});
    EXPECT_EQ(Shown(), found);
}

TEST_F(VolatilityModeTest, CallBelowItsLowerBoundShowsTheFloorAsZero)
{
    // The call's lower bound is 120 - 100 e^(-0.03 × 0.0833), about 20.25. A price of 19 lies
    // below it, so the solver stops at kVolFloor, the field shows "0", and the greeks are those at
    // the floor.
    EnterInputs("120", "100", "30");

    Type(Form().EditOptPrice, "19");

    double delta, gamma, theta, vega, rho;
    // rho is filled only because CallGreeks takes it. Vega is scaled to one volatility point
    // before rounding because that is what the vega field shows.
    pricing::CallGreeks(120, 100, 0.03, pricing::kVolFloor, kT30, delta, gamma, theta, vega, rho);
    EXPECT_EQ(Shown(), (Outputs{"0", Rounded(delta, -4), Rounded(gamma, -4), Rounded(theta, -4),
                                Rounded(calculator::ScaledParameter(vega, calculator::kPercent), -4)}));
}

struct StopCase {
    QString life, price;
};

std::ostream &operator<<(std::ostream &os, const StopCase &c)
{
    return os << "life \"" << c.life.toStdString() << "\", option price " << c.price.toStdString();
}

class VolatilityStops : public VolatilityModeTest, public testing::WithParamInterface<StopCase> {};

TEST_P(VolatilityStops, NothingIsWrittenAndNothingShown)
{
    EnterInputs("100", "100", GetParam().life);

    Type(Form().EditOptPrice, GetParam().price);

    // Outputs{} holds five empty strings, so this checks that none of the result fields was
    // written.
    EXPECT_EQ(Shown(), Outputs{}) << GetParam();
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << GetParam();
}

// The cases are a zero price, a zero life, an empty life and a price that is only a decimal point.
// None of them shows a box.
INSTANTIATE_TEST_SUITE_P(Inputs, VolatilityStops,
                         testing::Values(StopCase{"30", "0"}, StopCase{"0", "3"}, StopCase{"", "3"},
                                         StopCase{"30", "."}));

// The whole percentage the solver left is what price mode reads next.
TEST_F(VolatilityModeTest, WorkingInAnotherFieldPricesAtTheWholePercentage)
{
    EnterInputs("100", "100", "30");
    // 3.02 solves to a little over 25 %, and the field keeps only the whole 25.
    Type(Form().EditOptPrice, "3.02");
    ASSERT_EQ(Form().EditVol->text(), "25");

    // Typing "1" makes the strike 1001, and the backspace returns it to 100. Each edit runs price
    // mode, which reads the volatility field.
    Type(Form().EditStrike, "1");
    Backspace(Form().EditStrike);

    // The price is recomputed at exactly 25 %, so 3.0015 replaces the typed 3.02. The solver's
    // unrounded answer is not kept anywhere.
    EXPECT_EQ(Form().EditOptPrice->text(), "3.0015");
    EXPECT_EQ(Form().EditVol->text(), "25");
}

} // namespace
