// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

class TMainForm;

// F1 anywhere in the window opens a short help: the fields with their units
// and the keys, in the words of the manual page, whose FIELDS and KEYS
// sections it shows. The page is built into the program, so the two cannot
// drift apart.
void AddHelp(TMainForm &form);

// The help's text as HTML, made from the manual page's sections.
QString HelpHtml();
