// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "platform/line_series.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::TLineSeries;

// Formats each point as "(x, y) " with std::to_string, so six decimals: (50, -500) becomes
// "(50.000000, -500.000000) ". It is used only in failure messages, so a mismatch prints the whole
// list the series holds.
std::string Describe(const QList<QPointF> &points)
{
    std::string text;
    for (const QPointF &p : points)
        text.append("(").append(std::to_string(p.x())).append(", ").append(std::to_string(p.y())).append(") ");
    return text;
}

// The points in the order of adding, one permutation per case.
struct OrderCase {
    // Duplicate x values and even duplicate whole points are kept on purpose, since the series
    // must hold every one of them.
    std::vector<QPointF> added;
};

class LineSeriesOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(LineSeriesOrderTest, HoldsEveryPointInAscendingXWhateverTheOrderOfAdding)
{
    const auto &added = GetParam().added;
    TLineSeries series;
    for (const QPointF &p : added)
        series.AddXY(p.x(), p.y());

    const QList<QPointF> held = series.points();
    // The expected order comes from a stable sort on x alone, so points with equal x keep their
    // adding order. In the second case, (100, -500), (100, -400) and (100, -300) must therefore
    // sit in that order between (50, -500) and (150, 4500): a new point goes after those already
    // held with the same x.
    std::vector<QPointF> expected = added;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    // ASSERT, not EXPECT, so the loop below never indexes past the held list. Duplicates must not
    // be merged: the first case has to keep all three (100, -500).
    ASSERT_EQ(held.size(), static_cast<qsizetype>(added.size())) << Describe(held);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(held[i], expected[i]) << "point " << i << " of " << Describe(held);
}

// The cases cover already sorted input, reversed input, interleaved input, all points on one x,
// and negative x.
INSTANTIATE_TEST_SUITE_P(
    Orders, LineSeriesOrderTest,
    testing::Values(OrderCase{{{50, -500}, {100, -500}, {100, -500}, {100, -500}, {150, 4500}}},
                    OrderCase{{{150, 4500}, {100, -500}, {50, -500}, {100, -400}, {100, -300}}},
                    OrderCase{{{100, -500}, {150, -500}, {100, -500}, {50, 4500}, {100, -500}}},
                    OrderCase{{{0, -10500}, {100, -10500}, {200, -500}, {100, -10500}, {300, 9500}}},
                    OrderCase{{{10, 1}, {10, 2}, {10, 3}}}, OrderCase{{{-1, 0}, {-3, 0}, {-2, 0}}}));

TEST(LineSeriesTest, ReportsLargestAndSmallestY)
{
    TLineSeries series;
    // An empty series reports 0 for both Y extremes rather than failing.
    EXPECT_EQ(series.MaxYValue(), 0);
    EXPECT_EQ(series.MinYValue(), 0);
    series.AddXY(100, -10500);
    series.AddXY(300, 9500);
    series.AddXY(0, -200);
    EXPECT_EQ(series.MaxYValue(), 9500);
    EXPECT_EQ(series.MinYValue(), -10500);
    // The X extremes come from all points whatever their adding order: 0 is added last but is
    // still the minimum.
    EXPECT_EQ(series.MinXValue(), 0);
    EXPECT_EQ(series.MaxXValue(), 300);
}

TEST(LineSeriesTest, ExtremesOfAllNegativeOrAllPositiveY)
{
    // All-negative Y shows that the maximum is not stuck at the empty series' 0; all-positive Y
    // shows the same for the minimum.
    TLineSeries negative;
    negative.AddXY(1, -3);
    negative.AddXY(2, -7);
    EXPECT_EQ(negative.MaxYValue(), -3);
    EXPECT_EQ(negative.MinYValue(), -7);

    TLineSeries positive;
    positive.AddXY(1, 3);
    positive.AddXY(2, 7);
    EXPECT_EQ(positive.MaxYValue(), 7);
    EXPECT_EQ(positive.MinYValue(), 3);
}

TEST(LineSeriesTest, ClearEmptiesTheSeriesAndItsExtremes)
{
    TLineSeries series;
    series.AddXY(0, 5);
    series.AddXY(10, -5);
    // After Clear the extremes fall back to the empty values, and the next AddXY starts a fresh
    // list with no old points left.
    series.Clear();
    EXPECT_TRUE(series.points().isEmpty());
    EXPECT_EQ(series.MaxYValue(), 0);
    series.AddXY(3, 1);
    EXPECT_EQ(series.points(), QList<QPointF>{QPointF(3, 1)});
}

TEST(LineSeriesTest, HandsQtOneReplacePerBatch)
{
    TLineSeries series;
    QSignalSpy replaced(&series, &QXYSeries::pointsReplaced);
    QSignalSpy added(&series, &QXYSeries::pointAdded);
    QSignalSpy removed(&series, &QXYSeries::pointRemoved);

    for (int redraw = 0; redraw < 3; ++redraw) {
        // On the first pass this is empty; on later passes it is the five sorted points from the
        // pass before.
        const QList<QPointF> before = series.points();
        series.BeginUpdate();
        series.Clear();
        for (double x : {150.0, 50.0, 100.0, 100.0, 100.0})
            series.AddXY(x, x);
        // Inside a batch, points() still returns the list as it was before BeginUpdate: the Clear
        // and the adds are held back until EndUpdate.
        EXPECT_EQ(series.points(), before) << "Qt saw a half-built list: " << Describe(series.points());
        series.EndUpdate();
        EXPECT_EQ(replaced.count(), redraw + 1) << "after redraw " << redraw;
        EXPECT_EQ(series.points().size(), 5) << Describe(series.points());
        // 150 was added first, yet 50 comes first, so the list is sorted by the time EndUpdate
        // hands it over.
        EXPECT_EQ(series.points().first().x(), 50);
    }
    // Across three redraws, the only signal Qt sees is pointsReplaced, never a per-point add or
    // remove.
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(removed.count(), 0);
}

TEST(LineSeriesTest, NestedBatchesReplaceOnceAtTheOutermostEnd)
{
    TLineSeries series;
    QSignalSpy replaced(&series, &QXYSeries::pointsReplaced);
    series.BeginUpdate();
    series.BeginUpdate();
    series.AddXY(2, 0);
    // Closing the inner batch emits nothing; only the outermost EndUpdate hands the list over,
    // sorted, with the points added at both depths.
    series.EndUpdate();
    EXPECT_EQ(replaced.count(), 0);
    series.AddXY(1, 0);
    series.EndUpdate();
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(series.points(), (QList<QPointF>{QPointF(1, 0), QPointF(2, 0)}));
}

TEST(LineSeriesTest, AnEmptyBatchOrAStrayEndReplacesNothing)
{
    TLineSeries series;
    QSignalSpy replaced(&series, &QXYSeries::pointsReplaced);
    series.BeginUpdate();
    series.EndUpdate();
    // An EndUpdate with no batch open must neither emit anything nor leave the series batching, as
    // the next line's immediate replace shows.
    series.EndUpdate();
    EXPECT_EQ(replaced.count(), 0);
    series.AddXY(1, 1);
    EXPECT_EQ(replaced.count(), 1) << "outside a batch every change reaches Qt at once";
}

} // namespace
