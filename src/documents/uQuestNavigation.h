// The quest index in a document window: go to a location (F12, Ctrl+click),
// its references (Shift+F12), rename (F2), completion (Ctrl+Space and after
// "goto ", "proc ", "btn "), go to line (Ctrl+G), the problems of the quest as
// squiggles and on the side panel's Problems page (F8, Shift+F8), and the
// side lists following every edit.
//
// The index is the quest workspace's (TDocumentQuest): edits reach it a moment
// after typing stops, and only the lines they touched are read again; the
// files of the open project (main file first) form one quest with the
// document when the document is one of them.
#pragma once

#include "quest/uQuestIndex.h"

#include <QListView>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QTimer;
class TDocumentQuest;
class TEditorForm;
class TEditorQuestLines;
class TSynEditControl;

// The fourth page of the side panel: the document's problems in line order; a
// double click (or Enter) jumps to one. A view on the list of problems: the
// message of a row is made when the row shows. A row's tool tip holds its
// whole message, wrapped; an empty page says so in its middle.
class TProblemsPage : public QListView {
    Q_OBJECT

public:
    explicit TProblemsPage(QWidget* parent = nullptr);
    // Each entry: "LINE:COL  message", the message of the row's problem.
    // Returns the rows shown before (their room can be used again).
    std::vector<TQuestDiagnostic> setProblems(std::vector<TQuestDiagnostic> problems,
                                              std::function<QString(size_t row, const TQuestDiagnostic&)> message);
    // The problems listed, in their rows' order.
    const std::vector<TQuestDiagnostic>& problems() const;
    int count() const;
    void setCurrentRow(int row);
    // What the page shows while it lists nothing.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }

signals:
    void problemActivated(int line, int byte);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class TRows;
    TRows* m_rows;
    QString m_emptyText;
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
    // Above this many lines no squiggles are shown (the Problems page and the
    // side lists still follow every edit).
    static constexpr int kLiveLineLimit = 400000;

    // Adds the Problems page to the form's side panel and the commands to the
    // form (active while the form has the focus). The quest is the one handed
    // to the documents (EditorServices().Quest), else one of the form's own.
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

    // Makes this document's quest the workspace's and brings the index up to
    // date with every editor now (normally done after the pause).
    void UpdateNow();
    // The quest's index as of the last update, and this document's file in it
    // (-1 while another document's quest is the workspace's).
    const TQuestIndex& Index() const;
    int SelfFile() const;
    TDocumentQuest& Quest() const;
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
    void onCharAdded(int ch);
    void onListSelection(const char* text, int id);
    void flush();
    bool large() const;
    void showProblems();
    // The page's caption with the number of problems it lists.
    void showProblemCount();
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
    // The navigator of an open document of the quest's file, or none.
    TQuestNavigator* navigatorOf(int file) const;
    QString filePath(int file) const;
    void showCompletion(bool automatic);
    // Why `location` cannot be renamed to `name`: empty when it can.
    QString renameRefusal(int location, const QString& name) const;

    TEditorForm& m_form;
    TSynEditControl* m_editor;
    TProblemsPage* m_problems;
    QTimer* m_timer;
    QList<QAction*> m_actions;
    QPointer<QDialog> m_references;

    QPointer<TDocumentQuest> m_quest;
    TEditorQuestLines* m_lines;
    int m_listener = 0;
    std::vector<TQuestDiagnostic> m_playProblems;
    std::vector<QString> m_playMessages;
    bool m_playChanged = false;

    // The problems on screen: the first m_shownCount rows of the page (the
    // play's follow them).
    std::span<const TQuestDiagnostic> shown() const;
    size_t m_shownCount = 0;
    std::vector<TQuestDiagnostic> m_spare; // the room of the rows shown before
    bool m_retext = false;                 // the rows are made again, though the problems are the same
    unsigned m_shownGeneration = ~0u;      // the workspace's generation they are of
    unsigned m_shownRevision = ~0u;        // and the index's revision
    QString m_lastMessage;
    QStringList m_lastCompletion;
    long m_completionStart = 0;
};
