// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QEvent>

#include <functional>

class QObject;

namespace platform {

// Calls `handler` with every event of `type` that reaches `target`, before the
// target sees it; the event stops there when the handler returns true. The
// hook lives as long as the target. The handler runs inside Qt's event
// delivery, so it must not throw: wrap what may fail in Guarded().
void OnEvent(QObject *target, QEvent::Type type, std::function<bool(QEvent &)> handler);

} // namespace platform
