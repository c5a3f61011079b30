// Keeps the map in step with the documents: the map of the active document (or
// of the whole project when the document belongs to it), rebuilt a moment
// after an edit in any of its open files stops, on a worker thread so that
// typing never waits. Its index of the quest is kept from one map to the next:
// only the lines an edit touched are read again, and the layout is made again
// only when the picture changes. A click on a node goes to its head line as
// the text holds it now, and the caret's location is highlighted on the map.
#pragma once

#include "documents/uChangedStretch.h"
#include "map/uGraphLayout.h"
#include "quest/uQuestGraph.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class QsciScintilla;
class TQuestIndex;
class TQuestMapPanel;

// What the map needs of the main window and its documents.
struct TQuestMapHost {
    // The editor of the active document, or none.
    std::function<QsciScintilla*()> ActiveEditor;
    // The active document's file (empty for an untitled one).
    std::function<QString()> ActiveFile;
    // The files of the open project, main file first; empty without a project.
    std::function<QStringList()> QuestFiles;
    // The editor of the open document showing a file, or none.
    std::function<QsciScintilla*(const QString& path)> EditorOf;
    // Opens the file as a document (or activates it) and gives its editor; none when it cannot.
    std::function<QsciScintilla*(const QString& path)> OpenFile;
};

// What a map is built from: the files (main file first) with the texts of
// those open in an editor; the others are read from disk on the worker.
struct TQuestMapSource {
    std::vector<std::string> Paths;
    std::vector<std::optional<std::string>> Texts;
    int Self = 0; // the active document's file
};

// Reads the files without text, indexes them all as one quest and builds its graph.
TQuestGraph BuildQuestMapGraph(const TQuestMapSource& source);

class TQuestMapController : public QObject {
    Q_OBJECT

public:
    // Pause after the last edit before the map follows (as the side lists do).
    static constexpr int kPauseMs = 300;

    TQuestMapController(TQuestMapPanel* panel, TQuestMapHost host, QObject* parent = nullptr);
    ~TQuestMapController() override;

    // The map follows the documents only while it is shown.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The active document may have changed: follow its editor.
    void activeDocumentChanged();
    // Rebuilds the map now (no pause).
    void refresh();
    // Lays out on the calling thread instead of a worker (tests).
    void setSynchronous(bool on) { m_synchronous = on; }
    bool busy() const { return m_running; }

    // A click on a node: its head line in the editor (a missing target's first reference).
    void goToNode(int node);
    // Highlights the node of the location that holds the active editor's caret.
    void followCaret();

    const std::vector<std::string>& files() const { return m_files; }
    int selfFile() const { return m_self; }

signals:
    // After each map that reached the panel.
    void mapShown();

private:
    struct TResult;
    struct TFileUpdate;
    void schedule();
    void start();
    void finished(const std::shared_ptr<TResult>& result);
    void bindEditor(QsciScintilla* editor);
    // The files of the map's scope, with the texts of the open ones when
    // `copyTexts` (else empty texts mark them); `editors` gets the editors
    // those texts come from.
    TQuestMapSource collectSource(std::vector<QsciScintilla*>& editors, bool copyTexts) const;
    // Edits in exactly these editors (and the active one) refresh the map.
    void watchEditors(const std::vector<QsciScintilla*>& editors);
    void watchEditor(QsciScintilla* editor);

    TQuestMapPanel* m_panel;
    TQuestMapHost m_host;
    QTimer* m_timer;
    QPointer<QsciScintilla> m_editor;
    std::vector<QMetaObject::Connection> m_editorConnections;
    struct TWatched {
        QPointer<QsciScintilla> Editor;
        QMetaObject::Connection Edits;
    };
    std::vector<TWatched> m_watched;
    // The files of the index, and where each one's text came from.
    struct TFeed {
        std::string Path;
        QPointer<QsciScintilla> Editor; // none: read from disk
        bool FromEditor = false;
        TChangedStretch Changed;        // edits in the editor since it was read
        long Lines = 0;                 // the editor's line count then
    };
    std::vector<TFeed> m_feeds;
    // The index of the map's files; while a map is being made only its job uses it.
    std::shared_ptr<TQuestIndex> m_index;
    // Edit notices counted: now, when the running map's texts were taken, and
    // for the map shown. A map older than the text is not trusted for a jump.
    unsigned m_edits = 0;
    unsigned m_editsStarted = 0;
    unsigned m_editsShown = 0;
    bool m_active = false;
    bool m_synchronous = false;
    bool m_running = false;
    bool m_pending = false;
    bool m_shownOnce = false;
    std::vector<std::string> m_files; // of the map shown
    int m_self = 0;
    std::vector<std::string> m_scope; // files of the last map started: a new scope is fitted
    TQuestGraph m_graph;
    TGraphLayout m_layout;
};
