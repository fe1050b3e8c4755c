// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/chart_readout.h"
#include "calculator/conversions.h"
#include "platform/line_series.h"
#include "ui/chart_menu.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Checks the window's chart extras: the read-out shown under the pointer and by a keyboard cursor,
// the chart's context menu, copying and saving the chart as a picture, copying the results as
// text, the fields' tooltips and the help page. ExtrasTest adds helpers on top of WindowTest that
// enter the worked option, map a security price to a viewport pixel, send a tooltip event there,
// tab onto the chart and find a chart action by its text. Parameterised suites pair a case struct
// with an operator<< so each failure names its case. SaveChart replaces the file dialog with a
// chooser that records what the dialog offered and returns a preset path and filter; it installs
// the chooser in SetUp and removes it in TearDown. Pure functions such as BreakEvenText,
// ChartTitle and ChartFileFor are checked without user input.
class ExtrasTest : public WindowTest {
protected:
    // Security price 100, strike 100, life 30, rate 3: priced at 25 % volatility
    // (3.0015 for the call, 2.7518 for the put), or solved from a market price.
    void EnterWorkedOption(bool call, const QString &market_price = {})
    {
        // The put is chosen before any input, so the pricing or solving that the later typing
        // triggers runs for the put.
        if (!call)
            Click(Form().RadioButtonPut);
        EnterInputs(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"));
        // An empty market price runs price mode by typing the volatility. Any other price runs
        // volatility mode by typing it into Option Price.
        if (market_price.isEmpty())
            Type(Form().EditVol, QStringLiteral("25"));
        else
            Type(Form().EditOptPrice, market_price);
    }

    // The viewport's pixel nearest to a security price, on the zero line.
    QPoint PointerAt(double price)
    {
        QChart *chart = Form().Chart3->chart();
        // mapToPosition works in the series' axis values, so (price, 0) lands on the zero line at
        // that price. The result is in chart coordinates.
        const QPointF at = chart->mapToPosition(QPointF(price, 0), Form().LineSeries2);
        // The point goes from chart coordinates to scene coordinates and then, through the view,
        // to viewport coordinates rounded to a whole pixel. That is why the pixel is only the
        // nearest one to the price.
        return Form().Chart3->mapFromScene(chart->mapToScene(at));
    }

    // The tooltip shown once the pointer has rested at pos; empty when none shows.
    QString TooltipAt(const QPoint &pos)
    {
        QWidget *viewport = Form().Chart3->viewport();
        // A ToolTip help event carrying the local and global position is what Qt sends after the
        // pointer rests. sendEvent delivers it synchronously, so the tooltip state can be read
        // right after.
        QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        // The visibility check comes first because QToolTip::text can still return the last text
        // after the tooltip has gone.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // A hidden tooltip lingers a moment before it goes.
    void NoTooltipShowing()
    {
        QToolTip::hideText();
        // qWaitFor keeps the event loop running until the tooltip is gone or its timeout passes.
        // Without this wait, a tooltip left from an earlier step could pass for a new one.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }

    // Tab from the last field, as a keyboard user reaches the chart.
    void TabToChart()
    {
        Focus(Form().EditOptPrice);
        // Tab moves the focus along the window's tab order. The assert checks that the chart comes
        // right after Option Price, which the cursor tests rely on.
        QTest::keyClick(Form().EditOptPrice, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Form().Chart3);
    }

    QAction *Action(const QString &text)
    {
        // Looks up the action by its visible text, so the text here must match the menu's wording
        // exactly, including the ellipsis character.
        for (QAction *action : Form().Chart3->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

};

// One place the pointer is put, given as a security price, and the tooltip expected there.
struct Reading {
    double price;
    QString tooltip;
};

struct ReadoutCase {
    const char *name;
    bool call;
    QString market_price;  // empty: priced at 25 %
    // When true, the case runs under DecimalCommaLocale, so every number is entered and read with
    // a comma as the decimal sign.
    bool comma;
    std::vector<Reading> readings;
};

// Names the case in failure messages, because the same name appears both with and without the
// decimal comma.
std::ostream &operator<<(std::ostream &os, const ReadoutCase &c)
{
    return os << c.name << " (" << (c.call ? "call" : "put") << ", "
              << (c.market_price.isEmpty() ? "volatility 25" : "market price " + c.market_price.toStdString())
              << (c.comma ? ", decimal comma)" : ")");
}

class PointerReadout : public ExtrasTest, public testing::WithParamInterface<ReadoutCase> {};

// Call: -100 P up to the strike 100, then +100 a unit up to the range end 150;
// put: 100 (100 - x - P) from the range end 50 up to the strike, -100 P beyond.
TEST_P(PointerReadout, ShowsPriceProfitOrLossAndBreakEvenUnderThePointer)
{
    const ReadoutCase &c = GetParam();
    // The locale object is created only for comma cases. It stays in scope to the end of the test,
    // so the entry and every read-out use it.
    std::optional<DecimalCommaLocale> comma;
    if (c.comma)
        comma.emplace();
    EnterWorkedOption(c.call, c.market_price);
    // Every whole price is one the pointer can name while a pixel spans at most one unit.
    ASSERT_GE(Form().Chart3->chart()->plotArea().width(), 100) << c;

    for (const Reading &r : c.readings)
        EXPECT_EQ(TooltipAt(PointerAt(r.price)), r.tooltip) << c << " at " << r.price;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedOptions, PointerReadout,
    testing::Values(
        ReadoutCase{"worked call",
                    true,
                    {},
                    false,
                    {{80, "Security price 80\nLoss 300.15\nBreak-even 103"},
                     {125, "Security price 125\nProfit 2199.85\nBreak-even 103"},
                     {103, "Security price 103\nLoss 0.15\nBreak-even 103"}}},
        ReadoutCase{"worked put",
                    false,
                    {},
                    false,
                    {{120, "Security price 120\nLoss 275.18\nBreak-even 97.25"},
                     {75, "Security price 75\nProfit 2224.82\nBreak-even 97.25"},
                     {97, "Security price 97\nProfit 24.82\nBreak-even 97.25"}}},
        ReadoutCase{"call bought at 3",
                    true,
                    QStringLiteral("3"),
                    false,
                    {{103, "Security price 103\nProfit 0\nBreak-even 103"},
                     {140, "Security price 140\nProfit 3700\nBreak-even 103"}}},
        ReadoutCase{"put bought at 3",
                    false,
                    QStringLiteral("3"),
                    false,
                    {{97, "Security price 97\nProfit 0\nBreak-even 97"},
                     {60, "Security price 60\nProfit 3700\nBreak-even 97"}}},
        ReadoutCase{"worked call",
                    true,
                    {},
                    true,
                    {{80, "Security price 80\nLoss 300,15\nBreak-even 103"},
                     {125, "Security price 125\nProfit 2199,85\nBreak-even 103"}}},
        ReadoutCase{"worked put",
                    false,
                    {},
                    true,
                    {{97, "Security price 97\nProfit 24,82\nBreak-even 97,25"},
                     {120, "Security price 120\nLoss 275,18\nBreak-even 97,25"}}}));

TEST_F(ExtrasTest, NoReadoutBeforeTheFirstLineNorOutsideThePlot)
{
    QChart *chart = Form().Chart3->chart();
    // The centre of the plot, taken from chart coordinates through the scene to the viewport, the
    // same way PointerAt maps a price.
    const QPoint centre = Form().Chart3->mapFromScene(chart->mapToScene(chart->plotArea().center()));
    NoTooltipShowing();
    EXPECT_EQ(TooltipAt(centre), QString()) << "only the zero line is drawn";

    // Once an option is priced, a profit line crosses the plot and the same pixel gives a
    // read-out.
    EnterWorkedOption(true);
    ASSERT_NE(TooltipAt(centre), QString());
    NoTooltipShowing();
    // The earlier tooltip is hidden first, so an empty answer here really means nothing was shown
    // at the corner.
    EXPECT_EQ(TooltipAt(QPoint(1, 1)), QString()) << "the corner of the view is outside the plot";
}

// Security price 125 on the worked call: at 30 % the call costs 3.5758, so the
// contract makes 100 (125 - 100 - 3.5758) and breaks even at 103.5758.
TEST_F(ExtrasTest, AShowingReadoutFollowsTheRedrawnLine)
{
    EnterWorkedOption(true);
    const QPoint at = PointerAt(125);
    ASSERT_EQ(TooltipAt(at), "Security price 125\nProfit 2199.85\nBreak-even 103");

    // Retyping the volatility reprices the call and redraws its line. processEvents lets the
    // redraw and the tooltip update run before the checks.
    Retype(Form().EditVol, QStringLiteral("30"));
    QCoreApplication::processEvents();

    ASSERT_EQ(Form().EditOptPrice->text(), "3.5758");
    // The pointer has not moved, yet the tooltip that is already showing is rewritten for the new
    // line. At the 3.5758 price the break-even 103.5758 takes four significant digits, "103.6".
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Security price 125\nProfit 2142.42\nBreak-even 103.6");
    NoTooltipShowing();
}

// Strike 0.01, priced at 25 %: the call costs 0.0003 (0.00030015), so it breaks
// even at 0.0103, which cents would round to the strike.
TEST_F(ExtrasTest, BreakEvenIsWrittenAsAPrice)
{
    EnterInputs(QStringLiteral("0.01"), QStringLiteral("0.01"), QStringLiteral("30"));
    Type(Form().EditVol, QStringLiteral("25"));
    ASSERT_EQ(Form().EditOptPrice->text(), "0.0003");

    // The price 0.012 is above the strike, on the rising part of the call's line. Only the end of
    // the tooltip is checked, because the break-even is the part written with a price's places
    // rather than cents.
    const QString tooltip = TooltipAt(PointerAt(0.012));
    EXPECT_TRUE(tooltip.endsWith("\nBreak-even 0.0103")) << tooltip.toStdString();
    NoTooltipShowing();
}

// A break-even value, the width of one plot pixel in price units, and the text expected.
struct BreakEvenCase {
    double break_even, pixel;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const BreakEvenCase &c)
{
    return os << "break-even " << c.break_even << ", a pixel " << c.pixel << " wide";
}

// Four significant digits, unless the pointer's price step (1, 2 or 5 times a
// power of ten at or above the pixel's width) has more places.
TEST(BreakEvenText, FourSignificantDigitsOrThePointersPlacesWhicheverIsFiner)
{
    // Worked case: for a pixel 0.004 wide, the step is the smallest 1, 2 or 5 times a power of ten
    // at or above it, 0.005, which has 3 places. Four significant digits of 1001.1234 need none,
    // so the finer rule wins and the text is 1001.123.
    const BreakEvenCase cases[] = {
        {0.0103, 5e-5, "0.0103"},          // 4 digits: 0.01030; the step 0.00005 has 5 places
        {0.0103, 0.004, "0.0103"},         // the step 0.005 has 3 places, 4 digits give 5
        {103.0015, 0.5, "103"},            // 103.0
        {97.2482, 0.5, "97.25"},           // 4 digits beat the step 0.5
        {1001.1234, 0.004, "1001.123"},    // the step 0.005 beats 4 digits (1001)
        {1001.1234, 0.006, "1001.12"},     // the pixel rounds up to the step 0.01
        {1001.1234, 0.0015, "1001.123"},   // the step 0.002
        {123456.7, 1000, "123500"},        // 4 digits beat the step 1000
        {0.5, 10, "0.5"},
        {-2.34567, 0.05, "-2.346"},        // a put bought above its strike
        {0, 0.5, "0"},
        {98765432.1, 2e5, "98770000"},
        {1.23456789012345678e17, 1e-3, "1.23456789012346E17"},  // no place left to round at
    };
    // The cases run with the default locale, so each expected text uses a decimal point.
    for (const BreakEvenCase &c : cases)
        EXPECT_EQ(calculator::BreakEvenText(c.break_even, c.pixel).toStdString(), c.text) << c;

    // The same value under the decimal-comma locale changes only the decimal sign.
    const DecimalCommaLocale comma;
    EXPECT_EQ(calculator::BreakEvenText(0.0103, 5e-5).toStdString(), "0,0103");
}

TEST_F(ExtrasTest, ContextMenuOffersTheThreeActionsByName)
{
    QChartView *chart = Form().Chart3;
    // With ActionsContextMenu, Qt builds the menu from the widget's actions in the order they were
    // added, so the list of actions is exactly what the menu shows.
    ASSERT_EQ(chart->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (QAction *action : chart->actions()) {
        texts.append(action->text());
        // Each action's parent must be the chart, which ties its lifetime to the chart's.
        EXPECT_EQ(action->parent(), chart) << action->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Copy Chart", "Save Chart As…", "Copy Results", "Add to Strategy"}));

    // What a screen reader reads for each entry.
    QMenu menu;
    // A separate menu is built from the same actions so its accessible children can be read. Each
    // child's Name is what a screen reader announces.
    menu.addActions(chart->actions());
    QAccessibleInterface *menu_access = QAccessible::queryAccessibleInterface(&menu);
    // queryAccessibleInterface returns null when no accessible interface exists for the menu, and
    // the loop below cannot run without one.
    ASSERT_NE(menu_access, nullptr);
    QStringList names;
    for (int i = 0; i < menu_access->childCount(); ++i)
        names.append(menu_access->child(i)->text(QAccessible::Name));
    EXPECT_EQ(names, texts);

    // A right click on the plot opens the menu.
    const QPoint pos = chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->plotArea().center()));
    // The event is sent to the viewport, the widget that receives the view's mouse input.
    // MenuOpenedBy is expected to return the texts of the menu that opens while the callback runs.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, chart->viewport()->mapToGlobal(pos));
    EXPECT_EQ(MenuOpenedBy([&] { QApplication::sendEvent(chart->viewport(), &event); }), texts);
}

struct MenuKeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

std::ostream &operator<<(std::ostream &os, const MenuKeyCase &c)
{
    return os << c.name;
}

class MenuKey : public ExtrasTest, public testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuKey, OpensTheChartsContextMenuWhenTheChartHasTheFocus)
{
    const MenuKeyCase &c = GetParam();
    EnterWorkedOption(true);
    // Key events go to the focused widget, so the chart must hold the focus before Shift+F10 or
    // the Menu key is pressed.
    TabToChart();

    EXPECT_EQ(MenuOpenedBy([&] { QTest::keyClick(Form().Chart3, c.key, c.modifiers); }),
              (QStringList{"Copy Chart", "Save Chart As…", "Copy Results", "Add to Strategy"}))
        << c;
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKey,
                         testing::Values(MenuKeyCase{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier},
                                         MenuKeyCase{"Menu", Qt::Key_Menu, Qt::NoModifier}),
                         [](const testing::TestParamInfo<MenuKeyCase> &info) { return std::string(info.param.name); });

// One key press, the security price the cursor should then be at, the tooltip expected at that
// price, and the text expected to be announced.
struct CursorStep {
    Qt::Key key;
    double price;
    QString tooltip;
    QString spoken;
};

struct CursorCase {
    const char *name;
    QString rate;
    QString value; // the call's value at volatility 25
    std::vector<CursorStep> steps;
};

std::ostream &operator<<(std::ostream &os, const CursorCase &c)
{
    return os << c.name << " (call, security price 100, strike 100, life 30, rate " << c.rate.toStdString()
              << ", volatility 25)";
}

// Names a key in failure messages. Keys that the cursor cases do not use come out as "?".
const char *KeyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    case Qt::Key_PageUp: return "PageUp";
    case Qt::Key_PageDown: return "PageDown";
    default: return "?";
    }
}

class ReadoutCursor : public ExtrasTest, public testing::WithParamInterface<CursorCase> {};

// The call's line: -100 P up to the strike 100, then +100 a unit up to the
// axis' end 150; its break-even 100 + P. The first arrow key shows the cursor
// at the security price; each key then shows the read-out at the cursor as the
// tooltip, the same as the pointer's at that price, and raises it in words.
TEST_P(ReadoutCursor, KeysWalkTheSecurityPricesInTheReadoutsSteps)
{
    const CursorCase &c = GetParam();
    EnterWorkedOption(true);
    // A different rate changes the call's value, and every expected profit in the case is built on
    // it. The ASSERT stops the case when the value differs.
    Retype(Form().EditRate, c.rate);
    ASSERT_EQ(Form().EditOptPrice->text(), c.value) << c;
    // 100 units over the plot: a pixel spans more than half a unit and at most one, a step of 1.
    const qreal plot = Form().Chart3->chart()->plotArea().width();
    // The axis spans 100 units, from 50 to 150. With a plot 100 to 200 pixels wide, a pixel covers
    // more than half a unit and at most one, so the read-out's step is 1.
    ASSERT_TRUE(plot >= 100 && plot < 200) << c << ": plot " << plot << " pixels wide";
    TabToChart();
    // The spy records each readoutSpoken emission, and the text to announce is its first argument.
    QSignalSpy spoken(Form().Chart3, &platform::TChartView::readoutSpoken);

    for (const CursorStep &step : c.steps) {
        QTest::keyClick(Form().Chart3, step.key);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), step.tooltip) << c << ", " << KeyName(step.key);
        ASSERT_EQ(spoken.count(), 1) << c << ", " << KeyName(step.key);
        // takeFirst empties the spy after each key, so the next key's check of exactly one
        // emission counts only its own announcement.
        EXPECT_EQ(spoken.takeFirst().at(0).toString(), step.spoken) << c << ", " << KeyName(step.key);
    }
    for (const CursorStep &step : c.steps)
        EXPECT_EQ(TooltipAt(PointerAt(step.price)), step.tooltip) << c << ": the pointer at " << step.price;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedCall, ReadoutCursor,
    testing::Values(
        CursorCase{"rate 5",
                   QStringLiteral("5"),
                   QStringLiteral("3.0852"),
                   {{Qt::Key_Right, 100, "Security price 100\nLoss 308.52\nBreak-even 103.1",
                     "Security price 100, loss 308.52, break-even 103.1"},
                    {Qt::Key_Right, 101, "Security price 101\nLoss 208.52\nBreak-even 103.1",
                     "Security price 101, loss 208.52, break-even 103.1"},
                    {Qt::Key_PageUp, 111, "Security price 111\nProfit 791.48\nBreak-even 103.1",
                     "Security price 111, profit 791.48, break-even 103.1"},
                    {Qt::Key_PageUp, 121, "Security price 121\nProfit 1791.48\nBreak-even 103.1",
                     "Security price 121, profit 1791.48, break-even 103.1"},
                    {Qt::Key_Home, 50, "Security price 50\nLoss 308.52\nBreak-even 103.1",
                     "Security price 50, loss 308.52, break-even 103.1"},
                    {Qt::Key_Left, 50, "Security price 50\nLoss 308.52\nBreak-even 103.1",
                     "Security price 50, loss 308.52, break-even 103.1"},
                    {Qt::Key_PageDown, 50, "Security price 50\nLoss 308.52\nBreak-even 103.1",
                     "Security price 50, loss 308.52, break-even 103.1"},
                    {Qt::Key_End, 150, "Security price 150\nProfit 4691.48\nBreak-even 103.1",
                     "Security price 150, profit 4691.48, break-even 103.1"},
                    {Qt::Key_Right, 150, "Security price 150\nProfit 4691.48\nBreak-even 103.1",
                     "Security price 150, profit 4691.48, break-even 103.1"},
                    {Qt::Key_PageDown, 140, "Security price 140\nProfit 3691.48\nBreak-even 103.1",
                     "Security price 140, profit 3691.48, break-even 103.1"},
                    {Qt::Key_Left, 139, "Security price 139\nProfit 3591.48\nBreak-even 103.1",
                     "Security price 139, profit 3591.48, break-even 103.1"}}},
        CursorCase{"rate 3",
                   QStringLiteral("3"),
                   QStringLiteral("3.0015"),
                   {{Qt::Key_Left, 100, "Security price 100\nLoss 300.15\nBreak-even 103",
                     "Security price 100, loss 300.15, break-even 103"},
                    {Qt::Key_End, 150, "Security price 150\nProfit 4699.85\nBreak-even 103",
                     "Security price 150, profit 4699.85, break-even 103"},
                    {Qt::Key_PageDown, 140, "Security price 140\nProfit 3699.85\nBreak-even 103",
                     "Security price 140, profit 3699.85, break-even 103"},
                    {Qt::Key_PageDown, 130, "Security price 130\nProfit 2699.85\nBreak-even 103",
                     "Security price 130, profit 2699.85, break-even 103"},
                    {Qt::Key_Left, 129, "Security price 129\nProfit 2599.85\nBreak-even 103",
                     "Security price 129, profit 2599.85, break-even 103"},
                    {Qt::Key_Left, 128, "Security price 128\nProfit 2499.85\nBreak-even 103",
                     "Security price 128, profit 2499.85, break-even 103"},
                    {Qt::Key_Left, 127, "Security price 127\nProfit 2399.85\nBreak-even 103",
                     "Security price 127, profit 2399.85, break-even 103"},
                    {Qt::Key_Left, 126, "Security price 126\nProfit 2299.85\nBreak-even 103",
                     "Security price 126, profit 2299.85, break-even 103"},
                    {Qt::Key_Left, 125, "Security price 125\nProfit 2199.85\nBreak-even 103",
                     "Security price 125, profit 2199.85, break-even 103"}}}),
    [](const testing::TestParamInfo<CursorCase> &info) {
        // Deletes the space at index 4, so "rate 5" becomes "rate5", a valid test name.
        return std::string(info.param.name).replace(4, 1, "");
    });

// The cursor is a thin dark line across the plot at its price, shown while the
// chart has the focus; the pointer's read-out needs no focus and draws none.
TEST_F(ExtrasTest, ReadoutCursorIsAThinLineWhileTheChartHasTheFocus)
{
    EnterWorkedOption(true);
    Focus(Form().EditOptPrice);
    // Three pictures are taken: with the focus elsewhere, with the chart focused but no cursor
    // yet, and with the cursor moved to 120.
    const QImage unfocused = Form().Chart3->grab().toImage();
    TabToChart();
    const QImage focused = Form().Chart3->grab().toImage();
    QTest::keyClick(Form().Chart3, Qt::Key_Right); // 100
    QTest::keyClick(Form().Chart3, Qt::Key_PageUp); // 110
    QTest::keyClick(Form().Chart3, Qt::Key_PageUp); // 120
    const QImage marked = Form().Chart3->grab().toImage();

    QChart *chart = Form().Chart3->chart();
    const QRectF plot = chart->plotArea();
    // grab() includes the view's frame, so the viewport's offset is added to turn the pointer's
    // viewport pixel into a column of the grabbed picture.
    const int x = Form().Chart3->viewport()->x() + PointerAt(120).x();
    // Two pixels are kept clear at the top and bottom of the plot, so the plot's border is not
    // counted as the line.
    const int top = Form().Chart3->viewport()->y() + static_cast<int>(plot.top()) + 2;
    const int bottom = Form().Chart3->viewport()->y() + static_cast<int>(plot.bottom()) - 2;
    int dark = 0, rows = 0, neighbours_changed = 0;
    for (int y = top; y <= bottom; ++y, ++rows) {
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, qGray(marked.pixel(x + dx, y)));
        // A gray level below 64 counts as dark, and at least nine rows in ten must be dark.
        dark += darkest < 64;
        for (int dx : {-3, 3})
            neighbours_changed += marked.pixel(x + dx, y) != focused.pixel(x + dx, y);
    }
    EXPECT_GE(dark, rows * 9 / 10) << "a dark line from the top of the plot to its bottom at x " << x;
    EXPECT_EQ(neighbours_changed, 0) << "the line is thin";

    QTest::keyClick(Form().Chart3, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), Form().Chart3);
    // Once the focus leaves, the picture must match the one taken before the chart was ever
    // focused, so both the frame and the line are gone.
    EXPECT_EQ(Form().Chart3->grab().toImage(), unfocused) << "the line goes with the focus";
    // A tooltip may still show, but not a read-out left over from the cursor.
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text().startsWith("Security price"));
}

struct StartCase {
    const char *name;
    QString security; // typed after the chart was drawn for 120
    const char *box;  // the message it shows, if any
    QString first;    // the first line of the read-out after the first arrow key
};

std::ostream &operator<<(std::ostream &os, const StartCase &c)
{
    return os << c.name << " (security price " << c.security.toStdString() << ")";
}

class ReadoutCursorStart : public ExtrasTest, public testing::WithParamInterface<StartCase> {};

// Security price 120, strike 100, call: the axis runs from 20 to 180 (the
// sold leg at 1.5 times 120, as far below the strike), its middle is 100.
TEST_P(ReadoutCursorStart, FirstArrowKeyShowsTheSecurityPriceOrTheMiddleOfTheAxis)
{
    const StartCase &c = GetParam();
    EnterInputs(QStringLiteral("120"), QStringLiteral("100"), QStringLiteral("30"));
    Type(Form().EditVol, QStringLiteral("25"));
    // Retyping the security price redraws the chart only for a value it can draw. 120 keeps the
    // cursor's start on the axis. With 0 or the text "x" the axis stays at 20 to 180, so the first
    // arrow key starts in its middle, 100.
    Retype(Form().EditSecurityPrice, c.security);
    // A null box means nothing is checked about boxes for that case.
    if (c.box) {
        EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(QString::fromLatin1(c.box))}) << c;
    }
    TabToChart();

    QTest::keyClick(Form().Chart3, Qt::Key_Right);

    // section with start and end 0 takes only the first line of the tooltip, the security price.
    EXPECT_EQ(QToolTip::text().section(u'\n', 0, 0), c.first) << c;
}

INSTANTIATE_TEST_SUITE_P(
    SecurityPrices, ReadoutCursorStart,
    testing::Values(StartCase{"on the axis", QStringLiteral("120"), nullptr, QStringLiteral("Security price 120")},
                    StartCase{"not drawn, off the axis", QStringLiteral("0"), nullptr,
                              QStringLiteral("Security price 100")},
                    StartCase{"not a number", QStringLiteral("x"), "'x' is not a valid floating point value.",
                              QStringLiteral("Security price 100")}),
    [](const testing::TestParamInfo<StartCase> &info) {
        std::string name = info.param.name;
        // Removes spaces and commas so that each case name, such as "not drawn, off the axis",
        // becomes a valid test name.
        std::erase_if(name, [](char ch) { return ch == ' ' || ch == ','; });
        return name;
    });

// Back on the chart, the first arrow key shows the cursor where it was left.
TEST_F(ExtrasTest, ReadoutCursorComesBackWhereItWasLeft)
{
    EnterWorkedOption(true);
    TabToChart();
    // End moves the cursor to 150 and Left to 149, the place it is left at.
    QTest::keyClick(Form().Chart3, Qt::Key_End);
    QTest::keyClick(Form().Chart3, Qt::Key_Left);
    QTest::keyClick(Form().Chart3, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), Form().Chart3);
    // Backtab returns the focus from the next widget to the chart.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Form().Chart3);

    // The first arrow key after coming back shows 149 without moving, and only the second moves
    // the cursor, to 148.
    QTest::keyClick(Form().Chart3, Qt::Key_Left);
    EXPECT_EQ(QToolTip::text().section(u'\n', 0, 0), "Security price 149");
    QTest::keyClick(Form().Chart3, Qt::Key_Left);
    EXPECT_EQ(QToolTip::text().section(u'\n', 0, 0), "Security price 148");
}

// A redraw while the cursor shows (a change made from code: the user's own
// changes take the focus away) keeps it at its price, or at the nearer end of
// a shorter axis, and reads the new line.
TEST_F(ExtrasTest, ReadoutCursorFollowsARedraw)
{
    EnterWorkedOption(true);
    TabToChart();
    QTest::keyClick(Form().Chart3, Qt::Key_Right);
    ASSERT_EQ(QToolTip::text(), "Security price 100\nLoss 300.15\nBreak-even 103");

    // setChecked from code leaves the focus on the chart, whereas a click would take it. The put
    // is priced at 2.7518.
    Form().RadioButtonPut->setChecked(true);
    ASSERT_EQ(Form().EditOptPrice->text(), "2.7518");
    QCoreApplication::processEvents();
    // After the redraw, the cursor stays at 100 and reads the put's line. At 100 the put ends
    // worthless, so the loss is 100 × 2.7518 = 275.18.
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(),
              "Security price 100\nLoss 275.18\nBreak-even 97.25");

    QTest::keyClick(Form().Chart3, Qt::Key_End);
    ASSERT_EQ(QToolTip::text(), "Security price 150\nLoss 275.18\nBreak-even 97.25");
    // Strike 80: the put's axis runs from 40 to 120.
    Form().EditStrike->setText(QStringLiteral("80"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QToolTip::text().startsWith("Security price 120\n")) << QToolTip::text().toStdString();
    // 80 units over the same plot: a step of 0.5.
    QTest::keyClick(Form().Chart3, Qt::Key_Left);
    EXPECT_TRUE(QToolTip::text().startsWith("Security price 119.5\n")) << QToolTip::text().toStdString();
}

TEST_F(ExtrasTest, CopyResultsListsEveryFieldAsShown)
{
    // The two dates are 30 days apart, so Life is expected to read 30 once the inputs are entered.
    Form().CalculationDate->setDate(QDate(2026, 1, 5));
    Form().ExpirationDate->setDate(QDate(2026, 2, 4));
    Click(Form().RadioButtonPut);
    Retype(Form().EditSecurityPrice, QStringLiteral("100"));
    Retype(Form().EditStrike, QStringLiteral("100"));
    Type(Form().EditVol, QStringLiteral("25"));
    ASSERT_EQ(Form().EditLife->text(), "30");
    // The clipboard is cleared first, so text left by an earlier step cannot pass for the copy.
    QGuiApplication::clipboard()->clear();

    Action(QStringLiteral("Copy Results"))->trigger();

    // The dates are expected as the date edit displays them, so the check follows that widget's
    // display format.
    const QString format = Form().CalculationDate->displayFormat();
    // Each line is a label, a tab and the value as the field shows it. Every line, including the
    // last, ends with a newline.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Calculation date\t") + QDate(2026, 1, 5).toString(format) +
                  QStringLiteral("\nExpiration date\t") + QDate(2026, 2, 4).toString(format) +
                  QStringLiteral("\nLife\t30\nCall/Put\tPut\nDividend\t0\nInterest Rate\t3\nSecurity price\t100\n"
                                 "Strike\t100\nVolatility\t25\nOption Price\t2.7518\nDelta\t-0.4718\n"
                                 "Gamma\t0.0551\nTheta\t-0.044\nVega\t0.1149\n"));
}

TEST_F(ExtrasTest, CopyResultsWritesTheDecimalCommaAsTheFieldsDo)
{
    const DecimalCommaLocale comma;
    EnterWorkedOption(true);
    Retype(Form().EditRate, QStringLiteral("2,5"));

    Action(QStringLiteral("Copy Results"))->trigger();

    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    // The final newline leaves an empty fifteenth element after the split.
    ASSERT_EQ(lines.size(), 15) << "fourteen lines, each ended";
    // Black-Scholes at 2.5 %: 2.98075, delta 0.52589, gamma 0.05516, theta over 0.00277 years -0.05159, vega 0.11492.
    EXPECT_EQ(lines.mid(3, 11),
              (QStringList{"Call/Put\tCall", "Dividend\t0", "Interest Rate\t2,5", "Security price\t100", "Strike\t100",
                           "Volatility\t25", "Option Price\t2,9808", "Delta\t0,5259", "Gamma\t0,0552",
                           "Theta\t-0,0516", "Vega\t0,1149"}));
}

// The chart as drawn once the focus has left it: no focus frame.
QImage PlainChart(TMainForm &form)
{
    // Clearing the focus removes the focus frame and the keyboard cursor from the view before the
    // picture is taken.
    form.Chart3->clearFocus();
    return form.Chart3->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two pictures of one size, from 0 (the same) to 255 a channel.
double MeanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are converted to one format, so the comparison sees colour and not storage
    // format. b is read at a's coordinates, so it must be at least as large as a.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The sum is divided by three channels times the pixel count, which gives a mean in the 0 to
    // 255 range.
    return sum / (3.0 * x.width() * x.height());
}

// The darkest pixel of a band of the picture, as the sum of its channels.
int Darkest(const QImage &image, const QRect &band)
{
    // The search starts at 765, the sum of white, so a band with no darker pixel returns 765.
    int darkest = 3 * 255;
    for (int row = band.top(); row <= band.bottom(); ++row)
        for (int column = band.left(); column <= band.right(); ++column) {
            const QRgb p = image.pixel(column, row);
            darkest = std::min(darkest, qRed(p) + qGreen(p) + qBlue(p));
        }
    return darkest;
}

// Twice the screen's pixels, a title line on top, and below it the chart as
// drawn: shrunk back to the screen's size it is the chart on the screen.
TEST_F(ExtrasTest, CopyChartIsTheChartAtTwiceTheScreensPixelsUnderATitleLine)
{
    EnterWorkedOption(true);
    QGuiApplication::clipboard()->clear();

    Action(QStringLiteral("Copy Chart"))->trigger();

    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The copied picture is drawn at twice the screen's device pixels, so on a screen with a ratio
    // of 1 the scale is 2.
    const qreal scale = 2 * Form().Chart3->devicePixelRatioF();
    // 265 by 209 is the chart's size in logical pixels, which the SVG test also reads back as the
    // viewBox width.
    const QSize chart = QSize(265, 209) * scale;
    ASSERT_EQ(copied.width(), chart.width());
    ASSERT_GT(copied.height(), chart.height() + 10 * scale) << "no room for a title line";
    // Everything above the chart's scaled height is the title line.
    const int title = copied.height() - chart.height();
    const QImage shrunk = copied.copy(0, title, chart.width(), chart.height());
    // Seen from afar, where the finer lines of the larger picture no longer count.
    const auto afar = [](const QImage &image) {
        // Scaling both pictures to 66 by 52 pixels, about a quarter of the chart's size, with
        // smooth filtering, blurs away the finer lines the larger copy draws.
        return image.scaled(66, 52, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    // About 5 for the chart; the chart moved by 6 pixels gives 10, a blank picture 26.
    EXPECT_LT(MeanDifference(afar(shrunk), afar(PlainChart(Form()))), 7.5) << "below the title is not the chart";
    // A dark pixel somewhere in the title band shows that text was drawn there. A blank band stays
    // near 765.
    EXPECT_LT(Darkest(copied, QRect(0, 0, copied.width(), title)), 100) << "the title line holds no text";
}

// The focus frame and the keyboard's read-out cursor show on the screen, not in the picture.
TEST_F(ExtrasTest, CopyChartLeavesTheFocusFrameAndTheReadoutCursorOut)
{
    EnterWorkedOption(true);
    Focus(Form().Chart3);
    const QImage framed = Form().Chart3->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The first arrow key draws the cursor at the security price.
    QTest::keyClick(Form().Chart3, Qt::Key_Right);
    const QImage cursor = Form().Chart3->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_NE(cursor, framed) << "the cursor line shows on the screen";
    // PlainChart clears the focus, so the chart must be focused again and the cursor brought back
    // before the copy is made.
    ASSERT_NE(framed, PlainChart(Form())) << "the focus frame shows on the screen";
    Focus(Form().Chart3);
    QTest::keyClick(Form().Chart3, Qt::Key_Right);

    Action(QStringLiteral("Copy Chart"))->trigger();
    const QImage marked = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    Form().Chart3->clearFocus();
    Action(QStringLiteral("Copy Chart"))->trigger();
    const QImage plain = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);

    // A copy made with the cursor showing must equal a copy made with no focus at all.
    EXPECT_TRUE(marked == plain) << "the copy shows the keyboard's cursor or focus frame";
}

struct TitleCase {
    const char *name;
    bool call, comma;
    QString security, strike, life, volatility, title;
};

std::ostream &operator<<(std::ostream &os, const TitleCase &c)
{
    return os << c.name;
}

// Black-Scholes at 3 %, written apart: call 100/100, 30 days, 25 %: 3.00147; put the same: 2.75178;
// call 100/99.5, 1 day (T = 1/360), 25 %: 0.81719.
TEST(ChartPictureTitle, NamesTheOptionAsTheFieldsReadIt)
{
    const TitleCase cases[] = {
        {"call", true, false, "100", "100", "30", "25", "Call, strike 100, 30 days, bought at 3.0015"},
        {"put", false, false, "100", "100", "30", "25", "Put, strike 100, 30 days, bought at 2.7518"},
        {"one day", true, false, "100", "99.5", "1", "25", "Call, strike 99.5, 1 day, bought at 0.8172"},
        {"decimal comma", true, true, "100", "99,5", "1", "25", "Call; strike 99,5; 1 day; bought at 0,8172"},
        {"nothing priced", true, false, "", "", "0", "", "Call, 0 days"},
    };
    for (const TitleCase &c : cases) {
        // Each case builds its own form, so no field state carries from one case to the next. The
        // locale is created before the form.
        std::optional<DecimalCommaLocale> comma;
        if (c.comma)
            comma.emplace();
        TMainForm form;
        if (!c.call)
            form.RadioButtonPut->setChecked(true);
        form.EditSecurityPrice->setText(c.security);
        form.EditStrike->setText(c.strike);
        form.EditLife->setText(c.life);
        form.EditVol->setFocus();
        // The title's "bought at" price is the option price that the form computes from these
        // fields, so it follows the Black-Scholes figures above rounded to four places.
        form.EditVol->setText(c.volatility);
        EXPECT_EQ(ChartTitle(form), c.title) << c;
    }
}

// A name typed into the save dialog and the filter chosen there.
struct Typed {
    QString name;
    ChartFormat filter;
};

std::ostream &operator<<(std::ostream &os, const Typed &t)
{
    return os << '"' << t.name.toStdString() << "\" with the " << (t.filter == ChartFormat::kSvg ? "SVG" : "PNG")
              << " filter";
}

struct FileRule {
    Typed typed;
    std::optional<ChartFile> file;  // none: refused
};

TEST(ChartFileFor, AKnownSuffixWinsNoSuffixTakesTheFiltersAnyOtherIsRefused)
{
    constexpr ChartFormat png = ChartFormat::kPng;
    constexpr ChartFormat svg = ChartFormat::kSvg;
    const FileRule rules[] = {
        {{"/tmp/chart.png", png}, ChartFile{"/tmp/chart.png", png}},
        {{"/tmp/chart.png", svg}, ChartFile{"/tmp/chart.png", png}},
        {{"/tmp/chart.svg", png}, ChartFile{"/tmp/chart.svg", svg}},
        {{"/tmp/chart.SVG", svg}, ChartFile{"/tmp/chart.SVG", svg}},
        {{"/tmp/chart.Png", svg}, ChartFile{"/tmp/chart.Png", png}},
        {{"/tmp/chart", png}, ChartFile{"/tmp/chart.png", png}},
        {{"/tmp/chart", svg}, ChartFile{"/tmp/chart.svg", svg}},
        {{"/tmp/spread 1.5 call", svg}, ChartFile{"/tmp/spread 1.5 call.svg", svg}},
        {{"/tmp/spread 1.5 call", png}, ChartFile{"/tmp/spread 1.5 call.png", png}},
        {{"/tmp/K99.5", svg}, ChartFile{"/tmp/K99.5.svg", svg}},
        {{"/tmp/call-K99.5-30d", png}, ChartFile{"/tmp/call-K99.5-30d.png", png}},
        {{"/tmp/my.charts/call", svg}, ChartFile{"/tmp/my.charts/call.svg", svg}},
        {{"/tmp/chart.", svg}, ChartFile{"/tmp/chart.svg", svg}},
        {{"/tmp/chart.svg.png", svg}, ChartFile{"/tmp/chart.svg.png", png}},
        {{"/tmp/put.K100.v2", png}, ChartFile{"/tmp/put.K100.v2.png", png}},
        {{"/tmp/put.K100.v2", svg}, ChartFile{"/tmp/put.K100.v2.svg", svg}},
        {{"/tmp/chart.png.txt", png}, ChartFile{"/tmp/chart.png.txt.png", png}},
        {{"/tmp/chart.mp4", png}, ChartFile{"/tmp/chart.mp4.png", png}},
        {{"/tmp/.png", svg}, ChartFile{"/tmp/.png.svg", svg}},
        {{"/tmp/chart.jpg", png}, std::nullopt},
        {{"/tmp/chart.jpg", svg}, std::nullopt},
        {{"/tmp/chart.JPEG", png}, std::nullopt},
        {{"/tmp/chart.gif", svg}, std::nullopt},
        {{"/tmp/chart.tiff", png}, std::nullopt},
        {{"/tmp/chart.v2.bmp", png}, std::nullopt},
        {{"/tmp/chart.svgz", svg}, std::nullopt},
        {{"/tmp/chart.pdf", svg}, std::nullopt},
    };
    for (const FileRule &rule : rules) {
        const std::optional<ChartFile> file = ChartFileFor(rule.typed.name, rule.typed.filter);
        // Presence is compared first, and the path and format only when both sides have a value,
        // so a refusal never reads an empty optional.
        EXPECT_EQ(file.has_value(), rule.file.has_value()) << rule.typed;
        if (file && rule.file) {
            EXPECT_EQ(file->path, rule.file->path) << rule.typed;
            EXPECT_EQ(file->format, rule.file->format) << rule.typed;
        }
    }
}

class SaveChart : public ExtrasTest {
protected:
    void SetUp() override
    {
        // The fixture's own SetUp runs before the chooser is installed.
        ExtrasTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // The chooser is called with the dialog as the window prepared it. It records the folder
        // and the suggested file name before look_ can change them, then returns the preset path
        // and filter. An empty path answers as a cancel.
        SetChartFileChooser([this](QFileDialog &dialog) {
            dialog_folder_ = dialog.directory().absolutePath();
            suggested_ = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            if (look_)
                look_(dialog);
            return ChartChoice{chosen_, filter_};
        });
    }

    void TearDown() override
    {
        // An empty chooser puts the real dialog back, so the chooser does not outlive this
        // fixture.
        SetChartFileChooser({});
        ExtrasTest::TearDown();
    }

    // The action calls the chooser synchronously, so the file exists, or the error box has been
    // recorded, by the time trigger returns.
    void SaveAs(const QString &path, ChartFormat filter = ChartFormat::kPng)
    {
        chosen_ = path;
        filter_ = filter;
        Action(QStringLiteral("Save Chart As…"))->trigger();
    }

    QString Path(const QString &name) const { return folder_.filePath(name); }
    QStringList Files() const
    {
        // Hidden files are listed too, so a name such as ".png.svg" would be seen. The list is
        // sorted so comparisons do not depend on the order of the directory listing.
        QStringList files = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }

    // The format a file holds by its contents: a PNG that loads or an SVG that renders.
    std::optional<ChartFormat> FormatOf(const QString &name) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        // A PNG must start with the standard eight-byte PNG signature and also decode, so a file
        // that only starts like one is not accepted.
        if (bytes.startsWith("\x89PNG\r\n\x1a\n") && !QImage::fromData(bytes, "PNG").isNull())
            return ChartFormat::kPng;
        // An SVG must contain an svg element and also be valid for QSvgRenderer.
        if (bytes.contains("<svg") && QSvgRenderer(bytes).isValid())
            return ChartFormat::kSvg;
        return std::nullopt;
    }

    // The temporary folder and everything saved into it are deleted with the fixture.
    QTemporaryDir folder_;
    QString chosen_;
    ChartFormat filter_ = ChartFormat::kPng;
    // What the dialog showed when it was asked.
    QString dialog_folder_, suggested_;
    // When set, look_ runs inside the chooser so a test can inspect or change the live dialog
    // before the choice is returned.
    std::function<void(QFileDialog &)> look_;
};

struct SavedAs {
    Typed typed;
    QString file;  // empty: refused
    ChartFormat format;
};

TEST_F(SaveChart, TheFormatFollowsTheFilterUnlessTheNameHasAKnownSuffix)
{
    EnterWorkedOption(true);
    constexpr ChartFormat png = ChartFormat::kPng;
    constexpr ChartFormat svg = ChartFormat::kSvg;
    // The cases mirror the ChartFileFor rules, now written to disk: a known suffix decides the
    // format, and any other name gets the filter's suffix. The refused names carry the PNG format
    // only to fill the field.
    const SavedAs saves[] = {
        {{"a.png", png}, "a.png", png},
        {{"b.png", svg}, "b.png", png},
        {{"c.SVG", png}, "c.SVG", svg},
        {{"d.svg", svg}, "d.svg", svg},
        {{"e", png}, "e.png", png},
        {{"f", svg}, "f.svg", svg},
        {{"spread 1.5 call", svg}, "spread 1.5 call.svg", svg},
        {{"spread 1.5 put", png}, "spread 1.5 put.png", png},
        {{"put.K100.v2", png}, "put.K100.v2.png", png},
        {{"i.png.txt", svg}, "i.png.txt.svg", svg},
        {{"g.jpg", png}, {}, png},
        {{"h.gif", svg}, {}, png},
    };
    QStringList expected;
    for (const SavedAs &save : saves) {
        SaveAs(Path(save.typed.name), save.typed.filter);
        if (save.file.isEmpty()) {
            // A refused name shows an error box naming the full path and the two suffixes allowed,
            // and writes nothing.
            EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(
                                       QStringLiteral("Could not save the chart as \"") + Path(save.typed.name) +
                                       QStringLiteral("\": only .png and .svg files can be written."))})
                << save.typed;
        } else {
            EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << save.typed;
            expected.append(save.file);
            EXPECT_EQ(FormatOf(save.file), save.format) << save.typed;
        }
        expected.sort();
        // After each save the folder must hold exactly the accepted files so far, which also shows
        // that a refused save left nothing behind.
        EXPECT_EQ(Files(), expected) << save.typed;
    }
}

TEST_F(SaveChart, TheSavedPictureIsTheCopiedOneWithItsTitle)
{
    EnterWorkedOption(true);
    Focus(Form().Chart3);
    // The chart has the focus and shows the cursor while saving, so a match below also shows the
    // saved files leave both out.
    QTest::keyClick(Form().Chart3, Qt::Key_Right);

    SaveAs(Path("chart.png"));
    SaveAs(Path("chart.SVG"));

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
    // "chart.SVG" sorts first because QString compares code units and uppercase letters come
    // before lowercase.
    EXPECT_EQ(Files(), (QStringList{"chart.SVG", "chart.png"}));
    Action(QStringLiteral("Copy Chart"))->trigger();
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const QImage png = QImage(Path("chart.png"), "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(png == copied) << "the PNG is not the copied picture";
    QFile file(Path("chart.SVG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // The SVG is written in logical pixels, 265 wide, while the PNG is twice the device pixels.
    // Its height scaled the same way must equal the copy's.
    EXPECT_EQ(renderer.viewBox().width(), 265);
    EXPECT_EQ(renderer.viewBox().height() * Form().Chart3->devicePixelRatioF() * 2, copied.height());
    EXPECT_TRUE(svg.contains("<title>Call, strike 100, 30 days, bought at 3.0015</title>"));
    // The title has to be drawn as text and also named in the title element.
    EXPECT_TRUE(svg.contains(">Call, strike 100,") && svg.contains("bought at 3.0015</text>"))
        << "the title line is not drawn: " << svg.left(2000).toStdString();
}

TEST_F(SaveChart, ReplacesAnEarlierFileOfTheNameTyped)
{
    EnterWorkedOption(true);
    {
        QFile old(Path("chart.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a picture");
    }

    // The chooser returns this exact name, so the window writes over the file without asking
    // again.
    SaveAs(Path("chart.png"));

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
    EXPECT_EQ(FormatOf("chart.png"), ChartFormat::kPng);
    EXPECT_EQ(Files(), QStringList{"chart.png"});
}

// The dialog asked about the name typed, not about the one with the suffix added.
TEST_F(SaveChart, AsksBeforeReplacingAFileTheAddedSuffixNames)
{
    EnterWorkedOption(true);
    {
        QFile old(Path("chart.svg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }

    // Adding ".svg" to "chart" names a file that already exists, so the window asks before
    // replacing it.
    SaveAs(Path("chart"), ChartFormat::kSvg);

    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{{QStringLiteral("Save Chart As"),
                                                      QStringLiteral("\"") + Path("chart.svg") +
                                                          QStringLiteral("\" already exists. Replace it?"),
                                                      QMessageBox::Question}}));
    QFile kept(Path("chart.svg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The recorded question carries no answer, and the existing file stays as it was.
    EXPECT_EQ(kept.readAll(), "kept") << "closing the question answers no";
}

// A folder that is a regular file cannot be written, not even by root.
TEST_F(SaveChart, AFailedWriteNamesTheFileAndTheReasonAndLosesNothing)
{
    EnterWorkedOption(true);
    {
        QFile plain(Path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("kept");
    }
    const QString fields = ResultsForClipboard(Form());
    const QList<QPointF> line = Form().LineSeries2->points();

    for (const QString &name : {QStringLiteral("plain/chart.png"), QStringLiteral("plain/chart.svg")}) {
        // The path goes through a regular file, so the write fails with the system's "Not a
        // directory", which the error box repeats.
        SaveAs(Path(name));
        EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(QStringLiteral("Could not save the chart as \"") +
                                                                 Path(name) + QStringLiteral("\": Not a directory."))})
            << name.toStdString();
    }

    EXPECT_EQ(Files(), QStringList{"plain"});
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "kept");
    // The copied results and the chart's points are compared with those taken before the failed
    // saves, so a failed write changes nothing the user sees.
    EXPECT_EQ(ResultsForClipboard(Form()), fields);
    EXPECT_EQ(Form().LineSeries2->points(), line);
    SaveAs(Path("chart.png"));
    // A good save afterwards shows that the failure did not leave the action unusable.
    EXPECT_EQ(Files(), (QStringList{"chart.png", "plain"})) << "the next save works";
}

TEST_F(SaveChart, CancellingSavesNothing)
{
    EnterWorkedOption(true);

    // An empty path is the chooser's cancel.
    SaveAs(QString());

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
    EXPECT_EQ(Files(), QStringList{});
}

// The user's home for the test's lifetime, with no desktop folders of its own;
// the working folder elsewhere.
class ScratchHome {
public:
    // The old HOME, XDG_CONFIG_HOME and working folder are kept so the destructor can restore
    // them.
    ScratchHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")), current_(QDir::currentPath())
    {
        qputenv("HOME", home.path().toLocal8Bit());
        // With XDG_CONFIG_HOME unset, configuration paths come from the scratch HOME, so settings
        // written during the test land inside it.
        qunsetenv("XDG_CONFIG_HOME");
        QDir::setCurrent(work.path());
    }
    // The destructor body runs before the members are destroyed, so the working folder is left
    // before QTemporaryDir deletes it. XDG_CONFIG_HOME is restored only when it had a non-empty
    // value.
    ~ScratchHome()
    {
        QDir::setCurrent(current_);
        qputenv("HOME", home_);
        if (!config_.isEmpty())
            qputenv("XDG_CONFIG_HOME", config_);
    }
    // Copying is deleted so that no second object restores the environment twice.
    ScratchHome(const ScratchHome &) = delete;
    ScratchHome &operator=(const ScratchHome &) = delete;

    QTemporaryDir home, work;

private:
    QByteArray home_, config_;
    QString current_;
};

TEST_F(SaveChart, SuggestsWhatTheChartIsInTheFolderLastSavedToElsePicturesElseHome)
{
    const ScratchHome scratch;
    ASSERT_TRUE(scratch.home.isValid() && scratch.work.isValid());
    EnterWorkedOption(true);
    const QString pictures = scratch.home.filePath("Pictures");

    // Cancelled saves still open the chooser, which records the folder and name offered. The
    // suggested name is built from the type, strike and life.
    SaveAs(QString());
    EXPECT_EQ(suggested_, "call-K100-30d.png");
    EXPECT_EQ(dialog_folder_, scratch.home.path()) << "no Pictures folder";

    // Once a Pictures folder exists under the home, it is preferred over the home itself.
    ASSERT_TRUE(QDir().mkpath(pictures));
    SaveAs(QString());
    EXPECT_EQ(dialog_folder_, pictures);

    // A real save to the temporary folder makes that folder the next one offered.
    SaveAs(Path("first"));
    SaveAs(QString());
    EXPECT_EQ(dialog_folder_, folder_.path()) << "where the last save went";

    Click(Form().RadioButtonPut);
    Retype(Form().EditStrike, QStringLiteral("99.5"));
    QString after_filter;
    // Choosing the second filter and emitting filterSelected makes the window swap the suggested
    // name's suffix. The name is read inside the chooser, while the dialog is still open.
    look_ = [&after_filter](QFileDialog &dialog) {
        dialog.selectNameFilter(dialog.nameFilters().value(1));
        emit dialog.filterSelected(dialog.nameFilters().value(1));
        after_filter = QFileInfo(dialog.selectedFiles().value(0)).fileName();
    };
    SaveAs(QString());
    EXPECT_EQ(suggested_, "put-K99.5-30d.png");
    EXPECT_EQ(after_filter, "put-K99.5-30d.svg") << "the suffix follows the filter";

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
    QStringList stored;
    // A search of the whole scratch home must find no file at all, so nothing the dialog or the
    // window stores survives for the next run.
    for (QDirIterator it(scratch.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        stored.append(it.next());
    EXPECT_EQ(stored, QStringList{}) << "nothing is kept for the next run";
    EXPECT_EQ(QDir(scratch.work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// The dialog as a user sees it: every column wide enough for what it shows.
TEST_F(SaveChart, TheDialogShowsItsColumnsUncut)
{
    EnterWorkedOption(true);
    // Two saved files give the listing at least two rows, which the fill check waits for.
    SaveAs(Path("chart.png"));
    SaveAs(Path("a chart with a longer name than most.png"));
    QStringList cut;
    look_ = [&cut](QFileDialog &dialog) {
        auto *files = dialog.findChild<QTreeView *>();
        ASSERT_NE(files, nullptr);
        // The detail view shows the name, size, type and date columns whose widths are checked.
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        const QModelIndex root = files->rootIndex();
        const QFontMetrics metrics(files->font());
        QHeaderView *header = files->header();
        // Qt lists the files first and gathers their sizes, types and dates
        // afterwards, in a thread of its own; the columns then take their widths.
        const auto filled = [&] {
            // A row count below two means the listing has not yet arrived.
            if (files->model()->rowCount(root) < 2)
                return false;
            for (int row = 0; row < files->model()->rowCount(root); ++row)
                for (int column = 0; column < header->count(); ++column)
                    if (!header->isSectionHidden(column) &&
                        files->model()->index(row, column, root).data().toString().isEmpty())
                        return false;
            return true;
        };
        const auto cut_texts = [&] {
            QStringList texts;
            for (int row = 0; row < files->model()->rowCount(root); ++row)
                for (int column = 0; column < header->count(); ++column) {
                    const QString text = files->model()->index(row, column, root).data().toString();
                    // The name column also holds the file's icon.
                    const int room = header->sectionSize(column) - (column == 0 ? files->iconSize().width() : 0);
                    if (!header->isSectionHidden(column) && metrics.horizontalAdvance(text) > room)
                        texts.append(text);
                }
            return texts;
        };
        // The wait covers the file system model's thread. A test inside this lambda only leaves
        // the lambda, and cut then stays empty.
        ASSERT_TRUE(QTest::qWaitFor(filled)) << "the listing was never complete";
        // Waits no longer than the columns take to follow their texts; fails if they never do.
        static_cast<void>(QTest::qWaitFor(
            [&] { return cut_texts().isEmpty() && header->length() <= files->viewport()->width(); }));
        // The sum of the column widths must also fit the view's width, so no column is pushed out
        // of sight.
        EXPECT_LE(header->length(), files->viewport()->width()) << "the columns run past the view";
        cut = cut_texts();
        // The dialog is hidden before the chooser returns, so it does not stay on screen after the
        // cancel.
        dialog.hide();
    };

    SaveAs(QString());

    EXPECT_EQ(cut, QStringList{});
}

// Without a replacement the user is asked in a save dialog; closing it saves
// nothing, and the dialog leaves nothing for the next run to read.
TEST_F(SaveChart, AsksInASaveDialogThatKeepsNothing)
{
    // With the chooser removed, the window opens a real dialog. The fixture is expected to record
    // it as the box checked below and close it, which saves nothing.
    SetChartFileChooser({});

    Action(QStringLiteral("Save Chart As…"))->trigger();

    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{{QStringLiteral("Save Chart As"), {}, QMessageBox::NoIcon}}));
    // The QtProject user settings are where Qt's own dialogs keep state between runs. No groups
    // there means the dialog stored nothing.
    const QSettings next_run(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_EQ(next_run.childGroups(), QStringList{}) << next_run.fileName().toStdString();
}

struct TipCase {
    const char *name;
    QString security, market_price;
    bool comma;
    QString volatility, tooltip;
};

std::ostream &operator<<(std::ostream &os, const TipCase &c)
{
    return os << c.name << " (security price " << c.security.toStdString() << ", strike 100, life 30, market price "
              << c.market_price.toStdString() << (c.comma ? ", decimal comma)" : ")");
}

class SolvedVolatilityTip : public ExtrasTest, public testing::WithParamInterface<TipCase> {};

// Vega is 0.1149 a point at 25 %: 3 lies 0.0015 below 3.0015, about 0.013 of a point.
TEST_P(SolvedVolatilityTip, GivesTheSolvedFigureToTwoDecimals)
{
    const TipCase &c = GetParam();
    std::optional<DecimalCommaLocale> comma;
    if (c.comma)
        comma.emplace();
    EnterInputs(c.security, QStringLiteral("100"), QStringLiteral("30"));

    Type(Form().EditOptPrice, c.market_price);

    EXPECT_EQ(Form().EditVol->text(), c.volatility) << c;
    EXPECT_EQ(Form().EditVol->toolTip(), c.tooltip) << c;
}

INSTANTIATE_TEST_SUITE_P(
    MarketPrices, SolvedVolatilityTip,
    testing::Values(TipCase{"below 25 %", "100", "3", false, "25", "Implied volatility 24.99 %"},
                    TipCase{"the worked price", "100", "3.0015", false, "25", "Implied volatility 25.00 %"},
                    TipCase{"the floor", "120", "19", false, "0", "Implied volatility below 0.01 %"},
                    TipCase{"below 25 %", "100", "3", true, "25", "Implied volatility 24,99 %"},
                    TipCase{"the worked price", "100", "3,0015", true, "25", "Implied volatility 25,00 %"},
                    TipCase{"the floor", "120", "19", true, "0", "Implied volatility below 0,01 %"}));

// The volatility field's own tooltip, which comes back whenever the field no longer holds a solved
// figure.
const QString kVolatilityUnits = QStringLiteral(
    "Volatility of the security price in % a year: typed to price the option, solved when a market price is typed "
    "into Option Price.");

TEST_F(ExtrasTest, SolvedVolatilityTipStaysWithTheSolvedFieldOnly)
{
    EnterWorkedOption(true, QStringLiteral("3"));
    ASSERT_EQ(Form().EditVol->toolTip(), "Implied volatility 24.99 %");

    // Switching to the put reprices the option in price mode, so the field's value is no longer a
    // solved one.
    Click(Form().RadioButtonPut);
    EXPECT_EQ(Form().EditVol->toolTip(), kVolatilityUnits) << "the radio button ran price mode";

    Click(Form().RadioButtonCall);

    Retype(Form().EditOptPrice, QStringLiteral("3"));
    ASSERT_EQ(Form().EditVol->toolTip(), "Implied volatility 24.99 %");
    // Typing "1" after the strike's 100 makes it 1001, and the price mode that runs replaces the
    // solved tip.
    Type(Form().EditStrike, QStringLiteral("1"));
    EXPECT_EQ(Form().EditVol->toolTip(), kVolatilityUnits) << "price mode ran for strike 1001";

    Retype(Form().EditStrike, QStringLiteral("100"));
    Retype(Form().EditOptPrice, QStringLiteral("3"));
    ASSERT_EQ(Form().EditVol->toolTip(), "Implied volatility 24.99 %");
    // Erasing the field is an edit even though no computation runs, so the tip goes.
    Erase(Form().EditVol);
    EXPECT_EQ(Form().EditVol->toolTip(), kVolatilityUnits)
        << "erasing the field runs no computation, yet is an edit";

    Type(Form().EditVol, QStringLiteral("25"));
    EXPECT_EQ(Form().EditVol->toolTip(), kVolatilityUnits) << "a typed volatility keeps the field's own";
}

TEST_F(ExtrasTest, SolvedVolatilityTipOutlivesAFailedSolve)
{
    Click(Form().RadioButtonPut);
    EnterInputs(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"));
    Type(Form().EditOptPrice, QStringLiteral("10"));
    const QString tip = Form().EditVol->toolTip();
    ASSERT_TRUE(tip.startsWith("Implied volatility ")) << tip.toStdString();

    // "0" is appended to "10", which makes the price 100.
    Type(Form().EditOptPrice, QStringLiteral("0"));  // 100: above the discounted strike

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox("Invalid floating point operation.")});
    EXPECT_EQ(Form().EditVol->toolTip(), tip) << "the field keeps its text and so its tooltip";
}

struct TipWords {
    const char *control;
    // Each word must appear in the tooltip, in any order, and the match is case-sensitive.
    QStringList words;  // each in the tooltip, in any order
};

TEST_F(ExtrasTest, EveryInputAndResultSaysItsUnitAndMeaningInItsTooltip)
{
    const TipWords tips[] = {
        {"CalculationDate", {"day", "valued"}},
        {"ExpirationDate", {"last day"}},
        {"EditLife", {"Life", "whole calendar days", "360 days"}},
        {"RadioButtonCall", {"buy", "strike"}},
        {"RadioButtonPut", {"sell", "strike"}},
        {"EditDividend", {"dividend", "currency units per share"}},
        {"EditRate", {"interest rate", "% a year"}},
        {"EditSecurityPrice", {"Security price", "currency units per share"}},
        {"EditStrike", {"Strike", "currency units per share"}},
        {"EditVol", {"Volatility", "% a year"}},
        {"EditOptPrice", {"Option price", "currency units per share", "market price"}},
        {"EditDelta", {"Delta", "rise of 1 in the security price"}},
        {"EditGamma", {"Gamma", "change of delta"}},
        {"EditTheta", {"Theta per day", "one day"}},
        {"EditVega", {"Vega per volatility point", "1 % a year"}},
    };
    for (const TipWords &tip : tips) {
        // Controls are found by object name, so a renamed widget fails here by name instead of
        // crashing.
        auto *control = Form().findChild<QWidget *>(QString::fromLatin1(tip.control));
        ASSERT_NE(control, nullptr) << tip.control;
        for (const QString &word : tip.words)
            EXPECT_TRUE(control->toolTip().contains(word)) << tip.control << " lacks \"" << word.toStdString()
                                                            << "\": " << control->toolTip().toStdString();
    }
}

// The manual page's words for a term of a .TP list, without its fonts.
QString TermWords(QString line)
{
    // This is decided before the macro name is cut off, because .BR, .BI and .IR are the macros
    // whose arguments alternate fonts and are joined without spaces.
    const bool alternating = line.startsWith(".BR ") || line.startsWith(".BI ") || line.startsWith(".IR ");
    if (line.startsWith('.'))
        line = line.mid(line.indexOf(' ') + 1);
    // Font escapes are removed, "\-" becomes a hyphen, and the zero-width "\&" is dropped, leaving
    // only the words a reader sees.
    line.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    line.remove(QStringLiteral("\\&"));
    if (alternating) {
        // "Left", ", ", "Right", " in a date": the quotes only group.
        QString joined;
        bool quoted = false;
        // Spaces outside quotes separate arguments and are dropped, while quoted spaces stay and
        // the quotes themselves go. For example, Left ", " Right " in a date" becomes "Left, Right
        // in a date".
        for (const QChar c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c != ' ' || quoted)
                joined += c;
        }
        return joined;
    }
    return line;
}

// The help shows the manual page's fields and keys, every term they list,
// and how a strategy is valued.
TEST_F(ExtrasTest, F1OpensTheHelpWithTheManualPagesFieldsAndKeys)
{
    // VARIGON_SOURCE_DIR is expected to be defined at build time as the source tree's root, so the
    // page is read from the sources and not from an installed copy.
    QFile page(QStringLiteral(VARIGON_SOURCE_DIR "/data/varigon.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList terms;
    QString section;
    bool term = false;
    // A .SH line starts a section, and a .TP line marks the next line as a term. Only that next
    // line is taken, and only in the FIELDS and KEYS sections.
    for (const QString &line : QString::fromUtf8(page.readAll()).split('\n')) {
        if (line.startsWith(".SH "))
            section = line.mid(4);
        else if (line.startsWith(".TP"))
            term = true;
        else if (term && (section == "FIELDS" || section == "KEYS")) {
            terms.append(TermWords(line));
            term = false;
        }
    }
    // More than twenty terms shows that parsing found the lists, so an empty parse cannot pass the
    // loop below.
    ASSERT_GT(terms.size(), 20) << "the manual page lists no fields and keys";
    Focus(Form().EditStrike);

    // F1 is pressed on a field, so the help opens from normal input focus.
    QTest::keyClick(Form().EditStrike, Qt::Key_F1);

    auto *help = Form().findChild<QDialog *>(QStringLiteral("HelpWindow"));
    ASSERT_NE(help, nullptr) << "F1 opened no help";
    EXPECT_TRUE(help->isVisible());
    auto *text = help->findChild<QTextBrowser *>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    // Words and spaces as they read, whatever the lines' breaks.
    const QString shown = text->toPlainText().simplified().remove(' ');
    for (const QString &words : terms)
        EXPECT_TRUE(shown.contains(QString(words).remove(' '))) << words.toStdString();
    for (const QString &unit : {QStringLiteral("whole calendar days"), QStringLiteral("percent per year"),
                                QStringLiteral("theta per day"), QStringLiteral("vega per volatility point"),
                                QStringLiteral("currency units per share"),
                                // The strategy model, stated in the help as in the manual page.
                                QStringLiteral("A sold leg counts"), QStringLiteral("taken as lognormal"),
                                QStringLiteral("on and after the payment date the price is ex")})
        EXPECT_TRUE(text->toPlainText().simplified().contains(unit)) << unit.toStdString();
    // The help is closed so it does not remain open once the test ends.
    help->close();
}

} // namespace
