// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/over_time_page.h"

#include "calculator/main_form.h"
#include "calculator/over_time_model.h"
#include "platform/event_hook.h"
#include "platform/handler_guard.h"
#include "platform/stale_marks.h"
#include "ui/amount_table_view.h"

#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The line above the table. Its text changes with the dividend, and a label
// whose text changes asks its parent's layout to lay out again, which goes up
// to the page control: that lays out and repaints the whole page, table
// included, at every such keystroke. So the label sits in this holder, which
// has no layout and asks for a new one only when the text needs more height
// than it has. Its height is that of two lines at least and never less than
// a caption needed before at the width it had: a caption that changes its
// height moves the whole table, which then repaints at every keystroke.
class CaptionHolder : public QWidget {
public:
    CaptionHolder(const QString &text, QWidget *parent) : QWidget(parent), label_(new QLabel(text, this))
    {
        label_->setObjectName(QStringLiteral("LabelOverTime"));
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QLabel *Label() const { return label_; }

    void SetText(const QString &text)
    {
        label_->setText(text);
        if (label_->heightForWidth(width()) > height()) {
            Grow();
            updateGeometry();
        }
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        return std::max({least_, 2 * label_->fontMetrics().lineSpacing(), label_->heightForWidth(width)});
    }

    QSize sizeHint() const override
    {
        const QSize hint = label_->sizeHint();
        return {hint.width(), heightForWidth(hint.width())};
    }

    QSize minimumSizeHint() const override { return {label_->minimumSizeHint().width(), 0}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        label_->setGeometry(rect());
        Grow();
    }

private:
    // Only the width the holder has counts: the layout also asks for widths
    // it never gives.
    void Grow() { least_ = std::max(least_, label_->heightForWidth(width())); }

    QLabel *label_;
    int least_ = 0;
};

QTableView *Grid(QWidget *page)
{
    auto *grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("GridOverTime"));
    // Tab leaves the table (its one stop on the page); the arrows move between cells.
    grid->setTabKeyNavigation(false);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return grid;
}

} // namespace

void AddOverTimePage(TMainForm &form)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetOverTime"));
    form.TabSheetOverTime = page;

    auto *model = new calculator::TOverTimeModel(&form);
    model->setObjectName(QStringLiteral("OverTimeModel"));
    model->SetDateFormat(form.CalculationDate->displayFormat());
    form.OverTime = model;

    auto *holder = new CaptionHolder(model->Caption(), page);
    QLabel *caption = holder->Label();
    form.GridOverTime = Grid(page);
    SetUpAmountTable(form, *form.GridOverTime, *model);
    form.GridOverTime->setAccessibleName(QStringLiteral("Profit/Loss over Time"));
    form.GridOverTime->setAccessibleDescription(caption->text());

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(holder);
    layout->addWidget(form.GridOverTime, 1);
    form.PageControl->addTab(page, QStringLiteral("Profit/Loss over Time"));

    QObject::connect(model, &calculator::TOverTimeModel::Rebuilt, caption,
                     platform::Guarded([&form, holder] {
                         const QString text = form.OverTime->Caption();
                         if (holder->Label()->text() != text) {
                             holder->SetText(text);
                             form.GridOverTime->setAccessibleDescription(text);
                         }
                     }));
    // A new shape of table starts at the row of S on the calculation date,
    // where the arrow keys then start from.
    QObject::connect(model, &QAbstractItemModel::modelReset, form.GridOverTime, platform::Guarded([&form] {
                         const QModelIndex start = form.OverTime->index(form.OverTime->Table().spotRow, 0);
                         form.GridOverTime->selectionModel()->setCurrentIndex(start, QItemSelectionModel::NoUpdate);
                         form.GridOverTime->scrollTo(start, QAbstractItemView::PositionAtCenter);
                     }));
    // The page counts as shown while it is the current one, also in a window
    // not shown yet; its show event brings the table up to date early.
    const auto follow = [&form] {
        form.OverTime->SetShown(form.PageControl->currentWidget() == form.TabSheetOverTime);
    };
    // The page's show event comes while the page control switches, before the
    // focus moves onto the table: the table is up to date when it is first read.
    platform::OnEvent(page, QEvent::Show, [show = platform::Guarded(follow)](QEvent &) mutable {
        show();
        return false;
    });
    form.Stale->AddFollower([model](const QString &reason) { model->SetStale(reason); });
    QObject::connect(form.PageControl, &QTabWidget::currentChanged, model, platform::Guarded(follow));

    // Ctrl+Tab and Ctrl+Shift+Tab are the page control's own; Ctrl+PageDown and
    // Ctrl+PageUp do the same from anywhere in the window.
    for (const auto &[key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | key), &form);
        QObject::connect(shortcut, &QShortcut::activated, &form, platform::Guarded([&form, step = step] {
                             QTabWidget *pages = form.PageControl;
                             pages->setCurrentIndex((pages->currentIndex() + step + pages->count()) % pages->count());
                         }));
    }
}
