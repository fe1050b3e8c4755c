// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "platform/line_series.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QRadioButton>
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

struct AxisCase {
    bool call;
    const char *security;
    const char *strike;
};

void PrintTo(const AxisCase &c, std::ostream *os)
{
    *os << (c.call ? "call" : "put") << " S=" << c.security << " K=" << c.strike;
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

std::optional<double> NumberOf(const QString &text)
{
    try {
        return static_cast<double>(calculator::ParseReal(text.toStdString()));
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

// The labels of one axis, ordered by value: multiples of the round step on
// which the axis draws its grid, neighbours one step apart, each at its
// value's place. Where the numbers are long, one label may be all that fits.
void CheckAxis(const std::vector<Label> &labels, double step, const std::function<double(double)> &pixel,
               const std::function<double(const QRectF &)> &centre, double separation, bool horizontal,
               const std::string &where)
{
    ASSERT_GE(labels.size(), 1u) << where;
    EXPECT_TRUE(IsRoundStep(step)) << where << ": step " << step;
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

// Checks everything the chart writes: no text cut short or clipped, no two
// texts on top of each other, and on each axis numbers of the locale at the
// places of their values, on a round step, with the axis's gap.
void CheckLabels(QChartView &view, const std::string &where)
{
    QChart &chart = *view.chart();
    QApplication::processEvents();
    auto *bottom = qobject_cast<QValueAxis *>(chart.axes(Qt::Horizontal).front());
    auto *left = qobject_cast<QValueAxis *>(chart.axes(Qt::Vertical).front());
    const QRectF plot = view.viewportTransform().mapRect(chart.mapRectToScene(chart.plotArea()));
    const QRectF inside = view.viewport()->rect();

    std::vector<ShownText> texts = ShownTexts(view);
    std::vector<Label> bottom_labels;
    std::vector<Label> left_labels;
    for (const ShownText &shown : texts) {
        const std::string text = shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(u"...") || shown.text.contains(QChar(0x2026)))
            << where << ": \"" << text << "\" is cut short";
        EXPECT_TRUE(inside.contains(shown.rect))
            << where << ": \"" << text << "\" sticks out of the view";
        if (IsTitle(shown.text))
            continue;
        const std::optional<double> value = NumberOf(shown.text);
        if (!value) {
            ADD_FAILURE() << where << ": \"" << text << "\" is not a number of the locale";
            continue;
        }
        if (shown.rect.top() >= plot.bottom()) {
            bottom_labels.push_back({*value, shown.rect});
        } else if (shown.rect.right() <= plot.left()) {
            left_labels.push_back({*value, shown.rect});
        } else {
            ADD_FAILURE() << where << ": \"" << text << "\" lies in the plot";
        }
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
    CheckAxis(bottom_labels, bottom->tickInterval(), x_of, [](const QRectF &r) { return r.center().x(); }, 0.5, true,
              where + ", bottom axis");
    CheckAxis(left_labels, left->tickInterval(), y_of, [](const QRectF &r) { return r.center().y(); }, 0.01, false,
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

    CheckLabels(*Form().Chart3, where);
}

const AxisCase kAxisCases[] = {
    {true, "37", "41"},
    {false, "37", "41"},
    {true, "100.5", "100"},
    {true, "123.45", "120"},
    {false, "123.45", "120"},
    {true, "0.05", "0.05"},
    {false, "0.05", "0.06"},
    {true, "0.0001", "0.0001"},
    {false, "0.0003", "0.0002"},
    {true, "99999.99", "100000"},
    {true, "100000000", "100000000"},
    {false, "100000000", "120000000"},
    {true, "1000000000000", "1200000000000"},
    {true, "900000000000000", "1000000000000000"},
    {false, "500000000000000", "600000000000000"},
};

INSTANTIATE_TEST_SUITE_P(FromTinyToHuge, AxisLabelsTest, testing::Combine(testing::ValuesIn(kAxisCases), testing::Bool()));

// The start state: the zero line from 0 to 10 on the layout's left range.
TEST_F(WindowTest, StartChartIsLabelledRoundAndWhole)
{
    CheckLabels(*Form().Chart3, "start");
}

// From a narrow range to a wide one and back, the labels follow; a switch that
// laid out the wide range's grid at the narrow one's step would stall here.
TEST_F(WindowTest, LabelsFollowTheRangeBothWays)
{
    Retype(Form().EditLife, QStringLiteral("360"));
    Retype(Form().EditVol, QStringLiteral("25"));
    const AxisCase steps[] = {
        {true, "1", "1"}, {true, "500000000000000", "500000000000000"}, {true, "1", "1"}, {true, "0.0002", "0.0001"}};
    for (const AxisCase &c : steps) {
        Retype(Form().EditStrike, QString::fromLatin1(c.strike));
        Retype(Form().EditSecurityPrice, QString::fromLatin1(c.security));
        CheckLabels(*Form().Chart3, Describe(c, false));
    }
}

} // namespace
