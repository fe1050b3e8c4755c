// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "application.h"

#include "error_display.h"
#include "line_edit_accessible.h"

namespace platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("Varigon"));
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
