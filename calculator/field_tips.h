// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

namespace calculator {

// The unit and meaning of an input or result in plain words, for its tooltip,
// by the control's object name ("EditLife", "EditTheta", ...); empty for a
// control that has none. These are the fields' normal tooltips: a tooltip
// that stands in for one for a while (the solved volatility's) gives way to
// it again.
QString FieldTip(const QString &objectName);

} // namespace calculator
