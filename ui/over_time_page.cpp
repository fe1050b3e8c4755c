// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/over_time_page.h"

#include "calculator/main_form.h"
#include "calculator/over_time_model.h"
#include "platform/event_hook.h"
#include "platform/handler_guard.h"
#include "platform/stale_marks.h"
#include "ui/chart_menu.h"

#include <QClipboard>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {

// The width of a date's column when nine share the page.
constexpr int kNarrowestColumn = 48;

QTableView *Grid(QWidget *page, calculator::TOverTimeModel *model, const QString &dateFormat)
{
    auto *grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("GridOverTime"));
    grid->setModel(model);
    // Tab leaves the table (its one stop on the page); the arrows move between cells.
    grid->setTabKeyNavigation(false);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    // Fixed row heights: a rebuild measures no cell text.
    const int rowHeight = QFontMetrics(grid->font()).height() + 3;
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A long date format wraps onto a second line rather than being cut; the
    // header's height is set for it once, as a rebuild measures nothing.
    grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    const QFontMetrics metrics(grid->font());
    const QString longest = QLocale().toString(QDate(2026, 12, 28), dateFormat);
    const int lines = metrics.horizontalAdvance(longest) > kNarrowestColumn - 6 ? 2 : 1;
    grid->horizontalHeader()->setMinimumHeight(lines * metrics.height() + 6);
    grid->horizontalHeader()->setMinimumSectionSize(8);
    model->SetFont(grid->font());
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

    auto *caption = new QLabel(model->Caption(), page);
    caption->setObjectName(QStringLiteral("LabelOverTime"));
    caption->setWordWrap(true);
    form.GridOverTime = Grid(page, model, form.CalculationDate->displayFormat());
    form.GridOverTime->setAccessibleName(QStringLiteral("Profit/Loss over Time"));
    form.GridOverTime->setAccessibleDescription(caption->text());

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(form.GridOverTime, 1);
    form.PageControl->addTab(page, QStringLiteral("Profit/Loss over Time"));

    QObject::connect(model, &calculator::TOverTimeModel::Rebuilt, caption,
                     platform::Guarded([&form, caption] {
                         const QString text = form.OverTime->Caption();
                         if (caption->text() != text) {
                             caption->setText(text);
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

    form.GridOverTime->setContextMenuPolicy(Qt::ActionsContextMenu);
    AddMenuAction(form, form.GridOverTime, QStringLiteral("Copy Table"), "ActionCopyTable",
                  [&form] { QGuiApplication::clipboard()->setText(form.OverTime->CopyText()); });
}
