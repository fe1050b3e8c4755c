// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "line_series.h"

#include <algorithm>

namespace platform {

namespace {

// sorted_ is ordered by x alone, so the y extremes need a full scan with this comparison.
bool ByY(const QPointF &a, const QPointF &b)
{
    return a.y() < b.y();
}

} // namespace

TLineSeries::TLineSeries(QObject *parent) : QLineSeries(parent) {}

void TLineSeries::Clear()
{
    sorted_.clear();
    Changed();
}

void TLineSeries::AddXY(double x, double y)
{
    // After the points of equal x already held, so that equal points keep the order of adding.
    const auto at = std::upper_bound(sorted_.begin(), sorted_.end(), x,
                                     [](double value, const QPointF &p) { return value < p.x(); });
    sorted_.insert(at, QPointF(x, y));
    Changed();
}

void TLineSeries::SetPoints(const QList<QPointF> &points)
{
    // Exactly equal: QPointF's own == is fuzzy.
    if (std::equal(points.begin(), points.end(), sorted_.begin(), sorted_.end(),
                   [](const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); }))
        return;
    // Not re-sorted: the points must already be in ascending x, or MinXValue, MaxXValue and later
    // AddXY insertions go by a wrong order.
    sorted_ = points;
    Changed();
}

double TLineSeries::MaxYValue() const
{
    if (sorted_.isEmpty())
        return 0;
    return std::max_element(sorted_.begin(), sorted_.end(), ByY)->y();
}

double TLineSeries::MinYValue() const
{
    if (sorted_.isEmpty())
        return 0;
    return std::min_element(sorted_.begin(), sorted_.end(), ByY)->y();
}

double TLineSeries::MaxXValue() const
{
    // Ascending x puts the x extremes at the ends, so no scan is needed.
    return sorted_.isEmpty() ? 0 : sorted_.last().x();
}

double TLineSeries::MinXValue() const
{
    return sorted_.isEmpty() ? 0 : sorted_.first().x();
}

void TLineSeries::BeginUpdate()
{
    ++updating_;
}

void TLineSeries::EndUpdate()
{
    // Nested batches: only the outermost EndUpdate replaces, and only if something changed; e.g.
    // Begin, Begin, AddXY, End leaves updating_ at 1 and the replace waits for the second End. An
    // unmatched EndUpdate does nothing.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        replace(sorted_);
    }
}

void TLineSeries::Changed()
{
    // Inside a batch the change is only recorded, for EndUpdate to hand over.
    if (updating_ > 0)
        pending_ = true;
    else
        replace(sorted_);
}

} // namespace platform
