// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/over_time_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// A menu as it showed: where, and which entry was active as it opened.
struct ShownMenu {
    QPoint at;
    QString active;
};

// Every menu that opens while the action runs, each closed once seen; `inside`
// runs in the first menu before it closes.
std::vector<ShownMenu> MenusShownBy(const std::function<void()> &action,
                                    const std::function<void(QMenu &)> &inside = {})
{
    std::vector<ShownMenu> shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown.push_back({menu->pos(), menu->activeAction() ? menu->activeAction()->text() : QString()});
            if (inside && shown.size() == 1)
                inside(*menu);
            if (menu->isVisible())
                menu->close();
        }
    });
    closer.start(0);
    action();
    return shown;
}

// Counts the presses of one key that reach a widget.
class KeyWatch : public QObject {
public:
    KeyWatch(QWidget *widget, Qt::Key key) : key_(key) { widget->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == key_)
            reached = true;
        return false;
    }

    bool reached = false;

private:
    Qt::Key key_;
};

class MenuKeys : public WindowTest {
protected:
    // A call priced at 25 %, its table computed on the second page.
    void PriceAndShowTable()
    {
        EnterInputs("100", "100", "30");
        Type(Form().EditVol, "25");
        Form().PageControl->setCurrentWidget(Form().TabSheetOverTime);
        ASSERT_TRUE(Form().OverTime->HasTable());
    }
};

struct AccessKeyCase {
    const char *name;
    QLineEdit *TMainForm::*field;
    Qt::Key key;
};

std::ostream &operator<<(std::ostream &os, const AccessKeyCase &c)
{
    return os << c.name;
}

class AccessKey : public WindowTest, public testing::WithParamInterface<AccessKeyCase> {};

// What is typed after the access key replaces the field's text, whether the
// focus came with the key or was there already.
TEST_P(AccessKey, SelectsTheWholeTextAlsoInTheFieldThatHasTheFocus)
{
    const AccessKeyCase &c = GetParam();
    QLineEdit *field = Form().*c.field;
    Focus(field);
    QTest::keyClick(field, c.key, Qt::AltModifier);
    QTest::keyClicks(field, "105");
    QTest::keyClick(field, c.key, Qt::AltModifier);
    QTest::keyClicks(field, "110");

    EXPECT_EQ(field->text(), "110") << c;
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{}) << c;
}

INSTANTIATE_TEST_SUITE_P(Fields, AccessKey,
                         testing::Values(AccessKeyCase{"Strike", &TMainForm::EditStrike, Qt::Key_K},
                                         AccessKeyCase{"SecurityPrice", &TMainForm::EditSecurityPrice, Qt::Key_S},
                                         AccessKeyCase{"Life", &TMainForm::EditLife, Qt::Key_L},
                                         AccessKeyCase{"Dividend", &TMainForm::EditDividend, Qt::Key_D}),
                         [](const testing::TestParamInfo<AccessKeyCase> &info) {
                             return std::string(info.param.name);
                         });

// The menu opens over the current cell, wherever the table is scrolled to,
// not over the header corner.
TEST_F(MenuKeys, ShiftF10OnTheTableOpensAtTheCurrentCell)
{
    PriceAndShowTable();
    QTableView *grid = Form().GridOverTime;
    Focus(grid);
    for (const auto &[row, column] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{12, 8}}) {
        const QModelIndex cell = Form().OverTime->index(row, column);
        grid->setCurrentIndex(cell);
        const QRect rect = grid->visualRect(cell);
        const QRect global(grid->viewport()->mapToGlobal(rect.topLeft()), rect.size());

        const std::vector<ShownMenu> menus =
            MenusShownBy([&] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); });

        ASSERT_EQ(menus.size(), 1u) << row << ", " << column;
        EXPECT_TRUE(global.contains(menus.front().at))
            << "cell " << row << ", " << column << " at " << global.x() << ", " << global.y() << "; menu at "
            << menus.front().at.x() << ", " << menus.front().at.y();
    }
}

// The first entry is active as the menu opens: Enter runs it at once, and a
// screen reader has an entry to name.
TEST_F(MenuKeys, AMenuOpenedByKeyboardStartsAtItsFirstEntry)
{
    PriceAndShowTable();
    QTableView *grid = Form().GridOverTime;
    Focus(grid);
    QGuiApplication::clipboard()->setText("before");

    const std::vector<ShownMenu> table = MenusShownBy([&] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); },
                                                      [](QMenu &menu) { QTest::keyClick(&menu, Qt::Key_Return); });
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.front().active, "Copy Table");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Form().OverTime->CopyText()) << "Enter ran the entry";

    Form().PageControl->setCurrentWidget(Form().TabSheetOptCalc);
    Focus(Form().Chart3);
    const std::vector<ShownMenu> chart =
        MenusShownBy([&] { QTest::keyClick(Form().Chart3, Qt::Key_Menu); });
    ASSERT_EQ(chart.size(), 1u);
    EXPECT_EQ(chart.front().active, "Copy Chart");

    // A right click opens the menu with no entry active, as menus do.
    const QPoint centre = Form().Chart3->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, centre, Form().Chart3->viewport()->mapToGlobal(centre));
    const std::vector<ShownMenu> mouse =
        MenusShownBy([&] { QApplication::sendEvent(Form().Chart3->viewport(), &click); });
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse.front().active, QString());
}

// Where a key must open no menu: the keys that do not ask for one, a control
// without one (the key goes on to it), a control that prevents its own (its
// parent's is not opened in its place), and the windows that are not the
// calculator's own.
struct NoMenuCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Puts the focus where the key goes and returns that control.
    std::function<QWidget *(TMainForm &, std::vector<std::unique_ptr<QWidget>> &)> target;
    bool keyGoesOn; // the control itself receives the key
};

std::ostream &operator<<(std::ostream &os, const NoMenuCase &c)
{
    return os << c.name;
}

class NoMenu : public WindowTest, public testing::WithParamInterface<NoMenuCase> {};

QWidget *ChartOf(TMainForm &form, std::vector<std::unique_ptr<QWidget>> &)
{
    return form.Chart3;
}

// A window of its own, shown and active, with the focus on `focus` in it.
QWidget *InWindow(QWidget *window, QWidget *focus)
{
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    focus->setFocus(Qt::OtherFocusReason);
    return focus;
}

TEST_P(NoMenu, NoMenuOpens)
{
    const NoMenuCase &c = GetParam();
    std::vector<std::unique_ptr<QWidget>> windows;
    Activate();
    QWidget *target = c.target(Form(), windows);
    if (target->window() == &Form())
        target->setFocus(Qt::OtherFocusReason);
    KeyWatch watch(target, c.key);

    EXPECT_EQ(MenusShownBy([&] { QTest::keyClick(target, c.key, c.modifiers); }).size(), 0u) << c;
    EXPECT_EQ(watch.reached, c.keyGoesOn) << c;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NoMenu,
    testing::Values(
        NoMenuCase{"F10", Qt::Key_F10, Qt::NoModifier, ChartOf, true},
        NoMenuCase{"CtrlShiftF10", Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, ChartOf, true},
        NoMenuCase{"AltMenu", Qt::Key_Menu, Qt::AltModifier, ChartOf, true},
        NoMenuCase{"ShiftF10OnAButton", Qt::Key_F10, Qt::ShiftModifier,
                   [](TMainForm &f, auto &) -> QWidget * { return f.ButtonClose; }, true},
        NoMenuCase{"ShiftF10WhereAFieldPreventsItsMenu", Qt::Key_F10, Qt::ShiftModifier,
                   [](TMainForm &f, auto &) -> QWidget * {
                       f.EditStrike->setContextMenuPolicy(Qt::PreventContextMenu);
                       f.TabSheetOptCalc->setContextMenuPolicy(Qt::ActionsContextMenu);
                       f.TabSheetOptCalc->addAction(new QAction(QStringLiteral("Page"), f.TabSheetOptCalc));
                       return f.EditStrike;
                   },
                   true},
        NoMenuCase{"ShiftF10InAMessageBox", Qt::Key_F10, Qt::ShiftModifier,
                   [](TMainForm &f, auto &windows) -> QWidget * {
                       auto *box = new QMessageBox(QMessageBox::Critical, "Varigon", "Message", QMessageBox::Ok, &f);
                       box->setWindowFlag(Qt::Dialog);
                       windows.emplace_back(box);
                       return InWindow(box, box->button(QMessageBox::Ok));
                   },
                   true},
        NoMenuCase{"ShiftF10InTheFileDialog", Qt::Key_F10, Qt::ShiftModifier,
                   [](TMainForm &f, auto &windows) -> QWidget * {
                       auto *dialog = new QFileDialog(&f, "Save Chart As");
                       dialog->setOption(QFileDialog::DontUseNativeDialog);
                       windows.emplace_back(dialog);
                       auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                       EXPECT_NE(name, nullptr);
                       return InWindow(dialog, name);
                   },
                   true}),
    [](const testing::TestParamInfo<NoMenuCase> &info) { return std::string(info.param.name); });

// Inside an open menu the key opens no second one.
TEST_F(MenuKeys, ShiftF10InAnOpenMenuOpensNoOther)
{
    EnterInputs("100", "100", "30");
    Type(Form().EditVol, "25");
    Focus(Form().Chart3);

    const std::vector<ShownMenu> menus =
        MenusShownBy([&] { QTest::keyClick(Form().Chart3, Qt::Key_F10, Qt::ShiftModifier); },
                     [](QMenu &menu) { QTest::keyClick(&menu, Qt::Key_F10, Qt::ShiftModifier); });

    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus.front().active, "Copy Chart");
}

} // namespace
