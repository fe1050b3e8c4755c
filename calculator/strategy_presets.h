// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"

#include <QString>

#include <vector>

namespace calculator {

// The named strategies a position can start from, in the order the window lists them.
enum class TPreset {
    LongCall,
    LongPut,
    CoveredCall,
    ProtectivePut,
    Collar,
    BullCallSpread,
    BearPutSpread,
    BullPutSpread,
    BearCallSpread,
    LongStraddle,
    ShortStraddle,
    LongStrangle,
    LongCallButterfly,
    IronButterfly,
    IronCondor,
    CalendarCallSpread,
};

inline constexpr int kPresetCount = static_cast<int>(TPreset::CalendarCallSpread) + 1;

// The name the window lists, for example "Bull call spread".
QString PresetName(TPreset preset);

// The preset's legs around the market's security price, at round strikes (the
// chart's step rule for round prices), expiring on `expiration` (a calendar's
// later leg some weeks after it), each entry price the leg's value at the
// market inputs on the calculation date. Raises platform::Exception where a
// leg cannot be valued.
std::vector<TStrategyLeg> PresetLegs(TPreset preset, const TMarket &market, QDate expiration);

} // namespace calculator
