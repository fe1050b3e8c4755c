// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/axis_labels.h"
#include "platform/line_series.h"

#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QValueAxis>

#include <string>
#include <vector>

namespace {

// Joins the points as "(x, y) " with a trailing space, in QString::number's default format, so a
// failed comparison shows a whole series on one line; an empty list gives an empty string.
std::string Describe(const QList<QPointF> &points)
{
    std::string text;
    for (const QPointF &p : points)
        text.append("(")
            .append(QString::number(p.x()).toStdString())
            .append(", ")
            .append(QString::number(p.y()).toStdString())
            .append(") ");
    return text;
}

// Returns the first attached axis with the given orientation, cast to QValueAxis; it gives nullptr
// both when no such axis is attached and when that axis is some other axis type, which is why
// SetUp asserts on it before Chart() dereferences the result.
QValueAxis *AxisOf(platform::TLineSeries *series, Qt::Orientation orientation)
{
    for (QAbstractAxis *axis : series->attachedAxes())
        if (axis->orientation() == orientation)
            return qobject_cast<QValueAxis *>(axis);
    return nullptr;
}

// Builds the expected zero line: the same x values in the same order and count as the profit line,
// each with y 0, so {(50, -500), (150, 4500)} gives {(50, 0), (150, 0)}.
QList<QPointF> ZeroLineUnder(const QList<QPointF> &points)
{
    QList<QPointF> zero;
    for (const QPointF &p : points)
        zero.append(QPointF(p.x(), 0));
    return zero;
}

// What the chart shows, compared as a whole before and after an action.
struct ChartState {
    // The profit line is read from LineSeries2 and the zero line from LineSeries1; the left axis
    // is taken from the first and the bottom axis from the second.
    QList<QPointF> profit;
    QList<QPointF> zero;
    double left_min = 0;
    double left_max = 0;
    double bottom_min = 0;
    double bottom_max = 0;
    // Copies of the form's legs, so a later redraw cannot change a snapshot already taken.
    std::vector<calculator::TPayoffLeg> legs;

    // Compares the leg count before the loop so the indexed access stays in range, then each leg
    // field by field. All doubles are compared exactly, so the expected values must be the very
    // numbers drawn, not near ones.
    bool operator==(const ChartState &other) const
    {
        if (legs.size() != other.legs.size())
            return false;
        for (std::size_t i = 0; i < legs.size(); ++i)
            if (legs[i].Strike != other.legs[i].Strike || legs[i].Premium != other.legs[i].Premium ||
                legs[i].IsLong != other.legs[i].IsLong || legs[i].IsCall != other.legs[i].IsCall)
                return false;
        return profit == other.profit && zero == other.zero && left_min == other.left_min &&
               left_max == other.left_max && bottom_min == other.bottom_min && bottom_max == other.bottom_max;
    }
};

// Lets gtest print a ChartState as readable text in EXPECT_EQ failures instead of a dump of its
// bytes.
void PrintTo(const ChartState &s, std::ostream *os)
{
    *os << "profit " << Describe(s.profit) << "zero " << Describe(s.zero) << "left [" << s.left_min << ", "
        << s.left_max << "] bottom [" << s.bottom_min << ", " << s.bottom_max << "] legs";
    for (const auto &leg : s.legs)
        *os << " {" << leg.Strike << ", " << leg.Premium << (leg.IsLong ? ", long" : ", short")
            << (leg.IsCall ? ", call}" : ", put}");
}

class PayoffChartTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal assertion in SetUp ends the test before its body runs, so Chart() never
        // dereferences a missing axis.
        ASSERT_NE(AxisOf(Form().LineSeries2, Qt::Vertical), nullptr);
        ASSERT_NE(AxisOf(Form().LineSeries1, Qt::Horizontal), nullptr);
    }

    ChartState Chart()
    {
        ChartState s;
        // Fields are filled in the order the struct declares them; the two series are read
        // independently, so a chart whose lines disagree in length still shows up as a difference.
        s.profit = Form().LineSeries2->points();
        s.zero = Form().LineSeries1->points();
        QValueAxis *left = AxisOf(Form().LineSeries2, Qt::Vertical);
        QValueAxis *bottom = AxisOf(Form().LineSeries1, Qt::Horizontal);
        s.left_min = left->min();
        s.left_max = left->max();
        s.bottom_min = bottom->min();
        s.bottom_max = bottom->max();
        // Each leg is dereferenced and stored by value, so the snapshot keeps the strikes and
        // premiums as they stood at this moment.
        for (const auto &leg : Form().Legs())
            s.legs.push_back(*leg);
        return s;
    }

    // A year's life keeps every market price below within what the solver reaches.
    void EnterOption(bool call, const QString &security, const QString &strike)
    {
        // The life is entered first; only the put needs a click, since nothing is clicked when a
        // call is asked for.
        Retype(Form().EditLife, QStringLiteral("360"));
        if (!call)
            Click(Form().RadioButtonPut);
        Retype(Form().EditSecurityPrice, security);
        Retype(Form().EditStrike, strike);
    }

    // Typing a market price solves for the volatility, then redraws with that price as the premium.
    void DrawWithMarketPrice(bool call, const QString &security, const QString &strike, const QString &price)
    {
        EnterOption(call, security, strike);
        // The market price is typed last, so the solve and the redraw it starts see every other
        // field already in place.
        Retype(Form().EditOptPrice, price);
    }
};

// One parameterised case: the inputs as typed and the chart expected after the market price is
// entered.
struct ChartCase {
    const char *name;
    bool call;
    QString security;
    QString strike;
    QString price;
    QList<QPointF> profit; // in ascending x
    double range;          // the left axis runs from -range to +range
    calculator::TPayoffLeg first_leg;
    calculator::TPayoffLeg second_leg;
};

void PrintTo(const ChartCase &c, std::ostream *os)
{
    *os << c.name << ": " << (c.call ? "call" : "put") << " S=" << c.security.toStdString()
        << " K=" << c.strike.toStdString() << " P=" << c.price.toStdString();
}

// Combines the chart fixture with gtest's parameter interface so each ChartCase runs as its own
// test.
class PayoffChartCaseTest : public PayoffChartTest, public testing::WithParamInterface<ChartCase> {};

TEST_P(PayoffChartCaseTest, DrawsTheBoughtOptionsProfitAndLoss)
{
    const ChartCase &c = GetParam();
    DrawWithMarketPrice(c.call, c.security, c.strike, c.price);
    // If the typed price were rewritten, the chart would be drawn with another premium and the
    // comparison below would say nothing about this case.
    ASSERT_EQ(Form().EditOptPrice->text(), c.price) << "the market price stays as typed";

    ChartState expected;
    expected.profit = c.profit;
    expected.zero = ZeroLineUnder(c.profit);
    expected.left_min = -c.range;
    expected.left_max = c.range;
    // The bottom axis is expected to run exactly from the first to the last x of the profit line.
    expected.bottom_min = c.profit.first().x();
    expected.bottom_max = c.profit.last().x();
    expected.legs = {c.first_leg, c.second_leg};
    EXPECT_EQ(Chart(), expected) << testing::PrintToString(c);
}

// Each amount is per-unit profit times 100. At the money, the call at 150 gives (150 - 100 - 5) ×
// 100 = 4500 and the flat loss is 5 × 100 = 500, so the axis range is the larger magnitude, 4500.
// In the deep call the loss of 105 × 100 = 10500 beats (300 - 100 - 105) × 100 = 9500, so the loss
// sets the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayoffChartCaseTest,
    testing::Values(ChartCase{"call at the money",
                              true,
                              "100",
                              "100",
                              "5",
                              {{50, -500}, {100, -500}, {100, -500}, {100, -500}, {150, 4500}},
                              4500,
                              {100, 5, true, true},
                              {150, 0, false, true}},
                    ChartCase{"put at the money",
                              false,
                              "100",
                              "100",
                              "5",
                              {{50, 4500}, {100, -500}, {100, -500}, {100, -500}, {150, -500}},
                              4500,
                              {50, 0, false, false},
                              {100, 5, true, false}},
                    // 2K - R is negative: the line starts at a security price of 0, and the loss sets the axis.
                    ChartCase{"deep in the money call",
                              true,
                              "200",
                              "100",
                              "105",
                              {{0, -10500}, {100, -10500}, {100, -10500}, {200, -500}, {300, 9500}},
                              10500,
                              {100, 105, true, true},
                              {300, 0, false, true}},
                    ChartCase{"out of the money call",
                              true,
                              "50",
                              "100",
                              "1",
                              {{50, -100}, {50, -100}, {100, -100}, {100, -100}, {150, 4900}},
                              4900,
                              {100, 1, true, true},
                              {150, 0, false, true}}),
    [](const testing::TestParamInfo<ChartCase> &info) {
        // gtest accepts only letters, digits and underscores in parameter names, so each space in
        // the case name becomes an underscore.
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(PayoffChartTest, AZeroPremiumFromPriceModeDrawsAFlatLossOfNothing)
{
    // At the money, no interest and a vanishing volatility the value rounds to 0.
    Retype(Form().EditRate, QStringLiteral("0"));
    // The rate is set to 0 before the option is entered, so the later volatility change prices
    // with no interest at all.
    EnterOption(true, QStringLiteral("100"), QStringLiteral("100"));
    Retype(Form().EditVol, QStringLiteral("0.0001"));
    // With a zero premium the profit below the strike is exactly 0, and above it is (150 - 100) ×
    // 100 = 5000, which also sets the axis to ±5000.
    ASSERT_EQ(Form().EditOptPrice->text(), QStringLiteral("0"));

    const ChartState chart = Chart();
    EXPECT_EQ(chart.profit, (QList<QPointF>{{50, 0}, {100, 0}, {100, 0}, {100, 0}, {150, 5000}}))
        << testing::PrintToString(chart);
    EXPECT_EQ(chart.left_min, -5000);
    EXPECT_EQ(chart.left_max, 5000);
}

TEST_F(PayoffChartTest, RedrawsReplaceEverythingOncePerSeries)
{
    DrawWithMarketPrice(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("5"));
    // The spies start after the first draw, so only the redraws caused by the actions below are
    // counted.
    QSignalSpy profit_replaced(Form().LineSeries2, &QXYSeries::pointsReplaced);
    QSignalSpy zero_replaced(Form().LineSeries1, &QXYSeries::pointsReplaced);

    const QStringList prices{"4", "6", "3", "7", "5"};
    for (const QString &price : prices)
        Retype(Form().EditOptPrice, price);
    // One pointsReplaced signal per typed price shows each redraw sets the whole series in a
    // single replace call rather than point by point.
    EXPECT_EQ(profit_replaced.count(), prices.size());
    EXPECT_EQ(zero_replaced.count(), prices.size());

    Click(Form().RadioButtonPut);
    Click(Form().RadioButtonCall);
    Retype(Form().EditStrike, QStringLiteral("90"));
    EXPECT_EQ(profit_replaced.count(), prices.size() + 4) << "the two clicks and the two keystrokes each redraw once";

    const ChartState chart = Chart();
    ASSERT_EQ(chart.legs.size(), 2u);
    ASSERT_EQ(chart.profit.size(), 5) << Describe(chart.profit);
    ASSERT_EQ(chart.zero.size(), 5) << Describe(chart.zero);
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(chart.profit[i - 1].x(), chart.profit[i].x()) << Describe(chart.profit);
    EXPECT_EQ(chart.zero, ZeroLineUnder(chart.profit));
    // With the strike moved to 90, the option leg comes first and the range leg stays at 150.
    EXPECT_EQ(chart.legs[0].Strike, 90);
    EXPECT_EQ(chart.legs[1].Strike, 150);
}

// The field to retype, the text typed into it, and the message boxes that typing is expected to
// raise.
struct StopCase {
    const char *field;
    QString text;
    std::vector<RecordedBox> boxes; // from the field's own validation while typing
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.field << " \"" << c.text.toStdString() << "\"";
}

class PayoffChartStopTest : public PayoffChartTest, public testing::WithParamInterface<StopCase> {
protected:
    // Maps a case's field name to its line edit; any name other than the first two falls through
    // to the strike field.
    QLineEdit *Field(const std::string &name)
    {
        if (name == "life")
            return Form().EditLife;
        if (name == "security price")
            return Form().EditSecurityPrice;
        return Form().EditStrike;
    }
};

TEST_P(PayoffChartStopTest, LeavesTheChartAsItWas)
{
    const StopCase &c = GetParam();
    DrawWithMarketPrice(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("5"));
    // A volatility of 0 would mean no chart was drawn, so an unchanged chart afterwards would
    // prove nothing.
    ASSERT_NE(Form().EditVol->text().toDouble(), 0) << "the redraw must be reached for the stop to mean anything";
    const ChartState before = Chart();
    QSignalSpy profit_replaced(Form().LineSeries2, &QXYSeries::pointsReplaced);
    QSignalSpy zero_replaced(Form().LineSeries1, &QXYSeries::pointsReplaced);

    // The chart must stay exactly as captured above and neither series may receive a replace
    // signal.
    Retype(Field(c.field), c.text);

    EXPECT_EQ(TakeBoxes(), c.boxes) << testing::PrintToString(c);
    EXPECT_EQ(Chart(), before) << testing::PrintToString(c);
    EXPECT_EQ(profit_replaced.count(), 0) << testing::PrintToString(c);
    EXPECT_EQ(zero_replaced.count(), 0) << testing::PrintToString(c);
}

// A zero passes the field's own validation without a box yet must still stop the redraw; a
// negative value is refused at its '-' keystroke, which raises the single box listed.
INSTANTIATE_TEST_SUITE_P(
    EntryTest, PayoffChartStopTest,
    testing::Values(StopCase{"life", "0", {}}, StopCase{"life", "-5", {ErrorBox("'-' is not a valid integer value.")}},
                    StopCase{"security price", "0", {}},
                    StopCase{"security price", "-1", {ErrorBox("'-' is not a valid floating point value.")}},
                    StopCase{"strike", "0", {}},
                    StopCase{"strike", "-100", {ErrorBox("'-' is not a valid floating point value.")}}));

} // namespace

namespace {

// The axes are the layout's to give; a chart without them is reported, not followed into.
TEST_F(PayoffChartTest, AChartWithoutItsAxesReportsTheFault)
{
    // Removes the chart's TAxisLabels child directly under it, so the next redraw finds no axes to
    // scale.
    delete Form().Chart3->chart()->findChild<calculator::TAxisLabels *>(QString(), Qt::FindDirectChildrenOnly);
    EnterInputs(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"));

    // Typing the volatility starts price mode and then the chart; the price is expected to be
    // written before the chart reports its missing axes.
    Type(Form().EditVol, QStringLiteral("2"));

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(QStringLiteral("The chart has no axes to scale."))});
    EXPECT_EQ(Form().EditOptPrice->text(), "0.3761") << "price mode ran before the chart";
}

} // namespace
