// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

QString FocusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

// The controls a run of key presses visits, starting where the focus is.
std::vector<QString> Visit(Qt::Key key, int presses)
{
    std::vector<QString> visited;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        visited.push_back(FocusName());
    }
    return visited;
}

// How the user left the Call/Put group, from the window as it starts.
enum class Before { Nothing, ClickPut, ClickPutThenCall, DownFromCall, PressPutReleaseElsewhere };

struct TabCase {
    const char *name;
    Before before;
    const char *stop; // the group's one tab stop
};

std::ostream &operator<<(std::ostream &os, const TabCase &c)
{
    return os << c.name;
}

class TabOrder : public WindowTest, public testing::WithParamInterface<TabCase> {
protected:
    void Prepare(Before before)
    {
        TMainForm &f = Form();
        switch (before) {
        case Before::Nothing:
            break;
        case Before::ClickPut:
            Click(f.RadioButtonPut);
            break;
        case Before::ClickPutThenCall:
            Click(f.RadioButtonPut);
            Click(f.RadioButtonCall);
            break;
        case Before::DownFromCall:
            Focus(f.RadioButtonCall);
            QTest::keyClick(f.RadioButtonCall, Qt::Key_Down);
            break;
        case Before::PressPutReleaseElsewhere:
            Focus(f.RadioButtonCall);
            QTest::mousePress(f.RadioButtonPut, Qt::LeftButton, {}, QPoint(8, 8));
            QTest::mouseRelease(f.RadioButtonPut, Qt::LeftButton, {}, QPoint(-50, 8));
            break;
        }
    }
};

// One stop per control, the Call/Put group entered at its checked button, in
// both directions, round the window.
TEST_P(TabOrder, VisitsEachControlOnceEnteringTheGroupAtTheCheckedButton)
{
    const TabCase &c = GetParam();
    Prepare(c.before);
    Focus(Form().EditOptPrice);

    const std::vector<QString> forwards = Visit(Qt::Key_Tab, 8);
    EXPECT_EQ(forwards, (std::vector<QString>{"Chart3", "CalculationDate", "ExpirationDate", c.stop,
                                              "EditSecurityPrice", "EditStrike", "EditVol", "EditOptPrice"}))
        << c;
    const std::vector<QString> backwards = Visit(Qt::Key_Backtab, 8);
    EXPECT_EQ(backwards, (std::vector<QString>{"EditVol", "EditStrike", "EditSecurityPrice", c.stop,
                                               "ExpirationDate", "CalculationDate", "Chart3", "EditOptPrice"}))
        << c;
}

INSTANTIATE_TEST_SUITE_P(
    Group, TabOrder,
    testing::Values(TabCase{"CallAsAtStart", Before::Nothing, "RadioButtonCall"},
                    TabCase{"PutClicked", Before::ClickPut, "RadioButtonPut"},
                    TabCase{"PutClickedThenCall", Before::ClickPutThenCall, "RadioButtonCall"},
                    TabCase{"PutChosenWithDown", Before::DownFromCall, "RadioButtonPut"},
                    TabCase{"PutPressedReleasedElsewhere", Before::PressPutReleaseElsewhere, "RadioButtonCall"}),
    [](const testing::TestParamInfo<TabCase> &info) { return std::string(info.param.name); });

const char *ArrowName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Down: return "Down";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    default: return "?";
    }
}

struct ArrowCase {
    bool fromCall;
    Qt::Key key;
};

std::ostream &operator<<(std::ostream &os, const ArrowCase &c)
{
    return os << (c.fromCall ? "from Call, key " : "from Put, key ") << ArrowName(c.key);
}

class Arrows : public WindowTest, public testing::WithParamInterface<ArrowCase> {};

// Every arrow key moves the selection to the other button of the two, wrapping
// round, through the same signals as a click on that button: the window then
// prices the other kind.
TEST_P(Arrows, MoveTheSelectionAsAClickWould)
{
    const ArrowCase &c = GetParam();
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    if (!c.fromCall)
        Click(f.RadioButtonPut);
    Type(f.EditVol, "25");
    QRadioButton *from = c.fromCall ? f.RadioButtonCall : f.RadioButtonPut;
    QRadioButton *to = c.fromCall ? f.RadioButtonPut : f.RadioButtonCall;
    Focus(from);

    std::vector<std::string> seen;
    for (QRadioButton *button : {from, to}) {
        const std::string name = button == f.RadioButtonCall ? "Call" : "Put";
        QObject::connect(button, &QAbstractButton::pressed, [&seen, name] { seen.push_back(name + " pressed"); });
        QObject::connect(button, &QAbstractButton::released, [&seen, name] { seen.push_back(name + " released"); });
        QObject::connect(button, &QAbstractButton::toggled, [&seen, name](bool on) {
            seen.push_back(name + (on ? " toggled on" : " toggled off"));
        });
        QObject::connect(button, &QAbstractButton::clicked, [&seen, name](bool on) {
            seen.push_back(name + (on ? " clicked on" : " clicked off"));
        });
    }
    QTest::keyClick(from, c.key);

    const std::string other = c.fromCall ? "Put" : "Call", self = c.fromCall ? "Call" : "Put";
    EXPECT_EQ(seen, (std::vector<std::string>{other + " pressed", self + " toggled off", other + " toggled on",
                                                 other + " released", other + " clicked on"}))
        << c;
    EXPECT_TRUE(to->isChecked()) << c;
    EXPECT_EQ(QApplication::focusWidget(), to) << c;
    EXPECT_EQ(f.EditOptPrice->text(), c.fromCall ? "2.7518" : "3.0015") << c << ": the worked example's other kind";
}

INSTANTIATE_TEST_SUITE_P(Keys, Arrows,
                         testing::Values(ArrowCase{true, Qt::Key_Down}, ArrowCase{true, Qt::Key_Up},
                                         ArrowCase{true, Qt::Key_Right}, ArrowCase{true, Qt::Key_Left},
                                         ArrowCase{false, Qt::Key_Down}, ArrowCase{false, Qt::Key_Up},
                                         ArrowCase{false, Qt::Key_Right}, ArrowCase{false, Qt::Key_Left}));

class DatePicker : public WindowTest {};

// Entered with Tab, the picker selects its first section; Left and Right walk
// its sections and stop at the ends; Up and Down step the selected one.
TEST_F(DatePicker, ArrowsWalkTheSectionsAndStepTheSelectedOne)
{
    TMainForm &f = Form();
    QDateEdit *picker = f.CalculationDate;
    ASSERT_EQ(picker->sectionCount(), 3);
    picker->setDate(QDate(2026, 6, 15)); // no end of a month or a year in reach
    Focus(f.Chart3);
    QTest::keyClick(f.Chart3, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker);

    std::vector<QDateTimeEdit::Section> walked{picker->currentSection()};
    // Ctrl at the ends, where Qt's own Ctrl+arrow would leave the picker.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Left, {}},  {Qt::Key_Left, {}},  {Qt::Key_Left, Qt::ControlModifier}};
    for (const auto &[key, modifiers] : keys) {
        QTest::keyClick(picker, key, modifiers);
        walked.push_back(picker->currentSection());
        ASSERT_EQ(QApplication::focusWidget(), picker) << "after " << ArrowName(key) << ", modifiers " << modifiers;
    }
    const auto s = [picker](int i) { return picker->sectionAt(i); };
    EXPECT_EQ(walked, (std::vector{s(0), s(1), s(2), s(2), s(1), s(0), s(0)}));

    // Each section in turn: Up moves that part of the date by one, once.
    const QDate start = picker->date();
    QSignalSpy changes(picker, &QDateEdit::dateChanged);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::keyClick(picker, Qt::Key_Right);
        QTest::keyClick(picker, Qt::Key_Up);
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Up);
    }
    EXPECT_EQ(changes.count(), 9);
    const QDate expected = start.addDays(1).addMonths(1).addYears(1);
    EXPECT_EQ(picker->date(), expected) << "sections in the order " << picker->displayFormat().toStdString();
}

// Typing a section's digits sets it, and the date separator moves on to the next section.
TEST_F(DatePicker, DigitsSetASectionAndTheSeparatorMovesOn)
{
    TMainForm &f = Form();
    QDateEdit *picker = f.CalculationDate;
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Focus(f.Chart3);
    QTest::keyClick(f.Chart3, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    ASSERT_EQ(picker->currentSection(), QDateTimeEdit::DaySection);

    QTest::keyClicks(picker, "3/7/2031");

    EXPECT_EQ(picker->date(), QDate(2031, 7, 3));
}

// A frame along the chart's edge shows where the focus is, and goes with it.
TEST_F(WindowTest, ChartShowsAFrameWhileItHasTheFocus)
{
    TMainForm &f = Form();
    Focus(f.EditOptPrice);
    const QImage before = f.Chart3->grab().toImage();
    QTest::keyClick(f.EditOptPrice, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.Chart3);
    const QImage focused = f.Chart3->grab().toImage();
    QTest::keyClick(f.Chart3, Qt::Key_Backtab);
    const QImage after = f.Chart3->grab().toImage();

    EXPECT_EQ(after, before) << "the frame goes with the focus";
    ASSERT_EQ(focused.size(), before.size());
    // Along each edge, two pixels in: the frame runs all along and stands out
    // from the chart's grey (RGB 205, 205, 205) round the plot.
    const QRgb grey = qRgb(205, 205, 205);
    const int w = focused.width(), h = focused.height();
    for (int x = 10; x < w - 10; x += 7)
        for (int y : {2, h - 3})
            EXPECT_GE(Contrast(focused.pixel(x, y), grey), 3) << "at " << x << ", " << y;
    for (int y = 10; y < h - 10; y += 7)
        for (int x : {2, w - 3})
            EXPECT_GE(Contrast(focused.pixel(x, y), grey), 3) << "at " << x << ", " << y;
}

} // namespace
