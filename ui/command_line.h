// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// What the command line asks for: `varigon [FILE]` starts the window, with
// the position in FILE; `varigon --summary FILE` prints FILE's summary and
// starts no window, so that it needs no display.
// The exit status of a command line that cannot be followed.
inline constexpr int kBadCommandLine = 1;

struct TCommandLine {
    bool Summary = false;
    QString File;  // empty: no file
    QString Error; // a command line that cannot be followed: why, for standard error
};

// `arguments` as main() has them, the program's name first. Read once before
// the application exists, to know whether it needs one, and again after it
// has taken its own options (-platform and the like) away.
TCommandLine ParseCommandLine(const QStringList &arguments);

QStringList Arguments(int argc, char **argv);

// `varigon --summary FILE`: the exit status, as the manual page gives it.
int RunSummary(const TCommandLine &command);

// `varigon [FILE]`: the application and its window, until the user quits.
int RunWindow(int &argc, char **argv);

} // namespace ui
