// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"

#include <QByteArray>

#include <iosfwd>

class QString;

namespace calculator {

// Exit statuses of `varigon --summary FILE`, as the manual page gives them
// (1 is a command line that cannot be followed).
inline constexpr int kSummaryPrinted = 0;
inline constexpr int kSummaryUnreadable = 2;
inline constexpr int kSummaryRefused = 3;

// The summary as a JSON object, its members named and ordered as the fields
// of TStrategySummary, unlimited as null, numbers at full precision whatever
// the locale.
QByteArray SummaryJson(const TStrategySummary &summary);

// Reads the position file at `path` and writes its summary (at its own
// calculation date, no volatility shift) to `out`; or the reader's message,
// as the window shows it, or the model's, to `err`. Returns the exit status.
int PrintPositionSummary(const QString &path, std::ostream &out, std::ostream &err);

} // namespace calculator
