// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/strategy_file_actions.h"

#include "calculator/main_form.h"
#include "calculator/position_file.h"
#include "platform/error_display.h"
#include "platform/exceptions.h"
#include "platform/handler_guard.h"
#include "ui/strategy_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Varigon Strategy");
constexpr char kRecentKey[] = "RecentFiles";
constexpr int kRecentCount = 6;
// Lines of the note in view; it scrolls beyond.
constexpr int kNoteLines = 2;

QString FileFilter()
{
    return QStringLiteral("Varigon strategies (*.%1);;All files (*)").arg(QLatin1StringView(calculator::kPositionFileSuffix));
}

void ShowError(const QString &text)
{
    platform::ShowErrorBox(QApplication::applicationDisplayName(), text);
}

} // namespace

// The window becomes this object's QObject parent, so the actions, and the menus and widgets built
// here, live as long as the window. Because the window is a plain widget, the menu bar goes into
// its top layout with setMenuBar, above every other item.
TStrategyFileActions::TStrategyFileActions(TStrategyWindow &window) : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("StrategyFileActions"));

    MenuBar = new QMenuBar(&window);
    MenuBar->setObjectName(QStringLiteral("StrategyMenuBar"));
    MenuFile = MenuBar->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    ActionOpen = MenuFile->addAction(QStringLiteral("&Open…"));
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionOpen->setShortcut(QKeySequence::Open);
    MenuRecent = MenuFile->addMenu(QStringLiteral("Open &Recent"));
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    ActionSave = MenuFile->addAction(QStringLiteral("&Save"));
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    ActionSave->setShortcut(QKeySequence::Save);
    ActionSaveAs = MenuFile->addAction(QStringLiteral("Save &As…"));
    ActionSaveAs->setObjectName(QStringLiteral("ActionSaveAs"));
    ActionSaveAs->setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S));
    MenuFile->addSeparator();
    ActionClose = MenuFile->addAction(QStringLiteral("&Close"));
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(QKeySequence::Close);
    window.layout()->setMenuBar(MenuBar);
    // The shortcuts work while the menu is closed, wherever the focus is in the window.
    window.addActions({ActionOpen, ActionSave, ActionSaveAs, ActionClose});

    // Each menu command runs through platform::Guarded. Close only asks the window to close; the
    // question about unsaved changes comes from eventFilter below.
    connect(ActionOpen, &QAction::triggered, this, platform::Guarded([this] { OpenAsked(); }));
    connect(ActionSave, &QAction::triggered, this, platform::Guarded([this] { Save(); }));
    connect(ActionSaveAs, &QAction::triggered, this, platform::Guarded([this] { SaveAs(); }));
    connect(ActionClose, &QAction::triggered, this, platform::Guarded([this] { window_.close(); }));
    // The recent list lives in the settings file, not in this object, so it is read again each
    // time the submenu opens.
    connect(MenuRecent, &QMenu::aboutToShow, this, platform::Guarded([this] { FillRecentMenu(); }));
    // The first fill also greys out Open Recent when the list is empty.
    FillRecentMenu();

    // Today, beside the calculation date.
    ButtonToday = new QPushButton(QStringLiteral("Toda&y"));
    ButtonToday->setObjectName(QStringLiteral("ButtonToday"));
    ButtonToday->setToolTip(QStringLiteral("Moves the calculation date to today"));
    // The Today button goes into the market grid cell just right of the calculation date, whatever
    // row and span that picker has. For example, with the picker at row 5, column 1 and one column
    // wide, the button lands in row 5, column 2.
    auto *market = qobject_cast<QGridLayout *>(window.CalculationDate->parentWidget()->layout());
    int row = 0, column = 0, rows = 0, columns = 0;
    market->getItemPosition(market->indexOf(window.CalculationDate), &row, &column, &rows, &columns);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(ButtonToday);
    dateRow->addStretch(1);
    market->addLayout(dateRow, row, column + columns);
    QWidget::setTabOrder(window.CalculationDate, ButtonToday);
    connect(ButtonToday, &QPushButton::clicked, this, platform::Guarded([this] { MoveToToday(); }));

    // The note, between the summary and the legs.
    EditNote = new QPlainTextEdit;
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setTabChangesFocus(true);
    EditNote->setToolTip(QStringLiteral("Your own words about the position, saved with it"));
    const QFontMetrics metrics(EditNote->font());
    // Two lines of text, plus the frame on both sides and the document margin above and below, so
    // exactly kNoteLines lines show.
    EditNote->setFixedHeight(metrics.lineSpacing() * kNoteLines + 2 * EditNote->frameWidth() +
                             static_cast<int>(2 * EditNote->document()->documentMargin()));
    auto *caption = new QLabel(QStringLiteral("&Note"));
    caption->setBuddy(EditNote);
    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(caption);
    noteRow->addWidget(EditNote, 1);
    // Index 1 of the window's vertical layout is just after the row holding the market and the
    // summary, and just before the legs box.
    qobject_cast<QVBoxLayout *>(window.layout())->insertLayout(1, noteRow);
    // The note comes next in the Tab order after the last summary field.
    QWidget::setTabOrder(window.EditRho, EditNote);
    connect(EditNote, &QPlainTextEdit::textChanged, this, platform::Guarded([this] { ShowModified(); }));

    // The undo stack's clean state is one half of IsModified, so each change to it refreshes the
    // window's modified mark.
    connect(window.Undo, &QUndoStack::cleanChanged, this, platform::Guarded([this] { ShowModified(); }));
    // Lets eventFilter catch the window's Close event and ask about unsaved changes first.
    window.installEventFilter(this);
    // Starts untitled: sets the plain title and the first modified mark.
    SetPath({});
}

QString TStrategyFileActions::SettingsPath()
{
    // Both the reader and the writer open this INI file afresh each time, so every strategy window
    // in the program shares one recent list.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/varigon/varigon.conf");
}

QStringList TStrategyFileActions::RecentFiles() const
{
    const QSettings settings(SettingsPath(), QSettings::IniFormat);
    return settings.value(QLatin1StringView(kRecentKey)).toStringList();
}

// Moves the path to the front without a duplicate and keeps at most kRecentCount entries. For
// example, saving B with the list [A, B, C] gives [B, A, C]. A seventh new path pushes the oldest
// one out.
void TStrategyFileActions::Remember(const QString &path)
{
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    QStringList recent = settings.value(QLatin1StringView(kRecentKey)).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    settings.setValue(QLatin1StringView(kRecentKey), recent);
}

void TStrategyFileActions::FillRecentMenu()
{
    MenuRecent->clear();
    const QStringList recent = RecentFiles();
    int number = 1;
    for (const QString &path : recent) {
        // A '&' in a file name is doubled so the menu shows it literally and does not take it as
        // an access key. The number in front gives the entries the keys &1 to &6.
        const QString name = QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = MenuRecent->addAction(QStringLiteral("&%1 %2").arg(number++).arg(name));
        entry->setToolTip(path);
        entry->setStatusTip(path);
        // Each entry keeps its own copy of the path.
        connect(entry, &QAction::triggered, this, platform::Guarded([this, path] { Open(path); }));
    }
    MenuRecent->setEnabled(!recent.isEmpty());
}

void TStrategyFileActions::SetPath(const QString &path)
{
    path_ = path;
    // "[*]" is the spot where Qt shows the modified mark while windowModified is set. For example,
    // a window holding /x/spread.vstr (a made-up name) is titled "spread.vstr[*] — Varigon
    // Strategy".
    window_.setWindowTitle(path.isEmpty() ? kTitle + QStringLiteral("[*]")
                                          : QFileInfo(path).fileName() + QStringLiteral("[*] — ") + kTitle);
    window_.setWindowFilePath(path);
    ShowModified();
}

bool TStrategyFileActions::IsModified() const
{
    // Modified means the undo stack has moved off its clean index, or the note differs from the
    // text last opened or saved.
    return !window_.Undo->isClean() || EditNote->toPlainText() != savedNote_;
}

bool TStrategyFileActions::NeedsSaving() const
{
    // A new, unsaved window whose only change is to the market, with no legs and no note, closes
    // without a question.
    return IsModified() && (!path_.isEmpty() || !window_.State().Legs.empty() || !EditNote->toPlainText().isEmpty());
}

void TStrategyFileActions::ShowModified()
{
    window_.setWindowModified(IsModified());
}

QString TStrategyFileActions::AskPath(bool save)
{
    // The dialog starts in the current file's folder. An untitled window uses the latest recent
    // file's folder instead, and the home folder when the list is empty.
    QString folder = QFileInfo(path_).absolutePath();
    if (path_.isEmpty()) {
        const QStringList recent = RecentFiles();
        folder = recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.front()).absolutePath();
    }
    QFileDialog dialog(&window_, save ? QStringLiteral("Save Strategy As") : QStringLiteral("Open Strategy"), folder,
                       FileFilter());
    dialog.setObjectName(QStringLiteral("StrategyFileDialog"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QLatin1StringView(calculator::kPositionFileSuffix));
        // Saving proposes the current file name, or "strategy." plus the position-file suffix for
        // an untitled window.
        dialog.selectFile(path_.isEmpty() ? QStringLiteral("strategy.%1").arg(QLatin1StringView(calculator::kPositionFileSuffix))
                                          : QFileInfo(path_).fileName());
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancel, or a dialog that returns no file, gives an empty path, which each caller treats as
    // "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool TStrategyFileActions::MaySetAside()
{
    QMessageBox box(QMessageBox::Warning, kTitle,
                    path_.isEmpty() ? QStringLiteral("The strategy has changes that are not saved. Save them?")
                                    : QStringLiteral("\"%1\" has changes that are not saved. Save them?")
                                          .arg(QFileInfo(path_).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &window_);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        // Save may itself open the Save As dialog. Cancelling there returns false, so the close or
        // open that asked is called off.
        return Save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TStrategyFileActions::OpenAsked()
{
    if (NeedsSaving() && !MaySetAside())
        return false;
    const QString path = AskPath(false);
    // Unsaved changes are dealt with before the file dialog opens, so a Cancel in either place
    // leaves the window unchanged.
    return !path.isEmpty() && Open(path);
}

bool TStrategyFileActions::Open(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    calculator::TPosition position;
    try {
        // The file is read in full before anything in the window changes, so a file that cannot be
        // read leaves the current strategy and its history alone.
        position = calculator::OpenPositionFile(absolute);
    } catch (const platform::Exception &error) {
        ShowError(QString::fromStdString(error.what()));
        return false;
    }
    // Keeps the state and the market as they were read. SaveTo hands them to PositionOf.
    opened_ = calculator::TOpenedMarket{calculator::StateOf(position), position.Market};
    // SetState pushes an "Open" step that applies the file's state. The clear below then drops
    // that step and all earlier history, which also makes the stack clean.
    window_.SetState(opened_->State, QStringLiteral("Open %1").arg(QFileInfo(absolute).fileName()));
    // Another file is another document: its history starts here.
    window_.Undo->clear();
    // savedNote_ is set before the note text, so the textChanged that setPlainText emits finds no
    // change in the note.
    savedNote_ = position.Note;
    EditNote->setPlainText(position.Note);
    SetPath(absolute);
    Remember(absolute);
    return true;
}

bool TStrategyFileActions::Save()
{
    // An untitled window always asks for a file name.
    return path_.isEmpty() ? SaveAs() : SaveTo(path_);
}

bool TStrategyFileActions::SaveAs()
{
    const QString path = AskPath(true);
    return !path.isEmpty() && SaveTo(path);
}

bool TStrategyFileActions::SaveTo(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString note = EditNote->toPlainText();
    try {
        const calculator::TPosition position =
            calculator::PositionOf(window_.State(), note, opened_ ? &*opened_ : nullptr);
        calculator::SavePositionFile(absolute, position);
    } catch (const calculator::EPositionFile &error) {
        ShowError(QString::fromStdString(error.what()));
        return false;
    } catch (const platform::Exception &error) {
        ShowError(QStringLiteral("Cannot save \"%1\": %2.").arg(absolute, QString::fromStdString(error.what())));
        return false;
    }
    // setClean already refreshes the mark through cleanChanged, but savedNote_ is not updated
    // until the next line. SetPath then refreshes the mark once more with both halves up to date.
    window_.Undo->setClean();
    savedNote_ = note;
    SetPath(absolute);
    Remember(absolute);
    return true;
}

void TStrategyFileActions::MoveToToday()
{
    // The new date goes through SetState, so one undo brings the old calculation date back.
    calculator::TStrategyState after = window_.State();
    after.CalculationDate = QDate::currentDate();
    window_.SetState(after, QStringLiteral("Today"));
}

bool TStrategyFileActions::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own Close events are handled. A hidden window closes without a question,
    // for example when the main window's close reaches it.
    if (watched != &window_ || event->type() != QEvent::Close || !window_.isVisible())
        return false;
    bool keep = false;
    // Keep the window open when there are changes worth asking about and the user cancels, or when
    // the save fails.
    platform::Guarded([this, &keep] { keep = NeedsSaving() && !MaySetAside(); })();
    if (!keep)
        return false;
    // Ignoring the event and filtering it out keeps the window open.
    event->ignore();
    return true;
}

TStrategyFileActions *FileActionsOf(const TStrategyWindow &window)
{
    // The file actions are the window's direct child made by OpenStrategyWindow. The search does
    // not look into grandchildren.
    return window.findChild<TStrategyFileActions *>(QString(), Qt::FindDirectChildrenOnly);
}

void StartWindows(TMainForm &form, const QString &file)
{
    // The first page always shows. The strategy window is shown only when the file given on the
    // command line opens; otherwise it stays hidden, and the reader's message has already been
    // shown by Open.
    form.show();
    if (file.isEmpty())
        return;
    TStrategyWindow &window = OpenStrategyWindow(form);
    if (!FileActionsOf(window)->Open(file))
        return;
    window.show();
    window.raise();
    window.activateWindow();
}
