// The map in the main window: a dock beside the documents, shown and hidden by
// View > Map (Ctrl+M), following the active document or its project.
#pragma once

#include <QObject>

class QAction;
class QDockWidget;
class QMainWindow;
class TDocumentQuest;
class TQuestMapController;
class TQuestMapPanel;
struct TQuestMapHost;

class TQuestMapDock : public QObject {
    Q_OBJECT

public:
    // Makes the dock (hidden) and its action in `window`; the host reaches the documents.
    TQuestMapDock(QMainWindow& window, TQuestMapHost host);
    ~TQuestMapDock() override;

    QAction* ToggleAction() const { return m_toggle; }
    QDockWidget* Dock() const { return m_dock; }
    TQuestMapPanel* Panel() const { return m_panel; }
    TQuestMapController* Controller() const { return m_controller; }
    void ApplyLanguage();

private:
    QDockWidget* m_dock;
    TQuestMapPanel* m_panel;
    TQuestMapController* m_controller;
    QAction* m_toggle;
    bool m_sized = false; // the dock's first width has been chosen
};

// The host of the program's documents: the quest being edited, the active
// document's editor, opening a file as a document.
TQuestMapHost ProgramQuestMapHost(TDocumentQuest* quest);
