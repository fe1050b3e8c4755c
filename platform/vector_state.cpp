// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "vector_state.h"

namespace platform {

void ClearUpperVectorState()
{
    static const bool hasUpperHalves = __builtin_cpu_supports("avx");
    if (hasUpperHalves)
        asm volatile("vzeroupper" ::: "memory");
}

} // namespace platform
