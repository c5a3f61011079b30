#include "quest/uQuestIndex.h"

#include "core/uCodePage.h"
#include "core/uUtils.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <unordered_set>

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `s` begins with the lower-case ASCII word `word`, letter case ignored.
bool startsWithNoCase(std::string_view s, std::string_view word)
{
    if (s.size() < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(s[i]) != word[i])
            return false;
    return true;
}

// The code point starting at byte `i` (a stray continuation byte stands for itself).
char32_t codePointAt(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) -> char32_t {
        return (i + k < s.size()) ? (static_cast<unsigned char>(s[i + k]) & 0x3F) : 0;
    };
    if (b < 0xC0)
        return b;
    if (b < 0xE0)
        return ((b & 0x1F) << 6) | cont(1);
    if (b < 0xF0)
        return ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    return ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Letters (of any script), digits and "_". Outside ASCII, everything is taken
// for a letter except the Latin-1 signs, × and ÷, and the punctuation and
// symbol blocks, which is what quest texts hold.
bool isWordCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c <= 0xBF || c == 0xD7 || c == 0xF7)
        return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F))
        return false;
    return true;
}

bool wordBefore(std::string_view s, size_t i)
{
    if (i == 0)
        return false;
    size_t k = i - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
        --k;
    return isWordCodePoint(codePointAt(s, k));
}

bool wordAt(std::string_view s, size_t i) { return i < s.size() && isWordCodePoint(codePointAt(s, i)); }

int columnOf(std::string_view line, size_t byte) { return 1 + Utf8Length(line.substr(0, byte)); }

// Hands each piece of `s` between "&" and whole words "then" / "else" to `fn`
// as (byte offset, piece).
template <typename Fn>
void forEachPiece(std::string_view s, Fn fn)
{
    size_t start = 0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = lowerAscii(s[i]);
        if (c == '&') {
            fn(start, s.substr(start, i - start));
            start = i + 1;
        } else if ((c == 't' || c == 'e') && i + 4 <= n
                   && (startsWithNoCase(s.substr(i), "then") || startsWithNoCase(s.substr(i), "else"))
                   && !wordBefore(s, i) && !wordAt(s, i + 4)) {
            fn(start, s.substr(start, i - start));
            start = i + 4;
            i += 3;
        }
    }
    fn(start, s.substr(start));
}

bool isCommonName(std::string_view folded)
{
    return folded == "common" || folded.starts_with("common_") || folded.starts_with("use_");
}

} // namespace

const char* QuestRefKindName(TQuestRefKind kind)
{
    switch (kind) {
    case TQuestRefKind::Goto: return "goto";
    case TQuestRefKind::Proc: return "proc";
    case TQuestRefKind::Btn: return "btn";
    }
    return "";
}

const char* QuestSeverityName(TQuestSeverity severity)
{
    switch (severity) {
    case TQuestSeverity::Error: return "error";
    case TQuestSeverity::Warning: return "warning";
    case TQuestSeverity::Note: return "note";
    }
    return "";
}

const char* QuestDiagCodeName(TQuestDiagCode code)
{
    switch (code) {
    case TQuestDiagCode::MissingLocation: return "missing-location";
    case TQuestDiagCode::DuplicateLocation: return "duplicate-location";
    case TQuestDiagCode::UnreferencedLocation: return "unreferenced-location";
    }
    return "";
}

TQuestLineHead ParseQuestHead(std::string_view line)
{
    TQuestLineHead head;
    const std::string_view t = TrimView(line);
    if (t.empty() || t.front() != ':')
        return head;
    std::string_view name = t.substr(1);
    name = name.substr(0, name.find(';'));
    name = name.substr(0, name.find('&'));
    name = TrimView(name);
    if (name.empty())
        return head;
    head.Present = true;
    head.Name.assign(name);
    head.Byte = static_cast<int>(t.data() - line.data());
    head.Column = columnOf(line, static_cast<size_t>(head.Byte));
    head.NameByte = static_cast<int>(name.data() - line.data());
    head.NameBytes = static_cast<int>(name.size());
    return head;
}

void ParseQuestRefs(std::string_view line, std::vector<TQuestLineRef>& out)
{
    std::string_view code = line.substr(0, line.find(';'));
    // Lines without any of the three words cost one pass of this loop.
    bool maybe = false;
    for (char c : code) {
        const char l = lowerAscii(c);
        if (l == 'g' || l == 'p' || l == 'b') {
            maybe = true;
            break;
        }
    }
    if (!maybe)
        return;
    forEachPiece(code, [&](size_t, std::string_view piece) {
        piece = TrimView(piece);
        TQuestRefKind kind;
        size_t keyword;
        if (startsWithNoCase(piece, "goto")) {
            kind = TQuestRefKind::Goto;
            keyword = 4;
        } else if (startsWithNoCase(piece, "proc")) {
            kind = TQuestRefKind::Proc;
            keyword = 4;
        } else if (startsWithNoCase(piece, "btn")) {
            kind = TQuestRefKind::Btn;
            keyword = 3;
        } else {
            return;
        }
        if (piece.size() <= keyword || (piece[keyword] != ' ' && piece[keyword] != '\t'))
            return;
        std::string_view target = piece.substr(keyword);
        target = TrimView(target.substr(0, target.find(',')));
        if (target.empty())
            return;
        TQuestLineRef ref;
        ref.Kind = kind;
        ref.Target.assign(target);
        ref.Byte = static_cast<int>(target.data() - line.data());
        ref.Bytes = static_cast<int>(target.size());
        ref.Column = columnOf(line, static_cast<size_t>(ref.Byte));
        ref.Length = Utf8Length(target);
        out.push_back(std::move(ref));
    });
}

std::string_view DynamicPrefix(std::string_view target) { return target.substr(0, target.find('#')); }

// --- TQuestIndex ---------------------------------------------------------

int TQuestIndex::AddFile(std::string path)
{
    m_files.push_back(TFile{std::move(path), 0, {}, {}});
    changed();
    return FileCount() - 1;
}

void TQuestIndex::SetFilePath(int file, std::string path) { m_files[static_cast<size_t>(file)].Path = std::move(path); }

int TQuestIndex::FindFile(std::string_view path) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].Path == path)
            return static_cast<int>(i);
    return -1;
}

void TQuestIndex::RemoveFile(int file)
{
    m_files.erase(m_files.begin() + file);
    changed();
}

void TQuestIndex::Clear()
{
    m_files.clear();
    changed();
}

void TQuestIndex::SetText(int file, std::string_view text) { SetLines(file, SplitLines(text)); }

void TQuestIndex::SetLines(int file, const std::vector<std::string>& lines)
{
    ReplaceLines(file, 0, LineCount(file), lines);
}

void TQuestIndex::SetLines(int file, const std::vector<std::string_view>& lines)
{
    ReplaceLines(file, 0, LineCount(file), lines);
}

void TQuestIndex::ReplaceLines(int file, int first, int removed, const std::vector<std::string_view>& lines)
{
    replaceLinesImpl(file, first, removed, lines);
}

void TQuestIndex::ReplaceLines(int file, int first, int removed, const std::vector<std::string>& lines)
{
    replaceLinesImpl(file, first, removed, lines);
}

template <typename Line>
void TQuestIndex::replaceLinesImpl(int file, int first, int removed, const std::vector<Line>& lines)
{
    TFile& f = m_files[static_cast<size_t>(file)];
    first = std::clamp(first, 0, f.LineCount);
    removed = std::clamp(removed, 0, f.LineCount - first);
    const int end = first + removed;
    const int added = static_cast<int>(lines.size());
    const int delta = added - removed;

    // The records of the new lines.
    std::vector<THeadRec> heads;
    std::vector<TRefRec> refs;
    std::vector<TQuestLineRef> lineRefs;
    for (int i = 0; i < added; ++i) {
        const std::string_view line = lines[static_cast<size_t>(i)];
        TQuestLineHead head = ParseQuestHead(line);
        if (head.Present)
            heads.push_back(THeadRec{first + i, std::move(head)});
        lineRefs.clear();
        ParseQuestRefs(line, lineRefs);
        for (TQuestLineRef& r : lineRefs)
            refs.push_back(TRefRec{first + i, std::move(r)});
    }

    // Swap them in for the old lines' records; later records move by delta.
    auto splice = [&](auto& records, auto& fresh) {
        auto byLine = [](const auto& rec, int line) { return rec.Line < line; };
        auto from = std::lower_bound(records.begin(), records.end(), first, byLine);
        auto to = std::lower_bound(from, records.end(), end, byLine);
        if (delta != 0)
            for (auto it = to; it != records.end(); ++it)
                it->Line += delta;
        from = records.erase(from, to);
        records.insert(from, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    };
    splice(f.Heads, heads);
    splice(f.Refs, refs);
    f.LineCount += delta;
    changed();
}

const std::vector<TQuestHead>& TQuestIndex::Heads() const
{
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

int TQuestIndex::FindLocation(std::string_view name) const
{
    rebuild();
    const auto it = m_byName.find(FoldLetterCase(TrimView(name)));
    return it == m_byName.end() ? -1 : it->second;
}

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

int TQuestIndex::HeadAt(int file, int line) const
{
    const int h = SectionAt(file, line);
    return (h >= 0 && m_heads[static_cast<size_t>(h)].Line == line) ? h : -1;
}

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

void TQuestIndex::rebuild() const
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_heads.clear();
    m_locations.clear();
    m_refs.clear();
    m_byName.clear();
    m_fileHeadStart.assign(m_files.size() + 1, 0);
    m_fileRefStart.assign(m_files.size() + 1, 0);

    std::string key;
    for (size_t fi = 0; fi < m_files.size(); ++fi) {
        const TFile& f = m_files[fi];
        m_fileHeadStart[fi] = static_cast<int>(m_heads.size());
        for (size_t k = 0; k < f.Heads.size(); ++k) {
            const THeadRec& rec = f.Heads[k];
            TQuestHead h;
            h.Name = rec.Head.Name;
            h.File = static_cast<int>(fi);
            h.Line = rec.Line;
            h.Column = rec.Head.Column;
            h.Byte = rec.Head.Byte;
            h.NameByte = rec.Head.NameByte;
            h.NameBytes = rec.Head.NameBytes;
            h.EndLine = (k + 1 < f.Heads.size() ? f.Heads[k + 1].Line : std::max(f.LineCount, rec.Line + 1)) - 1;
            key.clear();
            AppendFoldedLetterCase(h.Name, key);
            const auto [it, fresh] = m_byName.try_emplace(key, static_cast<int>(m_locations.size()));
            h.Location = it->second;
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

    for (size_t fi = 0; fi < m_files.size(); ++fi) {
        const TFile& f = m_files[fi];
        m_fileRefStart[fi] = static_cast<int>(m_refs.size());
        const int headBase = m_fileHeadStart[fi];
        size_t next = 0; // heads of this file at or before the current line
        for (const TRefRec& rec : f.Refs) {
            while (next < f.Heads.size() && f.Heads[next].Line <= rec.Line)
                ++next;
            TQuestReference r;
            r.Kind = rec.Ref.Kind;
            r.Target = rec.Ref.Target;
            r.Dynamic = r.Target.find('#') != std::string::npos;
            r.File = static_cast<int>(fi);
            r.Line = rec.Line;
            r.Column = rec.Ref.Column;
            r.Length = rec.Ref.Length;
            r.Byte = rec.Ref.Byte;
            r.Bytes = rec.Ref.Bytes;
            if (next > 0) {
                r.Head = headBase + static_cast<int>(next) - 1;
                r.Location = m_heads[static_cast<size_t>(r.Head)].Location;
            }
            if (!r.Dynamic) {
                key.clear();
                AppendFoldedLetterCase(r.Target, key);
                const auto it = m_byName.find(key);
                if (it != m_byName.end()) {
                    r.Resolved = it->second;
                    ++m_locations[static_cast<size_t>(it->second)].StaticRefs;
                }
            }
            m_refs.push_back(std::move(r));
        }
    }
    m_fileRefStart[m_files.size()] = static_cast<int>(m_refs.size());
    buildDiagnostics();
}

void TQuestIndex::buildDiagnostics() const
{
    m_diagnostics.clear();
    for (const TQuestReference& r : m_refs) {
        if (r.Dynamic || r.Resolved >= 0)
            continue;
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Error, TQuestDiagCode::MissingLocation,
                                                 r.Target, r.File, r.Line, r.Column, r.Byte, r.Bytes});
    }
    for (size_t i = 0; i < m_heads.size(); ++i) {
        const TQuestHead& h = m_heads[i];
        if (m_locations[static_cast<size_t>(h.Location)].Head == static_cast<int>(i))
            continue;
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Warning, TQuestDiagCode::DuplicateLocation,
                                                 h.Name, h.File, h.Line, h.Column, h.Byte,
                                                 h.NameByte + h.NameBytes - h.Byte});
    }

    // Folded texts before the first "#" of every dynamic target.
    std::unordered_set<std::string> prefixes;
    for (const TQuestReference& r : m_refs)
        if (r.Dynamic)
            prefixes.insert(FoldLetterCase(DynamicPrefix(r.Target)));
    const bool anyName = prefixes.contains(std::string());
    std::string key;
    for (size_t li = 0; li < m_locations.size(); ++li) {
        const TQuestLocation& loc = m_locations[li];
        if (loc.StaticRefs > 0 || anyName)
            continue;
        if (loc.File == 0 && loc.Head == m_fileHeadStart[0])
            continue; // the quest starts here
        key.clear();
        AppendFoldedLetterCase(loc.Name, key);
        if (isCommonName(key))
            continue;
        bool named = false;
        if (!prefixes.empty()) {
            // Every prefix of the name that ends on a character boundary.
            for (size_t n = 1; n <= key.size() && !named; ++n)
                if (n == key.size() || (static_cast<unsigned char>(key[n]) & 0xC0) != 0x80)
                    named = prefixes.contains(key.substr(0, n));
        }
        if (named)
            continue;
        const TQuestHead& h = m_heads[static_cast<size_t>(loc.Head)];
        m_diagnostics.push_back(TQuestDiagnostic{TQuestSeverity::Note, TQuestDiagCode::UnreferencedLocation,
                                                 h.Name, h.File, h.Line, h.Column, h.Byte,
                                                 h.NameByte + h.NameBytes - h.Byte});
    }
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

bool isBadName(std::string_view name)
{
    if (name.find_first_of(";&,#\r\n") != std::string_view::npos)
        return true;
    bool cut = false;
    forEachPiece(name, [&](size_t start, std::string_view piece) {
        if (start > 0 || piece.size() != name.size())
            cut = true;
    });
    return cut;
}

} // namespace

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
    const int other = index.FindLocation(name);
    if (other >= 0 && other != location) {
        plan.Error = TQuestRenameError::NameExists;
        return plan;
    }
    for (const TQuestHead& h : index.Heads())
        if (h.Location == location)
            plan.Edits.push_back(TQuestEdit{h.File, h.Line, h.NameByte, h.NameBytes, std::string(name)});
    for (const TQuestReference& r : index.References())
        if (r.Resolved == location)
            plan.Edits.push_back(TQuestEdit{r.File, r.Line, r.Byte, r.Bytes, std::string(name)});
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
    TQuestCompletion c;
    if (beforeCaret.find(';') != std::string_view::npos)
        return c;
    std::string_view piece;
    forEachPiece(beforeCaret, [&](size_t start, std::string_view p) {
        (void)start;
        piece = p;
    });
    // Leading blanks only: the caret side is what is being typed.
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32)
        piece.remove_prefix(1);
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
    if (piece.find_first_of(" \t") != std::string_view::npos)
        return c;
    c.Kind = TQuestCompletionKind::Keywords;
    c.Entered.assign(piece);
    return c;
}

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
