// The quest being edited, as one object: its files in order (the project's,
// main file first, else the active document alone, then every file an
// %include names), each file's lines read in place from the document that
// shows it (or from the disk when none does), one quest index kept current
// line by line, and notices to whoever follows the quest (navigation,
// problems, the map, running).
//
// No widget and no Qt: the documents layer hands in the open documents'
// lines and the file access; tests hand in plain strings. Not thread-safe:
// one owner, the thread of the documents.
#pragma once

#include "quest/uQuestIndex.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The text of an open document, line by line, read where it is kept.
class IQuestLineSource {
public:
    virtual ~IQuestLineSource() = default;
    virtual int LineCount() const = 0;
    // One line without its break; valid until the text changes.
    virtual std::string_view Line(int line) const = 0;
};

// What the workspace needs of the program's files.
class IQuestFileAccess {
public:
    virtual ~IQuestFileAccess() = default;
    // One key for every spelling of one file (the file identity rule).
    virtual std::string FileKey(const std::string& path) const = 0;
    // The lines of the open document showing the file, none when none does.
    virtual IQuestLineSource* OpenLines(const std::string& path) = 0;
    // The text of a file as read from the disk, decoded to UTF-8; false when
    // there is no such file or it cannot be read.
    virtual bool ReadFile(const std::string& path, std::string& text) = 0;
};

// One of the files the quest is given.
struct TQuestWorkspaceFile {
    std::string Path;
    IQuestLineSource* Lines = nullptr; // none: read from the disk
    bool operator==(const TQuestWorkspaceFile&) const = default;
};

// What changed: the whole quest (its files, their order or a file read
// anew), or lines of one file: [First, First + Removed) of the text before
// became [First, First + Added).
struct TQuestWorkspaceChange {
    bool Files = false;
    int File = -1;
    int First = 0;
    int Removed = 0;
    int Added = 0;
    bool operator==(const TQuestWorkspaceChange&) const = default;
};

class TQuestWorkspace {
public:
    using TListener = std::function<void(const TQuestWorkspaceChange&)>;

    // Without file access paths are their own keys and no file is read.
    explicit TQuestWorkspace(IQuestFileAccess* access = nullptr) : m_access(access) {}

    // The files the quest is given, main file first. The same list again
    // (same files, same sources) changes nothing; else the index is read anew
    // and the included files join behind the given ones. True when it was.
    bool SetFiles(const std::vector<TQuestWorkspaceFile>& files);
    // Lines [first, first + removed) of the source's text as the index last
    // read it are now its lines [first, first + added). Only those lines are
    // read. A source that is none of the quest's files is ignored.
    void LinesChanged(const IQuestLineSource* source, int first, int removed, int added);
    // The source's whole text is read again (edits that were not reported).
    void Reload(const IQuestLineSource* source);
    // A document showing `path` opened (`lines`) or closed (none): the file
    // is read from its lines, or from the disk.
    void SetSource(const std::string& path, IQuestLineSource* lines);
    void Clear();

    // Every file of the quest in order: the given ones, then the included ones.
    int FileCount() const { return static_cast<int>(m_files.size()); }
    int GivenCount() const { return m_given; }
    const std::string& FilePath(int file) const { return m_files[static_cast<size_t>(file)].Path; }
    IQuestLineSource* FileLines(int file) const { return m_files[static_cast<size_t>(file)].Lines; }
    std::vector<std::string> FilePaths() const;
    // The file of a path (by the file identity rule) or of a source, -1 when none.
    int FindFile(const std::string& path) const;
    int FileOf(const IQuestLineSource* source) const;

    // The one index of the quest, current with every change reported.
    const TQuestIndex& Index() const { return m_index; }
    // Counts every change; equal numbers: nothing changed in between.
    unsigned Generation() const { return m_generation; }

    // Called after every change, in the order added. Returns the number that
    // removes the listener.
    int Listen(TListener listener);
    void Unlisten(int id);

private:
    struct TFile {
        std::string Path;
        std::string Key;
        IQuestLineSource* Lines = nullptr;
    };

    std::string keyOf(const std::string& path) const;
    void load(int file);
    // Files the includes name join the quest, once each; true when any did.
    bool joinIncludes();
    void notify(const TQuestWorkspaceChange& change);

    IQuestFileAccess* m_access;
    std::vector<TFile> m_files;
    int m_given = 0;
    TQuestIndex m_index;
    unsigned m_generation = 0;
    struct TListenerRec {
        int Id;
        TListener Call;
    };
    std::vector<TListenerRec> m_listeners;
    int m_nextListener = 1;
};
