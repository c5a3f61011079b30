/*
 * Runs find and replace over many sources at once. Prepare compiles a request once into a
 * TFindInFilesSearch. SearchSource takes a document's text, or reads and decodes a file, and
 * searchLines walks it line by line, recording each line with matches as a TFoundLine.
 * FindInSources drives this over a list, hands each result to a callback and stops on
 * cancellation. ReplaceInFile turns the checked matches into sorted edits, re-reads the file,
 * confirms that every found line is unchanged, then encodes the text and writes it atomically,
 * while GrepLines and RunGrep reuse the same search for the command-line grep.
 */
#include "documents/uFindInFiles.h"

#include "core/uAtomicWrite.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Cancellation is looked at every so many lines: often enough to stop at
// once, seldom enough to cost nothing.
constexpr int kCancelCheckLines = 256;

bool cancelled(const std::atomic<bool>* cancel)
{
    // A null pointer means the run cannot be cancelled; only the flag itself is read, so a relaxed
    // load is used.
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Characters (UTF-8 sequences) in the first `bytes` bytes of the line.
int characterColumn(std::string_view line, size_t bytes)
{
    int chars = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each sequence counts
    // once; e.g. "яa" with bytes = 2 covers the two bytes of я and gives 1. A count running past
    // the line stops at its end.
    for (size_t i = 0; i < bytes && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            ++chars;
    return chars;
}

} // namespace

int TFileHits::MatchCount() const
{
    int n = 0;
    for (const TFoundLine& l : lines)
        n += static_cast<int>(l.matches.size());
    return n;
}

int TFileHits::CheckedCount() const
{
    // Counts only the matches still checked, so MatchCount minus this is the number left out of
    // replacing.
    int n = 0;
    for (const TFoundLine& l : lines)
        for (const TFoundMatch& m : l.matches)
            n += m.checked ? 1 : 0;
    return n;
}

bool TFindInFilesSearch::Prepare(const TFindInFilesRequest& request, std::string* error)
{
    // An empty pattern is refused before compiling; with a null error pointer no text is given.
    if (request.searchText.empty()) {
        if (error)
            *error = "The search text is empty";
        return false;
    }
    // Only the three options the line search uses are taken from the request; any other flag set
    // there is dropped.
    const TSynSearchOptions options =
        TSynSearchOptions()
        | (request.options.Has(TSynSearchOption::MatchCase) ? TSynSearchOptions(TSynSearchOption::MatchCase)
                                                            : TSynSearchOptions())
        | (request.options.Has(TSynSearchOption::WholeWord) ? TSynSearchOptions(TSynSearchOption::WholeWord)
                                                            : TSynSearchOptions())
        | (request.options.Has(TSynSearchOption::RegularExpression)
               ? TSynSearchOptions(TSynSearchOption::RegularExpression)
               : TSynSearchOptions());
    // The replace settings are stored before compiling, so they are set even when Compile fails.
    m_replace = request.replace;
    m_replaceText = request.replaceText;
    return m_pattern.Compile(request.searchText, options, error);
}

bool TFindInFilesSearch::SearchText(std::string_view text, TFileHits& out, const std::atomic<bool>* cancel)
{
    // Each new text starts with no match error, so MatchError speaks only of this text.
    m_matchError.clear();
    int line = 0;
    return searchLines(text, 0, line, out, cancel);
}

int TFindInFilesSearch::SearchPart(std::string_view part, size_t offset, int firstLine, TFileHits& out)
{
    // Unlike SearchText, this neither clears the match error nor can be cancelled; with no cancel
    // flag searchLines always returns true, so its result is not needed.
    int line = firstLine;
    searchLines(part, offset, line, out, nullptr);
    return line;
}

bool TFindInFilesSearch::searchLines(std::string_view text, size_t base, int& line, TFileHits& out,
                                     const std::atomic<bool>* cancel)
{
    // Lines split as SplitLines does (CR LF, lone CR, lone LF), walked in place
    // so each line's offset is known.
    size_t pos = 0;
    const size_t size = text.size();
    // The post-increment tests the old count, so cancellation is looked at on the 1st, 257th,
    // 513th line of this call and so on.
    int walked = 0;
    while (pos < size) {
        if (walked++ % kCancelCheckLines == 0 && cancelled(cancel))
            return false;
        size_t end = pos;
        // end stops at the first CR or LF, so the line's view excludes its break.
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        const std::string_view l = text.substr(pos, end - pos);
        // m_matches and m_replacements are members reused from line to line rather than made anew
        // for each line.
        if (m_replace)
            m_pattern.FindInLine(l, m_matches, m_replaceText, m_replacements);
        else
            m_pattern.FindInLine(l, m_matches);
        if (m_matchError.empty() && !m_pattern.MatchError().empty())
            m_matchError = "line " + std::to_string(line + 1) + ": " + m_pattern.MatchError();
        if (!m_matches.empty()) {
            TFoundLine found;
            found.line = line;
            // base turns the offset into the whole text's terms for SearchPart; SearchText passes
            // 0.
            found.offset = base + pos;
            found.text.assign(l);
            found.matches.reserve(m_matches.size());
            for (size_t i = 0; i < m_matches.size(); ++i) {
                TFoundMatch m;
                // start and end are byte positions within the line; the length is their
                // difference.
                m.column = static_cast<int>(m_matches[i].start);
                m.length = static_cast<int>(m_matches[i].end - m_matches[i].start);
                // The index check covers a replacement list shorter than the matches; each
                // replacement is moved out of the member list.
                if (m_replace && i < m_replacements.size())
                    m.replacement = std::move(m_replacements[i]);
                found.matches.push_back(std::move(m));
            }
            out.lines.push_back(std::move(found));
        }
        // A CR directly followed by LF is one break: end moves onto the LF so pos skips both. A
        // break at the very end adds no empty line, since pos then equals size and the loop stops;
        // "abc\n" gives one line.
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
        ++line;
    }
    return true;
}

bool TFindInFilesSearch::SearchSource(const TSearchSource& source, TFileHits& out,
                                      const std::atomic<bool>* cancel)
{
    // The name fields are filled before anything else, so even an unreadable file gives a named
    // result; an empty title falls back to the path.
    out.path = source.path;
    out.title = source.title.empty() ? source.path : source.title;
    out.isDocument = source.isDocument;
    if (source.isDocument)
        return SearchText(source.text, out, cancel);
    std::string bytes;
    // Cleared here as well, because a read failure returns before SearchText would clear it.
    m_matchError.clear();
    // A read failure is not a cancellation: true is returned with out.error set and no lines.
    if (!ReadFileBytes(source.path, bytes, &out.error))
        return true;
    TDecodedText decoded = DecodeText(bytes);
    // The raw bytes are released before the search, so only the decoded copy is held while
    // searching.
    bytes = std::string();
    return SearchText(decoded.text, out, cancel);
}

bool FindInSources(const std::vector<TSearchSource>& sources, const TFindInFilesRequest& request,
                   const std::function<void(TFileHits&&)>& onFile, const std::atomic<bool>* cancel,
                   std::string* error)
{
    TFindInFilesSearch search;
    // A pattern that does not compile ends the run with true (not cancelled) and the reason in
    // error; no source is searched and onFile is never called.
    if (!search.Prepare(request, error))
        return true;
    for (const TSearchSource& source : sources) {
        // Checked between sources as well, since inside one source it is only looked at every 256
        // lines.
        if (cancelled(cancel))
            return false;
        TFileHits hits;
        const bool complete = search.SearchSource(source, hits, cancel);
        // A source with neither matches nor a read error is not reported. The partial hits of a
        // cancelled source are still handed over before false is returned.
        if (!hits.lines.empty() || !hits.error.empty())
            onFile(std::move(hits));
        if (!complete)
            return false;
    }
    return true;
}

std::vector<TTextEdit> CheckedEdits(const TFileHits& hits)
{
    std::vector<TTextEdit> edits;
    // Edit offsets are absolute: the line's offset plus the match's byte column.
    for (const TFoundLine& l : hits.lines)
        for (const TFoundMatch& m : l.matches)
            if (m.checked)
                edits.push_back({l.offset + static_cast<size_t>(m.column), static_cast<size_t>(m.length),
                                 m.replacement});
    // Stable, so edits with the same offset keep the order in which they were found.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TTextEdit& a, const TTextEdit& b) { return a.offset < b.offset; });
    return edits;
}

bool FoundLinesStillMatch(std::string_view text, const TFileHits& hits)
{
    // Adapts a whole text to the stretch form: each request is answered with a copy of that
    // substring.
    return FoundLinesStillMatch(
        text.size(), [text](size_t at, size_t count) { return std::string(text.substr(at, count)); }, hits);
}

bool FoundLinesStillMatch(size_t length, const std::function<std::string(size_t at, size_t count)>& range,
                          const TFileHits& hits)
{
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    for (const TFoundLine& l : hits.lines) {
        // The line must lie wholly inside the text; the test subtracts rather than adds, so offset
        // plus size cannot overflow.
        if (l.offset > length || length - l.offset < l.text.size())
            return false;
        // The line with the byte before it and the one behind it, where there are such.
        const size_t from = l.offset > 0 ? l.offset - 1 : 0;
        // E.g. a 5-byte line at offset 10 of a 100-byte text gives from = 9 and to = 16: 7 bytes,
        // the byte before, the line and the byte after.
        const size_t to = std::min(length, l.offset + l.text.size() + 1);
        const std::string bytes = range(from, to - from);
        if (bytes.size() != to - from)
            return false;
        const size_t head = l.offset - from;
        if (bytes.compare(head, l.text.size(), l.text) != 0)
            return false;
        // A byte before the line must be a CR or LF, so the line still starts a line; at offset 0
        // there is no such byte.
        if (head > 0 && !isBreak(bytes[0]))
            return false;
        // Likewise the byte after it must be a break unless the line reaches the end of the text.
        if (head + l.text.size() < bytes.size() && !isBreak(bytes[head + l.text.size()]))
            return false;
    }
    return true;
}

TFileReplaceResult ReplaceInFile(const TFileHits& hits)
{
    TFileReplaceResult result;
    const std::vector<TTextEdit> edits = CheckedEdits(hits);
    if (edits.empty())
        return result;
    // A symbolic link is followed: the file it points at is written, the
    // link stays.
    std::error_code ec;
    // If resolving fails, the path as given is used for the read and the write.
    std::filesystem::path target = std::filesystem::canonical(hits.path, ec);
    if (ec)
        target = hits.path;
    std::string bytes;
    // On every early return nothing has been written; replaced stays 0 and error says why.
    if (!ReadFileBytes(target.string(), bytes, &result.error))
        return result;
    const TDecodedText decoded = DecodeText(bytes);
    // Only the found lines are compared, so changes elsewhere that leave their offsets alone do
    // not block replacing; anything that shifts or alters a found line does.
    if (!FoundLinesStillMatch(decoded.text, hits)) {
        result.error = "\"" + hits.path + "\" has changed since it was searched";
        return result;
    }
    // Edits are applied to the decoded text, whose byte offsets are the ones recorded by the
    // search.
    const std::string changed = ApplyEdits(decoded.text, edits);
    std::string out;
    // The check a save makes: the bytes written must read back as the text.
    result.encodeProblem = EncodeTextChecked(changed, decoded.format, out);
    if (result.encodeProblem == TEncodeProblem::Unencodable) {
        result.error = "\"" + hits.path + "\": a replacement holds characters that Windows-1251 cannot store";
        return result;
    }
    if (result.encodeProblem == TEncodeProblem::ReadsAsUtf8) {
        result.error = "\"" + hits.path + "\": stored in Windows-1251, the replaced text would read back as other "
                       "characters (its bytes pass for UTF-8)";
        return result;
    }
    if (!WriteFileAtomic(target.string(), out, &result.error))
        return result;
    // The count is of checked edits applied, not of matches found.
    result.replaced = static_cast<int>(edits.size());
    return result;
}

std::string GrepLines(const TFileHits& hits)
{
    std::string out;
    // A source with no path, such as an untitled document, is named by its title.
    const std::string& name = hits.path.empty() ? hits.title : hits.path;
    for (const TFoundLine& l : hits.lines)
        for (const TFoundMatch& m : l.matches) {
            out += name;
            out += ':';
            // Line and column are shown from 1; the column counts UTF-8 characters before the
            // match, not bytes.
            out += std::to_string(l.line + 1);
            out += ':';
            out += std::to_string(characterColumn(l.text, static_cast<size_t>(m.column)) + 1);
            out += ": ";
            // The whole line is written once per match, so a line with three matches gives three
            // output lines.
            out += l.text;
            out += '\n';
        }
    return out;
}

int RunGrep(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    constexpr int kMatched = 0, kNothing = 1, kError = 2;
    TFindInFilesRequest request;
    request.options = TSynSearchOption::MatchCase;
    bool ignoreCase = false, wholeWord = false, regex = false;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        // The first argument that is not a dash option starts the pattern; a lone "-" counts as a
        // pattern.
        if (a.size() < 2 || a[0] != '-')
            break;
        // Letters may be combined, e.g. -iw sets both; an unknown letter stops the command with
        // exit code 2.
        for (size_t k = 1; k < a.size(); ++k) {
            switch (a[k]) {
            case 'i': ignoreCase = true; break;
            case 'w': wholeWord = true; break;
            case 'E': regex = true; break;
            default:
                err += "zaktool grep: unknown option -" + std::string(1, a[k]) + "\n";
                return kError;
            }
        }
    }
    // At least the pattern and one file must remain after the options; i never exceeds
    // args.size(), so the subtraction cannot wrap.
    if (args.size() - i < 2) {
        err += "usage: zaktool grep [-i] [-w] [-E] PATTERN FILE...\n";
        return kError;
    }
    request.searchText = args[i++];
    TSynSearchOptions options;
    // Matching is case-sensitive unless -i is given.
    if (!ignoreCase)
        options |= TSynSearchOption::MatchCase;
    if (wholeWord)
        options |= TSynSearchOption::WholeWord;
    if (regex)
        options |= TSynSearchOption::RegularExpression;
    request.options = options;
    TFindInFilesSearch search;
    std::string error;
    if (!search.Prepare(request, &error)) {
        err += "zaktool grep: " + error + "\n";
        return kError;
    }
    bool matched = false, failed = false;
    for (; i < args.size(); ++i) {
        TSearchSource source;
        source.path = args[i];
        TFileHits hits;
        // No cancel flag is passed, so each file is searched to its end.
        search.SearchSource(source, hits);
        // An unreadable file is reported and skipped, and the remaining files are still searched.
        if (!hits.error.empty()) {
            err += "zaktool: " + hits.error + "\n";
            failed = true;
            continue;
        }
        // A match error marks the run as failed, but the lines found in that file are still
        // printed.
        if (!search.MatchError().empty()) {
            err += "zaktool grep: " + args[i] + ": " + search.MatchError() + "\n";
            failed = true;
        }
        if (!hits.lines.empty()) {
            matched = true;
            out += GrepLines(hits);
        }
    }
    // An error outranks a match: exit code 2 even when some file matched.
    if (failed)
        return kError;
    return matched ? kMatched : kNothing;
}
