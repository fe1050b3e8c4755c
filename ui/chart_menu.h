// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QObject;
class QWidget;
class TMainForm;

namespace calculator {
class TChartSubject;
}

// The chart's context menu: "Copy Chart", "Save Chart As…" and "Copy Results".
void AddChartMenu(TMainForm &form);

// "Copy Chart" and "Save Chart As…" in the context menu of a chart's view;
// their handlers run guarded, in the context of `context` (its window).
void AddChartPictures(const std::shared_ptr<const calculator::TChartSubject> &subject, QObject &context);

// Adds an entry named `name` to the context menu of `widget` (whose policy is
// Qt::ActionsContextMenu); the handler runs guarded, in the context of `context`.
void AddMenuAction(QObject &context, QWidget *widget, const QString &text, const char *name,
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
// known suffix (.png, .svg, in any case) decides the format; a suffix naming
// another picture format (.jpg, .gif, ...) is refused (none); any other name
// gets the filter's suffix added, dots and all: "put.K100.v2" becomes
// "put.K100.v2.png", "spread 1.5 call" "spread 1.5 call.png".
std::optional<ChartFile> ChartFileFor(const QString &typed, ChartFormat filter);

// The line above the chart in its pictures: what option it shows, from the
// fields as they read ("Call, strike 100, 30 days, bought at 3.0852"); parts
// whose field is empty are left out.
QString ChartTitle(const TMainForm &form);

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
