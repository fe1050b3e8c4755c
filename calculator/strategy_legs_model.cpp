// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy_legs_model.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/strategy_state.h"
#include "platform/exceptions.h"

#include <QLocale>

#include <algorithm>

namespace calculator {

namespace {

// Indexed by Column, so the entries must stay in the enum's order, one per column. setData also
// uses these names to describe an edit, and headerData uses them as the header text.
const char *const kColumnNames[] = {"Side", "Quantity", "Type", "Strike", "Expiration", "Volatility %",
                                     "Entry price"};

// Same order as kColumnNames. data and headerData both return these tips as tooltips.
const char *const kColumnTips[] = {
    "Buy or Sell: a sold leg counts against the position",
    "Whole contracts of 100 shares; whole shares for stock",
    "Call, Put or Stock",
    "Strike price in currency; not used for stock",
    "The day the option expires; not used for stock",
    "Volatility in % a year; empty takes the market's",
    "Price per share paid (bought) or received (sold)",
};

bool IsStock(const TStrategyLeg &leg)
{
    return leg.Kind == TLegKind::Stock;
}

// Up to four decimals, as the first page writes its price and Greeks.
QString Figure(double x)
{
    // If rounding raises platform::Exception, the unrounded number is written instead, so a cell
    // is never left without text.
    try {
        return NumberText(RoundedForDisplay(x, 4));
    } catch (const platform::Exception &) {
        return NumberText(x);
    }
}

} // namespace

TLegsModel::TLegsModel(QObject *parent) : QAbstractTableModel(parent) {}

QStringList TLegsModel::SideNames()
{
    return {QStringLiteral("Buy"), QStringLiteral("Sell")};
}

QStringList TLegsModel::KindNames()
{
    return {QStringLiteral("Call"), QStringLiteral("Put"), QStringLiteral("Stock")};
}

// When the row count changes, the model is reset so views rebuild their rows. When it stays the
// same, the rows are kept and every cell is reported changed, so a view's selection survives an
// undo or redo.
void TLegsModel::SetLegs(const std::vector<TStrategyLeg> &legs)
{
    if (legs.size() != legs_.size()) {
        beginResetModel();
        legs_ = legs;
        endResetModel();
        return;
    }
    legs_ = legs;
    // With no rows, index(rowCount() - 1, …) would be invalid, so nothing is signalled.
    if (!legs_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int TLegsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and an item never has children.
    return parent.isValid() ? 0 : static_cast<int>(legs_.size());
}

int TLegsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TLegsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TStrategyLeg &leg = legs_[index.row()];
    // A stock leg's strike, expiration and volatility are unused. They display blank, are read
    // aloud as "not used for stock", and flags() makes them read-only. EditRole still returns
    // their stored values.
    const bool unused = IsStock(leg) && (index.column() == kStrike || index.column() == kExpiration ||
                                         index.column() == kVolatility);
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case kSide:
            // 0 is Buy and 1 is Sell, the positions in SideNames().
            return leg.IsLong ? 0 : 1;
        case kQuantity:
            return leg.Quantity;
        case kType:
            // The enum's underlying value, which matches KindNames(): Call 0, Put 1, Stock 2.
            return static_cast<int>(leg.Kind);
        case kStrike:
            return leg.Strike;
        case kExpiration:
            return leg.Expiration;
        case kVolatility:
            // The stored fraction, while the display shows a percentage: 0.25 edits as 0.25 and
            // displays as 25.
            return leg.Volatility;
        case kEntryPrice:
            return leg.EntryPrice;
        default:
            return {};
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (unused)
            return role == Qt::DisplayRole ? QString() : QStringLiteral("not used for stock");
        switch (index.column()) {
        case kSide:
            return SideNames().value(leg.IsLong ? 0 : 1);
        case kQuantity:
            return QString::number(leg.Quantity);
        case kType:
            return KindNames().value(static_cast<int>(leg.Kind));
        case kStrike:
            return Figure(leg.Strike);
        case kExpiration:
            return QLocale().toString(leg.Expiration, QLocale::ShortFormat);
        case kVolatility:
            // 0 stands for the market's volatility, so the cell is blank rather than showing 0.
            if (leg.Volatility == 0)
                return role == Qt::DisplayRole ? QString() : QStringLiteral("market's");
            return Figure(leg.Volatility * 100);
        case kEntryPrice:
            return Figure(leg.EntryPrice);
        default:
            return {};
        }
    }
    // The Side and Type columns hold words and align left. Numbers and dates align right.
    if (role == Qt::TextAlignmentRole)
        return index.column() == kSide || index.column() == kType
                   ? QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole)
        return QString::fromLatin1(kColumnTips[index.column()]);
    return {};
}

bool TLegsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without an edit handler the table is read-only in effect: every edit is refused.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() || !edit_)
        return false;
    // The edit goes into a copy. legs_ changes only when the handler passes the new legs back
    // through SetLegs.
    std::vector<TStrategyLeg> legs = legs_;
    TStrategyLeg &leg = legs[index.row()];
    switch (index.column()) {
    case kSide:
        // Only index 0 means Buy. Any other int makes the leg sold.
        leg.IsLong = value.toInt() == 0;
        break;
    case kQuantity:
        leg.Quantity = value.toInt();
        break;
    case kType:
        // Out-of-range indices are clamped: -1 becomes Call and 5 becomes Stock.
        leg.Kind = static_cast<TLegKind>(std::clamp(value.toInt(), 0, 2));
        break;
    case kStrike:
        leg.Strike = value.toDouble();
        break;
    case kExpiration:
        leg.Expiration = value.toDate();
        break;
    case kVolatility:
        leg.Volatility = value.toDouble();
        break;
    case kEntryPrice:
        leg.EntryPrice = value.toDouble();
        break;
    default:
        return false;
    }
    // An edit that leaves the legs as they were is accepted but not handed on, so the handler
    // never gets an empty undo step.
    if (legs == legs_)
        return true;
    // The description names the column and the one-based row. Setting the strike in row index 1
    // gives "Strike of leg 2".
    const QString what = QStringLiteral("%1 of leg %2")
                             .arg(QString::fromLatin1(kColumnNames[index.column()]))
                             .arg(index.row() + 1);
    edit_(std::move(legs), what);
    return true;
}

Qt::ItemFlags TLegsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same rule as in data(): a stock leg's unused cells lose ItemIsEditable.
    const TStrategyLeg &leg = legs_[index.row()];
    const bool unused = IsStock(leg) && (index.column() == kStrike || index.column() == kExpiration ||
                                         index.column() == kVolatility);
    if (!unused)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TLegsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= kColumnCount)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(kColumnNames[section]);
        if (role == Qt::ToolTipRole)
            return QString::fromLatin1(kColumnTips[section]);
        return {};
    }
    // Rows are headed "Leg 1", "Leg 2", and so on, counting from one.
    if (role == Qt::DisplayRole && section < rowCount())
        return QStringLiteral("Leg %1").arg(section + 1);
    return {};
}

} // namespace calculator
