// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/over_time_model.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "platform/stale_marks.h"

#include <QBrush>
#include <QFont>
#include <QLocale>

#include <cmath>
#include <utility>

namespace calculator {

namespace {

// The deepest shades, reached by the table's largest profit and loss: black
// text on them reads at about 5.9:1 and 5.3:1.
const QColor kDeepProfit(60, 165, 60);
const QColor kDeepLoss(230, 80, 80);

// Each channel moves linearly from 255 at share 0 to the deep shade's channel at share 1. For
// kDeepLoss at share 0.5, red is lround(255 + 0.5 * (230 - 255)) = lround(242.5) = 243 and green
// is lround(167.5) = 168.
QColor Blend(const QColor &deep, double share)
{
    const auto channel = [share](int to) { return static_cast<int>(std::lround(255 + share * (to - 255))); };
    return {channel(deep.red()), channel(deep.green()), channel(deep.blue())};
}

// Whole currency units; anything that rounds to nothing is "0", never "-0".
QString WholeUnits(double amount)
{
    // A small negative amount such as -0.4 rounds to -0.0, which compares equal to 0 and so is
    // replaced by a plain 0.0 before formatting.
    const double whole = std::nearbyint(amount);
    return QLocale().toString(whole == 0 ? 0.0 : whole, 'f', 0);
}

// To the cent, in the user's decimal separator and without thousands
// separators; anything that rounds to no cents is "0.00", never "-0.00".
QString Cents(double amount)
{
    // QString::number always writes '.' whatever the locale, so the dot is swapped for the user's
    // separator afterwards; this also keeps thousands separators out.
    QString figure = QString::number(std::abs(amount) < 0.005 ? 0.0 : amount, 'f', 2);
    return figure.replace(u'.', QLatin1Char(DecimalSeparator()));
}

// Only exactly 1 takes the singular: 1 gives "1 day left", while 0 and 2 give "0 days left" and "2
// days left".
QString DaysLeft(std::int32_t days)
{
    return days == 1 ? QStringLiteral("1 day left") : QStringLiteral("%1 days left").arg(days);
}

} // namespace

// The negated test also catches a NaN largest. A NaN or infinite amount, a zero amount, or a table
// with no positive largest all give white.
QColor OverTimeShade(double amount, double largest)
{
    if (!(largest > 0) || !std::isfinite(amount) || amount == 0)
        return Qt::white;
    // Amounts beyond `largest` are capped at the deepest shade: amount -50 with largest 200 gives
    // share 0.25, and -300 gives 1.
    const double share = std::min(std::abs(amount) / largest, 1.0);
    return Blend(amount > 0 ? kDeepProfit : kDeepLoss, share);
}

TOverTimeModel::TOverTimeModel(QObject *parent) : QAbstractTableModel(parent) {}

// Each leg is copied by value into pending_, so the model keeps none of the caller's pointers.
// While hidden, only stale_ is set; the next SetShown(true) does the build.
void TOverTimeModel::Update(const TOverTimeInputs &inputs, const std::vector<std::unique_ptr<TPayoffLeg>> &legs,
                            QDate calculationDate)
{
    // Held apart from the table's own inputs until computed, so that a hidden
    // table goes on answering for the line it was computed from.
    pending_.call = inputs.call;
    pending_.S = inputs.S;
    pending_.K = inputs.K;
    pending_.P = inputs.P;
    pending_.priced = inputs.priced;
    pending_.life = inputs.life;
    pending_.xMin = inputs.xMin;
    pending_.xMax = inputs.xMax;
    // After a Rebuild, pending_ holds the inputs swapped out of inputs_, so its old legs must be
    // emptied before the new ones are appended.
    pending_.legs.clear();
    for (const auto &leg : legs)
        pending_.legs.push_back(*leg);
    pendingDate_ = calculationDate;
    if (shown_)
        Rebuild();
    else
        stale_ = true;
}

// Hiding keeps the last table. Showing rebuilds only when an Update arrived while hidden.
void TOverTimeModel::SetShown(bool shown)
{
    shown_ = shown;
    if (shown_ && stale_)
        Rebuild();
}

// No header signal is emitted here, so the new format appears when the view next asks for the
// headers.
void TOverTimeModel::SetDateFormat(const QString &format)
{
    dateFormat_ = format;
}

// Only a bold copy of the font is kept. No signal is emitted, so bold text changes on the view's
// next repaint.
void TOverTimeModel::SetFont(const QFont &font)
{
    bold_ = font;
    bold_.setBold(true);
}

// BuildOverTime fills scratch_, which is then swapped with table_, and pending_ is swapped with
// inputs_. Views get a full reset when the row or column count changes, and otherwise only change
// signals.
void TOverTimeModel::Rebuild()
{
    stale_ = false;
    BuildOverTime(pending_, scratch_);
    // Where only the numbers change the view keeps its layout.
    const bool sameShape =
        built_ && scratch_.prices.size() == table_.prices.size() && scratch_.days.size() == table_.days.size();
    // The reset must begin while table_ still holds the old table, because Qt requires the model
    // to answer for its old shape until beginResetModel.
    if (!sameShape)
        beginResetModel();
    // Headers that stay as they were are not repainted.
    const bool samePrices = sameShape && scratch_.prices == table_.prices && scratch_.spotRow == table_.spotRow;
    const bool sameDates = sameShape && scratch_.days == table_.days && pendingDate_ == calculationDate_;
    // After the swap, scratch_ holds the previous table, ready to be filled by the next build.
    std::swap(table_, scratch_);
    std::swap(inputs_, pending_);
    calculationDate_ = pendingDate_;
    built_ = true;
    if (!sameShape) {
        endResetModel();
    } else {
        // These counts already come from the new table, because built_ is set and the swap is
        // done.
        const int rows = rowCount(), columns = columnCount();
        if (!samePrices)
            emit headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (!sameDates)
            emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
        // No role list is given, so every role of every cell is re-read, shades included.
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    }
    emit Rebuilt();
}

// The days entries are offsets from the calculation date. at() throws std::out_of_range for a
// column the table lacks.
QDate TOverTimeModel::DateOf(int column) const
{
    return calculationDate_.addDays(table_.days.at(column));
}

QString TOverTimeModel::DateText(int column) const
{
    return QLocale().toString(DateOf(column), dateFormat_);
}

// Before the first build, the caption explains what will appear. Afterwards it names the option
// kind and price from the inputs the table was computed from, not the pending ones.
QString TOverTimeModel::Caption() const
{
    if (!built_)
        return QStringLiteral("The profit or loss of one bought option (100 shares) if sold before expiration, "
                              "by security price and date, shows here once the chart shows its line.");
    return QStringLiteral("Profit or loss of one bought %1 (100 shares) bought at %2, if sold at these prices on "
                          "these dates")
        .arg(inputs_.call ? QStringLiteral("call") : QStringLiteral("put"), NumberText(inputs_.P));
}

// The first row begins with a tab, so the corner above the price column stays empty. For prices
// 110 and 100 over two dates, this gives 3 lines of 3 tab-separated fields.
QString TOverTimeModel::CopyText() const
{
    if (!built_)
        return {};
    QString text;
    for (int column = 0; column < columnCount(); ++column)
        text += u'\t' + DateOf(column).toString(Qt::ISODate);
    text += u'\n';
    for (int row = 0; row < rowCount(); ++row) {
        text += NumberText(table_.prices[row]);
        for (int column = 0; column < columnCount(); ++column) {
            text += u'\t';
            // Amounts are stored row by row, with one entry per date in each price's row.
            const double amount = table_.amounts[row * table_.days.size() + column];
            if (!std::isnan(amount))
                text += Cents(amount);
        }
        text += u'\n';
    }
    return text;
}

int TOverTimeModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so any valid parent has no children. Before the first build there are no
    // rows at all.
    return parent.isValid() || !built_ ? 0 : static_cast<int>(table_.prices.size());
}

int TOverTimeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !built_ ? 0 : static_cast<int>(table_.days.size());
}

QVariant TOverTimeModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes get an empty QVariant rather than reading past the amounts.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // The shades would tell amounts the inputs no longer give, and grey text
    // would not read on them.
    if (!staleReason_.isEmpty()) {
        switch (role) {
        case Qt::ForegroundRole:
            return QBrush(platform::TStaleMarks::kGrey);
        case Qt::BackgroundRole:
            return QBrush(Qt::white);
        case Qt::ToolTipRole:
            // The stale reason comes first and the cell's usual tooltip second, on its own line.
            return staleReason_ + u'\n' + CellData(index.row(), index.column(), role).toString();
        default:
            break;
        }
    }
    return CellData(index.row(), index.column(), role);
}

// Setting the same reason again emits nothing. Any change, including clearing the reason, repaints
// only the three roles the stale state alters.
void TOverTimeModel::SetStale(const QString &reason)
{
    if (reason == staleReason_)
        return;
    staleReason_ = reason;
    // An empty table has no valid corner index to name, so no signal is sent.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

QVariant TOverTimeModel::CellData(int row, int column, int role) const
{
    // NaN marks a cell that could not be computed; it shows no text and no UserRole value.
    const double amount = table_.amounts[row * table_.days.size() + column];
    const bool empty = std::isnan(amount);
    switch (role) {
    case Qt::DisplayRole:
        return empty ? QString() : WholeUnits(amount);
    case Qt::UserRole:
        return empty ? QVariant() : QVariant(amount);
    case Qt::ToolTipRole: {
        const QString where =
            QStringLiteral(" if sold on %1 at %2").arg(DateText(column), NumberText(table_.prices[row]));
        if (empty)
            return QStringLiteral("Not computable") + where;
        return QStringLiteral("Profit/loss %1").arg(Cents(amount)) + where;
    }
    case Qt::BackgroundRole:
        // An empty cell is shaded as 0, which OverTimeShade turns into white.
        return QBrush(OverTimeShade(empty ? 0.0 : amount, table_.largest));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        return row == table_.spotRow ? QVariant(bold_) : QVariant();
    default:
        return {};
    }
}

QVariant TOverTimeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Negative sections have no header. Sections past the last row or column get an empty QVariant
    // too.
    if (section < 0)
        return {};
    if (orientation == Qt::Vertical)
        return section < rowCount() ? RowHeader(section, role) : QVariant();
    return section < columnCount() ? ColumnHeader(section, role) : QVariant();
}

QVariant TOverTimeModel::RowHeader(int row, int role) const
{
    const bool spot = row == table_.spotRow;
    switch (role) {
    case Qt::DisplayRole:
        return NumberText(table_.prices[row]);
    case Qt::UserRole:
        return table_.prices[row];
    case Qt::ToolTipRole:
        return spot ? QStringLiteral("The security price now") : QStringLiteral("Security price");
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        return spot ? QVariant(bold_) : QVariant();
    default:
        return {};
    }
}

QVariant TOverTimeModel::ColumnHeader(int column, int role) const
{
    // Days left counts from the column's offset to the life: with life 30 and an offset of 29, the
    // tooltip says "1 day left".
    const std::int32_t left = inputs_.life - table_.days[column];
    switch (role) {
    case Qt::DisplayRole:
        return DateText(column);
    case Qt::UserRole:
        return DateOf(column);
    case Qt::ToolTipRole:
        // The first column is always labelled as the calculation date, even when the life is 0 and
        // it also falls on expiration.
        if (column == 0)
            return QStringLiteral("Calculation date: ") + DaysLeft(left);
        if (left == 0)
            return QStringLiteral("Expiration date: 0 days left");
        return DaysLeft(left);
    case Qt::FontRole:
        return column == 0 ? QVariant(bold_) : QVariant();
    default:
        return {};
    }
}

} // namespace calculator
