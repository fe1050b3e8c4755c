// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/payoff_description.h"

#include "calculator/conversions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One payoff line as DrawPayoff would draw it, and the sentence DescribePayoff is expected to give
// for it.
struct DescriptionCase {
    const char *what;
    QList<QPointF> points;
    const char *expected;
};

// Prints the case's label and its points so a failing case can be told apart in gtest's output.
void PrintTo(const DescriptionCase &c, std::ostream *os)
{
    *os << c.what << ": points";
    for (const QPointF &p : c.points)
        *os << " (" << p.x() << ", " << p.y() << ")";
}

class PayoffDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(PayoffDescriptionTest, SaysTheLineInWords)
{
    // Compared as std::string so gtest prints both sentences in full. The cases set the rounding
    // rules: amounts to the cent and prices to four places, so -500.004 and -499.996 both read as
    // 500 and join into one stretch, and anything under a cent reads as break-even.
    EXPECT_EQ(calculator::DescribePayoff(GetParam().points).toStdString(), std::string(GetParam().expected));
}

// The point lists are those DrawPayoff draws: the two outer prices, the
// security price and both strikes, in ascending x, repeats included.
INSTANTIATE_TEST_SUITE_P(
    Lines, PayoffDescriptionTest,
    testing::Values(
        DescriptionCase{"call at the money",
                        {{50, -500}, {100, -500}, {100, -500}, {100, -500}, {150, 4500}},
                        "Loss of 500 up to 100, profit of 4500 at 150"},
        DescriptionCase{"put at the money",
                        {{50, 4500}, {100, -500}, {100, -500}, {100, -500}, {150, -500}},
                        "Profit of 4500 at 50, loss of 500 from 100"},
        DescriptionCase{"call in the money: the security price sits on the rising stretch",
                        {{20, -453.21}, {100, -453.21}, {120, 1546.79}, {180, 7546.79}},
                        "Loss of 453.21 up to 100, profit of 1546.79 at 120, profit of 7546.79 at 180"},
        DescriptionCase{"free option: the flat stretch is break-even",
                        {{50, 0}, {100, 0}, {150, 5000}},
                        "Break-even up to 100, profit of 5000 at 150"},
        DescriptionCase{"a zero crossing point and a negative zero",
                        {{0, -100}, {10, -0.0}, {20, 100}},
                        "Loss of 100 at 0, break-even at 10, profit of 100 at 20"},
        DescriptionCase{"flat in the middle only", {{0, 300}, {10, -200}, {20, -200}, {30, 400}},
                        "Profit of 300 at 0, loss of 200 from 10 to 20, profit of 400 at 30"},
        DescriptionCase{"flat all along", {{0, -250}, {5, -250}, {10, -250}}, "Loss of 250 from 0 to 10"},
        DescriptionCase{"one point", {{100, -500}}, "Loss of 500 at 100"},
        DescriptionCase{"no points", {}, ""},
        DescriptionCase{"raw doubles: amounts to the cent, prices to four places",
                        {{61.7283945617, -223.68108766}, {123.4567891234, -223.68108766}, {185.1851836851, 5949.15836851}},
                        "Loss of 223.68 up to 123.4568, profit of 5949.16 at 185.1852"},
        DescriptionCase{"less than a cent is break-even, and amounts that read alike are one stretch",
                        {{0.00012, -0.004}, {0.00016, 0.0049}, {0.00024, 0.016}},
                        "Break-even up to 0.0002, profit of 0.02 at 0.0002"},
        DescriptionCase{"a stretch whose ends read as one price is said at that price",
                        {{0, 100}, {0.00011, 0.001}, {0.00012, -0.002}, {1, 50}},
                        "Profit of 100 at 0, break-even at 0.0001, profit of 50 at 1"},
        DescriptionCase{"amounts a hair apart on either side of a cent",
                        {{10, -500.004}, {20, -499.996}, {30, 250}},
                        "Loss of 500 up to 20, profit of 250 at 30"},
        DescriptionCase{"beyond 15 digits nothing is left to round",
                        {{5e14, -12345678901234.567}, {1.5e15, 98765432109876543.0}},
                        "Loss of 12345678901234.6 at 500000000000000, profit of 9.87654321098765E16 at 1.5E15"}));

// The screen reader hears the separator the fields use.
TEST(PayoffDescription, SaysTheFieldsDecimalSeparator)
{
    // The comma is set just for this call and restored before the check, so a failing expectation
    // cannot leave the comma in place for the tests that follow.
    calculator::SetDecimalSeparator(',');
    // The amounts read to the cent, 223.681 as 223,68; the price to four places, 123.45678 as
    // 123,4568; and 5949.5 keeps its one decimal with no padding zero.
    const QString said = calculator::DescribePayoff({{61.5, -223.681}, {123.45678, -223.681}, {185.25, 5949.5}});
    calculator::SetDecimalSeparator('.');
    EXPECT_EQ(said.toStdString(), "Loss of 223,68 up to 123,4568, profit of 5949,5 at 185,25");
}

} // namespace
