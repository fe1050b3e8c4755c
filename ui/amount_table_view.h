// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

class QObject;
class QTableView;
class QString;

namespace calculator {
class TAmountTableModel;
}

// Makes `grid` the view of an amount table: cells painted from the model's
// own texts and shades, every column as wide as the widest text of any column
// and the row headers as wide as the widest price, so nothing is ever cut
// short (the table scrolls sideways instead), a corner cell naming the rows,
// and a context menu with "Copy Table" (named ActionCopyTable), disabled
// until there is a table. The menu's entry runs guarded, in `context`.
void SetUpAmountTable(QObject &context, QTableView &grid, calculator::TAmountTableModel &model);

// The text of the table's corner cell.
QString AmountTableCorner();
