// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/command_line.h"

// The summary is decided before any application exists: it must run where
// there is no display.
int main(int argc, char **argv)
{
    const ui::TCommandLine command = ui::ParseCommandLine(ui::Arguments(argc, argv));
    if (command.Summary)
        return ui::RunSummary(command);
    return ui::RunWindow(argc, argv);
}
