// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/axis_labels.h"

#include "calculator/conversions.h"
#include "platform/fp_faults.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace calculator {

namespace {

constexpr double kTickLength = 5;
constexpr double kMinorTickLength = 3;
// Room above the plot and right of it, inside the panel.
constexpr double kTopRoom = 10;
constexpr double kRightRoom = 8;
// Between a tick and its label, a label and the axis title, the title and the panel's edge.
constexpr double kGap = 2;
// No axis shows more candidates than this; a finer step is not tried.
constexpr double kMostMultiples = 500;

// Pixels along an axis: `from` shows min, `to` shows max.
struct Scale {
    double min;
    double max;
    double from;
    double to;

    double Pixel(double value) const { return from + (value - min) / (max - min) * (to - from); }
};

struct RoundLabel {
    double value;
    QString text;
    double centre; // pixel along the axis
    double size;   // along the axis
    bool shown;
};

// The multiples of step within the scale's range, each marked shown when it
// lies within lowest..highest pixels. Their digits come from step's: the
// products k x step carry binary noise that the rounding takes off.
template <typename Size>
std::vector<RoundLabel> Multiples(const Scale &scale, double step, int exponent, double lowest, double highest,
                                  const Size &size)
{
    std::vector<RoundLabel> labels;
    const double first = std::ceil(scale.min / step);
    const double last = std::floor(scale.max / step);
    if (!(last - first < kMostMultiples))
        return labels;
    for (double k = first; k <= last; ++k) {
        const double value = k == 0 ? 0.0 : RoundToDigit(static_cast<long double>(k) * step, exponent - 1);
        if (value < scale.min || value > scale.max)
            continue;
        RoundLabel label{value, QString::fromStdString(FormatReal(value)), scale.Pixel(value), 0, false};
        label.size = size(label.text);
        label.shown = label.centre - label.size / 2 >= lowest && label.centre + label.size / 2 <= highest;
        labels.push_back(std::move(label));
    }
    std::sort(labels.begin(), labels.end(), [](const auto &a, const auto &b) { return a.centre < b.centre; });
    return labels;
}

// Whether the shown labels keep their gaps; one spare pixel absorbs the
// difference between the measured and the drawn text.
bool KeepApart(const std::vector<RoundLabel> &labels, double separation, std::size_t &shown)
{
    shown = 0;
    const RoundLabel *previous = nullptr;
    for (const RoundLabel &label : labels) {
        if (!label.shown)
            continue;
        ++shown;
        if (previous) {
            const double gap = (label.centre - label.size / 2) - (previous->centre + previous->size / 2);
            if (gap < separation * std::max(label.size, previous->size) + 1)
                return false;
        }
        previous = &label;
    }
    return true;
}

// The labels of the finest round step that keep apart, preferring two or more
// shown to one; step is 0 when the scale is empty.
template <typename Size>
std::vector<RoundLabel> RoundLabels(const Scale &scale, double lowest, double highest, double separation,
                                    const Size &size, double &step)
{
    step = 0;
    const double span = scale.max - scale.min;
    const double pixels = std::abs(scale.to - scale.from);
    if (!(span > 0) || !(pixels >= 1))
        return {};
    // No label is smaller than a digit, so a finer step cannot keep them apart.
    const double finest = span * size(QStringLiteral("0")) / pixels;
    int exponent = static_cast<int>(std::floor(std::log10(finest)));
    std::vector<RoundLabel> single;
    double single_step = 0;
    for (int decades = 0; decades < 20; ++decades, ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double candidate = mantissa * power;
            if (candidate < finest)
                continue;
            std::vector<RoundLabel> labels = Multiples(scale, candidate, exponent, lowest, highest, size);
            std::size_t shown = 0;
            const bool apart = KeepApart(labels, separation, shown);
            if (apart && shown >= 2) {
                step = candidate;
                return labels;
            }
            if (apart && shown == 1 && single.empty()) {
                single = std::move(labels);
                single_step = candidate;
            }
            // From here on the range holds one multiple at most.
            if (candidate > span && !single.empty()) {
                step = single_step;
                return single;
            }
        }
    }
    step = single.empty() ? span : single_step;
    return single;
}

// Qt lays out the ticks of an axis's current range and interval at each change
// of either, so they change in the order that never asks for more ticks than
// the old or the new layout has.
void Apply(QValueAxis &axis, double min, double max, double step)
{
    if (step > 0 && step < axis.tickInterval()) {
        axis.setRange(min, max);
        axis.setTickInterval(step);
    } else {
        if (step > 0)
            axis.setTickInterval(step);
        axis.setRange(min, max);
    }
}

// The major ticks at the multiples of step, the axis's minor ticks between
// them, all within the scale's range, drawn outward from the plot's edge at `edge`.
void AddTicks(QPainterPath &path, const Scale &scale, double step, int minor_count, double edge, double outward,
              bool horizontal)
{
    if (!(step > 0))
        return;
    const double parts = minor_count + 1;
    const double minor = step / parts;
    const double first = std::ceil(scale.min / minor);
    const double last = std::floor(scale.max / minor);
    if (!(last - first < kMostMultiples * parts))
        return;
    for (double i = first; i <= last; ++i) {
        const double at = scale.Pixel(i * minor);
        const double length = std::fmod(std::abs(i), parts) == 0 ? kTickLength : kMinorTickLength;
        const QPointF start = horizontal ? QPointF(at, edge) : QPointF(edge, at);
        path.moveTo(start);
        path.lineTo(horizontal ? QPointF(at, edge + outward * length) : QPointF(edge + outward * length, at));
    }
}

// Writes the shown labels into the axis's items, item(i) giving the i-th
// (made when first needed), each placed by `place` from its text's bounds; the
// items left over are hidden until a longer axis needs them again.
template <typename Item, typename Place>
void ShowLabels(const std::vector<RoundLabel> &labels, const std::vector<QGraphicsSimpleTextItem *> &items,
                const Item &item, const Place &place)
{
    std::size_t used = 0;
    for (const RoundLabel &label : labels) {
        if (!label.shown)
            continue;
        QGraphicsSimpleTextItem *text = item(used++);
        if (text->text() != label.text)
            text->setText(label.text);
        text->setPos(place(label, text->boundingRect()));
        text->show();
    }
    for (; used < items.size(); ++used)
        items[used]->hide();
}

} // namespace

TAxisLabels::TAxisLabels(QChart &chart, QValueAxis &bottom, int bottom_separation, QValueAxis &left,
                         int left_separation)
    : QObject(&chart), chart_(chart), bottom_(bottom, bottom_separation), left_(left, left_separation),
      label_font_(bottom.labelsFont())
{
    for (Axis *axis : {&bottom_, &left_}) {
        axis->min = axis->axis.min();
        axis->max = axis->axis.max();
        axis->axis.setTickType(QValueAxis::TicksDynamic);
        axis->axis.setTickAnchor(0);
        axis->axis.setLabelsVisible(false);
        // Qt still measures and lays out hidden labels, each through a rich-text
        // document, at every change of range; a format with no conversion in it
        // makes every label empty, which Qt skips.
        axis->axis.setLabelFormat(QStringLiteral(" "));
        axis->axis.setTitleVisible(false);
        axis->title = new QGraphicsSimpleTextItem(axis->axis.titleText(), &chart);
        axis->title->setFont(axis->axis.titleFont());
        axis->title->setBrush(axis->axis.titleBrush());
    }
    left_.title->setRotation(-90);
    plot_background_ = new QGraphicsRectItem(&chart);
    plot_background_->setBrush(chart.plotAreaBackgroundBrush());
    plot_background_->setPen(Qt::NoPen);
    plot_background_->setVisible(chart.isPlotAreaBackgroundVisible());
    // Behind the grid, as Qt's plot area is.
    plot_background_->setZValue(0);
    chart.setPlotAreaBackgroundVisible(false);
    // The height a label item draws, which is not quite the font's line height.
    QGraphicsSimpleTextItem probe(QStringLiteral("0"));
    probe.setFont(label_font_);
    label_height_ = probe.boundingRect().height();
    ticks_ = new QGraphicsPathItem(&chart);
    ticks_->setPen(QPen(QColor(128, 128, 128), 1));
    connect(&chart, &QChart::geometryChanged, this, &TAxisLabels::Layout);
    Layout();
}

void TAxisLabels::SetBottomRange(double min, double max)
{
    SetRange(bottom_, min, max);
}

void TAxisLabels::SetLeftRange(double min, double max)
{
    SetRange(left_, min, max);
}

// Most recalculations keep the chart's ranges: laying out the same labels again
// would only make Qt redo its axes' layout.
void TAxisLabels::SetRange(Axis &axis, double min, double max)
{
    if (min == axis.min && max == axis.max && separator_ == DecimalSeparator())
        return;
    axis.min = min;
    axis.max = max;
    Layout();
}

QGraphicsSimpleTextItem *TAxisLabels::Label(Axis &axis, std::size_t index)
{
    while (axis.labels.size() <= index) {
        auto *item = new QGraphicsSimpleTextItem(&chart_);
        item->setFont(label_font_);
        item->setBrush(axis.axis.labelsBrush());
        axis.labels.push_back(item);
    }
    return axis.labels[index];
}

// Each layout tries several steps and measures every candidate label, mostly
// the same few texts as the last time.
double TAxisLabels::Width(const QString &text)
{
    constexpr qsizetype kMostRemembered = 4096;
    if (const auto known = widths_.constFind(text); known != widths_.constEnd())
        return *known;
    if (widths_.size() >= kMostRemembered)
        widths_.clear();
    const double width = QFontMetricsF(label_font_).horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
}

void TAxisLabels::Layout()
{
    // Auxiliary arithmetic: whatever it flags is not the calculation's fault.
    const unsigned faults = platform::PendingFaults();
    separator_ = DecimalSeparator();

    // The chart's panel, inside the layout's contents margins.
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    chart_.layout()->getContentsMargins(&left, &top, &right, &bottom);
    const QRectF panel = chart_.rect().adjusted(left, top, -right, -bottom);
    if (panel.width() < 1 || panel.height() < 1) {
        // Not laid out yet: a step of the whole range keeps Qt's ticks few.
        for (Axis *axis : {&bottom_, &left_})
            Apply(axis->axis, axis->min, axis->max, axis->max - axis->min);
        platform::RestoreFaults(faults);
        return;
    }
    const double label_height = label_height_;
    const double title_height = bottom_.title->boundingRect().height();
    // Below the plot's bottom corner the lowest left label still reaches down half its height.
    const double label_offset = std::max(kTickLength + kGap, std::ceil(label_height / 2) + 1);
    const double bottom_title_top = panel.bottom() - kGap - title_height;
    const double bottom_labels_top = bottom_title_top - 1 - label_height;

    QRectF plot;
    plot.setTop(panel.top() + kTopRoom);
    plot.setRight(panel.right() - kRightRoom);
    plot.setBottom(bottom_labels_top - label_offset);

    const Scale left_scale{left_.min, left_.max, plot.bottom(), plot.top()};
    const std::vector<RoundLabel> left_labels = RoundLabels(
        left_scale, panel.top(), panel.bottom(), left_.separation, [&](const QString &) { return label_height; },
        left_.step);
    double widest = 0;
    for (const RoundLabel &label : left_labels)
        if (label.shown)
            widest = std::max(widest, Width(label.text));
    const double left_labels_left = panel.left() + kGap + title_height + kGap;
    plot.setLeft(std::ceil(left_labels_left + widest + kGap + kTickLength));

    const Scale bottom_scale{bottom_.min, bottom_.max, plot.left(), plot.right()};
    const std::vector<RoundLabel> bottom_labels =
        RoundLabels(bottom_scale, panel.left(), panel.right(), bottom_.separation,
                    [&](const QString &text) { return Width(text); }, bottom_.step);

    Apply(bottom_.axis, bottom_.min, bottom_.max, bottom_.step);
    Apply(left_.axis, left_.min, left_.max, left_.step);
    if (plot.width() > 0 && plot.height() > 0 && chart_.plotArea() != plot) {
        chart_.setPlotArea(plot);
        plot_background_->setRect(plot);
    }

    ShowLabels(
        bottom_labels, bottom_.labels, [&](std::size_t i) { return Label(bottom_, i); },
        [&](const RoundLabel &label, const QRectF &bounds) {
            return QPointF(label.centre - bounds.width() / 2, bottom_labels_top);
        });
    const double left_labels_right = plot.left() - kTickLength - kGap;
    ShowLabels(
        left_labels, left_.labels, [&](std::size_t i) { return Label(left_, i); },
        [&](const RoundLabel &label, const QRectF &bounds) {
            return QPointF(left_labels_right - bounds.width(), label.centre - bounds.height() / 2);
        });

    const double bottom_title_width = bottom_.title->boundingRect().width();
    bottom_.title->setPos(plot.center().x() - bottom_title_width / 2, bottom_title_top);
    const double left_title_width = left_.title->boundingRect().width();
    left_.title->setPos(panel.left() + kGap, plot.center().y() + left_title_width / 2);

    QPainterPath ticks;
    AddTicks(ticks, bottom_scale, bottom_.step, bottom_.axis.minorTickCount(), plot.bottom(), 1, true);
    AddTicks(ticks, left_scale, left_.step, left_.axis.minorTickCount(), plot.left(), -1, false);
    ticks_->setPath(ticks);

    platform::RestoreFaults(faults);
}

} // namespace calculator
