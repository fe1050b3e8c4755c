// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/strategy_legs_model.h"
#include "calculator/strategy_presets.h"
#include "calculator/strategy_table_model.h"
#include "platform/announcer.h"
#include "platform/controls.h"
#include "platform/line_series.h"
#include "platform/stale_marks.h"
#include "ui/chart_menu.h"
#include "ui/strategy_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <numbers>
#include <optional>

using calculator::TLegKind;
using calculator::TLegsModel;
using calculator::TStrategyLeg;
using calculator::TStrategyState;

namespace {

// This is the standard normal distribution from erfc, written apart from the engine. At x = 0 it
// gives 0.5 × erfc(0) = 0.5.
double NormalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

// The fixture adds helpers on top of WindowTest that drive the strategy window as a keyboard and
// mouse user would.
class StrategyWindowTest : public WindowTest {
protected:
    // Opens the strategy window with the first page's button, as a click does.
    TStrategyWindow &Open()
    {
        ClickCentre(Form().ButtonStrategy);
        TStrategyWindow *window = StrategyWindowOf(Form());
        EXPECT_NE(window, nullptr);
        // The window must hold the focus, so that key clicks sent to the focused widget reach it.
        MakeActive(window);
        return *window;
    }

    // A window that has a parent reads as active while its parent is: wait
    // for the window system's focus to be on it.
    static void MakeActive(QWidget *window)
    {
        // When the window already holds the focus, the function returns without waiting.
        if (QGuiApplication::focusWindow() == window->windowHandle())
            return;
        window->activateWindow();
        // Activation is asynchronous, so the test waits for the window system to move the focus,
        // with qWaitFor's default timeout.
        EXPECT_TRUE(QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }

    void FocusIn(QWidget *widget)
    {
        // The widget's window is activated first, so the focus set next is real keyboard focus and
        // keys go to this widget.
        MakeActive(widget->window());
        widget->setFocus(Qt::MouseFocusReason);
    }

    void RetypeIn(QLineEdit *field, const QString &text)
    {
        FocusIn(field);
        // Ctrl+A and Delete clear the field. keyClicks then types one character at a time, so each
        // keystroke reaches the window as typing does.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    // Keys to whatever holds the focus now, one at a time, as a keyboard sends them.
    static void Keys(const QString &text)
    {
        // Each character goes to whatever has the focus when it is sent. When the first key opens
        // a cell's editor, the later characters go into that editor.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Enter in a cell's editor: the table takes the edit once the key is handled.
    static void Commit()
    {
        // The editor closes on Return, and processEvents lets the model take the new value before
        // the test reads it back.
        Key(Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Makes a cell of the legs table the current one, the table focused.
    void GoToCell(TStrategyWindow &window, int row, int column)
    {
        // The table is focused before the index is set, so the cell is current in a focused table.
        FocusIn(window.GridLegs);
        window.GridLegs->setCurrentIndex(window.Legs->index(row, column));
    }

    void FirstPage(const QString &security, const QString &strike, const QString &life, const QString &vol)
    {
        // EnterInputs fills the security price, strike and life on the first page, then the
        // volatility is retyped.
        EnterInputs(security, strike, life);
        Retype(Form().EditVol, vol);
    }
};

const QDate kDay(2026, 3, 2);

// The quantity defaults to one contract. The expiration counts days from kDay, and the volatility
// is left unset, so the market's applies.
TStrategyLeg Leg(TLegKind kind, bool isLong, double strike, int days, double entry, int quantity = 1)
{
    TStrategyLeg leg;
    leg.Kind = kind;
    leg.IsLong = isLong;
    leg.Quantity = quantity;
    leg.Strike = strike;
    leg.Expiration = kDay.addDays(days);
    leg.EntryPrice = entry;
    return leg;
}

// The state holds the market as text, as typed. The rate and volatility are in per cent, 3 and 25,
// which the hand calculations below use as 0.03 and 0.25. The dividend is 0.
TStrategyState Market(std::vector<TStrategyLeg> legs)
{
    TStrategyState state;
    state.SecurityPrice = QStringLiteral("100");
    state.Rate = QStringLiteral("3");
    state.Volatility = QStringLiteral("25");
    state.Dividend = QStringLiteral("0");
    state.CalculationDate = kDay;
    state.DividendDate = kDay;
    state.Legs = std::move(legs);
    return state;
}

TEST_F(StrategyWindowTest, ButtonSitsRightOfCloseWithoutATabStopAndItsOwnAccessKey)
{
    QPushButton *button = Form().ButtonStrategy;
    const QRect close = Form().ButtonClose->geometry();
    // The button lines up with Close: same top and height, to its right, and inside its parent's
    // width.
    EXPECT_EQ(button->geometry().top(), close.top());
    EXPECT_EQ(button->height(), close.height());
    EXPECT_GT(button->geometry().left(), close.right());
    EXPECT_LE(button->geometry().right(), button->parentWidget()->width());
    // ClickFocus leaves the button out of the tab order, while a click can still focus it.
    EXPECT_EQ(button->focusPolicy(), Qt::ClickFocus);
    // The & marks Y as the button's access key, which the Alt+Y press below uses.
    EXPECT_EQ(button->text(), QStringLiteral("Strateg&y…"));

    Activate();
    // Alt+Y goes to the first page, not to the button, so the access key is what finds the button.
    QTest::keyClick(&Form(), Qt::Key_Y, Qt::AltModifier);
    // A button's access key clicks it a moment later, as a click shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return StrategyWindowOf(Form()) != nullptr; }, 2000));
    // The window is looked up again, since the wait above only showed that it exists.
    TStrategyWindow *window = StrategyWindowOf(Form());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The mark stands for unsaved changes: none yet.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varigon Strategy[*]"));
}

TEST_F(StrategyWindowTest, OpeningTakesTheFirstPagesMarketWithTheDividendAtHalfTheLife)
{
    FirstPage(QStringLiteral("101.5"), QStringLiteral("100"), QStringLiteral("31"), QStringLiteral("22"));
    Retype(Form().EditRate, QStringLiteral("4.5"));
    Retype(Form().EditDividend, QStringLiteral("1.25"));
    TStrategyWindow &window = Open();

    EXPECT_EQ(window.EditSecurityPrice->text(), QStringLiteral("101.5"));
    EXPECT_EQ(window.EditRate->text(), QStringLiteral("4.5"));
    EXPECT_EQ(window.EditVolatility->text(), QStringLiteral("22"));
    EXPECT_EQ(window.EditDividend->text(), QStringLiteral("1.25"));
    const QDate today = Form().CalculationDate->date();
    EXPECT_EQ(window.CalculationDate->date(), today);
    EXPECT_EQ(window.DividendDate->date(), today.addDays(15)); // 31 / 2 rounded down
    // A newly opened window starts with no legs, even though it takes the first page's market.
    EXPECT_TRUE(window.State().Legs.empty());
    EXPECT_GE(window.minimumWidth(), 600);
    // The Qt::Window flag makes the strategy window a separate top-level window, even though it
    // has a parent.
    EXPECT_TRUE(window.windowFlags() & Qt::Window);
}

// Add to Strategy from either menu: a bought contract at the first page's
// strike, expiration and volatility, its price the entry; valued today at the
// security price it is worth exactly what was paid.
TEST_F(StrategyWindowTest, AddToStrategyAddsTheFirstPagesOptionFromEitherMenu)
{
    struct Case {
        const char *menu;
        bool solveForVolatility;
    };
    // Closing with the legs unsaved asks first; they are set aside.
    AnswerQuestions(QMessageBox::Discard);
    // There are three cases: each menu with a typed price, and the chart's menu with a price typed
    // for solving. Legs build up across cases in the one window.
    for (const Case &c : {Case{"chart", false}, Case{"table", false}, Case{"chart", true}}) {
        SCOPED_TRACE(std::string(c.menu) + (c.solveForVolatility ? ", implied volatility" : ", price"));
        FirstPage(QStringLiteral("100"), QStringLiteral("105"), QStringLiteral("30"), QStringLiteral("25"));
        Click(Form().RadioButtonPut);
        // Typing an option price makes the first page solve for the volatility. The leg must then
        // carry the solved value, not the shown one.
        if (c.solveForVolatility)
            Retype(Form().EditOptPrice, QStringLiteral("6.1"));
        const double entry = Form().EditOptPrice->text().toDouble();

        // Each menu lives as actions on its widget, so the action is looked up by its text.
        QWidget *owner = std::string(c.menu) == "chart" ? static_cast<QWidget *>(Form().Chart3)
                                                        : static_cast<QWidget *>(Form().GridOverTime);
        QAction *add = nullptr;
        for (QAction *action : owner->actions())
            if (action->text() == QStringLiteral("Add to Strategy"))
                add = action;
        ASSERT_NE(add, nullptr);
        // The window survives from the previous case, so the count before adding is taken to show
        // that exactly one leg is added.
        const std::size_t before = StrategyWindowOf(Form()) ? StrategyWindowOf(Form())->State().Legs.size() : 0;
        add->trigger();

        TStrategyWindow *window = StrategyWindowOf(Form());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(window->State().Legs.size(), before + 1);
        const TStrategyLeg &leg = window->State().Legs.back();
        EXPECT_EQ(leg.Kind, TLegKind::Put);
        EXPECT_TRUE(leg.IsLong);
        EXPECT_EQ(leg.Quantity, 1);
        EXPECT_EQ(leg.Strike, 105);
        EXPECT_EQ(leg.Expiration, Form().ExpirationDate->date());
        EXPECT_EQ(leg.EntryPrice, entry);
        if (c.solveForVolatility)
            EXPECT_NE(leg.Volatility, 0.01 * Form().EditVol->text().toDouble()) << "the solved, not the rounded";
        else
            EXPECT_DOUBLE_EQ(leg.Volatility, 0.25);
        EXPECT_EQ(window->EditSecurityPrice->text(), QStringLiteral("100"));
        // The dividend date is half the 30-day life, 15 days on, rounded down.
        EXPECT_EQ(window->DividendDate->date(), Form().CalculationDate->date().addDays(15));

        // MarketOf turns the window's text state into the engine's market, so the check below
        // prices the leg the way the window does.
        const calculator::TMarket market = calculator::MarketOf(window->State());
        // Worth today what was paid, to the price's four decimals (the solver's tolerance within them).
        EXPECT_NEAR(calculator::StrategyProfit({leg}, market, market.CalculationDate, 100), 0, 100 * 0.5e-4);
        window->close();
        EXPECT_FALSE(window->isVisible());
        // Each close of a window with unsaved legs shows exactly one question.
        EXPECT_EQ(TakeBoxes().size(), 1u) << "the question before unsaved legs close";
    }
}

TEST_F(StrategyWindowTest, ClosingKeepsTheLegsAndTheMainWindowTakesItAlong)
{
    FirstPage(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    TStrategyWindow &window = Open();
    // SetState replaces the whole state at once. Its second argument is the text "test".
    window.SetState(Market({Leg(TLegKind::Call, true, 100, 30, 3)}), QStringLiteral("test"));
    AnswerQuestions(QMessageBox::Discard);
    // Discard closes the window without losing the legs, as the reopening below shows.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(TakeBoxes().size(), 1u) << "the question before unsaved legs close";

    TStrategyWindow &again = Open();
    // Opening again shows the same window object rather than a new one.
    EXPECT_EQ(&again, &window);
    ASSERT_EQ(again.State().Legs.size(), 1u);
    EXPECT_EQ(again.State().Legs[0].Strike, 100);

    // Closing the first page also closes the strategy window, which asks about its unsaved legs
    // once more.
    Form().close();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(TakeBoxes().size(), 1u) << "shown again, the unsaved legs are asked about again";
}

TEST_F(StrategyWindowTest, LegsAreEditedByKeyboardAlone)
{
    FirstPage(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    TStrategyWindow &window = Open();
    FocusIn(window.GridLegs);
    // Insert adds a leg, which starts as a call.
    Key(Qt::Key_Insert);
    ASSERT_EQ(window.State().Legs.size(), 1u);
    EXPECT_EQ(window.State().Legs[0].Kind, TLegKind::Call);

    GoToCell(window, 0, TLegsModel::kStrike);
    // Typing in a current cell opens its editor, so the strike needs no F2.
    Keys(QStringLiteral("105"));
    Commit();
    GoToCell(window, 0, TLegsModel::kSide);
    // F2 opens the side's editor, and Down moves it to the next choice, from bought to Sell.
    Key(Qt::Key_F2);
    Key(Qt::Key_Down);
    Commit();
    GoToCell(window, 0, TLegsModel::kType);
    Key(Qt::Key_F2);
    Key(Qt::Key_Down);
    Commit();
    // Ctrl+A selects the quantity's text, so the 3 typed next replaces it rather than being added
    // to it.
    GoToCell(window, 0, TLegsModel::kQuantity);
    Key(Qt::Key_F2);
    Key(Qt::Key_A, Qt::ControlModifier);
    Keys(QStringLiteral("3"));
    Commit();
    GoToCell(window, 0, TLegsModel::kVolatility);
    // The volatility is typed in per cent, so 30 is stored as 0.3.
    Keys(QStringLiteral("30"));
    Commit();
    GoToCell(window, 0, TLegsModel::kEntryPrice);
    Keys(QStringLiteral("2.5"));
    Commit();
    GoToCell(window, 0, TLegsModel::kExpiration);
    const QDate expiration = window.State().Legs[0].Expiration;
    Key(Qt::Key_F2);
    // Up moves the date by a step. Only the change is checked, not the step's size.
    Key(Qt::Key_Up);
    Commit();

    ASSERT_EQ(window.State().Legs.size(), 1u);
    const TStrategyLeg &leg = window.State().Legs[0];
    EXPECT_EQ(leg.Strike, 105);
    EXPECT_FALSE(leg.IsLong);
    EXPECT_EQ(leg.Kind, TLegKind::Put);
    EXPECT_EQ(leg.Quantity, 3);
    EXPECT_DOUBLE_EQ(leg.Volatility, 0.3);
    EXPECT_EQ(leg.EntryPrice, 2.5);
    EXPECT_NE(leg.Expiration, expiration);
    EXPECT_EQ(window.Legs->index(0, TLegsModel::kSide).data().toString(), QStringLiteral("Sell"));

    // A strike that is not a number is refused beside the table; the leg keeps its own.
    GoToCell(window, 0, TLegsModel::kStrike);
    Keys(QStringLiteral("1x"));
    // A value that does not parse is refused. Its reason is shown in LegsError, not in a message
    // box.
    Commit();

    EXPECT_EQ(window.State().Legs[0].Strike, 105);
    EXPECT_EQ(window.LegsError->text(), QStringLiteral("'1x' is not a valid floating point value"));

    // Twenty legs and more; Delete takes the current one away.
    GoToCell(window, 0, 0);
    // Twenty-four presses of Insert add rows until there are 25 legs, so the table is not capped
    // at twenty.
    for (int i = 0; i < 24; ++i)
        Key(Qt::Key_Insert);
    EXPECT_EQ(window.State().Legs.size(), 25u);
    GoToCell(window, 3, 0);
    // Delete removes the current row, the fourth, and leaves 24 legs.
    Key(Qt::Key_Delete);
    EXPECT_EQ(window.State().Legs.size(), 24u);
}

TEST_F(StrategyWindowTest, UndoAndRedoCoverTheLegsTheMarketAndThePresets)
{
    FirstPage(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    TStrategyWindow &window = Open();
    // The preset is chosen by its enum's value, which assumes the combo box lists presets in enum
    // order.
    window.ComboPreset->setCurrentIndex(static_cast<int>(calculator::TPreset::BullCallSpread));
    FocusIn(window.ButtonPreset);
    // Alt+P clicks ButtonPreset through its access key. The click arrives a moment later, so the
    // test waits for the legs.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.State().Legs.empty(); }, 2000));
    const std::vector<TStrategyLeg> spread = window.State().Legs;
    ASSERT_EQ(spread.size(), 2u);

    // Each field's typing becomes one undo step. This makes two steps, for the price and the rate.
    RetypeIn(window.EditSecurityPrice, QStringLiteral("104"));
    RetypeIn(window.EditRate, QStringLiteral("5"));
    window.ComboPreset->setCurrentIndex(static_cast<int>(calculator::TPreset::IronCondor));
    // UsePreset is called directly. It replaces the spread's two legs with the condor's four, and
    // that is one more undo step.
    window.UsePreset();
    EXPECT_EQ(window.State().Legs.size(), 4u);

    const auto undo = [&] { Key(Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&] { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
    FocusIn(window.EditRate); // a field's own undo must not take the key
    // The first undo takes back only the last step, the preset, so the rate still shows 5.
    undo();
    EXPECT_EQ(window.State().Legs, spread);
    EXPECT_EQ(window.EditRate->text(), QStringLiteral("5"));
    // The second undo takes back all of the rate's typing at once, back to the 3 the window opened
    // with.
    undo();
    EXPECT_EQ(window.EditRate->text(), QStringLiteral("3")) << "the typing in one field is one step";
    undo();
    EXPECT_EQ(window.EditSecurityPrice->text(), QStringLiteral("100"));
    redo();
    EXPECT_EQ(window.EditSecurityPrice->text(), QStringLiteral("104"));
    // Two redos restore the rate and then the iron condor, in the order they were done.
    redo();
    redo();
    EXPECT_EQ(window.State().Legs.size(), 4u);
    EXPECT_EQ(window.EditRate->text(), QStringLiteral("5"));
    // Undoing everything also removes the first preset, so presets are undoable from the empty
    // start.
    while (window.Undo->canUndo())
        undo();
    EXPECT_TRUE(window.State().Legs.empty());
}

// A bull call spread, 95/105 for 7 and 2.5, at S 100, r 3 %, vol 25 %, 30 days:
// by hand, a debit of 450, at most 550 made and 450 lost, break-even at 99.5,
// a profit when the price ends above 99.5: N(d2) for that strike; the Greeks
// the two calls' by the formula, times a contract.
TEST_F(StrategyWindowTest, SummaryOfABullCallSpreadMatchesTheHandCalculation)
{
    TStrategyWindow &window = Open();
    window.SetState(Market({Leg(TLegKind::Call, true, 95, 30, 7), Leg(TLegKind::Call, false, 105, 30, 2.5)}),
                    QStringLiteral("test"));
    // The debit is 100 × (7 − 2.5) = 450. The largest profit is 100 × (105 − 95) − 450 = 550, and
    // the break-even is 95 + 4.5 = 99.5.
    EXPECT_EQ(window.EditNet->text(), QStringLiteral("Debit 450"));
    EXPECT_EQ(window.EditMaxProfit->text(), QStringLiteral("550"));
    EXPECT_EQ(window.EditMaxLoss->text(), QStringLiteral("450"));
    EXPECT_EQ(window.EditBreakEvens->text(), QStringLiteral("99.5"));

    const double S = 100, r = 0.03, sigma = 0.25, T = 30 / 360.0;
    const double sd = sigma * std::sqrt(T);
    // This is the Black-Scholes d1 without a dividend, since the state's dividend is 0.
    const auto d1 = [&](double K) { return (std::log(S / K) + (r + sigma * sigma / 2) * T) / sd; };
    // N(d2) at the break-even strike is the chance of ending above 99.5 under the lognormal.
    const double probability = NormalCdf(d1(99.5) - sd);
    // The spread's delta is N(d1) at 95 less N(d1) at 105, times 100 shares.
    const double delta = 100 * (NormalCdf(d1(95)) - NormalCdf(d1(105)));
    const auto density = [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); };
    const double gamma = 100 * (density(d1(95)) - density(d1(105))) / (S * sd);
    // Vega is S√T φ(d1) per unit of volatility, divided by 100 to give it per point, times 100
    // shares.
    const double vega = 100 * S * std::sqrt(T) * (density(d1(95)) - density(d1(105))) / 100;

    const auto number = [](const QLineEdit *field) {
        // Fields such as the probability end in " %", which is removed before parsing.
        return field->text().remove(QStringLiteral(" %")).toDouble();
    };
    // The probability is shown to a tenth of a per cent, so the tolerance is 0.05, with 1e-9 added
    // for values exactly at the rounding edge.
    EXPECT_NEAR(number(window.EditProbability), 100 * probability, 0.05 + 1e-9);
    // The Greeks are shown to four decimals, so half of the last digit is the tolerance.
    EXPECT_NEAR(number(window.EditDelta), delta, 0.5e-4 + 1e-9);
    EXPECT_NEAR(number(window.EditGamma), gamma, 0.5e-4 + 1e-9);
    EXPECT_NEAR(number(window.EditVega), vega, 0.5e-4 + 1e-9);
    EXPECT_TRUE(window.StaleReason().isEmpty());

    // Unbounded sides: a bought call gains without limit, a sold one loses so.
    window.SetState(Market({Leg(TLegKind::Call, true, 100, 30, 3)}), QStringLiteral("test"));
    EXPECT_EQ(window.EditMaxProfit->text(), QStringLiteral("Unlimited"));
    // A single bought call loses at most its price, 100 × 3 = 300.
    EXPECT_EQ(window.EditMaxLoss->text(), QStringLiteral("300"));
    window.SetState(Market({Leg(TLegKind::Call, false, 100, 30, 3)}), QStringLiteral("test"));
    EXPECT_EQ(window.EditNet->text(), QStringLiteral("Credit 300"));
    EXPECT_EQ(window.EditMaxLoss->text(), QStringLiteral("Unlimited"));
    // A call sold for 3 breaks even at 100 + 3 = 103.
    EXPECT_EQ(window.EditBreakEvens->text(), QStringLiteral("103"));
}

TEST_F(StrategyWindowTest, BadInputIsShownBesideItsFieldAndMarksTheResultsStale)
{
    TStrategyWindow &window = Open();
    window.SetState(Market({Leg(TLegKind::Call, true, 95, 30, 7), Leg(TLegKind::Call, false, 105, 30, 2.5)}),
                    QStringLiteral("test"));
    const QString net = window.EditNet->text();
    ASSERT_TRUE(window.StaleReason().isEmpty());

    struct Case {
        QLineEdit *field;
        const char *typed;
        QLabel *shownIn;
        const char *reason; // the start of it
    };
    // The first four cases do not parse and show in their own field's label. The two zeros parse
    // but are refused by the engine, so their reason shows in MarketError. There the expected
    // start is empty and only a non-empty text is checked.
    const Case cases[] = {
        {window.EditSecurityPrice, "10x", window.FieldErrors[0], "'10x' is not a valid floating point value"},
        {window.EditRate, "", window.FieldErrors[1], "'' is not a valid floating point value"},
        {window.EditVolatility, "abc", window.FieldErrors[2], "'abc' is not a valid floating point value"},
        {window.EditDividend, "1,2.3", window.FieldErrors[3], "'1,2.3' is not a valid floating point value"},
        {window.EditSecurityPrice, "0", window.MarketError, ""},
        {window.EditVolatility, "0", window.MarketError, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString() + " " + c.typed);
        const QString kept = c.field->text();
        // Typing goes through RetypeIn, so the window reacts to keystrokes as it does for a user.
        RetypeIn(c.field, QString::fromLatin1(c.typed));
        EXPECT_TRUE(c.shownIn->isVisibleTo(&window));
        EXPECT_TRUE(c.shownIn->text().startsWith(QString::fromLatin1(c.reason))) << c.shownIn->text().toStdString();
        EXPECT_FALSE(c.shownIn->text().isEmpty());
        const QString reason = c.shownIn->text();
        // The stale reason is the text of the label that shows it, unchanged.
        EXPECT_EQ(window.StaleReason(), reason);
        // The last good results stay shown after bad input, only marked as stale.
        EXPECT_EQ(window.EditNet->text(), net) << "the last results stay, marked";
        // Results are marked grey in the text colour of their palette.
        for (const QLineEdit *result : {window.EditNet, window.EditBreakEvens, window.EditRho})
            EXPECT_EQ(result->palette().color(QPalette::Text), platform::TStaleMarks::kGrey)
                << result->objectName().toStdString();
        // Chart lines are marked by a grey, dashed pen.
        for (const platform::TLineSeries *line : {window.ExpirationLine, window.TodayLine, window.ChosenLine}) {
            EXPECT_EQ(line->pen().color(), platform::TStaleMarks::kGrey) << line->objectName().toStdString();
            EXPECT_EQ(line->pen().style(), Qt::DashLine) << line->objectName().toStdString();
        }
        // Cells of the results table are marked by a grey foreground and a tooltip that starts
        // with the reason.
        const QModelIndex cell = window.Table->index(0, 0);
        EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color(), platform::TStaleMarks::kGrey);
        EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().startsWith(reason));
        // Restoring the kept text removes every mark, and each element below returns to its normal
        // look.
        RetypeIn(c.field, kept);
        EXPECT_TRUE(window.StaleReason().isEmpty());
        EXPECT_FALSE(c.shownIn->isVisibleTo(&window));
        EXPECT_NE(window.EditNet->palette().color(QPalette::Text), platform::TStaleMarks::kGrey);
        // The normal pens are solid (0, 0, 255) of width 3 for the expiration line, and dashed
        // (190, 90, 0) of width 2 for the chosen date's line.
        EXPECT_EQ(window.ExpirationLine->pen(), QPen(QColor(0, 0, 255), 3));
        EXPECT_EQ(window.ChosenLine->pen(), QPen(QColor(190, 90, 0), 2, Qt::DashLine));
        EXPECT_NE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), platform::TStaleMarks::kGrey);
        EXPECT_FALSE(cell.data(Qt::ToolTipRole).toString().startsWith(reason));
    }
    // Bad input never shows a message box.
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(StrategyWindowTest, ChartHoldsEveryStrikeTheSecurityPriceAndEveryBreakEven)
{
    TStrategyWindow &window = Open();
    // The credit is 100 × (1.5 + 1.5 − 0.5 − 0.5) = 200. The largest loss is 100 × 10 − 200 = 800,
    // and the break-evens are 90 − 2 = 88 and 110 + 2 = 112.
    window.SetState(Market({Leg(TLegKind::Put, true, 80, 30, 0.5), Leg(TLegKind::Put, false, 90, 30, 1.5),
                            Leg(TLegKind::Call, false, 110, 30, 1.5), Leg(TLegKind::Call, true, 120, 30, 0.5)}),
                    QStringLiteral("test"));
    ASSERT_TRUE(window.StaleReason().isEmpty());
    const QList<QPointF> line = window.ExpirationLine->points();
    ASSERT_GE(line.size(), 2);
    const double xMin = line.front().x(), xMax = line.back().x();
    // Every strike, the security price 100 and both break-evens must lie strictly inside the
    // line's range of prices.
    for (const double x : {80.0, 90.0, 100.0, 110.0, 120.0, 88.0, 112.0}) {
        EXPECT_LT(xMin, x);
        EXPECT_GT(xMax, x);
    }
    // A credit of 200 at most, a loss of 800 at most: the axis fits them, not ±800.
    double yMin = 0, yMax = 0;
    for (const QPointF &p : line) {
        yMin = std::min(yMin, p.y());
        yMax = std::max(yMax, p.y());
    }
    EXPECT_NEAR(yMax, 200, 1e-9);
    EXPECT_NEAR(yMin, -800, 1e-9);
    // The today line is drawn at the same prices as the expiration line, point for point.
    EXPECT_EQ(window.TodayLine->points().size(), line.size());
    ASSERT_TRUE(window.Table->HasTable());
    // The table's columns run from the calculation date to the 30-day expiration.
    EXPECT_EQ(window.Table->DateOf(0), kDay);
    EXPECT_EQ(window.Table->DateOf(window.Table->columnCount() - 1), kDay.addDays(30));

    // The chosen date moves its line and its field with the slider.
    FocusIn(window.SliderDate);
    const QList<QPointF> before = window.ChosenLine->points();
    // End moves the slider to its last day, which is the expiration.
    Key(Qt::Key_End);
    EXPECT_EQ(window.ChosenDate->date(), kDay.addDays(30));
    EXPECT_NE(window.ChosenLine->points(), before);
    // The shift stops short of a volatility of 0.
    FocusIn(window.SpinShift);
    Key(Qt::Key_PageDown);
    // Home takes the shift to its minimum. That minimum must stay above −25 points, where the 25
    // per cent volatility would reach 0.
    Key(Qt::Key_Home);
    EXPECT_GT(window.SpinShift->value(), -25);
    // Since the minimum stops short of a zero volatility, no reason to mark the results stale
    // appears.
    EXPECT_TRUE(window.StaleReason().isEmpty()) << window.StaleReason().toStdString();
}

TEST_F(StrategyWindowTest, ScreenReaderHearsCellsWithTheirColumnAndRowAndTheSummaryAfterAPause)
{
    TStrategyWindow &window = Open();
    window.SetState(Market({Leg(TLegKind::Call, true, 95, 30, 7), Leg(TLegKind::Call, false, 105, 30, 2.5)}),
                    QStringLiteral("test"));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(window.GridLegs);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // Row 1 is the second leg, the sold call whose strike is 105.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, TLegsModel::kStrike);
    ASSERT_NE(cell, nullptr);
    QAccessibleTableCellInterface *info = cell->tableCellInterface();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("105"));
    // Qt hands out header cells it keeps nowhere: they are given to its
    // cache to be deleted once read.
    const QList<QAccessibleInterface *> columnHeaders = info->columnHeaderCells();
    const QList<QAccessibleInterface *> rowHeaders = info->rowHeaderCells();
    const QString column = columnHeaders.size() == 1 ? columnHeaders[0]->text(QAccessible::Name) : QString();
    const QString row = rowHeaders.size() == 1 ? rowHeaders[0]->text(QAccessible::Name) : QString();
    // Each header interface is deleted through its unique id once its name has been read.
    for (QAccessibleInterface *header : columnHeaders + rowHeaders)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
    EXPECT_EQ(column, QStringLiteral("Strike"));
    EXPECT_EQ(row, QStringLiteral("Leg 2"));

    QSignalSpy spoken(window.Announcements, &platform::Announcer::announced);
    RetypeIn(window.EditSecurityPrice, QStringLiteral("101"));
    // The summary is announced after a pause, so nothing is spoken during the typing itself.
    EXPECT_TRUE(spoken.isEmpty()) << "nothing while typing";
    ASSERT_TRUE(spoken.wait(2000));
    const QString text = spoken.takeFirst().at(0).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("break-even 99.5"))) << text.toStdString();
    // At a price of 101 the debit, largest profit and break-even stay as they were, so the
    // announcement starts with them.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Debit 450, largest profit 550"))) << text.toStdString();
}

// A call by the formula, written apart from the engine: no dividend, T in years.
double Call(double S, double K, double r, double sigma, double T)
{
    const double sd = sigma * std::sqrt(T);
    // d1 uses T in years of 360 days, as the engine's expected values do.
    const double d1 = (std::log(S / K) + (r + sigma * sigma / 2) * T) / sd;
    return S * NormalCdf(d1) - K * std::exp(-r * T) * NormalCdf(d1 - sd);
}

// The bull call spread of the summary's test, bought 95 at 7 and sold 105 at
// 2.5, 30 days out: its profit or loss per position with `days` left.
double SpreadProfit(double S, int days)
{
    const auto value = [&](double K) {
        // With 0 days left, a call is worth what it is in the money. Otherwise it is worth the
        // formula's value at 3 per cent and 25 per cent.
        return days == 0 ? std::max(S - K, 0.0) : Call(S, K, 0.03, 0.25, days / 360.0);
    };
    // At 0 days and a price of 110: 100 × (15 − 7) − 100 × (5 − 2.5) = 550. At 90 it is −700 + 250
    // = −450.
    return 100 * (value(95) - 7) - 100 * (value(105) - 2.5);
}

// "Profit 12.5" or "Loss 3" as a signed amount; none for any other text.
std::optional<double> Amount(const QString &text)
{
    const QStringList words = text.trimmed().split(u' ');
    // The words are compared in lower case, so callers must pass text that is already lowered.
    if (words.size() != 2 || (words[0] != u"profit" && words[0] != u"loss"))
        return std::nullopt;
    bool ok = false;
    const double amount = words[1].toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // A loss comes back negative, so it compares directly with SpreadProfit.
    return words[0] == u"loss" ? -amount : amount;
}

class StrategyChartTest : public StrategyWindowTest {
protected:
    TStrategyWindow &Spread()
    {
        // This is the same bull call spread as in the summary test, so the hand figures there hold
        // here.
        TStrategyWindow &window = Open();
        window.SetState(Market({Leg(TLegKind::Call, true, 95, 30, 7), Leg(TLegKind::Call, false, 105, 30, 2.5)}),
                        QStringLiteral("test"));
        // The chosen date 10 days on: 20 days left.
        window.ChosenDate->setDate(kDay.addDays(10));
        EXPECT_TRUE(window.StaleReason().isEmpty());
        return window;
    }

    // The read-out's lines against the hand calculation at the price they name.
    static void ExpectReadout(const QString &text, const QString &separator, const QString &context)
    {
        SCOPED_TRACE(context.toStdString() + ": " + text.toStdString());
        // The read-out has five parts: the security price, three lines and the break-even.
        const QStringList parts = text.split(separator);
        ASSERT_EQ(parts.size(), 5);
        ASSERT_TRUE(parts[0].startsWith(QStringLiteral("Security price ")));
        bool ok = false;
        // mid(15) skips "Security price ", which is 15 characters long.
        const double price = parts[0].mid(15).toDouble(&ok);
        ASSERT_TRUE(ok);
        // Each line's label is paired with the days left: 0 at expiration, 30 today, and 20 on the
        // chosen date 10 days on.
        const std::pair<QString, int> lines[] = {
            {QStringLiteral("at expiration: "), 0},
            {QStringLiteral("today: "), 30},
            {QStringLiteral("on ") + QLocale().toString(kDay.addDays(10), QLocale::ShortFormat) + u':', 20},
        };
        for (int i = 0; i < 3; ++i) {
            // Lowercasing matches the labels and the words of Amount whatever case the window
            // uses.
            const QString line = parts[i + 1].toLower();
            ASSERT_TRUE(line.startsWith(lines[i].first.toLower())) << line.toStdString();
            const std::optional<double> amount = Amount(line.mid(lines[i].first.size()));
            ASSERT_TRUE(amount) << line.toStdString();
            // Half a cent of rounding, and the engine's normal distribution,
            // good to about 1e-7 a share, over two contracts.
            EXPECT_NEAR(*amount, SpreadProfit(price, lines[i].second), 0.005 + 0.003)
                << "at " << price << " with " << lines[i].second << " days left";
        }
        // The break-even comes last and is the spread's 95 + 4.5.
        EXPECT_EQ(parts[4].toLower(), QStringLiteral("break-even 99.5"));
    }

    static QString TooltipAt(TStrategyWindow &window, double price)
    {
        QChart *chart = window.Chart->chart();
        // The price is mapped at a profit of 0 through the expiration line's axes, then from scene
        // to view coordinates, to find where the pointer rests.
        const QPointF at = chart->mapToPosition(QPointF(price, 0), window.ExpirationLine);
        const QPoint pos = window.Chart->mapFromScene(chart->mapToScene(at));
        QWidget *viewport = window.Chart->viewport();
        // A tooltip help event is sent straight to the viewport, as hovering there would do.
        QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        // An empty string means no tooltip appeared at that point.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

// At a price below both strikes, between them, at the security price and
// above both: the loss of 450, the straight line between, the gain of 550;
// today and on the chosen date the two calls by the formula.
TEST_F(StrategyChartTest, PointerReadsTheSecurityPriceTheThreeLinesAndTheBreakEven)
{
    TStrategyWindow &window = Spread();
    // The prices lie below both strikes, between them, at the security price, between again, and
    // above both.
    for (const double price : {90.0, 97.0, 100.0, 103.0, 110.0})
        ExpectReadout(TooltipAt(window, price), QStringLiteral("\n"), QStringLiteral("pointer at %1").arg(price));

    // Stale lines still read, after the reason.
    RetypeIn(window.EditSecurityPrice, QStringLiteral("10x"));
    ASSERT_FALSE(window.StaleReason().isEmpty());
    const QString stale = TooltipAt(window, 100);
    EXPECT_TRUE(stale.startsWith(window.StaleReason() + u'\n'))
        << stale.toStdString();
    // Dropping the reason's line leaves the same five parts as a current read-out.
    ExpectReadout(stale.section(u'\n', 1), QStringLiteral("\n"), QStringLiteral("stale"));
}

// The first key shows the cursor at the security price; Home, End and the
// steps move it, each position spoken as one sentence through the window's
// announcer.
TEST_F(StrategyChartTest, KeyboardCursorSpeaksEachPriceItStopsAt)
{
    TStrategyWindow &window = Spread();
    FocusIn(window.Chart);
    ASSERT_TRUE(window.Chart->hasFocus());
    QSignalSpy spoken(window.Announcements, &platform::Announcer::announced);
    // The axis ends are the expiration line's first and last prices, which are the limits for End
    // and Home.
    const double xMin = window.ExpirationLine->points().front().x();
    const double xMax = window.ExpirationLine->points().back().x();

    // Each step names a key and a check of the new price against the previous one.
    struct Step {
        Qt::Key key;
        std::function<bool(double price, double before)> where;
        const char *what;
    };
    // The first Right only shows the cursor at the security price. Each later key moves it.
    const Step steps[] = {
        {Qt::Key_Right, [](double p, double) { return p == 100; }, "at the security price"},
        {Qt::Key_Right, [](double p, double b) { return p > b && p - b < 1; }, "a step up"},
        {Qt::Key_PageDown, [](double p, double b) { return p < b && b - p < 10; }, "ten steps down"},
        {Qt::Key_Left, [](double p, double b) { return p < b; }, "a step down"},
        {Qt::Key_End, [=](double p, double) { return p <= xMax && xMax - p < 1; }, "the axis' last price"},
        {Qt::Key_Home, [=](double p, double) { return p >= xMin && p - xMin < 1; }, "the axis' first price"},
        {Qt::Key_PageUp, [](double p, double b) { return p > b; }, "ten steps up"},
    };
    // The first step's check ignores the previous price, so starting from 0 does no harm.
    double before = 0;
    for (const Step &step : steps) {
        spoken.clear();
        QTest::keyClick(window.Chart, step.key);
        // Each key gives exactly one announcement, so a move is spoken as one sentence.
        ASSERT_EQ(spoken.size(), 1) << step.what;
        const QString text = spoken.front().at(0).toString();
        // Announcements separate their parts with ", ", where the tooltip uses line breaks.
        ExpectReadout(text, QStringLiteral(", "), QString::fromLatin1(step.what));
        const double price = text.section(QStringLiteral(", "), 0, 0).mid(15).toDouble();
        EXPECT_TRUE(step.where(price, before)) << step.what << ": " << price << " after " << before;
        before = price;
    }
}

TEST_F(StrategyChartTest, CopyChartCopiesTheChartWithoutTheKeyboardsMarks)
{
    TStrategyWindow &window = Spread();
    // Shift+F10 opens the chart's context menu from the keyboard, and MenuOpenedBy returns the
    // texts of its items.
    EXPECT_EQ(MenuOpenedBy([&] {
                  FocusIn(window.Chart);
                  QTest::keyClick(window.Chart, Qt::Key_F10, Qt::ShiftModifier);
              }),
              QStringList({QStringLiteral("Copy Chart"), QStringLiteral("Save Chart As…")}));
    QAction *copy = window.Chart->findChild<QAction *>(QStringLiteral("ActionCopyChart"));
    ASSERT_NE(copy, nullptr);

    FocusIn(window.Chart);
    // Right makes the keyboard cursor visible before the first copy.
    QTest::keyClick(window.Chart, Qt::Key_Right);
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    const QImage withCursor = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(withCursor.isNull());
    EXPECT_GE(withCursor.width(), window.Chart->width());

    // The expiration line is in it.
    bool blue = false;
    for (int y = 0; y < withCursor.height() && !blue; ++y)
        for (int x = 0; x < withCursor.width() && !blue; ++x)
            blue = withCursor.pixel(x, y) == qRgb(0, 0, 255);
    EXPECT_TRUE(blue);

    // Copying again with the focus elsewhere gives an image with neither cursor nor focus frame.
    // An equal image shows the first copy had neither.
    window.GridTable->setFocus();
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) == withCursor)
        << "the copy shows the cursor or the focus frame";
}

TEST_F(StrategyChartTest, SaveChartAsSuggestsTheLegsAndTitlesThePictureWithThem)
{
    TStrategyWindow &window = Spread();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString suggested;
    const QString path = folder.filePath(QStringLiteral("spread"));
    // The chooser replaces the file dialog. It records the suggested file name and answers with
    // the path and the SVG format.
    SetChartFileChooser([&](QFileDialog &dialog) {
        suggested = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        return ChartChoice{path, ChartFormat::kSvg};
    });
    QAction *save = window.Chart->findChild<QAction *>(QStringLiteral("ActionSaveChart"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    // An empty function removes the chooser, so later tests see the dialog again.
    SetChartFileChooser({});

    // The suggested name is built from each leg's side, kind and strike, with png as its
    // extension.
    EXPECT_EQ(suggested, QStringLiteral("strategy-buy-call95-sell-call105.png"));
    // The chosen format's extension is added to the path that was given without one.
    QFile svg(path + QStringLiteral(".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The picture's title lists the legs, the expiration in the locale's short format, and the
    // security price.
    const QString title = QStringLiteral("<title>Buy 1 Call 95, Sell 1 Call 105 (expiring %1); security price 100</title>")
                              .arg(QLocale().toString(kDay.addDays(30), QLocale::ShortFormat));
    EXPECT_TRUE(QString::fromUtf8(svg.readAll()).contains(title));
    EXPECT_TRUE(TakeBoxes().empty());
}

} // namespace
