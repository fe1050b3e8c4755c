// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/strategy_presets.h"

#include "calculator/over_time.h"
#include "platform/exceptions.h"

#include <cmath>

namespace calculator {

namespace {

// The strikes are round prices within a quarter of the security price either
// side, as finely spaced as the chart's rows would be there: 5 apart at 100.
constexpr double kStrikeReach = 0.25;

// A calendar's later leg expires four weeks after the earlier one: the next
// monthly expiration, as most listed calendars are traded.
constexpr int kCalendarDays = 28;

// The round prices around S, ascending, and the index of the one nearest to S
// (the higher of two as near).
struct TStrikes {
    // Ascending round prices between 0.75 and 1.25 of the security price.
    std::vector<double> round;
    // The index in round of the strike nearest the security price. At() counts steps from it.
    std::size_t atm = 0;

    // The strike `steps` round prices above the one nearest S (below for a negative count).
    double At(int steps) const { return round.at(static_cast<std::size_t>(static_cast<long>(atm) + steps)); }
};

// OverTimePrices returns the prices with the security price at spotRow. After that row is removed,
// the list is reversed to ascending order.
TStrikes StrikesAround(double S)
{
    int spotRow = 0;
    bool spotIsRound = false;
    std::vector<double> prices = OverTimePrices((1 - kStrikeReach) * S, (1 + kStrikeReach) * S, S, spotRow,
                                                spotIsRound);
    // A security price that is not itself round is dropped, so only round prices can become
    // strikes.
    if (!spotIsRound)
        prices.erase(prices.begin() + spotRow);
    TStrikes strikes;
    strikes.round.assign(prices.rbegin(), prices.rend());
    // Fewer than five prices cannot leave two strikes on each side of the nearest one, and At(-2)
    // and At(2) need that.
    if (strikes.round.size() < 5)
        throw platform::Exception("Security price has no round strikes around it");
    // Because of <=, the later of two equally near prices wins, and in ascending order that is the
    // higher one. At 102.5, with 100 and 105 both 2.5 away, atm is at 105.
    for (std::size_t i = 1; i < strikes.round.size(); ++i)
        if (std::abs(strikes.round[i] - S) <= std::abs(strikes.round[strikes.atm] - S))
            strikes.atm = i;
    // Two strikes either side are always within reach; the checks keep it so.
    if (strikes.atm < 2 || strikes.atm + 2 >= strikes.round.size())
        throw platform::Exception("Security price has no round strikes around it");
    return strikes;
}

// Volatility stays 0, meaning the market's. The entry price stays 0 until PresetLegs prices the
// leg.
TStrategyLeg Option(TLegKind kind, bool isLong, double strike, QDate expiration, int quantity = 1)
{
    TStrategyLeg leg;
    leg.Kind = kind;
    leg.IsLong = isLong;
    leg.Quantity = quantity;
    leg.Strike = strike;
    leg.Expiration = expiration;
    return leg;
}

// 100 shares, one contract's worth, bought. That is enough to cover one sold call or to be
// protected by one bought put.
TStrategyLeg Shares()
{
    TStrategyLeg leg;
    leg.Kind = TLegKind::Stock;
    leg.Quantity = kContractSize;
    return leg;
}

// These name the IsLong argument so the preset table below reads as buys and sells.
constexpr bool kBuy = true;
constexpr bool kSell = false;

} // namespace

QString PresetName(TPreset preset)
{
    switch (preset) {
    case TPreset::LongCall:
        return QStringLiteral("Long call");
    case TPreset::LongPut:
        return QStringLiteral("Long put");
    case TPreset::CoveredCall:
        return QStringLiteral("Covered call");
    case TPreset::ProtectivePut:
        return QStringLiteral("Protective put");
    case TPreset::Collar:
        return QStringLiteral("Collar");
    case TPreset::BullCallSpread:
        return QStringLiteral("Bull call spread");
    case TPreset::BearPutSpread:
        return QStringLiteral("Bear put spread");
    case TPreset::BullPutSpread:
        return QStringLiteral("Bull put spread");
    case TPreset::BearCallSpread:
        return QStringLiteral("Bear call spread");
    case TPreset::LongStraddle:
        return QStringLiteral("Long straddle");
    case TPreset::ShortStraddle:
        return QStringLiteral("Short straddle");
    case TPreset::LongStrangle:
        return QStringLiteral("Long strangle");
    case TPreset::LongCallButterfly:
        return QStringLiteral("Long call butterfly");
    case TPreset::IronButterfly:
        return QStringLiteral("Iron butterfly");
    case TPreset::IronCondor:
        return QStringLiteral("Iron condor");
    case TPreset::CalendarCallSpread:
        return QStringLiteral("Calendar call spread");
    }
    // Reached only for a value outside the listed presets, which gets an empty name.
    return QString();
}

std::vector<TStrategyLeg> PresetLegs(TPreset preset, const TMarket &market, QDate expiration)
{
    // Written as !(… > 0) so that a NaN price is rejected along with 0 and negative prices.
    if (!(market.SecurityPrice > 0))
        throw platform::Exception("Security price must be above 0");
    // With strikes 5 apart around 100, At(-2) to At(2) are 90, 95, 100, 105 and 110. An iron
    // condor then buys the 90 put, sells the 95 put, sells the 105 call and buys the 110 call.
    const TStrikes k = StrikesAround(market.SecurityPrice);
    const QDate e = expiration;
    constexpr TLegKind call = TLegKind::Call;
    constexpr TLegKind put = TLegKind::Put;

    std::vector<TStrategyLeg> legs;
    switch (preset) {
    case TPreset::LongCall:
        legs = {Option(call, kBuy, k.At(0), e)};
        break;
    case TPreset::LongPut:
        legs = {Option(put, kBuy, k.At(0), e)};
        break;
    case TPreset::CoveredCall:
        legs = {Shares(), Option(call, kSell, k.At(1), e)};
        break;
    case TPreset::ProtectivePut:
        legs = {Shares(), Option(put, kBuy, k.At(-1), e)};
        break;
    case TPreset::Collar:
        legs = {Shares(), Option(put, kBuy, k.At(-1), e), Option(call, kSell, k.At(1), e)};
        break;
    case TPreset::BullCallSpread:
        legs = {Option(call, kBuy, k.At(0), e), Option(call, kSell, k.At(1), e)};
        break;
    case TPreset::BearPutSpread:
        legs = {Option(put, kSell, k.At(-1), e), Option(put, kBuy, k.At(0), e)};
        break;
    case TPreset::BullPutSpread:
        legs = {Option(put, kBuy, k.At(-1), e), Option(put, kSell, k.At(0), e)};
        break;
    case TPreset::BearCallSpread:
        legs = {Option(call, kSell, k.At(0), e), Option(call, kBuy, k.At(1), e)};
        break;
    case TPreset::LongStraddle:
        legs = {Option(put, kBuy, k.At(0), e), Option(call, kBuy, k.At(0), e)};
        break;
    case TPreset::ShortStraddle:
        legs = {Option(put, kSell, k.At(0), e), Option(call, kSell, k.At(0), e)};
        break;
    case TPreset::LongStrangle:
        legs = {Option(put, kBuy, k.At(-1), e), Option(call, kBuy, k.At(1), e)};
        break;
    case TPreset::LongCallButterfly:
        // The middle strike is sold twice, so the quantities run +1, -2, +1 and the wings balance
        // it.
        legs = {Option(call, kBuy, k.At(-1), e), Option(call, kSell, k.At(0), e, 2), Option(call, kBuy, k.At(1), e)};
        break;
    case TPreset::IronButterfly:
        legs = {Option(put, kBuy, k.At(-1), e), Option(put, kSell, k.At(0), e), Option(call, kSell, k.At(0), e),
                Option(call, kBuy, k.At(1), e)};
        break;
    case TPreset::IronCondor:
        legs = {Option(put, kBuy, k.At(-2), e), Option(put, kSell, k.At(-1), e), Option(call, kSell, k.At(1), e),
                Option(call, kBuy, k.At(2), e)};
        break;
    case TPreset::CalendarCallSpread:
        // Both legs have the same strike. The near one is sold and the later one is bought
        // kCalendarDays after e.
        legs = {Option(call, kSell, k.At(0), e), Option(call, kBuy, k.At(0), e.addDays(kCalendarDays))};
        break;
    }
    // Each leg enters at its model value on the calculation date at the security price, with no
    // volatility shift. A stock leg enters at the price itself.
    for (TStrategyLeg &leg : legs)
        leg.EntryPrice = LegValue(leg, market, market.CalculationDate, market.SecurityPrice);
    return legs;
}

} // namespace calculator
