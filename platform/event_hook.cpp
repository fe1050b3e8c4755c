// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "event_hook.h"

#include <QObject>

#include <utility>

namespace platform {

namespace {

class EventHook : public QObject {
public:
    // Parented to the target, so Qt deletes the hook together with the target and the filter ends
    // with it.
    EventHook(QObject *target, QEvent::Type type, std::function<bool(QEvent &)> handler)
        : QObject(target), type_(type), handler_(std::move(handler))
    {
        target->installEventFilter(this);
    }

    // Events of other types never reach the handler and always go on; a matching event stops only
    // when the handler returns true.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == type_ && handler_(*event); }

private:
    QEvent::Type type_;
    std::function<bool(QEvent &)> handler_;
};

} // namespace

void OnEvent(QObject *target, QEvent::Type type, std::function<bool(QEvent &)> handler)
{
    // The target owns the hook as its parent, so the pointer need not be kept.
    new EventHook(target, type, std::move(handler));
}

} // namespace platform
