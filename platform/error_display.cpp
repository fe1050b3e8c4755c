// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "error_display.h"

#include "announcer.h"
#include "exceptions.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

namespace platform {

QString DisplayText(const QString &message)
{
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

void ShowErrorBox(const QString &title, const QString &text)
{
    CancelPendingAnnouncements();
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Under X11 and Wayland Qt adds " \u2014 " and the application's display name
    // to a window title that does not already end with that name, when it hands
    // the title to the window manager: as the box's window is made and shown.
    // The name is empty meanwhile, which every title ends with.
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QString());
    box.show();
    QGuiApplication::setApplicationDisplayName(name);
    box.exec();
}

void ShowException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
    }
    ShowErrorBox(QGuiApplication::applicationDisplayName(), DisplayText(message));
}

} // namespace platform
