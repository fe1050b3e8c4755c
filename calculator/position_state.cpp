// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_state.h"

#include "calculator/conversions.h"
#include "platform/exceptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace calculator {

namespace {

// Plain digits for numbers the fields usually hold; an exponent beyond.
constexpr int kPlainLow = -6;
// Exponents from -6 to 15 are written in plain digits: 1e15 gives "1000000000000000", while 1e16
// gives "1E16".
constexpr int kPlainHigh = 15;

const char *FieldName(TMarketField field)
{
    switch (field) {
    case TMarketField::SecurityPrice:
        return "Security price";
    case TMarketField::Rate:
        return "Rate";
    case TMarketField::Volatility:
        return "Volatility";
    case TMarketField::Dividend:
        return "Dividend";
    }
    // Reached only for a value outside the four enumerated fields, which then gets an empty name.
    return "";
}

} // namespace

QString DecimalText(double value, int shift)
{
    // Infinity and NaN have no digits to move, so they get FormatReal's text.
    if (!std::isfinite(value))
        return QString::fromStdString(FormatReal(value));
    // Returned early because of the shift: without it, DecimalText(0, 2) would pad the single
    // digit to "000".
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(std::begin(buffer), std::end(buffer), std::abs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // d.ddddde±xx: the significant digits and the power of ten of the first.
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    // Drops the point after the first digit: "7.5" becomes "75".
    if (digits.size() > 1)
        digits.erase(1, 1);
    // Tracing DecimalText(0.07, 2): "7e-02" gives digits "7" and exponent -2 + 2 = 0, and the
    // whole-number branch yields "7".
    const int exponent = std::atoi(scientific.c_str() + e + 1) + shift;
    const char separator = DecimalSeparator();

    std::string text = value < 0 ? "-" : "";
    // Far from 1, the exponent form is used with the window's separator: 1.25e20 becomes "1.25E20"
    // (or "1,25E20").
    if (exponent < kPlainLow || exponent > kPlainHigh) {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += separator + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        text += '0';
        text += separator;
        text += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        text += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + separator +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return QString::fromStdString(text);
}

TStrategyState StateOf(const TPosition &position)
{
    TStrategyState state;
    state.SecurityPrice = DecimalText(position.Market.SecurityPrice);
    // The file holds fractions a year and the window shows percent, so 0.05 shows as "5".
    state.Rate = DecimalText(position.Market.Rate, 2);
    state.Volatility = DecimalText(position.Market.Volatility, 2);
    state.Dividend = DecimalText(position.Market.Dividend);
    state.DividendDate = position.Market.DividendDate;
    state.CalculationDate = position.Market.CalculationDate;
    state.Legs = position.Legs;
    return state;
}

TPosition PositionOf(const TStrategyState &state, const QString &note, const TOpenedMarket *opened)
{
    TPosition position;
    // The field named in the error is the one MarketOf leaves in `bad` before it throws.
    TMarketField bad{};
    try {
        position.Market = MarketOf(state, &bad);
    } catch (const platform::Exception &error) {
        // The field's name prefixes the message, as in "Rate: " followed by the conversion's own
        // text.
        throw platform::EConvertError(std::string(FieldName(bad)) + ": " + error.what());
    }
    if (opened) {
        // Texts are compared rather than numbers, so an untouched field keeps the file's exact
        // double.
        const auto keep = [](const QString &text, const QString &openedText, double &value, double openedValue) {
            if (text == openedText)
                value = openedValue;
        };
        keep(state.SecurityPrice, opened->State.SecurityPrice, position.Market.SecurityPrice,
             opened->Market.SecurityPrice);
        keep(state.Rate, opened->State.Rate, position.Market.Rate, opened->Market.Rate);
        keep(state.Volatility, opened->State.Volatility, position.Market.Volatility, opened->Market.Volatility);
        keep(state.Dividend, opened->State.Dividend, position.Market.Dividend, opened->Market.Dividend);
    }
    position.Legs = state.Legs;
    position.Note = note;
    return position;
}

} // namespace calculator
