// The documents' side of the recovery journal: each document window feeds the
// journal handed to the documents (TEditorServices::Recovery) with copies of
// its text while it has unsaved changes, and a copy found at start becomes a
// document again.
#pragma once

#include <QObject>
#include <QTimer>

#include "core/uRecovery.h"

#include <vector>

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
// first store of unsaved changes is a full copy of the text; later ones hand
// the journal only the edits made since (so a key costs the same on any size
// of text), until those have grown large enough that a full copy is due
// again. The copy is dropped when the text is saved (or undone back to the
// saved text) and when the window goes without saving.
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

    // The edits recorded since the last store would be written as a full
    // copy at the next store (tests and the bench look).
    bool FullCopyDue() const { return !m_stored; }

private:
    void edited();
    void modifiedChanged(unsigned changes);
    void drop();
    void recordEdit(int position, int type, const char* text, int length);
    void fillLastInsert();

    TEditorForm* m_form;
    int m_id;
    // The journal holds a full copy that, with the edits appended since and
    // those in m_pending, gives the text now.
    bool m_stored = false;
    std::vector<TRecoveryEdit> m_pending;
    size_t m_pendingBytes = 0;
    size_t m_unfilled = 0; // the last pending insert's length, its bytes not read yet
    size_t m_appendedBytes = 0; // edits appended since the last full copy
    QTimer m_idle;
    QTimer m_max;
};

// Makes a new document window's document into the copy: a file's document
// keeps its path (the file is not touched) and holds the file's text as it is
// on disk, with one undoable edit that brings the copy's text back (Undo
// shows the disk's text, Redo the copy's); an untitled one takes a new
// number. Code page and line breaks are the copy's, caret and view too.
// False when the document has no window of this kind.
bool RestoreRecoveryCopy(IDocument& document, const TRecoveryCopy& copy);
// The copy's text, caret and view brought into a document already showing
// its file, as one undoable edit.
bool ApplyRecoveryCopy(IDocument& document, const TRecoveryCopy& copy);
