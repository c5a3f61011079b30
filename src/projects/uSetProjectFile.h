// The project dialog: it holds the project in memory (its file list and main
// file) for the whole run, and the project commands of the main window (new,
// open, configure) work through it.
#pragma once

#include "projects/uProjectFile.h"

#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;
struct TFileDialog;

// Full path of the current project file; empty until a project is created or
// opened in this run. Never stored in the settings.
extern QString ProjectFileName;

// What the project commands need of the main window.
struct TProjectHost {
    // The save questions of every open document, asked before the command
    // changes anything: false at Cancel, and then nothing is saved as declined
    // or closed.
    std::function<bool()> AskToCloseAll;
    // Closes every document after AskToCloseAll: those answered No close
    // without asking again.
    std::function<void()> CloseAll;
    std::function<void(const QString& name)> OpenDocumentFile; // open or activate a file
    std::function<void()> RebuildRecentDropDown;
    // The active quest's files when it includes others: the quest first, then
    // the files it includes. Empty when it includes none (or is no file).
    std::function<QStringList()> IncludedQuestFiles;
};

class TfSetProjectFile : public QDialog {
    Q_OBJECT
public:
    explicit TfSetProjectFile(QWidget* parent = nullptr);
    ~TfSetProjectFile() override;

    QToolBar* ToolBar1;
    QAction* actAddProj;
    QAction* actDelProj;
    QAction* actSetProj;
    QAction* actClearProj;
    QAction* actAddOpen; // adds the open quests' files
    QListWidget* LB;
    QPushButton* bOK;
    QLineEdit* ProjectMainFile; // hidden: the main file

    // The project in memory.
    QStringList Files() const;
    // The main file, blanks around it removed (what running reads).
    QString MainFile() const;
    TProject Project() const;

    // Empties the list and reads the main file and the entries from the file;
    // a file that cannot be read gives an empty project, without a message.
    void LoadProject(const QString& fileName);
    // Writes the project into the file; false after showing the error.
    bool SaveProject(const QString& fileName);
    // True when no entry equals the text exactly (letter case counts).
    bool NotInList(const QString& text) const;
    // True when an entry names the file (the one rule for one file: links
    // followed, letter case counting).
    bool Holds(const QString& file) const;
    // Appends the files the list does not hold yet, below the others, and
    // selects the last one added; the number added.
    int AddFiles(const QStringList& files);
    // The files of the open documents, in tab order (untitled ones have none).
    QStringList OpenQuestFiles() const;
    // The row of the selected entry, -1 when none is selected.
    int SelectedIndex() const;
    // The entry is the main file and drawn as such (bold, with a mark).
    bool IsMainEntry(int row) const;

    // The commands of the main window's Project menu. New from a quest that
    // includes files offers them, checked, with the quest as the main file.
    void NewProject(TFileDialog& dialog, const TProjectHost& host);
    void OpenProject(TFileDialog& dialog, const TProjectHost& host);
    static bool ConfigProjectEnabled();
    // Shows the dialog; Add starts in the project's folder. Needs no open quest.
    void ConfigProject();

    // Handlers named after their objects.
    void FormShow();
    void bOKClick();
    // Add: a file dialog taking several files.
    void cmdAddClick();
    void cmdAddOpenClick();
    void cmdDelClick();
    void cmdSetClick();
    void cmdClearClick();
    // The four update rules; they also run whenever the application is idle.
    void UpdateActions();

signals:
    // The files or the main file changed (loaded, added, removed, set, cleared).
    void projectChanged();

protected:
    void showEvent(QShowEvent* event) override;
    // OK is the only way out: Esc and the window's close request do nothing.
    void reject() override;

private:
    void setProject(const TProject& project);
    void markMainFile();
    void clearProject();
    void prepareDialog(TFileDialog& dialog) const;
    void select(int row);
    // Asks which of the quest's files the new project takes (all checked);
    // false at Cancel.
    bool chooseQuestFiles(const QStringList& offered, QStringList& chosen) const;

    QString m_addFolder; // where Add's file dialog starts
};

// The one project dialog; made at start-up, null before and after.
extern TfSetProjectFile* fSetProjectFile;
