// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "platform/error_display.h"
#include "platform/exceptions.h"
#include "platform/line_series.h"
#include "ui/mylabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QValueAxis>

#include <ostream>
#include <stdexcept>

namespace {

// The caption's words: an '&' only marks the access key of the letter after it.
QString CaptionOf(const QWidget *w)
{
    // Labels are tested before buttons. An edit's text is kept as it stands, because an '&' there
    // is literal. Date edits, the tab widget and the chart give an empty string, which matches the
    // "" captions in the table below.
    if (auto *label = qobject_cast<const QLabel *>(w))
        return QString(label->text()).remove(u'&');
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return QString(button->text()).remove(u'&');
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return QString(group->title()).remove(u'&');
    return {};
}

// One row of the expected layout. The geometry is relative to the parent, and the colour is the
// text colour in the active palette.
struct Placement {
    const char *name;
    const char *parent; // nullptr: directly on the window's sheet
    QRect geometry;
    QString caption;
    // This is compared with font().pixelSize(), which Qt reports as -1 for a font sized in points,
    // so every listed control must have its font set in pixels.
    int pixels;
    QColor colour;
};

std::ostream &operator<<(std::ostream &os, const Placement &p)
{
    return os << p.name;
}

const QColor kTeal(0, 128, 128), kNavy(0, 0, 128), kBlue(0, 0, 255), kBlack(Qt::black);

class Layout : public WindowTest, public testing::WithParamInterface<Placement> {};

// Other programs and the tests find the controls by name: the names, places,
// captions and fonts are the layout's.
TEST_P(Layout, ControlIsPlacedCaptionedAndStyled)
{
    const Placement &p = GetParam();
    auto *control = Form().findChild<QWidget *>(QString::fromLatin1(p.name));
    ASSERT_NE(control, nullptr) << p;

    // Without a named parent, the control's parent is the sheet, the sheet's parent is the scroll
    // area's viewport, and the viewport's parent is the scroll area itself.
    if (p.parent)
        EXPECT_EQ(control->parentWidget()->objectName(), p.parent) << p;
    else
        EXPECT_EQ(control->parentWidget()->parentWidget()->parentWidget(), Form().findChild<QScrollArea *>()) << p;
    EXPECT_EQ(control->geometry(), p.geometry) << p;
    EXPECT_EQ(CaptionOf(control), p.caption) << p;
    EXPECT_EQ(control->font().pixelSize(), p.pixels) << p;
    EXPECT_EQ(QFontInfo(control->font()).family(), "Liberation Sans") << p;
    // A line edit draws its text with the Text role, while labels, buttons and groups use
    // WindowText, so the role is picked by type before the colours are compared.
    const QPalette::ColorRole role = qobject_cast<QLineEdit *>(control) ? QPalette::Text : QPalette::WindowText;
    EXPECT_EQ(control->palette().color(QPalette::Active, role), p.colour) << p;
}

// The edits in the Greeks group are expected in teal, like the captions, while the input edits are
// black. The captions of EditLife, EditRate and EditDividend are their starting texts.
INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    testing::Values(
        Placement{"LabelAdvCalc", nullptr, {16, 6, 314, 16}, "Now  Available  Zelmora", 13, kBlue},
        Placement{"website", nullptr, {392, 6, 139, 16}, "varigon.example.com", 13, kBlue},
        Placement{"PageControl", nullptr, {8, 40, 521, 385}, "", 11, kBlack},
        Placement{"ButtonClose", nullptr, {216, 433, 75, 25}, "Close", 13, kBlack},
        Placement{"Label1", "TabSheetOptCalc", {8, 8, 96, 16}, "Calculation date", 13, kTeal},
        Placement{"CalculationDate", "TabSheetOptCalc", {120, 8, 113, 24}, "", 13, kBlack},
        Placement{"GroupBoxExpDate", "TabSheetOptCalc", {8, 40, 225, 73}, "Expiration date", 13, kTeal},
        Placement{"Label2", "GroupBoxExpDate", {17, 21, 85, 16}, "Calendar date", 13, kNavy},
        Placement{"ExpirationDate", "GroupBoxExpDate", {112, 16, 105, 24}, "", 13, kBlack},
        Placement{"Label10", "GroupBoxExpDate", {17, 45, 21, 16}, "Life", 13, kNavy},
        Placement{"EditLife", "GroupBoxExpDate", {112, 40, 105, 24}, "0", 13, kBlack},
        Placement{"GroupBox_CallPut", "TabSheetOptCalc", {8, 128, 225, 73}, "Call/Put", 13, kTeal},
        Placement{"RadioButtonCall", "GroupBox_CallPut", {8, 24, 105, 17}, "Call", 13, kNavy},
        Placement{"RadioButtonPut", "GroupBox_CallPut", {8, 48, 73, 17}, "Put", 13, kNavy},
        Placement{"Label11", "TabSheetOptCalc", {8, 222, 42, 13}, "Dividend", 11, kTeal},
        Placement{"EditDividend", "TabSheetOptCalc", {56, 216, 49, 21}, "0", 11, kBlack},
        Placement{"Label13", "TabSheetOptCalc", {112, 222, 61, 13}, "Interest Rate", 11, kTeal},
        Placement{"EditRate", "TabSheetOptCalc", {176, 216, 57, 21}, "3", 11, kBlack},
        Placement{"Label4", "TabSheetOptCalc", {8, 256, 81, 16}, "Security price", 13, kTeal},
        Placement{"EditSecurityPrice", "TabSheetOptCalc", {112, 248, 121, 24}, "", 13, kBlack},
        Placement{"Label3", "TabSheetOptCalc", {8, 280, 34, 16}, "Strike", 13, kTeal},
        Placement{"EditStrike", "TabSheetOptCalc", {112, 272, 121, 24}, "", 13, kBlack},
        Placement{"Label7", "TabSheetOptCalc", {8, 304, 50, 16}, "Volatility", 13, kTeal},
        Placement{"EditVol", "TabSheetOptCalc", {112, 296, 121, 24}, "", 13, kBlack},
        Placement{"Label6", "TabSheetOptCalc", {8, 328, 73, 16}, "Option Price", 13, kTeal},
        Placement{"EditOptPrice", "TabSheetOptCalc", {112, 320, 121, 24}, "", 13, kBlack},
        Placement{"GroupBox1", "TabSheetOptCalc", {320, 0, 185, 129}, "Greeks", 13, kTeal},
        Placement{"Label5", "GroupBox1", {17, 25, 32, 16}, "Delta", 13, kNavy},
        Placement{"EditDelta", "GroupBox1", {72, 20, 105, 24}, "", 13, kTeal},
        Placement{"Label12", "GroupBox1", {17, 50, 48, 16}, "Gamma", 13, kNavy},
        Placement{"EditGamma", "GroupBox1", {72, 44, 105, 24}, "", 13, kTeal},
        Placement{"Label9", "GroupBox1", {17, 75, 35, 16}, "Theta", 13, kNavy},
        Placement{"EditTheta", "GroupBox1", {72, 68, 105, 24}, "", 13, kTeal},
        Placement{"Label8", "GroupBox1", {17, 100, 33, 16}, "Vega", 13, kNavy},
        Placement{"EditVega", "GroupBox1", {72, 92, 105, 24}, "", 13, kTeal}),
    [](const testing::TestParamInfo<Placement> &info) { return std::string(info.param.name); });

TEST_F(WindowTest, WindowIsTheLayoutsAndNothingRunsAtStart)
{
    TMainForm &f = Form();
    EXPECT_EQ(f.windowTitle(), "Varigon");
    // The position centres the frame, not the client area, on the available desktop. For an
    // available area of 1920 x 1040 at the origin, x = (1920 - 547) / 2 = 686 and y = (1040 - 498)
    // / 2 = 271, with integer division.
    EXPECT_EQ(f.size(), QSize(539, 471)) << "the client area inside a 547 x 498 frame";
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(f.pos(), QPoint(desktop.x() + (desktop.width() - 547) / 2, desktop.y() + (desktop.height() - 498) / 2));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(f.PageControl->count(), 2);
    EXPECT_EQ(f.PageControl->tabText(0), "Simple Varigon");
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetOptCalc);

    EXPECT_TRUE(f.RadioButtonCall->isChecked());
    EXPECT_FALSE(f.RadioButtonPut->isChecked());
    EXPECT_TRUE(f.CalculationDate->calendarPopup());
    EXPECT_TRUE(f.ExpirationDate->calendarPopup());
    for (QLineEdit *greek : {f.EditDelta, f.EditGamma, f.EditTheta, f.EditVega}) {
        EXPECT_FALSE(greek->isEnabled()) << greek->objectName().toStdString();
        EXPECT_TRUE(greek->isReadOnly()) << greek->objectName().toStdString();
    }
    // The profit curve starts empty: nothing is priced or drawn until inputs are entered.
    EXPECT_EQ(f.LineSeries2->count(), 0);
}

TEST_F(WindowTest, TabSkipsTheControlsWithoutTabStop)
{
    TMainForm &f = Form();
    Focus(f.EditSecurityPrice);
    std::vector<QString> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName());
    }
    // After the three input edits, Tab goes on to the chart, skipping every click-only control in
    // between.
    EXPECT_EQ(visited, (std::vector<QString>{"EditStrike", "EditVol", "EditOptPrice", "Chart3"}));

    Focus(f.EditSecurityPrice);
    QTest::keyClick(f.EditSecurityPrice, Qt::Key_Backtab);
    // Backtab from the security price lands on the checked radio button, which is Call at start.
    EXPECT_EQ(QApplication::focusWidget(), f.RadioButtonCall);

    // With Qt::ClickFocus these controls take the focus only when clicked, which is why Tab passes
    // them by.
    for (QWidget *clickOnly : std::initializer_list<QWidget *>{f.EditLife, f.EditRate, f.EditDividend, f.ButtonClose,
                                                               f.PageControl})
        EXPECT_EQ(clickOnly->focusPolicy(), Qt::ClickFocus) << clickOnly->objectName().toStdString();
}

TEST_F(WindowTest, SmallerWindowScrollsAndNothingMoves)
{
    TMainForm &f = Form();
    const QPoint strikeAt = f.EditStrike->mapTo(&f, QPoint());

    f.resize(300, 200);
    // Lets the resize and the scroll area's relayout run before the scroll bars and the positions
    // are checked.
    QApplication::processEvents();

    auto *scroll = f.findChild<QScrollArea *>();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    // While still scrolled to the origin, the strike field keeps both its place in the window and
    // its size: the sheet scrolls rather than shrinking its controls.
    EXPECT_EQ(f.EditStrike->mapTo(&f, QPoint()), strikeAt);
    EXPECT_EQ(f.EditStrike->size(), QSize(121, 24));
}

TEST_F(WindowTest, ChartIsFlatWithTitledAxesAndTwoStyledSeries)
{
    TMainForm &f = Form();
    QChart *chart = f.Chart3->chart();
    EXPECT_EQ(f.Chart3->objectName(), "Chart3");
    EXPECT_EQ(f.Chart3->geometry(), QRect(240, 136, 265, 209));
    EXPECT_EQ(f.Chart3->parentWidget(), f.TabSheetOptCalc);
    EXPECT_FALSE(chart->legend()->isVisible());
    EXPECT_TRUE(chart->title().isEmpty());
    EXPECT_EQ(f.Chart3->rubberBand(), QChartView::NoRubberBand);
    EXPECT_EQ(f.Chart3->dragMode(), QGraphicsView::NoDrag);

    // Returns "?" unless that orientation has exactly one axis and its line is hidden, so a single
    // comparison checks the count, the hidden line and the title together.
    const auto titleOf = [&](Qt::Orientation o) {
        const QList<QAbstractAxis *> axes = chart->axes(o);
        return axes.size() == 1 && !axes[0]->isLineVisible() ? axes[0]->titleText() : QString("?");
    };
    EXPECT_EQ(titleOf(Qt::Horizontal), "Security Price");
    EXPECT_EQ(titleOf(Qt::Vertical), "Profit/Loss $");

    // The order matters because the series added later is drawn on top, so the spread line covers
    // the zero line.
    ASSERT_EQ(chart->series(), (QList<QAbstractSeries *>{f.LineSeries1, f.LineSeries2})) << "drawn in this order";
    EXPECT_EQ(f.LineSeries1->objectName(), "LineSeries1");
    EXPECT_EQ(f.LineSeries1->name(), "ZeroLine");
    EXPECT_EQ(f.LineSeries1->pen().color(), QColor(Qt::red));
    EXPECT_EQ(f.LineSeries1->pen().width(), 2);
    EXPECT_EQ(f.LineSeries2->objectName(), "LineSeries2");
    EXPECT_EQ(f.LineSeries2->name(), "SpreadSeries1");
    EXPECT_EQ(f.LineSeries2->pen().color(), kBlue);
    EXPECT_EQ(f.LineSeries2->pen().width(), 3);
    for (platform::TLineSeries *series : {f.LineSeries1, f.LineSeries2}) {
        EXPECT_FALSE(series->pointsVisible());
        EXPECT_EQ(series->attachedAxes().size(), 2);
    }
}

TEST_F(WindowTest, LinkLabelsAreStyledAsLinks)
{
    TMainForm &f = Form();
    EXPECT_EQ(f.LabelAdvCalc->AStyle3D(), T3DEffect::Resit3d);
    EXPECT_EQ(f.LabelAdvCalc->AHShadeOffSet(), 1);
    EXPECT_EQ(f.LabelAdvCalc->AVShadeOffSet(), 1);
    EXPECT_FALSE(f.LabelAdvCalc->AShadeLTSet());
    EXPECT_TRUE(f.LabelAdvCalc->font().bold());
    EXPECT_EQ(f.LabelAdvCalc->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(f.website->font().bold());
    EXPECT_TRUE(f.website->font().underline());
    EXPECT_EQ(f.website->cursor().shape(), Qt::PointingHandCursor);
    // The text's width in the label's own font must not exceed the label's 139 pixels.
    EXPECT_LE(f.website->fontMetrics().horizontalAdvance(f.website->text()), f.website->width())
        << "the host name must fit its label";
}

TEST_F(WindowTest, LinksOpenTheCaptionAsItReadsAndTheProductPageOnTheSameHost)
{
    Browser browser;
    ClickCentre(Form().website);
    // Changing the caption before the second click shows that the address is built from the
    // caption at each click, not fixed at startup.
    Form().website->setText("other.example.org");
    ClickCentre(Form().website);
    ClickCentre(Form().LabelAdvCalc);

    ASSERT_EQ(browser.opened.size(), 3u);
    EXPECT_EQ(browser.opened[0], QUrl("http://varigon.example.com"));
    EXPECT_EQ(browser.opened[1], QUrl("http://other.example.org"));
    // For the product page, only the host and a non-empty path are required.
    EXPECT_EQ(browser.opened[2].host(), "varigon.example.com");
    EXPECT_NE(browser.opened[2].path(), "");
}

TEST_F(WindowTest, CloseButtonClosesTheWindowAtOnce)
{
    ClickCentre(Form().ButtonClose);

    // A single click hides the window; no confirmation step is expected.
    EXPECT_FALSE(Form().isVisible());
}

struct DisplayCase {
    const char *message;
    const char *shown;
};

std::ostream &operator<<(std::ostream &os, const DisplayCase &c)
{
    return os << '"' << c.message << '"';
}

class ErrorDisplay : public WindowTest, public testing::WithParamInterface<DisplayCase> {};

// A full stop is added unless the message is empty or already ends in a character not above '.'.
TEST_P(ErrorDisplay, FullStopRule)
{
    // TakeBoxes collects the boxes shown since the fixture started, so exactly one error box with
    // the shown text is expected. By character code, '/' (0x2F) and '9' (0x39) are above '.'
    // (0x2E) and get a full stop, while '!', ')' and a trailing space are below it and get none.
    platform::ShowException(std::make_exception_ptr(platform::Exception(GetParam().message)));

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(GetParam().shown)}) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorDisplay,
                         testing::Values(DisplayCase{"abc", "abc."}, DisplayCase{"Ends in a dot.", "Ends in a dot."},
                                         DisplayCase{"Wow!", "Wow!"}, DisplayCase{"f(x)", "f(x)"},
                                         DisplayCase{"a/", "a/."}, DisplayCase{"", ""},
                                         DisplayCase{"- ", "- "}, DisplayCase{"9", "9."}));

TEST_F(WindowTest, ErrorOfAnotherKindShowsAnEmptyBox)
{
    // An exception that is not a platform::Exception still shows an error box, but with empty
    // text: the runtime_error's message is not shown.
    platform::ShowException(std::make_exception_ptr(std::runtime_error("not shown")));

    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox("")});
}

} // namespace

