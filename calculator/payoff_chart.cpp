// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"

#include "calculator/axis_labels.h"
#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/over_time_model.h"
#include "calculator/payoff_description.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/line_series.h"
#include "pricing/black_scholes.h"

#include <QChartView>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using calculator::CompareLegs;
using calculator::LegProfit;
using calculator::ParameterOf;
using calculator::PositiveReal;
using calculator::PositiveWhole;
using calculator::TPayoffLeg;
using platform::TLineSeries;

namespace {

// Only direct children of the chart are searched. When there is no TAxisLabels,
// platform::Exception is thrown, so callers never get a null reference.
calculator::TAxisLabels &AxesOf(QChartView &chart)
{
    auto *axes = chart.chart()->findChild<calculator::TAxisLabels *>(QString(), Qt::FindDirectChildrenOnly);
    if (!axes)
        throw platform::Exception("The chart has no axes to scale");
    return *axes;
}

// The bottom axis spans the zero line, which covers every price the chart shows.
void SpanBottomAxis(QChartView &chart, TLineSeries &zero_line)
{
    AxesOf(chart).SetBottomRange(zero_line.MinXValue(), zero_line.MaxXValue());
}

} // namespace

// Nothing is redrawn when the life is not a positive whole number or when S or K is not a positive
// real. The option price is not validated here.
void TMainForm::DrawPayoff()
{
    if (!PositiveWhole(EditLife) || !PositiveReal(EditSecurityPrice) || !PositiveReal(EditStrike))
        return;

    double S = ParameterOf(EditSecurityPrice);
    double K = ParameterOf(EditStrike);
    const double P = ParameterOf(EditOptPrice);
    const bool is_call = RadioButtonCall->isChecked();

    platform::ClearStaleFaults();
    platform::FenceInputs(S, K);
    // The second strike sits beyond the first: for a call with S 100 and K 110, R is 1.5 * 110 =
    // 165. For a put with S 100 and K 110, R is 0.5 * 100 = 50.
    const double R = is_call ? 1.5 * pricing::MaxOf(S, K) : 0.5 * pricing::MinOf(K, S);
    platform::FenceResults(R);
    platform::RaisePendingFault();

    {
        // Ended in reverse order: Qt gets the profit/loss line first, then the zero line.
        const TLineSeries::Batch zero_update(*LineSeries1);
        const TLineSeries::Batch profit_update(*LineSeries2);

        // The old legs and both series are emptied inside the batches, so the views see only the
        // finished lines.
        FLegs.clear();
        LineSeries2->Clear();
        LineSeries1->Clear();

        // Two legs are built: the bought option at K for premium P, and a sold option of the same
        // kind at R for no premium.
        FLeg = FLegs.emplace_back(std::make_unique<TPayoffLeg>()).get();
        FLeg->Strike = K;
        FLeg->Premium = P;
        FLeg->IsLong = true;
        FLeg->IsCall = is_call;
        FLeg = FLegs.emplace_back(std::make_unique<TPayoffLeg>()).get();
        FLeg->Strike = R;
        FLeg->Premium = 0;
        FLeg->IsLong = false;
        FLeg->IsCall = is_call;

        // Legs are ordered by ascending strike. Strikes that CompareLegs treats as equal keep
        // their order, so the bought leg stays first.
        std::stable_sort(FLegs.begin(), FLegs.end(),
                         [](const auto &a, const auto &b) { return CompareLegs(*a, *b) < 0; });

        // The points are appended in this order. For the call above (K 110, R 165, S 100), x runs
        // 55, 110, 100, 110 and then 165, and the first price is floored at 0.
        std::vector<double> prices{pricing::MaxOf(0, FLegs.front()->Strike - (R - K)), (K - R) + FLegs.back()->Strike,
                                   S};
        for (const auto &leg : FLegs)
            prices.push_back(leg->Strike);

        for (const double x : prices) {
            double pl = 0;
            for (const auto &leg : FLegs) {
                // FLeg is left pointing at the last leg of FLegs once the loop ends.
                FLeg = leg.get();
                pl += LegProfit(*FLeg, x);
            }
            // The per-share sum is scaled by 100 to one contract of 100 shares. At x 55 in the
            // call example, both options are worthless, so y is -100 * P.
            const double y = 100 * pl;
            platform::FenceResults(y);
            platform::RaisePendingFault();
            LineSeries2->AddXY(x, y);
            LineSeries1->AddXY(x, 0);
        }
    }

    // The left axis is symmetric around zero, so the zero line stays in the middle; its
    // half-height is the larger of the highest and lowest profit.
    const double V = pricing::MaxOf(std::abs(LineSeries2->MaxYValue()), std::abs(LineSeries2->MinYValue()));
    AxesOf(*Chart3).SetLeftRange(-V, V);
    SpanBottomAxis(*Chart3, *LineSeries1);
    Chart3->setAccessibleDescription(calculator::DescribePayoff(LineSeries2->points()));

    // The table gets the same x span as the profit line, so its prices cover what the chart shows.
    if (OverTime) {
        calculator::TOverTimeInputs situation;
        situation.call = is_call;
        situation.S = S;
        situation.K = K;
        situation.P = P;
        situation.priced = FPricedWith;
        situation.life = calculator::ParseWhole(calculator::TextOf(EditLife));
        situation.xMin = LineSeries2->MinXValue();
        situation.xMax = LineSeries2->MaxXValue();
        OverTime->Update(situation, FLegs, CalculationDate->date());
    }
    // This is recorded only when the whole drawing has run; the early return above skips it.
    FComputedFrom = ShownInputs();
}

// The legs are dropped, FLeg is nulled, and the zero line alone spans 0 to 10, which gives the
// bottom axis that range.
void TMainForm::SeedZeroLine()
{
    FLegs.clear();
    FLeg = nullptr;
    {
        const TLineSeries::Batch zero_update(*LineSeries1);
        LineSeries1->AddXY(0, 0);
        LineSeries1->AddXY(10, 0);
    }
    SpanBottomAxis(*Chart3, *LineSeries1);
}
