// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/line_series.h"

#include <QChartView>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The worked example typed in: security price, strike and life, then "25" in
// the volatility field, which keeps the focus. False when the window did not price it.
bool EnterWorkedExample(TMainForm &form)
{
    form.EditSecurityPrice->setText(QStringLiteral("100"));
    form.EditStrike->setText(QStringLiteral("100"));
    form.EditLife->setText(QStringLiteral("30"));
    form.EditVol->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form.EditVol, QStringLiteral("25"));
    return form.focusWidget() == form.EditVol && form.EditOptPrice->text() == QStringLiteral("3.0015") &&
           form.LineSeries2->count() > 0;
}

// Alternates 25 -> 2 -> 25: every keystroke leaves a valid volatility and recomputes.
void Keystroke(TMainForm &form, bool &erase)
{
    if (erase)
        QTest::keyClick(form.EditVol, Qt::Key_Backspace);
    else
        QTest::keyClick(form.EditVol, Qt::Key_5);
    erase = !erase;
}

bool KeystrokesArrived(const TMainForm &form)
{
    return form.EditVol->text() == QStringLiteral("25") || form.EditVol->text() == QStringLiteral("2");
}

// Watches the paints of the whole application: when the first of a keystroke
// began, and how many the chart's view had.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *chart) : chart_(chart) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintClock() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!painting) {
            painting = true;
            firstPaint = std::chrono::steady_clock::now();
        }
        if (watched == chart_)
            ++chartPaints;
        return false;
    }

    bool painting = false;
    std::chrono::steady_clock::time_point firstPaint;
    long chartPaints = 0;

private:
    QWidget *chart_;
};

// One keystroke in the volatility field with security price, strike and life
// filled in: validation, price mode's six conversions, value, Greeks, five
// writes and the chart's redraw. The window is never shown, so nothing paints.
void BM_VolatilityKeystroke(benchmark::State &state)
{
    TMainForm form;
    if (!EnterWorkedExample(form)) {
        state.SkipWithError("the window did not price the worked example");
        return;
    }
    bool erase = true;
    for (auto _ : state)
        Keystroke(form, erase);
    if (!KeystrokesArrived(form))
        state.SkipWithError("the keystrokes did not reach the volatility field");
}
BENCHMARK(BM_VolatilityKeystroke)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same keystroke through the shown window (539 x 471), up to the end of
// its repaint: the update that the keystroke posts is delivered at once, and
// every control it dirtied (the two fields, the Greeks, the chart) is painted
// into the window's backing store and flushed.
void BM_VolatilityKeystrokeRepainted(benchmark::State &state)
{
    TMainForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !EnterWorkedExample(form)) {
        state.SkipWithError("the shown window did not price the worked example");
        return;
    }
    QCoreApplication::processEvents();
    PaintClock clock(form.Chart3->viewport());
    std::chrono::duration<double, std::micro> painting{0};
    bool erase = true;
    for (auto _ : state) {
        clock.painting = false;
        Keystroke(form, erase);
        QCoreApplication::sendPostedEvents();
        if (clock.painting)
            painting += std::chrono::steady_clock::now() - clock.firstPaint;
    }
    // Of the time above, the part from the first paint to the end: painting and flushing.
    state.counters["paint_us"] = benchmark::Counter(painting.count(), benchmark::Counter::kAvgIterations);
    if (!KeystrokesArrived(form))
        state.SkipWithError("the keystrokes did not reach the volatility field");
    else if (clock.chartPaints < static_cast<long>(state.iterations()))
        state.SkipWithError("the chart was not repainted after every keystroke");
}
BENCHMARK(BM_VolatilityKeystrokeRepainted)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
