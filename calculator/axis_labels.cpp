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
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace calculator {

namespace {

constexpr double kTickLength = 5;
constexpr double kMinorTickLength = 3;
// Room above the plot and right of it, inside the panel.
constexpr double kTopRoom = 10;
constexpr double kRightRoom = 8;
// Between a label and the panel's frame line.
constexpr double kFrameRoom = 3;
// The least share of the chart's width that the plot keeps.
constexpr double kLeastPlotShare = 0.6;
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

// A quotient value / step that misses a whole number by the binary noise of
// the division alone, taken as that number: a range's end on a multiple of the
// step keeps its label and its tick.
double Snapped(double quotient)
{
    const double whole = std::round(quotient);
    const double noise = 8 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(quotient));
    return std::abs(quotient - whole) <= noise ? whole : quotient;
}

} // namespace

enum class LabelNotation : int { Plain, Short, Scientific };

namespace {

using Notation = LabelNotation;

// The largest magnitude that short labels write, in billions.
constexpr double kShortBeyond = 1e12;

// The power of ten of the thousands, millions or billions that short labels
// write on an axis whose largest magnitude is `largest`; 0 below a thousand.
int ShortUnit(double largest)
{
    for (const int unit : {9, 6, 3})
        if (largest >= std::pow(10.0, unit))
            return unit;
    return 0;
}

QString ShortSuffix(int unit)
{
    switch (unit) {
    case 9:
        return QStringLiteral("G");
    case 6:
        return QStringLiteral("M");
    case 3:
        return QStringLiteral("k");
    default:
        return {};
    }
}

// FormatReal's text of value, a multiple of a step of the power of ten
// `exponent`. In Short notation the value in 10^unit, its digits those of the
// step's, and the unit's suffix; in Scientific notation the mantissa as
// FormatReal writes it followed by "E" and the exponent, as FormatReal writes
// the numbers beyond its plain range.
QString LabelText(double value, Notation notation, int exponent, int unit)
{
    if (notation == Notation::Short && unit > 0 && value != 0)
        return QString::fromStdString(FormatReal(RoundToDigit(static_cast<long double>(value) / std::pow(10.0L, unit),
                                                              std::min(0, exponent - 1 - unit)))) +
               ShortSuffix(unit);
    const std::string text = FormatReal(value);
    if (notation != Notation::Scientific || value == 0 || text.find('E') != std::string::npos)
        return QString::fromStdString(text);
    // "[-]d.dddddddddddddde[+-]x": the same 15 significant digits as FormatReal's.
    char buffer[32];
    const char *const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const char *const e = std::find(static_cast<const char *>(buffer), end, 'e');
    double mantissa = 0;
    std::from_chars(buffer, e, mantissa);
    const char *digits = e + 1;
    if (digits != end && *digits == '+')
        ++digits;
    int exponent10 = 0;
    std::from_chars(digits, end, exponent10);
    return QString::fromStdString(FormatReal(mantissa) + 'E' + std::to_string(exponent10));
}

struct RoundLabel {
    double value;
    QString text;
    double centre; // pixel along the axis
    double size;   // along the axis
    bool shown;
};

// The multiples of step within the scale's range, each marked shown when it
// lies within lowest..highest pixels. Their digits come from step's: the
// products k x step carry binary noise that the rounding takes off. A
// multiple that stands for a range's end may lie a rounding beyond it, and
// is placed at the end.
template <typename Size>
std::vector<RoundLabel> Multiples(const Scale &scale, double step, int exponent, double lowest, double highest,
                                  Notation notation, const Size &size)
{
    std::vector<RoundLabel> labels;
    const double first = std::ceil(Snapped(scale.min / step));
    const double last = std::floor(Snapped(scale.max / step));
    if (!(last - first < kMostMultiples))
        return labels;
    const int unit = ShortUnit(std::max(std::abs(first), std::abs(last)) * step);
    for (double k = first; k <= last; ++k) {
        const double value = k == 0 ? 0.0 : RoundToDigit(static_cast<long double>(k) * step, exponent - 1);
        const double centre =
            std::clamp(scale.Pixel(value), std::min(scale.from, scale.to), std::max(scale.from, scale.to));
        RoundLabel label{value, LabelText(value, notation, exponent, unit), centre, 0, false};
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

// The labels of the finest round step from `least` on that keep apart,
// preferring two or more shown to one; step is 0 when the scale is empty.
template <typename Size>
std::vector<RoundLabel> RoundLabels(const Scale &scale, double lowest, double highest, double separation,
                                    Notation notation, const Size &size, double &step, double least = 0)
{
    step = 0;
    const double span = scale.max - scale.min;
    const double pixels = std::abs(scale.to - scale.from);
    if (!(span > 0) || !(pixels >= 1))
        return {};
    // No label is smaller than a digit, so a finer step cannot keep them apart.
    const double finest = std::max(span * size(QStringLiteral("0")) / pixels, least);
    int exponent = static_cast<int>(std::floor(std::log10(finest)));
    std::vector<RoundLabel> single;
    double single_step = 0;
    for (int decades = 0; decades < 20; ++decades, ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double candidate = mantissa * power;
            if (candidate < finest)
                continue;
            std::vector<RoundLabel> labels = Multiples(scale, candidate, exponent, lowest, highest, notation, size);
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
    const double first = std::ceil(Snapped(scale.min / minor));
    const double last = std::floor(Snapped(scale.max / minor));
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
      label_font_(bottom.labelsFont()), bottom_memo_(std::make_unique<BottomMemo>())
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

// The bottom axis's labels and the plot's ends as last worked out in each
// notation, with and without the separation: a recalculation mostly changes
// the left axis's range alone, and with it seldom the plot's left edge.
struct TAxisLabels::BottomMemo {
    struct Entry {
        // What they were worked out for.
        bool valid = false;
        double min = 0;
        double max = 0;
        double from = 0;
        double to = 0;
        double inside_left = 0;
        double inside_right = 0;
        char separator = 0;
        double chart_width = 0;

        std::vector<RoundLabel> labels;
        double step = 0;
        double final_from = 0;
        double final_to = 0;
    };

    // By notation, and with or without the separation.
    Entry entries[6];
};

TAxisLabels::~TAxisLabels() = default;

struct TAxisLabels::Arrangement {
    QRectF plot;
    std::vector<RoundLabel> bottom;
    std::vector<RoundLabel> left;
    double bottom_step = 0;
    double left_step = 0;

    // Two labels or more on each axis, and the plot at least its share of the chart's width.
    bool Fits(double chart_width) const
    {
        const auto shown = [](const std::vector<RoundLabel> &labels) {
            return std::count_if(labels.begin(), labels.end(), [](const RoundLabel &label) { return label.shown; });
        };
        return shown(bottom) >= 2 && shown(left) >= 2 && plot.width() >= kLeastPlotShare * chart_width;
    }
};

// The plot's left and right edges and both axes' labels in one notation, for
// a plot whose top and bottom are given and whose right edge is the farthest
// it may reach; the left axis's labels start at `left_labels_left`. Labels
// keep within `inside`, the bottom axis's end labels by moving the plot's
// ends in, or where that leaves the plot too narrow, by a coarser step whose
// end labels lie farther in; without `keep_separation` the labels need only
// not touch.
TAxisLabels::Arrangement TAxisLabels::Arrange(const QRectF &inside, const QRectF &plot, double left_labels_left,
                                              LabelNotation notation, bool keep_separation)
{
    Arrangement arrangement;
    arrangement.plot = plot;
    const Scale left_scale{left_.min, left_.max, plot.bottom(), plot.top()};
    arrangement.left = RoundLabels(
        left_scale, inside.top(), inside.bottom(), keep_separation ? left_.separation : 0, notation,
        [&](const QString &) { return label_height_; }, arrangement.left_step);
    double widest = 0;
    for (const RoundLabel &label : arrangement.left)
        if (label.shown)
            widest = std::max(widest, Width(label.text));
    double from = std::ceil(left_labels_left + widest + kGap + kTickLength);
    double to = plot.right();
    const double chart_width = chart_.size().width();

    BottomMemo::Entry &memo = bottom_memo_->entries[2 * static_cast<int>(notation) + (keep_separation ? 1 : 0)];
    if (!(memo.valid && memo.min == bottom_.min && memo.max == bottom_.max && memo.from == from &&
          memo.to == to && memo.inside_left == inside.left() && memo.inside_right == inside.right() &&
          memo.separator == separator_ && memo.chart_width == chart_width)) {
        memo.valid = false;
        memo.min = bottom_.min;
        memo.max = bottom_.max;
        memo.from = from;
        memo.to = to;
        memo.inside_left = inside.left();
        memo.inside_right = inside.right();
        memo.separator = separator_;
        memo.chart_width = chart_width;
        const double reach_from = from;
        const double reach_to = to;
        double least_step = 0;
        BottomMemo::Entry thinned;
        for (int thinning = 0; thinning < 4; ++thinning) {
        from = reach_from;
        to = reach_to;
        // Each label keeps its place as a share of the plot's width, so the edge
        // that puts the label farthest out of the panel just inside it is found
        // directly; a coarser step that the narrower plot may take calls for
        // another round.
        constexpr double kAnywhere = std::numeric_limits<double>::max();
        for (int round = 0; round < 4; ++round) {
            memo.labels = RoundLabels(
                Scale{bottom_.min, bottom_.max, from, to}, -kAnywhere, kAnywhere,
                keep_separation ? bottom_.separation : 0, notation, [&](const QString &text) { return Width(text); },
                memo.step, least_step);
            double new_from = from;
            double new_to = to;
            for (const RoundLabel &label : memo.labels) {
                const double share = (label.centre - from) / (to - from);
                const double half = label.size / 2;
                if (label.centre + half > inside.right() && share > 0)
                    new_to = std::min(new_to, from + (inside.right() - half - from) / share);
                if (label.centre - half < inside.left() && share < 1)
                    new_from = std::max(new_from, to - (to - inside.left() - half) / (1 - share));
            }
            if (new_from == from && new_to == to)
                break;
            from = std::ceil(new_from);
            to = std::floor(new_to);
        }
        // Whatever the rounds left sticking out stays out.
        std::size_t shown = 0;
        for (RoundLabel &label : memo.labels) {
            label.shown =
                label.centre - label.size / 2 >= inside.left() && label.centre + label.size / 2 <= inside.right();
            shown += label.shown ? 1 : 0;
        }
        // A coarser step that leaves fewer than two labels thins too far:
        // the last step stands.
        if (thinning > 0 && shown < 2) {
            memo.labels = std::move(thinned.labels);
            memo.step = thinned.step;
            from = thinned.final_from;
            to = thinned.final_to;
            break;
        }
        if (to - from >= kLeastPlotShare * chart_width || !(memo.step > 0))
            break;
        thinned.labels = memo.labels;
        thinned.step = memo.step;
        thinned.final_from = from;
        thinned.final_to = to;
        // The next round step up.
        least_step = memo.step * 1.5;
        }
        memo.final_from = from;
        memo.final_to = to;
        memo.valid = true;
    }
    arrangement.bottom = memo.labels;
    arrangement.bottom_step = memo.step;
    arrangement.plot.setLeft(memo.final_from);
    arrangement.plot.setRight(memo.final_to);
    return arrangement;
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
    const QRectF inside = panel.adjusted(kFrameRoom, kFrameRoom, -kFrameRoom, -kFrameRoom);
    const double label_height = label_height_;
    const double title_height = bottom_.title->boundingRect().height();
    // Below the plot's bottom corner the lowest left label still reaches down half its height.
    const double label_offset = std::max(kTickLength + kGap, std::ceil(label_height / 2) + 1);
    const double bottom_title_top = panel.bottom() - kGap - title_height;
    const double bottom_labels_top = bottom_title_top - 1 - label_height;

    // The plot's top and bottom, and the farthest right it may reach.
    QRectF reach;
    reach.setTop(panel.top() + std::max(kTopRoom, kFrameRoom + std::ceil(label_height / 2)));
    reach.setRight(panel.right() - kRightRoom);
    reach.setBottom(bottom_labels_top - label_offset);

    // Long plain numbers give way to short ones on both axes at once, so that
    // the two read alike.
    const double chart_width = chart_.size().width();
    const double left_labels_left = panel.left() + kGap + title_height + kGap;
    const double largest = std::max({std::abs(bottom_.min), std::abs(bottom_.max), std::abs(left_.min),
                                      std::abs(left_.max)});
    Arrangement chosen = Arrange(inside, reach, left_labels_left, LabelNotation::Plain, true);
    if (!chosen.Fits(chart_width)) {
        bool fits = false;
        if (largest < kShortBeyond) {
            for (const bool keep_separation : {true, false}) {
                Arrangement shorter = Arrange(inside, reach, left_labels_left, LabelNotation::Short, keep_separation);
                fits = shorter.Fits(chart_width);
                if (fits || keep_separation)
                    chosen = std::move(shorter);
                if (fits)
                    break;
            }
        }
        if (!fits) {
            chosen = Arrange(inside, reach, left_labels_left, LabelNotation::Scientific, true);
            if (!chosen.Fits(chart_width)) {
                Arrangement closer = Arrange(inside, reach, left_labels_left, LabelNotation::Scientific, false);
                if (closer.Fits(chart_width))
                    chosen = std::move(closer);
            }
        }
    }
    const QRectF &plot = chosen.plot;
    bottom_.step = chosen.bottom_step;
    left_.step = chosen.left_step;

    Apply(bottom_.axis, bottom_.min, bottom_.max, bottom_.step);
    Apply(left_.axis, left_.min, left_.max, left_.step);
    if (plot.width() > 0 && plot.height() > 0 && chart_.plotArea() != plot) {
        chart_.setPlotArea(plot);
        plot_background_->setRect(plot);
    }

    ShowLabels(
        chosen.bottom, bottom_.labels, [&](std::size_t i) { return Label(bottom_, i); },
        [&](const RoundLabel &label, const QRectF &bounds) {
            return QPointF(label.centre - bounds.width() / 2, bottom_labels_top);
        });
    const double left_labels_right = plot.left() - kTickLength - kGap;
    ShowLabels(
        chosen.left, left_.labels, [&](std::size_t i) { return Label(left_, i); },
        [&](const RoundLabel &label, const QRectF &bounds) {
            return QPointF(left_labels_right - bounds.width(), label.centre - bounds.height() / 2);
        });

    const double bottom_title_width = bottom_.title->boundingRect().width();
    bottom_.title->setPos(plot.center().x() - bottom_title_width / 2, bottom_title_top);
    const double left_title_width = left_.title->boundingRect().width();
    left_.title->setPos(panel.left() + kGap, plot.center().y() + left_title_width / 2);

    const Scale bottom_scale{bottom_.min, bottom_.max, plot.left(), plot.right()};
    const Scale left_scale{left_.min, left_.max, plot.bottom(), plot.top()};
    QPainterPath ticks;
    AddTicks(ticks, bottom_scale, bottom_.step, bottom_.axis.minorTickCount(), plot.bottom(), 1, true);
    AddTicks(ticks, left_scale, left_.step, left_.axis.minorTickCount(), plot.left(), -1, false);
    ticks_->setPath(ticks);

    platform::RestoreFaults(faults);
}

} // namespace calculator
