// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

namespace platform {

// Qt 6.4 reports the text attributes of a line edit as an empty run at each
// offset (start and end both at the offset asked about). Orca builds what it
// speaks of a field from those runs and so drops the last character: "2.3691"
// selected is read "2.369 selected". From this call on, every line edit's
// accessible interface reports its text as the one run it is; everything else
// stays Qt's own. Line edits, date pickers and radio buttons also give their
// accessible description alone as their description, never their tooltip: a
// screen reader reads a control on focus as it did before it had a tooltip.
// The application object calls it.
void ReportLineEditTextAsOneRun();

} // namespace platform
