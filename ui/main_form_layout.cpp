// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/axis_labels.h"
#include "calculator/main_form.h"

#include "calculator/chart_readout.h"
#include "calculator/field_tips.h"
#include "platform/announcer.h"
#include "platform/checked_math.h"
#include "platform/controls.h"
#include "platform/error_display.h"
#include "platform/event_hook.h"
#include "platform/handler_guard.h"
#include "platform/line_series.h"
#include "platform/stale_marks.h"
#include "ui/accessibility.h"
#include "ui/chart_menu.h"
#include "ui/help_window.h"
#include "ui/mylabel.h"
#include "ui/over_time_page.h"
#include "ui/strategy_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// The layout's pixel sizes at 96 dpi; Qt's high-DPI scaling adapts them.
constexpr QSize kClientSize(539, 471);
constexpr QSize kFrameSize(547, 498);

const QString kFace = QStringLiteral("MS Sans Serif");
const QString kWebsiteHost = QStringLiteral("varigon.example.com");

const QColor kTeal(0, 128, 128);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

QFont Font(int pixels, bool bold = false, bool underline = false)
{
    QFont font(kFace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The layout's fixed colours (teal and navy captions, black text) are made for
// a light face and light fields. The window keeps the desktop's palette where
// it is that light, and otherwise takes the style's standard palette, which is.
// Every colour is set on the window, so that none comes from a darker desktop.
QPalette LightPalette()
{
    const auto suits = [](const QPalette &palette) {
        return Contrast(kTeal, palette.color(QPalette::Window)) >= 4 &&
               Contrast(kTeal, palette.color(QPalette::Button)) >= 4 &&
               Contrast(Qt::black, palette.color(QPalette::Base)) >= 4.5;
    };
    QPalette palette = QApplication::palette();
    if (!suits(palette))
        palette = QApplication::style()->standardPalette();
    palette.setResolveMask(~QPalette::ResolveMask(0));
    return palette;
}

// The colour of a control's own font, for its captions and its text. Disabled
// controls keep the style's greyed text, as the edit controls of Windows do.
void SetFontColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

template <typename Control>
Control *Place(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// An '&' in the text marks the caption's access key: Alt with the letter after
// it moves the focus to the caption's field, its buddy.
QLabel *Caption(QWidget *parent, const char *name, const QRect &geometry, const QString &text, const QFont &font,
                const QColor &colour)
{
    auto *label = Place<QLabel>(parent, name, geometry);
    label->setText(text);
    label->setFont(font);
    // The stand-in face runs a little wider than the one the boxes were drawn
    // for: a caption that its box would clip is condensed just enough to fit.
    const qreal advance = QFontMetricsF(font).size(Qt::TextShowMnemonic, text).width();
    if (advance > geometry.width() - 1) {
        QFont condensed = font;
        condensed.setStretch(static_cast<int>(100 * (geometry.width() - 1) / advance));
        label->setFont(condensed);
    }
    SetFontColour(label, colour);
    return label;
}

QLineEdit *Edit(QWidget *parent, const char *name, const QRect &geometry, const QString &text, const QFont &font)
{
    auto *edit = Place<QLineEdit>(parent, name, geometry);
    edit->setText(text);
    edit->setFont(font);
    SetFontColour(edit, Qt::black);
    return edit;
}

QLineEdit *GreekField(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = Place<QLineEdit>(parent, name, geometry);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    // The calculator's results: on the greyed field of a disabled control, but
    // in the window's black, to be read (Qt's greyed text reads at 1.6:1).
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    edit->setPalette(palette);
    return edit;
}

// The layout places a group's controls below a frame line that runs through
// the middle of the title, as the Windows style draws it; Fusion would start
// the frame below the title, across the first row of controls.
QGroupBox *Group(QWidget *parent, const char *name, const QRect &geometry, const QString &title, QStyle *style)
{
    auto *group = Place<QGroupBox>(parent, name, geometry);
    group->setStyle(style);
    group->setTitle(title);
    group->setFont(Font(13));
    SetFontColour(group, kTeal);
    return group;
}

QDateEdit *DatePicker(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *picker = Place<platform::TDateTimePicker>(parent, name, geometry);
    picker->setCalendarPopup(true);
    picker->setFont(Font(13));
    SetFontColour(picker, Qt::black);
    return picker;
}

QValueAxis *Axis(QChart *chart, Qt::Alignment alignment, const QString &title, qreal min, qreal max)
{
    auto *axis = new QValueAxis(chart);
    axis->setTitleText(title);
    axis->setLineVisible(false);
    axis->setRange(min, max);
    axis->setMinorTickCount(3);
    axis->setMinorGridLineVisible(false);
    chart->addAxis(axis, alignment);
    return axis;
}

platform::TLineSeries *Series(QChart *chart, const char *objectName, const QString &title, const QColor &colour,
                              int width)
{
    auto *series = new platform::TLineSeries(chart);
    series->setObjectName(QString::fromLatin1(objectName));
    series->setName(title);
    series->setPen(QPen(colour, width));
    series->setPointsVisible(false);
    chart->addSeries(series);
    return series;
}

// The elementary functions' range errors, in a box of their own titled with the program file's name.
void ShowMathReport(const std::string &report)
{
    platform::ShowErrorBox(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                           QString::fromStdString(report));
}

// Connects a handler of the user's input so that its errors are shown, never
// thrown through Qt, and the results are marked as the inputs then stand.
template <typename Sender, typename Signal, typename Handler>
void Bind(TMainForm *form, Sender *sender, Signal signal, Handler handler)
{
    QObject::connect(sender, signal, form,
                     platform::Guarded([form, handler = std::move(handler)] { form->HandleInput(handler); }));
}

// A radio button acts when it becomes the selected one.
template <typename Handler>
void BindSelected(TMainForm *form, QRadioButton *button, Handler handler)
{
    QObject::connect(
        button, &QRadioButton::toggled, form,
        [guarded = platform::Guarded([form, handler = std::move(handler)] { form->HandleInput(handler); })](
            bool checked) mutable {
            if (checked)
                guarded();
        });
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    QFont::insertSubstitution(kFace, QStringLiteral("Liberation Sans"));
    platform::SetMathErrorReporter(ShowMathReport);

    setObjectName(QStringLiteral("MainForm"));
    setPalette(LightPalette());
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(Font(13));
    QStyle *groupStyle = QStyleFactory::create(QStringLiteral("Windows"));
    groupStyle->setParent(this);

    // A fixed-size sheet in a scroll area: a smaller window scrolls, nothing moves or stretches.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *sheet = new QWidget;
    sheet->setFixedSize(kClientSize);
    scroll->setWidget(sheet);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    LabelAdvCalc = Place<TmyLabel3d>(sheet, "LabelAdvCalc", {16, 6, 314, 16});
    LabelAdvCalc->setText(QStringLiteral("Now  Available  Zelmora"));
    LabelAdvCalc->setFont(Font(13, true));
    SetFontColour(LabelAdvCalc, kBlue);
    LabelAdvCalc->setStyleEffect(T3DEffect::Resit3d);
    LabelAdvCalc->SetFhOffSet(1);
    LabelAdvCalc->SetFvOffSet(1);
    LabelAdvCalc->SetShadeLT(false);
    LabelAdvCalc->setCursor(Qt::PointingHandCursor);

    website = Caption(sheet, "website", {392, 6, 139, 16}, kWebsiteHost, Font(13, true, true), kBlue);
    website->setCursor(Qt::PointingHandCursor);

    PageControl = Place<QTabWidget>(sheet, "PageControl", {8, 40, 521, 385});
    PageControl->setFont(Font(11));
    PageControl->setFocusPolicy(Qt::ClickFocus);
    PageControl->tabBar()->setFocusPolicy(Qt::ClickFocus);

    ButtonClose = Place<QPushButton>(sheet, "ButtonClose", {216, 433, 75, 25});
    ButtonClose->setText(QStringLiteral("Close"));
    ButtonClose->setFont(Font(13));
    ButtonClose->setFocusPolicy(Qt::ClickFocus);

    TabSheetOptCalc = new QWidget;
    TabSheetOptCalc->setObjectName(QStringLiteral("TabSheetOptCalc"));
    PageControl->addTab(TabSheetOptCalc, QStringLiteral("Simple Varigon"));
    QWidget *page = TabSheetOptCalc;

    Label1 = Caption(page, "Label1", {8, 8, 96, 16}, QStringLiteral("C&alculation date"), Font(13), kTeal);
    CalculationDate = DatePicker(page, "CalculationDate", {120, 8, 113, 24});

    GroupBoxExpDate = Group(page, "GroupBoxExpDate", {8, 40, 225, 73}, QStringLiteral("Expiration date"), groupStyle);
    Label2 = Caption(GroupBoxExpDate, "Label2", {17, 21, 85, 16}, QStringLiteral("Cal&endar date"), Font(13), kNavy);
    ExpirationDate = DatePicker(GroupBoxExpDate, "ExpirationDate", {112, 16, 105, 24});
    Label10 = Caption(GroupBoxExpDate, "Label10", {17, 45, 21, 16}, QStringLiteral("&Life"), Font(13), kNavy);
    EditLife = Edit(GroupBoxExpDate, "EditLife", {112, 40, 105, 24}, QStringLiteral("0"), Font(13));
    EditLife->setFocusPolicy(Qt::ClickFocus);

    GroupBox_CallPut = Group(page, "GroupBox_CallPut", {8, 128, 225, 73}, QStringLiteral("Call/Put"), groupStyle);
    RadioButtonCall = Place<platform::TRadioButton>(GroupBox_CallPut, "RadioButtonCall", {8, 24, 105, 17});
    RadioButtonPut = Place<platform::TRadioButton>(GroupBox_CallPut, "RadioButtonPut", {8, 48, 73, 17});
    for (const auto &[button, text] : {std::pair{RadioButtonCall, "&Call"}, std::pair{RadioButtonPut, "&Put"}}) {
        button->setText(QString::fromLatin1(text));
        button->setFont(Font(13));
        SetFontColour(button, kNavy);
    }
    RadioButtonCall->setChecked(true);

    Label11 = Caption(page, "Label11", {8, 222, 42, 13}, QStringLiteral("&Dividend"), Font(11), kTeal);
    EditDividend = Edit(page, "EditDividend", {56, 216, 49, 21}, QStringLiteral("0"), Font(11));
    Label13 = Caption(page, "Label13", {112, 222, 61, 13}, QStringLiteral("Interest &Rate"), Font(11), kTeal);
    EditRate = Edit(page, "EditRate", {176, 216, 57, 21}, QStringLiteral("3"), Font(11));
    EditDividend->setFocusPolicy(Qt::ClickFocus);
    EditRate->setFocusPolicy(Qt::ClickFocus);

    Label4 = Caption(page, "Label4", {8, 256, 81, 16}, QStringLiteral("&Security price"), Font(13), kTeal);
    EditSecurityPrice = Edit(page, "EditSecurityPrice", {112, 248, 121, 24}, {}, Font(13));
    Label3 = Caption(page, "Label3", {8, 280, 34, 16}, QStringLiteral("Stri&ke"), Font(13), kTeal);
    EditStrike = Edit(page, "EditStrike", {112, 272, 121, 24}, {}, Font(13));
    Label7 = Caption(page, "Label7", {8, 304, 50, 16}, QStringLiteral("Vola&tility"), Font(13), kTeal);
    EditVol = Edit(page, "EditVol", {112, 296, 121, 24}, {}, Font(13));
    Label6 = Caption(page, "Label6", {8, 328, 73, 16}, QStringLiteral("&Option Price"), Font(13), kTeal);
    EditOptPrice = Edit(page, "EditOptPrice", {112, 320, 121, 24}, {}, Font(13));

    GroupBox1 = Group(page, "GroupBox1", {320, 0, 185, 129}, QStringLiteral("&Greeks"), groupStyle);
    Label5 = Caption(GroupBox1, "Label5", {17, 25, 32, 16}, QStringLiteral("Delta"), Font(13), kNavy);
    EditDelta = GreekField(GroupBox1, "EditDelta", {72, 20, 105, 24});
    Label12 = Caption(GroupBox1, "Label12", {17, 50, 48, 16}, QStringLiteral("Gamma"), Font(13), kNavy);
    EditGamma = GreekField(GroupBox1, "EditGamma", {72, 44, 105, 24});
    Label9 = Caption(GroupBox1, "Label9", {17, 75, 35, 16}, QStringLiteral("Theta"), Font(13), kNavy);
    EditTheta = GreekField(GroupBox1, "EditTheta", {72, 68, 105, 24});
    Label8 = Caption(GroupBox1, "Label8", {17, 100, 33, 16}, QStringLiteral("Vega"), Font(13), kNavy);
    EditVega = GreekField(GroupBox1, "EditVega", {72, 92, 105, 24});

    QChart *chart = platform::NewPayoffChart();
    Chart3 = new platform::TChartView(chart, page);
    Chart3->setObjectName(QStringLiteral("Chart3"));
    Chart3->setGeometry(240, 136, 265, 209);
    Chart3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Chart3->setBackgroundBrush(QColor(205, 205, 205));
    Chart3->setRenderHint(QPainter::Antialiasing);

    QValueAxis *bottom = Axis(chart, Qt::AlignBottom, QStringLiteral("Security Price"), 0, 10);
    QValueAxis *left = Axis(chart, Qt::AlignLeft, QStringLiteral("Profit/Loss $"), -1, 1);
    left->setMinorGridLineVisible(true);
    left->setMinorGridLinePen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    LineSeries1 = Series(chart, "LineSeries1", QStringLiteral("ZeroLine"), Qt::red, 2);
    LineSeries2 = Series(chart, "LineSeries2", QStringLiteral("SpreadSeries1"), kBlue, 3);
    for (platform::TLineSeries *series : {LineSeries1, LineSeries2}) {
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    // The labels' separations, in percent of a label's size along its axis.
    new calculator::TAxisLabels(*chart, *bottom, 50, *left, 1);

    QWidget::setTabOrder(CalculationDate, ExpirationDate);
    QWidget::setTabOrder(ExpirationDate, RadioButtonPut);
    QWidget::setTabOrder(RadioButtonPut, RadioButtonCall);
    QWidget::setTabOrder(RadioButtonCall, EditSecurityPrice);
    QWidget::setTabOrder(EditSecurityPrice, EditStrike);
    QWidget::setTabOrder(EditStrike, EditVol);
    QWidget::setTabOrder(EditVol, EditOptPrice);
    QWidget::setTabOrder(EditOptPrice, Chart3);

    resize(kClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.x() + (desktop.width() - kFrameSize.width()) / 2,
             desktop.y() + (desktop.height() - kFrameSize.height()) / 2);
    }

    Bind(this, CalculationDate, &QDateEdit::dateChanged, [this] { CalculationDateChange(CalculationDate); });
    Bind(this, ExpirationDate, &QDateEdit::dateChanged, [this] { ExpirationDateChange(ExpirationDate); });
    Bind(this, EditLife, &QLineEdit::textChanged, [this] { EditLifeChange(EditLife); });
    Bind(this, EditSecurityPrice, &QLineEdit::textChanged, [this] { EditSecurityPriceChange(EditSecurityPrice); });
    Bind(this, EditStrike, &QLineEdit::textChanged, [this] { EditStrikeChange(EditStrike); });
    QObject::connect(ButtonClose, &QPushButton::clicked, this,
                     platform::Guarded([this] { ButtonCloseClick(ButtonClose); }));
    Bind(this, EditRate, &QLineEdit::textChanged, [this] { EditRateChange(EditRate); });
    Bind(this, EditDividend, &QLineEdit::textChanged, [this] { EditDividendChange(EditDividend); });
    BindSelected(this, RadioButtonCall, [this] { RadioButtonCallClick(RadioButtonCall); });
    BindSelected(this, RadioButtonPut, [this] { RadioButtonPutClick(RadioButtonPut); });
    Bind(this, EditVol, &QLineEdit::textChanged, [this] { EditVolChange(EditVol); });
    Bind(this, EditOptPrice, &QLineEdit::textChanged, [this] { EditOptPriceChange(EditOptPrice); });
    // A plain label has no click event: a left button released over it gives one.
    platform::OnEvent(website, QEvent::MouseButtonRelease,
                      [this, click = platform::Guarded([this] { websiteClick(website); })](QEvent &event) mutable {
                          const auto &mouse = static_cast<const QMouseEvent &>(event);
                          if (mouse.button() != Qt::LeftButton || !website->rect().contains(mouse.position().toPoint()))
                              return false;
                          click();
                          return true;
                      });
    QObject::connect(LabelAdvCalc, &TmyLabel3d::clicked, this,
                     platform::Guarded([this] { LabelAdvCalcClick(LabelAdvCalc); }));

    // The mode's result field is marked while it holds the last result, not
    // while the user types a new input into it.
    Stale = new platform::TStaleMarks(this);
    Stale->AddField(EditOptPrice, [this] { return FResultsLead == EditOptPrice && ActiveControl() != EditOptPrice; });
    Stale->AddField(EditVol, [this] { return FResultsLead == EditVol && ActiveControl() != EditVol; });
    for (QLineEdit *greek : {EditDelta, EditGamma, EditTheta, EditVega})
        Stale->AddField(greek);
    Stale->AddLine(LineSeries2);

    for (QWidget *control : std::initializer_list<QWidget *>{
             CalculationDate, ExpirationDate, EditLife, RadioButtonCall, RadioButtonPut, EditDividend, EditRate,
             EditSecurityPrice, EditStrike, EditVol, EditOptPrice, EditDelta, EditGamma, EditTheta, EditVega})
        control->setToolTip(calculator::FieldTip(control->objectName()));
    // The solved volatility's tooltip (implied-volatility mode) gives way to the
    // field's own with the user's own edit of the field.
    QObject::connect(EditVol, &QLineEdit::textEdited, EditVol,
                     [this] { EditVol->setToolTip(calculator::FieldTip(EditVol->objectName())); });
    calculator::AddChartReadout(*this);
    AddChartMenu(*this);
    AddOverTimePage(*this);
    AddStrategyWindow(*this);
    AddHelp(*this);

    Announcements = new platform::Announcer(this);
    // The read-out cursor's words, spoken as the cursor moves along the chart.
    QObject::connect(Chart3, &platform::TChartView::readoutSpoken, Announcements, &platform::Announcer::announce);
    DescribeForScreenReaders(*this);

    // Once the window and every control exist, as the platform raises OnCreate.
    platform::Guarded([this] { FormCreate(); })();
}
