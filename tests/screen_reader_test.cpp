// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "platform/announcer.h"
#include "platform/controls.h"
#include "platform/error_display.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <utility>
#include <vector>

namespace {


QStringList Texts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << arguments.at(0).toString();
    return texts;
}

class SpokenResultsTest : public WindowTest {
protected:
    platform::Announcer &Announcer() { return *Form().Announcements; }
    QTimer &Pause() { return Announcer().pauseTimer(); }
};

// The worked figures of the pricing and solving of the same call at 25 %
// (security price 100, strike 100, life 30, rate 3, no dividend).
const QString kPriced = QStringLiteral("Option price 3.0015, delta 0.5282, gamma 0.0551, theta -0.0523, vega 0.1149");
const QString kSolved = QStringLiteral("Volatility 25, delta 0.5282, gamma 0.0551, theta -0.0523, vega 0.1149");

TEST_F(SpokenResultsTest, ResultsAreSpokenOnceAfterTheLastKeystrokeOfATypingBurst)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    QSignalSpy spoken(&Announcer(), &platform::Announcer::announced);

    Type(f.EditVol, "2");
    EXPECT_TRUE(Pause().isActive());
    Type(f.EditVol, "5");
    EXPECT_TRUE(Pause().isActive());
    EXPECT_EQ(spoken.count(), 0) << "nothing is spoken while the typing goes on";

    EndPause(Pause());

    EXPECT_EQ(Texts(spoken), QStringList{kPriced});
    EXPECT_FALSE(Pause().isActive());
}

TEST_F(SpokenResultsTest, ASolvedVolatilityIsSpokenAsTheFieldShowsItWithTheGreeks)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    QSignalSpy spoken(&Announcer(), &platform::Announcer::announced);

    Type(f.EditOptPrice, "3.0015");
    EndPause(Pause());

    EXPECT_EQ(Texts(spoken), QStringList{kSolved});
}

// An error ends the chain, and with it the results that waited for the pause:
// a conversion error, and the solver's failure on a put priced above any value.
TEST_F(SpokenResultsTest, AnErrorDropsTheResultsWaitingForThePause)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    QSignalSpy spoken(&Announcer(), &platform::Announcer::announced);

    Type(f.EditVol, "25");
    ASSERT_TRUE(Pause().isActive());
    Type(f.EditVol, "x");
    EXPECT_FALSE(Pause().isActive()) << "the error left the results of 25 % waiting";
    EXPECT_EQ(TakeBoxes(), std::vector{ErrorBox("'25x' is not a valid floating point value.")});

    // A put is worth at most the discounted strike, 99.75: no volatility gives 100.
    Backspace(f.EditVol);
    Click(f.RadioButtonPut);
    Retype(f.EditOptPrice, "10");
    ASSERT_TRUE(Pause().isActive());
    Type(f.EditOptPrice, "0");
    EXPECT_FALSE(Pause().isActive()) << "the solver's failure left the results of 10 waiting";
    EXPECT_EQ(TakeBoxes(), std::vector{ErrorBox("Invalid floating point operation.")});

    QCoreApplication::processEvents();
    EXPECT_EQ(spoken.count(), 0);
}

TEST_F(SpokenResultsTest, AltGSpeaksTheResultsAgainAtOnce)
{
    TMainForm &f = Form();
    QSignalSpy spoken(&Announcer(), &platform::Announcer::announced);

    Activate();
    QTest::keyClick(f.EditSecurityPrice, Qt::Key_G, Qt::AltModifier);
    EnterInputs("100", "100", "30");
    Type(f.EditVol, "25");
    EndPause(Pause());
    QTest::keyClick(f.EditVol, Qt::Key_G, Qt::AltModifier);
    Retype(f.EditOptPrice, "3.0015");
    EndPause(Pause());
    QTest::keyClick(f.EditOptPrice, Qt::Key_G, Qt::AltModifier);

    EXPECT_EQ(Texts(spoken), (QStringList{QStringLiteral("No results yet"), kPriced, kPriced, kSolved, kSolved}));
    EXPECT_EQ(f.focusWidget(), f.EditOptPrice) << "the key moved the focus";
}

TEST_F(SpokenResultsTest, TheChartsReadOutCursorIsSpokenAsItMoves)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    Type(f.EditVol, "25");
    QSignalSpy readout(f.Chart3, &platform::TChartView::readoutSpoken);
    QSignalSpy spoken(&Announcer(), &platform::Announcer::announced);

    Focus(f.Chart3);
    QTest::keyClick(f.Chart3, Qt::Key_End);

    ASSERT_EQ(readout.count(), 1);
    EXPECT_EQ(Texts(spoken), QStringList{readout.at(0).at(0).toString()});
    EXPECT_FALSE(Pause().isActive()) << "the results of the typing were left to interrupt the read-out";
}

// What Orca needs to speak it: a notification, shown, in a status bar (which
// spares the role's name), with the text as its name; each text a new object,
// as Orca keeps the name of an object it has read.
TEST_F(SpokenResultsTest, AnAnnouncementIsANewShowingNotificationInAStatusBar)
{
    platform::Announcer &announcer = Announcer();
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(&announcer);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    EXPECT_EQ(bar->parent()->object(), &Form()) << "the status bar hangs off the window";

    std::vector<QAccessible::Id> ids;
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
        announcer.announce(text);
        ASSERT_EQ(bar->childCount(), 1) << "the notification of an earlier text stayed";
        QAccessibleInterface *notification = bar->child(0);
        EXPECT_EQ(notification->role(), QAccessible::Notification);
        EXPECT_EQ(notification->text(QAccessible::Name), text);
        EXPECT_FALSE(notification->state().invisible);
        ids.push_back(QAccessible::uniqueId(notification));
    }
    EXPECT_NE(ids[0], ids[1]);
}

// Nothing of it shows, takes the focus or moves the layout.
TEST_F(SpokenResultsTest, TheAnnouncerCannotBeSeenOrFocused)
{
    TMainForm &f = Form();
    const QSize windowSize = f.size();
    Focus(f.EditStrike);

    f.Announcements->announce(QStringLiteral("text"));

    for (QWidget *widget : std::vector<QWidget *>{f.Announcements, f.Announcements->findChild<QWidget *>()}) {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->geometry().isEmpty()) << widget->geometry().width() << "x" << widget->geometry().height();
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(f.size(), windowSize);
    EXPECT_EQ(f.focusWidget(), f.EditStrike);
}

// Orca builds the line it speaks of a field from the text's attribute runs;
// each run must cover the offset it was asked for, or characters go missing.
TEST(LineEditAccessibility, EveryOffsetLiesInOneRunThatCoversTheWholeText)
{
    QLineEdit edit(QStringLiteral("2.3691"));
    edit.selectAll();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface *text = iface->textInterface();
    ASSERT_NE(text, nullptr);

    for (int offset = 0; offset < 6; ++offset) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(start, 0) << "offset " << offset;
        EXPECT_EQ(end, 6) << "offset " << offset;
    }
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "2.3691");
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_NE(iface->editableTextInterface(), nullptr);
}

// Orca reads an alert's title and then the labels in it that label nothing
// else; a description would be read after them, saying the message twice.
TEST(ErrorBoxAccessibility, TheMessageIsALooseLabelOfTheAlertAndNotItsDescription)
{
    struct Seen {
        QAccessible::Role role = QAccessible::NoRole;
        QString title, description;
        std::vector<QString> looseLabels;
    } seen;
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box);
        seen.role = alert->role();
        seen.title = alert->text(QAccessible::Name);
        seen.description = alert->text(QAccessible::Description);
        for (int i = 0; i < alert->childCount(); ++i) {
            QAccessibleInterface *child = alert->child(i);
            if (child->role() == QAccessible::StaticText && child->relations().isEmpty() &&
                !child->state().invisible)
                seen.looseLabels.push_back(child->text(QAccessible::Name));
        }
        box->close();
    });
    reader.start();

    platform::ShowErrorBox(QStringLiteral("Varigon"), QStringLiteral("'x' is not a valid floating point value."));
    reader.stop();

    EXPECT_EQ(seen.role, QAccessible::AlertMessage);
    EXPECT_EQ(seen.title, "Varigon");
    EXPECT_EQ(seen.looseLabels, std::vector<QString>{"'x' is not a valid floating point value."});
    EXPECT_TRUE(seen.description.isEmpty()) << seen.description.toStdString();
}

} // namespace
