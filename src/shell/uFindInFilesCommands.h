// The commands Find in Files and Replace in Files of the main window: the
// dialog asks for the search, the sources are gathered (the project's files
// and every open document, each file once) and the results panel runs it.
#pragma once

#include "shell/frmFindResults.h"

#include <QObject>

#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

// The quest's files (the open project's, main file first) and the open
// documents: each file once, however it is named (SameFile), an open
// document's text in place of its file's.
std::vector<TRunSource> GatherRunSources();

// The two commands, the panel and the status-bar text of the highlighted
// matches, added to a main window.
class TFindInFiles : public QObject {
    Q_OBJECT

public:
    TFindInFiles(QMainWindow* window, QMenu* menu);

    QAction* actFindInFiles;
    QAction* actReplaceInFiles;
    TFindResultsPanel* Panel;
    QLabel* MatchStatus;

    // Asks for the search, then runs it.
    void Execute(bool replace);
    void ApplyLanguage();

private:
    QMainWindow* m_window;
};
