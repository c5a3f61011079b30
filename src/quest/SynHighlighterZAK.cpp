#include "quest/SynHighlighterZAK.h"

#include "core/untLang.h"

#include <array>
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

constexpr size_t kBucketCount = 162;
constexpr size_t kMaxBucketWords = 2;

} // namespace

// Filled at compile time, so they are ready before any highlighter exists.
const std::array<bool, 256> IsIdentChar = makeIdentTable();
const std::array<std::uint8_t, 256> CharValue = makeValueTable();

std::string QuestFilter = "ZAK files (*.qst)|*.qst";

// ---------------------------------------------------------------------------
// The scanner

struct TSynZAKSyn::Impl {
    using TScanner = void (*)(Impl&);

    // The keywords one bucket tests, in order; an empty bucket holds none and so
    // answers that the run is no keyword.
    struct TKeywordBucket {
        std::array<std::string_view, kMaxBucketWords> words{};
        size_t count = 0;
    };

    const unsigned char* line = nullptr;
    int length = 0;
    int lineIndex = 0;
    int run = 0;
    int tokenStart = 0;
    std::uint8_t tokenKind = TokenLineEnd;
    int runLength = 0;
    std::uint8_t state = 0;
    std::array<TKeywordBucket, kBucketCount> KeywordBuckets{};
    std::array<TScanner, 256> CharScanners{};
    std::array<TSynHighlighterAttributes*, 8> attributeOfKind{};

    // The byte at p; the end of the line (and anything beyond it) reads as 0.
    unsigned at(int p) const { return p < length ? line[p] : 0u; }

    bool atLineBreakOrEnd(int p) const
    {
        if (p >= length)
            return true;
        const unsigned c = line[p];
        return c == '\r' || c == '\n';
    }

    // Bytes of the character at p: one, or a UTF-8 lead byte with the
    // continuation bytes that follow it (as many as it announces).
    int charLength(int p) const
    {
        int trail = kUtf8Trail[line[p]];
        int n = 1;
        while (trail-- > 0 && p + n < length && (line[p + n] & 0xC0) == 0x80)
            ++n;
        return n;
    }

    void fillKeywordBuckets()
    {
        for (auto& bucket : KeywordBuckets)
            bucket = TKeywordBucket{};
        static constexpr std::string_view keywords[] = {
            "if",    "p",    "and",     "end",     "or",    "cls",   "btn",    "clsb",
            "else",  "pln",  "inv+",    "inv-",    "clsl",  "then",  "save",   "not",
            "proc",  "play", "goto",    "pause",   "music", "quit",  "include", "input",
            "instr", "anykey", "perkill", "invkill",
        };
        for (std::string_view word : keywords) {
            size_t sum = 0;
            for (char c : word)
                sum += CharValue[static_cast<unsigned char>(c)];
            TKeywordBucket& bucket = KeywordBuckets[sum];
            bucket.words[bucket.count++] = word;
        }
    }

    void fillScanners()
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
            else if (IsIdentChar[b])
                scanner = &identProc;
            CharScanners[static_cast<size_t>(b)] = scanner;
        }
    }

    void next()
    {
        tokenStart = run;
        // The line end keeps the state of the line's last token, so a line that
        // ends inside an unclosed string reports state 3.
        if (run < length)
            state = 0;
        CharScanners[at(run)](*this);
    }

    // Sums CharValue over the identifier run at the token start; sets runLength.
    size_t keywordHash()
    {
        const unsigned char* p = line + run;
        const unsigned char* const end = line + length;
        size_t sum = 0;
        while (p < end && IsIdentChar[*p]) {
            sum += CharValue[*p];
            ++p;
        }
        runLength = static_cast<int>(p - (line + run));
        return sum;
    }

    // Letters compare by CharValue (any case), signs as themselves.
    bool bucketHolds(size_t bucketIndex, int start, int n) const
    {
        const TKeywordBucket& bucket = KeywordBuckets[bucketIndex];
        for (size_t w = 0; w < bucket.count; ++w) {
            const std::string_view word = bucket.words[w];
            if (static_cast<int>(word.size()) != n)
                continue;
            bool same = true;
            for (int i = 0; i < n && same; ++i) {
                const unsigned k = static_cast<unsigned char>(word[static_cast<size_t>(i)]);
                const unsigned c = line[start + i];
                same = IsIdentChar[k] ? CharValue[k] == CharValue[c] : k == c;
            }
            if (same)
                return true;
        }
        return false;
    }

    static void lineEndProc(Impl& s)
    {
        if (s.run < s.length) {
            // A NUL byte inside the line is an ordinary character, so the tokens
            // still cover the whole line.
            s.tokenKind = TokenOther;
            ++s.run;
            return;
        }
        s.tokenKind = TokenLineEnd;
    }

    static void spaceProc(Impl& s)
    {
        s.tokenKind = TokenSpace;
        ++s.run;
        while (s.run < s.length && s.line[s.run] >= 1 && s.line[s.run] <= 32)
            ++s.run;
    }

    static void lineFeedProc(Impl& s)
    {
        s.tokenKind = TokenSpace;
        ++s.run;
    }

    static void carriageReturnProc(Impl& s)
    {
        s.tokenKind = TokenSpace;
        ++s.run;
        if (s.at(s.run) == '\n')
            ++s.run;
    }

    static void commentProc(Impl& s)
    {
        s.tokenKind = TokenComment;
        int p = s.run + 1;
        while (!s.atLineBreakOrEnd(p))
            ++p;
        s.run = p;
    }

    static void stringProc(Impl& s)
    {
        s.tokenKind = TokenString;
        s.state = 3;
        int p = s.run + 1;
        while (!s.atLineBreakOrEnd(p)) {
            if (s.line[p++] == '$') {
                s.state = 0;
                break;
            }
        }
        s.run = p;
    }

    static void locationProc(Impl& s)
    {
        s.tokenKind = TokenLocation;
        int p = s.run;
        for (;;) {
            if (s.line[p] == ':') {
                // The character after next: for a non-ASCII character after the
                // colon that is past its whole UTF-8 sequence.
                const int next = p + 1;
                const int afterNext = next < s.length ? next + s.charLength(next) : next + 1;
                if (s.at(next) == ' ' || s.at(afterNext) == '/') {
                    s.run = p + 1;
                    return;
                }
            }
            ++p;
            if (s.atLineBreakOrEnd(p)) {
                s.run = p;
                return;
            }
        }
    }

    static void identProc(Impl& s)
    {
        const size_t sum = s.keywordHash();
        const int n = s.runLength;
        const unsigned sign = s.at(s.run + n);
        if ((sign == '+' || sign == '-') && sum < kBucketCount && s.bucketHolds(sum, s.run, n + 1)) {
            s.tokenKind = TokenKeyword;
            s.run += n + 1;
            return;
        }
        if (sum < kBucketCount && s.bucketHolds(sum, s.run, n))
            s.tokenKind = TokenKeyword;
        else
            s.tokenKind = TokenIdentifier;
        s.run += n;
    }

    static void otherProc(Impl& s)
    {
        s.tokenKind = TokenOther;
        s.run += s.charLength(s.run);
    }
};

TSynZAKSyn::TSynZAKSyn() : d(std::make_unique<Impl>())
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

    d->fillKeywordBuckets();
    d->fillScanners();
    d->attributeOfKind = {CommentAttri, IdentifierAttri, KeyAttri, nullptr,
                          SpaceAttri,   KeyAttri,        StringAttri, IdentifierAttri};

    // A language file without text 112 keeps the built-in filter rather than
    // leaving the file dialogs without one.
    std::string filter = LangText(112);
    if (!filter.empty())
        QuestFilter = std::move(filter);
    DefaultFilter = QuestFilter;
    d->state = 0;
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

bool TSynZAKSyn::AtLineEnd() const { return d->tokenKind == TokenLineEnd; }

std::uint8_t TSynZAKSyn::LineState() const { return d->state; }

std::string TSynZAKSyn::TokenText() const
{
    return std::string(reinterpret_cast<const char*>(d->line) + d->tokenStart,
                       static_cast<size_t>(d->run - d->tokenStart));
}

TSynHighlighterAttributes* TSynZAKSyn::TokenAttributes() const
{
    return d->tokenKind < d->attributeOfKind.size() ? d->attributeOfKind[d->tokenKind] : nullptr;
}

int TSynZAKSyn::TokenKind() const { return d->tokenKind; }

int TSynZAKSyn::TokenStart() const { return d->tokenStart; }

int TSynZAKSyn::TokenLength() const { return d->run - d->tokenStart; }

void TSynZAKSyn::NextToken() { d->next(); }

void TSynZAKSyn::StartLine(std::string_view line, int lineIndex)
{
    d->line = reinterpret_cast<const unsigned char*>(line.data());
    d->length = static_cast<int>(line.size());
    d->lineIndex = lineIndex;
    d->run = 0;
    d->next();
}

void TSynZAKSyn::SetLineState(std::uint8_t state) { d->state = state; }

void TSynZAKSyn::ResetLineState() { d->state = 0; }
