// Search and replace over many texts at once: the files of a project and the
// open documents, with no window involved.
//
// A run takes a list of sources (a file on disk, or an open document's text
// handed over as it stands), searches each one line by line with the search
// engine's compiled pattern and gives one TFileHits per source that matched.
// Replacing works from those hits: only the matches left checked are
// replaced, each found line is first checked to be still where and what it
// was, and a closed file is written back in its own code page and line
// breaks through the atomic save, so its bytes outside the changes stay.
//
// Positions are byte offsets into the UTF-8 text of a source, as the editor
// control uses them; lines count from 0.
#pragma once

#include "core/uCodePage.h"
#include "documents/uSearchEngine.h"
#include "documents/uTextEdits.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One match inside a found line.
struct TFoundMatch {
    int column = 0; // bytes from the line start
    int length = 0; // bytes
    std::string replacement; // what Replace in Files puts in its place
    bool checked = true;     // left out of Replace in Files when false
};

// A line holding at least one match, as it was when it was searched.
struct TFoundLine {
    int line = 0;         // from 0
    size_t offset = 0;    // byte offset of the line start in the source's text
    std::string text;     // the line without its line break
    std::vector<TFoundMatch> matches;
};

// Where a run searches: a file, or an open document's current text.
struct TSearchSource {
    std::string path;  // the file; for an untitled document empty
    std::string title; // shown in the results: the path, or the document's title
    bool isDocument = false;
    std::string text; // the document's text (UTF-8), used when isDocument
};

// The matches of one source.
struct TFileHits {
    std::string path;
    std::string title;
    bool isDocument = false;
    std::vector<TFoundLine> lines;
    // The source could not be read: the reason; no lines then.
    std::string error;

    int MatchCount() const;
    int CheckedCount() const;
};

struct TFindInFilesRequest {
    std::string searchText;
    std::string replaceText; // $0..$9 and $$ expand for a regular expression
    // MatchCase, WholeWord and RegularExpression are used.
    TSynSearchOptions options;
    bool replace = false; // fill TFoundMatch::replacement
};

// A request compiled once for a run and shared by its sources.
class TFindInFilesSearch {
public:
    // False, with the error text, when the regular expression does not compile.
    bool Prepare(const TFindInFilesRequest& request, std::string* error = nullptr);

    // Searches one text. Stops early (returning false) when `cancel` becomes
    // true; what was found until then stays in `out`.
    bool SearchText(std::string_view text, TFileHits& out, const std::atomic<bool>* cancel = nullptr);
    // Searches a stretch of a larger text made of whole lines (the last one may
    // end without a break): `offset` and `firstLine` are where the stretch
    // starts in the whole text, and found lines are given in the whole text's
    // terms. Returns the number of the line after the stretch. Lets a text be
    // searched a stretch at a time, in place, where it is held.
    int SearchPart(std::string_view part, size_t offset, int firstLine, TFileHits& out);
    // Reads the source (a file from disk, decoded as the editor decodes it)
    // and searches it. A file that cannot be read gives `out.error`.
    bool SearchSource(const TSearchSource& source, TFileHits& out, const std::atomic<bool>* cancel = nullptr);

    // A regular expression that failed on some line of the last text
    // searched (PCRE2 limits): the first message, with its line number; the
    // line's earlier matches are kept and the search goes on.
    const std::string& MatchError() const { return m_matchError; }

private:
    bool searchLines(std::string_view text, size_t base, int& line, TFileHits& out, const std::atomic<bool>* cancel);

    TSearchPattern m_pattern;
    std::string m_replaceText;
    bool m_replace = false;
    std::vector<TLineMatch> m_matches;
    std::vector<std::string> m_replacements;
    std::string m_matchError;
};

// Runs a search over every source in order, handing each source that matched
// (or could not be read) to `onFile` as soon as it is done. Returns false
// when cancelled; the sources done before stand.
bool FindInSources(const std::vector<TSearchSource>& sources, const TFindInFilesRequest& request,
                   const std::function<void(TFileHits&&)>& onFile, const std::atomic<bool>* cancel,
                   std::string* error = nullptr);

// The changes the checked matches ask for, in ascending order.
std::vector<TTextEdit> CheckedEdits(const TFileHits& hits);

// True when every found line still stands in `text` at its offset, with the
// same bytes and a line end (or the text's end) behind it.
bool FoundLinesStillMatch(std::string_view text, const TFileHits& hits);
// The same over a text of `length` bytes read a stretch at a time: `range`
// gives the bytes [at, at + count).
bool FoundLinesStillMatch(size_t length, const std::function<std::string(size_t at, size_t count)>& range,
                          const TFileHits& hits);

// The outcome of replacing in one closed file.
struct TFileReplaceResult {
    int replaced = 0;
    std::string error; // nothing was written when set
    // Why the new text could not be written in the file's code page so that
    // it reads back the same (the file is then left alone).
    TEncodeProblem encodeProblem = TEncodeProblem::None;
};

// Replaces the checked matches in a file that no document shows: reads it,
// checks the found lines are unchanged, makes the edits and writes the file
// back through the atomic save in its own code page, byte-order mark and line
// breaks. A change that Windows-1251 cannot hold, or whose Windows-1251 bytes
// would read back as other text (they pass for UTF-8), leaves the file alone.
TFileReplaceResult ReplaceInFile(const TFileHits& hits);

// "PATH:LINE:COL: TEXT" for every match of the hits, one per line (LINE and
// COL from 1, COL counting characters), in order.
std::string GrepLines(const TFileHits& hits);

// The grep command of the command-line tool: `[-i] [-w] [-E] PATTERN FILE...`
// (options before the pattern; -i ignores letter case, -w takes whole words,
// -E reads the pattern as a regular expression; "--" ends the options).
// Matches go to `out` as GrepLines gives them, problems to `err`, one line
// each. Returns 0 when something matched, 1 when nothing did, 2 on an error
// (bad usage, a pattern that does not compile, a file that cannot be read);
// the files that could be read are searched all the same.
int RunGrep(const std::vector<std::string>& args, std::string& out, std::string& err);
