// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "checked_math.h"

#include "fp_faults.h"

#include <iostream>
#include <limits>
#include <utility>

namespace platform {

namespace {

// Built on first use as a function-local static; the one reporter is shared by every thread.
MathErrorReporter &Reporter()
{
    static MathErrorReporter reporter;
    return reporter;
}

// Per thread, so quieting the reports on one thread leaves the others reporting.
thread_local bool tQuiet = false;

void Report(const char *function, const char *kind)
{
    // A trapping program would have stopped at an earlier fault, before this report.
    RaisePendingFault();
    if (tQuiet)
        return;
    // For example Report("log", "SING") makes the message "log: SING error".
    const std::string message = std::string(function) + ": " + kind + " error";
    // An empty std::function tests false, so a reporter never set, or reset to an empty one, falls
    // back to standard error.
    if (const MathErrorReporter &reporter = Reporter())
        reporter(message);
    else
        std::cerr << message << '\n';
}

} // namespace

void SetMathErrorReporter(MathErrorReporter reporter)
{
    Reporter() = std::move(reporter);
}

// Only the outermost live instance on this thread finds the flag clear and so owns it; nested
// instances leave the flag set when they end.
TQuietReports::TQuietReports() : outer_(!tQuiet)
{
    tQuiet = true;
}

TQuietReports::~TQuietReports()
{
    if (outer_)
        tQuiet = false;
}

namespace detail {

double ReportLog(double x)
{
    // NaN is the only value unequal to itself; it is passed back out unreported, since Log sends
    // here every x not above zero.
    if (x != x)
        return x;
    if (x == 0.0) {
        Report("log", "SING");
        return -std::numeric_limits<double>::infinity();
    }
    Report("log", "DOMAIN");
    return std::numeric_limits<double>::quiet_NaN();
}

double ReportExp()
{
    Report("exp", "OVERFLOW");
    return std::numeric_limits<double>::infinity();
}

double ReportSqrt()
{
    Report("sqrt", "DOMAIN");
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace detail

} // namespace platform
