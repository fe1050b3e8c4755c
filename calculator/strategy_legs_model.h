// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace calculator {

// The strategy window's legs for its table: one row a leg. The display texts
// are the window's number writing; Qt::EditRole gives and takes the values in
// the window's units: the side and the type as their index in SideNames() and
// KindNames(), the quantity an int, the strike and the entry price a double,
// the expiration a QDate, the volatility a double, a fraction a year (0:
// the market's).
//
// An edit does not change the legs here: it hands the legs it would give to
// the edit handler (the window's undo stack), which sets them with SetLegs.
class TLegsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kSide, kQuantity, kType, kStrike, kExpiration, kVolatility, kEntryPrice, kColumnCount };

    using EditHandler = std::function<void(std::vector<TStrategyLeg> legs, const QString &what)>;

    explicit TLegsModel(QObject *parent = nullptr);

    void SetEditHandler(EditHandler handler) { edit_ = std::move(handler); }

    const std::vector<TStrategyLeg> &Legs() const { return legs_; }
    void SetLegs(const std::vector<TStrategyLeg> &legs);

    static QStringList SideNames();
    static QStringList KindNames();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TStrategyLeg> legs_;
    EditHandler edit_;
};

} // namespace calculator
