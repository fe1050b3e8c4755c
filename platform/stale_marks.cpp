// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "stale_marks.h"

#include "event_hook.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QXYSeries>

#include <algorithm>
#include <utility>

namespace platform {

TStaleMarks::TStaleMarks(QObject *parent) : QObject(parent) {}

void TStaleMarks::AddField(QLineEdit *field, std::function<bool()> when)
{
    fields_.push_back({field, std::move(when), false, {}});
    // The reason is shown in place of the tooltip's text, never written into
    // it: whoever sets the field's own tooltip meanwhile keeps it.
    OnEvent(field, QEvent::ToolTip, [this, field](QEvent &event) {
        if (!IsMarked(field))
            return false;
        const auto &help = static_cast<const QHelpEvent &>(event);
        // The field's own tooltip is read at each showing, so one set while marked still appears,
        // after the reason.
        QToolTip::showText(help.globalPos(), TipWith(field->toolTip()), field);
        return true;
    });
}

void TStaleMarks::AddLine(QXYSeries *line)
{
    lines_.push_back({line, line->pen()});
}

void TStaleMarks::AddFollower(std::function<void(const QString &)> follower)
{
    followers_.push_back(std::move(follower));
}

bool TStaleMarks::IsMarked(const QLineEdit *field) const
{
    return std::any_of(fields_.begin(), fields_.end(),
                       [field](const Field &f) { return f.field == field && f.marked; });
}

QString TStaleMarks::TipWith(const QString &tip) const
{
    // Unmarked gives the tip as is; marked with an empty tip gives the reason alone; marked with
    // reason "Inputs changed" and tip "Hint" gives "Inputs changed\nHint". It follows the overall
    // mark, not the field's.
    if (!IsMarked() || tip.isEmpty())
        return IsMarked() ? reason_ : tip;
    return reason_ + u'\n' + tip;
}

void TStaleMarks::MarkField(Field &field)
{
    if (field.marked)
        return;
    // Saved at each marking rather than at AddField, so a palette set while unmarked is the one
    // restored.
    field.own = field.field->palette();
    QPalette grey = field.own;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        grey.setColor(group, QPalette::Text, kGrey);
    field.field->setPalette(grey);
    field.marked = true;
}

void TStaleMarks::ClearField(Field &field)
{
    if (!field.marked)
        return;
    field.field->setPalette(field.own);
    field.marked = false;
}

void TStaleMarks::Mark(const QString &reason)
{
    // Read before reason_ changes, since IsMarked tests reason_.
    const bool first = !IsMarked();
    reason_ = reason;
    for (Field &field : fields_) {
        // Fields without a condition are always covered; the condition is asked again at every
        // Mark, so a changed reason can uncover a field.
        if (!field.when || field.when())
            MarkField(field);
        else
            ClearField(field);
    }
    // Only the first mark saves and dashes the pens: on a later one pen() would already be the
    // dashed pen, and Clear would restore that.
    if (first) {
        for (Line &line : lines_) {
            line.own = line.line->pen();
            QPen dashed = line.own;
            dashed.setColor(kGrey);
            dashed.setStyle(Qt::DashLine);
            line.line->setPen(dashed);
        }
    }
    for (const auto &follower : followers_)
        follower(reason_);
}

void TStaleMarks::Clear()
{
    if (!IsMarked())
        return;
    // Emptied before the followers run, so they receive an empty text and see IsMarked false.
    reason_.clear();
    for (Field &field : fields_)
        ClearField(field);
    for (Line &line : lines_)
        line.line->setPen(line.own);
    for (const auto &follower : followers_)
        follower(reason_);
}

} // namespace platform
