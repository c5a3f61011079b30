/*
 * Builds the TPlayHost that the Play pane calls into: callbacks that list the open editors and the
 * quest's files, move an editor's cursor to a place, and pass played and unreached locations to
 * the map panel and problems to each document's navigator. Each callback looks up documents when
 * it is called, so documents opened or closed later are seen. The map dock and the quest are held
 * through QPointer, so a callback run after either is destroyed does nothing or returns an empty
 * list.
 */
#include "shell/uPlayDockHost.h"

#include "core/uSameFile.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uQuestNavigation.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapDock.h"
#include "map/uQuestMapSync.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// Lists every open document that is a TEditor with a window, pairing its editor widget with its
// file path; an untitled one is included with an empty path. With no document factory the list is
// empty.
std::vector<TPlayEditor> openEditors()
{
    std::vector<TPlayEditor> out;
    if (!DocumentFactory)
        return out;
    for (int i = 0; i < DocumentFactory->GetCount(); ++i) {
        const auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
        if (doc && doc->Window)
            out.push_back({doc->Window->SynEditor, doc->FilePath});
    }
    return out;
}

// Finds the editor whose file is the same file as `path` by SameFile's rule, skipping untitled
// documents so an empty path never matches; the first match in factory order wins, null when none.
QsciScintilla* editorOf(const QString& path)
{
    for (const TPlayEditor& e : openEditors())
        if (!e.Path.isEmpty() && SameFile(e.Path, path))
            return e.Editor;
    return nullptr;
}

} // namespace

TPlayHost ProgramPlayHost(TQuestMapDock* map, TDocumentQuest* quest)
{
    TPlayHost host;
    // The function itself is stored, so each call of Editors lists the documents open at that
    // moment.
    host.Editors = openEditors;
    host.ActiveEditor = [] {
        const auto doc = std::dynamic_pointer_cast<TEditor>(ActiveDocument);
        // With no active editor the result is a default-constructed TPlayEditor.
        return doc && doc->Window ? TPlayEditor{doc->Window->SynEditor, doc->FilePath} : TPlayEditor{};
    };
    // The quest workspace's given files (the project's when the active
    // document belongs to it, else the document alone), main file first.
    host.QuestTexts = [quest = QPointer<TDocumentQuest>(quest)] {
        std::vector<TPlayQuestText> out;
        if (!quest)
            return out;
        quest->Sync();
        const TQuestWorkspace& space = quest->Workspace();
        for (int f = 0; f < space.GivenCount(); ++f) {
            const TEditorForm* form = quest->FormOf(f);
            // A file with an open form gives the editor's current text, unsaved changes included,
            // and true; a file not open gives an empty text and false.
            out.push_back({QuestPathName(space.FilePath(f)), form ? form->SynEditor->text() : QString(), form != nullptr});
        }
        return out;
    };
    host.ShowSource = [](const QString& path, int line, int column) {
        QsciScintilla* editor = editorOf(path);
        // A file not yet open is opened through the editor services when they offer that, then
        // looked up again; if it still has no editor the request is dropped.
        if (!editor && EditorServices().OpenDocumentFile) {
            EditorServices().OpenDocumentFile(path);
            editor = editorOf(path);
        }
        if (!editor)
            return;
        // The column arrives 1-based and becomes the editor's 0-based index, clamped at 0: column
        // 5 gives 4, column 1 or 0 gives 0. The line is passed unchanged.
        editor->setCursorPosition(line, std::max(0, column - 1));
        editor->ensureLineVisible(line);
    };
    QPointer<TQuestMapDock> mapDock(map);
    host.MarkPlayedLocation = [mapDock](const QString& location) {
        if (mapDock)
            mapDock->Panel()->setPlayedLocation(location);
    };
    host.MarkNeverReached = [mapDock](const QStringList& locations) {
        if (mapDock)
            mapDock->Panel()->setNeverReached(locations);
    };
    // Each open document lists the warnings of its own file.
    host.ShowProblems = [](const std::vector<TPlayProblem>& problems) {
        if (!DocumentFactory)
            return;
        for (int i = 0; i < DocumentFactory->GetCount(); ++i) {
            const auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
            // Documents without a navigator or a file path are not touched.
            if (!doc || !doc->Window || !doc->Window->Navigator || doc->FilePath.isEmpty())
                continue;
            // Every other document is always passed a list, empty when none of the problems is in
            // its file.
            std::vector<TQuestDiagnostic> mine;
            std::vector<QString> messages;
            for (const TPlayProblem& p : problems) {
                if (!SameFile(p.Path, doc->FilePath))
                    continue;
                TQuestDiagnostic d;
                d.Severity = p.Error ? TQuestSeverity::Error : TQuestSeverity::Warning;
                d.Line = p.Line;
                d.Column = p.Column;
                const QString line = doc->Window->SynEditor->text(p.Line);
                // Byte is the UTF-8 byte length of the characters before the column: for line text
                // "é=1" and column 3, left(2) is "é=", which takes 3 bytes, so Byte is 3.
                d.Byte = static_cast<int>(line.left(std::max(0, p.Column - 1)).toUtf8().size());
                mine.push_back(d);
                // messages stays parallel to mine: index i of each belongs to the same problem.
                messages.push_back(p.Message);
            }
            doc->Window->Navigator->SetPlayProblems(std::move(mine), std::move(messages));
        }
    };
    return host;
}
