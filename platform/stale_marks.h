// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPen>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QXYSeries;

namespace platform {

// Marks a window's results as stale while the inputs shown are not those
// they were computed from: result fields in grey text, result lines dashed
// grey, and the reason leading their tooltips. The texts and points stay as
// they are; clearing the mark gives every target back its own colour, pen
// and tooltip, which the mark never touches.
class TStaleMarks : public QObject {
    Q_OBJECT

public:
    // The grey of stale text: at least 4.5:1 on white and on the greyed face
    // of a disabled field (#EFEFEF).
    static constexpr QColor kGrey{105, 105, 105};

    explicit TStaleMarks(QObject *parent = nullptr);

    // A result field. `when`, if given, decides as each mark comes whether it
    // covers this field (a field that is sometimes an input).
    void AddField(QLineEdit *field, std::function<bool()> when = {});

    // A result line, drawn dashed in grey while marked.
    void AddLine(QXYSeries *line);

    // Anything that marks itself, such as a table's model: told the reason as
    // the mark comes and an empty text as it goes.
    void AddFollower(std::function<void(const QString &reason)> follower);

    // Marks the results with the reason (not empty), or changes the reason.
    void Mark(const QString &reason);
    void Clear();

    bool IsMarked() const { return !reason_.isEmpty(); }
    const QString &Reason() const { return reason_; }
    bool IsMarked(const QLineEdit *field) const;

    // A tooltip as it reads while marked: the reason, then the tooltip.
    QString TipWith(const QString &tip) const;

private:
    struct Field {
        QLineEdit *field;
        std::function<bool()> when;
        bool marked = false;
        QPalette own;
    };
    struct Line {
        QXYSeries *line;
        QPen own;
    };

    void MarkField(Field &field);
    void ClearField(Field &field);

    QString reason_;
    std::vector<Field> fields_;
    std::vector<Line> lines_;
    std::vector<std::function<void(const QString &)>> followers_;
};

} // namespace platform
