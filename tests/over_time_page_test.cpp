// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "calculator/over_time_model.h"
#include "platform/line_series.h"
#include "pricing/black_scholes.h"
#include "pricing/implied_volatility.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QKeySequence>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

using calculator::kPercent;
using calculator::kYearsPerDay;
using calculator::ScaledParameter;

// Fixture for the profit/loss over time page. Model gives the page's table model. ShowPage
// switches the tab control between the two pages. Enter fills the inputs in a fixed order. Amount
// and Price read the raw doubles the model keeps under Qt::UserRole, not the rounded display text,
// so tests can compare them with computed values.
class OverTimePage : public WindowTest {
protected:
    // Dereferences the form's OverTime pointer, so every test relies on the form having created
    // the model.
    calculator::TOverTimeModel &Model() { return *Form().OverTime; }

    void ShowPage(bool shown)
    {
        // false selects the option calculator page rather than leaving the current one, and that
        // hides the over time page.
        Form().PageControl->setCurrentWidget(shown ? Form().TabSheetOverTime : Form().TabSheetOptCalc);
    }

    // Security price, strike and life typed in, then the volatility; a dividend first where given.
    void Enter(bool call, const QString &S, const QString &K, const QString &life, const QString &vol,
               const QString &dividend = QStringLiteral("0"))
    {
        // Without a volatility nothing is computed while the inputs are typed,
        // so no partly typed price meets the dividend.
        Erase(Form().EditVol);
        // Only a put needs a click; a call relies on the call button already being selected, which
        // is why the two-type loop below clicks the other type at the end of each pass.
        if (!call)
            Click(Form().RadioButtonPut);
        Retype(Form().EditDividend, dividend);
        // EnterInputs takes the security price, strike and life in that order, between the
        // dividend and the volatility.
        EnterInputs(S, K, life);
        Type(Form().EditVol, vol);
    }

    double Amount(int row, int column) { return Model().index(row, column).data(Qt::UserRole).toDouble(); }
    // The vertical header's UserRole holds the row's security price as a double.
    double Price(int row) { return Model().headerData(row, Qt::Vertical, Qt::UserRole).toDouble(); }
};

// The over time page is the second of exactly two tabs, and the calculator page stays current at
// start. The test also pins the object names, the grid's model and the window size of 539 by 471.
TEST_F(OverTimePage, ASecondPageAfterTheFirstWhichStaysActive)
{
    QTabWidget *pages = Form().PageControl;
    // ASSERT, so that widget(1) is never asked of a control with fewer pages.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(0), Form().TabSheetOptCalc);
    EXPECT_EQ(pages->widget(1), Form().TabSheetOverTime);
    EXPECT_EQ(Form().TabSheetOverTime->objectName(), "TabSheetOverTime");
    EXPECT_EQ(pages->tabText(1), "Profit/Loss over Time");
    EXPECT_EQ(pages->currentWidget(), Form().TabSheetOptCalc);
    EXPECT_EQ(Form().GridOverTime->objectName(), "GridOverTime");
    EXPECT_TRUE(Form().TabSheetOverTime->isAncestorOf(Form().GridOverTime));
    EXPECT_EQ(Form().GridOverTime->model(), &Model());
    EXPECT_EQ(Form().size(), QSize(539, 471));
}

// The table is computed lazily: while the page is hidden it has no table and zero rows, and
// showing the page computes it at once.
TEST_F(OverTimePage, ComputedOnlyWhileShownAndAtOnceWhenShown)
{
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    EXPECT_FALSE(Model().HasTable());
    EXPECT_EQ(Model().rowCount(), 0);

    ShowPage(true);
    ASSERT_TRUE(Model().HasTable());
    // 21 rows run from half to one and a half times the price in steps of 5 % of it; a 30 day life
    // gives 9 date columns.
    EXPECT_EQ(Model().rowCount(), 21);
    EXPECT_EQ(Model().columnCount(), 9);
    auto *caption = Form().TabSheetOverTime->findChild<QLabel *>(QStringLiteral("LabelOverTime"));
    ASSERT_NE(caption, nullptr);
    // 3.0015 is the option price the calculator shows for this line; the caption quotes it as the
    // purchase price.
    EXPECT_EQ(caption->text(), "Profit or loss of one bought call (100 shares) bought at 3.0015, if sold at these "
                               "prices on these dates");

    // Hidden again, a new line leaves the table as it was until it is shown.
    ShowPage(false);
    // These are snapshots taken while the page is hidden, so the comparisons after retyping the
    // volatility catch any recomputation.
    const QString before = Model().CopyText();
    const QString shownCaption = Model().Caption();
    Retype(Form().EditVol, QStringLiteral("30"));
    EXPECT_EQ(Model().CopyText(), before);
    EXPECT_EQ(Model().Caption(), shownCaption) << "the option price of the line the table was computed from";
    ShowPage(true);
    // Showing the page again recomputes from the new volatility, and the caption then quotes the
    // option price field's current text.
    EXPECT_NE(Model().CopyText(), before);
    EXPECT_EQ(Model().Caption(), "Profit or loss of one bought call (100 shares) bought at " +
                                     Form().EditOptPrice->text() + ", if sold at these prices on these dates");
}

// On the calculation date each cell is the window's own value at that
// price, computed as price mode computes it; on the expiration date the
// chart's line at every price it has a point for.
TEST_F(OverTimePage, FirstColumnIsTheWindowsValueAndTheLastTheChartsLine)
{
    // Both option types run in one window. The click at the end of each pass selects the other
    // type for the next pass.
    for (const bool call : {true, false}) {
        SCOPED_TRACE(call ? "call" : "put");
        Enter(call, QStringLiteral("103"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"),
              QStringLiteral("1.5"));
        ShowPage(true);
        // The rate is not entered here, so 3 % is the window's rate at start. ScaledParameter and
        // ParseReal turn the inputs into the same doubles price mode uses, which lets EXPECT_EQ
        // compare the amounts exactly rather than with a tolerance.
        const double r = ScaledParameter(3, kPercent), sigma = ScaledParameter(25, kPercent);
        const double T = ScaledParameter(30, kYearsPerDay);
        // P is the shown, rounded option price, the purchase price per share; each amount is 100
        // shares times value minus P.
        const double P = ScaledParameter(calculator::ParseReal(Form().EditOptPrice->text().toStdString()), 1);
        const int last = Model().columnCount() - 1;
        int onTheLine = 0;
        for (int row = 0; row < Model().rowCount(); ++row) {
            const double x = Price(row);
            const double value =
                call ? pricing::CallPriceDiv(x, 100, r, sigma, T, 1.5) : pricing::PutPriceDiv(x, 100, r, sigma, T, 1.5);
            EXPECT_EQ(Amount(row, 0), 100 * (value - P)) << "x " << x;
            // Only chart points whose x equals a row's price exactly are compared; the chart's
            // other points fall between rows.
            for (const QPointF &point : Form().LineSeries2->points())
                if (point.x() == x) {
                    EXPECT_EQ(Amount(row, last), point.y()) << "x " << x;
                    ++onTheLine;
                }
        }
        // The message's reasoning: S and K are both rows, and the line has K twice, so at least
        // three points match.
        EXPECT_GE(onTheLine, 3) << "S and K are rows, K twice on the line";
        const int spot = Model().Table().spotRow;
        EXPECT_EQ(Price(spot), 103);
        // At the spot row the amount is just P's rounding error. That is at most 0.00005 per
        // share, which over 100 shares is at most 0.005.
        EXPECT_NEAR(Amount(spot, 0), 0, 0.005) << "bought at the value, rounded to four decimals";
        ShowPage(false);
        // The page is hidden first, so the click does not recompute the table; the next pass's
        // Enter then finds the other type selected.
        Click(call ? Form().RadioButtonPut : Form().RadioButtonCall);
    }
}

// In implied volatility mode, with no volatility typed and an option price given, the table values
// at the solved volatility at full precision, not at the rounded percent shown in EditVol.
TEST_F(OverTimePage, ImpliedVolatilityModeValuesAtTheSolvedVolatilityUnrounded)
{
    EnterInputs(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"));
    Type(Form().EditOptPrice, QStringLiteral("3.5"));
    ShowPage(true);
    const double r = ScaledParameter(3, kPercent), T = ScaledParameter(30, kYearsPerDay);
    const double sigma = pricing::CallImpliedVolDiv(100, 100, r, T, 3.5, 0);
    // This guards the test's meaning: if the shown volatility equalled the solved one, the test
    // could not tell which was used.
    ASSERT_NE(Form().EditVol->text().toDouble() / 100, sigma);
    const int spot = Model().Table().spotRow;
    EXPECT_EQ(Amount(spot, 0), 100 * (pricing::CallPriceDiv(100, 100, r, sigma, T, 0) - 3.5));
    // Bought at 3.5 and valued at the volatility that prices to 3.5, the spot profit is zero
    // within the solver's accuracy times 100 shares.
    EXPECT_NEAR(Amount(spot, 0), 0, 100 * 1e-5);
}

// Inputs the chart does not draw, a zero life and a negative price, leave both the chart line and
// the table as they were; valid inputs update both.
TEST_F(OverTimePage, KeepsItsCellsWhereTheChartKeepsItsLine)
{
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    ShowPage(true);
    const QString before = Model().CopyText();
    const QList<QPointF> line = Form().LineSeries2->points();
    // With the page shown the fields are hidden; they still take text, as from code.
    Form().EditLife->setText(QStringLiteral("0"));
    Form().EditSecurityPrice->setText(QStringLiteral("-5"));
    EXPECT_EQ(Form().LineSeries2->points(), line);
    EXPECT_EQ(Model().CopyText(), before);

    // With valid inputs again, both the line and the table follow: the last column moves to the
    // new expiration date and the spot row to 110.
    Form().EditLife->setText(QStringLiteral("20"));
    Form().EditSecurityPrice->setText(QStringLiteral("110"));
    EXPECT_NE(Form().LineSeries2->points(), line);
    EXPECT_EQ(Model().columnCount(), 9);
    // For a 20 day life the last column is the calculation date plus 20 days.
    EXPECT_EQ(Model().headerData(8, Qt::Horizontal, Qt::UserRole).toDate(),
              Form().CalculationDate->date().addDays(20));
    EXPECT_EQ(Price(Model().Table().spotRow), 110);
}

// The column count depends on the life and the row count does not depend on the price. One day
// gives 2 columns, two days give 3, and from 8 days on there are always 9.
TEST_F(OverTimePage, RowsAndColumnsForShortAndLongLivesAndTinyAndHugePrices)
{
    // The volatility is set before the page is shown. Each setText in the loop must recompute the
    // shown table, as the ASSERT on the column count checks.
    Form().EditVol->setText(QStringLiteral("25"));
    ShowPage(true);
    struct Case {
        const char *price;
        const char *life;
        int columns;
    };
    // Lives of 1 and 2 days give one column per day plus the start. From 8 days the count stays at
    // 9, even for 3650 days, with prices from 0.01 up to 1e8.
    const Case cases[] = {{"0.01", "1", 2},   {"0.01", "2", 3},  {"100", "8", 9},
                          {"100", "9", 9},    {"1e8", "30", 9}, {"1e8", "3650", 9}};
    for (const Case &c : cases) {
        const QString what = QStringLiteral("price %1, life %2").arg(c.price, c.life);
        Form().EditStrike->setText(QString::fromLatin1(c.price));
        Form().EditSecurityPrice->setText(QString::fromLatin1(c.price));
        Form().EditLife->setText(QString::fromLatin1(c.life));
        // ASSERT, because the header checks below index column c.columns - 1.
        ASSERT_EQ(Model().columnCount(), c.columns) << what.toStdString();
        const QDate start = Form().CalculationDate->date();
        EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::UserRole).toDate(), start) << what.toStdString();
        EXPECT_EQ(Model().headerData(c.columns - 1, Qt::Horizontal, Qt::UserRole).toDate(),
                  Form().ExpirationDate->date())
            << what.toStdString();
        // A column header's display text is its date in the current locale and the calculation
        // date field's display format.
        EXPECT_EQ(Model().headerData(0, Qt::Horizontal).toString(),
                  QLocale().toString(start, Form().CalculationDate->displayFormat()))
            << what.toStdString();
        // The last header's tooltip names the expiration date with 0 days left, whatever the life.
        EXPECT_EQ(Model().headerData(c.columns - 1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  "Expiration date: 0 days left")
            << what.toStdString();
        // Half the price to one and a half times it at a step of 5 % of the price.
        const double S = QString::fromLatin1(c.price).toDouble();
        ASSERT_EQ(Model().rowCount(), 21) << what.toStdString();
        // Row 0 is at the top and holds the highest price. For S 100 the rows run 150, 145, down
        // to 50 at row 20.
        EXPECT_DOUBLE_EQ(Price(0), 1.5 * S) << what.toStdString();
        EXPECT_DOUBLE_EQ(Price(20), 0.5 * S) << what.toStdString();
        // The spot row holds S exactly, so this compares with equality rather than a tolerance.
        EXPECT_EQ(Price(Model().Table().spotRow), S) << what.toStdString();
        // Even at 0.01, at 1e8 and over ten years, every cell holds a finite amount.
        for (int row = 0; row < Model().rowCount(); ++row)
            for (int column = 0; column < c.columns; ++column)
                EXPECT_TRUE(std::isfinite(Amount(row, column)))
                    << what.toStdString() << " row " << row << " column " << column;
    }
    // This checks the last case, 3650 days. Column 1 is 3650 minus 3194, which is 456 days in,
    // about an eighth of the life.
    EXPECT_EQ(Model().headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "3194 days left");
}

// Amounts from a separate implementation (Python) of the same formulas: a
// two-day call at 102.5, strike 100, volatility 25 %, rate 3 %, bought at 2.5965.
const QString kCopiedTable = QStringLiteral(
    "\t2026-01-05\t2026-01-06\t2026-01-07\n"
    "150\t4742.02\t4741.18\t4740.35\n"
    "145\t4242.02\t4241.18\t4240.35\n"
    "140\t3742.02\t3741.18\t3740.35\n"
    "135\t3242.02\t3241.18\t3240.35\n"
    "130\t2742.02\t2741.18\t2740.35\n"
    "125\t2242.02\t2241.18\t2240.35\n"
    "120\t1742.02\t1741.18\t1740.35\n"
    "115\t1242.02\t1241.18\t1240.35\n"
    "110\t742.02\t741.18\t740.35\n"
    "105\t242.27\t241.19\t240.35\n"
    "102.5\t0.00\t-7.27\t-9.65\n"
    "100\t-184.48\t-206.67\t-259.65\n"
    "95\t-259.48\t-259.65\t-259.65\n"
    "90\t-259.65\t-259.65\t-259.65\n"
    "85\t-259.65\t-259.65\t-259.65\n"
    "80\t-259.65\t-259.65\t-259.65\n"
    "75\t-259.65\t-259.65\t-259.65\n"
    "70\t-259.65\t-259.65\t-259.65\n"
    "65\t-259.65\t-259.65\t-259.65\n"
    "60\t-259.65\t-259.65\t-259.65\n"
    "55\t-259.65\t-259.65\t-259.65\n"
    "50\t-259.65\t-259.65\t-259.65\n");

TEST_F(OverTimePage, CopyTableWritesTheTableTabSeparated)
{
    // A fixed calculation date, so the date headers match the copied text.
    Form().CalculationDate->setDate(QDate(2026, 1, 5));
    ShowPage(true);
    Form().EditSecurityPrice->setText(QStringLiteral("102.5"));
    Form().EditStrike->setText(QStringLiteral("100"));
    Form().EditLife->setText(QStringLiteral("2"));
    // The volatility is typed while the page is hidden and the table is computed when the page is
    // shown again, so the copied table comes from the complete line.
    Form().EditVol->setFocus(Qt::MouseFocusReason);
    ShowPage(false);
    Type(Form().EditVol, QStringLiteral("25"));
    ShowPage(true);
    // The reference amounts were computed with 2.5965 as the purchase price, so the table must use
    // the same price.
    ASSERT_EQ(Form().EditOptPrice->text(), "2.5965");
    // The clipboard is cleared so that stale text cannot pass the comparison.
    QGuiApplication::clipboard()->clear();

    // Copy Table is the grid's first action and appears through its actions context menu;
    // triggering it writes tab-separated text with two decimals.
    QAction *copy = Form().GridOverTime->findChild<QAction *>(QStringLiteral("ActionCopyTable"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Form().GridOverTime->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(Form().GridOverTime->actions().value(0), copy);
    EXPECT_EQ(copy->text(), "Copy Table");
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kCopiedTable);

    // While comma is alive, the copy uses decimal commas. The dates use dashes, so replacing every
    // dot in the expected text yields the expected text.
    const DecimalCommaLocale comma;
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(kCopiedTable).replace(u'.', u','));
    // The cells: whole units with the locale's thousands separator.
    EXPECT_EQ(Model().index(0, 0).data().toString(), "4.742");
    // Row 10 holds the spot 102.5, bought at its value, so it shows 0. A day later -7.27 displays
    // as -7, while the tooltip keeps two decimals.
    EXPECT_EQ(Model().index(10, 0).data().toString(), "0");
    EXPECT_EQ(Model().index(10, 1).data().toString(), "-7");
    EXPECT_EQ(Model().index(10, 1).data(Qt::ToolTipRole).toString(),
              "Profit/loss -7,27 if sold on " +
                  QLocale().toString(QDate(2026, 1, 6), Form().CalculationDate->displayFormat()) + " at 102,5");
}

// For a put at 97 with strike 100, the test checks three things: the bold spot row and first date
// column, the value types behind each role, and the profit and loss shading with its contrast
// against the text.
TEST_F(OverTimePage, RolesShadesAndTheRowAndColumnToFind)
{
    Enter(false, QStringLiteral("97"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("40"));
    ShowPage(true);
    const calculator::TOverTimeTable &table = Model().Table();
    const int spot = table.spotRow;
    EXPECT_FALSE(table.spotIsRound);
    EXPECT_EQ(Model().headerData(spot, Qt::Vertical).toString(), "97");
    EXPECT_TRUE(Model().headerData(spot, Qt::Vertical, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(Model().index(spot, 3).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(Model().headerData(spot + 1, Qt::Vertical, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(Model().headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(Model().headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), "Calculation date: 30 days left");
    // Column 1 of a 30 day life is 4 days in; 30 divided by 8 is 3.75.
    EXPECT_EQ(Model().headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "26 days left");
    EXPECT_EQ(Model().headerData(0, Qt::Vertical, Qt::UserRole).userType(), QMetaType::Double);
    EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::UserRole).userType(), QMetaType::QDate);
    EXPECT_EQ(Model().index(0, 0).data(Qt::UserRole).userType(), QMetaType::Double);

    bool profit = false, loss = false;
    for (int row = 0; row < Model().rowCount(); ++row)
        for (int column = 0; column < Model().columnCount(); ++column) {
            const QModelIndex cell = Model().index(row, column);
            const double amount = cell.data(Qt::UserRole).toDouble();
            const QColor back = cell.data(Qt::BackgroundRole).value<QBrush>().color();
            const QColor text = cell.data(Qt::ForegroundRole).value<QBrush>().color();
            // 4.5 to 1 is the WCAG AA contrast ratio for normal text, checked for every cell's
            // text and background pair.
            EXPECT_GE(Contrast(text.rgb(), back.rgb()), 4.5) << "row " << row << " column " << column;
            // Amounts within one unit of zero are not checked for hue; beyond that, profits must
            // lean green and losses red.
            if (amount >= 1) {
                profit = true;
                EXPECT_GT(back.green(), back.red()) << "row " << row << " column " << column;
            } else if (amount <= -1) {
                loss = true;
                EXPECT_GT(back.red(), back.green()) << "row " << row << " column " << column;
            }
        }
    EXPECT_TRUE(profit && loss);

    // Every shade, the deepest included, against black text.
    for (int step = 0; step <= 100; ++step)
        for (const double sign : {1.0, -1.0}) {
            // Every step from 0 to the second argument, of both signs, keeps black text readable.
            const QColor shade = calculator::OverTimeShade(sign * step, 100);
            EXPECT_GE(Contrast(qRgb(0, 0, 0), shade.rgb()), 4.5) << sign * step;
        }
    EXPECT_EQ(calculator::OverTimeShade(0, 100), QColor(Qt::white));
    // A zero amount gives white, and different amounts of the same sign give different shades.
    EXPECT_NE(calculator::OverTimeShade(100, 100), calculator::OverTimeShade(50, 100));
}

TEST_F(OverTimePage, CellsThatCannotBeComputedStayEmptyWithoutABox)
{
    // A dividend of 80 on a 100 share price leaves cells that cannot be computed. All of them lie
    // at prices below 80 and on dates before 15 days in.
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"),
          QStringLiteral("80"));
    ShowPage(true);
    int empty = 0;
    for (int row = 0; row < Model().rowCount(); ++row)
        for (int column = 0; column < Model().columnCount(); ++column) {
            const QModelIndex cell = Model().index(row, column);
            if (cell.data(Qt::UserRole).isValid())
                continue;
            ++empty;
            // An uncomputable cell has no UserRole value and empty display text.
            EXPECT_EQ(cell.data().toString(), "");
            EXPECT_LT(Price(row), 80);
            EXPECT_LT(Model().headerData(column, Qt::Horizontal, Qt::UserRole).toDate(),
                      Form().CalculationDate->date().addDays(15));
        }
    EXPECT_GT(empty, 0);
    // No message box came up while the table was computed.
    EXPECT_TRUE(TakeBoxes().empty());
}

// Counts the rows the table has when it takes the focus: a screen reader reads it then.
class RowsAtFocus : public QObject {
public:
    // Records, at each FocusIn on the grid, the row count of the grid's model at that moment.
    explicit RowsAtFocus(QTableView *grid) : grid_(grid) { grid->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            rows.push_back(grid_->model()->rowCount());
        // Returns false, so the focus event still reaches the grid.
        return false;
    }
    std::vector<int> rows;

private:
    QTableView *grid_;
};

// Ctrl+Tab, Ctrl+PageDown and Ctrl+PageUp switch pages. When the page is opened from the keyboard,
// the table is computed before the grid takes the focus.
TEST_F(OverTimePage, KeyboardSwitchesPagesAndMovesBetweenCells)
{
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    QTabWidget *pages = Form().PageControl;
    QTableView *grid = Form().GridOverTime;
    const RowsAtFocus focused(grid);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), Form().TabSheetOverTime);
    // A single FocusIn with 21 rows: the table was already complete when the grid took the focus,
    // not filled in afterwards.
    EXPECT_EQ(focused.rows, std::vector<int>{21}) << "the table takes the focus up to date";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), Form().TabSheetOptCalc);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(pages->currentWidget(), Form().TabSheetOverTime);

    // The table is the page's Tab stop; Tab leaves it rather than stepping through the cells.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // The cell cursor starts at the security price on the calculation date.
    EXPECT_EQ(grid->currentIndex(), Model().index(10, 0));
    // From row 10, column 0, one step down and two right reach row 11, column 2.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex(), Model().index(11, 2));

    // Ctrl+PageUp works with the grid itself focused, so the grid does not consume it.
    QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), Form().TabSheetOptCalc);
}

TEST_F(OverTimePage, ShiftF10AndTheMenuKeyOpenTheTablesMenu)
{
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    ShowPage(true);
    QTableView *grid = Form().GridOverTime;
    grid->setFocus();
    // Shift+F10 and the Menu key each open the same menu, with Copy Table first and Add to
    // Strategy second.
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}})
        EXPECT_EQ(MenuOpenedBy([&] { QTest::keyClick(grid, key, modifiers); }), (QStringList{"Copy Table", "Add to Strategy"}))
            << QKeySequence(key | modifiers).toString().toStdString();
}

// What a screen reader reads for a cell: its text with its row's price and its column's date.
TEST_F(OverTimePage, ACellNamesItsRowAndColumnHeadersToAssistiveTools)
{
    Enter(true, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("25"));
    ShowPage(true);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(Form().GridOverTime);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    // The grid's accessible name is the page's tab text.
    EXPECT_EQ(grid->text(QAccessible::Name), "Profit/Loss over Time");
    QAccessibleTableInterface *table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), Model().rowCount());
    EXPECT_EQ(table->columnCount(), Model().columnCount());
    // Row 10 is the spot row, price 100. Its cell's accessible name is its display text, and its
    // one row header and one column header name the price and the date text.
    QAccessibleInterface *cell = table->cellAt(10, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), Model().index(10, 2).data().toString());
    QAccessibleTableCellInterface *position = cell->tableCellInterface();
    ASSERT_NE(position, nullptr);
    const QList<QAccessibleInterface *> rowHeaders = position->rowHeaderCells();
    const QList<QAccessibleInterface *> columnHeaders = position->columnHeaderCells();
    ASSERT_EQ(rowHeaders.size(), 1);
    ASSERT_EQ(columnHeaders.size(), 1);
    EXPECT_EQ(rowHeaders.front()->text(QAccessible::Name), "100");
    EXPECT_EQ(columnHeaders.front()->text(QAccessible::Name), Model().headerData(2, Qt::Horizontal).toString());
    // Qt 6.4 makes the header cells afresh for each call and registers none;
    // its destructor is protected, so they go through the registry to be deleted.
    for (QAccessibleInterface *header : rowHeaders + columnHeaders)
        QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header));
}

} // namespace
