// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

// The strategy window's file commands, driven through the real window: the
// File menu and its shortcuts, the file dialogs, the question before unsaved
// changes go, the note, the Today button and the program's start with a file.

#include "calculator/conversions.h"
#include "calculator/position_file.h"
#include "calculator/position_state.h"
#include "calculator/strategy_legs_model.h"
#include "calculator/strategy_presets.h"
#include "platform/stale_marks.h"
#include "ui/command_line.h"
#include "ui/strategy_file_actions.h"
#include "ui/strategy_window.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using calculator::TLegKind;
using calculator::TMarket;
using calculator::TPosition;
using calculator::TStrategyLeg;
using calculator::TStrategyState;

namespace {

// Reads a whole file for byte comparisons; a file that cannot be opened gives the marker text
// instead of an empty array, so a missing file never equals bytes that were expected to be
// written.
QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces the file's contents; a failed open is a fatal gtest failure, which returns from this
// helper only.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A position with a bit of everything: a dividend, a stock leg, a leg of its
// own volatility, a sold leg and a calendar's later expiration.
TPosition SamplePosition(const QDate &on)
{
    TPosition position;
    // Rate and volatility are fractions a year: 0.0425 shows as 4.25 in the window's % field, as
    // the start-up test expects.
    position.Market = {101.5, 0.0425, 0.3, 1.25, on.addDays(20), on};
    // Only the put has a non-zero value in its sixth place, the 110 call expires 45 days after the
    // other options, and the stock leg has no strike or expiration.
    position.Legs = {
        {TLegKind::Call, true, 2, 100, on.addDays(45), 0, 4.5},
        {TLegKind::Put, false, 1, 95, on.addDays(45), 0.35, 2.25},
        {TLegKind::Call, false, 3, 110, on.addDays(90), 0, 1.75},
        {TLegKind::Stock, true, 100, 0, {}, 0, 99.5},
    };
    // A line break and characters outside Latin-1 make the note's trip through the file and the
    // note editor check more than plain ASCII.
    position.Note = QStringLiteral("Bought on the dip.\nRoll the short call in March — «maybe».");
    return position;
}

} // namespace

// Each test gets a fresh temporary directory for its strategy files and the program's settings,
// and starts with the strategy window opened from the first page and made active.
class StrategyFileTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // The old value is kept for TearDown. Until then, settings go under the temporary
        // directory, where the recent-files test looks for them, and the user's own configuration
        // is left alone.
        previous_config_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
        // Clicking the first page's button opens the strategy window, which StrategyWindowOf then
        // finds.
        ClickCentre(Form().ButtonStrategy);
        window_ = StrategyWindowOf(Form());
        ASSERT_NE(window_, nullptr);
        files_ = FileActionsOf(*window_);
        ASSERT_NE(files_, nullptr);
        ActivateStrategy();
    }

    void TearDown() override
    {
        // Drops the answerer that Answer installed, so its captured path and button cannot answer
        // boxes raised by a later test.
        AnswerBoxes({});
        qputenv("XDG_CONFIG_HOME", previous_config_);
        WindowTest::TearDown();
    }

    // Every file a test writes lives in the temporary directory and goes with it.
    QString FilePath(const QString &name) const { return dir_.filePath(name); }

    // Activation goes through the window system and is not immediate, so it is awaited. Key
    // presses sent before the window is active would not reach its shortcuts.
    void ActivateStrategy()
    {
        // The strategy window is the first page's child: isActiveWindow() answers for the pair.
        if (QApplication::activeWindow() == window_)
            return;
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window_; }));
    }

    // A key pressed in the strategy window, as the user presses it there.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ActivateStrategy();
        // With no focused child the window itself takes the key, so its shortcuts still resolve.
        QWidget *target = window_->focusWidget() ? window_->focusWidget() : window_;
        QTest::keyClick(target, key, modifiers);
    }

    // End moves the cursor to the end of the line, so the text is appended. In BuildIronCondor
    // followed by the first test, the note becomes "Friday's check, changed".
    void TypeInto(QWidget *field, const QString &text)
    {
        ActivateStrategy();
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, text);
    }

    // Ctrl+A selects the field's whole text, so the typed text replaces it instead of adding to
    // it.
    void RetypeInto(QLineEdit *field, const QString &text)
    {
        ActivateStrategy();
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // The file dialogs take `path`; a question is answered with `button`.
    void Answer(const QString &path, QMessageBox::StandardButton button = QMessageBox::Cancel)
    {
        // Every modal box that comes up goes through this callback. File dialogs are given the
        // path and accepted; any other box gets `button` clicked.
        AnswerBoxes([path, button](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // The path may lack the suffix. The first test passes "condor" and expects the
                // window to end up with condor.varigon.
                dialog->selectFile(path);
                // QFileDialog's accept is protected. Calling it through the public QDialog base
                // still runs the file dialog's own override by virtual dispatch, and that override
                // takes the selected file.
                static_cast<QDialog *>(dialog)->accept();
                return true;
            }
            return ClickButton(modal, button);
        });
    }

    // An iron condor around 100, with its market typed and a note.
    void BuildIronCondor()
    {
        RetypeInto(window_->EditSecurityPrice, QStringLiteral("100"));
        RetypeInto(window_->EditRate, QStringLiteral("4.25"));
        RetypeInto(window_->EditVolatility, QStringLiteral("27.5"));
        RetypeInto(window_->EditDividend, QStringLiteral("0"));
        // The combo's row index is taken as the TPreset value, so the rows must keep the enum's
        // order.
        window_->ComboPreset->setCurrentIndex(static_cast<int>(calculator::TPreset::IronCondor));
        QTest::mouseClick(window_->ButtonPreset, Qt::LeftButton);
        TypeInto(files_->EditNote, QStringLiteral("Friday's check"));
        // An iron condor has four legs; any other count means the preset was not applied.
        ASSERT_EQ(window_->State().Legs.size(), 4u);
    }

    // Everything the window shows of a position, as text.
    static QStringList Shown(TStrategyWindow &window)
    {
        // The title is included, but its "[*]" placeholder stays in windowTitle() whatever the
        // state, so the modified mark has to be checked with isWindowModified.
        QStringList shown{window.windowTitle(), window.EditSecurityPrice->text(), window.EditRate->text(),
                          window.EditVolatility->text(), window.EditDividend->text(),
                          window.DividendDate->date().toString(Qt::ISODate),
                          window.CalculationDate->date().toString(Qt::ISODate),
                          FileActionsOf(window)->EditNote->toPlainText()};
        // Every cell of the legs model, row by row, so a removed, added or changed leg alters the
        // snapshot.
        for (int row = 0; row < window.Legs->rowCount(); ++row)
            for (int column = 0; column < window.Legs->columnCount(); ++column)
                shown.append(window.Legs->index(row, column).data().toString());
        for (QLineEdit *result : {window.EditNet, window.EditMaxProfit, window.EditMaxLoss, window.EditBreakEvens,
                                  window.EditProbability, window.EditDelta, window.EditGamma, window.EditTheta,
                                  window.EditVega, window.EditRho})
            shown.append(result->text());
        return shown;
    }

    // The directory is removed with the fixture. The two window pointers below are looked up in
    // SetUp and not owned here.
    QTemporaryDir dir_;
    QByteArray previous_config_;
    TStrategyWindow *window_ = nullptr;
    TStrategyFileActions *files_ = nullptr;
};

// Save As through its dialog (the name without its suffix), then changes,
// then Open through its dialog: the window is as it was saved, and the file
// holds the market in fractions a year.
TEST_F(StrategyFileTest, SaveThenOpenRestoresEverything)
{
    BuildIronCondor();
    TStrategyState saved = window_->State();
    // The calculation date goes three days back, so the Today press later is a real change and the
    // saved state holds a date that is not today.
    saved.CalculationDate = saved.CalculationDate.addDays(-3);
    window_->SetState(saved, QStringLiteral("three days back"));
    const QDate calculation = saved.CalculationDate;

    // The name is given without its suffix. Cancel, the default answer, would meet any unexpected
    // question.
    Answer(FilePath(QStringLiteral("condor")));
    // Ctrl+Shift+S is Save As, so the dialog comes up even though the window has no file yet.
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // This snapshot is taken after the save, so it holds the title with the file name.
    const QStringList shown = Shown(*window_);
    const QString path = FilePath(QStringLiteral("condor.varigon"));
    EXPECT_EQ(files_->Path(), path);
    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{{QStringLiteral("Save Strategy As"), {}, QMessageBox::NoIcon}}));

    const QJsonObject market = QJsonDocument::fromJson(Bytes(path)).object().value(u"market").toObject();
    EXPECT_EQ(market.value(u"securityPrice").toDouble(), 100);
    // The typed "4.25" and "27.5" are stored as 0.0425 and 0.275, fractions a year, not percents.
    EXPECT_EQ(market.value(u"rate").toDouble(), 0.0425);
    EXPECT_EQ(market.value(u"volatility").toDouble(), 0.275);
    EXPECT_EQ(market.value(u"calculationDate").toString(), calculation.toString(Qt::ISODate));
    EXPECT_EQ(QJsonDocument::fromJson(Bytes(path)).object().value(u"note").toString(), u"Friday's check");

    // Four kinds of change before opening: a market field, a removed leg, the note, and the
    // calculation date by Alt+Y.
    RetypeInto(window_->EditSecurityPrice, QStringLiteral("93"));
    window_->GridLegs->setCurrentIndex(window_->Legs->index(1, 0));
    QTest::mouseClick(window_->ButtonRemoveLeg, Qt::LeftButton);
    TypeInto(files_->EditNote, QStringLiteral(", changed"));
    Press(Qt::Key_Y, Qt::AltModifier);
    // An access key clicks its button a moment later, as a mouse would.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->State().CalculationDate == QDate::currentDate(); }));
    ASSERT_NE(Shown(*window_), shown);

    // The unsaved changes make Open ask first. Discard lets it go on to the dialog, which is given
    // the saved path.
    Answer(path, QMessageBox::Discard);
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(TakeBoxes().size(), 2u) << "the question, then the dialog";
    EXPECT_EQ(window_->State(), saved);
    EXPECT_EQ(Shown(*window_), shown);
    EXPECT_FALSE(window_->isWindowModified());
}

// Opening and saving untouched gives the file's bytes again, numbers that do
// not survive a trip through the window's % texts included.
TEST_F(StrategyFileTest, OpenedAndSavedUntouchedGivesTheSameBytes)
{
    // Each case writes a position with its own market, opens it, saves it with Ctrl+S and compares
    // the bytes.
    struct Case {
        const char *name;
        TMarket market;
    };
    const QDate on(2026, 12, 14);
    const Case cases[] = {
        {"round figures", {100, 0.05, 0.25, 0, {}, on}},
        {"0.07 a year", {100.1, 0.07, 0.29, 0.3, on.addDays(10), on}},
        {"percent texts that read back a bit off", {42.125, 0.050035133876233893, 0.34605460604402277, 0, {}, on}},
        {"negative rate, tiny volatility", {7e-3, -0.005, 1e-9, 12345678.9, on.addDays(1), on}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPosition position = SamplePosition(on);
        position.Market = c.market;
        const QString path = FilePath(QString::fromLatin1(c.name) + QStringLiteral(".varigon"));
        // The reader's own writer produces the expected bytes, so the comparison does not depend
        // on a hand-written file.
        const QByteArray bytes = calculator::WritePosition(position);
        Write(path, bytes);

        ASSERT_TRUE(files_->Open(path));
        // The window already has the opened path, so Ctrl+S writes it with no dialog.
        Press(Qt::Key_S, Qt::ControlModifier);

        // Equal bytes show the window saved the numbers it opened, not the ones parsed back from
        // its % texts.
        EXPECT_EQ(Bytes(path), bytes);
    }
    // The premise of the third case: its rate, written in % and read back, is another number.
    const QString rate = calculator::DecimalText(0.050035133876233893, 2);
    // DecimalText with a shift of two gives the % text. ParseReal and ScaledParameter with
    // kPercent turn it back into a fraction, and that fraction differs from the original.
    EXPECT_NE(calculator::ScaledParameter(calculator::ParseReal(rate.toStdString()), calculator::kPercent),
              0.050035133876233893);
}

// A field typed over and back again still saves the opened number; one
// changed for good saves the new one.
TEST_F(StrategyFileTest, OnlyEditedFieldsSaveTheirTypedNumbers)
{
    const QDate on(2026, 12, 14);
    TPosition position = SamplePosition(on);
    position.Market.Rate = 0.050035133876233893;
    position.Market.Volatility = 0.34605460604402277;
    const QString path = FilePath(QStringLiteral("edited.varigon"));
    Write(path, calculator::WritePosition(position));
    ASSERT_TRUE(files_->Open(path));

    // This is the text the window shows for the long rate; typing it back is what the expected
    // result checks.
    const QString rate = window_->EditRate->text();
    RetypeInto(window_->EditRate, QStringLiteral("6"));
    RetypeInto(window_->EditRate, rate);
    // "31" is an edit for good and is stored as 0.31.
    RetypeInto(window_->EditVolatility, QStringLiteral("31"));
    Press(Qt::Key_S, Qt::ControlModifier);

    const TPosition saved = calculator::OpenPositionFile(path);
    // The rate, typed away and back again, comes out as the full-precision number it was opened
    // with.
    EXPECT_EQ(saved.Market.Rate, 0.050035133876233893);
    EXPECT_EQ(saved.Market.Volatility, 0.31);
}

TEST(DecimalText, MovesTheDigitsNotTheNumber)
{
    struct Case {
        double value;
        int shift;
        const char *text;
    };
    // The shift moves the decimal point in the text: 0.0425 shifted by 2 reads "4.25". Exponents
    // are written with a capital E, as "1E-7", and 0.1 + 0.2 keeps every digit of the double it
    // really is.
    const Case cases[] = {
        {0.07, 2, "7"},         {0.0425, 2, "4.25"},     {0.5, 2, "50"},       {-0.005, 2, "-0.5"},
        {101.5, 0, "101.5"},    {100, 0, "100"},         {0, 2, "0"},          {1e-9, 2, "1E-7"},
        {12345678.9, 0, "12345678.9"}, {0.1 + 0.2, 2, "30.000000000000004"}, {2.5e20, 0, "2.5E20"},
        {0.007, 0, "0.007"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calculator::DecimalText(c.value, c.shift), QString::fromLatin1(c.text))
            << c.value << " shifted " << c.shift;
    // While `comma` lives, the expected text has a decimal comma, so DecimalText follows the
    // locale's separator.
    const DecimalCommaLocale comma;
    EXPECT_EQ(calculator::DecimalText(0.0425, 2), u"4,25");
}

// The mark follows the undo stack and the note: saving clears it, a change
// sets it, undoing back to the saved state clears it again.
TEST_F(StrategyFileTest, TitleShowsTheFileAndItsModifiedMark)
{
    BuildIronCondor();
    EXPECT_TRUE(window_->isWindowModified());
    // SaveTo writes the path directly, with no dialog, and the title then names the file.
    ASSERT_TRUE(files_->SaveTo(FilePath(QStringLiteral("marked.varigon"))));
    EXPECT_EQ(window_->windowTitle(), u"marked.varigon[*] — Varigon Strategy");
    EXPECT_FALSE(window_->isWindowModified());

    // Typing "5" after "100" makes the price 1005.
    TypeInto(window_->EditSecurityPrice, QStringLiteral("5"));
    EXPECT_TRUE(window_->isWindowModified()) << "typed";
    // Undoing back to the state at the save clears the mark, so the mark tracks the saved position
    // on the undo stack, not simply whether anything was done.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window_->isWindowModified()) << "undone";
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window_->isWindowModified()) << "redone";
    // This undo returns to the saved state, so the note check below starts clean.
    Press(Qt::Key_Z, Qt::ControlModifier);

    TypeInto(files_->EditNote, QStringLiteral("!"));
    EXPECT_TRUE(window_->isWindowModified()) << "note typed";
    // Removing the "!" brings the note back to its saved text, and the mark goes with it.
    QTest::keyClick(files_->EditNote, Qt::Key_Backspace);
    EXPECT_FALSE(window_->isWindowModified()) << "note as saved";
}

// One close scenario: which window is closed, the answer given to the question, and whether the
// close goes through and the file is rewritten.
struct CloseCase {
    const char *name;
    bool main_window;
    QMessageBox::StandardButton answer;
    bool closes;
    bool saves;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const CloseCase &c)
{
    return os << c.name;
}

class ClosePrompt : public StrategyFileTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePrompt, AsksToSaveDiscardOrCancel)
{
    const CloseCase &c = GetParam();
    BuildIronCondor();
    const QString path = FilePath(QStringLiteral("closing.varigon"));
    // The save gives the question a file name. Changing the price afterwards leaves something
    // unsaved.
    ASSERT_TRUE(files_->SaveTo(path));
    const QByteArray before = Bytes(path);
    RetypeInto(window_->EditSecurityPrice, QStringLiteral("104"));

    // The window already has the path, so only the question is expected; the path serves only if a
    // file dialog came up.
    Answer(path, c.answer);
    // Closing the first page, which stands for the whole program, must ask the same question as
    // closing the strategy window itself.
    const bool closed = c.main_window ? Form().close() : window_->close();

    EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{{QStringLiteral("Varigon Strategy"),
                                                      QStringLiteral("\"closing.varigon\" has changes that are not "
                                                                     "saved. Save them?"),
                                                      QMessageBox::Warning}}));
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(window_->isVisible(), !c.closes);
    // The first page disappears only when the program was closed and the answer was not Cancel.
    EXPECT_EQ(Form().isVisible(), !(c.closes && c.main_window));
    // Save rewrites the file with the typed 104; Discard and Cancel leave its bytes as they were.
    EXPECT_EQ(Bytes(path) != before, c.saves);
    if (c.saves) {
        EXPECT_EQ(calculator::OpenPositionFile(path).Market.SecurityPrice, 104);
    }
}

// The empty prefix gives the suite no instantiation name.
INSTANTIATE_TEST_SUITE_P(
    , ClosePrompt,
    testing::Values(CloseCase{"Save, closing the strategy window", false, QMessageBox::Save, true, true},
                    CloseCase{"Discard, closing the strategy window", false, QMessageBox::Discard, true, false},
                    CloseCase{"Cancel, closing the strategy window", false, QMessageBox::Cancel, false, false},
                    CloseCase{"Save, closing the program", true, QMessageBox::Save, true, true},
                    CloseCase{"Discard, closing the program", true, QMessageBox::Discard, true, false},
                    CloseCase{"Cancel, closing the program", true, QMessageBox::Cancel, false, false}),
    [](const testing::TestParamInfo<CloseCase> &info) {
        // Keeps only letters and digits, as gtest requires of parameter names: "Save, closing the
        // program" becomes "Saveclosingtheprogram".
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

// Nothing to lose, nothing asked: saved, or never given a leg or a note.
TEST_F(StrategyFileTest, ClosesWithoutAQuestionWhenNothingWouldBeLost)
{
    // A changed market alone is nothing to lose: with no legs, no note and no file, closing asks
    // nothing.
    RetypeInto(window_->EditSecurityPrice, QStringLiteral("120"));
    EXPECT_TRUE(window_->close()) << "no legs, no note, no file";
    // ActivateStrategy shows the closed window again before the condor is built.
    ActivateStrategy();
    BuildIronCondor();
    ASSERT_TRUE(files_->SaveTo(FilePath(QStringLiteral("quiet.varigon"))));
    EXPECT_TRUE(Form().close()) << "saved";
    // Neither close raised any box.
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
}

// A file that cannot be read: the reader's message in a box, and the window
// keeps its position, note, file and clean state.
TEST_F(StrategyFileTest, ABadFileKeepsWhatTheWindowHad)
{
    BuildIronCondor();
    const QString good = FilePath(QStringLiteral("good.varigon"));
    ASSERT_TRUE(files_->SaveTo(good));
    const TStrategyState state = window_->State();
    const QStringList shown = Shown(*window_);

    // The swap relies on the writer's exact `"version": 1` text. If it did not match, the bytes
    // would stay readable and the message check below would fail.
    QByteArray newer = calculator::WritePosition(SamplePosition(QDate(2026, 12, 14)));
    newer.replace("\"version\": 1", "\"version\": 2");
    QByteArray unknown = calculator::WritePosition(SamplePosition(QDate(2026, 12, 14)));
    // Renaming a known key makes an unknown field, and the reader's message names it.
    unknown.replace("\"dividend\":", "\"dividends\":");
    const struct {
        const char *name;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"not JSON", "{\"format\": \"varigon-strategy\",", "not JSON"},
        {"another format", "{\"format\": \"spreadsheet\", \"version\": 1}", "not a Varigon strategy file"},
        {"newer", newer, "newer Varigon"},
        {"unknown field", unknown, "\"dividends\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FilePath(QString::fromLatin1(c.name) + QStringLiteral(".varigon"));
        Write(path, c.bytes);
        QString message;
        // The message is taken from the reader itself, so the box can be compared with the exact
        // text the window should pass on.
        try {
            calculator::OpenPositionFile(path);
        } catch (const calculator::EPositionFile &error) {
            message = QString::fromStdString(error.what());
        }
        ASSERT_TRUE(message.contains(QLatin1StringView(c.says))) << message.toStdString();

        // The window is clean after the save, so Ctrl+O goes straight to the dialog, which picks
        // the bad file.
        Answer(path);
        Press(Qt::Key_O, Qt::ControlModifier);

        // The dialog, then one error box holding the reader's message, and nothing else.
        EXPECT_EQ(TakeBoxes(), (std::vector<RecordedBox>{{QStringLiteral("Open Strategy"), {}, QMessageBox::NoIcon},
                                                         ErrorBox(message)}));
        EXPECT_EQ(window_->State(), state);
        EXPECT_EQ(Shown(*window_), shown);
        // The window still points at the good file, so a later Ctrl+S would not overwrite the bad
        // one.
        EXPECT_EQ(files_->Path(), good);
        EXPECT_FALSE(window_->isWindowModified());
    }
}

// The last files opened or saved, the latest first, in the program's own
// settings file and nothing else; an entry of the menu opens its file.
TEST_F(StrategyFileTest, RecentFilesListTheLatestFirst)
{
    BuildIronCondor();
    const QString a = FilePath(QStringLiteral("a.varigon"));
    // The "&" checks that the menu escapes file names.
    const QString b = FilePath(QStringLiteral("b & c.varigon"));
    ASSERT_TRUE(files_->SaveTo(a));
    ASSERT_TRUE(files_->SaveTo(b));
    EXPECT_EQ(files_->RecentFiles(), (QStringList{b, a}));

    // The menu's entries are built when it is about to show, so the signal is raised here as the
    // menu would raise it.
    emit files_->MenuRecent->aboutToShow();
    QStringList entries;
    for (QAction *entry : files_->MenuRecent->actions())
        entries.append(entry->text());
    // An entry is its number as an access key, then the file name with "&" doubled so it shows
    // literally: "b & c.varigon" reads "&1 b && c.varigon".
    EXPECT_EQ(entries, (QStringList{QStringLiteral("&1 b && c.varigon"), QStringLiteral("&2 a.varigon")}));
    // Opening from the menu moves that file to the front of the list.
    files_->MenuRecent->actions().at(1)->trigger();
    EXPECT_EQ(files_->Path(), a);
    EXPECT_EQ(files_->RecentFiles(), (QStringList{a, b}));

    // Eight more saves, ten in all; only the six latest remain, newest first.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(files_->SaveTo(FilePath(QStringLiteral("%1.varigon").arg(i))));
    EXPECT_EQ(files_->RecentFiles(),
              (QStringList{FilePath(QStringLiteral("7.varigon")), FilePath(QStringLiteral("6.varigon")),
                           FilePath(QStringLiteral("5.varigon")), FilePath(QStringLiteral("4.varigon")),
                           FilePath(QStringLiteral("3.varigon")), FilePath(QStringLiteral("2.varigon"))}));

    const QString config = FilePath(QStringLiteral("config"));
    EXPECT_EQ(TStrategyFileActions::SettingsPath(), config + QStringLiteral("/varigon/varigon.conf"));
    QStringList stored;
    // Hidden files are counted as well, so nothing else may be written under the configuration
    // directory.
    for (QDirIterator it(config, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        stored.append(it.next());
    EXPECT_EQ(stored, QStringList{TStrategyFileActions::SettingsPath()});
    const QSettings settings(TStrategyFileActions::SettingsPath(), QSettings::IniFormat);
    // RecentFiles is the only key the settings file holds.
    EXPECT_EQ(settings.allKeys(), QStringList{QStringLiteral("RecentFiles")});
}

// Alt+Y moves the calculation date to today, one undo step; a leg that then
// has expired is marked with the reason, as any other bad input.
TEST_F(StrategyFileTest, TodayMovesTheCalculationDate)
{
    const QDate today = QDate::currentDate();
    TStrategyState state;
    state.SecurityPrice = QStringLiteral("100");
    state.Rate = QStringLiteral("3");
    state.Volatility = QStringLiteral("25");
    state.Dividend = QStringLiteral("0");
    // Sixty days back both legs are still alive, so there is no stale reason before Today is
    // pressed.
    state.CalculationDate = today.addDays(-60);
    state.DividendDate = state.CalculationDate;
    state.Legs = {{TLegKind::Call, true, 1, 100, today.addDays(30), 0, 3},
                  {TLegKind::Put, true, 1, 100, today, 0, 3}};
    window_->SetState(state, QStringLiteral("test"));
    ASSERT_EQ(window_->StaleReason(), QString());

    Press(Qt::Key_Y, Qt::AltModifier);
    // The access key clicks its button a moment later, so the change is awaited.
    ASSERT_TRUE(QTest::qWaitFor([this, today] { return window_->State().CalculationDate == today; }));
    EXPECT_EQ(window_->CalculationDate->date(), today);
    EXPECT_EQ(window_->State().CalculationDate, today);
    const QString reason = window_->StaleReason();
    EXPECT_TRUE(reason.contains(u"leg 2")) << reason.toStdString();
    // The reason must appear beside the legs or the market, whichever label the window chose for
    // it.
    const bool besideAField = (window_->LegsError->isVisibleTo(window_) && window_->LegsError->text() == reason) ||
                              (window_->MarketError->isVisibleTo(window_) && window_->MarketError->text() == reason);
    EXPECT_TRUE(besideAField);
    // The results are marked stale along with the reason; the net premium field stands for them.
    EXPECT_TRUE(window_->Stale->IsMarked(window_->EditNet));

    // One undo restores the date and clears the reason, so Today is a single undo step.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window_->CalculationDate->date(), today.addDays(-60));
    EXPECT_EQ(window_->StaleReason(), QString());
}

// `varigon FILE` as main() starts it: the strategy window shows FILE; a bad
// file gives its message and the first page alone.
TEST_F(StrategyFileTest, StartsWithTheFileOnTheCommandLine)
{
    const QString good = FilePath(QStringLiteral("start.varigon"));
    const TPosition position = SamplePosition(QDate(2026, 12, 14));
    Write(good, calculator::WritePosition(position));
    const QString bad = FilePath(QStringLiteral("missing.varigon"));
    // The reader's message for the missing file is what the start-up must show in its error box.
    QString message;
    try {
        calculator::OpenPositionFile(bad);
    } catch (const calculator::EPositionFile &error) {
        message = QString::fromStdString(error.what());
    }

    for (const QString &file : {good, bad}) {
        SCOPED_TRACE(file.toStdString());
        // The arguments as main() receives them: the program name, then the file.
        const ui::TCommandLine command = ui::ParseCommandLine({QStringLiteral("varigon"), file});
        ASSERT_EQ(command.Error, QString());
        // A fresh first page for each case, so the bad file's start does not inherit the good
        // one's window.
        TMainForm form;
        StartWindows(form, command.File);
        EXPECT_TRUE(form.isVisible());
        TStrategyWindow *window = StrategyWindowOf(form);
        if (file == good) {
            EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->State(), calculator::StateOf(position));
            // The opened rate of 0.0425 shows as its % text.
            EXPECT_EQ(window->EditRate->text(), u"4.25");
            EXPECT_EQ(FileActionsOf(*window)->EditNote->toPlainText(), position.Note);
            EXPECT_EQ(window->windowTitle(), u"start.varigon[*] — Varigon Strategy");
            EXPECT_FALSE(window->isWindowModified());
        } else {
            EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{ErrorBox(message)});
            // A bad file leaves the strategy window unopened or hidden; the first page is shown
            // alone.
            EXPECT_TRUE(window == nullptr || !window->isVisible());
        }
    }
}

// A strategy built and saved, the program quit, and the file given to the
// next start: the same window.
TEST_F(StrategyFileTest, SavedQuitAndStartedAgainShowsTheSameWindow)
{
    BuildIronCondor();
    // A dividend and a copied leg, so the restart has to bring back more than the preset gives.
    RetypeInto(window_->EditDividend, QStringLiteral("0.8"));
    window_->GridLegs->setCurrentIndex(window_->Legs->index(0, 0));
    QTest::mouseClick(window_->ButtonAddLeg, Qt::LeftButton);
    const QString path = FilePath(QStringLiteral("again.varigon"));
    // The window has no file yet, so Ctrl+S opens the save dialog; the recorded dialog is then
    // discarded.
    Answer(path);
    Press(Qt::Key_S, Qt::ControlModifier);
    TakeBoxes();
    const QStringList shown = Shown(*window_);
    // Everything is saved, so the program closes with no question.
    ASSERT_TRUE(Form().close());
    ASSERT_FALSE(window_->isVisible());

    TMainForm next;
    // The parsed command line gives StartWindows the saved file, as a restart of the program
    // would.
    StartWindows(next, ui::ParseCommandLine({QStringLiteral("varigon"), path}).File);
    TStrategyWindow *window = StrategyWindowOf(next);
    ASSERT_NE(window, nullptr);
    // The same snapshot, title included, shows the restarted window matches the one that was quit.
    EXPECT_EQ(Shown(*window), shown);
    EXPECT_EQ(TakeBoxes(), std::vector<RecordedBox>{});
}
