// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

namespace platform {

// Marks the upper halves of the vector registers clean, where the processor
// has them (vzeroupper). A library built for AVX that returns without doing
// so leaves them dirty for the rest of the thread, and then every SSE
// instruction of the engine waits on a merge with them: in the window's
// process a table of values ran about ten times slower than alone. Call it
// before a long run of values; it costs a few cycles. A single pricing (a
// keystroke on the first page) gains nothing measurable from it: the shown
// window's keystroke took 4.4-4.9 ms of processor time with it and without.
void ClearUpperVectorState();

} // namespace platform
