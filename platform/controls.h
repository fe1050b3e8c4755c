// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QChartView>
#include <QDateEdit>
#include <QRadioButton>

class QChart;
class QFocusEvent;
class QKeyEvent;
class QPainter;
class QRectF;

// Qt's widgets with the keyboard conduct of the controls the window is laid
// out with.
namespace platform {

// A radio button of a group whose buttons share a parent: the group has one
// tab stop, the checked button, so Tab and Shift+Tab enter the group there.
// The arrow keys move the selection round the group (Down and Right to the
// next button, Up and Left to the previous one, top to bottom) as a click on
// the button reached would: it takes the focus, then is checked.
class TRadioButton : public QRadioButton {
public:
    explicit TRadioButton(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A date picker with one tab stop: Tab and Shift+Tab leave it from any
// section, where Qt would step through its sections first. Left and Right
// select the previous and the next section (Qt would move the cursor one
// character); the date separator, typing and Up/Down work as in Qt.
class TDateTimePicker : public QDateEdit {
public:
    explicit TDateTimePicker(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A chart view that shows a frame along its edge while it has the focus.
class TChartView : public QChartView {
public:
    explicit TChartView(QChart *chart, QWidget *parent = nullptr);

    // While one lives the view paints without its focus frame: a picture of
    // the chart (copied or saved) shows the chart, not where the keyboard is.
    class WithoutFocusFrame {
    public:
        explicit WithoutFocusFrame(TChartView &view) : view_(view) { ++view_.plain_; }
        ~WithoutFocusFrame() { --view_.plain_; }
        WithoutFocusFrame(const WithoutFocusFrame &) = delete;
        WithoutFocusFrame &operator=(const WithoutFocusFrame &) = delete;

    private:
        TChartView &view_;
    };

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    int plain_ = 0;
};

} // namespace platform
