// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "application.h"

#include "error_display.h"
#include "line_edit_accessible.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSettings>
#include <QWidget>

namespace platform {

namespace {

// Shift+F10 and the Menu key ask the focused control for its context menu,
// opened where the control takes keyboard input (its cursor rectangle). Some
// window systems turn the Menu key into that request before it arrives (X11
// does); where the key itself still arrives, it is turned here.
class KeyboardContextMenus : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool asks = (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                          (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
        auto *widget = static_cast<QWidget *>(receiver);
        if (!asks || widget->contextMenuPolicy() == Qt::NoContextMenu ||
            widget->contextMenuPolicy() == Qt::PreventContextMenu)
            return false;
        const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
        QApplication::sendEvent(widget, &request);
        return true;
    }
};

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("Varigon"));
    // The program keeps its settings (the recent files) in a file it names
    // itself, yet Qt's own file dialog would keep its folders and column
    // widths in the user's QtProject.conf and read them back on the next run.
    // The user's default settings of this process point into a device, where
    // no folder can be made: nothing is read there, nothing written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    ReportLineEditTextAsOneRun();
    installEventFilter(new KeyboardContextMenus(this));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++escaped_errors_;
        ShowException(std::current_exception());
        return false;
    }
}

} // namespace platform
