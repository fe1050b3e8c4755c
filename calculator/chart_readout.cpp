// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/chart_readout.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/main_form.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/handler_guard.h"
#include "platform/line_series.h"

#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using calculator::NumberText;
using calculator::RoundedForDisplay;
using calculator::RoundToDigit;
using calculator::TPayoffLeg;

namespace {

// The step of the prices a pointer can name: the price width of one pixel
// rounded up to 1, 2 or 5 times a power of ten. No digit finer than a pixel
// shows, and every multiple of the step is what the pixel nearest to it reads.
struct PriceStep {
    int power;  // of ten
    int units;  // 1, 2 or 5 of them

    explicit PriceStep(double pixel)
    {
        power = static_cast<int>(std::floor(std::log10(pixel)));
        const double steps = pixel / std::pow(10.0, power);
        units = steps <= 1 ? 1 : steps <= 2 ? 2 : steps <= 5 ? 5 : 10;
        if (units == 10) {
            units = 1;
            ++power;
        }
    }

    int Decimals() const { return -power; }
};

double PointedPrice(double x, double pixel)
{
    const PriceStep step(pixel);
    switch (step.units) {
    case 1:
        return RoundToDigit(x, step.power);
    case 2:
        return 2 * RoundToDigit(x / 2, step.power);
    default:
        return RoundToDigit(2 * x, step.power + 1) / 2;
    }
}

// The line through the points (ascending x) at x, its end segments continued
// for a price that the rounding put just beyond an end.
double LineAt(const QList<QPointF> &line, double x)
{
    qsizetype i = 1;
    while (i + 1 < line.size() && line[i].x() <= x)
        ++i;
    const QPointF &a = line[i - 1];
    const QPointF &b = line[i];
    if (b.x() == a.x())
        return b.y();
    return a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y());
}

const TPayoffLeg *BoughtLeg(const TMainForm &form)
{
    for (const auto &leg : form.Legs())
        if (leg->IsLong)
            return leg.get();
    return nullptr;
}

// Qt asks for a tooltip once the pointer has rested; the view's own answer
// (its items' tooltips, of which the chart has none) would hide ours.
class ReadoutFilter : public QObject {
public:
    explicit ReadoutFilter(TMainForm &form) : QObject(form.Chart3->viewport()), form_(form)
    {
        form.Chart3->viewport()->installEventFilter(this);
        // Queued: the axes take their new ranges after the line, within the same redraw.
        connect(form.LineSeries2, &QXYSeries::pointsReplaced, this, platform::Guarded([this] { Refresh(); }),
                Qt::QueuedConnection);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        at_ = help->pos();
        if (!Show())
            event->ignore();
        return true;
    }

private:
    // True when a read-out shows.
    bool Show()
    {
        shown_ = calculator::ChartReadout(form_, at_);
        if (shown_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(form_.Chart3->viewport()->mapToGlobal(at_), shown_, form_.Chart3->viewport());
        return !shown_.isEmpty();
    }

    // A read-out still showing would tell the profit or loss of a line no longer drawn.
    void Refresh()
    {
        if (!shown_.isEmpty() && QToolTip::isVisible() && QToolTip::text() == shown_)
            Show();
    }

    TMainForm &form_;
    QPoint at_;
    QString shown_;
};

} // namespace

namespace calculator {

QString ChartReadout(const TMainForm &form, const QPoint &viewportPos)
{
    const QList<QPointF> line = form.LineSeries2->points();
    const TPayoffLeg *option = BoughtLeg(form);
    if (line.size() < 2 || !option)
        return {};
    QChart *chart = form.Chart3->chart();
    const QPointF at = chart->mapFromScene(form.Chart3->mapToScene(viewportPos));
    if (!chart->plotArea().contains(at))
        return {};

    // Auxiliary arithmetic: it must leave no fault behind for the next computation.
    const unsigned faults = platform::PendingFaults();
    QString text;
    const double x = chart->mapToValue(at, form.LineSeries2).x();
    const double pixel = std::abs(chart->mapToValue(at + QPointF(1, 0), form.LineSeries2).x() - x);
    if (pixel > 0 && std::isfinite(pixel)) {
        // Nothing may be thrown through Qt's event delivery: a figure the
        // conversions refuse leaves the pointer without a read-out.
        try {
            const double price = PointedPrice(x, pixel);
            const double pl = RoundedForDisplay(LineAt(line, price), 2);
            const double break_even = option->IsCall ? option->Strike + option->Premium
                                                     : option->Strike - option->Premium;
            const QString outcome =
                pl < 0 ? QStringLiteral("\nLoss ") + NumberText(-pl) : QStringLiteral("\nProfit ") + NumberText(pl);
            text = QStringLiteral("Security price ") + NumberText(price) + outcome + QStringLiteral("\nBreak-even ") +
                   BreakEvenText(break_even, pixel);
        } catch (const platform::Exception &) {
            text.clear();
        }
    }
    platform::RestoreFaults(faults);
    return text;
}

QString BreakEvenText(double break_even, double pixel)
{
    int decimals = PriceStep(pixel).Decimals();
    if (break_even != 0)
        decimals = std::max(decimals, 3 - static_cast<int>(std::floor(std::log10(std::abs(break_even)))));
    return NumberText(RoundedForDisplay(break_even, decimals));
}

void AddChartReadout(TMainForm &form)
{
    new ReadoutFilter(form);
}

} // namespace calculator
