// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/position_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class TMainForm;
class TStrategyWindow;

// The strategy window as a document: its File menu (open, save, save as,
// the recent files), the file it shows, the note saved with it, the
// Today button, and the question before unsaved changes are closed away.
// Whether there are unsaved changes is the undo stack's clean state and the
// note's text against the note last opened or saved.
class TStrategyFileActions : public QObject {
    Q_OBJECT

public:
    // Attaches itself to the window, which owns it.
    explicit TStrategyFileActions(TStrategyWindow &window);

    QMenuBar *MenuBar = nullptr;
    QMenu *MenuFile = nullptr;
    QMenu *MenuRecent = nullptr;
    QAction *ActionOpen = nullptr;
    QAction *ActionSave = nullptr;
    QAction *ActionSaveAs = nullptr;
    QAction *ActionClose = nullptr;
    QPlainTextEdit *EditNote = nullptr;
    QPushButton *ButtonToday = nullptr;

    // The file shown, as an absolute path; empty before the first open or save.
    QString Path() const { return path_; }

    // The recent files, the latest first.
    QStringList RecentFiles() const;

    // The file in the user's configuration folder where the recent files are kept.
    static QString SettingsPath();

    // Opens the file, once the unsaved changes are saved or set aside. A file
    // that cannot be read shows the reader's message and changes nothing.
    // True once the file is shown.
    bool Open(const QString &path);
    // The same, asking for the file first.
    bool OpenAsked();
    // Saves to the file shown, or asks for one; true once saved.
    bool Save();
    bool SaveAs();
    bool SaveTo(const QString &path);

    bool IsModified() const;
    // Unsaved changes that are worth a question: those of a file, or of a
    // position with legs or a note.
    bool NeedsSaving() const;
    // Asks whether to save the unsaved changes: true when they were saved or
    // discarded, false when the user cancelled (or the save failed).
    bool MaySetAside();

    // Moves the calculation date to today, as one step that undo takes back.
    void MoveToToday();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString AskPath(bool save);
    void SetPath(const QString &path);
    void Remember(const QString &path);
    void FillRecentMenu();
    void ShowModified();

    TStrategyWindow &window_;
    QString path_;
    QString savedNote_;
    std::optional<calculator::TOpenedMarket> opened_;
};

// The window's file actions.
TStrategyFileActions *FileActionsOf(const TStrategyWindow &window);

// How the program starts: the first page, and for `varigon FILE` the strategy
// window showing FILE. A file that cannot be read shows its message, and the
// program goes on with the first page alone.
void StartWindows(TMainForm &form, const QString &file);
