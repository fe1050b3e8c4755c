// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QChart>
#include <QFocusEvent>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLegend>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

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

// A screen reader reads the button as the focus arrives: it must find it
// checked already, not a tenth of a second later as Qt's animated click has it.
bool TRadioButton::event(QEvent *event)
{
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent *>(event)->isAmbiguous() || !isEnabled())
        return QRadioButton::event(event);
    setFocus(Qt::ShortcutFocusReason);
    click();
    return true;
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

// Qt's calendar changes the picker's date at every step through it. A calendar
// of our own, connected before Qt's popup connects to it, learns that a day was
// taken before the popup acts on it and closes.
void TDateTimePicker::UseOwnCalendar()
{
    if (calendar_ || !calendarPopup())
        return;
    calendar_ = new QCalendarWidget(this);
    const auto take = [this] { taken_ = true; };
    connect(calendar_, &QCalendarWidget::activated, this, take);
    connect(calendar_, &QCalendarWidget::clicked, this, take);
    setCalendarWidget(calendar_);
    calendar_->window()->installEventFilter(this);
}

bool TDateTimePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (calendar_ && watched == calendar_->window()) {
        if (event->type() == QEvent::Show)
            CalendarShown();
        else if (event->type() == QEvent::HideToParent) // after the popup's own hide handling
            CalendarClosed();
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDateTimePicker::CalendarShown()
{
    opened_at_ = date();
    taken_ = false;
    held_.emplace(this);
}

void TDateTimePicker::CalendarClosed()
{
    if (!held_)
        return;
    const QDate shown = date();
    {
        const QSignalBlocker quiet(this);
        setDate(opened_at_);
    }
    held_.reset();
    if (taken_)
        setDate(shown);
}

// The same press on the drop-down arrow that the mouse gives.
void TDateTimePicker::OpenCalendar()
{
    UseOwnCalendar();
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
}

void TDateTimePicker::mousePressEvent(QMouseEvent *event)
{
    UseOwnCalendar();
    QDateEdit::mousePressEvent(event);
}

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
    const bool opens = (event->key() == Qt::Key_F4 && ModifiersWithin(*event)) ||
                       (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) &&
                        ModifiersWithin(*event, Qt::AltModifier));
    if (opens && calendarPopup() && !isReadOnly()) {
        event->accept();
        OpenCalendar();
        return;
    }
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

QPoint TChartView::MenuPosition() const
{
    const QPointF centre = mapFromScene(chart()->mapToScene(chart()->plotArea().center()));
    return viewport()->mapTo(this, centre.toPoint());
}

// Where a context menu asked for from the keyboard opens: the middle of the plot.
QVariant TChartView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return QRect(MenuPosition(), QSize(1, 1));
    return QChartView::inputMethodQuery(query);
}

TChartView::WithoutKeyboardMarks::WithoutKeyboardMarks(TChartView &view) : view_(view)
{
    ++view_.plain_;
    if (view_.mark_ && view_.mark_->isVisible()) {
        mark_shown_ = true;
        view_.mark_->hide();
    }
}

TChartView::WithoutKeyboardMarks::~WithoutKeyboardMarks()
{
    --view_.plain_;
    if (mark_shown_)
        view_.mark_->show();
}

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

QChart *NewPayoffChart()
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(4, 4, 4, 4);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(180, 255, 255));
    chart->setBackgroundBrush(gradient);
    chart->setBackgroundPen(QPen(QColor(128, 128, 128)));
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    return chart;
}

} // namespace platform
