// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "application.h"

#include "error_display.h"
#include "line_edit_accessible.h"

#include <QSettings>

namespace platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("Varigon"));
    // The program keeps no settings, yet Qt's own file dialog would keep its
    // folders and column widths in the user's QtProject.conf and read them
    // back on the next run. The user's settings of this process point into a
    // device, where no folder can be made: nothing is read, nothing written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    ReportLineEditTextAsOneRun();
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
