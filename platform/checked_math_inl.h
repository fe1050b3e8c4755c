// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <cmath>

namespace platform {

inline double Log(double x)
{
    // Also false for NaN, which therefore goes to ReportLog and comes back unreported.
    if (x > 0.0) [[likely]]
        return std::log(x);
    return detail::ReportLog(x);
}

inline double Exp(double x)
{
    if (x < detail::kExpOverflow) [[likely]] {
        // Here the result would be denormal, so it is 0 with no report; Exp(-800) gives 0.
        if (x < detail::kExpFlush) [[unlikely]]
            return 0.0;
        return std::exp(x);
    }
    // NaN fails both comparisons above and lands here; it is returned without a report.
    if (x != x)
        return x;
    return detail::ReportExp();
}

inline double Sqrt(double x)
{
    if (x >= 0.0) [[likely]]
        return std::sqrt(x);
    if (x != x)
        return x;
    return detail::ReportSqrt();
}

} // namespace platform
