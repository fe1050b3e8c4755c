// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

// Runs under X11 with a window manager (openbox): which window is active once
// a dialog closes is the window manager's doing, which offscreen has none of.

#include "calculator/main_form.h"
#include "platform/error_display.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "ui/chart_menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DialogActivation : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the window manager's conduct needs X11";
        form_.show();
        form_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
        form_.EditSecurityPrice->setText(QStringLiteral("100"));
        form_.EditStrike->setText(QStringLiteral("100"));
        form_.EditLife->setText(QStringLiteral("30"));
        form_.EditVol->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(form_.EditVol, QStringLiteral("25"));
    }

    void TearDown() override { SetChartFileChooser({}); }

    // True once the main window is active again and the keys reach its field.
    bool BackInTheWindow()
    {
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &form_; }, 3000))
            return false;
        form_.EditStrike->setFocus(Qt::ShortcutFocusReason);
        return QApplication::focusWidget() == form_.EditStrike;
    }

    QAction *Action(const QString &text)
    {
        for (QAction *action : form_.Chart3->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    TMainForm form_;
};

// The real dialog: the name typed and Enter pressed, then Qt's own question
// about the file already there answered Yes with a click.
TEST_F(DialogActivation, TheWindowIsActiveAgainAfterQtsReplaceQuestionIsAnswered)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("chart.png"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    bool named = false, answered = false;
    int ticks = 0;
    QTimer driver;
    driver.setInterval(100);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (++ticks > 100 && modal) {  // ten seconds: give up rather than hang
            modal->close();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && named && !answered) {
            answered = true;
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !named) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            named = true;
            name->setText(path);
            // From a timer of its own: Qt's question runs inside the key's handling.
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
        }
    });
    driver.start();
    ASSERT_NE(Action(QStringLiteral("Save Chart As…")), nullptr);

    Action(QStringLiteral("Save Chart As…"))->trigger();
    driver.stop();

    ASSERT_TRUE(named && answered) << "the dialog or its question did not come";
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\x89PNG")) << "the file was not replaced";
    EXPECT_TRUE(BackInTheWindow()) << "active: "
                                   << (QApplication::activeWindow()
                                           ? QApplication::activeWindow()->objectName().toStdString()
                                           : std::string("none"));
}

struct DialogCase {
    const char *name;
    std::function<void(TMainForm &)> open;
};

// Other dialogs, each closed the way a user would: the error display's box
// with Enter, the help window with Escape.
TEST_F(DialogActivation, TheWindowIsActiveAgainAfterEveryOtherDialog)
{
    const DialogCase cases[] = {
        {"error box", [](TMainForm &) { platform::ShowException(std::make_exception_ptr(platform::Exception("x"))); }},
        {"help window", [](TMainForm &form) { QTest::keyClick(&form, Qt::Key_F1); }},
    };
    for (const DialogCase &c : cases) {
        QTimer closer;
        closer.setInterval(100);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            QWidget *active = QApplication::activeWindow();
            if (active && active != &form_)
                QTest::keyClick(active, qobject_cast<QMessageBox *>(active) ? Qt::Key_Return : Qt::Key_Escape);
        });
        closer.start();
        c.open(form_);
        const bool opened = QTest::qWaitFor([this] { return QApplication::activeWindow() != &form_; }, 3000);
        const bool back = BackInTheWindow();
        closer.stop();
        EXPECT_TRUE(opened) << c.name << " did not open";
        EXPECT_TRUE(back) << "after the " << c.name;
    }
}

} // namespace
