// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "platform/line_series.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A text the chart shows, where the view shows it.
struct ShownText {
    QString text;
    QRectF rect; // in the view's viewport
};

// How the labels of both axes write their numbers: as the fields do; short,
// in thousands, millions or billions ("40k", "-1.5M", "2.5G"); or all in the
// fields' notation for numbers beyond 10^15 ("4E12", "1.5E13"). PlainOrShort
// is for a chart on the edge between the first two.
enum class Notation { Plain, Short, Scientific, PlainOrShort };

const char *NameOf(Notation notation)
{
    switch (notation) {
    case Notation::Plain:
        return "plain";
    case Notation::Short:
        return "short";
    case Notation::Scientific:
        return "scientific";
    case Notation::PlainOrShort:
        break;
    }
    return "plain or short";
}

struct AxisCase {
    bool call;
    const char *security;
    const char *strike;
    Notation notation;
};

void PrintTo(const AxisCase &c, std::ostream *os)
{
    *os << (c.call ? "call" : "put") << " S=" << c.security << " K=" << c.strike << ", " << NameOf(c.notation);
}

std::string Describe(const AxisCase &c, bool comma)
{
    return std::string(c.call ? "call" : "put") + " S=" + c.security + " K=" + c.strike +
           (comma ? ", decimal comma" : ", decimal point");
}

// Every text the chart's scene draws, Qt's own items and any other.
std::vector<ShownText> ShownTexts(QChartView &view)
{
    std::vector<ShownText> texts;
    for (QGraphicsItem *item : view.scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
            text = rich->toPlainText();
        else if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        else
            continue;
        if (text.isEmpty())
            continue;
        texts.push_back({text, view.viewportTransform().mapRect(item->sceneBoundingRect())});
    }
    return texts;
}

bool IsTitle(const QString &text)
{
    return text == u"Security Price" || text == u"Profit/Loss $";
}

// The suffix of a short label and the power of ten it stands for.
struct Suffix {
    QChar letter;
    int power;
};
const Suffix kSuffixes[] = {{u'k', 3}, {u'M', 6}, {u'G', 9}};

std::optional<double> NumberOf(QString text)
{
    int power = 0;
    for (const Suffix &suffix : kSuffixes)
        if (text.endsWith(suffix.letter)) {
            text.chop(1);
            power = suffix.power;
        }
    try {
        return static_cast<double>(calculator::ParseReal(text.toStdString())) * std::pow(10.0, power);
    } catch (...) {
        return std::nullopt;
    }
}

// 1, 2, 2.5 or 5 times a power of ten.
bool IsRoundStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    for (const double round : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::abs(mantissa - round) < 1e-9 * round)
            return true;
    return false;
}

struct Label {
    double value;
    QRectF rect;
};

// The labels of one axis, ordered by value: two or more multiples of the
// round step on which the axis draws its grid, every multiple within the
// axis's range, neighbours one step apart, each at its value's place.
void CheckAxis(const std::vector<Label> &labels, const QValueAxis &axis, const std::function<double(double)> &pixel,
               const std::function<double(const QRectF &)> &centre, double separation, bool horizontal,
               const std::string &where)
{
    const double step = axis.tickInterval();
    ASSERT_GE(labels.size(), 2u) << where;
    EXPECT_TRUE(IsRoundStep(step)) << where << ": step " << step;
    // A range's end counts as a multiple when the division misses it by its rounding alone.
    const auto noise = [](double quotient) { return 1e-15 * std::max(1.0, std::abs(quotient)); };
    const double top = axis.max() / step;
    const double bottom = axis.min() / step;
    const double multiples = std::floor(top + noise(top)) - std::ceil(bottom - noise(bottom)) + 1;
    EXPECT_EQ(static_cast<double>(labels.size()), multiples)
        << where << ": " << labels.size() << " labels for the multiples of " << step << " from " << axis.min()
        << " to " << axis.max();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Label &label = labels[i];
        EXPECT_NEAR(label.value / step, std::round(label.value / step), 1e-6)
            << where << ": " << label.value << " is not a multiple of the step " << step;
        EXPECT_NEAR(centre(label.rect), pixel(label.value), 1.5) << where << ": " << label.value << " is off its tick";
        if (i > 0) {
            EXPECT_NEAR(label.value - labels[i - 1].value, step, 1e-9 * step) << where << ": uneven at " << label.value;
            const QRectF &a = labels[i - 1].rect;
            const QRectF &b = label.rect;
            const double gap = horizontal ? b.left() - a.right() : a.top() - b.bottom();
            const double size = horizontal ? std::max(a.width(), b.width()) : std::max(a.height(), b.height());
            EXPECT_GE(gap, separation * size) << where << ": labels " << labels[i - 1].value << " and " << label.value
                                              << " are " << gap << " px apart";
        }
    }
}

// Whether a text is written in the fields' scientific notation: "4E9", "-1,5E8", "1E-5".
bool WrittenScientific(const QString &text)
{
    const QString separator = QRegularExpression::escape(QString(QChar::fromLatin1(calculator::DecimalSeparator())));
    return QRegularExpression(QStringLiteral("^-?[1-9](%1[0-9]*[1-9])?E-?[1-9][0-9]*$").arg(separator))
        .match(text)
        .hasMatch();
}

// Whether a label writes its number as the fields do: plain digits with the
// locale's separator, in the scientific notation below 0.0001 and from 10^15 on.
bool IsPlain(const QString &text, double value)
{
    if (value != 0 && (std::abs(value) < 1e-4 || std::abs(value) >= 1e15))
        return WrittenScientific(text);
    const QString separator = QRegularExpression::escape(QString(QChar::fromLatin1(calculator::DecimalSeparator())));
    return QRegularExpression(QStringLiteral("^-?(0|[1-9][0-9]*)(%1[0-9]*[1-9])?$").arg(separator))
        .match(text)
        .hasMatch();
}

// Whether a label writes its number short: the locale's plain digits of at
// most three digits before the separator, then k, M or G; or a plain number below
// a thousand, which an axis of small numbers keeps.
bool IsShort(const QString &text, double value)
{
    const QString separator = QRegularExpression::escape(QString(QChar::fromLatin1(calculator::DecimalSeparator())));
    if (std::abs(value) < 1000 && IsPlain(text, value))
        return true;
    return QRegularExpression(QStringLiteral("^-?(0|[1-9][0-9]{0,2})(%1[0-9]*[1-9])?[kMG]$").arg(separator))
        .match(text)
        .hasMatch();
}

// Whether a label writes its number in the scientific notation whatever its size.
bool IsScientific(const QString &text)
{
    return text == u"0" || WrittenScientific(text);
}

// Checks everything the chart writes: no text cut short, none within a
// pixel of the panel's frame line, no two texts on top of each other; on each
// axis two or more numbers of the locale at the places of their values, on a
// round step, with the axis's gap (the bottom axis's given as a share of the
// wider label); all numbers in one notation, the one given unless it is
// PlainOrShort; and a plot at least 60 % as wide as the chart.
void CheckLabels(QChartView &view, const std::string &where, Notation notation, double bottom_separation = 0.5)
{
    QChart &chart = *view.chart();
    QApplication::processEvents();
    auto *bottom = qobject_cast<QValueAxis *>(chart.axes(Qt::Horizontal).front());
    auto *left = qobject_cast<QValueAxis *>(chart.axes(Qt::Vertical).front());
    const QRectF plot = view.viewportTransform().mapRect(chart.mapRectToScene(chart.plotArea()));
    // The panel is the chart's background, drawn inside the layout's margins
    // with a frame line on its edge.
    qreal margin_left = 0;
    qreal margin_top = 0;
    qreal margin_right = 0;
    qreal margin_bottom = 0;
    chart.layout()->getContentsMargins(&margin_left, &margin_top, &margin_right, &margin_bottom);
    const QRectF panel = view.viewportTransform().mapRect(chart.mapRectToScene(
        chart.rect().adjusted(margin_left, margin_top, -margin_right, -margin_bottom)));
    const QRectF inside = panel.adjusted(2, 2, -2, -2);

    EXPECT_GE(plot.width(), 0.6 * view.width())
        << where << ": the plot is " << plot.width() << " px of the chart's " << view.width();

    std::vector<ShownText> texts = ShownTexts(view);
    std::vector<Label> bottom_labels;
    std::vector<Label> left_labels;
    std::vector<std::string> plain;
    std::vector<std::string> shortened;
    std::vector<std::string> scientific;
    for (const ShownText &shown : texts) {
        const std::string text = shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(u"...") || shown.text.contains(QChar(0x2026)))
            << where << ": \"" << text << "\" is cut short";
        EXPECT_TRUE(inside.contains(shown.rect))
            << where << ": \"" << text << "\" reaches the panel's frame";
        if (IsTitle(shown.text))
            continue;
        const std::optional<double> value = NumberOf(shown.text);
        if (!value) {
            ADD_FAILURE() << where << ": \"" << text << "\" is not a number of the locale";
            continue;
        }
        if (IsPlain(shown.text, *value))
            plain.push_back(text);
        if (IsShort(shown.text, *value))
            shortened.push_back(text);
        if (IsScientific(shown.text))
            scientific.push_back(text);
        if (shown.rect.top() >= plot.bottom()) {
            bottom_labels.push_back({*value, shown.rect});
        } else if (shown.rect.right() <= plot.left()) {
            left_labels.push_back({*value, shown.rect});
        } else {
            ADD_FAILURE() << where << ": \"" << text << "\" lies in the plot";
        }
    }
    const std::size_t numbers = bottom_labels.size() + left_labels.size();
    const auto written = [&] {
        return "plain " + testing::PrintToString(plain) + ", short " + testing::PrintToString(shortened) +
               ", scientific " + testing::PrintToString(scientific);
    };
    const bool all_plain = plain.size() == numbers;
    // Short, with a suffix somewhere: small numbers alone read the same in both.
    const bool all_short = shortened.size() == numbers && !all_plain;
    const bool all_scientific = scientific.size() == numbers;
    EXPECT_TRUE(notation == Notation::Plain        ? all_plain
                : notation == Notation::Short      ? all_short
                : notation == Notation::Scientific ? all_scientific
                                                   : all_plain || all_short)
        << where << ": not all " << NameOf(notation) << ": " << written();
    // One axis counts in one unit: "500k, 1M" would read as though the step changed.
    for (const bool bottom_axis : {true, false}) {
        std::vector<QChar> letters;
        for (const ShownText &shown : texts) {
            const bool below = shown.rect.top() >= plot.bottom();
            if (below == bottom_axis && !IsTitle(shown.text) && !shown.text.isEmpty() && shown.text.back().isLetter() &&
                std::find(letters.begin(), letters.end(), shown.text.back()) == letters.end())
                letters.push_back(shown.text.back());
        }
        EXPECT_LE(letters.size(), 1u) << where << (bottom_axis ? ", bottom" : ", left") << " axis: " << written();
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].rect.intersects(texts[j].rect))
                << where << ": \"" << texts[i].text.toStdString() << "\" overlaps \""
                << texts[j].text.toStdString() << "\"";

    const auto by_value = [](const Label &a, const Label &b) { return a.value < b.value; };
    std::sort(bottom_labels.begin(), bottom_labels.end(), by_value);
    std::sort(left_labels.begin(), left_labels.end(), by_value);
    // Where Qt draws a value, and so its grid line.
    QAbstractSeries *series = chart.series().front();
    const auto place = [&](QPointF value) {
        return view.viewportTransform().map(chart.mapToScene(chart.mapToPosition(value, series)));
    };
    const auto x_of = [&](double x) { return place({x, 0}).x(); };
    const auto y_of = [&](double y) { return place({bottom->min(), y}).y(); };
    CheckAxis(bottom_labels, *bottom, x_of, [](const QRectF &r) { return r.center().x(); }, bottom_separation, true,
              where + ", bottom axis");
    CheckAxis(left_labels, *left, y_of, [](const QRectF &r) { return r.center().y(); }, 0.01, false,
              where + ", left axis");
}

class AxisLabelsTest : public WindowTest, public testing::WithParamInterface<std::tuple<AxisCase, bool>> {
protected:
    QString Local(const char *number) const
    {
        return QString::fromLatin1(number).replace(u'.', QChar::fromLatin1(calculator::DecimalSeparator()));
    }
};

TEST_P(AxisLabelsTest, RoundWholeLabelsInTheLocalesNotation)
{
    const auto &[c, comma] = GetParam();
    std::unique_ptr<DecimalCommaLocale> locale;
    if (comma)
        locale = std::make_unique<DecimalCommaLocale>();
    const std::string where = Describe(c, comma);

    if (!c.call)
        Click(Form().RadioButtonPut);
    Retype(Form().EditLife, QStringLiteral("360"));
    Retype(Form().EditVol, QStringLiteral("25"));
    Retype(Form().EditStrike, Local(c.strike));
    Retype(Form().EditSecurityPrice, Local(c.security));
    ASSERT_FALSE(Form().EditOptPrice->text().isEmpty()) << where;
    ASSERT_EQ(Form().LineSeries2->count(), 5) << where;

    // The ranges stay those of the points: the prices drawn, and -V..V.
    QChart &chart = *Form().Chart3->chart();
    auto *bottom = qobject_cast<QValueAxis *>(chart.axes(Qt::Horizontal).front());
    auto *left = qobject_cast<QValueAxis *>(chart.axes(Qt::Vertical).front());
    EXPECT_EQ(bottom->min(), Form().LineSeries1->MinXValue()) << where;
    EXPECT_EQ(bottom->max(), Form().LineSeries1->MaxXValue()) << where;
    const double V = std::max(std::abs(Form().LineSeries2->MaxYValue()), std::abs(Form().LineSeries2->MinYValue()));
    EXPECT_EQ(left->min(), -V) << where;
    EXPECT_EQ(left->max(), V) << where;

    CheckLabels(*Form().Chart3, where, c.notation);
}

// Short numbers fit plainly. Index-sized prices and the seven- to
// twelve-digit amounts they bring are written short; only amounts of 10^12
// and more in the scientific notation.
const AxisCase kAxisCases[] = {
    {true, "37", "41", Notation::Plain},
    {false, "37", "41", Notation::Plain},
    {true, "100.5", "100", Notation::Plain},
    {true, "123.45", "120", Notation::Plain},
    {false, "123.45", "120", Notation::Plain},
    {true, "0.05", "0.05", Notation::Plain},
    {false, "0.05", "0.06", Notation::Plain},
    {true, "0.0001", "0.0001", Notation::Plain},
    {false, "0.0003", "0.0002", Notation::Plain},
    // Ranges that end on a multiple of the step only up to the binary noise:
    // prices 0.025 to 0.7, losses -0.15 to 0.15.
    {false, "0.7", "0.05", Notation::Plain},
    {false, "0.05", "0.003", Notation::Plain},
    // Seven-digit losses beside five-digit prices leave the plot just about 60 %.
    {true, "9999.99", "10000", Notation::PlainOrShort},
    {true, "39000", "40000", Notation::Short},
    {false, "39000", "40000", Notation::Short},
    {true, "99999.99", "100000", Notation::Short},
    {true, "100000000", "100000000", Notation::Short},
    {false, "100000000", "120000000", Notation::Short},
    {false, "98765432.1", "99000000", Notation::Short},
    {true, "1000000000", "1000000000", Notation::Short},
    {false, "1000000000", "900000000", Notation::Short},
    {true, "300000000000", "250000000000", Notation::Scientific},
    {true, "1000000000000", "1200000000000", Notation::Scientific},
    {true, "900000000000000", "1000000000000000", Notation::Scientific},
    {false, "500000000000000", "600000000000000", Notation::Scientific},
};

INSTANTIATE_TEST_SUITE_P(FromTinyToHuge, AxisLabelsTest, testing::Combine(testing::ValuesIn(kAxisCases), testing::Bool()));

// The start state: the zero line from 0 to 10 on the layout's left range,
// labelled at both ends.
TEST_F(WindowTest, StartChartIsLabelledRoundAndWhole)
{
    CheckLabels(*Form().Chart3, "start", Notation::Plain);
}

// From a narrow range to a wide one and back, the labels follow; a switch that
// laid out the wide range's grid at the narrow one's step would stall here.
TEST_F(WindowTest, LabelsFollowTheRangeBothWays)
{
    Retype(Form().EditLife, QStringLiteral("360"));
    Retype(Form().EditVol, QStringLiteral("25"));
    const AxisCase steps[] = {{true, "1", "1", Notation::Plain},
                              {true, "500000000000000", "500000000000000", Notation::Scientific},
                              {true, "1", "1", Notation::Plain},
                              {true, "100000000", "100000000", Notation::Short},
                              {true, "0.0002", "0.0001", Notation::Plain}};
    for (const AxisCase &c : steps) {
        Retype(Form().EditStrike, QString::fromLatin1(c.strike));
        Retype(Form().EditSecurityPrice, QString::fromLatin1(c.security));
        CheckLabels(*Form().Chart3, Describe(c, false), c.notation);
    }
}

// Where no round step leaves two labels half a label apart, two or more are
// shown all the same, only not touching: of the prices from 3.9E12 to 1E14,
// 5E13 is the one multiple of 5E13, and the finer steps' labels crowd.
TEST_F(WindowTest, CrowdedPricesStillShowTwoLabels)
{
    Click(Form().RadioButtonPut);
    Retype(Form().EditLife, QStringLiteral("360"));
    Retype(Form().EditVol, QStringLiteral("25"));
    Retype(Form().EditStrike, QStringLiteral("7777777777777"));
    Retype(Form().EditSecurityPrice, QStringLiteral("99999999999999"));
    CheckLabels(*Form().Chart3, "put S=99999999999999 K=7777777777777", Notation::Scientific, 0);
}

} // namespace
