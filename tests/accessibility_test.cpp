// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "ui/mylabel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>

#include <vector>

namespace {

// Falls back to a visible marker instead of an empty string, so a failed expectation shows that Qt
// gave no interface at all rather than an empty name.
QString Name(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Yields NoRole when Qt has no interface, so a role check fails instead of dereferencing null.
QAccessible::Role Role(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->role() : QAccessible::NoRole;
}

// Each row must pass three checks. The label is the buddy of its field, so its access key moves
// focus there. The field's accessible name and the label's own name are checked apart, because
// they can differ: ExpirationDate is named "Expiration date" while its caption reads "Calendar
// date".
TEST_F(WindowTest, EachCaptionIsTheBuddyOfItsFieldAndNamesIt)
{
    TMainForm &f = Form();
    struct Caption {
        QLabel *label;
        QWidget *field;
        const char *name;
        const char *caption; // the label's own name: its words, without the access key's mark
    };
    const Caption captions[] = {
        {f.Label1, f.CalculationDate, "Calculation date", "Calculation date"},
        {f.Label2, f.ExpirationDate, "Expiration date", "Calendar date"},
        {f.Label10, f.EditLife, "Life", "Life"},
        {f.Label11, f.EditDividend, "Dividend", "Dividend"},
        {f.Label13, f.EditRate, "Interest Rate", "Interest Rate"},
        {f.Label4, f.EditSecurityPrice, "Security price", "Security price"},
        {f.Label3, f.EditStrike, "Strike", "Strike"},
        {f.Label7, f.EditVol, "Volatility", "Volatility"},
        {f.Label6, f.EditOptPrice, "Option Price", "Option Price"},
        {f.Label5, f.EditDelta, "Delta", "Delta"},
        {f.Label12, f.EditGamma, "Gamma", "Gamma"},
        {f.Label9, f.EditTheta, "Theta", "Theta"},
        {f.Label8, f.EditVega, "Vega", "Vega"},
    };
    for (const Caption &c : captions) {
        // Each expectation streams the widget's object name, so a failure tells which row of the
        // table broke.
        EXPECT_EQ(c.label->buddy(), c.field) << c.label->objectName().toStdString();
        EXPECT_EQ(Name(c.field), c.name) << c.field->objectName().toStdString();
        EXPECT_EQ(Name(c.label), c.caption) << c.label->objectName().toStdString();
    }
}

// How many rows of pixels two widgets of one size draw differently.
int RowsThatDiffer(QWidget &a, QWidget &b)
{
    // grab renders each widget at its current size. If the sizes differ, every row of the first
    // counts as different, so any limit below its height fails.
    const QImage one = a.grab().toImage(), other = b.grab().toImage();
    if (one.size() != other.size())
        return one.height();
    int rows = 0;
    // A row counts once: the break leaves the pixel loop at the row's first difference.
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                ++rows;
                break;
            }
    return rows;
}

// A caption with an access key draws its words where and as wide as a plain
// label with the same words would: the pictures differ in an underline at
// most, a row or two. (An underlined letter can lose its kerning with the next
// one and shift the rest of the caption: "V" before "o" does.)
TEST_F(WindowTest, AccessKeyAtMostUnderlinesItsLetter)
{
    TMainForm &f = Form();
    // Only the captions with access keys are listed; Label5, Label12, Label9 and Label8 are not.
    for (QLabel *label :
         {f.Label1, f.Label2, f.Label10, f.Label11, f.Label13, f.Label4, f.Label3, f.Label7, f.Label6}) {
        const std::string name = label->objectName().toStdString();
        // Asserted, since without an '&' the plain copy would equal the label and the comparison
        // would prove nothing.
        ASSERT_TRUE(label->text().contains(u'&')) << name;
        // The copy shares the label's parent, geometry, font and palette, so only the mnemonic can
        // make the pictures differ. It is destroyed at the end of each pass.
        QLabel plain(label->parentWidget());
        plain.setGeometry(label->geometry());
        plain.setFont(label->font());
        plain.setPalette(label->palette());
        plain.setText(QString(label->text()).remove(u'&'));

        EXPECT_LE(RowsThatDiffer(*label, plain), 2) << name;
    }
    for (QRadioButton *button : {f.RadioButtonCall, f.RadioButtonPut}) {
        const std::string name = button->objectName().toStdString();
        ASSERT_TRUE(button->text().contains(u'&')) << name;
        QRadioButton plain(button->parentWidget());
        // Radio buttons of one parent are exclusive by default. Copying the checked state into an
        // exclusive sibling would uncheck the real button, so exclusivity is turned off before
        // setChecked.
        plain.setAutoExclusive(false);
        plain.setGeometry(button->geometry());
        plain.setFont(button->font());
        plain.setPalette(button->palette());
        plain.setChecked(button->isChecked());
        plain.setText(QString(button->text()).remove(u'&'));

        EXPECT_LE(RowsThatDiffer(*button, plain), 2) << name;
    }
}

// Every control a user can reach or read, Qt's own inner parts aside.
TEST_F(WindowTest, EveryControlHasAnAccessibleName)
{
    // findChildren searches recursively, so widgets on every tab page are reached.
    const QList<QWidget *> widgets = Form().findChildren<QWidget *>();
    int controls = 0;
    for (QWidget *widget : widgets) {
        const bool control = qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                             qobject_cast<QAbstractButton *>(widget) || qobject_cast<QGroupBox *>(widget) ||
                             qobject_cast<QChartView *>(widget) || qobject_cast<QLabel *>(widget);
        // Unnamed widgets and those whose names start with "qt_" are skipped, as the latter are
        // Qt's own inner children.
        if (!control || widget->objectName().isEmpty() || widget->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        ++controls;
        EXPECT_FALSE(Name(widget).isEmpty()) << widget->objectName().toStdString();
    }
    // The count keeps the test from passing when the filter matches nothing and the per-control
    // checks never run.
    EXPECT_GE(controls, 35) << "the walk missed some of the layout's 35 labels, fields, buttons, boxes and chart";
}

TEST_F(WindowTest, RadioButtonsReadAsRadioButtonsWithTheirState)
{
    TMainForm &f = Form();
    for (QRadioButton *button : {f.RadioButtonCall, f.RadioButtonPut})
        EXPECT_EQ(Role(button), QAccessible::RadioButton) << button->objectName().toStdString();
    EXPECT_EQ(Name(f.RadioButtonCall), "Call");
    EXPECT_EQ(Name(f.RadioButtonPut), "Put");

    // After the Put button is clicked, the accessible state must follow it: checked on Put and
    // cleared on Call.
    Click(f.RadioButtonPut);

    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.RadioButtonPut)->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(f.RadioButtonCall)->state().checked);
}

TEST_F(WindowTest, GreekFieldsReadAsUnavailableText)
{
    TMainForm &f = Form();
    // These output fields must still read as editable text, while their state marks them both
    // disabled and read-only.
    for (QLineEdit *field : {f.EditDelta, f.EditGamma, f.EditTheta, f.EditVega}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
        EXPECT_EQ(iface->role(), QAccessible::EditableText) << field->objectName().toStdString();
        EXPECT_TRUE(iface->state().disabled) << field->objectName().toStdString();
        EXPECT_TRUE(iface->state().readOnly) << field->objectName().toStdString();
    }
}

// A clipped caption is unreadable to everyone; the box sizes were drawn for another face.
TEST_F(WindowTest, EveryCaptionFitsItsBox)
{
    for (QLabel *label : Form().findChildren<QLabel *>()) {
        if (label->objectName().isEmpty() || label->text().isEmpty())
            continue;
        // A caption laid out to wrap needs the height its width gives it, once its page is shown.
        if (label->wordWrap()) {
            // heightForWidth depends on the width the layout gives the label, which it gets once
            // its page is shown. processEvents lets that layout run before measuring.
            Form().PageControl->setCurrentWidget(label->parentWidget());
            QApplication::processEvents();
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->objectName().toStdString();
            // The options page is made current again, so the following labels and later steps
            // start from it.
            Form().PageControl->setCurrentWidget(Form().TabSheetOptCalc);
            continue;
        }
        // TextShowMnemonic measures the text as drawn, with the '&' marks taking no width.
        EXPECT_LE(QFontMetricsF(label->font()).size(Qt::TextShowMnemonic, label->text()).width(), label->width())
            << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
    }
}

TEST_F(WindowTest, LinksReadAsLinksAndTheirPressActionOpensThePage)
{
    TMainForm &f = Form();
    // The checks below expect browser.opened to hold one URL per pressed link, in press order.
    Browser browser;
    // The cast lets both links share one initializer list of QLabel pointers.
    for (QLabel *link : {f.website, static_cast<QLabel *>(f.LabelAdvCalc)}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(link);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Link) << link->objectName().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), link->text()) << link->objectName().toStdString();
        EXPECT_TRUE(iface->state().linked) << link->objectName().toStdString();
        QAccessibleActionInterface *actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr) << link->objectName().toStdString();
        // Asserted before doAction, so a link without a press action stops the test instead of
        // skewing the count of opened pages.
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }

    ASSERT_EQ(browser.opened.size(), 2u);
    EXPECT_EQ(browser.opened[0], QUrl("http://varigon.example.com"));
    // For the second link only the host is compared.
    EXPECT_EQ(browser.opened[1].host(), "varigon.example.com");
}

// Screen readers announce a frame or a window, not a "filler".
TEST_F(WindowTest, MainWindowReadsAsAWindow)
{
    EXPECT_EQ(Role(&Form()), QAccessible::Window);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&Form());
    ASSERT_NE(window, nullptr);
    // A window with no children would hide every control from a screen reader walking the tree.
    EXPECT_GT(window->childCount(), 0) << "the controls stay reachable from the window";
}

TEST_F(WindowTest, ChartIsNamedAndDescribesTheLineItDraws)
{
    TMainForm &f = Form();
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(f.Chart3);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->text(QAccessible::Name), "Profit/Loss at expiration");

    // Each amount in the description is the option price times 100. With a price of 3.0015 the
    // loss is 300.15, and at 150 the profit is (150 − 100) × 100 − 300.15 = 4699.85. The put at
    // 2.7518 gives 5000 − 275.18 = 4724.82 at 50.
    EnterInputs("100", "100", "30");
    Type(f.EditVol, "25");
    ASSERT_EQ(f.EditOptPrice->text(), "3.0015");
    EXPECT_EQ(chart->text(QAccessible::Description), "Loss of 300.15 up to 100, profit of 4699.85 at 150");

    Click(f.RadioButtonPut);
    ASSERT_EQ(f.EditOptPrice->text(), "2.7518");
    EXPECT_EQ(chart->text(QAccessible::Description), "Profit of 4724.82 at 50, loss of 275.18 from 100");

    // At 120 the put price drops to 0.0131, so the loss is 1.31 and the profit at 50 is 5000 −
    // 1.31 = 4998.69.
    Retype(f.EditSecurityPrice, "120");
    ASSERT_EQ(f.EditOptPrice->text(), "0.0131");
    EXPECT_EQ(chart->text(QAccessible::Description), "Profit of 4998.69 at 50, loss of 1.31 from 100");
}

// The rules of Qt's accessibility cache that the line edits' interface and the
// announcer build on (see platform/line_edit_accessible.cpp). A Qt release
// that changes one of them breaks what a screen reader hears.
TEST(QtAccessibilityCache, AnswersFromTheCacheAndTheLastInterfaceFiledForAnObjectWins)
{
    QWidget widget;
    auto *first = new QAccessibleWidget(&widget, QAccessible::StatusBar);
    // registerAccessibleInterface hands the interface to Qt's cache, which owns it from here. The
    // query must then return this filed interface, not one from a factory.
    const QAccessible::Id first_id = QAccessible::registerAccessibleInterface(first);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&widget), first) << "the factories were asked over a filed one";

    auto *second = new QAccessibleWidget(&widget, QAccessible::Notification);
    QAccessible::registerAccessibleInterface(second);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&widget), second) << "the first filed stays the object's";
    // Filing a second interface for the same object leaves the first still reachable under its own
    // id.
    EXPECT_EQ(QAccessible::accessibleInterface(first_id), first) << "the first is no longer filed under its id";
    // The second's id is taken before the first is deleted, so that it can be released at the end.
    const QAccessible::Id second_id = QAccessible::uniqueId(second);
    QAccessible::deleteAccessibleInterface(first_id);
    // The expectation holds that deleting the first by its id also drops the object's entry, so
    // the query no longer yields the second.
    EXPECT_NE(QAccessible::queryAccessibleInterface(&widget), second)
        << "deleting the first no longer forgets which interface is the object's";
    QAccessible::deleteAccessibleInterface(second_id);
}

// Factories are plain function pointers, so the captureless lambdas cannot keep state. These
// globals record what each one made.
QAccessibleInterface *gFirstFactoryMade = nullptr;
QAccessibleInterface *gSecondFactoryMade = nullptr;

TEST(QtAccessibilityCache, AsksTheLastInstalledFactoryFirstForTheObjectsOwnClass)
{
    const auto first = [](const QString &name, QObject *object) -> QAccessibleInterface * {
        // The first factory answers every QPushButton; the second answers only those whose
        // "second" property is true.
        if (name != QLatin1String("QPushButton"))
            return nullptr;
        return gFirstFactoryMade = new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Button);
    };
    const auto second = [](const QString &name, QObject *object) -> QAccessibleInterface * {
        if (name != QLatin1String("QPushButton") || !object->property("second").toBool())
            return nullptr;
        return gSecondFactoryMade = new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Button);
    };
    // Installed last, the second factory is asked first.
    QAccessible::installFactory(first);
    QAccessible::installFactory(second);
    QPushButton asks_second, asks_first;
    asks_second.setProperty("second", true);

    EXPECT_EQ(QAccessible::queryAccessibleInterface(&asks_second), gSecondFactoryMade);
    EXPECT_NE(gSecondFactoryMade, nullptr);
    // The second declines asks_first by returning nullptr, so the first factory answers it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&asks_first), gFirstFactoryMade)
        << "Qt's own factory, installed before, answered first";
    EXPECT_NE(gFirstFactoryMade, nullptr);
    // Factories are installed for the whole process, so both are removed to keep later tests from
    // going through them.
    QAccessible::removeFactory(second);
    QAccessible::removeFactory(first);
}

// A tooltip gives a control's unit; a screen reader reads the control on focus
// by its name and description, which stay what they were without it.
TEST_F(WindowTest, TooltipsStayOutOfWhatAScreenReaderReadsOnFocus)
{
    TMainForm &f = Form();
    // The controls have different widget types, so a braced list could not deduce one element
    // type. The vector's QWidget* type converts each of them.
    for (QWidget *control : std::vector<QWidget *>{
             f.CalculationDate, f.ExpirationDate, f.EditLife, f.RadioButtonCall, f.RadioButtonPut, f.EditDividend,
             f.EditRate, f.EditSecurityPrice, f.EditStrike, f.EditVol, f.EditOptPrice, f.EditDelta, f.EditGamma,
             f.EditTheta, f.EditVega}) {
        // Asserted, since a control without a tooltip could not show that the tooltip stays out of
        // its description.
        ASSERT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(iface, nullptr) << control->objectName().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Description), QString()) << control->objectName().toStdString();
    }
}

} // namespace
