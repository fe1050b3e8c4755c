// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/chart_readout.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/main_form.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/handler_guard.h"
#include "platform/line_series.h"
#include "platform/stale_marks.h"

#include <QChart>
#include <QFocusEvent>
#include <QGraphicsLineItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPen>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

using calculator::NumberText;
using calculator::RoundedForDisplay;
using calculator::RoundToDigit;
using calculator::TPayoffLeg;

namespace {

// The read-out's step for the price width of one pixel: that width rounded up
// to 1, 2 or 5 times a power of ten. No digit finer than a pixel shows, and
// every multiple of the step is what the pixel nearest to it reads.
class PriceStep {
public:
    explicit PriceStep(double pixel) : power_(static_cast<int>(std::floor(std::log10(pixel))))
    {
        const double steps = pixel / std::pow(10.0, power_);
        if (steps <= 1) {
            multiple_ = 1;
        } else if (steps <= 2) {
            multiple_ = 2;
        } else if (steps <= 5) {
            multiple_ = 5;
        } else {
            multiple_ = 1;
            ++power_;
        }
    }

    // The multiple of the step nearest to x.
    double Round(double x) const
    {
        switch (multiple_) {
        case 2:
            return 2 * RoundToDigit(x / 2, power_);
        case 5:
            return RoundToDigit(2 * x, power_ + 1) / 2;
        default:
            return RoundToDigit(x, power_);
        }
    }

    // The multiple `count` steps away from x, itself a multiple.
    double Beside(double x, int count) const { return Round(x + count * multiple_ * std::pow(10.0, power_)); }

    int Decimals() const { return -power_; }

private:
    int power_;
    int multiple_ = 1;
};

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

// Auxiliary arithmetic: it must leave no fault behind for the next
// computation, and nothing may be thrown through Qt's event delivery. A figure
// the conversions refuse gives an empty result.
template <typename Result, typename Compute>
Result Quietly(Compute compute)
{
    const unsigned faults = platform::PendingFaults();
    Result result{};
    try {
        result = compute();
    } catch (const platform::Exception &) {
        result = Result{};
    }
    platform::RestoreFaults(faults);
    return result;
}

// The read-out's three lines at a price; `pixel` is the price width of one pixel.
QString ReadoutLines(const QList<QPointF> &line, const TPayoffLeg &option, double price, double pixel)
{
    const double pl = RoundedForDisplay(LineAt(line, price), 2);
    const double break_even = option.IsCall ? option.Strike + option.Premium : option.Strike - option.Premium;
    const QString outcome =
        pl < 0 ? QStringLiteral("\nLoss ") + NumberText(-pl) : QStringLiteral("\nProfit ") + NumberText(pl);
    return QStringLiteral("Security price ") + NumberText(price) + outcome + QStringLiteral("\nBreak-even ") +
           calculator::BreakEvenText(break_even, pixel);
}

// The lines as one sentence: "Security price 125, profit 2199.85, break-even 103".
QString Spoken(const QString &lines)
{
    QStringList parts = lines.split(u'\n');
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            parts[i][0] = parts[i][0].toLower();
    return parts.join(QStringLiteral(", "));
}

// The price width of one pixel of the plot.
double PixelWidth(const TMainForm &form, const QPointF &at)
{
    QChart *chart = form.Chart3->chart();
    return std::abs(chart->mapToValue(at + QPointF(1, 0), form.LineSeries2).x() -
                    chart->mapToValue(at, form.LineSeries2).x());
}

bool Usable(double pixel)
{
    return pixel > 0 && std::isfinite(pixel);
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
        // A stale line's read-out says first why it is stale.
        shown_ = form_.Stale->TipWith(calculator::ChartReadout(form_, at_));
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

// The bottom axis as the keyboard walks it: its ends, the first and the last
// multiple of the read-out's step on it, and the step.
struct Walk {
    double min;
    double max;
    double first;
    double last;
    PriceStep step;

    double Clamp(double price) const { return std::clamp(price, first, last); }
};

std::optional<Walk> WalkOf(const TMainForm &form)
{
    QChart *chart = form.Chart3->chart();
    const auto *axis = qobject_cast<const QValueAxis *>(chart->axes(Qt::Horizontal).value(0));
    const QRectF plot = chart->plotArea();
    if (!axis || plot.width() < 1)
        return std::nullopt;
    const double pixel = PixelWidth(form, plot.topLeft());
    if (!Usable(pixel))
        return std::nullopt;
    const PriceStep step(pixel);
    double first = step.Round(axis->min());
    if (first < axis->min())
        first = step.Beside(first, 1);
    double last = step.Round(axis->max());
    if (last > axis->max())
        last = step.Beside(last, -1);
    return Walk{axis->min(), axis->max(), first, std::max(first, last), step};
}

// The read-out under a cursor that the keyboard moves along the bottom axis
// while the chart has the focus: a thin vertical line on the plot, the
// read-out's lines as the tooltip beside it, and the same words spoken.
class KeyboardReadout : public QObject {
public:
    explicit KeyboardReadout(TMainForm &form)
        : QObject(form.Chart3), form_(form), view_(form.Chart3), marker_(new QGraphicsLineItem(form.Chart3->chart()))
    {
        QPen pen(Qt::black, 1);
        pen.setCosmetic(true);
        marker_->setPen(pen);
        marker_->setZValue(100); // above the lines
        marker_->hide();
        form.Chart3->SetKeyboardMark(marker_);

        // A redraw replaces the points and may move the axes and the plot:
        // the cursor follows once all of it is done.
        follow_.setSingleShot(true);
        follow_.setInterval(0);
        connect(&follow_, &QTimer::timeout, this, [this] { Follow(); });
        const auto later = [this] {
            if (shown_)
                follow_.start();
        };
        QChart *chart = form.Chart3->chart();
        connect(form.LineSeries2, &QXYSeries::pointsReplaced, this, later);
        connect(chart, &QChart::plotAreaChanged, this, later);
        for (QAbstractAxis *axis : chart->axes())
            if (auto *values = qobject_cast<QValueAxis *>(axis))
                connect(values, &QValueAxis::rangeChanged, this, later);

        form.Chart3->installEventFilter(this);
    }

    // The window may be half destroyed when the view's last events arrive:
    // until a key walks the axis, only the view itself is touched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != view_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return Walks(*static_cast<QKeyEvent *>(event)) && Move(static_cast<QKeyEvent *>(event)->key());
        case QEvent::KeyRelease:
            // Qt's tooltip goes at any key's release; the cursor's comes back.
            if (shown_ && Walks(*static_cast<QKeyEvent *>(event)))
                ShowTip();
            return false;
        case QEvent::FocusOut:
            // The context menu opened from the chart keeps the cursor for its return.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                Hide();
            return false;
        default:
            return false;
        }
    }

private:
    static bool Walks(const QKeyEvent &key)
    {
        if (key.modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
        }
    }

    bool Readable() const { return form_.LineSeries2->points().size() >= 2 && BoughtLeg(form_); }

    // Where the first arrow key shows the cursor: where it was last, while
    // that is still on the axis; else at the security price, while its field
    // holds one on the axis; else mid-axis.
    double Start(const Walk &walk) const
    {
        if (price_ && *price_ >= walk.min && *price_ <= walk.max)
            return walk.step.Round(*price_);
        std::optional<double> security;
        try {
            security = calculator::ParseReal(calculator::TextOf(form_.EditSecurityPrice));
        } catch (const platform::EConvertError &) {
            security.reset();
        }
        if (security && *security >= walk.min && *security <= walk.max)
            return walk.step.Round(*security);
        return walk.step.Round((walk.min + walk.max) / 2);
    }

    // Handles a key that walks the axis; false, leaving the key to the view,
    // while there is no line to read.
    bool Move(int key)
    {
        if (!Readable())
            return false;
        const std::optional<double> price = Quietly<std::optional<double>>([&]() -> std::optional<double> {
            const std::optional<Walk> walk = WalkOf(form_);
            if (!walk)
                return std::nullopt;
            if (key == Qt::Key_Home)
                return walk->first;
            if (key == Qt::Key_End)
                return walk->last;
            if (!shown_ || !price_)
                return walk->Clamp(Start(*walk));
            const int steps = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_PageUp ? 10 : -10;
            return walk->Clamp(walk->step.Beside(*price_, steps));
        });
        if (!price)
            return false;
        price_ = price;
        shown_ = true;
        Show();
        if (!lines_.isEmpty())
            form_.Chart3->SpeakReadout(Spoken(lines_));
        return true;
    }

    void Show()
    {
        QChart *chart = form_.Chart3->chart();
        const QRectF plot = chart->plotArea();
        lines_ = Quietly<QString>([&] {
            const double pixel = PixelWidth(form_, plot.topLeft());
            return Usable(pixel) ? ReadoutLines(form_.LineSeries2->points(), *BoughtLeg(form_), *price_, pixel)
                                 : QString();
        });
        // On a pixel's middle, one pixel wide.
        const qreal x = std::floor(chart->mapToPosition(QPointF(*price_, 0), form_.LineSeries2).x()) + 0.5;
        marker_->setLine(x, plot.top(), x, plot.bottom());
        marker_->show();
        ShowTip();
    }

    // The tooltip where the cursor meets the profit/loss line.
    void ShowTip()
    {
        if (lines_.isEmpty())
            return;
        QChart *chart = form_.Chart3->chart();
        const QRectF plot = chart->plotArea();
        const QPointF on_line =
            chart->mapToPosition(QPointF(*price_, LineAt(form_.LineSeries2->points(), *price_)), form_.LineSeries2);
        const QPointF at(marker_->line().x1(), std::clamp(on_line.y(), plot.top(), plot.bottom()));
        QWidget *viewport = form_.Chart3->viewport();
        const QPoint pos = form_.Chart3->mapFromScene(chart->mapToScene(at));
        QToolTip::showText(viewport->mapToGlobal(pos), lines_, viewport);
    }

    void Hide()
    {
        if (!shown_)
            return;
        shown_ = false;
        marker_->hide();
        if (QToolTip::isVisible() && QToolTip::text() == lines_)
            QToolTip::hideText();
    }

    // After a redraw: the cursor stays at its price while that is on the
    // axis, else goes to the nearer end; it reads the new line.
    void Follow()
    {
        if (!shown_)
            return;
        const std::optional<double> price = Quietly<std::optional<double>>([this]() -> std::optional<double> {
            const std::optional<Walk> walk = WalkOf(form_);
            if (!walk || !Readable())
                return std::nullopt;
            return walk->Clamp(walk->step.Round(*price_));
        });
        if (!price) {
            Hide();
            return;
        }
        price_ = price;
        Show();
    }

    TMainForm &form_;
    const QObject *view_;
    QGraphicsLineItem *marker_;
    QTimer follow_;
    std::optional<double> price_;
    bool shown_ = false;
    QString lines_;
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

    return Quietly<QString>([&] {
        const double x = chart->mapToValue(at, form.LineSeries2).x();
        const double pixel = PixelWidth(form, at);
        return Usable(pixel) ? ReadoutLines(line, *option, PriceStep(pixel).Round(x), pixel) : QString();
    });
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
    new KeyboardReadout(form);
}

} // namespace calculator
