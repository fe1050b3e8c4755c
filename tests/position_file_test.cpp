// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_file.h"
#include "calculator/position_summary.h"
#include "calculator/strategy_presets.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using calculator::EPositionFile;
using calculator::TLegKind;
using calculator::TPosition;
using calculator::TStrategyLeg;

// Two legs, so that "leg 2" is told from "leg 1"; every value as the writer
// writes it, keys in its order.
const char kTwoLegs[] = R"({
    "format": "varigon-strategy",
    "version": 1,
    "market": {
        "securityPrice": 100,
        "rate": 0.05,
        "volatility": 0.25,
        "dividend": 0,
        "dividendDate": null,
        "calculationDate": "2026-12-14"
    },
    "legs": [
        {
            "side": "buy",
            "quantity": 1,
            "type": "call",
            "strike": 100,
            "expiration": "2027-01-15",
            "volatility": null,
            "entryPrice": 3.08
        },
        {
            "side": "sell",
            "quantity": 2,
            "type": "put",
            "strike": 95,
            "expiration": "2027-02-19",
            "volatility": 0.275,
            "entryPrice": 1.25
        }
    ],
    "note": "Iron condor, Monday"
}
)";

// kTwoLegs with the `nth` (from 0) occurrence of `from` replaced.
std::string Edited(const std::string &from, const std::string &to, int nth = 0)
{
    // Searches from at + 1 for each later occurrence, so nth 1 replaces the second match even when
    // two matches overlap.
    std::string text = kTwoLegs;
    std::size_t at = text.find(from);
    for (int i = 0; i < nth && at != std::string::npos; ++i)
        at = text.find(from, at + 1);
    // When the text is not found, the case is marked failed and the unedited document is returned,
    // so an edit that no longer matches cannot quietly test the valid file instead.
    if (at == std::string::npos)
        ADD_FAILURE() << "\"" << from << "\" is not in the document";
    else
        text.replace(at, from.size(), to);
    return text;
}

// Returns the reader's message, or a fixed text when nothing was thrown, so EXPECT_EQ prints
// something meaningful either way.
std::string ReadError(const std::string &text)
{
    try {
        calculator::ReadPosition(QByteArray::fromStdString(text));
    } catch (const EPositionFile &error) {
        return error.what();
    }
    return "(read without an error)";
}

TEST(PositionFile, ReadsEveryFieldOfTheDocument)
{
    const TPosition position = calculator::ReadPosition(kTwoLegs);
    EXPECT_EQ(position.Market.SecurityPrice, 100);
    EXPECT_EQ(position.Market.Rate, 0.05);
    EXPECT_EQ(position.Market.Volatility, 0.25);
    EXPECT_EQ(position.Market.Dividend, 0);
    // A null dividend date reads as an invalid QDate.
    EXPECT_FALSE(position.Market.DividendDate.isValid());
    EXPECT_EQ(position.Market.CalculationDate, QDate(2026, 12, 14));
    ASSERT_EQ(position.Legs.size(), 2u);
    const TStrategyLeg &call = position.Legs[0];
    EXPECT_TRUE(call.Kind == TLegKind::Call && call.IsLong && call.Quantity == 1);
    EXPECT_EQ(call.Strike, 100);
    EXPECT_EQ(call.Expiration, QDate(2027, 1, 15));
    // A null leg volatility reads as 0.
    EXPECT_EQ(call.Volatility, 0) << "null takes the market's";
    EXPECT_EQ(call.EntryPrice, 3.08);
    const TStrategyLeg &put = position.Legs[1];
    EXPECT_TRUE(put.Kind == TLegKind::Put && !put.IsLong && put.Quantity == 2);
    EXPECT_EQ(put.Strike, 95);
    EXPECT_EQ(put.Expiration, QDate(2027, 2, 19));
    EXPECT_EQ(put.Volatility, 0.275);
    EXPECT_EQ(put.EntryPrice, 1.25);
    EXPECT_EQ(position.Note, QStringLiteral("Iron condor, Monday"));
}

// The writer's layout, key order and number format, checked against the
// text written out by hand; the same whatever the regional settings.
TEST(PositionFile, WritesTheDocumentByteForByteInAnyLocale)
{
    TPosition position;
    // The aggregate follows the document's key order: security price, rate, volatility, dividend,
    // dividend date, calculation date. The call's volatility of 0 is expected to be written as
    // null.
    position.Market = {100, 0.05, 0.25, 0, QDate(), QDate(2026, 12, 14)};
    position.Legs = {{TLegKind::Call, true, 1, 100, QDate(2027, 1, 15), 0, 3.08},
                     {TLegKind::Put, false, 2, 95, QDate(2027, 2, 19), 0.275, 1.25}};
    position.Note = QStringLiteral("Iron condor, Monday");
    EXPECT_EQ(calculator::WritePosition(position).toStdString(), kTwoLegs);

    // The current name is copied into a std::string, because the next setlocale call may overwrite
    // the buffer its pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // LOCPATH points the C library at the test's own locale files, so the comma locale loads
    // without being installed on the system.
    setenv("LOCPATH", VARIGON_TEST_LOCPATH, 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, VARIGON_COMMA_LOCALE), nullptr);
    // Both the C numeric locale and Qt's default now use a comma, so the writer can rely on
    // neither for its decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string german = calculator::WritePosition(position).toStdString();
    // Both locales are restored before the comparison, so a mismatch does not leave later tests
    // running with a comma.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(german, kTwoLegs);
}

TEST(PositionFile, AcceptsWhatTheFormatLeavesOpen)
{
    // A whole number written as a fraction, and a stock leg's strike and
    // expiration, whatever they hold.
    const auto read = [](const std::string &text) { return calculator::ReadPosition(QByteArray::fromStdString(text)); };
    // 2.0 and 3e0 are whole numbers in another notation and must be read as 2 and 3.
    const TPosition twoAsFraction = read(Edited(R"("quantity": 2)", R"("quantity": 2.0)"));
    EXPECT_EQ(twoAsFraction.Legs[1].Quantity, 2);
    const TPosition exponent = read(Edited(R"("quantity": 2)", R"("quantity": 3e0)"));
    EXPECT_EQ(exponent.Legs[1].Quantity, 3);

    // The second leg becomes a stock leg with a strike of the wrong type and an expiration of the
    // wrong type; reading succeeds and gives a strike of 0 and an invalid date.
    std::string stock = Edited(R"("type": "put")", R"("type": "stock")");
    stock = std::string(QByteArray::fromStdString(stock).replace(R"("strike": 95)", R"("strike": "n/a")")
                            .replace(R"("expiration": "2027-02-19")", R"("expiration": 7)"));
    const TPosition withStock = read(stock);
    EXPECT_EQ(withStock.Legs[1].Kind, TLegKind::Stock);
    EXPECT_EQ(withStock.Legs[1].Strike, 0);
    EXPECT_FALSE(withStock.Legs[1].Expiration.isValid());

    const TPosition dividend = read(Edited(R"("dividendDate": null)", R"("dividendDate": "2027-01-04")"));
    EXPECT_EQ(dividend.Market.DividendDate, QDate(2027, 1, 4));
    const char noLegs[] = R"({"format": "varigon-strategy", "version": 1, "market": {"securityPrice": 1,
        "rate": 0, "volatility": 0, "dividend": 0, "dividendDate": null, "calculationDate": "2026-01-01"},
        "legs": [], "note": ""})";
    // An empty list of legs is not refused when reading.
    EXPECT_EQ(calculator::ReadPosition(noLegs).Legs.size(), 0u)
        << "no legs reads; the model is the one to refuse them";
}

TEST(PositionFile, RefusesEachFaultWithAMessageNamingIt)
{
    struct Case {
        const char *fault;
        std::string text;
        std::string message;
    };
    // Prefixes for faults inside the market object and inside the second leg; the messages name
    // the leg counting from 1.
    const std::string market = "market: the field ";
    const std::string leg2 = "leg 2: the field ";
    // The cut-short case drops the closing brace and the final newline (sizeof counts the
    // terminating NUL as well), so the reported byte is the end of the text. The unknown-key case
    // keeps version 1, so the new key is simply refused. Removals that take a field's leading
    // comma with them keep the JSON valid, so the missing field, not a syntax error, is reported.
    // 2147483648 is one past the largest int.
    const Case cases[] = {
        {"cut short", std::string(kTwoLegs).substr(0, sizeof kTwoLegs - 3),
         "it is not JSON (unterminated object at byte " + std::to_string(sizeof kTwoLegs - 3) + ")"},
        {"empty file", "", "it is not JSON (illegal value at byte 0)"},
        {"another format", Edited("varigon-strategy", "spreadsheet"), "it is not a Varigon strategy file"},
        {"no format", Edited(R"("format": "varigon-strategy",)", ""), "it is not a Varigon strategy file"},
        {"a list", "[1, 2]", "it is not a Varigon strategy file"},
        {"newer version", Edited(R"("version": 1)", R"("version": 2)"),
         "it was made by a newer Varigon (file version 2; this one reads version 1)"},
        {"newer version with new keys", Edited(R"("note")", R"("colour": "red", "note")"),
         "unknown field \"colour\""},
        {"version as text", Edited(R"("version": 1)", R"("version": "1")"), "the field \"version\" is not a number"},
        {"version 0", Edited(R"("version": 1)", R"("version": 0)"),
         "the field \"version\" must be a whole number from 1 to 2147483647"},
        {"no version", Edited(R"("version": 1,)", ""), "the field \"version\" is missing"},
        {"no market", Edited(R"("market")", R"("merket")"), "unknown field \"merket\""},
        {"market not an object",
         R"({"format": "varigon-strategy", "version": 1, "market": 5, "legs": [], "note": ""})",
         "the field \"market\" is not an object"},
        {"legs not a list",
         R"({"format": "varigon-strategy", "version": 1, "market": {"securityPrice": 1, "rate": 0,
             "volatility": 0, "dividend": 0, "dividendDate": null, "calculationDate": "2026-01-01"},
             "legs": {}, "note": ""})",
         "the field \"legs\" is not a list"},
        {"missing market field", Edited(R"("rate": 0.05,)", ""), market + "\"rate\" is missing"},
        {"missing calculation date", Edited(R"(,
        "calculationDate": "2026-12-14")", ""), market + "\"calculationDate\" is missing"},
        {"price as text", Edited(R"("securityPrice": 100)", R"("securityPrice": "100")"),
         market + "\"securityPrice\" is not a number"},
        {"negative price", Edited(R"("securityPrice": 100)", R"("securityPrice": -100)"),
         market + "\"securityPrice\" must not be negative"},
        {"negative dividend", Edited(R"("dividend": 0)", R"("dividend": -0.5)"),
         market + "\"dividend\" must not be negative"},
        {"no such day", Edited("2026-12-14", "2026-02-30"), market + "\"calculationDate\" is not a date (YYYY-MM-DD)"},
        {"date with a time", Edited("2026-12-14", "2026-12-14T10:00"),
         market + "\"calculationDate\" is not a date (YYYY-MM-DD)"},
        {"date as a number", Edited("\"2026-12-14\"", "20261214"),
         market + "\"calculationDate\" is not a date (YYYY-MM-DD)"},
        {"null calculation date", Edited("\"2026-12-14\"", "null"),
         market + "\"calculationDate\" is not a date (YYYY-MM-DD)"},
        {"dividend date in another form", Edited(R"("dividendDate": null)", R"("dividendDate": "14.12.2026")"),
         market + "\"dividendDate\" is not a date (YYYY-MM-DD) or null"},
        {"unknown market key", Edited(R"("rate")", R"("currency": "EUR", "rate")"),
         "market: unknown field \"currency\""},
        {"leg not an object", Edited("    \"legs\": [\n", "    \"legs\": [\n        7,\n"), "leg 1: not an object"},
        {"missing leg field", Edited(R"(,
            "entryPrice": 1.25)", ""), leg2 + "\"entryPrice\" is missing"},
        {"unknown leg key", Edited(R"("side": "sell")", R"("side": "sell", "colour": "red")"),
         "leg 2: unknown field \"colour\""},
        {"side misspelt", Edited(R"("side": "sell")", R"("side": "short")"),
         leg2 + "\"side\" is not \"buy\" or \"sell\""},
        {"type in capitals", Edited(R"("type": "put")", R"("type": "Put")"),
         leg2 + "\"type\" is not \"call\", \"put\" or \"stock\""},
        {"strike null on an option", Edited(R"("strike": 95)", R"("strike": null)"),
         leg2 + "\"strike\" is not a number"},
        {"expiration missing its day", Edited("2027-02-19", "2027-02"),
         leg2 + "\"expiration\" is not a date (YYYY-MM-DD)"},
        {"quantity as text", Edited(R"("quantity": 2)", R"("quantity": "2")"), leg2 + "\"quantity\" is not a number"},
        {"fractional quantity", Edited(R"("quantity": 2)", R"("quantity": 2.5)"),
         leg2 + "\"quantity\" must be a whole number from 1 to 2147483647"},
        {"no quantity", Edited(R"("quantity": 2)", R"("quantity": 0)"),
         leg2 + "\"quantity\" must be a whole number from 1 to 2147483647"},
        {"quantity beyond an int", Edited(R"("quantity": 2)", R"("quantity": 2147483648)"),
         leg2 + "\"quantity\" must be a whole number from 1 to 2147483647"},
        {"leg volatility 0", Edited(R"("volatility": 0.275)", R"("volatility": 0)"),
         leg2 + "\"volatility\" must be above 0"},
        {"leg volatility as text", Edited(R"("volatility": 0.275)", R"("volatility": "27.5%")"),
         leg2 + "\"volatility\" is not a number or null"},
        {"negative entry price", Edited(R"("entryPrice": 1.25)", R"("entryPrice": -1.25)"),
         leg2 + "\"entryPrice\" must not be negative"},
        {"note missing", Edited(R"(,
    "note": "Iron condor, Monday")", ""), "the field \"note\" is missing"},
        {"note not text", Edited(R"("Iron condor, Monday")", "null"), "the field \"note\" is not text"},
    };
    // Each case prints its label and the whole document on failure, since most differ from
    // kTwoLegs by a single edit.
    for (const Case &c : cases)
        EXPECT_EQ(ReadError(c.text), c.message) << c.fault << ":\n" << c.text;
}

TEST(PositionFile, HoldsAHundredLegsAndNoMore)
{
    // The legs of the list built here replace the document's two.
    auto withLegs = [](int count) {
        // Every leg but the first is preceded by a comma, giving a valid JSON array for any count,
        // including 0.
        std::string legs;
        for (int i = 0; i < count; ++i)
            legs += std::string(i == 0 ? "" : ",") +
                    R"({"side": "buy", "quantity": 1, "type": "call", "strike": 100, "expiration": "2027-01-15",
                        "volatility": null, "entryPrice": 3})";
        return R"({"format": "varigon-strategy", "version": 1, "market": {"securityPrice": 100, "rate": 0.05,
            "volatility": 0.25, "dividend": 0, "dividendDate": null, "calculationDate": "2026-12-14"},
            "legs": [)" + legs + R"(], "note": ""})";
    };
    // 100 legs read and 101 are refused with the count in the message.
    EXPECT_EQ(calculator::ReadPosition(QByteArray::fromStdString(withLegs(100))).Legs.size(), 100u);
    EXPECT_EQ(ReadError(withLegs(101)), "it has 101 legs; a position holds at most 100");

    // The writer refuses a 101st leg too, so a position read at the limit and then grown cannot be
    // saved.
    TPosition tooMany = calculator::ReadPosition(QByteArray::fromStdString(withLegs(100)));
    tooMany.Legs.push_back(tooMany.Legs.front());
    EXPECT_THROW(calculator::WritePosition(tooMany), EPositionFile);
}

// A scratch folder that a process without root's rights may enter.
class PositionFileOnDisk : public ::testing::Test {
protected:
    // Owner rwx, others r-x: a child process running as another user can enter the scratch folder
    // and read in it.
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.isValid());
        QFile::setPermissions(scratch_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther);
    }
    // Builds a path inside the scratch folder, which QTemporaryDir deletes when the fixture is
    // destroyed.
    QString Path(const QString &name) const { return scratch_.filePath(name); }

    // A failed assertion here returns only from this helper, not from the calling test; gtest
    // still marks the test as failed.
    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // An unreadable file yields a marker text rather than empty bytes, so it cannot pass for an
    // empty file in a comparison.
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    static std::string OpenError(const QString &path)
    {
        try {
            calculator::OpenPositionFile(path);
        } catch (const EPositionFile &error) {
            return error.what();
        }
        return "(opened without an error)";
    }

    // Runs `save` in a child process, as nobody when the tests run as root
    // (root writes through any folder's permissions), with `fileSizeLimit`
    // bytes at most per file where given, to stand for a full disk. Returns
    // the message the save raised, or what went wrong.
    static std::string SaveInChild(const std::function<void()> &save, rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        // The pipe carries the child's message back to the parent, because the child's memory is
        // its own after fork.
        int channel[2];
        if (pipe(channel) != 0)
            return "(no pipe)";
        const pid_t child = fork();
        if (child == 0) {
            // The child closes the read end and keeps only the write end.
            close(channel[0]);
            std::string message = "(saved without an error)";
            // Soft and hard limits are set to the same value, so the child cannot raise its own
            // limit again.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG, "File too large",
            // instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // The file limit is set while still privileged, and the group is changed before the
            // user, since a process no longer running as root cannot change its group. Either
            // failure is reported instead of saving.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)))
                message = "(could not limit the child)";
            else {
                try {
                    // Only EPositionFile is caught; any other exception leaves the message as
                    // "saved without an error".
                    save();
                } catch (const EPositionFile &error) {
                    message = error.what();
                }
            }
            const ssize_t written = write(channel[1], message.data(), message.size());
            // _exit leaves the forked copy without running exit handlers or static destructors, so
            // the parent's test state is not flushed or torn down twice.
            _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
        }
        // The parent closes its write end so that read returns 0 once the child has closed its
        // own, ending the loop below.
        close(channel[1]);
        std::string message;
        char buffer[512];
        // Reads until end of file or an error and appends each chunk, so messages longer than the
        // buffer arrive whole.
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, static_cast<std::size_t>(n));
        close(channel[0]);
        int status = 0;
        // Reaps the child so it does not linger; its exit status is not checked.
        waitpid(child, &status, 0);
        return message;
    }

    QTemporaryDir scratch_;
};

TPosition SomePosition()
{
    // kTwoLegs as a TPosition, so a save writes back exactly that document.
    return calculator::ReadPosition(kTwoLegs);
}

TEST_F(PositionFileOnDisk, SavedFileOpensToTheSamePosition)
{
    const QString path = Path(QStringLiteral("condor.varigon"));
    calculator::SavePositionFile(path, SomePosition());
    // The saved bytes must equal the document, and opening and writing them again must give the
    // same text.
    EXPECT_EQ(Bytes(path).toStdString(), kTwoLegs);
    EXPECT_EQ(calculator::WritePosition(calculator::OpenPositionFile(path)).toStdString(), kTwoLegs);
}

TEST_F(PositionFileOnDisk, FailedSaveLeavesTheOldFileWholeAndSaysWhy)
{
    const QByteArray old = "the old file's bytes\n";
    const QString locked = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(scratch_.path()).mkdir(QStringLiteral("locked")));
    const QString inLocked = locked + QStringLiteral("/old.varigon");
    WriteBytes(inLocked, old);
    // The old file itself is writable by anyone, while its folder lets no one create files in it.
    QFile::setPermissions(inLocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // A save that must write beside the file therefore fails with permission denied even though
    // the file itself could be written.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString free = Path(QStringLiteral("old.varigon"));
    WriteBytes(free, old);
    QFile::setPermissions(free, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // The scratch folder is writable by all, so the child, running as another user, can create
    // files beside "old.varigon".
    QFile::setPermissions(scratch_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);

    TPosition large = SomePosition();
    // A 64 KiB note is far larger than the 4096-byte file limit used for the full-disk case.
    large.Note = QString(64 * 1024, QLatin1Char('n'));
    TPosition unwritable = SomePosition();
    // A negative leg volatility is refused by the reader, so the save must refuse what it could
    // not open again.
    unwritable.Legs[1].Volatility = -0.1;

    struct Case {
        const char *fault;
        QString path;
        std::function<void()> save;
        rlim_t limit;
        std::string reason;
    };
    // Each case gives the path whose old bytes must survive, the save to run in the child, the
    // file size limit and a text its message must contain.
    const Case cases[] = {
        {"read-only folder", inLocked, [&] { calculator::SavePositionFile(inLocked, SomePosition()); },
         RLIM_INFINITY, "Permission denied"},
        {"disk full", free, [&] { calculator::SavePositionFile(free, large); }, 4096, "File too large"},
        {"value that cannot be read back", free, [&] { calculator::SavePositionFile(free, unwritable); },
         RLIM_INFINITY, "leg 2: the field \"volatility\" must be above 0"},
    };
    for (const Case &c : cases) {
        const std::string message = SaveInChild(c.save, c.limit);
        const std::string start = "Cannot save \"" + c.path.toStdString() + "\": ";
        // The message must begin with "Cannot save" and the quoted path, and contain the reason
        // anywhere after it.
        EXPECT_EQ(message.substr(0, start.size()), start) << c.fault;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.fault << ": " << message;
        EXPECT_EQ(Bytes(c.path), old) << c.fault;
    }
    // Files only, so the "locked" folder is not listed; any extra entry is a temporary file a
    // failed save left behind.
    EXPECT_EQ(QDir(scratch_.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.varigon")})
        << "a temporary file was left behind";
    EXPECT_EQ(QDir(locked).entryList(QDir::Files), QStringList{QStringLiteral("old.varigon")});
}

TEST_F(PositionFileOnDisk, NameThatCannotBeWrittenSaysWhy)
{
    // A folder named like a position file, so saving to that name must fail.
    ASSERT_TRUE(QDir(scratch_.path()).mkdir(QStringLiteral("folder.varigon")));
    struct Case {
        const char *fault;
        QString path;
        std::string reason;
    };
    const Case cases[] = {
        {"no such folder", Path(QStringLiteral("missing/x.varigon")), "No such file or directory"},
        {"a folder's name", Path(QStringLiteral("folder.varigon")), "directory"},
    };
    for (const Case &c : cases) {
        std::string message;
        try {
            calculator::SavePositionFile(c.path, SomePosition());
        } catch (const EPositionFile &error) {
            message = error.what();
        }
        // rfind from position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(message.rfind("Cannot save \"" + c.path.toStdString() + "\": ", 0), 0u) << c.fault << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.fault << ": " << message;
    }
}

TEST_F(PositionFileOnDisk, OpenNamesTheFileAndWhatIsWrong)
{
    const QString missing = Path(QStringLiteral("missing.varigon"));
    // Open messages end with a full stop, unlike the reader's own messages.
    EXPECT_EQ(OpenError(missing), "Cannot open \"" + missing.toStdString() + "\": No such file or directory.");

    const QString newer = Path(QStringLiteral("newer.varigon"));
    WriteBytes(newer, QByteArray::fromStdString(Edited(R"("version": 1)", R"("version": 3)")));
    EXPECT_EQ(OpenError(newer), "Cannot open \"" + newer.toStdString() +
                                    "\": it was made by a newer Varigon (file version 3; this one reads version 1).");

    // Exactly 1 MiB opens; a byte more is refused by its size, even when it is
    // a valid position padded with spaces.
    const QString limit = Path(QStringLiteral("limit.varigon"));
    const QString over = Path(QStringLiteral("over.varigon"));
    QByteArray padded(kTwoLegs);
    // The document is padded with spaces to exactly kMaxPositionFileBytes; spaces are valid JSON,
    // so only the size decides.
    padded += QByteArray(calculator::kMaxPositionFileBytes - padded.size(), ' ');
    WriteBytes(limit, padded);
    EXPECT_EQ(calculator::OpenPositionFile(limit).Legs.size(), 2u);
    // One byte more than the limit is refused with the size message, whatever the content.
    WriteBytes(over, padded + ' ');
    EXPECT_EQ(OpenError(over), "Cannot open \"" + over.toStdString() + "\": it is larger than 1 MiB.");

    // A folder path must still give a message that begins with "Cannot open" and the quoted path.
    EXPECT_NE(OpenError(scratch_.path()).rfind("Cannot open \"" + scratch_.path().toStdString() + "\": ", 0),
              std::string::npos)
        << "a folder is no file";
}

// Every preset, saved, opened and saved again, gives the same bytes, the same
// legs and the same summary.
TEST_F(PositionFileOnDisk, EveryPresetRoundTrips)
{
    // A dividend and a dividend date are set, so the date is written as text rather than null on
    // every round trip.
    const calculator::TMarket market{123.45, 0.031, 0.285, 0.8, QDate(2027, 1, 8), QDate(2026, 12, 14)};
    // The presets are reached by casting each index from 0 to kPresetCount - 1 to TPreset.
    for (int i = 0; i < calculator::kPresetCount; ++i) {
        const auto preset = static_cast<calculator::TPreset>(i);
        const std::string name = calculator::PresetName(preset).toStdString();
        const TPosition position{market, calculator::PresetLegs(preset, market, QDate(2027, 1, 15)),
                                 QString::fromStdString(name)};
        const QString path = Path(QStringLiteral("preset-%1.varigon").arg(i));
        calculator::SavePositionFile(path, position);
        const QByteArray saved = Bytes(path);
        const TPosition opened = calculator::OpenPositionFile(path);
        const QString again = Path(QStringLiteral("again-%1.varigon").arg(i));
        calculator::SavePositionFile(again, opened);
        // Saving what was opened must give the same bytes as the first save.
        EXPECT_EQ(Bytes(again), saved) << name;

        ASSERT_EQ(opened.Legs.size(), position.Legs.size()) << name;
        for (std::size_t l = 0; l < opened.Legs.size(); ++l) {
            const TStrategyLeg &a = position.Legs[l], &b = opened.Legs[l];
            // A stock leg's strike and expiration are not compared, because reading them back
            // gives 0 and an invalid date whatever was saved.
            const bool stock = a.Kind == TLegKind::Stock;
            EXPECT_TRUE(a.Kind == b.Kind && a.IsLong == b.IsLong && a.Quantity == b.Quantity &&
                        (stock || (a.Strike == b.Strike && a.Expiration == b.Expiration)) &&
                        a.Volatility == b.Volatility && a.EntryPrice == b.EntryPrice)
                << name << ", leg " << l + 1;
        }
        // The two summaries, as JSON, must match, so the opened legs and market analyse to the
        // same result as the originals.
        EXPECT_EQ(calculator::SummaryJson(calculator::AnalyseStrategy(opened.Legs, opened.Market)),
                  calculator::SummaryJson(calculator::AnalyseStrategy(position.Legs, position.Market)))
            << name;
    }
}

} // namespace
