// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "platform/line_series.h"
#include "pricing/black_scholes.h"
#include "pricing/implied_volatility.h"

#include <QLineEdit>
#include <QRadioButton>

#include <ostream>

namespace {

// The six output texts as the form shows them; the defaulted comparison checks all six at once.
struct Outputs {
    QString price, volatility, delta, gamma, theta, vega;

    bool operator==(const Outputs &other) const = default;
};

void PrintTo(const Outputs &o, std::ostream *os)
{
    *os << "{price " << o.price.toStdString() << ", volatility " << o.volatility.toStdString() << ", delta "
        << o.delta.toStdString() << ", gamma " << o.gamma.toStdString() << ", theta " << o.theta.toStdString()
        << ", vega " << o.vega.toStdString() << "}";
}

// Builds an expected text from a value computed directly, rounded at the given digit and formatted
// with the calculator's own conversions.
QString Rounded(double x, int digit)
{
    return QString::fromStdString(calculator::FormatReal(calculator::RoundToDigit(x, digit)));
}

// Thirty days over a 360-day year, formed in long double and stored as a double, matching
// ScaledParameter(30, kYearsPerDay).
const double kT30 = 30.0L / 360;

// The error box text is the conversion message with a full stop added.
RecordedBox NotAReal(const QString &text)
{
    return ErrorBox(QStringLiteral("'%1' is not a valid floating point value.").arg(text));
}

class DispatchTest : public WindowTest {
protected:
    // Reads back the six fields in the order Outputs declares them.
    Outputs Shown()
    {
        TMainForm &f = Form();
        return {f.EditOptPrice->text(), f.EditVol->text(),   f.EditDelta->text(),
                f.EditGamma->text(),    f.EditTheta->text(), f.EditVega->text()};
    }

    // 100 / 100 / 30 priced at 25 %, the chart drawn.
    void PriceWorkedCall()
    {
        EnterInputs("100", "100", "30");
        Type(Form().EditVol, "25");
        ASSERT_EQ(Shown(), kCall25);
    }

    // Expected outputs for the worked call: 100 / 100 / 30 at a volatility of 25.
    static inline const Outputs kCall25{"3.0015", "25", "0.5282", "0.0551", "-0.0523", "0.1149"};
};

TEST_F(DispatchTest, AtStartRateAndDividendComputeNothing)
{
    // Security price, strike and life are still empty, so neither field leads to any output or
    // chart.
    Type(Form().EditRate, "5");
    Type(Form().EditDividend, "1");

    EXPECT_EQ(Shown(), Outputs{});
    EXPECT_EQ(Form().LineSeries2->count(), 0) << "the chart must not be drawn";
}

TEST_F(DispatchTest, EachKeystrokeRecomputesAndTheFocusChoosesTheMode)
{
    EnterInputs("100", "100", "30");

    // The first keystroke already recomputes, with the volatility field at "2".
    Type(Form().EditVol, "2");
    EXPECT_EQ(Form().EditOptPrice->text(), Rounded(pricing::CallPrice(100, 100, 0.03, 0.02, kT30), -4));
    Type(Form().EditVol, "5");
    EXPECT_EQ(Shown(), kCall25);
    EXPECT_GT(Form().LineSeries2->count(), 0) << "price mode is followed by the chart";

    // Focus on the option price switches to implied-volatility mode. The volatility is shown as
    // the solved value × 100, rounded to whole units, and the typed price stays as it was.
    Retype(Form().EditOptPrice, "4");
    EXPECT_EQ(Form().EditVol->text(), Rounded(pricing::CallImpliedVol(100, 100, 0.03, kT30, 4) * 100, 0));
    EXPECT_EQ(Form().EditOptPrice->text(), "4");
}

// Each mode fills the other's input; the solver's round trip would then show
// in the field the user typed in.
TEST_F(DispatchTest, OnlyTheModeOfTheFocusedFieldRuns)
{
    EnterInputs("100", "100", "30");
    Type(Form().EditVol, "25.4");
    EXPECT_EQ(Form().EditVol->text(), "25.4") << "implied-volatility mode ran on price mode's output";
    EXPECT_EQ(Form().EditOptPrice->text(), Rounded(pricing::CallPrice(100, 100, 0.03, 0.254, kT30), -4));

    Retype(Form().EditOptPrice, "3.02");
    EXPECT_EQ(Form().EditVol->text(), "25");
    EXPECT_EQ(Form().EditOptPrice->text(), "3.02") << "price mode ran on implied-volatility mode's output";
}

// The field is a pointer to member, so one case picks the same edit on whichever form the fixture
// made.
struct MinusCase {
    const char *name;
    QLineEdit *TMainForm::*field;
    bool recomputes; // whether "-5" is a value the modes take as it is
};

std::ostream &operator<<(std::ostream &os, const MinusCase &c)
{
    return os << c.name;
}

class MinusFirst : public DispatchTest, public testing::WithParamInterface<MinusCase> {};

TEST_P(MinusFirst, LoneMinusIsRejectedAndMinusFiveValidates)
{
    PriceWorkedCall();
    QLineEdit *field = Form().*GetParam().field;
    const Outputs before = Shown();

    // A lone minus raises one error box, and only the edited field changes; for the option price
    // and volatility fields, that field is itself one of the outputs.
    Retype(field, "-");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{NotAReal("-")}) << GetParam();
    EXPECT_EQ(field->text(), "-") << GetParam();
    Outputs expected = before;
    expected.price = field == Form().EditOptPrice ? "-" : before.price;
    expected.volatility = field == Form().EditVol ? "-" : before.volatility;
    EXPECT_EQ(Shown(), expected) << GetParam();

    // "-5" raises no box. Rate and dividend are taken as they are and change the price; the other
    // fields leave it, with the option price field showing "-5" itself.
    Type(field, "5");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << GetParam();
    if (GetParam().recomputes)
        EXPECT_NE(Shown().price, before.price) << GetParam();
    else
        EXPECT_EQ(Shown().price, field == Form().EditOptPrice ? "-5" : before.price) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Fields, MinusFirst,
                         testing::Values(MinusCase{"security price", &TMainForm::EditSecurityPrice, false},
                                         MinusCase{"strike", &TMainForm::EditStrike, false},
                                         MinusCase{"volatility", &TMainForm::EditVol, false},
                                         MinusCase{"option price", &TMainForm::EditOptPrice, false},
                                         MinusCase{"rate", &TMainForm::EditRate, true},
                                         MinusCase{"dividend", &TMainForm::EditDividend, true}));

// Reuses MinusCase; its recomputes flag is not read by these cases.
class EmptiedUnchecked : public DispatchTest, public testing::WithParamInterface<MinusCase> {};

// Rate and dividend are validated by their own handlers only when not empty;
// the next mode that converts them reports the empty text.
TEST_P(EmptiedUnchecked, EmptyTextIsReportedByTheNextRecalculation)
{
    PriceWorkedCall();

    // Erasing raises nothing, and the outputs keep the worked call's values.
    Erase(Form().*GetParam().field);
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << GetParam();
    EXPECT_EQ(Shown(), kCall25) << GetParam();

    // Typing in the strike triggers a recalculation, which reports the empty text once and keeps
    // all outputs.
    Type(Form().EditStrike, "1");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{NotAReal("")}) << GetParam();
    EXPECT_EQ(Shown(), kCall25) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Fields, EmptiedUnchecked,
                         testing::Values(MinusCase{"rate", &TMainForm::EditRate, false},
                                         MinusCase{"dividend", &TMainForm::EditDividend, false}));

TEST_F(DispatchTest, RadioButtonTakesTheFocusSoPriceModeFollowsImpliedVolatility)
{
    EnterInputs("100", "100", "30");
    // Implied-volatility mode solves 3.02 to a volatility shown as 25.
    Type(Form().EditOptPrice, "3.02");
    ASSERT_EQ(Form().EditVol->text(), "25");

    // The click moves the focus off the option price, so price mode prices a put at 25.
    Click(Form().RadioButtonPut);

    EXPECT_EQ(Shown(), (Outputs{"2.7518", "25", "-0.4718", "0.0551", "-0.044", "0.1149"}));
}

// Price mode stops at the life without reading the volatility; the
// dispatcher's own test after it does read it.
TEST_F(DispatchTest, FollowUpConversionReportsAnInvalidVolatility)
{
    EnterInputs("100", "100", "0");
    // Each keystroke raises its own box, one per prefix of "abc".
    Type(Form().EditVol, "abc");
    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{NotAReal("a"), NotAReal("ab"), NotAReal("abc")}));

    // A change to another input runs the modes again; only the follow-up conversion reports "abc",
    // and no price or greek is shown.
    Type(Form().EditStrike, "1");

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{NotAReal("abc")});
    EXPECT_EQ(Shown(), (Outputs{"", "abc", "", "", "", ""}));
}

TEST_F(DispatchTest, ClickingTheSelectedButtonRecomputesNothing)
{
    PriceWorkedCall();
    // A marker text that any recalculation would overwrite.
    Form().EditDelta->setText("untouched");

    Click(Form().RadioButtonCall);

    EXPECT_EQ(Form().EditDelta->text(), "untouched");
    EXPECT_TRUE(Form().RadioButtonCall->isChecked());
}

} // namespace
