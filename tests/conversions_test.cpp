// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/conversions.h"

#include "platform/exceptions.h"
#include "platform/fp_faults.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <typeinfo>

namespace {

using calculator::FormatReal;
using calculator::ParseReal;
using calculator::ParseWhole;
using calculator::RoundToDigit;
using calculator::ScaledParameter;

// Quiet NaN and infinity in extended precision, used for the cases RoundToDigit must reject and
// that FormatReal writes as NAN and INF.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The factor RoundToDigit uses for four decimals: 1/10^4 stored as a double.
const long double kTenThousandth = static_cast<double>(1 / 10000.0L);

// PrintToString quotes the text and escapes control bytes and NULs, so a failing case such as
// "1\0" or "\t1" stays readable in the message.
std::string Shown(const std::string &text)
{
    return testing::PrintToString(text);
}

// The exact exception type and message, nothing derived or merely similar.
template <typename Expected, typename Action>
testing::AssertionResult Raises(Action action, const std::string &message)
{
    try {
        action();
    } catch (const std::exception &e) {
        // typeid on a reference to a polymorphic object gives its dynamic type, so an exception of
        // a class derived from Expected fails here instead of passing as a match.
        if (typeid(e) != typeid(Expected))
            return testing::AssertionFailure() << "raised " << typeid(e).name() << " \"" << e.what() << "\"";
        // what() is a C string: a NUL in the text ends the message there.
        if (e.what() != std::string(message.c_str()))
            return testing::AssertionFailure() << "message \"" << e.what() << "\", expected \"" << message << "\"";
        return testing::AssertionSuccess();
    }
    // Reached only when the action returns normally; an exception not derived from std::exception
    // is not caught and leaves the test.
    return testing::AssertionFailure() << "no exception";
}

// Expected ParseReal message, with the offending text quoted exactly as given, spaces included.
std::string NotReal(const std::string &text)
{
    return "'" + text + "' is not a valid floating point value";
}

std::string NotWhole(const std::string &text)
{
    return "'" + text + "' is not a valid integer value";
}

// The decimal separator is process-wide calculator state; TearDown puts '.' back, so later tests
// that assume the point are not affected by these.
class CommaSeparator : public testing::Test {
protected:
    void SetUp() override { calculator::SetDecimalSeparator(','); }
    void TearDown() override { calculator::SetDecimalSeparator('.'); }
};

struct RealCase {
    std::string text;
    long double value;
};

// EXPECT_EQ treats 0 and -0 as equal, so the sign bit is compared on its own; that is what tells
// "-." (negative zero) from "." (zero). An exception becomes a failure for that text only, so the
// loop goes on with the remaining cases.
void ExpectParses(const RealCase &c)
{
    try {
        const long double value = ParseReal(c.text);
        EXPECT_EQ(value, c.value) << "text " << Shown(c.text);
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "text " << Shown(c.text);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "text " << Shown(c.text) << " raised \"" << e.what() << "\"";
    }
}

TEST(ParseReal, ReadsTheGrammarAtExtendedPrecision)
{
    // Accepted forms include leading zeros, a bare separator, an empty exponent ("1e" gives 1) and
    // spaces at either end. "1e-4999" underflows to zero and is taken, while values up to 5e4931
    // stay finite in long double.
    const RealCase cases[] = {
        {"2.5", 2.5L},
        {"0.1", 0.1L},
        {"3", 3},
        {"-0.25", -0.25L},
        {"+7", 7},
        {"00012", 12},
        {"5.", 5},
        {".5", 0.5L},
        {".", 0},
        {"+.", 0},
        {"-.", -0.0L},
        {"   12", 12},
        {"12   ", 12},
        {"  -3.25e2  ", -325},
        {"1.5E3", 1500},
        {"1.5e+3", 1500},
        {"15e-1", 1.5L},
        {"1e", 1},
        {"1e+", 1},
        {"1E-", 1},
        {".e5", 0},
        {"1e0000000000003", 1000},
        {"1e499", 1e499L},
        {"1e500", 1e500L},
        {"1e0500", 1e500L},
        {"1e-500", 1e-500L},
        {"5e4931", 5e4931L},
        {"1e4000", 1e4000L},
        {"1e400", 1e400L},
        {"1e-4999", 0},
        {"12345678901234567890123", 12345678901234567890123.0L},
    };
    for (const RealCase &c : cases)
        ExpectParses(c);
}

TEST(ParseReal, RejectsTextsOutsideTheGrammarOrRange)
{
    // Only spaces are trimmed. Rejected here are tabs, newlines, other Unicode spaces and digits,
    // exponents of 5000 in either direction, hexadecimal, named infinities and NaN, group
    // separators, and a comma while the point is the separator.
    const std::string cases[] = {
        "", " ", "   ", "-", "+", "e5", "E", "-e1",
        "1e5000", "1e-5000", "1e5001", "1e05000", "1e4999", "1e9999",
        std::string(5000, '9'),
        "1.5e3x", "x1", "1 5", "1 e5", "1e 5", "- 1", "1 .5",
        "1..5", "1.5.", "..", "1,5", "1.000,5", "++1", "+-1", "1e++5", "1e5.5", "1e5e5",
        "0x10", "$1", "inf", "nan", "INF", "1_000", "1'000",
        "\t1", "1\t", "1\n", "\n", std::string("1\0", 2), std::string("\0", 1),
        "\xEF\xBC\x91",   // fullwidth digit one
        "1\xC2\xA0",      // no-break space
        "\xC2\xBD",       // one half
        "1\xE2\x80\xAF",  // narrow no-break space
        "\xFF",
    };
    for (const std::string &text : cases)
        EXPECT_TRUE(Raises<platform::EConvertError>([&] { ParseReal(text); }, NotReal(text))) << "text " << Shown(text);
}

TEST(ParseReal, AnOverflowingTextLeavesNoFaultBehind)
{
    // Clears any fault flag left by earlier tests, so the final check sees only what these three
    // parses leave.
    platform::ClearStaleFaults();
    EXPECT_THROW(ParseReal("1" + std::string(6000, '0')), platform::EConvertError);
    EXPECT_THROW(ParseReal("1e4999"), platform::EConvertError);
    EXPECT_NO_THROW(ParseReal("1e-4999"));
    // Neither rejecting an overflowing text nor reading one that underflows to zero may leave a
    // pending floating-point fault to surface at a later, unrelated operation.
    EXPECT_NO_THROW(platform::RaisePendingFault());
}

TEST_F(CommaSeparator, ReadsAndWritesTheComma)
{
    // With ',' set, the comma is the only separator read: "-,5e1" is -0.5 × 10 = -5.
    const RealCase accepted[] = {
        {"2,5", 2.5L}, {",", 0}, {"-,5e1", -5}, {"1,5E3", 1500}, {" 3, ", 3}, {"7", 7},
    };
    for (const RealCase &c : accepted)
        ExpectParses(c);

    // The point, repeated commas and any digit grouping are all rejected once the comma is the
    // separator.
    const std::string rejected[] = {"2.5", ".", "1.000,5", "1,000,5", "1 000,5", "2,5.", ",,"};
    for (const std::string &text : rejected)
        EXPECT_TRUE(Raises<platform::EConvertError>([&] { ParseReal(text); }, NotReal(text))) << "text " << Shown(text);

    // Writing follows the same setting, including the mantissa of the exponent form.
    EXPECT_EQ(FormatReal(2.5L), "2,5");
    EXPECT_EQ(FormatReal(-0.25L), "-0,25");
    EXPECT_EQ(FormatReal(1.5e20L), "1,5E20");
    EXPECT_EQ(FormatReal(-2.5e-7L), "-2,5E-7");
    EXPECT_EQ(FormatReal(1234567.0L), "1234567");
}

// Qt sets LC_NUMERIC from the environment; the conversions must not follow it.
// The build generates the comma locale for the tests (tests/CMakeLists.txt).
TEST(Conversions, IgnoreTheProcessNumericLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Points the C library at the locale the build generated, so the test does not depend on
    // locales installed on the machine.
    setenv("LOCPATH", VARIGON_TEST_LOCPATH, 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, VARIGON_COMMA_LOCALE), nullptr)
        << VARIGON_COMMA_LOCALE << " is not in " << VARIGON_TEST_LOCPATH;
    // Read while the comma locale is active, to prove below that the switch really took effect.
    const char comma = *std::localeconv()->decimal_point;
    const long double parsed = ParseReal("2.5");
    const std::string written = FormatReal(1.25L);
    // Restored before the expectations, so the remaining tests run in the previous locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // Without this check, a locale that still used the point would let the next two expectations
    // pass without testing anything.
    EXPECT_EQ(comma, ',') << "the process locale is not the one the test means";
    EXPECT_EQ(parsed, 2.5L);
    EXPECT_EQ(written, "1.25");
}

struct WholeCase {
    std::string text;
    std::int32_t value;
};

TEST(ParseWhole, ReadsDecimalAndHexadecimal)
{
    // Decimal allows a sign, leading spaces and any number of leading zeros. Hexadecimal takes a
    // $, x, X, 0x or 0X prefix and up to eight digits read as a 32-bit pattern, so $FFFFFFFF is -1
    // and 0X80000000 is the most negative value. -2147483647 - 1 is written that way because the
    // literal 2147483648 does not fit an int.
    const WholeCase cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"  42", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"000000000000002147483647", 2147483647},
        {"$FF", 255},
        {"xff", 255},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"  $10", 16},
        {"$aBcD", 0xABCD},
        {"0x0", 0},
        {"$00000001", 1},
        {"0x7FFFFFFF", 2147483647},
        {"0X80000000", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"xFFFFFFFE", -2},
    };
    for (const WholeCase &c : cases) {
        try {
            EXPECT_EQ(ParseWhole(c.text), c.value) << "text " << Shown(c.text);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "text " << Shown(c.text) << " raised \"" << e.what() << "\"";
        }
    }
}

TEST(ParseWhole, RejectsOtherTextsAndValuesBeyond32Bits)
{
    // Rejected here are trailing spaces, signs before a hexadecimal prefix and decimal values
    // outside the 32-bit range. Nine hexadecimal digits fail even when the extra one is a leading
    // zero, unlike decimal.
    const std::string cases[] = {
        "", " ", "+", "-", "- 1", "--1", "1 ", " 1 ", "1.0", "1.", "1e3", "1,000", "\t1",
        "2147483648", "-2147483649", "99999999999999999999", "4294967295",
        "-0x10", "+$10", "-$1", "+x1", "$", "0x", "x", "X", "$ 1", "0x 1", "00x1", "0$1", "1x",
        "$100000000", "$000000001", "0x123456789", "0x1G", "$-1", "$+1", "\xEF\xBC\x91",
        std::string("1\0", 2),
    };
    for (const std::string &text : cases)
        EXPECT_TRUE(Raises<platform::EConvertError>([&] { ParseWhole(text); }, NotWhole(text)))
            << "text " << Shown(text);
}

struct RoundCase {
    long double x;
    int d;
    long double expected; // n x f, stored as a double by the comparison
};

TEST(RoundToDigit, RoundsToAMultipleOfThePowerWithTiesToEven)
{
    // The quotient x / 10^d is rounded half to even: 25 at d 1 gives 2.5, so 2 and 20; 10.45047 at
    // d -4 gives 104504.7, so 104505. 0x1p63L - 1 is exact in long double but has no double, so
    // the stored result is 2^63. 9.2e14 at d -4 gives 9.2e18, just under 2^63 (about 9.22e18).
    const RoundCase cases[] = {
        {12.5L, 0, 12},
        {13.5L, 0, 14},
        {-12.5L, 0, -12},
        {-13.5L, 0, -14},
        {0.5L, 0, 0},
        {1.5L, 0, 2},
        {2.4999999L, 0, 2},
        {-0.4L, 0, 0},
        {2.5L * kTenThousandth, -4, 2 * kTenThousandth},
        {3.5L * kTenThousandth, -4, 4 * kTenThousandth},
        {-2.5L * kTenThousandth, -4, -2 * kTenThousandth},
        {1.23456L, -4, 12346 * kTenThousandth},
        {0.12345678L, -4, 1235 * kTenThousandth},
        {10.45047L, -4, 104505 * kTenThousandth},
        {25, 1, 20},
        {35, 1, 40},
        {1234.5L, 2, 1200},
        {0x1p63L - 1, 0, 0x1p63},
        {-(0x1p63L - 1), 0, -0x1p63},
        {9.2e14L, -4, 9200000000000000000 * kTenThousandth},
        {1e300L, 300, 1e300},
    };
    for (const RoundCase &c : cases) {
        try {
            // The result is compared with the expectation cast to double, since the result holds a
            // double's precision.
            EXPECT_EQ(RoundToDigit(c.x, c.d), static_cast<double>(c.expected))
                << "x " << static_cast<double>(c.x) << ", d " << c.d;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "x " << static_cast<double>(c.x) << ", d " << c.d << " raised \"" << e.what() << "\"";
        }
    }
}

TEST(RoundToDigit, QuotientsFrom2To63AndNaNsAreInvalid)
{
    // Quotients at or beyond 2^63 in magnitude (9.3e14 at d -4 gives 9.3e18) and NaN or infinite
    // input all raise EInvalidOp with the same fixed message.
    const RoundCase cases[] = {
        {0x1p63L, 0, 0}, {-0x1p63L, 0, 0}, {9.3e14L, -4, 0}, {-9.3e14L, -4, 0}, {1e400L, 0, 0},
        {kNaN, 0, 0},    {kInf, 0, 0},     {-kInf, -4, 0},
    };
    for (const RoundCase &c : cases) {
        EXPECT_TRUE(Raises<platform::EInvalidOp>([&] { RoundToDigit(c.x, c.d); }, "Invalid floating point operation"))
            << "x " << static_cast<double>(c.x) << ", d " << c.d;
    }
}

TEST(RoundToDigit, AProductBeyondTheDoubleRangeOverflows)
{
    // Here the power 10^309 is already past the largest double, about 1.8e308.
    EXPECT_TRUE(Raises<platform::EOverflow>([] { RoundToDigit(1e300L, 309); }, "Floating point overflow"));
    // Here the quotient 1e18 is below 2^63 and valid; only the product 1e18 × 10^308 leaves the
    // double range.
    EXPECT_TRUE(Raises<platform::EOverflow>([] { RoundToDigit(1e326L, 308); }, "Floating point overflow"));
}

struct FormatCase {
    long double x;
    std::string text;
};

TEST(FormatReal, WritesFifteenSignificantDigitsInTheGeneralFormat)
{
    // Output has fifteen significant digits with trailing zeros dropped. The exponent form
    // (capital E, no plus sign or padding) is used below 0.0001 and from 1e15, judged after
    // rounding: 0.00009999999999999999 rounds to 0.0001 and stays fixed, while 999999999999999.5
    // rounds up to 1E15. Negative zero is written without a sign.
    const FormatCase cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {3, "3"},
        {2.5L, "2.5"},
        {-0.25L, "-0.25"},
        {100, "100"},
        {0.1L, "0.1"},
        {1.0L / 3, "0.333333333333333"},
        {-2.0L / 3, "-0.666666666666667"},
        {-1234.5678L, "-1234.5678"},
        {0.0001L, "0.0001"},
        {-0.0001L, "-0.0001"},
        {0.00009999999999999999L, "0.0001"},
        {-0.00009999999999999999L, "-0.0001"},
        {0.0000999999999999L, "9.99999999999E-5"},
        {0.00012345678901234567L, "0.000123456789012346"},
        {0.00001L, "1E-5"},
        {-2.5e-7L, "-2.5E-7"},
        {999999999999999.4L, "999999999999999"},
        {-999999999999999.4L, "-999999999999999"},
        {999999999999999.5L, "1E15"},
        {1e14L, "100000000000000"},
        {1e15L, "1E15"},
        {-1e15L, "-1E15"},
        {1.5e20L, "1.5E20"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {1e-300L, "1E-300"},
        {1e4000L, "1E4000"},
        {LDBL_MAX, "1.18973149535723E4932"},
        {LDBL_TRUE_MIN, "3.64519953188247E-4951"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatReal(c.x), c.text) << "x " << static_cast<double>(c.x);
}

TEST(FormatReal, ShowsRoundedResultsWithoutTrailingZeros)
{
    struct DisplayCase {
        long double x;
        int d;
        std::string text;
    };
    // 0.1 + 0.2 is not exactly 0.3 but rounds to 3000 ten-thousandths; 2.00004999 gives
    // 20000.4999, hence 20000 and "2".
    const DisplayCase cases[] = {
        {1.23456L, -4, "1.2346"}, {0.1L + 0.2L, -4, "0.3"}, {2.00004999L, -4, "2"},
        {12.5L, 0, "12"},         {-7.25L, -4, "-7.25"},
    };
    for (const DisplayCase &c : cases)
        EXPECT_EQ(FormatReal(RoundToDigit(c.x, c.d)), c.text) << "x " << static_cast<double>(c.x) << ", d " << c.d;
}

TEST(ScaledParameter, FormsTheProductAtExtendedPrecisionAndStoresItAsADouble)
{
    // The product is formed in long double and only then stored as a double, which is what the
    // expected values reproduce.
    EXPECT_EQ(ScaledParameter(ParseReal("3"), calculator::kPercent), static_cast<double>(3 * 0.01L));
    EXPECT_EQ(ScaledParameter(ParseReal("30"), calculator::kYearsPerDay), static_cast<double>(30 / 360.0L));
    // An underflow to zero in the double is accepted without any exception.
    EXPECT_EQ(ScaledParameter(ParseReal("1e-400"), calculator::kPercent), 0.0);

    const long double huge = ParseReal("1e400");
    // 1e400 × 0.01 is 1e398, finite in long double but past the largest double.
    EXPECT_TRUE(
        Raises<platform::EOverflow>([&] { ScaledParameter(huge, calculator::kPercent); }, "Floating point overflow"));
    // LDBL_MAX × 2 already overflows the long double itself.
    EXPECT_TRUE(Raises<platform::EOverflow>([] { ScaledParameter(LDBL_MAX, 2); }, "Floating point overflow"));
}

} // namespace
