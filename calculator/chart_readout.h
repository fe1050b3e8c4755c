// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

#include <memory>
#include <optional>

class QPoint;
class QXYSeries;
class TMainForm;

namespace platform {
class TChartView;
}

namespace calculator {

// A profit/loss chart as its read-out and its pictures know it. The window
// that draws the chart answers; the read-out, the cursor and the pictures
// work the same on every chart.
class TChartSubject {
public:
    virtual ~TChartSubject() = default;

    virtual platform::TChartView &View() const = 0;
    // The line the keyboard's read-out sits on, its points ascending in price;
    // the chart's axes map prices through it.
    virtual QXYSeries &Line() const = 0;
    // Whether the chart has lines to read.
    virtual bool Readable() const = 0;
    // The read-out's lines at a price, one item a line; `pixel` is the price
    // width of one pixel. Only asked while Readable().
    virtual QString ReadoutAt(double price, double pixel) const = 0;
    // The security price its field holds, if it holds one.
    virtual std::optional<double> SecurityPrice() const = 0;
    // The read-out as the pointer's tooltip: a stale chart's says first why.
    virtual QString PointerTip(const QString &readout) const = 0;
    // What the chart shows, for the title of its pictures.
    virtual QString PictureTitle() const = 0;
    // What the chart shows, for the name a picture is suggested to be saved as,
    // without a suffix.
    virtual QString PictureName() const = 0;
};

// The first page's profit/loss chart.
std::shared_ptr<const TChartSubject> FirstPageChart(const TMainForm &form);

// What the chart shows under a point of its view, one item a line: the
// security price there, the profit or loss of the drawn line at that price for
// one contract, and the break-even of the bought option. Empty outside the plot
// area and before the first profit/loss line is drawn.
QString ChartReadout(const TMainForm &form, const QPoint &viewportPos);
QString ChartReadout(const TChartSubject &chart, const QPoint &viewportPos);

// A break-even as the read-out writes it, a price: to the decimals of the
// price the pointer names (`pixel` is the price width of one pixel) or to four
// significant digits, whichever is finer.
QString BreakEvenText(double break_even, double pixel);

// A profit or loss at a price, to the cent, as the read-out writes it: "Profit
// 2199.85", "Loss 308.52".
QString ProfitOrLossText(double pl);

// The read-out's lines as one sentence, as a screen reader speaks them:
// "Security price 125, profit 2199.85, break-even 103".
QString SpokenReadout(const QString &lines);

// Shows the read-out as the chart's tooltip while the pointer rests on the
// plot, kept up to date when the line is redrawn; and, while the chart has the
// focus, at a cursor that the keyboard moves along the security prices in the
// read-out's steps. Left and Right move it one
// step, Page Down and Page Up ten, Home and End go to the first and the last
// price on the axis. The first arrow key shows it where it was last, or at the
// security price, or in the middle of the axis, the first of these on the axis.
// It is drawn as a thin vertical line; each key also raises the chart's
// readoutSpoken with the lines as one sentence. Focus leaving the chart hides
// it; a redraw of the line keeps it at its price, or at the nearer end of a
// shorter axis.
void AddChartReadout(TMainForm &form);
void AddChartReadout(std::shared_ptr<const TChartSubject> chart);

} // namespace calculator
