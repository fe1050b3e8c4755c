// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"
#include "platform/exceptions.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class QByteArray;

// A position saved to a file and opened again: the market, the legs and a
// free-text note, as JSON. The window, the command line and the tests share
// these functions, so a file's fault reads the same everywhere.
//
// The format, version 1:
// - an object with the members "format" ("varigon-strategy"), "version" (1),
//   "market", "legs" and "note", every one required and no other;
// - "market": "securityPrice", "rate", "volatility", "dividend" (numbers; rate
//   and volatility fractions a year), "dividendDate" (a date, or null for no
//   dividend) and "calculationDate" (a date);
// - each leg: "side" ("buy" or "sell"), "quantity" (a whole number; 2 and 2.0
//   alike), "type" ("call", "put" or "stock"), "strike" (a number),
//   "expiration" (a date), "volatility" (a number, or null for the market's)
//   and "entryPrice" (a number, per share); a stock leg's strike and
//   expiration are written as null and ignored when read;
// - dates are ISO 8601 (2026-12-14), numbers JSON numbers, whatever the locale.
// A new member comes with a new version: an unknown one is an error.
namespace calculator {

struct TPosition {
    TMarket Market;
    std::vector<TStrategyLeg> Legs;
    QString Note;
};

// The legs a file may hold, and so the window.
inline constexpr int kMaxPositionLegs = 100;
// A larger file is refused before it is read.
inline constexpr qint64 kMaxPositionFileBytes = 1 << 20;
// The suffix of a position file's name, without the dot.
inline constexpr char kPositionFileSuffix[] = "varigon";

// A position that cannot be read, written, opened or saved; what() is the
// message for the user (UTF-8).
class EPositionFile : public platform::Exception {
public:
    using Exception::Exception;
};

// The file's bytes; raises EPositionFile naming the value that cannot be
// written (one that could not be read back: a negative price, a leg
// volatility below 0, an option without an expiration, more than
// kMaxPositionLegs legs).
QByteArray WritePosition(const TPosition &position);

// Reads the bytes strictly and all at once; raises EPositionFile with what is
// wrong, and "leg N", counted from 1, and the field where there is one.
TPosition ReadPosition(const QByteArray &bytes);

// Opens and reads the file at `path`; raises EPositionFile with the message
// the user sees, naming the file and what is wrong.
TPosition OpenPositionFile(const QString &path);

// Saves through a temporary file that replaces the old one only once it is
// whole; raises EPositionFile with the message the user sees, naming the file
// and why, and leaves any old file untouched.
void SavePositionFile(const QString &path, const TPosition &position);

} // namespace calculator
