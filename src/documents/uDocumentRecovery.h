// The documents' side of the recovery journal: each document window feeds the
// journal handed to the documents (TEditorServices::Recovery) with copies of
// its text while it has unsaved changes, and a copy found at start becomes a
// document again.
#pragma once

#include <QObject>
#include <QTimer>

struct TRecoveryCopy;
class IDocument;
class TEditorForm;

// When a copy is written: this long after the last edit, and never later than
// maxMs after the first edit not yet written, so steady typing is journalled too.
struct TRecoveryTiming {
    int idleMs = 2000;
    int maxMs = 5000;
};
// The timing in use (tests shorten it).
TRecoveryTiming& RecoveryTiming();

// Watches one document window; made by the window, destroyed with it. The
// copy is dropped when the text is saved (or undone back to the saved text)
// and when the window goes without saving.
class TDocumentRecovery final : public QObject {
    Q_OBJECT

public:
    explicit TDocumentRecovery(TEditorForm* form);
    ~TDocumentRecovery() override;

    // The journal's id of this document, unique for the run.
    int DocumentId() const { return m_id; }
    // Writes the copy now (a restored document has no edit to wait for).
    void StoreNow();
    // The window's recorder, or null.
    static TDocumentRecovery* Of(TEditorForm* form);

private:
    void edited();
    void modifiedChanged(unsigned changes);
    void drop();

    TEditorForm* m_form;
    int m_id;
    bool m_stored = false;
    QTimer m_idle;
    QTimer m_max;
};

// Makes a new document window's document into the copy: a file's document
// keeps its path (the file is not touched), an untitled one takes a new number;
// the text, code page and line breaks are the copy's, and it is modified.
// False when the document has no window of this kind.
bool RestoreRecoveryCopy(IDocument& document, const TRecoveryCopy& copy);
