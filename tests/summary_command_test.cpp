// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_file.h"
#include "calculator/position_summary.h"
#include "calculator/strategy_presets.h"
#include "platform/exceptions.h"
#include "ui/command_line.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using calculator::TLegKind;
using calculator::TPosition;

// Status stays -1 when the program does not finish within the timeout or does not exit normally,
// and Out and Err then stay empty, so any check on the status fails instead of reading partial
// output.
struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

// The program as a script runs it: no display of any kind, and Qt told of
// no platform.
TRun RunVarigon(const QStringList &arguments, const QString &numericLocale = {})
{
    // Removing these variables means the program finds no display or platform plugin setting, so a
    // passing test shows the summary path runs headless.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1StringView(name));
    // The locale variables are set only when a locale is asked for; LC_ALL overrides every other
    // locale setting, and LOCPATH points the C library at the locales built for the tests.
    if (!numericLocale.isEmpty()) {
        environment.insert(QStringLiteral("LOCPATH"), QStringLiteral(VARIGON_TEST_LOCPATH));
        environment.insert(QStringLiteral("LC_ALL"), numericLocale);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VARIGON_PROGRAM), arguments);
    TRun run;
    // The 30 second wait bounds a hung run; a crash also counts as a failed run, not as exit code
    // 0.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

class SummaryCommand : public ::testing::Test {
protected:
    // Writes the position into the scratch directory, which QTemporaryDir deletes with the
    // fixture, and returns the path to pass on the command line.
    QString Save(const QString &name, const TPosition &position)
    {
        const QString path = scratch_.filePath(name);
        calculator::SavePositionFile(path, position);
        return path;
    }
    QTemporaryDir scratch_;
};

TPosition BullCallSpread()
{
    TPosition position;
    position.Market = {100, 0.05, 0.25, 0, QDate(), QDate(2026, 12, 14)};
    // Both legs share one expiry; the first is the 95 call bought at 7.40 and the second the 105
    // call sold at 1.60, giving a net debit of 5.80 times a multiplier of 100.
    position.Legs = {{TLegKind::Call, true, 1, 95, QDate(2027, 1, 15), 0, 7.4},
                     {TLegKind::Call, false, 1, 105, QDate(2027, 1, 15), 0, 1.6}};
    return position;
}

TEST_F(SummaryCommand, PrintsTheSummaryAsJsonWithoutADisplay)
{
    const QString path = Save(QStringLiteral("spread.varigon"), BullCallSpread());
    const TRun run = RunVarigon({QStringLiteral("--summary"), path});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();

    QJsonParseError error;
    const QJsonObject summary = QJsonDocument::fromJson(run.Out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out.toStdString();
    // The exact key count rules out extra fields in the output.
    const QStringList keys = {"NetPremium", "MaxProfit", "MaxLoss", "BreakEvens", "ProbabilityOfProfit",
                              "Delta", "Gamma", "Theta", "Vega", "Rho"};
    EXPECT_EQ(summary.keys().size(), keys.size()) << run.Out.toStdString();
    qsizetype previous = -1;
    for (const QString &key : keys) {
        // The order is checked in the raw bytes because QJsonObject sorts its keys. indexOf
        // returns -1 for a missing key, which fails the comparison with previous. The pattern
        // needs a space after the colon, so the program must write indented JSON.
        const qsizetype at = run.Out.indexOf('"' + key.toUtf8() + "\": ");
        EXPECT_GT(at, previous) << key.toStdString() << " missing or out of the struct's order";
        previous = at;
        const QJsonValue value = summary.value(key);
        // Only MaxProfit and MaxLoss may be null, for an unlimited bound; BreakEvens must be an
        // array and every other key a number.
        const bool bound = key == u"MaxProfit" || key == u"MaxLoss";
        EXPECT_TRUE(key == u"BreakEvens" ? value.isArray() : value.isDouble() || (bound && value.isNull()))
            << key.toStdString();
    }
    // Paid 7.40 for the 95 call, received 1.60 for the 105: 580 a contract,
    // at most 1000 - 580 = 420 to gain, 580 to lose, even at 95 + 5.80.
    EXPECT_EQ(summary.value("NetPremium").toDouble(), 580);
    EXPECT_NEAR(summary.value("MaxProfit").toDouble(), 420, 1e-9);
    EXPECT_NEAR(summary.value("MaxLoss").toDouble(), 580, 1e-9);
    ASSERT_EQ(summary.value("BreakEvens").toArray().size(), 1);
    EXPECT_NEAR(summary.value("BreakEvens").toArray().at(0).toDouble(), 100.8, 1e-9);

    // Every figure at full precision: the very doubles the model gives.
    const TPosition spread = BullCallSpread();
    // Comparing with == against the same model run in this process means any rounding when the
    // program writes its JSON would show up as a mismatch.
    const calculator::TStrategySummary expected = calculator::AnalyseStrategy(spread.Legs, spread.Market);
    EXPECT_EQ(summary.value("Delta").toDouble(), expected.Delta);
    EXPECT_EQ(summary.value("Theta").toDouble(), expected.Theta);
    EXPECT_EQ(summary.value("ProbabilityOfProfit").toDouble(), expected.ProbabilityOfProfit);

    // This run also checks the --summary=path form, and its stdout must match the first run byte
    // for byte even though the locale writes decimals with a comma.
    const TRun comma = RunVarigon({QStringLiteral("--summary=") + path}, QStringLiteral(VARIGON_COMMA_LOCALE));
    EXPECT_EQ(comma.Status, 0);
    EXPECT_EQ(comma.Out, run.Out) << "the regional settings changed the numbers";
}

TEST_F(SummaryCommand, WritesUnlimitedAsNull)
{
    TPosition nakedCall = BullCallSpread();
    // Dropping the first leg leaves only the short 105 call. Its loss has no upper bound, and its
    // profit is capped at the premium received: 1.60 × 100 = 160.
    nakedCall.Legs.erase(nakedCall.Legs.begin());
    const TRun run = RunVarigon({QStringLiteral("--summary"), Save(QStringLiteral("naked.varigon"), nakedCall)});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(run.Out).object();
    EXPECT_TRUE(summary.value("MaxLoss").isNull()) << run.Out.toStdString();
    EXPECT_NEAR(summary.value("MaxProfit").toDouble(), 160, 1e-9);
}

TEST_F(SummaryCommand, UnreadableFileGivesTheWindowsMessageAndStatus2)
{
    // Two different failures are covered, a file that does not exist and a file whose content is
    // not JSON.
    const QString missing = scratch_.filePath(QStringLiteral("missing.varigon"));
    const QString notJson = scratch_.filePath(QStringLiteral("notes.varigon"));
    {
        QFile file(notJson);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shopping list\n");
    }
    for (const QString &path : {missing, notJson}) {
        std::string message;
        try {
            // The expected text comes from the library itself, so the test does not depend on its
            // wording. If no exception is thrown, message stays empty and stderr must then be a
            // bare newline.
            calculator::OpenPositionFile(path);
        } catch (const calculator::EPositionFile &error) {
            message = error.what();
        }
        const TRun run = RunVarigon({QStringLiteral("--summary"), path});
        // Status 2 marks a file that cannot be read, with nothing written to stdout.
        EXPECT_EQ(run.Status, 2) << path.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_EQ(run.Err.toStdString(), message + "\n");
    }
}

TEST_F(SummaryCommand, PositionTheModelRefusesGivesItsMessageAndStatus3)
{
    TPosition expiring = BullCallSpread();
    // Putting the second leg's expiry on the calculation date makes the model throw instead of
    // returning a summary.
    expiring.Legs[1].Expiration = expiring.Market.CalculationDate;
    std::string message;
    try {
        calculator::AnalyseStrategy(expiring.Legs, expiring.Market);
    } catch (const platform::Exception &error) {
        message = error.what();
    }
    // Legs are numbered from 1 in the message, and the assertion stops the test before the program
    // runs if the model accepts the position.
    ASSERT_NE(message.find("leg 2"), std::string::npos) << message;
    const TRun run = RunVarigon({QStringLiteral("--summary"), Save(QStringLiteral("expiring.varigon"), expiring)});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    EXPECT_EQ(run.Err.toStdString(), message + "\n");
}

TEST(CommandLine, TellsTheSummaryFromTheWindowAndRefusesTheRest)
{
    // Summary and File are checked even when an error is expected, so the partial result of a
    // refused command line is pinned down as well.
    struct Case {
        QStringList arguments;
        bool summary;
        QString file;
        bool error;
    };
    // The first argument is the program name. The -- separator turns --summary into a file name. A
    // second file and an unknown option are both refused, and so is Qt's own -platform option.
    const Case cases[] = {
        {{"varigon"}, false, "", false},
        {{"varigon", "a.varigon"}, false, "a.varigon", false},
        {{"varigon", "--summary", "a.varigon"}, true, "a.varigon", false},
        {{"varigon", "--summary=a.varigon"}, true, "a.varigon", false},
        {{"varigon", "--", "--summary"}, false, "--summary", false},
        {{"varigon", "--summary"}, true, "", true},
        {{"varigon", "--summary", "a.varigon", "b.varigon"}, true, "a.varigon", true},
        {{"varigon", "a.varigon", "b.varigon"}, false, "", true},
        {{"varigon", "--colour"}, false, "", true},
        {{"varigon", "-platform", "offscreen", "--summary", "a.varigon"}, true, "a.varigon", true},
    };
    for (const Case &c : cases) {
        const ui::TCommandLine command = ui::ParseCommandLine(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(command.Summary, c.summary) << shown;
        EXPECT_EQ(command.File, c.file) << shown;
        EXPECT_EQ(!command.Error.isEmpty(), c.error) << shown << ": " << command.Error.toStdString();
    }
    // A summary request with no file must exit with the bad-command-line status, write nothing to
    // stdout and explain the problem on stderr.
    const TRun bad = RunVarigon({QStringLiteral("--summary")});
    EXPECT_EQ(bad.Status, ui::kBadCommandLine);
    EXPECT_TRUE(bad.Out.isEmpty());
    EXPECT_FALSE(bad.Err.isEmpty());
}

} // namespace
