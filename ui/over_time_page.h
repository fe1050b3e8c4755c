// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

class TMainForm;

// The second page, "Profit/Loss over Time": a line saying what the table
// shows, and the table of profit or loss by security price and date, with its
// context menu ("Copy Table"). The table follows the chart's line and is
// computed while its page is the one shown.
void AddOverTimePage(TMainForm &form);
