// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "handler_guard.h"

#include "error_display.h"

namespace platform {

namespace {
// Guarded handlers now running; above zero after this one's decrement means an outer guarded
// handler is still on the stack.
int depth = 0;
std::exception_ptr pending;
} // namespace

namespace detail {

void RunGuarded(void (*invoke)(void *), void *handler)
{
    ++depth;
    std::exception_ptr error;
    try {
        invoke(handler);
        // An error parked by a nested handler that this handler never picked up ends it too, as if
        // thrown here.
        RethrowPending();
    } catch (...) {
        error = std::current_exception();
    }
    --depth;
    if (!error)
        return;
    if (depth > 0)
        pending = error;
    else
        ShowException(error);
}

} // namespace detail

void RethrowPending()
{
    if (pending)
        std::rethrow_exception(std::exchange(pending, nullptr));
}

} // namespace platform
