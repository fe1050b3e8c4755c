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

// Shows the read-out as the chart's tooltip while the pointer rests on the plot.
void AddChartReadout(TMainForm &form);

} // namespace calculator
