// The results panel of Find in Files and Replace in Files (a dock of the
// main window) that fills while a worker thread searches.
//
// Results stream into the panel grouped by file; Stop ends the run. For
// Replace in Files each match is a change with a check box, and Replace
// applies the checked ones: in an open document as one undo step, in a
// closed file through the atomic save in the file's own code page and line
// breaks.
#pragma once

// moc cannot read the C++20 library headers the model pulls in.
#ifndef Q_MOC_RUN
#include "documents/uFindInFiles.h"
#endif

#include <QDockWidget>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <string>
#include <vector>

class IDocument;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorForm;

// A source of a run with the open document it came from (none for a file).
struct TRunSource {
    TSearchSource source;
    std::weak_ptr<IDocument> document;
};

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
    // Ends the run; what was found stays. While checked changes are being
    // written, the files not yet written are left alone.
    void Stop();
    bool IsRunning() const;
    bool IsReplacing() const;
    bool IsReplace() const { return m_request.replace; }

    // The results so far, with the check marks of the tree.
    const std::vector<TFileHits>& Files() const { return m_files; }
    int TotalMatches() const { return m_total; }

    // Applies the checked changes: in open documents at once, each one undo
    // step; closed files are written by a worker thread while the summary
    // counts them and Stop can end it. The results go; `replaced` gives the
    // summary (also shown) when the last file is written.
    void ApplyReplacements();
    // Shows the match of a result row in its document.
    void OpenResult(QTreeWidgetItem* item);

    void ApplyLanguage();

signals:
    // The run has ended (done or stopped).
    void finished();
    // Replacing the checked changes has ended; the summary of what was done.
    void replaced(const QString& summary);

private:
    struct TRunState;
    struct TReplaceState;
    void poll();
    void pollReplace();
    void finishReplace();
    void addFile(TFileHits&& hits, const std::weak_ptr<IDocument>& document);
    void searchDocuments();
    // Gives the run the hits of the open document being searched (done, or
    // stopped part-way).
    void handOverDocumentHits();
    void updateSummary();
    void syncChecks();

    TFindInFilesRequest m_request;
    std::shared_ptr<TRunState> m_run;
    std::vector<TFileHits> m_files;
    std::vector<std::weak_ptr<IDocument>> m_fileDocuments;
    std::vector<TRunSource> m_pendingSources; // the sources of the run, in order
    size_t m_nextResult = 0;                  // the first source not yet shown
    QTimer* m_poll;
    // The open documents of the run, searched on this thread a stretch at a time.
    std::vector<size_t> m_documentQueue; // their sources
    size_t m_documentNext = 0;           // in m_documentQueue
    size_t m_documentAt = 0;             // the next byte to search
    int m_documentLine = 0;              // its line
    TFileHits m_documentHits;
    TFindInFilesSearch m_documentSearch;
    std::string m_documentScratch;
    QTimer* m_documentTimer;
    std::shared_ptr<TReplaceState> m_replace;
    QTimer* m_replacePoll;
    int m_total = 0;
    bool m_stopped = false;
    std::string m_error;
};

// Opens (or activates) the document of a file and selects the bytes
// [column, column + length) of its line (from 0); returns its window.
TEditorForm* ShowFileMatch(const std::string& path, const std::weak_ptr<IDocument>& document, int line,
                           int column, int length);
