// Find in Files and Replace in Files: the dialog that asks for the search,
// the results panel (a dock of the main window) that fills while a worker
// thread searches, and the commands that tie them to the main window.
//
// A run searches the open project's files and every open document; an open
// document is searched in its current text, saved or not. Results stream
// into the panel grouped by file; Stop ends the run. For Replace in Files
// each match is a change with a check box, and Replace applies the checked
// ones: in an open document as one undo step, in a closed file through the
// atomic save in the file's own code page and line breaks.
#pragma once

// moc cannot read the C++20 library headers the model pulls in.
#ifndef Q_MOC_RUN
#include "documents/uFindInFiles.h"
#endif

#include <QDialog>
#include <QDockWidget>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IDocument;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorForm;

// The search dialog of Find in Files and Replace in Files.
class TFindInFilesDialog : public QDialog {
    Q_OBJECT

public:
    TFindInFilesDialog(bool replace, QWidget* parent = nullptr);

    QComboBox* cbSearchText;
    QComboBox* cbReplaceText; // null for Find in Files
    QCheckBox* cbCaseSensitive;
    QCheckBox* cbWholeWords;
    QCheckBox* cbRegularExpression;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Filled from the program's search settings; `text` first when not empty.
    void LoadSettings(const QString& text);
    // Writes the texts, their histories and the options back.
    void StoreSettings() const;
    TFindInFilesRequest Request() const;

private:
    bool m_replace;
};

// A source of a run with the open document it came from (none for a file).
struct TRunSource {
    TSearchSource source;
    std::weak_ptr<IDocument> document;
};

// The project's files and the open documents: each file once, an open
// document's text in place of its file's.
std::vector<TRunSource> GatherRunSources();

// Draws a result line with its match marked, and in a replace preview the
// replacement behind the struck-out match.
class TFindResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFindResultsPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit TFindResultsPanel(QWidget* parent = nullptr);
    ~TFindResultsPanel() override;

    QTreeWidget* Tree;
    QLabel* Summary;
    QPushButton* StopButton;
    QPushButton* ReplaceButton;

    // Starts a run (ending one still going); the old results go.
    void Start(const TFindInFilesRequest& request, std::vector<TRunSource> sources);
    // Ends the run; what was found stays.
    void Stop();
    bool IsRunning() const;
    bool IsReplace() const { return m_request.replace; }

    // The results so far, with the check marks of the tree.
    const std::vector<TFileHits>& Files() const { return m_files; }
    int TotalMatches() const { return m_total; }

    // Applies the checked changes and returns the summary (also shown).
    QString ApplyReplacements();
    // Shows the match of a result row in its document.
    void OpenResult(QTreeWidgetItem* item);

    void ApplyLanguage();

signals:
    // The run has ended (done or stopped).
    void finished();

private:
    struct TRunState;
    void poll();
    void addFile(TFileHits&& hits);
    void updateSummary();
    void syncChecks();

    TFindInFilesRequest m_request;
    std::shared_ptr<TRunState> m_run;
    std::vector<TFileHits> m_files;
    std::vector<std::weak_ptr<IDocument>> m_fileDocuments;
    std::vector<TRunSource> m_pendingSources; // the documents of the sources, by path
    QTimer* m_poll;
    int m_total = 0;
    bool m_stopped = false;
    std::string m_error;
};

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

// Opens (or activates) the document of a file and selects the bytes
// [column, column + length) of its line (from 0); returns its window.
TEditorForm* ShowFileMatch(const std::string& path, const std::weak_ptr<IDocument>& document, int line,
                           int column, int length);
