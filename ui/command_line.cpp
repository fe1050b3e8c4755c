// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/command_line.h"

#include "calculator/conversions.h"
#include "calculator/main_form.h"
#include "calculator/position_summary.h"
#include "platform/application.h"
#include "platform/error_display.h"
#include "ui/strategy_file_actions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QStringList>

#include <iostream>

namespace ui {

namespace {

// The regional settings' separator, where it is one character the conversions can use.
char RegionalDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // The separator must be one ASCII punctuation character other than '+', '-' and '$'. A comma
    // locale therefore gives ','. A longer or non-ASCII separator falls back to '.'.
    if (point.size() == 1 && point.front().unicode() < 0x80 && point.front().isPunct() && point != u"+" &&
        point != u"-" && point != u"$")
        return static_cast<char>(point.front().unicode());
    return '.';
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption summary(QStringLiteral("summary"),
                                     QStringLiteral("Print the summary of the position in FILE as JSON."),
                                     QStringLiteral("FILE"));
    parser.addOption(summary);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A position file to open."),
                                 QStringLiteral("[FILE]"));
    TCommandLine command;
    // A failed parse records its error and carries on, so Summary and File are still filled where
    // possible. The later checks only set Error while it is empty, so the first error wins.
    if (!parser.parse(arguments))
        command.Error = parser.errorText();
    command.Summary = parser.isSet(summary);
    const QStringList files = parser.positionalArguments();
    // With --summary, the file is the option's value and any positional argument is an error. For
    // example, "--summary a b" names "b".
    if (command.Summary) {
        command.File = parser.value(summary);
        if (!files.isEmpty() && command.Error.isEmpty())
            command.Error = QStringLiteral("--summary takes one file and nothing more: \"%1\"").arg(files.front());
    } else if (files.size() > 1 && command.Error.isEmpty()) {
        // Only the second file is named in the message.
        command.Error = QStringLiteral("one file at a time: \"%1\"").arg(files.at(1));
    } else if (files.size() == 1) {
        command.File = files.front();
    }
    return command;
}

QStringList Arguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int RunSummary(const TCommandLine &command)
{
    if (!command.Error.isEmpty()) {
        std::cerr << qPrintable(command.Error) << '\n';
        return kBadCommandLine;
    }
    // The exit status is PrintPositionSummary's, with its output on standard output and its errors
    // on standard error.
    return calculator::PrintPositionSummary(command.File, std::cout, std::cerr);
}

int RunWindow(int &argc, char **argv)
{
    platform::Application app(argc, argv);
    // QCoreApplication::arguments() can only be read once the application exists, so this parse
    // follows its construction.
    const TCommandLine command = ParseCommandLine(QCoreApplication::arguments());
    if (!command.Error.isEmpty()) {
        std::cerr << qPrintable(command.Error) << '\n';
        return kBadCommandLine;
    }
    // The same id and picture as the installed menu entry, so the desktop matches the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Varigon"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/com.example.Varigon.png")));
    // An exception from building or running the window is shown through ShowException, and the
    // exit status is still 0.
    try {
        // The separator is set before the form exists.
        calculator::SetDecimalSeparator(RegionalDecimalSeparator());
        TMainForm form;
        StartWindows(form, command.File);
        app.exec();
    } catch (...) {
        platform::ShowException(std::current_exception());
    }
    return 0;
}

} // namespace ui
