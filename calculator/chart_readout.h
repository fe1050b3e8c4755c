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

// Shows the read-out as the chart's tooltip while the pointer rests on the
// plot; and, while the chart has the focus, at a cursor that the keyboard moves
// along the security prices in the read-out's steps. Left and Right move it one
// step, Page Down and Page Up ten, Home and End go to the first and the last
// price on the axis. The first arrow key shows it where it was last, or at the
// security price, or in the middle of the axis, the first of these on the axis.
// It is drawn as a thin vertical line; each key also raises the chart's
// readoutSpoken with the lines as one sentence ("Security price 125, profit
// 2199.85, break-even 103"). Focus leaving the chart hides it; a redraw of the
// line keeps it at its price, or at the nearer end of a shorter axis.
void AddChartReadout(TMainForm &form);

} // namespace calculator
