// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/position_file.h"
#include "calculator/strategy_state.h"

#include <QString>

// Between a position as a file holds it and the strategy window's state,
// whose market fields are texts in the window's units (% a year for the rate
// and the volatility).
namespace calculator {

// The shortest decimal text that reads back as `value` (the window's decimal
// separator, an exponent only far from 1), with the point moved `shift`
// places to the right: DecimalText(0.07, 2) is "7". The digits are moved, not
// the number multiplied, so no rounding enters.
QString DecimalText(double value, int shift = 0);

// The state a position opens as.
TStrategyState StateOf(const TPosition &position);

// A position as it was opened: the texts the window was given and the file's numbers.
struct TOpenedMarket {
    TStrategyState State;
    TMarket Market;
};

// The position to save. The market comes from the state's texts, except
// that a field whose text is still the one `opened` gave it keeps the
// opened file's number: a number made a text in % and read back may differ
// in its last bit, and what was opened and not touched saves as the same
// bytes. Raises the conversion's error, naming the field, for a text that is
// not a number.
TPosition PositionOf(const TStrategyState &state, const QString &note, const TOpenedMarket *opened = nullptr);

} // namespace calculator
