// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QString>
#include <QWidget>

class QTimer;

namespace platform {

// Has a screen reader speak a text while the focus stays where it is.
//
// Qt 6.4 sends no announcement to assistive tools. Orca speaks an object of the
// notification role as it becomes showing, and leaves out the role's name when
// the notification sits in a status bar. The announcer is such a status bar: a
// child of the window of no size, outside its layout, never focused, holding a
// notification that is made afresh for each text (a screen reader keeps the
// name of an object it has read once) and shown.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget *window);
    ~Announcer() override;

    // Speaks the text now, in place of any text waiting for its pause.
    void announce(const QString &text);

    // Speaks the text once a pause has passed without another call of this
    // function; a later call replaces the text and starts the pause again.
    void announceAfterPause(const QString &text);

    // Drops the text waiting for its pause, if any.
    void cancel();

    // The pause's single-shot timer.
    QTimer &pauseTimer() { return *pause_; }

signals:
    // Raised with each text as it is handed to the screen reader.
    void announced(const QString &text);

private:
    QTimer *pause_;
    QWidget *notification_ = nullptr;
    QString pending_;
};

// Drops every announcement waiting for its pause: the error display calls it as
// a box opens, so that an error ends the results' announcement with the chain.
void CancelPendingAnnouncements();

} // namespace platform
