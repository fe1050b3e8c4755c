// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QChartView>
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>

#include <optional>

class QCalendarWidget;
class QChart;
class QFocusEvent;
class QGraphicsItem;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QRectF;

// Qt's widgets with the keyboard conduct of the controls the window is laid
// out with.
namespace platform {

// A radio button of a group whose buttons share a parent: the group has one
// tab stop, the checked button, so Tab and Shift+Tab enter the group there.
// The arrow keys move the selection round the group (Down and Right to the
// next button, Up and Left to the previous one, top to bottom) as a click on
// the button reached would: it takes the focus, then is checked. Its access
// key does the same at once, where Qt would check it a moment later.
class TRadioButton : public QRadioButton {
public:
    explicit TRadioButton(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A date picker with one tab stop: Tab and Shift+Tab leave it from any
// section, where Qt would step through its sections first. Left and Right
// select the previous and the next section (Qt would move the cursor one
// character); the date separator, typing and Up/Down work as in Qt.
//
// Its drop-down calendar opens with F4 and Alt+Down as well as with a click on
// the arrow. Walking the calendar changes nothing yet: Enter, or a click on a
// day, takes the day shown and changes the date once (one dateChanged, as a
// click on a day in Qt's own calendar gives); Escape or a click elsewhere
// closes it and leaves the date as it was, without a signal.
class TDateTimePicker : public QDateEdit {
public:
    explicit TDateTimePicker(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void UseOwnCalendar();
    void OpenCalendar();
    void CalendarShown();
    void CalendarClosed();

    QCalendarWidget *calendar_ = nullptr;
    // While the calendar is open: the date it opened at, whether a day was
    // taken, and the picker's signals held back.
    QDate opened_at_;
    bool taken_ = false;
    std::optional<QSignalBlocker> held_;
};

// A new chart as the window's profit/loss charts look: no legend, square
// corners, a white-to-cyan gradient behind a white plot area, a grey edge.
QChart *NewPayoffChart();

// A chart view that shows a frame along its edge while it has the focus; a
// context menu asked for from the keyboard opens at the middle of the plot.
class TChartView : public QChartView {
    Q_OBJECT

public:
    explicit TChartView(QChart *chart, QWidget *parent = nullptr);

    // An item of the chart that shows where the keyboard is, like the focus
    // frame; it is left out of pictures as the frame is. The chart owns it.
    void SetKeyboardMark(QGraphicsItem *mark) { mark_ = mark; }

    // While one lives the view paints without what shows where the keyboard
    // is: its focus frame and its keyboard mark (the read-out cursor). A
    // picture of the chart (copied or saved) shows the chart alone.
    class WithoutKeyboardMarks {
    public:
        explicit WithoutKeyboardMarks(TChartView &view);
        ~WithoutKeyboardMarks();
        WithoutKeyboardMarks(const WithoutKeyboardMarks &) = delete;
        WithoutKeyboardMarks &operator=(const WithoutKeyboardMarks &) = delete;

    private:
        TChartView &view_;
        bool mark_shown_ = false;
    };

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Hands a read-out of the chart in words to whoever speaks it to a screen reader.
    void SpeakReadout(const QString &text) { emit readoutSpoken(text); }

signals:
    // A read-out of the chart in words, for a screen reader to speak.
    void readoutSpoken(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    QPoint MenuPosition() const;

    int plain_ = 0;
    QGraphicsItem *mark_ = nullptr;
};

} // namespace platform
