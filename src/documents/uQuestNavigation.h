// The quest index in a document window: go to a location (F12, Ctrl+click),
// its references (Shift+F12), rename (F2), completion (Ctrl+Space and after
// "goto ", "proc ", "btn "), go to line (Ctrl+G), the problems of the quest as
// squiggles and on the side panel's Problems page (F8, Shift+F8), and the
// side lists following every edit.
//
// Edits reach the index a moment after typing stops; only the lines they
// touched are read again. The files of the open project (main file first)
// form one index with the document when the document is one of them.
#pragma once

#include "quest/uQuestIndex.h"

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QAction;
class QDialog;
class QTimer;
class TEditorForm;
class TSynEditControl;

// The fourth page of the side panel: the document's problems in line order; a
// double click (or Enter) jumps to one.
class TProblemsPage : public QListWidget {
    Q_OBJECT

public:
    explicit TProblemsPage(QWidget* parent = nullptr);
    // Each entry: "LINE:COL  message", the diagnostic's index in the list given.
    void setProblems(const std::vector<TQuestDiagnostic>& problems, const std::vector<QString>& messages);

signals:
    void problemActivated(int line, int byte);

private:
    std::vector<TQuestDiagnostic> m_problems;
};

class TQuestNavigator : public QObject {
    Q_OBJECT

public:
    // Indicator numbers of the squiggles.
    static constexpr int kErrorIndicator = 24;
    static constexpr int kWarningIndicator = 25;
    static constexpr int kNoteIndicator = 26;
    // Pause after the last edit before the index, lists and squiggles follow.
    static constexpr int kPauseMs = 300;
    // Above this many lines the index is not kept up to date while typing:
    // it is read when a command needs it, and no squiggles are shown.
    static constexpr int kLiveLineLimit = 400000;

    // Adds the Problems page to the form's side panel and the commands to the
    // form (active while the form has the focus).
    explicit TQuestNavigator(TEditorForm& form);
    ~TQuestNavigator() override;

    void ApplyLanguage();

    // The commands.
    void GoToDefinition();
    void FindReferences();
    void RenameLocation();
    void Complete();
    void GoToLine();
    void NextProblem();
    void PreviousProblem();

    // Caret to column 1 of the head of a location named `name` in this
    // document; false when the document has no such location.
    bool JumpToLocation(const std::string& name);
    // Caret to a line (from 0) and a byte in it; the line shows near the top.
    void JumpTo(int line, int byte);

    // Brings the index up to date with the editor now (normally done after the pause).
    void UpdateNow();
    // The index as of the last update, and this document's file in it.
    const TQuestIndex& Index() const { return m_index; }
    int SelfFile() const { return m_self; }
    // This document's problems as of the last update.
    std::vector<TQuestDiagnostic> Problems() const;
    // Problems the Play pane found while playing (with their messages): the
    // Problems page lists them after the others until they are replaced.
    void SetPlayProblems(std::vector<TQuestDiagnostic> problems, std::vector<QString> messages);
    QString ProblemMessage(const TQuestDiagnostic& d) const;

    // For the user and for tests: the last status-bar message, the last
    // completion list shown, the references list (while it is open).
    QString LastMessage() const { return m_lastMessage; }
    QStringList LastCompletion() const { return m_lastCompletion; }
    QListWidget* ReferencesList() const;
    TProblemsPage* ProblemsPage() const { return m_problems; }

signals:
    // After each update of the index.
    void indexUpdated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onModified(int position, int modificationType, const char* text, int length, int linesAdded);
    void onCharAdded(int ch);
    void onListSelection(const char* text, int id);
    void flush();
    void flushEdits();
    bool large() const;
    void syncFiles();
    void refreshOtherFiles();
    void showProblems();
    void status(const QString& text);
    QString fileName(int file) const;
    // The location under the caret: a static target's or the caret line's head; -1 when none.
    int locationAtCaret(bool reportWhy);
    bool jumpToReference(int file, int line, int byte);
    // The navigator of one of the index's files, its document opened when it is
    // not and brought to the front; null (and a status message) when it cannot be.
    TQuestNavigator* activateFile(int file);
    void jumpToProblem(bool forward);
    bool jumpToIndexLocation(int location);
    TQuestNavigator* navigatorOf(const QString& path) const;
    void showCompletion(bool automatic);
    void joinIncludedFiles();

    TEditorForm& m_form;
    TSynEditControl* m_editor;
    TProblemsPage* m_problems;
    QTimer* m_timer;
    QList<QAction*> m_actions;
    QPointer<QDialog> m_references;

    TQuestIndex m_index;
    std::vector<TQuestDiagnostic> m_playProblems;
    std::vector<QString> m_playMessages;
    bool m_playChanged = false;
    int m_self = 0;
    QStringList m_files;  // paths of the index's files; this document's own may be empty
    QStringList m_given;  // the files given (the project's, or this document), before included ones
    std::vector<unsigned> m_seenGeneration; // of other open documents' navigators
    unsigned m_generation = 0;

    // Lines [m_dirtyFirst, m_dirtyEnd) of the editor replace the index's lines
    // [m_dirtyFirst, m_dirtyEnd - m_dirtyDelta).
    bool m_dirty = false;
    bool m_reloadAll = true;
    int m_dirtyFirst = 0;
    int m_dirtyEnd = 0;
    int m_dirtyDelta = 0;

    std::vector<TQuestDiagnostic> m_shown; // the problems on screen
    QString m_lastMessage;
    QStringList m_lastCompletion;
    long m_completionStart = 0;
};
