// The quest index: the locations, the links between them (goto, proc, btn) and
// what is wrong with those links, over one or more files that form one quest.
// Texts are UTF-8. Names are compared with Latin and Cyrillic letter case
// ignored (FoldLetterCase).
//
// Positions: lines are 0-based (as the editor counts them); columns are 1-based
// character columns (as people and compilers count them). Byte offsets within a
// line are given as well, for the editor, whose positions are bytes.
//
// The index keeps what each line holds and re-reads only the lines an edit
// replaced (ReplaceLines). Once the lists below have been read, an edit of a
// few lines updates only their entries and what depends on them (the
// locations of the names it touched, the references to those names, their
// problems); a larger edit has them made again from the per-line records on
// the first read after it. Not thread-safe: one owner.
#pragma once

#include "quest/uStatements.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TQuestRefKind : std::uint8_t { Goto, Proc, Btn };
enum class TQuestSeverity : std::uint8_t { Error, Warning, Note };
enum class TQuestDiagCode : std::uint8_t { MissingLocation, DuplicateLocation, UnreferencedLocation, MissingInclude };

// "goto", "proc", "btn".
const char* QuestRefKindName(TQuestRefKind kind);
// "error", "warning", "note".
const char* QuestSeverityName(TQuestSeverity severity);
// "missing-location", "duplicate-location", "unreferenced-location",
// "missing-include".
const char* QuestDiagCodeName(TQuestDiagCode code);

// One head line (a line whose trimmed text begins with ":" and names a
// location). Several heads can carry the same name; the first one is the
// location, the others are duplicates.
struct TQuestHead {
    std::string Name;   // as written: after the colon, before ";" and "&", trimmed
    int File = 0;
    int Line = 0;       // 0-based
    int Column = 1;     // 1-based character column of the ":"
    int Byte = 0;       // byte offset of the ":" in the line
    int NameByte = 0;   // byte offset of the name in the line
    int NameBytes = 0;  // byte length of the name
    int EndLine = 0;    // last line of its section (the line before the next head of
                        // the same file, or the file's last line)
    int Location = -1;  // index into TQuestIndex::Locations() of its name
    bool operator==(const TQuestHead&) const = default;
};

// One location: a name with the head that first carries it (files in order,
// lines in order).
struct TQuestLocation {
    std::string Name;   // as written at its first head
    int File = 0;
    int Line = 0;       // 0-based line of the first head
    int Column = 1;     // 1-based character column of its ":"
    int EndLine = 0;    // last line of the first head's section
    int Head = -1;      // index into TQuestIndex::Heads() of the first head
    int HeadCount = 0;  // heads with this name, duplicates included
    int StaticRefs = 0; // static references that name it
    bool operator==(const TQuestLocation&) const = default;
};

// One goto, proc or btn with a non-empty target. Kept for every reference of
// the quest: the fields are ordered to leave no padding.
struct TQuestReference {
    std::string Target;   // as written, trimmed
    int File = 0;
    int Line = 0;         // 0-based
    int Column = 1;       // 1-based character column of the target's first character
    int Length = 0;       // target length in characters
    int Byte = 0;         // byte offset of the target in the line
    int Bytes = 0;        // byte length of the target
    int Head = -1;        // index into Heads() of the head whose section holds it, -1 before any head
    int Location = -1;    // index into Locations() of that head's name, -1 before any head
    int Resolved = -1;    // index into Locations() of the location a static target names, -1 when none
    int PrefixBytes = 0;  // an item of a menu link: the bytes of Target that are the menu's prefix
    TQuestRefKind Kind = TQuestRefKind::Goto;
    bool Dynamic = false; // the target holds "#": computed when the quest runs
    bool WordAfter = false; // a letter or digit follows the target right away
    bool InLink = false;    // the target of a [[link]]
    // An item of a menu link: the prefix before the item (Target holds both); empty otherwise.
    std::string_view MenuPrefix() const { return std::string_view(Target).substr(0, static_cast<size_t>(PrefixBytes)); }
    bool operator==(const TQuestReference&) const = default;
};

// One "%include PATH" line.
struct TQuestInclude {
    std::string Written; // the path as written, "\" read as "/"
    std::string Path;    // relative to the including file's folder
    int File = 0;
    int Line = 0;        // 0-based
    int Column = 1;      // 1-based character column of the path
    int Byte = 0, Bytes = 0;
    int Target = -1;     // the indexed file it names, -1 when none
    bool operator==(const TQuestInclude&) const = default;
};

struct TQuestDiagnostic {
    TQuestSeverity Severity = TQuestSeverity::Error;
    TQuestDiagCode Code = TQuestDiagCode::MissingLocation;
    std::string Name; // the target (missing-location), the path (missing-include) or the location name
    int File = 0;
    int Line = 0;     // 0-based
    int Column = 1;   // 1-based character column
    int Byte = 0;     // byte offset in the line
    int Bytes = 0;    // byte length of the marked text (the target, or the head's ":" and name)
    bool operator==(const TQuestDiagnostic&) const = default;
};

// What one line holds, as the index reads it; the rules of the quest language
// in one place.
struct TQuestLineHead {
    bool Present = false;
    std::string Name;
    int Column = 1; // of the ":"
    int Byte = 0, NameByte = 0, NameBytes = 0;
    bool operator==(const TQuestLineHead&) const = default;
};
struct TQuestLineRef {
    std::string Target;
    int Column = 1, Length = 0;
    int Byte = 0, Bytes = 0;
    int PrefixBytes = 0; // a menu item: the bytes of Target that are the menu's prefix
    TQuestRefKind Kind = TQuestRefKind::Goto;
    bool WordAfter = false;
    bool InLink = false;
    std::string_view MenuPrefix() const { return std::string_view(Target).substr(0, static_cast<size_t>(PrefixBytes)); }
    bool operator==(const TQuestLineRef&) const = default;
};
TQuestLineHead ParseQuestHead(std::string_view line);
// Appends the references of one line to `out` (a head line holds none): the
// targets of goto and proc, of buttons and of links in printed text; a button's
// or link's target that is statements gives the goto and proc in it.
void ParseQuestRefs(std::string_view line, std::vector<TQuestLineRef>& out);

// The part of a dynamic target before its first "#" (the whole target when
// there is none).
std::string_view DynamicPrefix(std::string_view target);

class TQuestIndex {
public:
    // Files are indexed in the order added; the first one is the main file.
    // Returns the new file's number.
    int AddFile(std::string path);
    int FileCount() const { return static_cast<int>(m_files.size()); }
    const std::string& FilePath(int file) const { return m_files[static_cast<size_t>(file)].Path; }
    void SetFilePath(int file, std::string path);
    // The file's number for a path (compared exactly), -1 when it is not indexed.
    int FindFile(std::string_view path) const;
    // Removes a file; the files after it move down by one.
    void RemoveFile(int file);
    void Clear();

    // Whole text of a file; lines end at CR LF, a lone CR or a lone LF, and a
    // final line break starts no empty last line.
    void SetText(int file, std::string_view text);
    void SetLines(int file, const std::vector<std::string>& lines);
    void SetLines(int file, const std::vector<std::string_view>& lines);
    // Replaces `removed` lines from `first` on with `lines`; only those are read
    // again. Out-of-range values are clamped to the file.
    void ReplaceLines(int file, int first, int removed, const std::vector<std::string_view>& lines);
    void ReplaceLines(int file, int first, int removed, const std::vector<std::string>& lines);
    // The same with the `added` new lines handed out one at a time by
    // `line(i)`, each read once (no list of them is made).
    void ReplaceLines(int file, int first, int removed, int added, const std::function<std::string_view(int)>& line);
    int LineCount(int file) const { return m_files[static_cast<size_t>(file)].LineCount; }
    // Counts the changes of what the lines hold (heads, references, includes,
    // files); an edit that only moves lines leaves it as it was.
    unsigned Revision() const { return m_revision; }

    // Every head, file by file in line order.
    const std::vector<TQuestHead>& Heads() const;
    // Every location once, in the order of their first heads.
    const std::vector<TQuestLocation>& Locations() const;
    // Every reference, file by file in line and column order.
    const std::vector<TQuestReference>& References() const;
    // Every diagnostic, in file, line and column order.
    const std::vector<TQuestDiagnostic>& Diagnostics() const;
    // Every include line, file by file in line order.
    const std::vector<TQuestInclude>& Includes() const;

    // The location with this name (letter case ignored), -1 when none.
    int FindLocation(std::string_view name) const;
    // The static references that name a location, in index order.
    std::vector<int> ReferencesTo(int location) const;
    // The reference whose target holds the byte offset `byte` of a line, or ends
    // right before it; -1 when none.
    int ReferenceAt(int file, int line, int byte) const;
    // The head on a line, -1 when the line is no head.
    int HeadAt(int file, int line) const;
    // The head whose section holds a line, -1 before the first head of the file.
    int SectionAt(int file, int line) const;

private:
    struct THeadRec {
        int Line;
        TQuestLineHead Head;
        bool operator==(const THeadRec&) const = default;
    };
    struct TIncludeRec {
        int Line;
        TQuestIncludeLine Include;
        bool operator==(const TIncludeRec&) const = default;
    };
    struct TFile {
        std::string Path;
        int LineCount = 0;
        std::vector<THeadRec> Heads; // by line
        std::vector<TIncludeRec> Includes; // by line
        // (Its references are kept once, in the list of every reference.)
    };

    template <typename LineAt>
    void replaceLinesImpl(int file, int first, int removed, int added, const LineAt& lineAt);
    void changed()
    {
        m_dirty = true;
        ++m_revision;
    }
    // Lines from `end` on of a file moved by `delta`, nothing else changed:
    // the lists follow without being made again.
    void shiftLines(int file, int end, int delta);
    // The records of lines [first, end) of a file were replaced (the file's
    // records from `From` on: `Old` of them before, `New` now): the lists
    // follow by updating the entries concerned. False when the change is too
    // large for that to pay; the lists are then made again.
    struct TSpan {
        int From = 0, Old = 0, New = 0;
    };
    bool updateLists(int file, int first, int end, int delta, TSpan heads, TSpan refs,
                     std::vector<TQuestReference>& freshRefs, bool includes);
    // The references `span` of a file (counted from its first reference)
    // become `fresh`; the file's later ones move by delta lines.
    void spliceRefs(int file, TSpan span, std::vector<TQuestReference>& fresh, int delta);
    // The list entries of one line's records (what the records alone give).
    static TQuestHead headOf(const THeadRec& rec, int file);
    static TQuestReference referenceOf(TQuestLineRef&& ref, int file, int line);
    void rebuild() const;
    void buildIncludes() const;
    void buildDiagnostics() const;
    // The slot of a folded name, made when it has none.
    int slotOf(const std::string& folded) const;
    // The location draws an unreferenced-location note; `key` is scratch.
    bool unreferenced(int location, std::string& key) const;

    std::vector<TFile> m_files;
    unsigned m_revision = 0;

    mutable bool m_dirty = true;
    mutable std::vector<TQuestHead> m_heads;
    mutable std::vector<TQuestLocation> m_locations;
    // The references, file by file in line and byte order: what the lines
    // hold (kept current by every edit) and what the lists make of it (its
    // head, location and target, made again with the other lists).
    mutable std::vector<TQuestReference> m_refs;
    mutable std::vector<TQuestDiagnostic> m_diagnostics;
    mutable std::vector<TQuestInclude> m_includes;
    // Every folded name a head or a static target carries has a slot; a slot
    // knows its location, so that a location's number can change without
    // the names being looked up again.
    mutable std::unordered_map<std::string, int> m_byName; // folded name -> slot
    mutable std::vector<int> m_slotLoc;                    // slot -> location, -1 when none
    mutable std::vector<int> m_locSlot;                    // location -> slot
    mutable std::vector<int> m_refSlot;                    // reference -> slot of its target, -1 when dynamic
    mutable std::unordered_map<std::string, int> m_prefixes; // folded prefix of dynamic targets -> count
    mutable std::vector<TQuestDiagnostic> m_diagScratch;     // the next list of diagnostics is made here
    mutable std::vector<int> m_fileHeadStart;              // first head of each file in m_heads
    std::vector<int> m_fileRefStart{0};                    // first reference of each file in m_refs, then their end
};

// A rename of a location: the edits that make it, or why it cannot be done.
struct TQuestEdit {
    int File = 0;
    int Line = 0;  // 0-based
    int Byte = 0;  // byte offset in the line
    int Bytes = 0; // bytes replaced
    std::string Text;
    bool operator==(const TQuestEdit&) const = default;
};
enum class TQuestRenameError : std::uint8_t {
    None, EmptyName, BadName, NameExists, NoLocation,
    ChangesReading, // the new name would change how the text around a reference reads
    MenuPrefix,     // a menu link names the location through a prefix the new name lacks
};
struct TQuestRename {
    TQuestRenameError Error = TQuestRenameError::None;
    std::vector<TQuestEdit> Edits; // every head of the name and every static reference,
                                   // file by file, from the end of each file to its start
};
// The new name is trimmed. A valid one is not empty, holds none of ";", "&",
// ",", "#", no line break and no whole word "then" or "else" (each would cut
// a reference short), and names no other location; it may differ from the
// old name only in letter case. A rename never changes how the text around a
// reference reads: a name that would run into a word right after a reference,
// read as statements in a button, or break a link is refused; a menu item is
// renamed only when the new name keeps the menu's prefix.
TQuestRename PlanQuestRename(const TQuestIndex& index, int location, std::string_view newName);

// What completion offers at the caret.
enum class TQuestCompletionKind : std::uint8_t { None, Locations, Keywords };
struct TQuestCompletion {
    TQuestCompletionKind Kind = TQuestCompletionKind::None;
    std::string Entered; // the part of the name or keyword already typed
    bool operator==(const TQuestCompletion&) const = default;
};
// From the line's text before the caret: location names after "goto ",
// "proc " or "btn " (until a "," starts a caption), keywords where a statement
// begins (line start, after "&", "then" or "else"), nothing in a comment.
TQuestCompletion QuestCompletionAt(std::string_view beforeCaret);
// The keywords of the Keywords panel's entries ("goto <location>" gives "goto"),
// each once, in order.
std::vector<std::string> QuestKeywordWords(const std::vector<std::string>& panelEntries);
