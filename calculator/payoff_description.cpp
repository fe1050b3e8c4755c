// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/payoff_description.h"

#include "calculator/field_text.h"

#include <cmath>

namespace calculator {

namespace {

// Security prices to four places, as the option price is shown.
QString Price(double x)
{
    return NumberText(RoundedForDisplay(x, 4));
}

// Money to the cent.
QString Amount(double y)
{
    const double cents = RoundedForDisplay(y, 2);
    if (cents == 0)
        return QStringLiteral("break-even");
    return (cents > 0 ? QStringLiteral("profit of ") : QStringLiteral("loss of ")) +
           NumberText(std::abs(cents));
}

} // namespace

QString DescribePayoff(const QList<QPointF> &points)
{
    // The same point given twice draws nothing more.
    QList<QPointF> line;
    for (const QPointF &point : points)
        if (line.isEmpty() || line.back().x() != point.x() || line.back().y() != point.y())
            line.append(point);

    QStringList phrases;
    for (qsizetype first = 0; first < line.size();) {
        qsizetype last = first;
        // Merged by what is spoken: amounts that round alike read as one stretch.
        const QString amount = Amount(line[first].y());
        while (last + 1 < line.size() && Amount(line[last + 1].y()) == amount)
            ++last;
        const QString from = Price(line[first].x());
        const QString to = Price(line[last].x());
        const bool starts_line = first == 0;
        const bool ends_line = last == line.size() - 1;
        if (from == to)
            phrases.append(amount + QStringLiteral(" at ") + from);
        else if (starts_line && !ends_line)
            phrases.append(amount + QStringLiteral(" up to ") + to);
        else if (ends_line && !starts_line)
            phrases.append(amount + QStringLiteral(" from ") + from);
        else
            phrases.append(amount + QStringLiteral(" from ") + from + QStringLiteral(" to ") + to);
        first = last + 1;
    }

    QString text = phrases.join(QStringLiteral(", "));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace calculator
