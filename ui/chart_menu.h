// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;
class TMainForm;

// The chart's context menu: "Copy Chart", "Save Chart As…" and "Copy Results".
void AddChartMenu(TMainForm &form);

// Adds an entry named `name` to the context menu of `widget` (whose policy is
// Qt::ActionsContextMenu); the handler runs guarded, in the window's context.
void AddMenuAction(TMainForm &form, QWidget *widget, const QString &text, const char *name,
                   std::function<void()> handler);

// The results as text for the clipboard: one "caption<TAB>text" line a field,
// each text as the window shows it.
QString ResultsForClipboard(const TMainForm &form);

// The picture formats "Save Chart As…" writes, one a filter of its dialog.
enum class ChartFormat { kPng, kSvg };

struct ChartFile {
    QString path;
    ChartFormat format = ChartFormat::kPng;

    bool operator==(const ChartFile &) const = default;
};

// Where a name typed into the save dialog goes under the chosen filter. A
// known suffix (.png, .svg, in any case) decides the format; a name without a
// suffix gets the filter's; none for any other suffix. A suffix is what
// follows the last dot of the file's name when it is letters and digits with
// at least one letter, so "spread 1.5 call" and "K99.5" have none.
std::optional<ChartFile> ChartFileFor(const QString &typed, ChartFormat filter);

// What the user chose in the save dialog: the name as typed (empty to cancel)
// and the filter chosen.
struct ChartChoice {
    QString name;
    ChartFormat filter = ChartFormat::kPng;
};

// Runs the save dialog, set up with its folder and suggested name, and
// returns the choice. The dialog's exec() unless replaced; an empty function
// brings it back.
using ChartFileChooser = std::function<ChartChoice(QFileDialog &dialog)>;
void SetChartFileChooser(ChartFileChooser chooser);
