// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"
#include "calculator/over_time_model.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/line_series.h"
#include "calculator/strategy_presets.h"
#include "ui/strategy_window.h"

#include <QChartView>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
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
// began, and how many one widget (the chart's view, the table's) had.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *watched) : watched_(watched)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintClock() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!painting) {
            painting = true;
            firstPaint = std::chrono::steady_clock::now();
        }
        if (watched == watched_)
            ++watchedPaints;
        return false;
    }

    bool painting = false;
    std::chrono::steady_clock::time_point firstPaint;
    long watchedPaints = 0;

private:
    QWidget *watched_;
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
    else if (clock.watchedPaints < static_cast<long>(state.iterations()))
        state.SkipWithError("the chart was not repainted after every keystroke");
}
BENCHMARK(BM_VolatilityKeystrokeRepainted)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Counts the over-time table's rebuilds.
struct RebuildCount {
    explicit RebuildCount(TMainForm &form)
    {
        QObject::connect(form.OverTime, &calculator::TOverTimeModel::Rebuilt, [this] { ++count; });
    }
    long count = 0;
};

// Between 0 and 0.5 in the dividend field, which recalculates whatever has the
// focus: with the profit/loss table's page in front (argument 1) the table is
// rebuilt (9 dates by 21 prices) on top of the keystroke; behind (0) it is not.
// Unpainted, as above.
void BM_DividendKeystroke(benchmark::State &state)
{
    TMainForm form;
    if (!EnterWorkedExample(form)) {
        state.SkipWithError("the window did not price the worked example");
        return;
    }
    form.EditDividend->setText(QStringLiteral("0."));
    const bool shown = state.range(0) != 0;
    form.PageControl->setCurrentWidget(shown ? form.TabSheetOverTime : form.TabSheetOptCalc);
    RebuildCount rebuilds(form);
    bool erase = false;
    for (auto _ : state) {
        if (erase)
            QTest::keyClick(form.EditDividend, Qt::Key_Backspace);
        else
            QTest::keyClick(form.EditDividend, Qt::Key_5);
        erase = !erase;
    }
    if (rebuilds.count != (shown ? static_cast<long>(state.iterations()) : 0))
        state.SkipWithError("the table was not rebuilt exactly after every keystroke while shown");
}
BENCHMARK(BM_DividendKeystroke)
    ->ArgName("table_shown")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The table's rebuild alone, as the chart's redraw hands it a new line with
// the page in front: the 189 values, the model's notifications and the view's
// response to them, unpainted. The volatility alternates between 25 % and 20 %.
void BM_TableRebuild(benchmark::State &state)
{
    TMainForm form;
    if (!EnterWorkedExample(form)) {
        state.SkipWithError("the window did not price the worked example");
        return;
    }
    form.PageControl->setCurrentWidget(form.TabSheetOverTime);
    calculator::TOverTimeInputs situation;
    situation.S = 100;
    situation.K = 100;
    situation.P = 3.0015;
    situation.priced = {0.03, 0.25, 0};
    situation.life = 30;
    situation.xMin = form.LineSeries2->MinXValue();
    situation.xMax = form.LineSeries2->MaxXValue();
    for (const auto &leg : form.Legs())
        situation.legs.push_back(*leg);
    RebuildCount rebuilds(form);
    const QDate today = form.CalculationDate->date();
    for (auto _ : state) {
        situation.priced.sigma = situation.priced.sigma == 0.25 ? 0.2 : 0.25;
        form.OverTime->Update(situation, today);
    }
    if (rebuilds.count != static_cast<long>(state.iterations()) || form.OverTime->rowCount() != 21)
        state.SkipWithError("the table was not rebuilt after every new line");
}
BENCHMARK(BM_TableRebuild)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The shown window with the table's page in front, up to the end of the
// repaint. The fields are hidden there, so the keystroke goes to the one that
// computes without the focus: the dividend, between 0 and 0.5, which moves
// every cell before the dividend's day and none of the prices or dates.
void BM_DividendKeystrokeTableRepainted(benchmark::State &state)
{
    TMainForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !EnterWorkedExample(form)) {
        state.SkipWithError("the shown window did not price the worked example");
        return;
    }
    form.EditDividend->setText(QStringLiteral("0."));
    form.PageControl->setCurrentWidget(form.TabSheetOverTime);
    QCoreApplication::processEvents();
    RebuildCount rebuilds(form);
    PaintClock clock(form.GridOverTime->viewport());
    std::chrono::duration<double, std::micro> painting{0};
    bool erase = false;
    for (auto _ : state) {
        clock.painting = false;
        if (erase)
            QTest::keyClick(form.EditDividend, Qt::Key_Backspace);
        else
            QTest::keyClick(form.EditDividend, Qt::Key_5);
        erase = !erase;
        QCoreApplication::sendPostedEvents();
        if (clock.painting)
            painting += std::chrono::steady_clock::now() - clock.firstPaint;
    }
    state.counters["paint_us"] = benchmark::Counter(painting.count(), benchmark::Counter::kAvgIterations);
    if (rebuilds.count != static_cast<long>(state.iterations()))
        state.SkipWithError("the table was not rebuilt after every keystroke");
    else if (clock.watchedPaints < static_cast<long>(state.iterations()))
        state.SkipWithError("the table was not repainted after every keystroke");
}
BENCHMARK(BM_DividendKeystrokeTableRepainted)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The strategy window with an iron condor (argument 0) or twenty legs (1: five
// condors at strikes spread apart, two expirations), the market's volatility
// at 25 % and the focus in its field.
bool EnterPosition(TStrategyWindow &window, int twenty)
{
    calculator::TStrategyState state;
    state.SecurityPrice = QStringLiteral("100");
    state.Volatility = QStringLiteral("25");
    state.Dividend = QStringLiteral("1");
    state.CalculationDate = QDate(2026, 3, 2);
    state.DividendDate = state.CalculationDate.addDays(15);
    const calculator::TMarket market = calculator::MarketOf(state);
    const std::vector<calculator::TStrategyLeg> condor =
        calculator::PresetLegs(calculator::TPreset::IronCondor, market, state.CalculationDate.addDays(30));
    for (int copy = 0; copy < (twenty ? 5 : 1); ++copy)
        for (calculator::TStrategyLeg leg : condor) {
            leg.Strike += 2 * copy;
            leg.Expiration = leg.Expiration.addDays(copy % 2 * 14);
            state.Legs.push_back(leg);
        }
    window.SetState(state, QStringLiteral("bench"));
    window.EditVolatility->setFocus(Qt::MouseFocusReason);
    return window.StaleReason().isEmpty() && window.Summary().has_value();
}

// Alternates 25 -> 2 -> 25 in the market's volatility.
void StrategyKeystroke(TStrategyWindow &window, bool &erase)
{
    QTest::keyClick(window.EditVolatility, erase ? Qt::Key_Backspace : Qt::Key_5);
    erase = !erase;
}

// A keystroke in the strategy window: conversions, the model's summary, three
// lines and the table by price and date, unpainted.
void BM_StrategyKeystroke(benchmark::State &state)
{
    TMainForm form;
    TStrategyWindow window(&form);
    if (!EnterPosition(window, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the strategy window did not compute the position");
        return;
    }
    bool erase = true;
    for (auto _ : state)
        StrategyKeystroke(window, erase);
    if (!window.StaleReason().isEmpty())
        state.SkipWithError("the keystrokes left the results stale");
}
BENCHMARK(BM_StrategyKeystroke)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMicrosecond);

// The same keystroke through the shown strategy window, up to the end of its
// repaint (summary, legs, chart and table), beside the first page's
// BM_VolatilityKeystrokeRepainted.
void BM_StrategyKeystrokeRepainted(benchmark::State &state)
{
    TMainForm form;
    TStrategyWindow window(&form);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !EnterPosition(window, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the shown strategy window did not compute the position");
        return;
    }
    QCoreApplication::processEvents();
    PaintClock clock(window.Chart->viewport());
    std::chrono::duration<double, std::micro> painting{0};
    bool erase = true;
    for (auto _ : state) {
        clock.painting = false;
        StrategyKeystroke(window, erase);
        QCoreApplication::sendPostedEvents();
        if (clock.painting)
            painting += std::chrono::steady_clock::now() - clock.firstPaint;
    }
    state.counters["paint_us"] = benchmark::Counter(painting.count(), benchmark::Counter::kAvgIterations);
    if (clock.watchedPaints < static_cast<long>(state.iterations()))
        state.SkipWithError("the chart was not repainted after every keystroke");
}
BENCHMARK(BM_StrategyKeystrokeRepainted)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMicrosecond);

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
