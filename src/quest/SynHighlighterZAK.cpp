#include "quest/SynHighlighterZAK.h"

#include "core/untLang.h"
#include "quest/uStatements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// Attributes and the highlighter base

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string name) : m_name(std::move(name)) {}

void TSynHighlighterAttributes::SetForeground(std::optional<TColor> color)
{
    if (m_foreground == color)
        return;
    m_foreground = color;
    changed();
}

void TSynHighlighterAttributes::SetBackground(std::optional<TColor> color)
{
    if (m_background == color)
        return;
    m_background = color;
    changed();
}

void TSynHighlighterAttributes::SetStyle(unsigned style)
{
    if (m_style == style)
        return;
    m_style = style;
    changed();
}

void TSynHighlighterAttributes::changed()
{
    if (OnChange)
        OnChange();
}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

TSynHighlighterAttributes* TSynCustomHighlighter::Attribute(int index) const
{
    if (index < 0 || index >= AttrCount())
        return nullptr;
    return m_attributes[static_cast<size_t>(index)].get();
}

TSynCustomHighlighter::TListenerId TSynCustomHighlighter::AddChangeListener(std::function<void()> listener)
{
    const TListenerId id = m_nextId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void TSynCustomHighlighter::RemoveChangeListener(TListenerId id)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->first == id) {
            m_listeners.erase(it);
            return;
        }
    }
}

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(std::unique_ptr<TSynHighlighterAttributes> attribute)
{
    TSynHighlighterAttributes* result = attribute.get();
    if (m_notifyOnChange)
        result->OnChange = [this] { NotifyListeners(); };
    m_attributes.push_back(std::move(attribute));
    return result;
}

void TSynCustomHighlighter::NotifyOnAttributeChange()
{
    m_notifyOnChange = true;
    for (auto& attribute : m_attributes)
        attribute->OnChange = [this] { NotifyListeners(); };
}

void TSynCustomHighlighter::ReadingChanged()
{
    ++m_readingRevision;
    NotifyListeners();
}

void TSynCustomHighlighter::NotifyListeners()
{
    // A listener may add or remove listeners while it runs; work on a copy.
    const auto listeners = m_listeners;
    for (const auto& entry : listeners)
        entry.second();
}

// ---------------------------------------------------------------------------
// Character tables

namespace {

constexpr bool identChar(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_'; }

constexpr std::array<bool, 256> makeIdentTable()
{
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = identChar(b);
    return table;
}

constexpr std::array<std::uint8_t, 256> makeValueTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (!identChar(b))
            continue;
        const int upper = (b >= 'a' && b <= 'z') ? b - 32 : b;
        table[static_cast<size_t>(b)] = static_cast<std::uint8_t>(upper - 64);
    }
    return table;
}

// Continuation bytes announced by a UTF-8 lead byte; 0 for ASCII, for a stray
// continuation byte and for bytes that cannot start a sequence.
constexpr std::array<std::uint8_t, 256> makeTrailTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int b = 0xC0; b < 0xE0; ++b)
        table[static_cast<size_t>(b)] = 1;
    for (int b = 0xE0; b < 0xF0; ++b)
        table[static_cast<size_t>(b)] = 2;
    for (int b = 0xF0; b < 0xF8; ++b)
        table[static_cast<size_t>(b)] = 3;
    return table;
}

constexpr auto kUtf8Trail = makeTrailTable();

} // namespace

// Filled at compile time, so they are ready before any highlighter exists.
const std::array<bool, 256> IsIdentChar = makeIdentTable();
const std::array<std::uint8_t, 256> CharValue = makeValueTable();

std::string QuestFilter = "ZAK files (*.qst)|*.qst";

// ---------------------------------------------------------------------------
// The scanner

bool TSynZAKSyn::atLineBreakOrEnd(int p) const
{
    if (p >= m_length)
        return true;
    const unsigned c = m_line[p];
    return c == '\r' || c == '\n';
}

// Bytes of the character at p: one, or a UTF-8 lead byte with the continuation
// bytes that follow it (as many as it announces).
int TSynZAKSyn::charLength(int p) const
{
    const int trail = kUtf8Trail[m_line[p]];
    const int last = std::min(p + trail, m_length - 1);
    int q = p;
    while (q < last && (m_line[q + 1] & 0xC0) == 0x80)
        ++q;
    return q - p + 1;
}

void TSynZAKSyn::fillKeywordBuckets()
{
    for (auto& bucket : KeywordBuckets)
        bucket = TKeywordBucket{};
    static constexpr std::string_view keywords[] = {
        "if",    "p",      "and",     "end",     "or",    "cls",   "btn",     "clsb",
        "else",  "pln",    "inv+",    "inv-",    "clsl",  "then",  "save",    "not",
        "proc",  "play",   "goto",    "pause",   "music", "quit",  "include", "input",
        "instr", "anykey", "perkill", "invkill",
    };
    for (std::string_view word : keywords) {
        size_t sum = 0;
        unsigned char bytes[8] = {};
        for (size_t i = 0; i < word.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(word[i]);
            sum += CharValue[bytes[i]];
        }
        std::uint64_t packed = 0;
        std::memcpy(&packed, bytes, 8);
        TKeywordBucket& bucket = KeywordBuckets[sum];
        bucket.packed[bucket.count] = packed;
        bucket.length[bucket.count] = static_cast<int>(word.size());
        ++bucket.count;
    }
}

void TSynZAKSyn::fillScanners()
{
    for (int b = 0; b < 256; ++b) {
        TScanner scanner = &otherProc;
        if (b == 0)
            scanner = &lineEndProc;
        else if (b == '\n')
            scanner = &lineFeedProc;
        else if (b == '\r')
            scanner = &carriageReturnProc;
        else if (b <= 32)
            scanner = &spaceProc;
        else if (b == '#')
            scanner = &stringProc;
        else if (b == ':')
            scanner = &locationProc;
        else if (b == ';')
            scanner = &commentProc;
        else if (IsIdentChar[static_cast<size_t>(b)])
            scanner = &identProc;
        CharScanners[static_cast<size_t>(b)] = scanner;
    }
}

// Sums CharValue over the identifier run at p; sets the run length. CharValue
// is non-zero exactly for identifier characters, so one lookup per byte both
// tests and sums.
inline size_t TSynZAKSyn::keywordHash(int p)
{
    const unsigned char* const begin = m_line + p;
    const unsigned char* const end = m_line + m_length;
    const unsigned char* q = begin;
    size_t sum = 0;
    while (q < end) {
        const unsigned value = CharValue[*q];
        if (value == 0)
            break;
        sum += value;
        ++q;
    }
    m_runLength = static_cast<int>(q - begin);
    return sum;
}

// The n (at most 8) bytes at start with bit 5 set, packed as the keywords are.
//
// Keywords compare with the run byte by byte under CharValue, that is letters
// without regard to case. Setting bit 5 (0x20) of an identifier byte maps a
// letter to its lower case and '_' to a byte no keyword holds, and leaves the
// signs '+' and '-' as they are, so comparing the packed bytes with the packed
// lower-case keyword gives the same answer.
inline std::uint64_t TSynZAKSyn::packedAt(int start, int n) const
{
    if constexpr (std::endian::native == std::endian::little) {
        if (start + 8 <= m_length) {
            std::uint64_t word;
            std::memcpy(&word, m_line + start, 8);
            word |= 0x2020202020202020ull;
            return n >= 8 ? word : word & ((std::uint64_t{1} << (8 * n)) - 1);
        }
    }
    std::uint64_t word = 0;
    unsigned char bytes[8] = {};
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(m_line[start + i] | 0x20u);
    std::memcpy(&word, bytes, 8);
    return word;
}

inline bool TSynZAKSyn::bucketHolds(size_t bucketIndex, std::uint64_t packed, int n) const
{
    const TKeywordBucket& bucket = KeywordBuckets[bucketIndex];
    for (size_t w = 0; w < bucket.count; ++w)
        if (bucket.length[w] == n && bucket.packed[w] == packed)
            return true;
    return false;
}

// Each scanner starts at the first byte of the token, sets its kind (and the
// state where it changes it) and returns the position after the token.

int TSynZAKSyn::lineEndProc(TSynZAKSyn& s, int run)
{
    if (run < s.m_length) {
        // A NUL byte inside the line is an ordinary character, so the tokens
        // still cover the whole line.
        s.m_tokenKind = TokenOther;
        return run + 1;
    }
    s.m_tokenKind = TokenLineEnd;
    return run;
}

int TSynZAKSyn::spaceProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenSpace;
    int p = run + 1;
    while (p < s.m_length && s.m_line[p] >= 1 && s.m_line[p] <= 32)
        ++p;
    return p;
}

int TSynZAKSyn::lineFeedProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenSpace;
    return run + 1;
}

int TSynZAKSyn::carriageReturnProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenSpace;
    return s.byteAt(run + 1) == '\n' ? run + 2 : run + 1;
}

int TSynZAKSyn::commentProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenComment;
    int p = run + 1;
    while (!s.atLineBreakOrEnd(p))
        ++p;
    return p;
}

int TSynZAKSyn::stringProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenString;
    s.m_state = 3;
    int p = run + 1;
    while (!s.atLineBreakOrEnd(p)) {
        if (s.m_line[p++] == '$') {
            s.m_state = 0;
            break;
        }
    }
    return p;
}

int TSynZAKSyn::locationProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenLocation;
    int p = run;
    for (;;) {
        if (s.m_line[p] == ':') {
            // The character after next: for a non-ASCII character after the
            // colon that is past its whole UTF-8 sequence.
            const int next = p + 1;
            const int afterNext = next < s.m_length ? next + s.charLength(next) : next + 1;
            if (s.byteAt(next) == ' ' || s.byteAt(afterNext) == '/')
                return p + 1;
        }
        ++p;
        if (s.atLineBreakOrEnd(p))
            return p;
    }
}

int TSynZAKSyn::identProc(TSynZAKSyn& s, int run)
{
    const size_t sum = s.keywordHash(run);
    const int n = s.m_runLength;
    // No keyword is longer than 7 bytes with its sign.
    if (sum < kBucketCount && n < 8 && s.KeywordBuckets[sum].count > 0) {
        // "inv+" and "inv-": the run followed by its sign. The sign adds nothing
        // to the sum, so the bucket is the run's.
        const unsigned sign = s.byteAt(run + n);
        if ((sign == '+' || sign == '-') && s.bucketHolds(sum, s.packedAt(run, n + 1), n + 1)) {
            s.m_tokenKind = !s.m_statementKeywords || s.keywordIsStatement(run, run + n + 1) ? TokenKeyword : TokenIdentifier;
            return run + n + 1;
        }
        if (s.bucketHolds(sum, s.packedAt(run, n), n)) {
            s.m_tokenKind = !s.m_statementKeywords || s.keywordIsStatement(run, run + n) ? TokenKeyword : TokenIdentifier;
            return run + n;
        }
    }
    s.m_tokenKind = TokenIdentifier;
    return run + n;
}

namespace {

// `word` is the lower-case ASCII `lower`, letter case ignored.
bool sameWord(std::string_view word, std::string_view lower)
{
    return word.size() == lower.size() && StartsWithNoCase(word, lower);
}

} // namespace

// The model's statement reading decides where a command stands, so the
// colours agree with the index, the map and the player.
void TSynZAKSyn::readStatements()
{
    m_statementsRead = true;
    m_commandWords.clear();
    m_conditions.clear();
    const std::string_view line(reinterpret_cast<const char*>(m_line), static_cast<size_t>(m_length));
    // What a ";" hides is no statement.
    const std::string_view code = line.substr(0, std::min(line.find(';'), line.find_first_of("\r\n")));
    std::vector<TQuestStatement> statements;
    std::vector<std::pair<size_t, size_t>> pending{{0, code.size()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        statements.clear();
        ReadQuestStatements(code, statements, from, to);
        for (const TQuestStatement& st : statements) {
            const int b = static_cast<int>(st.Begin);
            if (st.Button) {
                m_commandWords.emplace_back(b, b + 3);
                // A target that is statements holds commands; a caption none.
                const std::string_view target = code.substr(st.TargetBegin, st.TargetEnd - st.TargetBegin);
                if (IsQuestStatementTarget(target))
                    pending.emplace_back(st.TargetBegin, st.TargetEnd);
                continue;
            }
            const std::string_view piece = code.substr(st.Begin, st.End - st.Begin);
            // The first word; a tab ends it too (the player reads tabs as blanks).
            const std::string_view word = piece.substr(0, piece.find_first_of(" \t"));
            if (IsQuestStatementWord(word))
                m_commandWords.emplace_back(b, b + static_cast<int>(word.size()));
            else if (sameWord(word, "%include"))
                m_commandWords.emplace_back(b + 1, b + static_cast<int>(word.size()));
            if (IsQuestWordAt(code, st.Begin, "if"))
                m_conditions.emplace_back(b, static_cast<int>(st.End));
            // The word that ended it: then or else.
            if (st.End < to && code[st.End] != '&')
                m_commandWords.emplace_back(static_cast<int>(st.End), static_cast<int>(st.End + 4));
        }
    }
    std::sort(m_commandWords.begin(), m_commandWords.end());
}

bool TSynZAKSyn::keywordIsStatement(int start, int end)
{
    if (m_linePart || static_cast<std::size_t>(m_length) > kStatementLineLimit)
        return true;
    // A keyword that opens the line as a whole first word is a command
    // without reading further (most lines).
    int first = 0;
    while (first < m_length && (m_line[first] == ' ' || m_line[first] == '\t'))
        ++first;
    if (start == first && (end >= m_length || m_line[end] == ' ' || m_line[end] == '\t' || m_line[end] == ';'
                           || m_line[end] == '\r' || m_line[end] == '\n'))
        return true;
    if (!m_statementsRead)
        readStatements();
    if (std::binary_search(m_commandWords.begin(), m_commandWords.end(), std::make_pair(start, end)))
        return true;
    const std::string_view word(reinterpret_cast<const char*>(m_line) + start, static_cast<size_t>(end - start));
    if (!sameWord(word, "and") && !sameWord(word, "or") && !sameWord(word, "not"))
        return false;
    return std::any_of(m_conditions.begin(), m_conditions.end(),
                       [&](const std::pair<int, int>& c) { return start > c.first && end <= c.second; });
}

void TSynZAKSyn::SetStatementKeywords(bool on)
{
    if (m_statementKeywords == on)
        return;
    m_statementKeywords = on;
    ReadingChanged();
}

int TSynZAKSyn::otherProc(TSynZAKSyn& s, int run)
{
    s.m_tokenKind = TokenOther;
    const unsigned c = s.m_line[run];
    if (c < 0x80)
        return run + 1;
    // Two-byte sequences (Cyrillic among them) are by far the most frequent.
    if ((c & 0xE0) == 0xC0 && run + 1 < s.m_length && (s.m_line[run + 1] & 0xC0) == 0x80)
        return run + 2;
    return run + s.charLength(run);
}

TSynZAKSyn::TSynZAKSyn()
{
    auto add = [this](const char* name, unsigned style, std::optional<TColor> foreground) {
        auto attribute = std::make_unique<TSynHighlighterAttributes>(name);
        attribute->SetStyle(style);
        attribute->SetForeground(foreground);
        return AddAttribute(std::move(attribute));
    };
    CommentAttri = add("Comment", fsItalic, RGBColor(0, 0, 128));
    IdentifierAttri = add("Identifier", fsNone, std::nullopt);
    KeyAttri = add("Reserved Word", fsBold, RGBColor(0, 0, 128));
    SpaceAttri = add("Space", fsNone, std::nullopt);
    StringAttri = add("String", fsBold, RGBColor(0, 128, 0));
    NotifyOnAttributeChange();

    fillKeywordBuckets();
    fillScanners();
    m_attributeOfKind = {CommentAttri, IdentifierAttri, KeyAttri,    nullptr,
                         SpaceAttri,   KeyAttri,        StringAttri, IdentifierAttri};

    // A language file without text 112 keeps the built-in filter rather than
    // leaving the file dialogs without one.
    std::string filter = LangText(112);
    if (!filter.empty())
        QuestFilter = std::move(filter);
    DefaultFilter = QuestFilter;
    m_languageFilter = DefaultFilter;
    m_state = 0;
}

void TSynZAKSyn::ApplyLanguageFilter()
{
    std::string filter = LangText(112);
    if (filter.empty() || DefaultFilter != m_languageFilter)
        return;
    QuestFilter = filter;
    DefaultFilter = filter;
    m_languageFilter = std::move(filter);
}

TSynZAKSyn::~TSynZAKSyn() = default;

TSynHighlighterAttributes* TSynZAKSyn::DefaultAttributes(int index) const
{
    switch (index) {
    case 0: return CommentAttri;
    case 1: return IdentifierAttri;
    case 2: return KeyAttri;
    case 3: return StringAttri;
    case 4: return SpaceAttri;
    default: return nullptr;
    }
}

std::string TSynZAKSyn::IdentifierChars() const { return "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"; }

std::string TSynZAKSyn::SampleSource() const { return {}; }

bool TSynZAKSyn::IsFilterChanged() const { return DefaultFilter != QuestFilter; }

std::string TSynZAKSyn::TokenText() const
{
    return std::string(reinterpret_cast<const char*>(m_line) + m_tokenStart,
                       static_cast<size_t>(m_run - m_tokenStart));
}
