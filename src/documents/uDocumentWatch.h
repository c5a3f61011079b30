// Watches a document's file on disk. A change made by another program (or
// another instance) is noticed at once: a document without unsaved changes
// takes the new text by itself (as one undoable edit, caret and view kept,
// the status bar says so); one with unsaved changes asks once whether to
// reload (Undo brings the edits back), keep its own text, or compare the two.
// A file that is deleted or renamed leaves the document with its text, marked
// modified, so Save writes it back. Before every save the file is checked
// again: a change the author has not been shown is never overwritten.
#pragma once

#include "documents/uDiskText.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class TEditorForm;

// How long the disk must be quiet after a notice before the file is read
// (writers write in pieces); tests shorten it.
int& DiskWatchSettleMs();

class TDocumentWatch final : public QObject {
    Q_OBJECT

public:
    explicit TDocumentWatch(TEditorForm* form);
    ~TDocumentWatch() override;

    // The document holds the file's text as read (stamp taken before the
    // read) or just saved: that version is the known one.
    void Known(const TFileStamp& stamp, std::string_view bytes);
    // The document no longer belongs to a file on disk (untitled).
    void Forget();
    // Compares the disk with the known version now, as a notice would.
    void CheckNow();
    // Before a save: true when the file may be written. A change on disk the
    // author has not been shown is shown first (reload, keep mine and save,
    // compare); false when the save must not happen.
    bool ConfirmOverwrite();
    // The file the document names is gone from disk (deleted or renamed).
    bool Missing() const { return m_missing; }

private:
    enum class Answer { Reload, KeepMine, Cancel };
    void rewatch();
    void settled();
    // Reads the disk's version; false when it cannot be read.
    bool readDisk(TFileStamp& stamp, std::string& bytes) const;
    void reload(std::string&& bytes, const TFileStamp& stamp);
    Answer ask(bool beforeSave, std::string_view bytes);
    std::string nativePath() const;
    QString title() const;
    void showStatus(int number, const char* fallback);

    TEditorForm* m_form;
    QTimer m_settle;
    QStringList m_paths; // the file and its folders, watched for this document
    TFileStamp m_known;
    std::uint64_t m_knownHash = 0;
    bool m_knownSet = false;
    // A version on disk the author was shown and chose to keep their own
    // text over: not asked about again.
    TFileStamp m_shown;
    bool m_missing = false;
    bool m_markedModified = false; // set modified because the file went
    bool m_asking = false;
};
