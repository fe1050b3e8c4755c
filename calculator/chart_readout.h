// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

class QPoint;
class TMainForm;

namespace calculator {

// What the chart shows under a point of its view, one item a line: the
// security price there, the profit or loss of the drawn line at that price for
// one contract, and the break-even of the bought option. Empty outside the plot
// area and before the first profit/loss line is drawn.
QString ChartReadout(const TMainForm &form, const QPoint &viewportPos);

// A break-even as the read-out writes it, a price: to the decimals of the
// price the pointer names (`pixel` is the price width of one pixel) or to four
// significant digits, whichever is finer.
QString BreakEvenText(double break_even, double pixel);

// Shows the read-out as the chart's tooltip while the pointer rests on the
// plot, and keeps a showing one up to date when the line is redrawn.
void AddChartReadout(TMainForm &form);

} // namespace calculator
