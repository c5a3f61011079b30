/*
 * Indexes quest text: each line is parsed on its own for a head (a `:name` line), for the targets
 * of goto, proc, btn, buttons and print links, and for include lines. TQuestIndex keeps per-file
 * records of heads and includes, plus one flat list of references split by file through
 * m_fileRefStart. From these it derives heads, locations (one per case-folded name, placed at its
 * first head), includes and diagnostics. Readers call rebuild(), which makes every derived list
 * again when m_dirty is set. Line edits go through replaceLinesImpl, which leaves the lists alone,
 * shifts them, patches them through updateLists, or falls back to changed() for a later full
 * rebuild. Rename planning and caret completion run on top of the index.
 */
#include "quest/uQuestIndex.h"

#include "core/uCodePage.h"
#include "core/uUtils.h"
#include "quest/uStatements.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <span>
#include <unordered_set>

namespace {

// Folds only ASCII capitals, so the bytes of multi-byte UTF-8 characters pass through unchanged
// and comparisons with ASCII keywords stay byte-exact.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Thin local wrappers over the shared helpers; they add no behavior of their own.
bool startsWithNoCase(std::string_view s, std::string_view word) { return StartsWithNoCase(s, word); }
bool wordBefore(std::string_view s, size_t i) { return QuestWordBefore(s, i); }
bool wordAt(std::string_view s, size_t i) { return QuestWordAt(s, i); }

// The 1-based column of a byte offset, counted in characters via Utf8Length of the bytes before
// it; for example, byte 2 of "ab" gives column 3.
int columnOf(std::string_view line, size_t byte) { return 1 + Utf8Length(line.substr(0, byte)); }

// Hands each piece of `s` between "&" and whole words "then" / "else" to `fn`
// as (byte offset, piece).
template <typename Fn>
void forEachPiece(std::string_view s, Fn fn)
{
    // `start` is where the current piece begins; it jumps past each separator. For "a & b then c"
    // the calls are (0, "a "), (3, " b ") and (10, " c"), since "then" here has no word character
    // before it or after its fourth letter.
    size_t start = 0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        // Lowercasing here is what lets '&', 't' and 'e' checks treat "THEN" and "Else" like their
        // lowercase forms.
        const char c = lowerAscii(s[i]);
        if (c == '&') {
            fn(start, s.substr(start, i - start));
            start = i + 1;
        } else if ((c == 't' || c == 'e') && i + 4 <= n
                   && (startsWithNoCase(s.substr(i), "then") || startsWithNoCase(s.substr(i), "else"))
                   && !wordBefore(s, i) && !wordAt(s, i + 4)) {
            // The piece ends before the keyword; the next piece starts after its four letters.
            fn(start, s.substr(start, i - start));
            start = i + 4;
            // Together with the loop's own increment this moves `i` to the first byte after the
            // keyword, so its letters are never examined again.
            i += 3;
        }
    }
    // The last piece is always handed over, even when empty, so `fn` runs at least once; an empty
    // `s` gives a single call with (0, "").
    fn(start, s.substr(start));
}

// Takes a case-folded name. Names that are "common" or start with "common_" or "use_" never get
// the unreferenced note (see unreferenced()).
bool isCommonName(std::string_view folded)
{
    return folded == "common" || folded.starts_with("common_") || folded.starts_with("use_");
}

} // namespace

// Text names of the enumerators; a value outside the listed ones gives an empty string.
const char* QuestRefKindName(TQuestRefKind kind)
{
    switch (kind) {
    case TQuestRefKind::Goto: return "goto";
    case TQuestRefKind::Proc: return "proc";
    case TQuestRefKind::Btn: return "btn";
    }
    return "";
}

// Same pattern as QuestRefKindName: one fixed name per severity, empty for anything else.
const char* QuestSeverityName(TQuestSeverity severity)
{
    switch (severity) {
    case TQuestSeverity::Error: return "error";
    case TQuestSeverity::Warning: return "warning";
    case TQuestSeverity::Note: return "note";
    }
    return "";
}

// Same pattern: one fixed name per diagnostic code, empty for anything else.
const char* QuestDiagCodeName(TQuestDiagCode code)
{
    switch (code) {
    case TQuestDiagCode::MissingLocation: return "missing-location";
    case TQuestDiagCode::DuplicateLocation: return "duplicate-location";
    case TQuestDiagCode::UnreferencedLocation: return "unreferenced-location";
    case TQuestDiagCode::MissingInclude: return "missing-include";
    }
    return "";
}

// Reads a head from a line whose trimmed text starts with ':'. The name stops at the first ';' or
// '&' and is trimmed. For "  :start ; c" this gives Name "start", Byte 2 (the colon), Column 3,
// NameByte 3 and NameBytes 5.
TQuestLineHead ParseQuestHead(std::string_view line)
{
    TQuestLineHead head;
    const std::string_view t = TrimView(line);
    // Not a head: the returned record keeps Present false.
    if (t.empty() || t.front() != ':')
        return head;
    std::string_view name = t.substr(1);
    name = name.substr(0, name.find(';'));
    name = name.substr(0, name.find('&'));
    name = TrimView(name);
    // A lone ':' or ": ;x" names nothing and is no head.
    if (name.empty())
        return head;
    head.Present = true;
    head.Name.assign(name);
    // These pointer differences are valid because `t` and `name` are both views into `line`.
    head.Byte = static_cast<int>(t.data() - line.data());
    head.Column = columnOf(line, static_cast<size_t>(head.Byte));
    head.NameByte = static_cast<int>(name.data() - line.data());
    head.NameBytes = static_cast<int>(name.size());
    return head;
}

namespace {

// The trimmed part of [b, e).
void trimRange(std::string_view s, size_t& b, size_t& e)
{
    // Only spaces and tabs are trimmed. A range made only of blanks ends with b == e, which the
    // callers treat as empty.
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
}

// Byte and Bytes are byte offsets for editing, while Column and Length count characters for
// display. WordAfter records whether a word character follows the target, which PlanQuestRename
// uses to refuse names that would merge with it.
void addRef(std::string_view line, TQuestRefKind kind, size_t b, size_t e, std::vector<TQuestLineRef>& out)
{
    TQuestLineRef ref;
    ref.Kind = kind;
    ref.Target.assign(line.substr(b, e - b));
    ref.Byte = static_cast<int>(b);
    ref.Bytes = static_cast<int>(e - b);
    ref.Column = columnOf(line, b);
    ref.Length = Utf8Length(line.substr(b, e - b));
    ref.WordAfter = wordAt(line, e);
    out.push_back(std::move(ref));
}

// Declared ahead because addTarget and readRefs call each other.
void readRefs(std::string_view line, size_t from, size_t to, bool jumpsOnly, int depth, std::vector<TQuestLineRef>& out);

// A button's or link's target: a location, or statements whose goto and proc count.
void addTarget(std::string_view line, size_t b, size_t e, bool inLink, int depth, std::vector<TQuestLineRef>& out)
{
    // A target that trims to nothing adds no reference.
    trimRange(line, b, e);
    if (b >= e)
        return;
    // A target that reads as statements, as IsQuestStatementTarget decides, is no location name:
    // only the goto and proc inside it are read (jumpsOnly), and `depth` stops the nesting after 8
    // levels.
    if (IsQuestStatementTarget(line.substr(b, e - b))) {
        if (depth < 8)
            readRefs(line, b, e, true, depth + 1, out);
        return;
    }
    // A plain target names a location through a button; InLink tells whether it came from a print
    // link rather than a btn statement or button.
    addRef(line, TQuestRefKind::Btn, b, e, out);
    out.back().InLink = inLink;
}

// Splits [from, to) into statements with ReadQuestStatements and looks at each one's leading
// keyword. With jumpsOnly, only goto and proc statements give references, because buttons, btn and
// print statements are all skipped.
void readRefs(std::string_view line, size_t from, size_t to, bool jumpsOnly, int depth, std::vector<TQuestLineRef>& out)
{
    std::vector<TQuestStatement> statements;
    ReadQuestStatements(line, statements, from, to);
    for (const TQuestStatement& st : statements) {
        // Statements that ReadQuestStatements marks as buttons carry their target range, so no
        // keyword parsing is needed for them.
        if (st.Button) {
            if (!jumpsOnly)
                addTarget(line, st.TargetBegin, st.TargetEnd, false, depth, out);
            continue;
        }
        // The keyword tests below work on the statement trimmed of blanks, so "  goto x" is read
        // like "goto x".
        size_t b = st.Begin, e = st.End;
        trimRange(line, b, e);
        const std::string_view piece = line.substr(b, e - b);
        size_t keyword = 0;
        TQuestRefKind kind = TQuestRefKind::Goto;
        bool printing = false;
        // A leading "goto" or "proc" is a jump whose keyword is four bytes long; "btn" has three.
        if (startsWithNoCase(piece, "goto") || startsWithNoCase(piece, "proc")) {
            kind = startsWithNoCase(piece, "goto") ? TQuestRefKind::Goto : TQuestRefKind::Proc;
            keyword = 4;
        } else if (startsWithNoCase(piece, "btn")) {
            kind = TQuestRefKind::Btn;
            keyword = 3;
        } else if (!jumpsOnly) {
            // Longer words are tried first: since the loop stops at the first match, "p" tested
            // first would claim "println x" and then fail the blank check.
            for (std::string_view w : {"println", "print", "pln", "p"})
                if (startsWithNoCase(piece, w)) {
                    keyword = w.size();
                    printing = true;
                    break;
                }
        }
        // The keyword must be followed by a blank and something more: "gotox", a bare "goto" and
        // "pause 1" (matching "p") are all skipped.
        if (keyword == 0 || piece.size() <= keyword || (piece[keyword] != ' ' && piece[keyword] != '\t'))
            continue;
        if (printing) {
            // Links are searched in the line up to this statement's end, and those that start
            // before the text after the print keyword belong to earlier statements and are
            // skipped.
            const std::string_view text = line.substr(0, e);
            for (const TQuestLinkSpan& link : FindQuestLinks(text.substr(0, e))) {
                if (link.Begin < b + keyword)
                    continue;
                // An ordinary link's target goes through addTarget like a button's, marked as
                // coming from a link.
                if (!link.Menu) {
                    addTarget(line, link.TargetBegin, link.TargetEnd, true, depth, out);
                    continue;
                }
                // For a menu link the target is a prefix shared by its items. Each item becomes a
                // Btn reference whose Target is prefix plus item text, while Byte and Bytes cover
                // only the item, so prefix "shop_" with item "sword" gives Target "shop_sword" and
                // PrefixBytes 5.
                size_t pb = link.TargetBegin, pe = link.TargetEnd;
                trimRange(line, pb, pe);
                const std::string prefix(line.substr(pb, pe - pb));
                for (const auto& [ib, ie] : link.Items) {
                    addRef(line, TQuestRefKind::Btn, ib, ie, out);
                    out.back().Target = prefix + out.back().Target;
                    out.back().InLink = true;
                    out.back().PrefixBytes = static_cast<int>(prefix.size());
                }
            }
            continue;
        }
        // A btn statement's target is the text after the keyword, read through addTarget.
        if (kind == TQuestRefKind::Btn) {
            if (!jumpsOnly)
                addTarget(line, b + keyword, e, false, depth, out);
            continue;
        }
        // goto and proc: the target up to a comma.
        size_t tb = b + keyword, te = e;
        // The search for the comma is limited to this statement, so "goto room, 2" gives the
        // target "room".
        const size_t comma = line.substr(0, te).find(',', tb);
        if (comma != std::string_view::npos)
            te = comma;
        trimRange(line, tb, te);
        // An empty target, as in "goto , 2", adds nothing.
        if (tb < te)
            addRef(line, kind, tb, te, out);
    }
}

} // namespace

void ParseQuestRefs(std::string_view line, std::vector<TQuestLineRef>& out)
{
    // Only the text before the first ';' is read.
    std::string_view code = line.substr(0, line.find(';'));
    // Lines without any of the words cost one pass of this loop.
    bool maybe = false;
    // Every keyword that can hold a reference starts with g, p or b, so a line without any of
    // these letters holds none.
    for (char c : code) {
        const char l = lowerAscii(c);
        if (l == 'g' || l == 'p' || l == 'b') {
            maybe = true;
            break;
        }
    }
    if (!maybe)
        return;
    const std::string_view t = TrimView(code);
    if (!t.empty() && t.front() == ':')
        return; // a head holds no references
    readRefs(code, 0, code.size(), false, 0, out);
}

// The part of a dynamic target before its first '#': "room#3" gives "room", "#x" gives "", and a
// target with no '#' comes back whole.
std::string_view DynamicPrefix(std::string_view target) { return target.substr(0, target.find('#')); }

// --- TQuestIndex ---------------------------------------------------------

int TQuestIndex::AddFile(std::string path)
{
    // Invariant: m_fileRefStart has FileCount() + 1 entries and file i owns
    // m_refs[m_fileRefStart[i], m_fileRefStart[i + 1]). The new file has no lines yet, so its
    // range is empty and starts at the current end.
    m_files.push_back(TFile{std::move(path), 0, {}, {}});
    m_fileRefStart.push_back(static_cast<int>(m_refs.size()));
    // changed() is called so the derived lists do not keep the old set of files.
    changed();
    return FileCount() - 1;
}

void TQuestIndex::SetFilePath(int file, std::string path) { m_files[static_cast<size_t>(file)].Path = std::move(path); }

// Exact string comparison, checked in file order; -1 when no file has the path.
int TQuestIndex::FindFile(std::string_view path) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].Path == path)
            return static_cast<int>(i);
    return -1;
}

// The file's references are erased, its start entry dropped, and each later start lowered by the
// count removed. With starts [0, 3, 7, 9], removing file 1 erases references 3 to 6 and leaves [0,
// 3, 5].
void TQuestIndex::RemoveFile(int file)
{
    const size_t F = static_cast<size_t>(file);
    const int b = m_fileRefStart[F], e = m_fileRefStart[F + 1];
    m_refs.erase(m_refs.begin() + b, m_refs.begin() + e); // the others' numbers follow with the lists
    m_fileRefStart.erase(m_fileRefStart.begin() + file);
    for (size_t k = F; k < m_fileRefStart.size(); ++k)
        m_fileRefStart[k] -= e - b;
    m_files.erase(m_files.begin() + file);
    changed();
}

// Leaves the single start entry that the m_fileRefStart invariant needs for zero files.
void TQuestIndex::Clear()
{
    m_files.clear();
    m_refs.clear();
    m_fileRefStart.assign(1, 0);
    changed();
}

// The text is split into lines by SplitLines, and the file's lines are all replaced.
void TQuestIndex::SetText(int file, std::string_view text) { SetLines(file, SplitLines(text)); }

void TQuestIndex::SetLines(int file, const std::vector<std::string>& lines)
{
    ReplaceLines(file, 0, LineCount(file), lines);
}

void TQuestIndex::SetLines(int file, const std::vector<std::string_view>& lines)
{
    ReplaceLines(file, 0, LineCount(file), lines);
}

// The three ReplaceLines overloads only adapt their input to an accessor from index to line view
// for replaceLinesImpl.
void TQuestIndex::ReplaceLines(int file, int first, int removed, const std::vector<std::string_view>& lines)
{
    replaceLinesImpl(file, first, removed, static_cast<int>(lines.size()),
                     [&lines](int i) { return lines[static_cast<size_t>(i)]; });
}

void TQuestIndex::ReplaceLines(int file, int first, int removed, const std::vector<std::string>& lines)
{
    replaceLinesImpl(file, first, removed, static_cast<int>(lines.size()),
                     [&lines](int i) { return std::string_view(lines[static_cast<size_t>(i)]); });
}

void TQuestIndex::ReplaceLines(int file, int first, int removed, int added,
                               const std::function<std::string_view(int)>& line)
{
    // A negative `added` is read as no lines added.
    replaceLinesImpl(file, first, removed, std::max(added, 0), line);
}

template <typename LineAt>
void TQuestIndex::replaceLinesImpl(int file, int first, int removed, int added, const LineAt& lineAt)
{
    // `first` and `removed` are clamped into the file: with 10 lines, (12, 5) becomes (10, 0),
    // which appends, and (8, 5) becomes (8, 2).
    TFile& f = m_files[static_cast<size_t>(file)];
    first = std::clamp(first, 0, f.LineCount);
    removed = std::clamp(removed, 0, f.LineCount - first);
    const int end = first + removed;
    // How far every line after the edit moves; lines from `end` on in the old numbering become
    // lines from end + delta.
    const int delta = added - removed;

    // The records of the new lines.
    std::vector<THeadRec> heads;
    std::vector<TQuestReference> refs;
    std::vector<TIncludeRec> includes;
    std::vector<TQuestLineRef> lineRefs;
    // Room for the usual share of heads and references per line, so that a
    // whole file is read without the lists being copied as they grow; room
    // that stays unused is never touched and takes no memory.
    heads.reserve(static_cast<size_t>(added) / 4 + 4);
    // About one reference per line is reserved.
    refs.reserve(static_cast<size_t>(added) + 4);
    for (int i = 0; i < added; ++i) {
        // Records of the new lines carry their numbers after the edit, first + i.
        const std::string_view line = lineAt(i);
        TQuestLineHead head = ParseQuestHead(line);
        if (head.Present)
            heads.push_back(THeadRec{first + i, std::move(head)});
        // Include lines need a '%', so other lines skip ParseQuestInclude. An include with an
        // empty path is not recorded.
        if (line.find('%') != std::string_view::npos) {
            TQuestIncludeLine inc = ParseQuestInclude(line);
            if (inc.Present && !inc.Path.empty())
                includes.push_back(TIncludeRec{first + i, std::move(inc)});
        }
        // One buffer is reused for each line's references to avoid a new vector per line.
        lineRefs.clear();
        ParseQuestRefs(line, lineRefs);
        for (TQuestLineRef& r : lineRefs)
            refs.push_back(referenceOf(std::move(r), file, first + i));
    }

    // An edit that leaves every name, target and include of its lines as it
    // was (most typing) changes no list: at most the lines behind it move.
    auto sameAsBefore = [&](const auto& records, const auto& fresh) {
        // Records are sorted by line, so the old records of [first, end) are found by binary
        // search and compared in order with the fresh ones; equal counts and equal records mean
        // nothing on these lines changed for this list.
        auto byLine = [](const auto& rec, int line) { return rec.Line < line; };
        const auto from = std::lower_bound(records.begin(), records.end(), first, byLine);
        const auto to = std::lower_bound(from, records.end(), end, byLine);
        return std::equal(from, to, fresh.begin(), fresh.end());
    };
    // The file's references, as a range of the list of all.
    const auto fileRefs = std::span<const TQuestReference>(m_refs).subspan(
        static_cast<size_t>(m_fileRefStart[static_cast<size_t>(file)]),
        static_cast<size_t>(m_fileRefStart[static_cast<size_t>(file) + 1] - m_fileRefStart[static_cast<size_t>(file)]));
    // Compares every field a line parse sets. File, Head, Location and Resolved are derived later
    // and are left out.
    const auto sameRef = [](const TQuestReference& a, const TQuestReference& b) {
        return a.Line == b.Line && a.Byte == b.Byte && a.Bytes == b.Bytes && a.Kind == b.Kind && a.Column == b.Column
               && a.Length == b.Length && a.PrefixBytes == b.PrefixBytes && a.WordAfter == b.WordAfter
               && a.InLink == b.InLink && a.Target == b.Target;
    };
    // `same` needs all three kinds of records unchanged; the references are compared within this
    // file's range of m_refs.
    const bool same = sameAsBefore(f.Heads, heads) && sameAsBefore(f.Includes, includes) && [&] {
        auto byLine = [](const TQuestReference& rec, int line) { return rec.Line < line; };
        const auto from = std::lower_bound(fileRefs.begin(), fileRefs.end(), first, byLine);
        const auto to = std::lower_bound(from, fileRefs.end(), end, byLine);
        return std::equal(from, to, refs.begin(), refs.end(), sameRef);
    }();
    // Where the lines' records sit among the file's, before the change.
    auto spanOf = [&](const auto& records, const auto& fresh) {
        // A TSpan gives the index of the first old record within the file's list (From), how many
        // old records (Old) and how many new ones (New). The spans must be taken before splice
        // changes the lists.
        auto byLine = [](const auto& rec, int line) { return rec.Line < line; };
        const auto from = std::lower_bound(records.begin(), records.end(), first, byLine);
        const auto to = std::lower_bound(from, records.end(), end, byLine);
        return TSpan{static_cast<int>(from - records.begin()), static_cast<int>(to - from), static_cast<int>(fresh.size())};
    };
    const TSpan headSpan = spanOf(f.Heads, heads);
    // This span is relative to the file's range, not to all of m_refs.
    const TSpan refSpan = spanOf(fileRefs, refs);
    const TSpan includeSpan = spanOf(f.Includes, includes);

    // Swap them in for the old lines' records; later records move by delta.
    auto splice = [&](auto& records, auto& fresh) {
        // Inserts the fresh records for the old ones of [first, end) in a per-file list.
        auto byLine = [](const auto& rec, int line) { return rec.Line < line; };
        auto from = std::lower_bound(records.begin(), records.end(), first, byLine);
        auto to = std::lower_bound(from, records.end(), end, byLine);
        if (from == records.begin() && to == records.end()) {
            records = std::move(fresh); // the whole file read: no second copy
            return;
        }
        // Later records are shifted before the erase, which would invalidate `to`.
        if (delta != 0)
            for (auto it = to; it != records.end(); ++it)
                it->Line += delta;
        from = records.erase(from, to);
        records.insert(from, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    };
    splice(f.Heads, heads);
    splice(f.Includes, includes);
    // The new line count is set before the derived lists are touched, because shiftLines and
    // updateLists compute section ends from it.
    f.LineCount += delta;
    // With `same`, the references of the edited lines keep the derived fields they already had.
    if (same) {
        // The references stay with what the lists made of them; later ones move.
        if (delta != 0) {
            const int fileEnd = m_fileRefStart[static_cast<size_t>(file) + 1];
            // The index starts after the edited lines' old references, so only later references of
            // this file move.
            for (int i = m_fileRefStart[static_cast<size_t>(file)] + refSpan.From + refSpan.Old; i < fileEnd; ++i)
                m_refs[static_cast<size_t>(i)].Line += delta;
            // When the lists are built, their line numbers are moved too; otherwise the next
            // rebuild makes them from the shifted records.
            if (!m_dirty)
                shiftLines(file, end, delta);
        }
    } else if (!m_dirty
               && updateLists(file, first, end, delta, headSpan, refSpan, refs, includeSpan.Old + includeSpan.New > 0)) {
        // On success the lists are already current and m_refs was spliced by updateLists itself,
        // so only m_revision is advanced and changed() is not called.
        ++m_revision;
    } else {
        // Fallback: the references are spliced here and changed() is called, so everything derived
        // is made again on the next read.
        spliceRefs(file, refSpan, refs, delta);
        changed();
    }
}

// Turns the file-relative span into indices in m_refs, puts the fresh references in place of the
// old ones, and keeps m_fileRefStart consistent.
void TQuestIndex::spliceRefs(int file, TSpan span, std::vector<TQuestReference>& fresh, int delta)
{
    const size_t F = static_cast<size_t>(file);
    const int from = m_fileRefStart[F] + span.From;
    const int to = from + span.Old;
    const int fileEnd = m_fileRefStart[F + 1];
    // The old references are the whole list only when every other file has none, so the fresh list
    // can be moved in.
    if (from == 0 && to == static_cast<int>(m_refs.size())) {
        m_refs = std::move(fresh); // the only file read whole: no second copy
    } else {
        // `to` and fileEnd are positions before the erase, so the shift must run first.
        if (delta != 0)
            for (int i = to; i < fileEnd; ++i)
                m_refs[static_cast<size_t>(i)].Line += delta;
        m_refs.insert(m_refs.erase(m_refs.begin() + from, m_refs.begin() + to), std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
    }
    // The start entries of every later file move by the change in this file's reference count.
    const int moved = span.New - span.Old;
    if (moved != 0)
        for (size_t k = F + 1; k < m_fileRefStart.size(); ++k)
            m_fileRefStart[k] += moved;
}

// For an edit that changed no record: every derived entry of this file at or after the old line
// `end` moves by `delta`. Section ends and location lines are then read again from the heads.
void TQuestIndex::shiftLines(int file, int end, int delta)
{
    const auto shift = [&](auto& list) {
        for (auto& item : list)
            if (item.File == file && item.Line >= end)
                item.Line += delta;
    };
    shift(m_heads);
    shift(m_includes);
    shift(m_diagnostics);
    // Sections end where the next head of the file begins, the last at the file's end.
    const int b = m_fileHeadStart[static_cast<size_t>(file)];
    const int e = m_fileHeadStart[static_cast<size_t>(file) + 1];
    const int lineCount = m_files[static_cast<size_t>(file)].LineCount;
    for (int k = b; k < e; ++k) {
        TQuestHead& h = m_heads[static_cast<size_t>(k)];
        h.EndLine = (k + 1 < e ? m_heads[static_cast<size_t>(k) + 1].Line : std::max(lineCount, h.Line + 1)) - 1;
    }
    for (TQuestLocation& loc : m_locations) {
        if (loc.File != file)
            continue;
        // A location's line and end are those of its first head.
        const TQuestHead& h = m_heads[static_cast<size_t>(loc.Head)];
        loc.Line = h.Line;
        loc.EndLine = h.EndLine;
    }
}

namespace {

// An edit touching more records than this has the lists made again.
constexpr int kUpdateLimit = 4096;

// Diagnostics at one place sort in the order the full read lists them.
int diagRank(TQuestDiagCode code)
{
    // The rank follows the order in which buildDiagnostics adds the kinds, which its stable sort
    // keeps for entries at the same place.
    switch (code) {
    case TQuestDiagCode::MissingLocation: return 0;
    case TQuestDiagCode::MissingInclude: return 1;
    case TQuestDiagCode::DuplicateLocation: return 2;
    case TQuestDiagCode::UnreferencedLocation: return 3;
    }
    return 4;
}

// The full order of the diagnostics list: file, line, column, then the rank above. It equals what
// buildDiagnostics produces, which is what lets updateLists merge new entries into the sorted
// list.
bool diagBefore(const TQuestDiagnostic& a, const TQuestDiagnostic& b)
{
    if (a.File != b.File)
        return a.File < b.File;
    if (a.Line != b.Line)
        return a.Line < b.Line;
    if (a.Column != b.Column)
        return a.Column < b.Column;
    return diagRank(a.Code) < diagRank(b.Code);
}

// Which diagnostic: its code and where it points.
struct TDiagKey {
    // Code first, then the place; the defaulted <=> lets these keys be sorted and binary-searched.
    TQuestDiagCode Code;
    int File, Line, Byte;
    auto operator<=>(const TDiagKey&) const = default;
};

// Duplicate heads are warnings and other head diagnostics notes. The span runs from the ':' to the
// end of the name: a head with Byte 2, NameByte 3 and NameBytes 5 covers 6 bytes.
TQuestDiagnostic headDiagnostic(TQuestDiagCode code, const TQuestHead& h)
{
    return TQuestDiagnostic{code == TQuestDiagCode::DuplicateLocation ? TQuestSeverity::Warning : TQuestSeverity::Note,
                            code, h.Name, h.File, h.Line, h.Column, h.Byte, h.NameByte + h.NameBytes - h.Byte};
}

// Replaces `removed` entries from `at` on with `fresh`.
template <typename T>
void replaceRange(std::vector<T>& list, int at, int removed, std::vector<T>& fresh)
{
    // With equal counts the fresh items are moved over the old ones in place; otherwise the old
    // ones are erased and the fresh inserted. Needs at + removed to be within the list.
    const auto from = list.begin() + at;
    if (static_cast<int>(fresh.size()) == removed) {
        std::move(fresh.begin(), fresh.end(), from);
        return;
    }
    list.insert(list.erase(from, from + removed), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
}

// The same entry that buildDiagnostics makes for a reference that names no location.
TQuestDiagnostic missingDiagnostic(const TQuestReference& r)
{
    return TQuestDiagnostic{TQuestSeverity::Error, TQuestDiagCode::MissingLocation, r.Target, r.File, r.Line,
                            r.Column, r.Byte, r.Bytes};
}

} // namespace

// Patches the built lists for one edit. It needs the file's Heads, Includes and LineCount already
// updated, while m_refs still holds the old references and `freshRefs` the new ones. hs and rs
// locate the old and new head and reference records within the file. Returns false, having changed
// nothing, when the edit touches more records than kUpdateLimit.
bool TQuestIndex::updateLists(int file, int first, int end, int delta, TSpan hs, TSpan rs,
                              std::vector<TQuestReference>& freshRefs, bool includesTouched)
{
    if (hs.Old + hs.New + rs.Old + rs.New > kUpdateLimit)
        return false;
    const size_t F = static_cast<size_t>(file);
    const TFile& f = m_files[F];
    // m_heads is still in its old form here: old heads of the edit are [HB, HE) in the global
    // list.
    const int HB = m_fileHeadStart[F] + hs.From;
    const int HE = HB + hs.Old; // old heads [HB, HE) are replaced by new [HB, HB + hs.New)
    const int dH = hs.New - hs.Old;
    const int RB = m_fileRefStart[F] + rs.From;
    const int RE = RB + rs.Old;
    const int dR = rs.New - rs.Old;
    // The edit's end in the numbering after it.
    const int newEnd = end + delta;
    // A line of the text after the edit as it was numbered before it.
    const auto oldLine = [&](int fi, int line) { return (fi == file && line >= newEnd) ? line - delta : line; };
    // An old head index in the numbering after the replacement: with HE 7 and dH -1, head 9
    // becomes 8 while head 5 stays.
    const auto shiftedHead = [&](int h) { return h >= HE ? h + dH : h; };
    const auto at = [](auto& list, int i) -> auto& { return list[static_cast<size_t>(i)]; };

    // The slots of the new lines' names and targets.
    std::string key;
    std::vector<int> newHeadSlots, newRefSlots;
    // The new heads are already in f.Heads at hs.From onward. slotOf gives each folded name a slot
    // and adds one, with no location, for a name not seen before.
    for (int k = 0; k < hs.New; ++k) {
        key.clear();
        AppendFoldedLetterCase(at(f.Heads, hs.From + k).Head.Name, key);
        newHeadSlots.push_back(slotOf(key));
    }
    // Dynamic targets (those with '#') name no single location and get slot -1.
    for (int k = 0; k < rs.New; ++k) {
        const std::string& target = at(freshRefs, k).Target;
        if (target.find('#') != std::string::npos) {
            newRefSlots.push_back(-1);
            continue;
        }
        key.clear();
        AppendFoldedLetterCase(target, key);
        newRefSlots.push_back(slotOf(key));
    }

    // Names whose heads change (their location may come, go or move) and
    // names whose unreferenced note may change.
    struct TAffected {
        int Slot = -1;
        // A location number in the lists before the edit.
        int OldLoc = -1;   // its location before, -1 when none
        int OldFirst = -1; // the head of that location before
        // Removed counts the name's heads among the old lines of the edit, Added its heads among
        // the new ones.
        int Removed = 0, Added = 0;
        // NewFirst is the index in m_heads of the name's first head after the edit, and Count its
        // number of heads then; 0 means the name loses its location.
        int NewFirst = -1, Count = 0;
    };
    std::vector<TAffected> affected;
    // Slots whose unreferenced note must be judged again; `gone` collects keys of old diagnostics
    // to drop, and `fresh` new diagnostics to add.
    std::vector<int> touched;
    std::vector<TDiagKey> gone;
    std::vector<TQuestDiagnostic> fresh;
    const auto headKey = [&](TQuestDiagCode code, int head) {
        const TQuestHead& h = at(m_heads, head);
        return TDiagKey{code, h.File, h.Line, h.Byte};
    };
    // On the first touch of a slot, its location's current unreferenced note, if any, is queued
    // for removal; the touched slots are judged again near the end.
    const auto touch = [&](int slot) {
        if (std::find(touched.begin(), touched.end(), slot) != touched.end())
            return;
        touched.push_back(slot);
        const int loc = at(m_slotLoc, slot);
        if (loc >= 0)
            gone.push_back(headKey(TQuestDiagCode::UnreferencedLocation, at(m_locations, loc).Head));
    };
    // The returned reference is used at once, since a later push_back can move the entries.
    const auto affect = [&](int slot) -> TAffected& {
        touch(slot);
        for (TAffected& a : affected)
            if (a.Slot == slot)
                return a;
        TAffected a;
        a.Slot = slot;
        a.OldLoc = at(m_slotLoc, slot);
        a.OldFirst = a.OldLoc >= 0 ? at(m_locations, a.OldLoc).Head : -1;
        affected.push_back(a);
        return affected.back();
    };
    // The names of the old heads in the edit lose one head each; m_locSlot maps a location to its
    // slot.
    for (int i = HB; i < HE; ++i)
        ++affect(at(m_locSlot, at(m_heads, i).Location)).Removed;
    for (int slot : newHeadSlots)
        ++affect(slot).Added;
    // The location the quest starts at (the first head of the main file) may change.
    if (HB == 0) {
        // m_heads still holds the old heads here, so front() is the old start.
        if (!m_heads.empty() && m_heads.front().File == 0)
            touch(at(m_locSlot, m_heads.front().Location));
        // The new start is the first new head when the edit is in file 0, or otherwise the first
        // old head after the edit if it belongs to file 0.
        if (hs.New > 0 ? file == 0 : (HE < static_cast<int>(m_heads.size()) && at(m_heads, HE).File == 0))
            touch(hs.New > 0 ? newHeadSlots.front() : at(m_locSlot, at(m_heads, HE).Location));
    }
    bool prefixesChanged = false;
    // Removing the old references: a dynamic one lowers its prefix count and drops the prefix at
    // zero; a static one lowers the StaticRefs of the location it named and touches its slot.
    for (int i = RB; i < RE; ++i) {
        const TQuestReference& r = at(m_refs, i);
        if (r.Dynamic) {
            const auto it = m_prefixes.find(FoldLetterCase(DynamicPrefix(r.Target)));
            if (--it->second == 0) {
                m_prefixes.erase(it);
                prefixesChanged = true;
            }
            continue;
        }
        if (r.Resolved >= 0)
            --at(m_locations, r.Resolved).StaticRefs;
        touch(at(m_refSlot, i));
    }
    // Adding the new references: static ones touch their slot, and a dynamic one whose prefix
    // count reaches 1 adds a prefix.
    for (int k = 0; k < rs.New; ++k) {
        if (newRefSlots[static_cast<size_t>(k)] >= 0) {
            touch(newRefSlots[static_cast<size_t>(k)]);
        } else if (++m_prefixes[FoldLetterCase(DynamicPrefix(at(freshRefs, k).Target))] == 1) {
            prefixesChanged = true;
        }
    }

    // Heads: the new lines' heads in place of the old ones; the file's later
    // heads move with the lines, and sections end where the next head begins.
    {
        // The new heads take the place of the old ones in m_heads, and the head ranges of later
        // files move by the change in count.
        std::vector<TQuestHead> heads;
        for (int k = 0; k < hs.New; ++k)
            heads.push_back(headOf(at(f.Heads, hs.From + k), file));
        replaceRange(m_heads, HB, hs.Old, heads);
        if (dH != 0)
            for (size_t k = F + 1; k < m_fileHeadStart.size(); ++k)
                m_fileHeadStart[k] += dH;
    }
    const int fileHeadBegin = m_fileHeadStart[F];
    const int fileHeadEnd = m_fileHeadStart[F + 1];
    // From here on, the edit's heads are [HB, NE) in m_heads.
    const int NE = HB + hs.New; // new heads [HB, NE)
    {
        if (delta != 0)
            for (int k = NE; k < fileHeadEnd; ++k)
                at(m_heads, k).Line += delta;
        // Section ends are recomputed from the head before the edit on. When no line or head count
        // changed, only the heads up to NE can have new ends; otherwise every later head of the
        // file is redone.
        const int last = (delta != 0 || dH != 0) ? fileHeadEnd : std::min(fileHeadEnd, NE + 1);
        for (int k = std::max(fileHeadBegin, HB - 1); k < last; ++k) {
            TQuestHead& h = at(m_heads, k);
            h.EndLine = (k + 1 < fileHeadEnd ? at(m_heads, k + 1).Line : std::max(f.LineCount, h.Line + 1)) - 1;
        }
    }

    // Each affected name's heads: how many, and the first.
    for (TAffected& a : affected) {
        // Heads the name keeps outside the edit.
        const int remaining = (a.OldLoc >= 0 ? at(m_locations, a.OldLoc).HeadCount : 0) - a.Removed;
        int firstOld = -1;
        if (remaining > 0) {
            if (a.OldFirst >= HB && a.OldFirst < HE) {
                // The first head went: the next one of the name (old heads still
                // carry their old location).
                for (int k = 0; k < static_cast<int>(m_heads.size()) && firstOld < 0; ++k)
                    if ((k < HB || k >= NE) && at(m_heads, k).Location == a.OldLoc)
                        firstOld = k;
            } else {
                // The old first head stayed, so only its index may have moved.
                firstOld = shiftedHead(a.OldFirst);
            }
        }
        int firstNew = -1;
        // The name's first head among the new ones, if any.
        for (int k = 0; k < hs.New && firstNew < 0; ++k)
            if (newHeadSlots[static_cast<size_t>(k)] == a.Slot)
                firstNew = HB + k;
        a.Count = remaining + a.Added;
        // The earlier of the kept first head and the first new head. Example: heads at 3 and 9,
        // and an edit that removes head 3 only: the search finds index 8, where head 9 now sits.
        a.NewFirst = firstOld < 0 ? firstNew : (firstNew < 0 ? firstOld : std::min(firstOld, firstNew));
    }

    // Locations: in the order of their first heads. Mostly the affected names
    // take the places their old locations had, and no other number changes.
    std::vector<int> oldLocs;
    std::vector<const TAffected*> live;
    for (const TAffected& a : affected) {
        if (a.OldLoc >= 0)
            oldLocs.push_back(a.OldLoc);
        if (a.Count > 0)
            live.push_back(&a);
    }
    std::sort(oldLocs.begin(), oldLocs.end());
    std::sort(live.begin(), live.end(), [](const TAffected* a, const TAffected* b) { return a->NewFirst < b->NewFirst; });
    const int oldCount = static_cast<int>(m_locations.size());
    const auto isOld = [&](int loc) { return std::binary_search(oldLocs.begin(), oldLocs.end(), loc); };
    // The numbers can stay when each live name, taking the k-th freed number, either had that
    // number or none, and still sorts between its neighbours, whose heads are compared after
    // shifting. Renaming the only head "a" to a new "b" passes: "b" takes "a"'s number, so nothing
    // else is renumbered.
    bool inPlace = live.size() == oldLocs.size();
    for (size_t k = 0; k < live.size() && inPlace; ++k) {
        const int place = oldLocs[k];
        const TAffected& a = *live[k];
        inPlace = (a.OldLoc < 0 || a.OldLoc == place)
                  && (place == 0 || isOld(place - 1) || shiftedHead(at(m_locations, place - 1).Head) < a.NewFirst)
                  && (place + 1 == oldCount || isOld(place + 1)
                      || shiftedHead(at(m_locations, place + 1).Head) > a.NewFirst);
    }
    // StaticRefs starts at 0 and is counted again with the references below.
    const auto fillLocation = [&](TQuestLocation& loc, const TAffected& a) {
        const TQuestHead& h = at(m_heads, a.NewFirst);
        loc.Name = h.Name;
        loc.File = h.File;
        loc.Line = h.Line;
        loc.Column = h.Column;
        loc.EndLine = h.EndLine;
        loc.Head = a.NewFirst;
        loc.HeadCount = a.Count;
        loc.StaticRefs = 0; // counted with the references below
    };
    std::vector<int> remap; // old location -> new, when numbers change
    // Every affected slot loses its location first, so a name with no heads left ends with none.
    for (const TAffected& a : affected)
        at(m_slotLoc, a.Slot) = -1;
    if (inPlace) {
        // The others first (their heads as numbered before), then the affected.
        if (dH != 0 || delta != 0) {
            for (int li = 0; li < oldCount; ++li) {
                TQuestLocation& loc = at(m_locations, li);
                if (isOld(li))
                    continue;
                loc.Head = shiftedHead(loc.Head);
                if (loc.File == file) {
                    loc.Line = at(m_heads, loc.Head).Line;
                    loc.EndLine = at(m_heads, loc.Head).EndLine;
                }
            }
        } else if (HB > fileHeadBegin) {
            // Without any shift, only the section before the edit can have a new end.
            const int head = HB - 1; // its section's end may have moved
            const int li = at(m_heads, head).Location;
            if (!isOld(li) && at(m_locations, li).Head == head)
                at(m_locations, li).EndLine = at(m_heads, head).EndLine;
        }
        for (size_t k = 0; k < live.size(); ++k) {
            fillLocation(at(m_locations, oldLocs[k]), *live[k]);
            at(m_slotLoc, live[k]->Slot) = oldLocs[k];
            at(m_locSlot, oldLocs[k]) = live[k]->Slot;
        }
    } else {
        // The location list is made again in first-head order, merging the untouched locations (in
        // their old order) with the live names; `remap` records each old number's new one.
        remap.assign(static_cast<size_t>(oldCount), -1);
        std::vector<TQuestLocation> locations;
        locations.reserve(static_cast<size_t>(oldCount) + live.size());
        std::vector<int> locSlot;
        locSlot.reserve(locations.capacity());
        size_t next = 0;
        const auto placeLive = [&](const TAffected& a) {
            at(m_slotLoc, a.Slot) = static_cast<int>(locations.size());
            if (a.OldLoc >= 0)
                at(remap, a.OldLoc) = static_cast<int>(locations.size());
            locations.emplace_back();
            fillLocation(locations.back(), a);
            locSlot.push_back(a.Slot);
        };
        for (int li = 0; li < oldCount; ++li) {
            if (isOld(li))
                continue;
            TQuestLocation& loc = at(m_locations, li);
            loc.Head = shiftedHead(loc.Head);
            // Live names whose first head comes before this location's head are placed first,
            // keeping the list in first-head order.
            while (next < live.size() && live[next]->NewFirst < loc.Head)
                placeLive(*live[next++]);
            if (loc.File == file) {
                loc.Line = at(m_heads, loc.Head).Line;
                loc.EndLine = at(m_heads, loc.Head).EndLine;
            }
            at(remap, li) = static_cast<int>(locations.size());
            at(m_slotLoc, at(m_locSlot, li)) = static_cast<int>(locations.size());
            locSlot.push_back(at(m_locSlot, li));
            locations.push_back(std::move(loc));
        }
        while (next < live.size())
            placeLive(*live[next++]);
        m_locations = std::move(locations);
        m_locSlot = std::move(locSlot);
        // Old heads carry their old location numbers and are mapped; the new heads are given
        // theirs below.
        for (int k = 0; k < static_cast<int>(m_heads.size()); ++k)
            if (k < HB || k >= NE)
                at(m_heads, k).Location = at(remap, at(m_heads, k).Location);
    }
    // A new head's location is its name's, now final.
    for (int k = 0; k < hs.New; ++k)
        at(m_heads, HB + k).Location = at(m_slotLoc, newHeadSlots[static_cast<size_t>(k)]);

    // References: the new lines' ones in place of the old ones.
    {
        // The references and their slots, a list kept parallel to m_refs, are replaced together,
        // and later files' reference ranges move.
        replaceRange(m_refs, RB, rs.Old, freshRefs);
        replaceRange(m_refSlot, RB, rs.Old, newRefSlots);
        if (dR != 0)
            for (size_t k = F + 1; k < m_fileRefStart.size(); ++k)
                m_fileRefStart[k] += dR;
    }
    const int fileRefEnd = m_fileRefStart[F + 1];
    const int NR = RB + rs.New; // new references [RB, NR)
    // With new location numbers, every other reference gets its head shifted, its location read
    // again from that head, and its resolved location remapped.
    if (!remap.empty()) {
        for (int i = 0; i < static_cast<int>(m_refs.size()); ++i) {
            TQuestReference& r = at(m_refs, i);
            if (i >= RB && i < NR)
                continue;
            r.Head = shiftedHead(r.Head);
            if (r.Head >= 0)
                r.Location = at(m_heads, r.Head).Location;
            if (r.Resolved >= 0)
                r.Resolved = at(remap, r.Resolved);
        }
    } else if (dH != 0) {
        // Without renumbering, only references after the edit can point past the replaced heads.
        for (int i = NR; i < static_cast<int>(m_refs.size()); ++i) {
            TQuestReference& r = at(m_refs, i);
            r.Head = shiftedHead(r.Head);
        }
    }
    if (delta != 0)
        for (int i = NR; i < fileRefEnd; ++i)
            at(m_refs, i).Line += delta;
    // Sections: the new references, and the ones after them up to the next
    // head, belong to the head above them.
    {
        // Only references up to the line of the first head after the edit can change sections;
        // later ones keep their shifted heads.
        const int nextHeadLine = NE < fileHeadEnd ? at(m_heads, NE).Line : std::numeric_limits<int>::max();
        const auto b = m_heads.begin() + fileHeadBegin;
        const auto e = m_heads.begin() + fileHeadEnd;
        for (int i = RB; i < fileRefEnd && (i < NR || at(m_refs, i).Line < nextHeadLine); ++i) {
            TQuestReference& r = at(m_refs, i);
            // The last head of the file at or before the reference's line; none when the reference
            // is above the file's first head.
            const auto it = std::upper_bound(b, e, r.Line, [](int l, const TQuestHead& h) { return l < h.Line; });
            r.Head = it == b ? -1 : static_cast<int>(it - m_heads.begin()) - 1;
            r.Location = r.Head >= 0 ? at(m_heads, r.Head).Location : -1;
        }
    }
    // Targets: the references to the affected names find their locations
    // again (and are counted); the new ones find theirs.
    {
        // References to affected names are all resolved and counted again. For other names only
        // the new references are resolved, since the removed ones were already uncounted.
        std::vector<int> mark(m_slotLoc.size(), -1); // slot -> its place in `affected`
        for (size_t k = 0; k < affected.size(); ++k)
            mark[static_cast<size_t>(affected[k].Slot)] = static_cast<int>(k);
        std::vector<int> counts(affected.size(), 0);
        for (int i = 0; i < static_cast<int>(m_refSlot.size()); ++i) {
            const int slot = at(m_refSlot, i);
            const bool added = i >= RB && i < NR;
            if (slot < 0)
                continue;
            const int k = mark[static_cast<size_t>(slot)];
            if (k < 0) {
                if (added) {
                    TQuestReference& r = at(m_refs, i);
                    r.Resolved = at(m_slotLoc, slot);
                    if (r.Resolved >= 0)
                        ++at(m_locations, r.Resolved).StaticRefs;
                }
                continue;
            }
            ++counts[static_cast<size_t>(k)];
            TQuestReference& r = at(m_refs, i);
            const int now = at(m_slotLoc, slot);
            // An old reference whose name gained or lost a location: a lost one gets a
            // missing-location error, while a found one drops its old error, keyed by its old
            // line.
            if (!added && (affected[static_cast<size_t>(k)].OldLoc < 0) != (now < 0)) {
                if (now < 0)
                    fresh.push_back(missingDiagnostic(r));
                else
                    gone.push_back(TDiagKey{TQuestDiagCode::MissingLocation, r.File, oldLine(r.File, r.Line), r.Byte});
            }
            r.Resolved = now;
        }
        for (size_t k = 0; k < affected.size(); ++k) {
            const int loc = at(m_slotLoc, affected[k].Slot);
            if (loc >= 0)
                at(m_locations, loc).StaticRefs = counts[k];
        }
    }
    // New static references that name nothing are errors.
    for (int i = RB; i < NR; ++i) {
        const TQuestReference& r = at(m_refs, i);
        if (!r.Dynamic && r.Resolved < 0)
            fresh.push_back(missingDiagnostic(r));
    }

    // Includes are few: their list is made again when the lines held any.
    if (includesTouched) {
        // All missing-include errors are made again; the old ones are dropped in the merge below.
        buildIncludes();
        for (const TQuestInclude& inc : m_includes)
            if (inc.Target < 0)
                fresh.push_back(TQuestDiagnostic{TQuestSeverity::Error, TQuestDiagCode::MissingInclude, inc.Written,
                                                 inc.File, inc.Line, inc.Column, inc.Byte, inc.Bytes});
    } else if (delta != 0) {
        // Include lines are only moved with the lines after the edit.
        for (TQuestInclude& inc : m_includes)
            if (inc.File == file && inc.Line >= end)
                inc.Line += delta;
    }

    // Duplicates: the new heads that are not their name's first, and the
    // heads of an affected name that became or stopped being its first.
    for (int k = HB; k < NE; ++k)
        if (at(m_locations, at(m_heads, k).Location).Head != k)
            fresh.push_back(headDiagnostic(TQuestDiagCode::DuplicateLocation, at(m_heads, k)));
    for (const TAffected& a : affected) {
        if (a.Count == 0)
            continue;
        // If the old first head stayed but another head is now first, the old one becomes a
        // duplicate; if an old head became first, its old duplicate warning goes.
        const bool oldStays = a.OldFirst >= 0 && (a.OldFirst < HB || a.OldFirst >= HE);
        const int oldNow = oldStays ? shiftedHead(a.OldFirst) : -1;
        if (oldStays && oldNow != a.NewFirst)
            fresh.push_back(headDiagnostic(TQuestDiagCode::DuplicateLocation, at(m_heads, oldNow)));
        if ((a.NewFirst < HB || a.NewFirst >= NE) && a.NewFirst != oldNow) {
            const TQuestHead& h = at(m_heads, a.NewFirst);
            gone.push_back(TDiagKey{TQuestDiagCode::DuplicateLocation, h.File, oldLine(h.File, h.Line), h.Byte});
        }
    }

    // The unreferenced rule depends on every prefix, so the gathered changes are dropped and the
    // whole list is made again.
    if (prefixesChanged) {
        // Which names a dynamic target may name changed: every note is read again.
        buildDiagnostics();
        return true;
    }
    for (int slot : touched) {
        const int loc = at(m_slotLoc, slot);
        // `key` is reused as scratch by unreferenced().
        if (loc >= 0 && unreferenced(loc, key))
            fresh.push_back(headDiagnostic(TQuestDiagCode::UnreferencedLocation, at(m_heads, at(m_locations, loc).Head)));
    }

    // The list: the old entries that still hold (moved with their lines),
    // merged with the new ones.
    std::sort(gone.begin(), gone.end());
    std::sort(fresh.begin(), fresh.end(), diagBefore);
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const TQuestDiagnostic& a, const TQuestDiagnostic& b) {
                                return a.Code == b.Code && a.File == b.File && a.Line == b.Line && a.Byte == b.Byte;
                            }),
                fresh.end());
    // Old diagnostics on the edited lines must be dropped, so their presence forces the merge.
    const bool linesInRange = std::any_of(m_diagnostics.begin(), m_diagnostics.end(), [&](const TQuestDiagnostic& d) {
        return d.File == file && d.Line >= first && d.Line < end;
    });
    // Nothing to add or drop: only the lines after the edit move.
    if (gone.empty() && fresh.empty() && !linesInRange && !includesTouched) {
        if (delta != 0)
            for (TQuestDiagnostic& d : m_diagnostics)
                if (d.File == file && d.Line >= end)
                    d.Line += delta;
        return true;
    }
    // A kept scratch list takes the merge, and swapping it in keeps both buffers for the next
    // edit.
    std::vector<TQuestDiagnostic>& out = m_diagScratch;
    out.clear();
    out.reserve(m_diagnostics.size() + fresh.size());
    auto next = fresh.begin();
    for (TQuestDiagnostic& d : m_diagnostics) {
        if (d.File == file && d.Line >= first && d.Line < end)
            continue;
        if (includesTouched && d.Code == TQuestDiagCode::MissingInclude)
            continue;
        // The keys use old line numbers, so this check runs before the entry's line is moved.
        if (!gone.empty() && std::binary_search(gone.begin(), gone.end(), TDiagKey{d.Code, d.File, d.Line, d.Byte}))
            continue;
        if (d.File == file && d.Line >= end)
            d.Line += delta;
        // New entries that sort before this kept one go first, keeping the whole list in
        // diagBefore order.
        for (; next != fresh.end() && diagBefore(*next, d); ++next)
            out.push_back(std::move(*next));
        out.push_back(std::move(d));
    }
    for (; next != fresh.end(); ++next)
        out.push_back(std::move(*next));
    m_diagnostics.swap(out);
    return true;
}

const std::vector<TQuestHead>& TQuestIndex::Heads() const
{
    // Every reader calls rebuild() first, so the lists are made again after changed(); the
    // references returned stay valid only until the next change.
    rebuild();
    return m_heads;
}

const std::vector<TQuestLocation>& TQuestIndex::Locations() const
{
    rebuild();
    return m_locations;
}

const std::vector<TQuestReference>& TQuestIndex::References() const
{
    rebuild();
    return m_refs;
}

const std::vector<TQuestDiagnostic>& TQuestIndex::Diagnostics() const
{
    rebuild();
    return m_diagnostics;
}

const std::vector<TQuestInclude>& TQuestIndex::Includes() const
{
    rebuild();
    return m_includes;
}

// The name is trimmed and case-folded. -1 when the name was never seen or its slot has no location
// any more.
int TQuestIndex::FindLocation(std::string_view name) const
{
    rebuild();
    const auto it = m_byName.find(FoldLetterCase(TrimView(name)));
    return it == m_byName.end() ? -1 : m_slotLoc[static_cast<size_t>(it->second)];
}

// A linear scan of all references; dynamic ones never match because they resolve to no location.
std::vector<int> TQuestIndex::ReferencesTo(int location) const
{
    rebuild();
    std::vector<int> out;
    if (location < 0)
        return out;
    for (size_t i = 0; i < m_refs.size(); ++i)
        if (m_refs[i].Resolved == location)
            out.push_back(static_cast<int>(i));
    return out;
}

// References of a file are sorted by line. The end byte counts as inside, so a caret just after a
// target still finds it: Byte 5 with Bytes 4 matches bytes 5 to 9.
int TQuestIndex::ReferenceAt(int file, int line, int byte) const
{
    rebuild();
    if (file < 0 || file >= FileCount())
        return -1;
    const auto b = m_refs.begin() + m_fileRefStart[static_cast<size_t>(file)];
    const auto e = m_refs.begin() + m_fileRefStart[static_cast<size_t>(file) + 1];
    auto it = std::lower_bound(b, e, line, [](const TQuestReference& r, int l) { return r.Line < l; });
    for (; it != e && it->Line == line; ++it)
        if (byte >= it->Byte && byte <= it->Byte + it->Bytes)
            return static_cast<int>(it - m_refs.begin());
    return -1;
}

// The section's head only when it sits on this line.
int TQuestIndex::HeadAt(int file, int line) const
{
    const int h = SectionAt(file, line);
    return (h >= 0 && m_heads[static_cast<size_t>(h)].Line == line) ? h : -1;
}

// The last head of the file at or before `line`, or -1 above the file's first head.
int TQuestIndex::SectionAt(int file, int line) const
{
    rebuild();
    if (file < 0 || file >= FileCount())
        return -1;
    const auto b = m_heads.begin() + m_fileHeadStart[static_cast<size_t>(file)];
    const auto e = m_heads.begin() + m_fileHeadStart[static_cast<size_t>(file) + 1];
    const auto it = std::upper_bound(b, e, line, [](int l, const TQuestHead& h) { return l < h.Line; });
    return it == b ? -1 : static_cast<int>(it - m_heads.begin()) - 1;
}

// EndLine and Location are not set here; the callers fill them.
TQuestHead TQuestIndex::headOf(const THeadRec& rec, int file)
{
    TQuestHead h;
    h.Name = rec.Head.Name;
    h.File = file;
    h.Line = rec.Line;
    h.Column = rec.Head.Column;
    h.Byte = rec.Head.Byte;
    h.NameByte = rec.Head.NameByte;
    h.NameBytes = rec.Head.NameBytes;
    return h;
}

// A target with a '#' is dynamic. Head, Location and Resolved are left for rebuild or updateLists
// to set.
TQuestReference TQuestIndex::referenceOf(TQuestLineRef&& ref, int file, int line)
{
    TQuestReference r;
    r.Kind = ref.Kind;
    r.Target = std::move(ref.Target);
    r.Dynamic = r.Target.find('#') != std::string::npos;
    r.File = file;
    r.Line = line;
    r.Column = ref.Column;
    r.Length = ref.Length;
    r.Byte = ref.Byte;
    r.Bytes = ref.Bytes;
    r.WordAfter = ref.WordAfter;
    r.InLink = ref.InLink;
    r.PrefixBytes = ref.PrefixBytes;
    return r;
}

// m_refs and the per-file records are the source and are kept; everything else is cleared and made
// again from them.
void TQuestIndex::rebuild() const
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_heads.clear();
    m_locations.clear();
    m_byName.clear();
    m_slotLoc.clear();
    m_locSlot.clear();
    m_refSlot.clear();
    m_prefixes.clear();
    m_fileHeadStart.assign(m_files.size() + 1, 0);
    // The lists are made at their final size: no copies as they grow.
    size_t headCount = 0;
    for (const TFile& f : m_files)
        headCount += f.Heads.size();
    const size_t refCount = m_refs.size();
    // (A list far larger than it needs to be, left by a larger quest, is let go.)
    const auto fit = [](auto& list, size_t count) {
        if (list.capacity() > 2 * count + 1024)
            std::remove_reference_t<decltype(list)>().swap(list);
        list.reserve(count);
    };
    fit(m_heads, headCount);
    fit(m_locations, headCount);
    fit(m_locSlot, headCount);
    fit(m_refSlot, refCount);
    m_byName.reserve(headCount + headCount / 4 + 64);

    std::string key;
    // Heads are read in file and line order; a location is made at the first head of each folded
    // name, and later heads of that name share it.
    for (size_t fi = 0; fi < m_files.size(); ++fi) {
        const TFile& f = m_files[fi];
        m_fileHeadStart[fi] = static_cast<int>(m_heads.size());
        for (size_t k = 0; k < f.Heads.size(); ++k) {
            const THeadRec& rec = f.Heads[k];
            TQuestHead h = headOf(rec, static_cast<int>(fi));
            h.EndLine = (k + 1 < f.Heads.size() ? f.Heads[k + 1].Line : std::max(f.LineCount, rec.Line + 1)) - 1;
            key.clear();
            AppendFoldedLetterCase(h.Name, key);
            const int slot = slotOf(key);
            const bool fresh = m_slotLoc[static_cast<size_t>(slot)] < 0;
            if (fresh) {
                m_slotLoc[static_cast<size_t>(slot)] = static_cast<int>(m_locations.size());
                m_locSlot.push_back(slot);
            }
            h.Location = m_slotLoc[static_cast<size_t>(slot)];
            if (fresh) {
                TQuestLocation loc;
                loc.Name = h.Name;
                loc.File = h.File;
                loc.Line = h.Line;
                loc.Column = h.Column;
                loc.EndLine = h.EndLine;
                loc.Head = static_cast<int>(m_heads.size());
                m_locations.push_back(std::move(loc));
            }
            ++m_locations[static_cast<size_t>(h.Location)].HeadCount;
            m_heads.push_back(std::move(h));
        }
    }
    m_fileHeadStart[m_files.size()] = static_cast<int>(m_heads.size());

    // The references are where the lines put them: what they name is found again.
    for (size_t fi = 0; fi < m_files.size(); ++fi) {
        const TFile& f = m_files[fi];
        const int headBase = m_fileHeadStart[fi];
        // References of a file are sorted by line, so a single forward pass finds each one's
        // section head.
        size_t next = 0; // heads of this file at or before the current line
        for (int i = m_fileRefStart[fi]; i < m_fileRefStart[fi + 1]; ++i) {
            TQuestReference& r = m_refs[static_cast<size_t>(i)];
            while (next < f.Heads.size() && f.Heads[next].Line <= r.Line)
                ++next;
            r.File = static_cast<int>(fi);
            r.Head = -1;
            r.Location = -1;
            r.Resolved = -1;
            if (next > 0) {
                r.Head = headBase + static_cast<int>(next) - 1;
                r.Location = m_heads[static_cast<size_t>(r.Head)].Location;
            }
            int slot = -1;
            if (!r.Dynamic) {
                key.clear();
                AppendFoldedLetterCase(r.Target, key);
                slot = slotOf(key);
                r.Resolved = m_slotLoc[static_cast<size_t>(slot)];
                if (r.Resolved >= 0)
                    ++m_locations[static_cast<size_t>(r.Resolved)].StaticRefs;
            } else {
                // Dynamic targets are counted by their folded prefix; unreferenced() uses these
                // counts.
                ++m_prefixes[FoldLetterCase(DynamicPrefix(r.Target))];
            }
            m_refSlot.push_back(slot);
        }
    }
    // The includes must be built first, because buildDiagnostics reads them.
    buildIncludes();
    buildDiagnostics();
}

// A name seen for the first time gets the next slot, with no location. Slots are only cleared by
// rebuild, so a slot may outlive its name's heads.
int TQuestIndex::slotOf(const std::string& folded) const
{
    const auto [it, fresh] = m_byName.try_emplace(folded, static_cast<int>(m_slotLoc.size()));
    if (fresh)
        m_slotLoc.push_back(-1);
    return it->second;
}

void TQuestIndex::buildIncludes() const
{
    // Includes name files relative to the including file's folder.
    m_includes.clear();
    namespace fs = std::filesystem;
    std::unordered_map<std::string, int> byPath;
    for (size_t fi = 0; fi < m_files.size(); ++fi)
        byPath.emplace(fs::path(m_files[fi].Path).lexically_normal().string(), static_cast<int>(fi));
    for (size_t fi = 0; fi < m_files.size(); ++fi) {
        const fs::path folder = fs::path(m_files[fi].Path).parent_path();
        for (const TIncludeRec& rec : m_files[fi].Includes) {
            TQuestInclude inc;
            inc.Written = rec.Include.Path;
            const fs::path written(inc.Written);
            // A relative include is taken from the including file's folder: "../lib/a.qst" in
            // "q/main.qst" gives "lib/a.qst".
            inc.Path = (written.is_absolute() ? written : folder / written).lexically_normal().string();
            inc.File = static_cast<int>(fi);
            inc.Line = rec.Line;
            inc.Byte = static_cast<int>(rec.Include.Byte);
            inc.Bytes = static_cast<int>(rec.Include.Bytes);
            inc.Column = 1 + static_cast<int>(rec.Include.Byte); // the text before the path is ASCII
            if (const auto it = byPath.find(inc.Path); it != byPath.end())
                inc.Target = it->second;
            m_includes.push_back(std::move(inc));
        }
    }
}

bool TQuestIndex::unreferenced(int location, std::string& key) const
{
    const TQuestLocation& loc = m_locations[static_cast<size_t>(location)];
    // A location needs no note when static references name it, or when some dynamic target has an
    // empty prefix, since that could name anything.
    if (loc.StaticRefs > 0 || m_prefixes.contains(std::string()))
        return false;
    if (loc.File == 0 && loc.Head == m_fileHeadStart[0])
        return false; // the quest starts here
    key.clear();
    AppendFoldedLetterCase(loc.Name, key);
    if (isCommonName(key))
        return false;
    // Prefixes are only tried where a character starts or the name ends, since UTF-8 continuation
    // bytes have the form 10xxxxxx. The name "ab" with a dynamic prefix "a" counts as referenced.
    if (!m_prefixes.empty()) {
        // Every prefix of the name that ends on a character boundary.
        for (size_t n = 1; n <= key.size(); ++n)
            if ((n == key.size() || (static_cast<unsigned char>(key[n]) & 0xC0) != 0x80)
                && m_prefixes.contains(key.substr(0, n)))
                return false;
    }
    return true;
}

// Entries are added by kind: missing locations, missing includes, duplicate heads (every head that
// is not its location's first), and unreferenced locations.
void TQuestIndex::buildDiagnostics() const
{
    m_diagnostics.clear();
    for (const TQuestReference& r : m_refs) {
        if (r.Dynamic || r.Resolved >= 0)
            continue;
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Error, TQuestDiagCode::MissingLocation,
                                                 r.Target, r.File, r.Line, r.Column, r.Byte, r.Bytes});
    }
    for (const TQuestInclude& inc : m_includes)
        if (inc.Target < 0)
            m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Error, TQuestDiagCode::MissingInclude,
                                                     inc.Written, inc.File, inc.Line, inc.Column, inc.Byte,
                                                     inc.Bytes});
    for (size_t i = 0; i < m_heads.size(); ++i) {
        const TQuestHead& h = m_heads[i];
        if (m_locations[static_cast<size_t>(h.Location)].Head == static_cast<int>(i))
            continue;
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Warning, TQuestDiagCode::DuplicateLocation,
                                                 h.Name, h.File, h.Line, h.Column, h.Byte,
                                                 h.NameByte + h.NameBytes - h.Byte});
    }

    std::string key;
    for (size_t li = 0; li < m_locations.size(); ++li) {
        if (!unreferenced(static_cast<int>(li), key))
            continue;
        const TQuestHead& h = m_heads[static_cast<size_t>(m_locations[li].Head)];
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Note, TQuestDiagCode::UnreferencedLocation,
                                                 h.Name, h.File, h.Line, h.Column, h.Byte,
                                                 h.NameByte + h.NameBytes - h.Byte});
    }
    // A stable sort keeps the order of kinds at equal places, which is the rank diagBefore uses.
    std::stable_sort(m_diagnostics.begin(), m_diagnostics.end(), [](const auto& a, const auto& b) {
        if (a.File != b.File)
            return a.File < b.File;
        if (a.Line != b.Line)
            return a.Line < b.Line;
        return a.Column < b.Column;
    });
}

// --- Rename ----------------------------------------------------------------

namespace {

// A name is refused when it holds a character that ends or splits a target, or when forEachPiece
// would cut it at '&', "then" or "else", as in "go then on".
bool isBadName(std::string_view name)
{
    if (name.find_first_of(";&,#\r\n") != std::string_view::npos)
        return true;
    bool cut = false;
    forEachPiece(name, [&](size_t start, std::string_view piece) {
        // The first piece must be the whole name starting at 0.
        if (start > 0 || piece.size() != name.size())
            cut = true;
    });
    return cut;
}

} // namespace

// Checks the new name, then plans edits for the name part of every head of the location and for
// every reference resolved to it. Any reference that would read differently with the new name
// fails the whole plan, with no edits.
TQuestRename PlanQuestRename(const TQuestIndex& index, int location, std::string_view newName)
{
    TQuestRename plan;
    const auto& locations = index.Locations();
    if (location < 0 || location >= static_cast<int>(locations.size())) {
        plan.Error = TQuestRenameError::NoLocation;
        return plan;
    }
    const std::string_view name = TrimView(newName);
    if (name.empty()) {
        plan.Error = TQuestRenameError::EmptyName;
        return plan;
    }
    if (isBadName(name)) {
        plan.Error = TQuestRenameError::BadName;
        return plan;
    }
    // The location's own name, say with other letter case, is allowed.
    const int other = index.FindLocation(name);
    if (other >= 0 && other != location) {
        plan.Error = TQuestRenameError::NameExists;
        return plan;
    }
    for (const TQuestHead& h : index.Heads())
        if (h.Location == location)
            plan.Edits.push_back(TQuestEdit{h.File, h.Line, h.NameByte, h.NameBytes, std::string(name)});
    const bool endsInWord = QuestWordBefore(name, name.size());
    const bool readsAsStatements = IsQuestStatementTarget(name);
    const bool breaksLinks = name.find('|') != std::string_view::npos || name.find("[[") != std::string_view::npos
                             || name.find("]]") != std::string_view::npos;
    const std::string foldedName = FoldLetterCase(name);
    for (const TQuestReference& r : index.References()) {
        if (r.Resolved != location)
            continue;
        // Refused: a word character after the target with a name ending in one, a button target
        // that would read as statements, or link text that would gain '|', "[[" or "]]".
        if ((r.WordAfter && endsInWord) || (r.Kind == TQuestRefKind::Btn && readsAsStatements)
            || (r.InLink && breaksLinks)) {
            plan.Error = TQuestRenameError::ChangesReading;
            plan.Edits.clear();
            return plan;
        }
        std::string text(name);
        // A menu item shows only the part after the menu prefix, so the new name must start with
        // that prefix and go past it. Prefix "shop_" and new name "shop_axe" write "axe".
        if (r.PrefixBytes > 0) {
            const std::string prefix = FoldLetterCase(r.MenuPrefix());
            if (!foldedName.starts_with(prefix) || foldedName.size() == prefix.size()) {
                plan.Error = TQuestRenameError::MenuPrefix;
                plan.Edits.clear();
                return plan;
            }
            text = std::string(TrimView(name.substr(prefix.size())));
        }
        plan.Edits.push_back(TQuestEdit{r.File, r.Line, r.Byte, r.Bytes, std::move(text)});
    }
    // Within a file, edits go from the last line and byte up, so applying them in order leaves the
    // offsets of the remaining edits valid.
    std::sort(plan.Edits.begin(), plan.Edits.end(), [](const TQuestEdit& a, const TQuestEdit& b) {
        if (a.File != b.File)
            return a.File < b.File;
        if (a.Line != b.Line)
            return a.Line > b.Line;
        return a.Byte > b.Byte;
    });
    return plan;
}

// --- Completion ---------------------------------------------------------------

TQuestCompletion QuestCompletionAt(std::string_view beforeCaret)
{
    // After a ';' the caret is in a comment, and the completion stays as constructed.
    TQuestCompletion c;
    if (beforeCaret.find(';') != std::string_view::npos)
        return c;
    std::string_view piece;
    // Only the last piece, the one the caret is in, matters.
    forEachPiece(beforeCaret, [&](size_t start, std::string_view p) {
        (void)start;
        piece = p;
    });
    // Leading blanks only: the caret side is what is being typed.
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32)
        piece.remove_prefix(1);
    // After a keyword and a blank, a location name is being typed. A comma means the caret is past
    // the target. From "x & goto ro" this gives Locations with "ro" entered.
    for (std::string_view keyword : {std::string_view("goto"), std::string_view("proc"), std::string_view("btn")}) {
        if (piece.size() > keyword.size() && startsWithNoCase(piece, keyword)
            && (piece[keyword.size()] == ' ' || piece[keyword.size()] == '\t')) {
            std::string_view rest = piece.substr(keyword.size());
            while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32)
                rest.remove_prefix(1);
            if (rest.find(',') != std::string_view::npos)
                return c;
            c.Kind = TQuestCompletionKind::Locations;
            c.Entered.assign(rest);
            return c;
        }
    }
    // A piece with a blank inside is past its first word, so no keyword is offered.
    if (piece.find_first_of(" \t") != std::string_view::npos)
        return c;
    c.Kind = TQuestCompletionKind::Keywords;
    c.Entered.assign(piece);
    return c;
}

// The first word of each entry, up to a blank, '<' or '|', kept once per case-folded spelling, in
// the order the entries come, with the first spelling kept.
std::vector<std::string> QuestKeywordWords(const std::vector<std::string>& panelEntries)
{
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    for (const std::string& entry : panelEntries) {
        std::string_view w = TrimView(entry);
        w = w.substr(0, w.find_first_of(" \t<|"));
        if (!w.empty() && seen.insert(FoldLetterCase(w)).second)
            words.emplace_back(w);
    }
    return words;
}
