// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "line_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QWidget>

namespace platform {

namespace {

// Qt's own interface for a control, with the attribute runs of a line edit
// corrected and the description the control's own: Qt would read out its
// tooltip as the description where it has none, and Orca speaks a
// description as the control gets the focus.
// Qt keeps its interface in its cache under an id of its own; this one takes
// the widget's place there and releases Qt's with itself.
class LineEditAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    explicit LineEditAccessible(QAccessibleInterface *qt)
        : qt_(qt), qt_id_(QAccessible::uniqueId(qt)), text_(qt->textInterface())
    {
    }

    ~LineEditAccessible() override { QAccessible::deleteAccessibleInterface(qt_id_); }

    bool isValid() const override { return qt_->isValid(); }
    QObject *object() const override { return qt_->object(); }
    QWindow *window() const override { return qt_->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return qt_->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return qt_->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return qt_->childAt(x, y); }
    QAccessibleInterface *parent() const override { return qt_->parent(); }
    QAccessibleInterface *child(int index) const override { return qt_->child(index); }
    int childCount() const override { return qt_->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return qt_->indexOfChild(child); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            if (const auto *widget = qobject_cast<const QWidget *>(qt_->object()))
                return widget->accessibleDescription();
        return qt_->text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override { qt_->setText(t, text); }
    QRect rect() const override { return qt_->rect(); }
    QAccessible::Role role() const override { return qt_->role(); }
    QAccessible::State state() const override { return qt_->state(); }
    QColor foregroundColor() const override { return qt_->foregroundColor(); }
    QColor backgroundColor() const override { return qt_->backgroundColor(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return text_ ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
        return qt_->interface_cast(type);
    }

    void selection(int index, int *start, int *end) const override { text_->selection(index, start, end); }
    int selectionCount() const override { return text_->selectionCount(); }
    void addSelection(int start, int end) override { text_->addSelection(start, end); }
    void removeSelection(int index) override { text_->removeSelection(index); }
    void setSelection(int index, int start, int end) override { text_->setSelection(index, start, end); }
    int cursorPosition() const override { return text_->cursorPosition(); }
    void setCursorPosition(int position) override { text_->setCursorPosition(position); }
    QString text(int start, int end) const override { return text_->text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        return text_->textBeforeOffset(offset, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        return text_->textAfterOffset(offset, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return text_->textAtOffset(offset, boundary, start, end);
    }
    int characterCount() const override { return text_->characterCount(); }
    QRect characterRect(int offset) const override { return text_->characterRect(offset); }
    int offsetAtPoint(const QPoint &point) const override { return text_->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { text_->scrollToSubstring(start, end); }

    // A line edit has no attributes: its whole text is one run.
    QString attributes(int offset, int *start, int *end) const override
    {
        const QString attributes = text_->attributes(offset, start, end);
        const int count = text_->characterCount();
        if (qobject_cast<const QLineEdit *>(qt_->object()) && *end <= *start && offset >= 0 && offset < count) {
            *start = 0;
            *end = count;
        }
        return attributes;
    }

private:
    QAccessibleInterface *qt_;
    QAccessible::Id qt_id_;
    QAccessibleTextInterface *text_;
};

bool asking_qt = false;

// What this relies on in Qt's accessibility (Qt 6.4, qaccessible.cpp and
// qaccessiblecache.cpp), which tests/accessibility_test.cpp checks:
// - queryAccessibleInterface answers from the cache whenever the object has
//   an interface filed there, and asks the factories only when it has none;
// - it asks the installed factories, the last installed first, for each class
//   name from the object's own up, and files the first interface one returns;
// - filing a second interface for an object makes that one the object's
//   (the cache maps the object to the last id filed) and keeps the first one
//   alive under its own id until that id is deleted; deleting either id
//   forgets the object's entry, so ours deletes Qt's only as it goes itself.
// The announcer relies on the first rule too.
QAccessibleInterface *LineEditFactory(const QString &className, QObject *object)
{
    if (asking_qt || (className != QLatin1String("QLineEdit") && className != QLatin1String("QDateEdit") &&
                      className != QLatin1String("QRadioButton")))
        return nullptr;
    asking_qt = true;
    // Qt's factory makes its interface and files it in the cache; ours is
    // filed for the widget after it and so is the one found from then on.
    QAccessibleInterface *qt = QAccessible::queryAccessibleInterface(object);
    asking_qt = false;
    return qt ? new LineEditAccessible(qt) : nullptr;
}

} // namespace

void ReportLineEditTextAsOneRun()
{
    static const bool installed = [] {
        QAccessible::installFactory(LineEditFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace platform
