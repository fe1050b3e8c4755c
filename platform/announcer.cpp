// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr int kPauseMs = 500;

// A function-local static, so the list exists before the first announcer registers itself; it
// holds raw pointers that each destructor removes.
std::vector<Announcer *> &LiveAnnouncers()
{
    static std::vector<Announcer *> announcers;
    return announcers;
}

class NotificationAccessible : public QAccessibleWidget {
public:
    NotificationAccessible(QWidget *widget, QString text)
        : QAccessibleWidget(widget, QAccessible::Notification), text_(std::move(text))
    {
    }

    // Only the Name text carries the announcement; every other text query returns an empty string.
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }

private:
    QString text_;
};

} // namespace

Announcer::Announcer(QWidget *window) : QWidget(window), pause_(new QTimer(this))
{
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A widget's first interface stays in Qt's cache for its lifetime: ours are
    // registered before anything asks for one.
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(this, QAccessible::StatusBar));
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    // The timeout speaks pending_ as it stands when the timer fires, so only the latest text from
    // announceAfterPause is spoken.
    connect(pause_, &QTimer::timeout, this, [this] { announce(pending_); });
    LiveAnnouncers().push_back(this);
}

Announcer::~Announcer()
{
    // Removing this announcer keeps CancelPendingAnnouncements from reaching a destroyed one.
    std::erase(LiveAnnouncers(), this);
}

void Announcer::announce(const QString &text)
{
    pause_->stop();
    // Deleting a null pointer on the first call does nothing; later calls replace the previous
    // notification widget with a fresh one.
    delete notification_;
    notification_ = new QWidget(this);
    notification_->setGeometry(0, 0, 0, 0);
    notification_->setFocusPolicy(Qt::NoFocus);
    // The interface is registered before show(), so the notification already carries its text when
    // it becomes showing.
    QAccessible::registerAccessibleInterface(new NotificationAccessible(notification_, text));
    notification_->show();
    emit announced(text);
}

void Announcer::announceAfterPause(const QString &text)
{
    pending_ = text;
    // start() on a running single-shot timer restarts the pause.
    pause_->start();
}

void Announcer::cancel()
{
    // pending_ is kept, but with the timer stopped it is not spoken unless a later
    // announceAfterPause starts the timer again.
    pause_->stop();
}

void CancelPendingAnnouncements()
{
    for (Announcer *announcer : LiveAnnouncers())
        announcer->cancel();
}

} // namespace platform
