// What the Play pane needs from the program: the quest's files and texts,
// the open editors, showing a place, the map and the Problems page. The main
// window hands one in; tests hand in their own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QsciScintilla;

struct TPlayQuestText {
    QString Path;
    QString Text;     // the editor's text
    bool Open = true; // false: not open, read from disk
};

struct TPlayEditor {
    QsciScintilla* Editor = nullptr;
    QString Path; // empty for an untitled document
};

struct TPlayProblem {
    QString Path;
    int Line = 0;   // 0-based
    int Column = 1; // 1-based
    QString Message;
    bool Error = false;
};

struct TPlayHost {
    // The quest of the active document: its files, main file first, with the
    // texts the editors hold (unsaved ones too). Empty when there is none.
    std::function<std::vector<TPlayQuestText>()> QuestTexts;
    // Every open editor with its file.
    std::function<std::vector<TPlayEditor>()> Editors;
    // The active document's editor.
    std::function<TPlayEditor()> ActiveEditor;
    // Shows a place (line 0-based, column 1-based), opening the file when needed.
    std::function<void(const QString& path, int line, int column)> ShowSource;
    // The map: the location being played (empty: none) and those never reached.
    std::function<void(const QString& location)> MarkPlayedLocation;
    std::function<void(const QStringList& locations)> MarkNeverReached;
    // Runtime warnings for the Problems page (empty: none left).
    std::function<void(const std::vector<TPlayProblem>& problems)> ShowProblems;
};
