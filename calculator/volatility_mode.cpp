// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "pricing/implied_volatility.h"

#include <QLineEdit>
#include <QRadioButton>

using calculator::FormatReal;
using calculator::NumberText;
using calculator::kPercent;
using calculator::kYearsPerDay;
using calculator::ParameterOf;
using calculator::PositiveReal;
using calculator::PositiveWhole;
using calculator::RoundedForDisplay;
using calculator::RoundToDigit;
using calculator::ScaledParameter;
using calculator::WriteText;

namespace {

constexpr long double kPercentPerUnit = 100.0L;

// x to exactly two decimals, trailing zeros kept, with the user's separator.
QString TwoDecimals(double x)
{
    QString text = NumberText(RoundedForDisplay(x, 2));
    // E notation, INF and NAN have no places to fill.
    if (text.contains(u'E') || text.contains(u'N'))
        return text;
    const QChar separator = QChar::fromLatin1(calculator::DecimalSeparator());
    qsizetype point = text.indexOf(separator);
    if (point < 0) {
        point = text.size();
        text += separator;
    }
    return text.leftJustified(point + 3, u'0');
}

// The field shows the whole percentage, which price mode reads next; its
// tooltip keeps the solved figure to two decimals until price mode runs or the
// user edits the field. The solver's floor is a bound, not a figure.
QString SolvedVolatilityTip(double sigma, double percent)
{
    return (sigma == pricing::kVolFloor ? QStringLiteral("Implied volatility below ")
                                        : QStringLiteral("Implied volatility ")) +
           TwoDecimals(percent) + QStringLiteral(" %");
}

} // namespace

void TMainForm::CalculateVolatility()
{
    if (!PositiveWhole(EditLife) || !PositiveReal(EditSecurityPrice) || !PositiveReal(EditStrike) ||
        !PositiveReal(EditOptPrice))
        return;

    const double S = ParameterOf(EditSecurityPrice);
    const double K = ParameterOf(EditStrike);
    const double T = ParameterOf(EditLife, kYearsPerDay);
    const double P = ParameterOf(EditOptPrice);
    const double r = ParameterOf(EditRate, kPercent);
    const double D = ParameterOf(EditDividend);
    const bool call = RadioButtonCall->isChecked();

    // The solver's failure value -1e40 makes the rounding raise "Invalid floating point operation".
    const double sigma =
        call ? pricing::CallImpliedVolDiv(S, K, r, T, P, D) : pricing::PutImpliedVolDiv(S, K, r, T, P, D);
    const double percent = ScaledParameter(sigma, kPercentPerUnit);
    WriteText(EditVol, FormatReal(RoundToDigit(percent, 0)));
    FPricedWith = {r, sigma, D};
    EditVol->setToolTip(SolvedVolatilityTip(sigma, percent));

    ShowGreeks(call, S, K, r, sigma, T, D);
    AnnounceResults(EditVol);
}
