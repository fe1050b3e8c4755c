// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "application.h"

#include "error_display.h"
#include "line_edit_accessible.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// Shift+F10 and the Menu key ask the focused control of one of the
// program's own windows for its context menu, opened where the control takes
// keyboard input (its cursor rectangle; a table's current cell). Some window
// systems turn the Menu key into that request before it arrives (X11 does);
// where the key itself still arrives, it is turned here. The key is taken only
// when a menu opens: elsewhere it goes on as Qt delivers it, and the request
// never goes on to the control's parents. Dialogs, message boxes and open
// popups keep their keys as Qt has them.
//
// A menu opened from the keyboard starts with its first entry active, so that
// Enter runs it and a screen reader names it as it opens.
class KeyboardContextMenus : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return receiver->isWidgetType() &&
                   Request(static_cast<QWidget *>(receiver), *static_cast<QKeyEvent *>(event));
        case QEvent::ContextMenu:
            if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
                // Until the events now queued have run: the menu shows before that, or not at all.
                ++fromKeyboard_;
                QTimer::singleShot(0, this, [this] { fromKeyboard_ = std::max(0, fromKeyboard_ - 1); });
            }
            return false;
        case QEvent::Show:
            if (fromKeyboard_ > 0)
                if (auto *menu = qobject_cast<QMenu *>(receiver)) {
                    fromKeyboard_ = 0;
                    ActivateFirstEntry(*menu);
                }
            return false;
        default:
            return false;
        }
    }

private:
    static bool Asks(const QKeyEvent &key)
    {
        const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
        return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
               (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    }

    // The key reaches the focused control first; as it goes on to the
    // control's parents it is no longer that control's request.
    static bool Request(QWidget *widget, const QKeyEvent &key)
    {
        if (!Asks(key) || widget != widget->window()->focusWidget() || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget() || qobject_cast<QDialog *>(widget->window()))
            return false;
        const Qt::ContextMenuPolicy policy = widget->contextMenuPolicy();
        if (policy == Qt::NoContextMenu || policy == Qt::PreventContextMenu ||
            (policy == Qt::ActionsContextMenu && widget->actions().isEmpty()))
            return false;
        const QPoint at = MenuPoint(*widget);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key.modifiers());
        const bool propagated = !widget->testAttribute(Qt::WA_NoMousePropagation);
        widget->setAttribute(Qt::WA_NoMousePropagation);
        QApplication::sendEvent(widget, &request);
        if (propagated)
            widget->setAttribute(Qt::WA_NoMousePropagation, false);
        return request.isAccepted();
    }

    // An item view answers its cursor rectangle in its viewport's coordinates.
    static QPoint MenuPoint(const QWidget &widget)
    {
        if (const auto *view = qobject_cast<const QAbstractItemView *>(&widget)) {
            const QRect shown = view->viewport()->rect();
            QRect cell = view->visualRect(view->currentIndex()).intersected(shown);
            if (cell.isEmpty())
                cell = shown;
            return view->viewport()->mapTo(view, cell.center());
        }
        return widget.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    }

    static void ActivateFirstEntry(QMenu &menu)
    {
        for (QAction *entry : menu.actions())
            if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
                menu.setActiveAction(entry);
                return;
            }
    }

    int fromKeyboard_ = 0;
};

// When a dialog closes, the window that was active before it opened is made
// active again. Window managers need not do it: under openbox, once Qt's own
// "replace?" question over the file dialog is answered with a click and the
// file dialog closes, no window is active and the keys go nowhere. A dialog
// whose owner shows another modal dialog meanwhile leaves it to that one.
class ReactivateAfterDialogs : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !receiver->isWidgetType())
            return false;
        auto *dialog = qobject_cast<QDialog *>(receiver);
        if (!dialog || !dialog->isWindow())
            return false;
        if (event->type() == QEvent::Show) {
            QWidget *before = QApplication::activeWindow();
            if (!before || before == dialog)
                before = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            owners_[dialog] = before;
            return false;
        }
        const QPointer<QWidget> owner = owners_.take(dialog);
        if (owner)
            QTimer::singleShot(0, owner, [owner] {
                const QWidget *modal = QApplication::activeModalWidget();
                if (owner && owner->isVisible() && (!modal || modal == owner))
                    owner->activateWindow();
            });
        return false;
    }

private:
    QHash<QObject *, QPointer<QWidget>> owners_;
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
    installEventFilter(new ReactivateAfterDialogs(this));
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
