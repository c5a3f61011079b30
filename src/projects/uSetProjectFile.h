// The project dialog: it holds the project in memory (its file list and main
// file) for the whole run, and the project commands of the main window (new,
// open, configure) work through it.
#pragma once

#include "projects/uProjectFile.h"

#include <QColor>
#include <QDialog>
#include <QStyledItemDelegate>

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
};

class TfSetProjectFile;

// Draws the list: the main file sky blue, the other entries silver and grey by
// turns (silver first); the selected entry differs only in its text colour.
class TProjectListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TProjectListDelegate(TfSetProjectFile* dialog);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TfSetProjectFile* m_dialog;
};

class TfSetProjectFile : public QDialog {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 13;

    explicit TfSetProjectFile(QWidget* parent = nullptr);
    ~TfSetProjectFile() override;

    QToolBar* ToolBar1;
    QAction* actAddProj;
    QAction* actDelProj;
    QAction* actSetProj;
    QAction* actClearProj;
    QListWidget* LB;
    QPushButton* bOK;
    QLineEdit* ProjectMainFile; // hidden: the main file
    QLineEdit* ActiveFile;      // hidden: the candidate for Add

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
    // The row of the selected entry, -1 when none is selected.
    int SelectedIndex() const;
    // The background of an entry.
    QColor EntryColor(int row) const;

    // The commands of the main window's Project menu.
    void NewProject(TFileDialog& dialog, const TProjectHost& host);
    void OpenProject(TFileDialog& dialog, const TProjectHost& host);
    static bool ConfigProjectEnabled();
    // Takes the active document's file as the Add candidate and shows the dialog.
    void ConfigProject();

    // Handlers named after their objects.
    void FormShow();
    void bOKClick();
    void cmdAddClick();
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
    void clearProject();
    void prepareDialog(TFileDialog& dialog) const;
    void select(int row);
};

// The one project dialog; made at start-up, null before and after.
extern TfSetProjectFile* fSetProjectFile;
