// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

#include <functional>

class QWidget;
class TMainForm;

// The chart's context menu: "Copy Chart", "Save Chart As…" and "Copy Results".
void AddChartMenu(TMainForm &form);

// The results as text for the clipboard: one "caption<TAB>text" line a field,
// each text as the window shows it.
QString ResultsText(const TMainForm &form);

// Asks where "Save Chart As…" writes: a path, or an empty one to cancel. A
// save-file dialog unless replaced; an empty function brings the dialog back.
using ChartFileChooser = std::function<QString(QWidget *parent)>;
void SetChartFileChooser(ChartFileChooser chooser);
