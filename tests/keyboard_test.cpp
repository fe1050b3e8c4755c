// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QChartView>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <map>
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

struct AccessKeyCase {
    Qt::Key letter;
    const char *field;
};

std::ostream &operator<<(std::ostream &os, const AccessKeyCase &c)
{
    return os << "Alt+" << static_cast<char>(c.letter) << " to " << c.field;
}

class AccessKey : public WindowTest, public testing::WithParamInterface<AccessKeyCase> {};

// From the chart, the last Tab stop, Alt and the caption's letter move the
// focus to the field and select its text as Tab would: the whole text of an
// edit field, the first part of a date.
TEST_P(AccessKey, MovesTheFocusToTheFieldAndSelectsItsText)
{
    const AccessKeyCase &c = GetParam();
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    Type(f.EditVol, "25");
    auto *field = f.findChild<QWidget *>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr) << c;
    auto *picker = qobject_cast<QDateEdit *>(field);
    if (picker)
        picker->setCurrentSectionIndex(picker->sectionCount() - 1);
    Focus(f.Chart3);

    QTest::keyClick(f.Chart3, c.letter, Qt::AltModifier);

    ASSERT_EQ(QApplication::focusWidget(), field) << c;
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        ASSERT_FALSE(edit->text().isEmpty()) << c;
        EXPECT_EQ(edit->selectedText(), edit->text()) << c;
    } else {
        ASSERT_NE(picker, nullptr) << c;
        EXPECT_EQ(picker->currentSectionIndex(), 0) << c;
        EXPECT_EQ(picker->findChild<QLineEdit *>()->selectedText(), picker->sectionText(picker->sectionAt(0))) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Captions, AccessKey,
                         testing::Values(AccessKeyCase{Qt::Key_A, "CalculationDate"},
                                         AccessKeyCase{Qt::Key_E, "ExpirationDate"},
                                         AccessKeyCase{Qt::Key_L, "EditLife"},
                                         AccessKeyCase{Qt::Key_D, "EditDividend"},
                                         AccessKeyCase{Qt::Key_R, "EditRate"},
                                         AccessKeyCase{Qt::Key_S, "EditSecurityPrice"},
                                         AccessKeyCase{Qt::Key_K, "EditStrike"},
                                         AccessKeyCase{Qt::Key_T, "EditVol"},
                                         AccessKeyCase{Qt::Key_O, "EditOptPrice"}),
                         [](const testing::TestParamInfo<AccessKeyCase> &info) {
                             return std::string(info.param.field);
                         });

// Alt+P and Alt+C choose the kind at once, as a click on the button does: the
// focus moves to it, then it is checked and the window prices that kind. From
// a market price typed in Option Price: had the button been checked before the
// focus left, the put would have been solved for instead.
TEST_F(WindowTest, AccessKeysChooseCallOrPut)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    Type(f.EditOptPrice, "3.0015");
    ASSERT_EQ(f.EditVol->text(), "25");

    QTest::keyClick(f.EditOptPrice, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.RadioButtonPut);
    EXPECT_TRUE(f.RadioButtonPut->isChecked());
    EXPECT_EQ(f.EditOptPrice->text(), "2.7518");

    QTest::keyClick(f.RadioButtonPut, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.RadioButtonCall);
    EXPECT_TRUE(f.RadioButtonCall->isChecked());
    EXPECT_EQ(f.EditOptPrice->text(), "3.0015");
}

// Every caption, button, group and tab of the window with an access key, by
// key: no key serves two controls.
TEST_F(WindowTest, AccessKeysAreUnique)
{
    std::map<QString, QStringList> owners;
    for (QWidget *widget : Form().findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            text = group->title();
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()].append(widget->objectName());
    }
    for (int i = 0; i < Form().PageControl->count(); ++i) {
        const QKeySequence key = QKeySequence::mnemonic(Form().PageControl->tabText(i));
        if (!key.isEmpty())
            owners[key.toString()].append(QStringLiteral("tab ") + Form().PageControl->tabText(i));
    }

    const std::map<QString, QStringList> expected{
        {"Alt+A", {"Label1"}},  {"Alt+C", {"RadioButtonCall"}}, {"Alt+D", {"Label11"}},
        {"Alt+E", {"Label2"}},  {"Alt+G", {"GroupBox1"}},       {"Alt+K", {"Label3"}},
        {"Alt+L", {"Label10"}}, {"Alt+O", {"Label6"}},          {"Alt+P", {"RadioButtonPut"}},
        {"Alt+R", {"Label13"}}, {"Alt+S", {"Label4"}},          {"Alt+T", {"Label7"}},
        {"Alt+Y", {"ButtonStrategy"}},
    };
    EXPECT_EQ(owners, expected);
}

struct CalendarCase {
    const char *name;
    Qt::Key key; // Qt::Key_unknown: a click on the drop-down arrow
    Qt::KeyboardModifiers modifiers;
};

std::ostream &operator<<(std::ostream &os, const CalendarCase &c)
{
    return os << "opened with " << c.name;
}

class Calendar : public WindowTest, public testing::WithParamInterface<CalendarCase> {
protected:
    // Opens the expiration date's calendar and returns the widget that takes its keys.
    QWidget *Open(const CalendarCase &c)
    {
        QDateEdit *picker = Form().ExpirationDate;
        Focus(picker);
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
        else
            QTest::keyClick(picker, c.key, c.modifiers);
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || popup != picker->calendarWidget()->window())
            return nullptr;
        return popup->focusWidget() ? popup->focusWidget() : popup;
    }
};

// Walking the calendar changes nothing; Escape closes it and the date stays,
// with no change event and so no new life.
TEST_P(Calendar, EscapeLeavesTheDateAsItWas)
{
    const CalendarCase &c = GetParam();
    QDateEdit *picker = Form().ExpirationDate;
    const QDate start = picker->date();
    QSignalSpy changes(picker, &QDateEdit::dateChanged);

    QWidget *calendar = Open(c);
    ASSERT_NE(calendar, nullptr) << c << ": no calendar open";
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(calendar, key);
    EXPECT_EQ(changes.count(), 0) << c << ": while walking";
    QTest::keyClick(calendar, Qt::Key_Escape);

    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c;
    EXPECT_EQ(picker->date(), start) << c;
    EXPECT_EQ(changes.count(), 0) << c;
    EXPECT_EQ(Form().EditLife->text(), "0") << c;
}

// Enter takes the day walked to, 2 + 7 days on: one change event, which the
// window answers by rewriting the life.
TEST_P(Calendar, EnterTakesTheDayWithOneChange)
{
    const CalendarCase &c = GetParam();
    QDateEdit *picker = Form().ExpirationDate;
    const QDate start = picker->date();
    ASSERT_EQ(Form().CalculationDate->date(), start);
    QSignalSpy changes(picker, &QDateEdit::dateChanged);

    QWidget *calendar = Open(c);
    ASSERT_NE(calendar, nullptr) << c << ": no calendar open";
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(calendar, key);
    QTest::keyClick(calendar, Qt::Key_Return);

    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c;
    EXPECT_EQ(picker->date(), start.addDays(9)) << c;
    ASSERT_EQ(changes.count(), 1) << c;
    EXPECT_EQ(changes.at(0).at(0).toDate(), start.addDays(9)) << c;
    EXPECT_EQ(Form().EditLife->text(), "9") << c;
}

// A click on a day, after walking to it, takes it the same way.
TEST_P(Calendar, ClickOnADayTakesItWithOneChange)
{
    const CalendarCase &c = GetParam();
    QDateEdit *picker = Form().ExpirationDate;
    const QDate start = picker->date();
    QSignalSpy changes(picker, &QDateEdit::dateChanged);

    QWidget *calendar = Open(c);
    ASSERT_NE(calendar, nullptr) << c << ": no calendar open";
    QTest::keyClick(calendar, Qt::Key_Down);
    auto *days = qobject_cast<QAbstractItemView *>(calendar);
    ASSERT_NE(days, nullptr) << c << ": the day table has the focus";
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());

    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c;
    EXPECT_EQ(picker->date(), start.addDays(7)) << c;
    EXPECT_EQ(changes.count(), 1) << c;
    EXPECT_EQ(Form().EditLife->text(), "7") << c;
}

INSTANTIATE_TEST_SUITE_P(Openers, Calendar,
                         testing::Values(CalendarCase{"F4", Qt::Key_F4, Qt::NoModifier},
                                         CalendarCase{"AltDown", Qt::Key_Down, Qt::AltModifier},
                                         CalendarCase{"Click", Qt::Key_unknown, Qt::NoModifier}),
                         [](const testing::TestParamInfo<CalendarCase> &info) { return std::string(info.param.name); });

} // namespace
