// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/accessibility.h"

#include "calculator/main_form.h"
#include "platform/controls.h"
#include "platform/event_hook.h"
#include "platform/handler_guard.h"
#include "ui/mylabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include <utility>

namespace {

// A label that opens a web page when clicked: read as a link, pressed as one.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // The same press and release inside the label that a left click gives.
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        QWidget *label = widget();
        const QPointF centre = QRectF(label->rect()).center();
        const QPointF global = label->mapToGlobal(centre);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(label, &event);
        }
    }
};

// A caption's words as they read: without the '&' that marks its access key.
QString Words(const QString &caption)
{
    QString words;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        words += caption[i];
    }
    return words;
}

// Qt's own interface for a widget answers first, so a replacement takes its place in the cache.
void Replace(QWidget *widget, QAccessibleInterface *replacement)
{
    if (QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    QAccessible::registerAccessibleInterface(replacement);
}

void MarkAsLink(QLabel *label)
{
    label->setAccessibleName(label->text());
    Replace(label, new LinkAccessible(label));
}

} // namespace

void DescribeForScreenReaders(TMainForm &form)
{
    const std::pair<QLabel *, QWidget *> captions[] = {
        {form.Label1, form.CalculationDate}, {form.Label2, form.ExpirationDate}, {form.Label10, form.EditLife},
        {form.Label11, form.EditDividend},   {form.Label13, form.EditRate},      {form.Label4, form.EditSecurityPrice},
        {form.Label3, form.EditStrike},      {form.Label7, form.EditVol},        {form.Label6, form.EditOptPrice},
        {form.Label5, form.EditDelta},       {form.Label12, form.EditGamma},     {form.Label9, form.EditTheta},
        {form.Label8, form.EditVega},
    };
    for (const auto &[label, field] : captions) {
        label->setBuddy(field);
        field->setAccessibleName(Words(label->text()));
        // The access key selects the field's whole text, as the focus arriving
        // by it does, also when the field has the focus already: what is typed
        // next replaces the text.
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            platform::OnEvent(label, QEvent::Shortcut, [edit](QEvent &) {
                if (edit->hasFocus())
                    edit->selectAll();
                return false;
            });
    }
    // Its label reads "Calendar date"; the group box says which date it is.
    form.ExpirationDate->setAccessibleName(form.GroupBoxExpDate->title());

    for (QRadioButton *button : {form.RadioButtonCall, form.RadioButtonPut})
        button->setAccessibleName(Words(button->text()));

    form.Chart3->setAccessibleName(QStringLiteral("Profit/Loss at expiration"));

    // The access key of a group box's title would give the focus to the first
    // control in the group; the Greeks' fields take none, so it speaks them instead.
    platform::OnEvent(form.GroupBox1, QEvent::Shortcut,
                      [speak = platform::Guarded([&form] { form.SpeakResults(); })](QEvent &) mutable {
                          speak();
                          return true;
                      });

    MarkAsLink(form.website);
    MarkAsLink(form.LabelAdvCalc);

    // A plain top-level widget reads as a client area, which AT-SPI calls a "filler".
    Replace(&form, new QAccessibleWidget(&form, QAccessible::Window));
}
