// The recovery journal: copies of documents with unsaved changes, kept so that
// a crash, a kill or a power cut costs at most a few seconds of typing.
//
// Layout under the recovery folder (the application's data folder + "recovery"):
//   s<pid>-<stamp>/lock        the running instance's lock: its process id, and
//                              an exclusive flock held for the instance's life
//   s<pid>-<stamp>/d<id>.zrc   one full copy per document with unsaved changes
//   s<pid>-<stamp>/d<id>.zre   the edits made since that copy, appended as
//                              typing goes on (a full copy is taken again
//                              only when they have grown large)
//   unreadable/<session>/      files of a session that could not be read,
//                              kept for a person
// Nothing in the folder is trusted to be what its name says: only regular
// files are read (never through a link, never a pipe or a device, and none
// larger than kMaxRecoveryFileBytes), and no link is followed for writing.
// A session folder is made under a name starting with "." and renamed into
// place once its lock is held, so another instance never sees it unlocked.
// A session whose lock nobody holds belongs to a run that did not end
// normally; the next instance claims it (taking the lock) and offers its copies.
#pragma once

#include "core/uCodePage.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One document's recovery copy.
struct TRecoveryCopy {
    std::string path;    // the document's file (as given); empty for an untitled one
    int untitledNo = -1; // the untitled document's number, -1 for a file
    TTextFormat format;  // how the file is written back
    std::string text;    // the editor's text, UTF-8
    size_t caret = 0;    // the caret's byte offset in the text
    int firstLine = 0;   // the first line shown (from 0)

    bool operator==(const TRecoveryCopy&) const = default;
};

// One change of a text: `removed` bytes at `offset` give way to `inserted`.
struct TRecoveryEdit {
    size_t offset = 0;
    size_t removed = 0;
    std::string inserted;

    bool operator==(const TRecoveryEdit&) const = default;
};

// Edits made one after another, and where the caret and the view were after them.
struct TRecoveryEdits {
    std::vector<TRecoveryEdit> edits;
    size_t caret = 0;
    int firstLine = 0;
};

// The largest file the recovery folder is read for.
constexpr size_t kMaxRecoveryFileBytes = size_t(1) << 30;

// The bytes of a copy's file: a header of key=value lines (values escaped),
// an empty line, then the text. The text's length is in the header, so a
// truncated file is recognised.
std::string FormatRecoveryCopy(const TRecoveryCopy& copy);
// Reads a copy's file; nullopt and an error text when it is not one.
// `generation`, when given, receives the number that ties the copy to its
// edit file (0 when the copy names none).
std::optional<TRecoveryCopy> ParseRecoveryCopy(std::string_view bytes, std::string* error = nullptr,
                                               std::uint64_t* generation = nullptr);
// A copy's file that edit files of `generation` continue.
std::string FormatRecoveryCopy(const TRecoveryCopy& copy, std::uint64_t generation);
// The same file's header alone (everything before the text).
std::string FormatRecoveryCopyHeader(const TRecoveryCopy& copy, std::uint64_t generation);
// Makes room for `size` bytes in `text` (an empty string, or one whose room is
// kept for reuse), cheap to fill however large.
void ReserveTextRoom(std::string& text, size_t size);

// An edit file: a first line naming the generation of the copy it continues,
// then records, each complete in itself (an edit with a check of its bytes,
// or the caret and the view), so a file cut off by a crash still gives every
// record written whole before the cut.
std::string FormatRecoveryEditsHeader(std::uint64_t generation);
std::string FormatRecoveryEdits(const TRecoveryEdits& edits);
// Applies an edit file to the copy it continues: every whole record in
// order, up to the first that is cut off, broken or lies outside the text.
// Returns the number of edits applied; nothing when the file belongs to
// another generation or is not an edit file (with the reason in `error`).
size_t ApplyRecoveryEdits(std::string_view file, std::uint64_t generation, TRecoveryCopy& copy,
                          std::string* error = nullptr);

// What the documents layer tells the journal. Ids are the documents' own,
// unique for the run. Both calls return at once; the writing is done elsewhere.
class IRecoveryJournal {
public:
    virtual ~IRecoveryJournal() = default;
    // The document has unsaved changes: this is its text now.
    virtual void Store(int documentId, TRecoveryCopy copy) = 0;
    // The document's text changed by these edits since what was stored or
    // appended last. Costs the size of the edits, not of the text.
    virtual void Append(int documentId, TRecoveryEdits edits) = 0;
    // The document has no unsaved changes any more (saved, or closed).
    virtual void Drop(int documentId) = 0;
    // An empty string whose room once held a stored copy's text, for the next
    // copy: its memory is already in use by the program, so filling it costs
    // no fresh pages (on a text of 47 MB, most of the copy's time). Empty
    // without room when there is none.
    virtual std::string TakeSpareBuffer() { return {}; }
};

// A copy found in the folder of a run that did not end normally.
struct TRecoveredCopy {
    std::string file; // the copy's file
    TRecoveryCopy copy;
};

// The journal of one running instance: its own session folder, written by one
// background thread in the order the calls came (a newer copy of a document
// replaces one still waiting), and the sessions of ended runs it has claimed.
class TRecoveryJournal final : public IRecoveryJournal {
public:
    explicit TRecoveryJournal(std::string recoveryFolder);
    ~TRecoveryJournal() override; // stops the writer; the session stays (a crash leaves it too)
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // Makes this instance's session folder and takes its lock. False with an
    // error text when the folder cannot be made; Store then does nothing.
    bool Open(std::string* error = nullptr);
    bool IsOpen() const { return m_lockFd >= 0; }
    const std::string& RecoveryFolder() const { return m_root; }
    const std::string& SessionFolder() const { return m_session; }

    void Store(int documentId, TRecoveryCopy copy) override;
    void Append(int documentId, TRecoveryEdits edits) override;
    void Drop(int documentId) override;
    // The room of the largest copy written since the last Drop; a Drop frees
    // it, so that no document with unsaved changes means no room kept.
    std::string TakeSpareBuffer() override;

    // Claims every session whose instance has ended (its lock is free) and
    // returns their readable copies (with their edits applied), oldest
    // session first. Sessions of live instances are left alone. Unreadable
    // copies go to "unreadable/<session>/"; a session with a copy that could
    // not be put there is kept (only its readable copies go at DiscardClaimed).
    std::vector<TRecoveredCopy> ClaimEndedSessions();
    // Deletes the claimed sessions, after the writes asked for so far (the
    // restored documents' new copies) are done.
    void DiscardClaimed();
    // Lets the claimed sessions go untouched, for a later run to offer.
    void ReleaseClaimed();

    // Waits until every write asked for so far is done (shut-down and tests).
    void Flush();
    // Normal exit: stops the writer and deletes this instance's session.
    void Finish();

    // The file names of a document's copy and of its edits in this session.
    std::string CopyFileName(int documentId) const;
    std::string EditsFileName(int documentId) const;

private:
    struct Claimed;
    struct Op {
        enum Kind { StoreCopy, AppendEdits, DropCopy, RemoveFolder } kind;
        int id = 0; // the document
        std::shared_ptr<TRecoveryCopy> copy;
        std::shared_ptr<TRecoveryEdits> edits;
        std::shared_ptr<Claimed> claimed; // RemoveFolder
    };
    void enqueue(Op op);
    void run();
    void perform(const Op& op);
    void appendEdits(int documentId, const TRecoveryEdits& edits);
    void closeEdits(int documentId);
    static void removeClaimed(const Claimed& claimed);

    std::string m_root;
    std::string m_session;
    int m_lockFd = -1;
    std::vector<std::shared_ptr<Claimed>> m_claimed;
    // The writer thread's own: per document, the generation of its last
    // written copy and its open edit file.
    struct EditsFile {
        std::uint64_t generation = 0;
        int fd = -1;
    };
    std::vector<std::pair<int, EditsFile>> m_editsFiles;
    std::uint64_t m_generation = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Op> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::string m_spare; // see TakeSpareBuffer
    std::thread m_writer;
};

