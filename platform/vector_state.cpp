// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "vector_state.h"

#include <immintrin.h>

namespace platform {

namespace {

// Built for AVX on its own, so that the rest of the program keeps running on
// processors without it; called only where the processor has it.
__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}

} // namespace

void ClearUpperVectorState()
{
    static const bool hasUpperHalves = __builtin_cpu_supports("avx");
    if (hasUpperHalves)
        ZeroUpperHalves();
}

} // namespace platform
