// The quest-language highlighter and its small base classes.
//
// The highlighter splits one line at a time into tokens. It reads the UTF-8 text
// the editor holds: a non-ASCII character (one whole UTF-8 sequence) is one
// token of kind TokenOther. It needs no editor: lines in, tokens out.
#pragma once

#include "core/uColor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TFontStyle : unsigned { fsNone = 0, fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// How one kind of token is drawn. A colour that is not set means "the editor's own".
class TSynHighlighterAttributes {
public:
    explicit TSynHighlighterAttributes(std::string name);

    const std::string& Name() const { return m_name; }
    std::optional<TColor> Foreground() const { return m_foreground; }
    std::optional<TColor> Background() const { return m_background; }
    unsigned Style() const { return m_style; }

    void SetForeground(std::optional<TColor> color);
    void SetBackground(std::optional<TColor> color);
    void SetStyle(unsigned style);

    // Called after every change; the owning highlighter sets it.
    std::function<void()> OnChange;

private:
    void changed();

    std::string m_name;
    std::optional<TColor> m_foreground;
    std::optional<TColor> m_background;
    unsigned m_style = fsNone;
};

// Owns the attributes, tells its listeners (the editors using it) when one
// changes, and declares the per-line scanning protocol.
class TSynCustomHighlighter {
public:
    virtual ~TSynCustomHighlighter();

    int AttrCount() const { return static_cast<int>(m_attributes.size()); }
    TSynHighlighterAttributes* Attribute(int index) const;

    using TListenerId = int;
    TListenerId AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(TListenerId id);
    int ListenerCount() const { return static_cast<int>(m_listeners.size()); }
    // Expires when the highlighter is destroyed, so a listener that may outlive
    // it can tell whether RemoveChangeListener is still needed.
    std::weak_ptr<const void> AliveToken() const { return m_alive; }

    std::string DefaultFilter;

    virtual TSynHighlighterAttributes* DefaultAttributes(int index) const = 0;
    virtual std::string IdentifierChars() const = 0;
    virtual std::string SampleSource() const = 0;
    virtual bool IsFilterChanged() const = 0;
    virtual bool AtLineEnd() const = 0;
    virtual std::uint8_t LineState() const = 0;
    virtual std::string TokenText() const = 0;
    virtual TSynHighlighterAttributes* TokenAttributes() const = 0;
    virtual int TokenKind() const = 0;
    virtual int TokenStart() const = 0;  // byte offset in the line
    virtual int TokenLength() const = 0; // bytes; TokenText() without the copy
    virtual void NextToken() = 0;
    // The line must stay alive and unchanged until the next StartLine.
    virtual void StartLine(std::string_view line, int lineIndex) = 0;
    // The same for the rest of a line from one of its tokens' start on.
    virtual void StartLinePart(std::string_view rest, int lineIndex) { StartLine(rest, lineIndex); }
    virtual void SetLineState(std::uint8_t state) = 0;
    virtual void ResetLineState() = 0;
    // The tokens of a line of `length` bytes depend on the whole line (not
    // only on the text from a token's start): it is always read from its start.
    virtual bool ReadsWholeLine(std::size_t length) const { (void)length; return false; }
    // Counts the changes of how lines are read (not of how tokens are drawn):
    // after one, every line must be coloured again.
    unsigned ReadingRevision() const { return m_readingRevision; }

protected:
    // Takes ownership and registers the attribute in order.
    TSynHighlighterAttributes* AddAttribute(std::unique_ptr<TSynHighlighterAttributes> attribute);
    // From now on every attribute change notifies the listeners.
    void NotifyOnAttributeChange();
    void NotifyListeners();
    // Lines read differently from now on: the listeners are told.
    void ReadingChanged();

private:
    std::vector<std::unique_ptr<TSynHighlighterAttributes>> m_attributes;
    std::vector<std::pair<TListenerId, std::function<void()>>> m_listeners;
    TListenerId m_nextId = 1;
    bool m_notifyOnChange = false;
    unsigned m_readingRevision = 0;
    std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
};

enum TtkTokenKind : std::uint8_t {
    TokenComment = 0,
    TokenIdentifier = 1,
    TokenKeyword = 2,
    TokenLineEnd = 3,
    TokenSpace = 4,
    TokenLocation = 5,
    TokenString = 6,
    TokenOther = 7,
};

// Program-wide character tables, shared by every highlighter: identifier
// characters (A..Z, a..z, _; digits are not) and each one's letter value (A and a
// are 1 ... Z and z are 26, _ is 31, every other byte 0).
extern const std::array<bool, 256> IsIdentChar;
extern const std::array<std::uint8_t, 256> CharValue;

// The quest file filter, "ZAK files (*.qst)|*.qst" until a highlighter is made;
// each new highlighter replaces it with language text 112.
extern std::string QuestFilter;

// The scanning protocol's per-token calls are defined here so that a caller
// holding a TSynZAKSyn (the class is final) gets them inlined; callers through
// TSynCustomHighlighter pay one virtual call each.
class TSynZAKSyn final : public TSynCustomHighlighter {
public:
    TSynZAKSyn();
    ~TSynZAKSyn() override;

    static std::string LanguageName() { return "ZAKL"; }

    TSynHighlighterAttributes* CommentAttri;
    TSynHighlighterAttributes* IdentifierAttri;
    TSynHighlighterAttributes* KeyAttri;
    TSynHighlighterAttributes* SpaceAttri;
    TSynHighlighterAttributes* StringAttri;

    TSynHighlighterAttributes* DefaultAttributes(int index) const override;
    std::string IdentifierChars() const override;
    std::string SampleSource() const override;
    bool IsFilterChanged() const override;
    // After a language switch: a DefaultFilter that is still the one taken
    // from the language becomes language text 112 of the new one.
    void ApplyLanguageFilter();
    // Off (the default): every keyword is coloured wherever it stands. On: a
    // keyword is coloured only where the quest's statement reading finds a
    // command (a statement's first word, "then" and "else" between
    // statements, "and", "or" and "not" in a condition, "include" after "%");
    // elsewhere (printed text, button captions) it is an identifier. A line
    // longer than kStatementLineLimit (made by a program, not typed) keeps
    // the token rules, so that a key typed on it costs no pass over it.
    static constexpr std::size_t kStatementLineLimit = 64 * 1024;
    void SetStatementKeywords(bool on);
    bool StatementKeywords() const { return m_statementKeywords; }
    bool ReadsWholeLine(std::size_t length) const override
    {
        return m_statementKeywords && length <= kStatementLineLimit;
    }
    bool AtLineEnd() const override { return m_tokenKind == TokenLineEnd; }
    std::uint8_t LineState() const override { return m_state; }
    std::string TokenText() const override;
    TSynHighlighterAttributes* TokenAttributes() const override { return m_attributeOfKind[m_tokenKind & 7]; }
    int TokenKind() const override { return m_tokenKind; }
    int TokenStart() const override { return m_tokenStart; }
    int TokenLength() const override { return m_run - m_tokenStart; }
    void NextToken() override
    {
        m_tokenStart = m_run;
        if (m_run < m_length) {
            m_state = 0;
            m_run = CharScanners[m_line[m_run]](*this, m_run);
        } else {
            // The line end keeps the state of the line's last token, so a line
            // that ends inside an unclosed string reports state 3.
            m_run = CharScanners[0](*this, m_run);
        }
    }
    void StartLine(std::string_view line, int lineIndex) override
    {
        m_line = reinterpret_cast<const unsigned char*>(line.data());
        m_length = static_cast<int>(line.size());
        m_lineIndex = lineIndex;
        m_run = 0;
        m_statementsRead = false;
        m_linePart = false;
        NextToken();
    }
    void StartLinePart(std::string_view rest, int lineIndex) override
    {
        StartLine(rest, lineIndex);
        // Only a line too long to read whole is read from a token on: it keeps the token rules.
        m_linePart = true;
    }
    void SetLineState(std::uint8_t state) override { m_state = state; }
    void ResetLineState() override { m_state = 0; }

private:
    std::string m_languageFilter; // the filter last taken from the language

    // Scans the token that starts at the given position; returns its end.
    using TScanner = int (*)(TSynZAKSyn&, int);
    static constexpr std::size_t kBucketCount = 162;

    // The keywords one bucket tests, in order; an empty bucket holds none and so
    // answers that the run is no keyword. Each keyword is kept as its length and
    // its bytes packed into one number, so that a test is two comparisons.
    struct TKeywordBucket {
        std::array<std::uint64_t, 2> packed{};
        std::array<int, 2> length{};
        std::size_t count = 0;
    };

    // The byte at p; the end of the line (and anything beyond it) reads as 0.
    unsigned byteAt(int p) const { return p < m_length ? m_line[p] : 0u; }
    bool atLineBreakOrEnd(int p) const;
    int charLength(int p) const;
    std::size_t keywordHash(int p);
    std::uint64_t packedAt(int start, int n) const;
    bool bucketHolds(std::size_t bucket, std::uint64_t packed, int length) const;
    void fillKeywordBuckets();
    void fillScanners();

    static int lineEndProc(TSynZAKSyn& s, int run);
    static int spaceProc(TSynZAKSyn& s, int run);
    static int lineFeedProc(TSynZAKSyn& s, int run);
    static int carriageReturnProc(TSynZAKSyn& s, int run);
    static int commentProc(TSynZAKSyn& s, int run);
    static int stringProc(TSynZAKSyn& s, int run);
    static int locationProc(TSynZAKSyn& s, int run);
    static int identProc(TSynZAKSyn& s, int run);
    static int otherProc(TSynZAKSyn& s, int run);
    // Whether the keyword [start, end) of the line stands where a command does.
    bool keywordIsStatement(int start, int end);
    void readStatements();

    const unsigned char* m_line = nullptr;
    int m_length = 0;
    int m_lineIndex = 0; // stored, not used
    int m_run = 0;
    int m_tokenStart = 0;
    std::uint8_t m_tokenKind = TokenLineEnd;
    int m_runLength = 0;
    std::uint8_t m_state = 0;
    std::array<TKeywordBucket, kBucketCount> KeywordBuckets{};
    std::array<TScanner, 256> CharScanners{};
    std::array<TSynHighlighterAttributes*, 8> m_attributeOfKind{};
    bool m_statementKeywords = false;
    // The line's command places, read once per line at its first keyword
    // that does not open the line.
    bool m_statementsRead = false;
    bool m_linePart = false;
    std::vector<std::pair<int, int>> m_commandWords; // [begin, end) where a keyword is a command
    std::vector<std::pair<int, int>> m_conditions;   // [begin, end) of if-conditions
};
