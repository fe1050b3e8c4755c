// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/field_tips.h"

#include <utility>

namespace calculator {

// Finds the tooltip by a linear scan of the table below: the first entry whose name equals
// objectName exactly, case included, gives the text, so "editlife" matches nothing.
QString FieldTip(const QString &objectName)
{
    // Built once, on the first call, as a function-local static. The units written here follow the
    // pricing conventions elsewhere: a 360-day year for life and theta, rates and volatility in %
    // a year, and vega per single volatility point.
    static const std::pair<const char *, const char *> tips[] = {
        {"CalculationDate", "Calculation date: the day the option is valued on. Changing it rewrites the life."},
        {"ExpirationDate", "Expiration date: the option's last day. Changing it rewrites the life."},
        {"EditLife", "Life in whole calendar days, from the calculation date to expiration; a year counts as "
                     "360 days. Typing it moves the expiration date."},
        {"RadioButtonCall", "Call: the right to buy the security at the strike."},
        {"RadioButtonPut", "Put: the right to sell the security at the strike."},
        {"EditDividend", "Cash dividend paid during the life, in currency units per share."},
        {"EditRate", "Risk-free interest rate in % a year, continuously compounded."},
        {"EditSecurityPrice", "Security price today, in currency units per share."},
        {"EditStrike", "Strike: the price the option buys or sells at, in currency units per share."},
        {"EditVol", "Volatility of the security price in % a year: typed to price the option, solved when "
                    "a market price is typed into Option Price."},
        {"EditOptPrice", "Option price in currency units per share: the model value, or a market price "
                         "typed here to solve for the volatility."},
        {"EditDelta", "Delta: the change of the option price for a rise of 1 in the security price."},
        {"EditGamma", "Gamma: the change of delta for a rise of 1 in the security price."},
        {"EditTheta", "Theta per day: the change of the option price as one day (1/360 of a year) passes, in "
                      "currency units per share."},
        {"EditVega", "Vega per volatility point: the change of the option price for a rise of 1 % a year in "
                     "the volatility, in currency units per share."},
    };
    // Fifteen entries, so each lookup makes at most fifteen comparisons; the tip is converted from
    // UTF-8 afresh on each hit.
    for (const auto &[name, tip] : tips)
        if (objectName == QLatin1String(name))
            return QString::fromUtf8(tip);
    // Any control not listed, such as a label or ButtonClose, gets an empty string, which means no
    // tooltip.
    return {};
}

} // namespace calculator
