// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace platform {

namespace {

// The buttons of the button's group, top to bottom.
QList<QAbstractButton *> Group(const QAbstractButton &button)
{
    QList<QAbstractButton *> group;
    if (!button.parentWidget())
        return group;
    for (QAbstractButton *member : button.parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (member->autoExclusive() && member->isCheckable())
            group.append(member);
    std::stable_sort(group.begin(), group.end(), [](const QAbstractButton *a, const QAbstractButton *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    return group;
}

// The tab stop goes to the checked button; with none checked every button keeps one.
void KeepTabStopOnChecked(const QAbstractButton &button)
{
    const QList<QAbstractButton *> group = Group(button);
    const bool anyChecked = std::any_of(group.begin(), group.end(), [](auto *b) { return b->isChecked(); });
    for (QAbstractButton *member : group)
        member->setFocusPolicy(!anyChecked || member->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// No modifier held beyond the allowed ones (the keypad's arrows count as arrows).
bool ModifiersWithin(const QKeyEvent &event, Qt::KeyboardModifiers allowed = {})
{
    return (event.modifiers() & ~(Qt::KeypadModifier | allowed)) == Qt::NoModifier;
}

} // namespace

TRadioButton::TRadioButton(QWidget *parent) : QRadioButton(parent)
{
    // Connected before any handler of the window, so that a handler already finds the tab stop moved.
    connect(this, &QAbstractButton::toggled, this, [this] { KeepTabStopOnChecked(*this); });
}

void TRadioButton::focusInEvent(QFocusEvent *event)
{
    // Qt gives the tab stop to the focused button; the group keeps it on the checked one.
    QRadioButton::focusInEvent(event);
    KeepTabStopOnChecked(*this);
}

void TRadioButton::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    default:
        break;
    }
    const QList<QAbstractButton *> group = Group(*this);
    const qsizetype at = group.indexOf(this);
    if (step == 0 || !ModifiersWithin(*event) || at < 0 || group.size() < 2) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    event->accept();
    QAbstractButton *next = group[(at + step + group.size()) % group.size()];
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    next->click();
}

TDateTimePicker::TDateTimePicker(QWidget *parent) : QDateEdit(parent) {}

bool TDateTimePicker::event(QEvent *event)
{
    // Qt's own focusNextPrevChild stays: the date separator steps sections with it.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(next);
            return true;
        }
    }
    return QDateEdit::event(event);
}

void TDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    const bool left = event->key() == Qt::Key_Left;
    if ((!left && event->key() != Qt::Key_Right) || !ModifiersWithin(*event, Qt::ControlModifier)) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Ctrl+Left and Ctrl+Right too: Qt would leave the picker from its first or last section.
    event->accept();
    const int section = currentSectionIndex() + (left ? -1 : 1);
    if (section >= 0 && section < sectionCount())
        focusNextPrevChild(!left); // selects the neighbouring section, short of the ends
}

TChartView::TChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent) {}

void TChartView::focusInEvent(QFocusEvent *event)
{
    QChartView::focusInEvent(event);
    viewport()->update();
}

void TChartView::focusOutEvent(QFocusEvent *event)
{
    QChartView::focusOutEvent(event);
    viewport()->update();
}

void TChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (!hasFocus() || plain_ > 0)
        return;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Two pixels wide, one in from the edge, on the band the chart leaves round itself.
    painter->setPen(QPen(palette().color(QPalette::Highlight).darker(150), 2, Qt::SolidLine, Qt::SquareCap,
                         Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(viewport()->rect()).adjusted(2, 2, -2, -2));
    painter->restore();
}

} // namespace platform
