// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/over_time_model.h"
#include "platform/announcer.h"
#include "platform/line_series.h"

#include <QApplication>
#include <QChart>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPen>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <ostream>
#include <vector>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGrey(105, 105, 105);

// The text colour a field draws with in its present state.
QColor TextColour(const QLineEdit *field)
{
    const QPalette::ColorGroup group = field->isEnabled() ? QPalette::Active : QPalette::Disabled;
    return field->palette().color(group, QPalette::Text);
}

// The tooltip Qt shows where the pointer rests on the widget; empty for none.
QString TipAt(QWidget *widget, QPoint at)
{
    // A tooltip being hidden stays visible for a moment: one known text stands for none.
    const QString none = QStringLiteral("(no tooltip)");
    QToolTip::showText(widget->mapToGlobal(at), none, widget);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return shown == none ? QString() : shown;
}

QString TipOf(QWidget *widget)
{
    return TipAt(widget, widget->rect().center());
}

// What the window shows of its results, texts and line.
struct Results {
    QString price, volatility, delta, gamma, theta, vega;
    QList<QPointF> line;

    bool operator==(const Results &) const = default;
};

void PrintTo(const Results &r, std::ostream *os)
{
    *os << "{price " << r.price.toStdString() << ", volatility " << r.volatility.toStdString() << ", delta "
        << r.delta.toStdString() << ", ... " << r.line.size() << " points}";
}

class StaleResults : public WindowTest {
protected:
    // A call priced at 25 %: the results stand for the inputs shown.
    void SetUp() override
    {
        WindowTest::SetUp();
        EnterInputs("100", "100", "30");
        Type(Form().EditVol, "25");
        ASSERT_EQ(Form().EditOptPrice->text(), "3.0015");
        ASSERT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
    }

    Results Shown()
    {
        TMainForm &f = Form();
        return {f.EditOptPrice->text(), f.EditVol->text(),   f.EditDelta->text(),      f.EditGamma->text(),
                f.EditTheta->text(),    f.EditVega->text(), f.LineSeries2->points()};
    }

    std::vector<QLineEdit *> Greeks()
    {
        TMainForm &f = Form();
        return {f.EditDelta, f.EditGamma, f.EditTheta, f.EditVega};
    }

    // Every result the window shows is marked with the reason, or none is;
    // `lead` is the mode's result field, marked with them unless it has the focus.
    void ExpectMarked(const QString &reason, QLineEdit *lead)
    {
        TMainForm &f = Form();
        const bool marked = !reason.isEmpty();
        for (QLineEdit *field : Greeks()) {
            EXPECT_EQ(TextColour(field), marked ? kGrey : kBlack) << field->objectName().toStdString();
            EXPECT_EQ(TipOf(field), reason) << field->objectName().toStdString();
        }
        if (lead && !lead->hasFocus()) {
            EXPECT_EQ(TextColour(lead), marked ? kGrey : kBlack) << lead->objectName().toStdString();
            EXPECT_TRUE(TipOf(lead).startsWith(reason)) << lead->objectName().toStdString();
        }
        const QPen pen = f.LineSeries2->pen();
        EXPECT_EQ(pen.style(), marked ? Qt::DashLine : Qt::SolidLine);
        EXPECT_EQ(pen.color(), marked ? kGrey : QColor(0, 0, 255));
        EXPECT_EQ(pen.width(), 3);
        EXPECT_EQ(f.OverTime->StaleReason(), reason);
        QChart *chart = f.Chart3->chart();
        const QPoint plot = f.Chart3->mapFromScene(chart->mapToScene(chart->plotArea().center()));
        EXPECT_EQ(TipAt(f.Chart3->viewport(), plot).startsWith(reason + u'\n'), marked) << "the chart's read-out";
    }
};

struct StaleCase {
    const char *name;
    QLineEdit *TMainForm::*field;
    const char *typed; // after the field is emptied; nullptr leaves it empty
    const char *reason;
    std::vector<const char *> boxes; // the conversion errors on the way
};

std::ostream &operator<<(std::ostream &os, const StaleCase &c)
{
    return os << c.name << ": typed \"" << (c.typed ? c.typed : "") << "\", reason \"" << c.reason << '"';
}

class StaleInput : public StaleResults, public testing::WithParamInterface<StaleCase> {};

// Each way the entry tests and the conversions stop a computation marks the
// results, leaves every text and point as it was and shows no box of its own;
// the next computation that succeeds clears the mark.
TEST_P(StaleInput, MarksTheResultsWithTheReasonUntilTheNextComputation)
{
    const StaleCase &c = GetParam();
    TMainForm &f = Form();
    QLineEdit *field = f.*c.field;
    const QString before = field->text();
    const Results computed = Shown();
    ExpectMarked({}, f.EditOptPrice);

    Erase(field);
    if (c.typed)
        QTest::keyClicks(field, QString::fromLatin1(c.typed));

    std::vector<RecordedBox> boxes;
    for (const char *text : c.boxes)
        boxes.push_back(ErrorBox(QString::fromLatin1(text)));
    EXPECT_EQ(TakeBoxes(), boxes) << c;
    Results now = Shown();
    if (field == f.EditVol)
        now.volatility = computed.volatility; // typed, not computed
    EXPECT_EQ(now, computed) << c;
    ExpectMarked(QString::fromLatin1(c.reason), f.EditOptPrice);

    Retype(field, before);
    EXPECT_EQ(Shown(), computed) << c;
    ExpectMarked({}, f.EditOptPrice);
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << c;
}

INSTANTIATE_TEST_SUITE_P(
    EntryTestsAndConversions, StaleInput,
    testing::Values(
        StaleCase{"LifeNegative", &TMainForm::EditLife, "-5", "Life must be a whole number of days above 0",
                  {"'-' is not a valid integer value."}},
        StaleCase{"LifeZero", &TMainForm::EditLife, "0", "Life must be a whole number of days above 0", {}},
        StaleCase{"LifeEmpty", &TMainForm::EditLife, nullptr, "Life must be a whole number of days above 0", {}},
        StaleCase{"LifeNotANumber", &TMainForm::EditLife, "x", "Life must be a whole number of days above 0",
                  {"'x' is not a valid integer value."}},
        StaleCase{"SecurityZero", &TMainForm::EditSecurityPrice, "0", "The security price must be above 0", {}},
        StaleCase{"SecurityNegative", &TMainForm::EditSecurityPrice, "-1", "The security price must be above 0",
                  {"'-' is not a valid floating point value."}},
        StaleCase{"SecurityEmpty", &TMainForm::EditSecurityPrice, nullptr, "Not a number: Security price", {}},
        StaleCase{"SecurityNotANumber", &TMainForm::EditSecurityPrice, "x", "Not a number: Security price",
                  {"'x' is not a valid floating point value."}},
        StaleCase{"StrikeZero", &TMainForm::EditStrike, "0", "The strike must be above 0", {}},
        StaleCase{"StrikeEmpty", &TMainForm::EditStrike, nullptr, "Not a number: Strike", {}},
        StaleCase{"StrikeNotANumber", &TMainForm::EditStrike, "x", "Not a number: Strike",
                  {"'x' is not a valid floating point value."}},
        StaleCase{"VolatilityZero", &TMainForm::EditVol, "0", "The volatility must be above 0", {}},
        StaleCase{"VolatilityEmpty", &TMainForm::EditVol, nullptr, "Not a number: Volatility", {}},
        StaleCase{"RateEmpty", &TMainForm::EditRate, nullptr, "Not a number: Interest Rate", {}},
        StaleCase{"RateNotANumber", &TMainForm::EditRate, "x", "Not a number: Interest Rate",
                  {"'x' is not a valid floating point value."}},
        StaleCase{"DividendEmpty", &TMainForm::EditDividend, nullptr, "Not a number: Dividend", {}},
        StaleCase{"DividendNotANumber", &TMainForm::EditDividend, "x", "Not a number: Dividend",
                  {"'x' is not a valid floating point value."}}),
    [](const testing::TestParamInfo<StaleCase> &info) { return std::string(info.param.name); });

// The option price the user types in is an input, not a result: it is not
// greyed while typed in, the rest is, for the market price's own test.
TEST_F(StaleResults, AMarketPriceThatIsNoPriceMarksTheResultsButNotTheFieldTypedIn)
{
    TMainForm &f = Form();
    const Results computed = Shown();

    Retype(f.EditOptPrice, "0");

    EXPECT_EQ(Shown().line, computed.line);
    EXPECT_EQ(TextColour(f.EditOptPrice), kBlack);
    ExpectMarked("The option price must be above 0", nullptr);

    Retype(f.EditOptPrice, "3.0015");
    ExpectMarked({}, nullptr);
}

// A conversion error box ends the chain after the results were written in
// part: the mark then says what the inputs lack, and no words wait for the pause.
TEST_F(StaleResults, AfterAnErrorBoxTheResultsAreMarkedAndTheBoxIsAllThatIsSpoken)
{
    TMainForm &f = Form();
    QSignalSpy spoken(f.Announcements, &platform::Announcer::announced);
    Erase(f.EditRate);
    Type(f.EditRate, "3");
    Type(f.EditRate, "x");

    EXPECT_EQ(TakeBoxes(), std::vector{ErrorBox("'3x' is not a valid floating point value.")});
    ExpectMarked("Not a number: Interest Rate", f.EditOptPrice);
    EXPECT_FALSE(f.Announcements->pauseTimer().isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(spoken.count(), 0);
}

// The solver failing is an error of the computation, not of an input.
TEST_F(StaleResults, ASolverFailureIsTheReasonWhenNoInputIsAtFault)
{
    TMainForm &f = Form();
    Click(f.RadioButtonPut);
    Retype(f.EditOptPrice, "10");
    const Results solved = Shown();
    const calculator::TPricedWith priced = f.PricedWith();
    ASSERT_EQ(TakeBoxes(), std::vector<RecordedBox>{});

    // A put is worth at most the discounted strike: no volatility gives 100.
    Type(f.EditOptPrice, "0");

    EXPECT_EQ(TakeBoxes(), std::vector{ErrorBox("Invalid floating point operation.")});
    EXPECT_EQ(Shown().volatility, solved.volatility);
    ExpectMarked("Invalid floating point operation", f.EditVol);
    EXPECT_EQ(f.PricedWith().sigma, priced.sigma) << "the failed solve must leave what the results were priced with";
    EXPECT_EQ(f.PricedWith().r, priced.r);
}

// A screen reader hears the reason once the typing pauses, where it would
// have heard the results; asked for the results, it hears the reason first.
TEST_F(StaleResults, TheReasonIsSpokenInPlaceOfTheResults)
{
    TMainForm &f = Form();
    EndPause(f.Announcements->pauseTimer());
    QSignalSpy spoken(f.Announcements, &platform::Announcer::announced);

    Retype(f.EditStrike, "0");
    EndPause(f.Announcements->pauseTimer());
    EXPECT_EQ(spoken.count(), 1);
    EXPECT_EQ(spoken.takeFirst().at(0).toString(), "The strike must be above 0");

    f.SpeakResults();
    EXPECT_EQ(spoken.takeFirst().at(0).toString(),
              "The strike must be above 0. Results for earlier inputs: Option price 3.0015, delta 0.5282, gamma "
              "0.0551, theta -0.0523, vega 0.1149");
}

// The mark never writes a tooltip: one set meanwhile (as implied-volatility
// mode sets the solved figure's) is the one that shows once the mark goes.
TEST_F(StaleResults, EachFieldKeepsItsOwnTooltipUnderTheMark)
{
    TMainForm &f = Form();
    f.EditDelta->setToolTip("Change of the option's value per unit of security price");
    Type(f.EditOptPrice, "1");
    ASSERT_EQ(f.EditVol->toolTip().left(19), "Implied volatility ");
    const QString solvedTip = f.EditVol->toolTip();

    Retype(f.EditOptPrice, "0");
    EXPECT_EQ(TipOf(f.EditDelta),
              "The option price must be above 0\nChange of the option's value per unit of security price");
    EXPECT_EQ(TipOf(f.EditVol), "The option price must be above 0\n" + solvedTip);
    EXPECT_EQ(TextColour(f.EditVol), kGrey);
    EXPECT_EQ(TextColour(f.EditOptPrice), kBlack) << "the market price is an input here";

    Retype(f.EditOptPrice, "3");
    EXPECT_EQ(TipOf(f.EditDelta), "Change of the option's value per unit of security price");
    EXPECT_EQ(f.EditDelta->toolTip(), "Change of the option's value per unit of security price");
    EXPECT_TRUE(f.EditVol->toolTip().startsWith("Implied volatility ")) << f.EditVol->toolTip().toStdString();
    EXPECT_EQ(TipOf(f.EditVol), f.EditVol->toolTip());
    EXPECT_EQ(TextColour(f.EditVol), kBlack);
    EXPECT_EQ(TextColour(f.EditDelta), kBlack);
}

// The second page's table greys its cells and drops its shades while stale.
TEST_F(StaleResults, TheTableOfTheSecondPageIsMarked)
{
    TMainForm &f = Form();
    f.PageControl->setCurrentWidget(f.TabSheetOverTime);
    ASSERT_TRUE(f.OverTime->HasTable());
    const QModelIndex cell = f.OverTime->index(0, 0);
    const QString text = cell.data().toString();
    const QString tip = cell.data(Qt::ToolTipRole).toString();

    Retype(f.EditStrike, "0");

    EXPECT_EQ(cell.data().toString(), text);
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color(), kGrey);
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), "The strike must be above 0\n" + tip);
    EXPECT_GE(Contrast(kGrey.rgb(), qRgb(255, 255, 255)), 4.5);
    EXPECT_GE(Contrast(kGrey.rgb(), qRgb(0xEF, 0xEF, 0xEF)), 4.5) << "on a disabled field's face";

    Retype(f.EditStrike, "100");
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color(), kBlack);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), tip);
}

using StartOfWindow = WindowTest;

// Before the first computation there are no results to be stale.
TEST_F(StartOfWindow, TheEmptyResultsAreNotMarked)
{
    TMainForm &f = Form();
    Type(f.EditSecurityPrice, "100");
    Type(f.EditStrike, "0");
    EXPECT_EQ(TextColour(f.EditDelta), kBlack);
    EXPECT_EQ(TipOf(f.EditDelta), QString());
    EXPECT_EQ(f.LineSeries2->pen().style(), Qt::SolidLine);
    EXPECT_FALSE(f.Announcements->pauseTimer().isActive());
}

} // namespace
