// The quest workspace over the open documents: each editor's text as lines
// read in place (never copied whole), the edits of each editor gathered and
// handed to the workspace's one index when typing pauses, and the quest's
// files taken from the project and the document being worked on.
#pragma once

#include "quest/uQuestWorkspace.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class TEditor;
class TEditorForm;
class TSynEditControl;

// An editor's lines for the workspace and the stretch of lines its edits
// touched since they were last handed on.
class TEditorQuestLines final : public QObject, public IQuestLineSource {
    Q_OBJECT

public:
    // Owned by the editor.
    explicit TEditorQuestLines(TSynEditControl* editor);
    ~TEditorQuestLines() override;

    int LineCount() const override;
    // Reads the line where the editor keeps it; the buffer's gap moves only
    // when it lies inside the line.
    std::string_view Line(int line) const override;

    TSynEditControl* Editor() const { return m_editor; }
    // The edits since the last call: lines [first, first + removed) of the
    // text before became [first, first + added); `whole` when they cannot be
    // told. False when there were none.
    bool TakeEdits(int& first, int& removed, int& added, bool& whole);
    // Forgets the edits gathered (the text has been read whole).
    void DropEdits();
    // Counts the edits; another number: the text changed.
    unsigned Generation() const { return m_generation; }

signals:
    void edited();
    void destroying(TEditorQuestLines* lines);

private:
    void onModified(int position, int modificationType, int length);
    // Counts the lines of the insert reported last, now that it is made.
    void settleInsert();
    // Lines from `line` on changed, `k` lines added (removed when negative).
    void noteEdit(int line, int k);

    TSynEditControl* m_editor;
    unsigned m_generation = 0;
    // Lines [m_first, m_end) of the editor replace the lines [m_first, m_end - m_delta) read last.
    bool m_dirty = false;
    bool m_whole = false;
    int m_first = 0;
    int m_end = 0;
    int m_delta = 0;
    // An insert reported but not counted yet: its line, and the line count
    // before it (-1: none).
    int m_insertLine = 0;
    int m_insertLineCount = -1;
};

class TDocumentQuest final : public QObject, public IQuestFileAccess {
    Q_OBJECT

public:
    explicit TDocumentQuest(QObject* parent = nullptr);
    ~TDocumentQuest() override;

    TQuestWorkspace& Workspace() { return m_workspace; }
    const TQuestWorkspace& Workspace() const { return m_workspace; }

    // The quest of `document` (the project's files, EditorServices().QuestFiles,
    // when it is one of them, else the document alone) becomes the workspace's, with every edit made so
    // far. Null: the active document's.
    void Sync(const TEditor* document = nullptr);
    // The same for the document of an editor; an editor of no document is a
    // quest of its own.
    void SyncEditor(TSynEditControl* editor);
    // The same for the quest of a file (open or not).
    void SyncFile(const QString& path);
    // The quest's files in order, main file first, then the included ones,
    // each once by the file identity rule: the list Find in Files and Run
    // take. The quest is `document`'s (null: the active document's).
    QStringList QuestFiles(const TEditor* document = nullptr);
    // Every edit gathered so far reaches the index.
    void Flush();

    // The lines of an editor, made on the first ask and owned by the editor.
    TEditorQuestLines* LinesOf(TSynEditControl* editor);
    // The open document showing a file of the quest, or none.
    TEditorForm* FormOf(int file) const;
    // The quest's files in order (main file first, then the included ones),
    // as of the last Sync.
    QStringList QuestFilePaths() const;

    // IQuestFileAccess
    std::string FileKey(const std::string& path) const override;
    IQuestLineSource* OpenLines(const std::string& path) override;
    bool ReadFile(const std::string& path, std::string& text) override;

private:
    void syncTo(const std::string& path, IQuestLineSource* lines);
    void linesGone(TEditorQuestLines* lines);

    TQuestWorkspace m_workspace{this};
    std::vector<TEditorQuestLines*> m_lines;
};

// Local file names as the workspace keeps them, and back.
std::string QuestPath(const QString& path);
QString QuestPathName(const std::string& path);
