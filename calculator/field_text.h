// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/conversions.h"
#include "platform/fp_faults.h"
#include "platform/handler_guard.h"

#include <QLineEdit>
#include <QString>

#include <cmath>
#include <string>

// The fields' texts as the conversions see them (UTF-8), both ways.
namespace calculator {

inline std::string TextOf(const QLineEdit *field)
{
    return field->text().toStdString();
}

// setText runs the field's change handler before it returns; an error that
// handler parked must stop the writer too.
inline void WriteText(QLineEdit *field, const std::string &text)
{
    field->setText(QString::fromStdString(text));
    platform::RethrowPending();
}

// A field as a pricing parameter: the typed number, or the typed number times
// one of the unit factors, formed at extended precision and stored as a double.
inline double ParameterOf(const QLineEdit *field, long double factor = 1.0L)
{
    return ScaledParameter(ParseReal(TextOf(field)), factor);
}

// The positivity tests that gate the modes and the chart: each converts its
// field afresh, so a field that is not a number raises its conversion error.
inline bool PositiveReal(const QLineEdit *field)
{
    return ParseReal(TextOf(field)) > 0;
}

inline bool PositiveWhole(const QLineEdit *field)
{
    return ParseWhole(TextOf(field)) > 0;
}

// A number as the window writes its own.
inline QString NumberText(double x)
{
    return QString::fromStdString(FormatReal(x));
}

// x rounded to at most `decimals` places for showing beside the fields. From
// 10^(15 - decimals) on, FormatReal's 15 digits hold no more places than that,
// and the rounding would run out of range.
inline double RoundedForDisplay(double x, int decimals)
{
    return std::abs(x) < std::pow(10.0, 15 - decimals) ? RoundToDigit(x, -decimals) : x;
}

} // namespace calculator
