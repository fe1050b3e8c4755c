// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/amount_table_model.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "platform/stale_marks.h"

#include <QBrush>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

namespace calculator {

namespace {

// The deepest shades, reached by the largest profit and the largest loss:
// black text on them reads at about 5.9:1 and 5.3:1.
const QColor kDeepProfit(60, 165, 60);
const QColor kDeepLoss(230, 80, 80);
// The share of the deepest shade that the smallest amount still gets.
constexpr double kFaintest = 0.2;

// Mixes each channel from white toward `deep` in proportion to `share`, rounded to the nearest
// integer: share 0 gives white, share 1 gives `deep`. For example, kDeepLoss's red at the faintest
// share is 255 + 0.2 × (230 − 255) = 250.
QColor Blend(const QColor &deep, double share)
{
    const auto channel = [share](int to) { return static_cast<int>(std::lround(255 + share * (to - 255))); };
    return {channel(deep.red()), channel(deep.green()), channel(deep.blue())};
}

} // namespace

// Not-a-number gives empty text. Any other amount is rounded to a whole number in the current
// rounding mode, which by default sends halves to the even neighbour.
QString WholeUnitsText(double amount)
{
    if (std::isnan(amount))
        return {};
    const double whole = std::nearbyint(amount);
    // Below 10^15 the window writes a whole number as its bare digits; the
    // integer's digits are the same and much quicker to form for every cell.
    if (std::abs(whole) < 1e15)
        return QString::number(static_cast<qint64>(whole));
    return NumberText(whole);
}

// Amounts under half a cent either way are written as zero, so −0.004 shows as "0.00" and not
// "-0.00". QString::number always writes '.', which is then swapped for the window's decimal
// separator.
QString CentsText(double amount)
{
    QString figure = QString::number(std::abs(amount) < 0.005 ? 0.0 : amount, 'f', 2);
    return figure.replace(u'.', QLatin1Char(DecimalSeparator()));
}

// A profit is scaled by the largest profit and a loss by the largest loss. Zero, non-finite
// amounts, and a largest of zero or NaN stay white. For example, a profit of 50 against a largest
// of 200 gives share 0.25 and a blend of 0.2 + 0.8 × 0.25 = 0.4.
QColor AmountShade(double amount, double largestProfit, double largestLoss)
{
    const double largest = amount > 0 ? largestProfit : largestLoss;
    if (!std::isfinite(amount) || amount == 0 || !(largest > 0))
        return Qt::white;
    const double share = std::min(std::abs(amount) / largest, 1.0);
    return Blend(amount > 0 ? kDeepProfit : kDeepLoss, kFaintest + (1 - kFaintest) * share);
}

TAmountTableModel::TAmountTableModel(QObject *parent)
    : QAbstractTableModel(parent), staleForeground_(QBrush(platform::TStaleMarks::kGrey))
{
}

void TAmountTableModel::SetDateFormat(const QString &format)
{
    dateFormat_ = format;
}

// The bold font is also kept as a QVariant, so data() and headerData() hand back the stored
// variant on each call instead of building one.
void TAmountTableModel::SetFont(const QFont &font)
{
    bold_ = font;
    bold_.setBold(true);
    boldVariant_ = bold_;
}

QString TAmountTableModel::DateText(QDate date) const
{
    return QLocale().toString(date, dateFormat_);
}

// The inputs are swapped in, not copied, so after the call the caller's vectors hold the previous
// table. Every cell's text, shade and brush are formed here once, and data() only reads them back.
void TAmountTableModel::SetTable(std::vector<double> &prices, std::vector<QDate> &dates, std::vector<double> &amounts,
                                 int boldRow, int boldColumn)
{
    // Where only the amounts change the view keeps its layout, and headers
    // that stay as they were are not repainted.
    const bool sameShape = built_ && prices.size() == prices_.size() && dates.size() == dates_.size();
    // The bold row is compared too, because a change in it alters the row headers' font.
    const bool samePrices = sameShape && prices == prices_ && boldRow == boldRow_;
    const bool sameDates = sameShape && dates == dates_ && boldColumn == boldColumn_;
    if (!sameShape)
        beginResetModel();
    std::swap(prices_, prices);
    std::swap(dates_, dates);
    std::swap(amounts_, amounts);
    boldRow_ = boldRow;
    boldColumn_ = boldColumn;
    built_ = true;

    // NaN amounts fail both comparisons, so they never set either largest value. With no profits,
    // largestProfit stays 0 and every profit is drawn white.
    double largestProfit = 0;
    double largestLoss = 0;
    for (const double amount : amounts_) {
        if (amount > 0)
            largestProfit = std::max(largestProfit, amount);
        else if (amount < 0)
            largestLoss = std::max(largestLoss, -amount);
    }
    const std::size_t cells = amounts_.size();
    texts_.resize(cells);
    shades_.resize(cells);
    displays_.resize(cells);
    backgrounds_.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        texts_[i] = WholeUnitsText(amounts_[i]);
        shades_[i] = AmountShade(amounts_[i], largestProfit, largestLoss);
        displays_[i] = texts_[i];
        backgrounds_[i] = QBrush(shades_[i]);
    }
    // Header texts are formed again only when their values or their bold section changed, which
    // saves the locale formatting on each rebuild.
    if (!samePrices) {
        rowTexts_.resize(prices_.size());
        for (std::size_t row = 0; row < prices_.size(); ++row)
            rowTexts_[row] = NumberText(prices_[row]);
    }
    if (!sameDates) {
        columnTexts_.resize(dates_.size());
        for (std::size_t column = 0; column < dates_.size(); ++column)
            columnTexts_[column] = DateText(dates_[column]);
    }

    // A change of shape resets the whole model. Otherwise only the headers that changed and all
    // cells are announced, so the view keeps its layout and scroll position.
    if (!sameShape) {
        endResetModel();
    } else {
        const int rows = rowCount(), columns = columnCount();
        if (!samePrices)
            emit headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (!sameDates)
            emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    }
    // Emitted on every call, whether or not anything changed.
    emit Rebuilt();
}

// Gives tab-separated text: a heading row of ISO dates, whatever date format is set, then one row
// per price. Amounts are in cents, and uncomputable cells are left empty.
QString TAmountTableModel::CopyText() const
{
    if (!built_)
        return {};
    QString text = QStringLiteral("Security price \\ Date");
    for (const QDate &date : dates_)
        text += u'\t' + date.toString(Qt::ISODate);
    text += u'\n';
    for (int row = 0; row < rowCount(); ++row) {
        text += NumberText(prices_[row]);
        for (int column = 0; column < columnCount(); ++column) {
            text += u'\t';
            const double amount = AmountAt(row, column);
            if (!std::isnan(amount))
                text += CentsText(amount);
        }
        text += u'\n';
    }
    return text;
}

int TAmountTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows. Before the first SetTable it has none
    // either.
    return parent.isValid() || !built_ ? 0 : static_cast<int>(prices_.size());
}

int TAmountTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !built_ ? 0 : static_cast<int>(dates_.size());
}

QString TAmountTableModel::CellToolTip(int row, int column) const
{
    const double amount = AmountAt(row, column);
    // Formed when asked, in the locale of the moment.
    const QString where =
        QStringLiteral(" if sold on %1 at %2").arg(DateText(DateOf(column)), NumberText(PriceOf(row)));
    if (std::isnan(amount))
        return QStringLiteral("Not computable") + where;
    return QStringLiteral("Profit/loss %1").arg(CentsText(amount)) + where;
}

// Setting the same reason again does nothing. A change re-announces only the three roles that
// staleness alters, not the texts.
void TAmountTableModel::SetStale(const QString &reason)
{
    if (reason == staleReason_)
        return;
    staleReason_ = reason;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

QVariant TAmountTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes beyond the built table, including every index before the first SetTable, get an
    // empty variant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displays_[Cell(row, column)];
    // Gives the raw amount for sorting or copying. An uncomputable cell gives a null variant
    // rather than NaN.
    case Qt::UserRole: {
        const double amount = AmountAt(row, column);
        return std::isnan(amount) ? QVariant() : QVariant(amount);
    }
    // While stale, the reason comes first and the usual tooltip follows it on the next line. The
    // background and text colour switch to the stale marks.
    case Qt::ToolTipRole:
        return staleReason_.isEmpty() ? CellToolTip(row, column) : staleReason_ + u'\n' + CellToolTip(row, column);
    case Qt::BackgroundRole:
        return staleReason_.isEmpty() ? backgrounds_[Cell(row, column)] : staleBackground_;
    case Qt::ForegroundRole:
        return staleReason_.isEmpty() ? foreground_ : staleForeground_;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        // Only the bold row's cells are bold; the bold column is marked in its header alone.
        return row == boldRow_ ? boldVariant_ : QVariant();
    default:
        return {};
    }
}

QVariant TAmountTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Vertical) {
        if (section >= rowCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return rowTexts_[section];
        case Qt::UserRole:
            return prices_[section];
        case Qt::ToolTipRole:
            return RowToolTip(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            return section == boldRow_ ? boldVariant_ : QVariant();
        default:
            return {};
        }
    }
    // Horizontal sections are the dates. Unlike the price headers, they give no alignment role.
    if (section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return columnTexts_[section];
    case Qt::UserRole:
        return dates_[section];
    case Qt::ToolTipRole:
        return ColumnToolTip(section);
    case Qt::FontRole:
        return section == boldColumn_ ? boldVariant_ : QVariant();
    default:
        return {};
    }
}

} // namespace calculator
