// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

// Runs under X11 (Xvfb): the titles as the window manager reads them, which
// is not what QWidget::windowTitle() says.

#include "window_fixture.h"

#include "calculator/main_form.h"
#include "platform/checked_math.h"
#include "platform/error_display.h"
#include "platform/exceptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The window's _NET_WM_NAME, from xprop's line: _NET_WM_NAME(UTF8_STRING) = "title".
QString NetWmName(const QWidget &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("<xprop did not answer>");
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype open = line.indexOf(u'"');
    if (open < 0)
        return QStringLiteral("<no title: ") + line + u'>';
    return line.mid(open + 1, line.lastIndexOf(u'"') - open - 1);
}

// Runs the action; each modal box that opens meanwhile has its title read and is closed.
std::vector<QString> BoxTitles(const std::function<void()> &action)
{
    std::vector<QString> titles;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&titles] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            titles.push_back(NetWmName(*box));
            box->close();
        }
    });
    closer.start();
    action();
    return titles;
}

TEST(WindowManagerTitle, PlatformIsX11)
{
    EXPECT_EQ(QGuiApplication::platformName(), "xcb") << "these tests read X11 properties";
}

TEST(WindowManagerTitle, ErrorDisplayIsTitledWithTheApplicationsName)
{
    const std::vector<QString> titles =
        BoxTitles([] { platform::ShowException(std::make_exception_ptr(platform::Exception("Wrong"))); });

    EXPECT_EQ(titles, std::vector<QString>{"Varigon"});
}

// Qt would add " - Varigon" to the program file's name.
TEST(WindowManagerTitle, ElementaryFunctionsBoxIsTitledWithTheProgramFilesNameAlone)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_FALSE(program.endsWith(QStringLiteral("Varigon"))) << program.toStdString();
    TMainForm form;

    const std::vector<QString> titles = BoxTitles([] { platform::Log(0.0); });

    EXPECT_EQ(titles, std::vector<QString>{program});
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Varigon") << "the application keeps its name";
}

TEST(WindowManagerTitle, MainWindowIsTitledWithTheApplicationsName)
{
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(NetWmName(form), "Varigon");
}

} // namespace
