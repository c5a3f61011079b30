/*
 * Loads quest files into one pooled string of lines, finds the location heads (lines starting with
 * ':'), and runs statements until play must wait for the player, the debugger or an error. Each
 * line is compiled into instructions the first time it is needed. A statement without '#' is
 * parsed once and cached; one with '#' is substituted and parsed every time it runs. TImpl holds
 * the loaded text and the running machinery, and it changes the play state of its owning TPlayer
 * through m_p. Each public call that moves the play on ends in run(). Text made while playing
 * becomes extra made lines appended after the end line.
 */
#include "player/uPlayer.h"

#include "core/uCodePage.h"
#include "player/uPlayExpr.h"
#include "quest/uStatements.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <unordered_set>

namespace {

// Trims spaces and tabs. The pool holds no tabs because loadFile turns them into spaces, but
// variable values and other text passed in may still hold them.
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}
std::string_view trimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    return s.substr(b);
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). Columns are counted this way
// throughout, so "é" (two bytes) adds one column.
int utf8Chars(std::string_view s)
{
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Encodes one code point as 1 to 4 UTF-8 bytes; for example U+00E9 gives 0xC3 0xA9. Its only
// caller, substitute, has already refused zero, surrogates and codes above 0x10FFFF.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Characters a fixed form (##N$) produced must not act as links or markup in
// printed text; until the text is shown they stand in the private-use area.
constexpr char32_t kProtectBase = 0xE000;
// These five characters can be protected. Each one is stored as kProtectBase plus its ASCII code,
// so '[' (0x5B) is kept as U+E05B.
bool protectable(char32_t c) { return c == '[' || c == ']' || c == '|' || c == '<' || c == '>'; }

// Maps protected characters back. Every code from U+E000 to U+E07F is encoded as byte 0xEE
// followed by 0x80 or 0x81, which the first test checks before decoding. Other bytes, including
// other private-use characters, are copied as they are.
std::string unprotect(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0xEE && i + 2 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xFE) == 0x80) {
            const char32_t c = QuestCodePointAt(s, i);
            if (c >= kProtectBase && c < kProtectBase + 0x80 && protectable(c - kProtectBase)) {
                out += static_cast<char>(c - kProtectBase);
                // Skips the two continuation bytes; the loop's ++i then moves past the lead byte.
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// This is only a quick test: any 0xEE lead byte makes it true, protected or not, and unprotect
// then decides for each character.
bool hasProtected(std::string_view s) { return s.find('\xEE') != std::string_view::npos; }

// The sixteen colours as 0xRRGGBB, indexed by the value of style_dos_textcolor taken modulo 16.
constexpr int kDosColors[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Statement kinds. None means no command word has matched yet. Unknown is text that is neither a
// command nor an assignment. If is a statement whose text, after substitution, begins with the
// word if.
enum class SOp : std::uint8_t {
    None, Print, PrintLn, Cls, Clst, Clsb, Clsl, Goto, Proc, End, ForgetProcs, InvAdd, InvSub, InvKill,
    PerKill, Instr, Input, Anykey, Pause, Quit, Save, Music, Play, Image, Tokens, Btn, Assign, Unknown, If
};

struct TCommandWord {
    std::string_view Word;
    SOp Op;
};
// Command words, compared with the folded first word; varkill is a second name for perkill.
// parseStmt also accepts inv+ and inv- as a prefix of a longer first word.
constexpr TCommandWord kCommands[] = {
    {"p", SOp::Print}, {"print", SOp::Print}, {"pln", SOp::PrintLn}, {"println", SOp::PrintLn},
    {"cls", SOp::Cls}, {"clst", SOp::Clst}, {"clsb", SOp::Clsb}, {"clsl", SOp::Clsl},
    {"goto", SOp::Goto}, {"proc", SOp::Proc}, {"end", SOp::End}, {"forget_procs", SOp::ForgetProcs},
    {"inv+", SOp::InvAdd}, {"inv-", SOp::InvSub}, {"invkill", SOp::InvKill}, {"perkill", SOp::PerKill},
    {"varkill", SOp::PerKill}, {"instr", SOp::Instr}, {"input", SOp::Input}, {"anykey", SOp::Anykey},
    {"pause", SOp::Pause}, {"quit", SOp::Quit}, {"save", SOp::Save}, {"music", SOp::Music},
    {"play", SOp::Play}, {"image", SOp::Image}, {"tokens", SOp::Tokens}, {"btn", SOp::Btn},
};

// One statement, read.
struct TStmt {
    SOp Op = SOp::None;
    std::string Arg;  // the text after the command word (verbatim for printing)
    std::string Name; // the target, variable or item as written, trimmed
    std::string Key;  // the same, folded
    // For goto and proc, the head index found when the statement was parsed, or -1 if none was
    // found then.
    int Location = -1;
    TExpr Expr;       // assignment value, item count, pause time, tokens text
    std::string Text; // instr: the text; btn: the caption
};

// Instruction kinds of a compiled line. Btn keeps the target and caption as spans of the line. If
// jumps past its then-branch when false. Jump hops from the end of a then-branch over its
// else-branch. BadIf is an if without then.
enum class IKind : std::uint8_t { Stmt, Btn, If, Jump, BadIf };

struct TInstr {
    IKind Kind = IKind::Stmt;
    bool Hash = false; // the text holds "#": read again each time it runs
    // Set the first time run() executes the instruction; StatementsNeverRun and LinesNeverRun read
    // it.
    bool Ran = false;
    std::uint32_t B = 0, E = 0;   // statement text; If: condition; Btn: target
    std::uint32_t CB = 0, CE = 0; // Btn: caption
    // For If, the instruction index to go to when the condition is false; for Jump, the index just
    // past the else-branch.
    std::uint32_t Jump = 0;
    // Source position where the instruction starts, used for warnings, breakpoints and stop
    // positions.
    TPlaySource Pos;
    std::unique_ptr<TStmt> Parsed; // read once when the text has no "#"
    // For an If without '#': its condition, parsed on the first run and then reused.
    std::unique_ptr<TExpr> Cond;
};

// The instructions of one line, built on demand by compiled().
struct TCompiled {
    std::vector<TInstr> Instrs;
};

// Marks where, inside a kept line, text from a new source position begins: the line's start, the
// text after a block comment, or a joined continuation.
struct TRawPiece {
    std::uint32_t Offset; // in the line's text
    std::int32_t File, Line, Column;
};

// A line of the quest text after loading (or one made while playing). It is
// kept small: a large quest has hundreds of thousands of them.
struct TLineInfo {
    std::uint32_t Offset = 0; // in the pool; a made line: its index in m_madeTexts
    std::uint32_t Length = 0;
    std::int32_t SrcLine = 0; // where the text begins in its file
    std::int32_t SrcColumn = 1;
    std::uint32_t Extra = kNoExtra; // further pieces (after a comment or a joined line): m_extras
    std::int32_t Head = -1;     // a head line: its index in m_heads
    std::int32_t Compiled = -1; // index into m_compiled
    std::uint16_t File = 0;
    std::uint8_t Kind = 0; // 0 quest text, 1 the end of the text, 2 made while playing
    static constexpr std::uint32_t kNoExtra = 0xFFFFFFFFu;
};

// A line's pieces after its first one: Count entries starting at Begin in m_pieces.
struct TExtraPieces {
    std::uint32_t Begin = 0, Count = 0; // in m_pieces
};

// A location head, that is, a text line whose first character is ':'.
struct THead {
    std::uint32_t Line = 0;
    bool First = false; // not a duplicate
};

// What one instruction asks of run(). Next moves to the following instruction. Jumped means Pos
// has already been set. Stop returns from run().
enum class Flow { Next, Jumped, Stop };

class StopException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// Holds the loaded quest and runs it. It also answers the expression evaluator's questions
// (variables, item counts, random draws, clock, division by zero) from the owning TPlayer's state.
class TPlayer::TImpl final : public TExprContext {
public:
    // Limit on printed pieces kept in the state's Text; past it, print adds nothing more.
    static constexpr size_t kMaxPieces = 200000;

    explicit TImpl(TPlayer& p) : m_p(p) {}

    TPlayer& m_p;
    TPlayOptions m_options;
    std::string m_pool;
    std::vector<TRawPiece> m_pieces;
    std::vector<TLineInfo> m_lines;
    std::uint32_t m_textLines = 0; // lines of the quest text; then the end line
    // Compiled lines, indexed by TLineInfo::Compiled. A deque keeps references to earlier entries
    // valid while new lines are compiled.
    std::deque<TCompiled> m_compiled;
    // Texts of made lines, indexed by the made line's TLineInfo::Offset.
    std::deque<std::string> m_madeTexts;
    std::vector<TPlaySource> m_madeBase; // where each made line comes from
    std::vector<TExtraPieces> m_extras;
    // Maps a made line's key (its text, a NUL, then its source position) to the line's index, so
    // each text from each place is compiled only once.
    std::unordered_map<std::string, std::uint32_t> m_madeLines;
    std::vector<THead> m_heads;
    std::vector<std::pair<std::size_t, int>> m_headIndex; // (hash of the folded name, first head), sorted
    mutable std::vector<std::string> m_headKeys;           // folded names, filled when asked
    std::vector<int> m_useHeads;    // heads named use_..., first ones only
    // Whether play has reached each head, indexed by head; Locations reports it.
    std::vector<bool> m_reached;    // by head
    // Instructions run by the current run() call, checked against MaxSteps.
    long long m_steps = 0;
    // The instruction run() last started, used as the position of warnings raised while it runs.
    const TInstr* m_current = nullptr;
    // Debugging: breakpoint lines, the step under way, the line last run.
    std::unordered_set<std::uint64_t> m_breakLines;
    TPlayStep m_step = TPlayStep::None;
    // The value of depth() when the current step began.
    int m_stepDepth = 0;
    // Set by Resume so that the next run() executes the statement it stopped before, instead of
    // breaking on it again.
    bool m_resuming = false;
    // Key of the source line last run. A breakpoint line does not stop again while play stays on
    // it, so several statements on one line stop only before the first.
    std::uint64_t m_lastLine = kNoLine;
    static constexpr std::uint64_t kNoLine = ~std::uint64_t{0};

    // Packs the file into the high 32 bits and the line into the low 32. A file of -1 becomes
    // 0xFFFFFFFF in the high half. LinesNeverRun unpacks the key again.
    static std::uint64_t lineKey(const TPlaySource& pos)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.File)) << 32) | static_cast<std::uint32_t>(pos.Line);
    }
    // Counts call and location-entry frames. Inline frames, which come from if statements made
    // while playing, do not deepen a step.
    int depth() const
    {
        int n = 0;
        for (const TPlayFrame& f : m_p.m_state.Frames)
            if (f.FrameKind != TPlayFrame::Inline)
                ++n;
        return n;
    }
    // Before a statement: whether the play stops here for the debugger.
    bool breaksBefore(const TInstr& in, std::uint64_t key) const
    {
        // Into stops before any statement. Over stops once depth() is back at or above the
        // starting level, so a proc entered meanwhile runs through. Out stops only once depth() is
        // shallower than at the start.
        switch (m_step) {
        case TPlayStep::Into: return true;
        case TPlayStep::Over:
            if (depth() <= m_stepDepth)
                return true;
            break;
        case TPlayStep::Out:
            if (depth() < m_stepDepth)
                return true;
            break;
        case TPlayStep::None: break;
        }
        // Without a step that stops, a breakpoint applies only to positions with a real file, and
        // not while play is still on the line just run.
        return in.Pos.File >= 0 && key != m_lastLine && m_breakLines.count(key) > 0;
    }

    TPlayState& st() { return m_p.m_state; }

    std::string_view lineText(std::uint32_t line) const
    {
        // A made line's text is in m_madeTexts, the end line has no text, and a quest line is a
        // slice of m_pool.
        const TLineInfo& l = m_lines[line];
        if (l.Kind == 2)
            return m_madeTexts[l.Offset];
        if (l.Kind == 1)
            return {};
        return std::string_view(m_pool).substr(l.Offset, l.Length);
    }
    std::string_view headName(int h) const
    {
        // The head's name: everything after the leading ':', trimmed.
        return trim(lineText(m_heads[static_cast<size_t>(h)].Line).substr(1));
    }
    const std::string& headKey(int h) const
    {
        // The folded name is computed on first use and cached in the mutable m_headKeys, so const
        // callers can fill it.
        std::string& k = m_headKeys[static_cast<size_t>(h)];
        if (k.empty())
            k = FoldLetterCase(headName(h));
        return k;
    }
    TPlaySource headPos(int h) const { return positionAt(m_heads[static_cast<size_t>(h)].Line, 0); }

    // ---- Loading ----

    void loadFile(const std::string& text, int file, std::vector<std::pair<std::string, TPlaySource>>& includes)
    {
        // Reads one file into the pool as lines. Block comments are cut out, and the text after
        // them stays on the current line. Tabs become spaces, and every line end hands the
        // collected text to finishLine. Source positions are kept as pieces so that any byte can
        // be traced back to its file, line and column.
        const std::uint32_t firstLine = static_cast<std::uint32_t>(m_lines.size());
        // Grown once: a doubling buffer would keep up to twice the text.
        m_pool.reserve(m_pool.size() + text.size());
        // Reserves one entry per line end, plus the last line and one to spare; lines dropped
        // later only leave capacity unused.
        m_lines.reserve(m_lines.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 2);
        std::vector<TRawPiece> cur;
        std::uint32_t lineStart = static_cast<std::uint32_t>(m_pool.size());
        int line = 0, col = 1;
        // Every line starts with a piece at offset 0 that records its first character's position.
        cur.push_back({0, file, line, col});
        bool comments = true;
        const size_t n = text.size();
        auto finish = [&] {
            finishLine(lineStart, cur, file, firstLine);
            lineStart = static_cast<std::uint32_t>(m_pool.size());
            cur.clear();
        };
        size_t i = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '/' && comments && i + 1 < n && text[i + 1] == '*') {
                const size_t close = text.find("*/", i + 2);
                if (close == std::string::npos) {
                    comments = false;
                } else {
                    for (size_t k = i; k < close + 2; ++k) {
                        const char d = text[k];
                        if (d == '\r' || d == '\n') {
                            // \r\n inside the comment counts as a single line end.
                            if (d == '\r' && k + 1 < close + 2 && text[k + 1] == '\n')
                                ++k;
                            ++line;
                            col = 1;
                        } else if ((static_cast<unsigned char>(d) & 0xC0) != 0x80) {
                            ++col;
                        }
                    }
                    i = close + 2;
                    cur.push_back({static_cast<std::uint32_t>(m_pool.size() - lineStart), file, line, col});
                    continue;
                }
            }
            // \r, \n and \r\n each end a line.
            if (c == '\r' || c == '\n') {
                finish();
                if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                    ++i;
                ++i;
                ++line;
                col = 1;
                cur.push_back({0, file, line, col});
                continue;
            }
            m_pool += c == '\t' ? ' ' : c;
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++col;
            ++i;
        }
        finish();

        // Include lines leave the text; their files come after the others.
        std::uint32_t out = firstLine;
        // Include lines (those starting with '%' that ParseQuestInclude accepts) are dropped by
        // compacting m_lines in place. The include's position is taken while its info still sits
        // at m_lines[out], which the next kept line then overwrites. Included files are loaded
        // after the files already queued.
        for (std::uint32_t k = firstLine; k < m_lines.size(); ++k) {
            TLineInfo& l = m_lines[k];
            const std::string_view t = std::string_view(m_pool).substr(l.Offset, l.Length);
            if (t.starts_with('%')) {
                const TQuestIncludeLine inc = ParseQuestInclude(t);
                if (inc.Present) {
                    m_lines[out] = l; // for its position; the line itself leaves the text
                    includes.push_back({inc.Path, positionAt(out, static_cast<std::uint32_t>(inc.Byte))});
                    continue;
                }
            }
            m_lines[out++] = l;
        }
        m_lines.resize(out);
    }

    // Finishes the line whose text begins at lineStart in m_pool. It cuts the leading spaces and
    // everything from the first ';' on, and drops the line if nothing is left. Otherwise it either
    // joins the text to the previous line or records it as a new TLineInfo. Its pieces are moved
    // to match the kept text.
    void finishLine(std::uint32_t lineStart, std::vector<TRawPiece>& pieces, int file, std::uint32_t firstLine)
    {
        std::string_view s(m_pool.data() + lineStart, m_pool.size() - lineStart);
        size_t lead = 0;
        while (lead < s.size() && s[lead] == ' ')
            ++lead;
        size_t len = s.find(';');
        if (len == std::string_view::npos)
            len = s.size();
        // A blank line, or one holding only a ';' comment, leaves neither text nor a line entry,
        // although the pieces have already counted its source line.
        if (len <= lead) {
            m_pool.resize(lineStart);
            return;
        }
        // Shift the pieces to the kept text.
        std::vector<TRawPiece> kept;
        // A piece inside the cut leading spaces moves to offset 0 and its column moves right by
        // the characters cut; for "   x" the first piece goes from column 1 to column 4. A piece
        // is skipped when the next piece also begins at or before the kept text.
        for (size_t k = 0; k < pieces.size(); ++k) {
            TRawPiece p = pieces[k];
            if (p.Offset < lead) {
                const std::uint32_t next = k + 1 < pieces.size() ? pieces[k + 1].Offset : static_cast<std::uint32_t>(len);
                if (next <= lead && k + 1 < pieces.size())
                    continue;
                p.Column += utf8Chars(s.substr(p.Offset, lead - p.Offset));
                p.Offset = 0;
            } else {
                p.Offset -= static_cast<std::uint32_t>(lead);
            }
            // Pieces starting at or after the ';' cut are dropped, but the first kept piece always
            // stays so that the line has a start position.
            if (p.Offset < len - lead || kept.empty())
                kept.push_back(p);
        }
        m_pool.erase(lineStart, lead);
        m_pool.resize(lineStart + (len - lead));
        const std::string_view t(m_pool.data() + lineStart, len - lead);

        // A line starting with a single '_' continues the previous line of the same file, while
        // "__" starts an ordinary line. A '_' on a file's first kept line also starts an ordinary
        // line, because lines of another file are never joined.
        const bool continuation = t[0] == '_' && !(t.size() > 1 && t[1] == '_');
        if (continuation && m_lines.size() > firstLine) {
            TLineInfo& prev = m_lines.back();
            // Dropped lines leave nothing in the pool, so the previous kept line ends exactly at
            // lineStart. Removing the '_' makes the joined text contiguous, and prev.Length only
            // has to grow.
            m_pool.erase(lineStart, 1);
            if (prev.Extra == TLineInfo::kNoExtra) {
                prev.Extra = static_cast<std::uint32_t>(m_extras.size());
                m_extras.push_back({static_cast<std::uint32_t>(m_pieces.size()), 0});
            }
            // Each piece is moved past the removed '_' and then shifted by the previous line's
            // length. A piece at 0 keeps pointing at the character after '_', one column further.
            // With prev.Length 10, a piece at offset 0 and column 1 becomes offset 10, column 2.
            for (TRawPiece p : kept) {
                if (p.Offset == 0)
                    ++p.Column;
                else
                    --p.Offset;
                p.Offset += prev.Length;
                m_pieces.push_back(p);
                ++m_extras[prev.Extra].Count;
            }
            prev.Length += static_cast<std::uint32_t>(t.size() - 1);
            return;
        }
        TLineInfo l;
        l.Offset = lineStart;
        l.Length = static_cast<std::uint32_t>(t.size());
        l.File = static_cast<std::uint16_t>(file);
        // The first kept piece gives the line's own start; any others go to m_pieces as the line's
        // extra pieces.
        l.SrcLine = kept[0].Line;
        l.SrcColumn = kept[0].Column;
        if (kept.size() > 1) {
            l.Extra = static_cast<std::uint32_t>(m_extras.size());
            m_extras.push_back({static_cast<std::uint32_t>(m_pieces.size()), static_cast<std::uint32_t>(kept.size() - 1)});
            m_pieces.insert(m_pieces.end(), kept.begin() + 1, kept.end());
        }
        m_lines.push_back(l);
    }

    // The pieces of a line were stored in order, but a continuation appended
    // its pieces later: pieces of one line are contiguous only when no other
    // line came between, which holds since a continuation joins the last line.

    void finishLoad()
    {
        // Runs once after all files are read. It appends the end line and releases spare capacity.
        // It then lists every head and marks, for each folded name, the first head in text order
        // as that name's location.
        m_textLines = static_cast<std::uint32_t>(m_lines.size());
        TLineInfo endLine;
        endLine.Kind = 1;
        m_lines.push_back(endLine);
        m_lines.shrink_to_fit();
        m_pieces.shrink_to_fit();
        m_extras.shrink_to_fit();
        m_pool.shrink_to_fit();
        for (std::uint32_t k = 0; k < m_textLines; ++k) {
            const std::string_view t = lineText(k);
            // A head is any text line whose first character is ':'; leading spaces were already
            // trimmed when the file was read.
            if (t.empty() || t[0] != ':')
                continue;
            m_lines[k].Head = static_cast<int>(m_heads.size());
            m_heads.push_back({k, false});
        }
        m_heads.shrink_to_fit();
        m_headKeys.resize(m_heads.size());
        // The first head of each name is the location.
        std::vector<std::pair<std::size_t, int>> all;
        all.reserve(m_heads.size());
        for (size_t h = 0; h < m_heads.size(); ++h)
            all.push_back({std::hash<std::string_view>()(FoldLetterCase(headName(static_cast<int>(h)))), static_cast<int>(h)});
        std::sort(all.begin(), all.end());
        // Heads are grouped by hash, and each group is sorted by head index. A head is First
        // unless an earlier First head in its group has the same folded name, so different names
        // that share a hash each keep their own first head.
        for (size_t i = 0; i < all.size();) {
            size_t j = i;
            while (j < all.size() && all[j].first == all[i].first)
                ++j;
            for (size_t k = i; k < j; ++k) {
                const std::string key = FoldLetterCase(headName(all[k].second));
                bool seen = false;
                for (size_t m = i; m < k && !seen; ++m)
                    seen = m_heads[static_cast<size_t>(all[m].second)].First
                           && FoldLetterCase(headName(all[m].second)) == key;
                if (!seen) {
                    m_heads[static_cast<size_t>(all[k].second)].First = true;
                    m_headIndex.push_back(all[k]);
                    if (key.starts_with("use_"))
                        m_useHeads.push_back(all[k].second);
                }
            }
            i = j;
        }
        // m_useHeads was filled group by group; sorting it restores text order for Actions.
        std::sort(m_useHeads.begin(), m_useHeads.end());
        m_reached.assign(m_heads.size(), false);
    }

    // Maps a byte offset in a line to a file position: the last piece at or before the offset,
    // plus the characters between the two. For a line with pieces at 0 (column 1) and 2 (column
    // 10), offset 3 gives column 11. A made line gives its source for every offset.
    TPlaySource positionAt(std::uint32_t line, std::uint32_t offset) const
    {
        const TLineInfo& l = m_lines[line];
        if (l.Kind == 2)
            return m_madeBase[l.Offset];
        if (l.Kind == 1) {
            // The end of the text: the start of the last line.
            if (m_textLines == 0)
                return TPlaySource{m_p.m_files.empty() ? -1 : 0, 0, 1};
            const TLineInfo& last = m_lines[m_textLines - 1];
            return TPlaySource{last.File, last.SrcLine, last.SrcColumn};
        }
        TRawPiece best{0, l.File, l.SrcLine, l.SrcColumn};
        if (l.Extra != TLineInfo::kNoExtra) {
            const TExtraPieces& e = m_extras[l.Extra];
            for (std::uint32_t k = 0; k < e.Count; ++k) {
                const TRawPiece& p = m_pieces[e.Begin + k];
                if (p.Offset <= offset)
                    best = p;
            }
        }
        const std::string_view t = lineText(line);
        const size_t from = std::min<size_t>(best.Offset, t.size());
        const size_t to = std::min<size_t>(offset, t.size());
        return TPlaySource{best.File, best.Line, best.Column + (to > from ? utf8Chars(t.substr(from, to - from)) : 0)};
    }

    // ---- Reading statements ----

    TCompiled& compiled(std::uint32_t line)
    {
        // Compiles a line on first request and caches the result. A head line compiles to no
        // instructions, so run() passes straight over it. The end line compiles to a single end
        // statement.
        TLineInfo& l = m_lines[line];
        if (l.Compiled < 0) {
            m_compiled.emplace_back();
            l.Compiled = static_cast<int>(m_compiled.size()) - 1;
            TCompiled& c = m_compiled.back();
            if (l.Kind == 1) {
                TInstr end;
                end.Kind = IKind::Stmt;
                end.Pos = positionAt(line, 0);
                end.Parsed = std::make_unique<TStmt>();
                end.Parsed->Op = SOp::End;
                c.Instrs.push_back(std::move(end));
            } else if (l.Head < 0) {
                compileList(line, lineText(line), 0, static_cast<std::uint32_t>(lineText(line).size()), c.Instrs);
            }
        }
        return m_compiled[static_cast<size_t>(m_lines[line].Compiled)];
    }

    // Appends an instruction covering bytes [b, e) of the line, positioned at b.
    void emit(std::uint32_t line, std::vector<TInstr>& out, IKind kind, size_t b, size_t e)
    {
        TInstr in;
        in.Kind = kind;
        in.B = static_cast<std::uint32_t>(b);
        in.E = static_cast<std::uint32_t>(e);
        in.Pos = positionAt(line, in.B);
        out.push_back(std::move(in));
    }

    // Splits bytes [pos, end) at '&' outside links into instructions. An if takes the whole rest
    // of the range, so every statement after its then or else belongs to it. Empty segments, such
    // as the one between "&&", produce nothing.
    void compileList(std::uint32_t line, std::string_view t, size_t pos, size_t end, std::vector<TInstr>& out)
    {
        while (pos < end) {
            while (pos < end && t[pos] == ' ')
                ++pos;
            if (pos >= end)
                break;
            if (IsQuestWordAt(t.substr(0, end), pos, "if")) {
                compileIf(line, t, pos, end, out);
                return;
            }
            if (IsQuestWordAt(t.substr(0, end), pos, "btn")) {
                // A btn splits at its first comma (the target) and at the next '&' (the end of the
                // caption). A btn without a comma falls through and is read as an ordinary
                // statement.
                const size_t comma = FindOutsideLinks(t, ',', pos + 3, end);
                if (comma != std::string_view::npos) {
                    size_t capEnd = FindOutsideLinks(t, '&', comma + 1, end);
                    if (capEnd == std::string_view::npos)
                        capEnd = end;
                    emit(line, out, IKind::Btn, pos + 3, comma);
                    // The position is at the word btn, while B starts after it.
                    out.back().Pos = positionAt(line, static_cast<std::uint32_t>(pos));
                    out.back().CB = static_cast<std::uint32_t>(comma + 1);
                    out.back().CE = static_cast<std::uint32_t>(capEnd);
                    out.back().Hash = t.substr(pos, capEnd - pos).find('#') != std::string_view::npos;
                    pos = capEnd + 1;
                    continue;
                }
            }
            size_t segEnd = FindOutsideLinks(t, '&', pos, end);
            if (segEnd == std::string_view::npos)
                segEnd = end;
            if (!trim(t.substr(pos, segEnd - pos)).empty()) {
                emit(line, out, IKind::Stmt, pos, segEnd);
                out.back().Hash = t.substr(pos, segEnd - pos).find('#') != std::string_view::npos;
            }
            pos = segEnd + 1;
        }
    }

    // Lays out an if as the If instruction, then the then-branch, and, when there is an else, a
    // Jump followed by the else-branch. For "if a then b else c" this gives If, b, Jump, c:
    // If.Jump is 3, pointing at c, and Jump.Jump is 4, past the end. An if without then becomes
    // BadIf.
    void compileIf(std::uint32_t line, std::string_view t, size_t pos, size_t end, std::vector<TInstr>& out)
    {
        const size_t thenAt = FindQuestWord(t, "then", pos + 2, end);
        if (thenAt == std::string_view::npos) {
            emit(line, out, IKind::BadIf, pos, end);
            return;
        }
        size_t elseAt = FindQuestWord(t, "else", thenAt + 4, end);
        const size_t innerIf = FindQuestWord(t, "if", thenAt + 4, end);
        // An if inside the then-branch that comes before any else takes that else for itself. So
        // "if a then if b then c else d" leaves the outer if without an else.
        if (innerIf != std::string_view::npos && (elseAt == std::string_view::npos || innerIf < elseAt))
            elseAt = std::string_view::npos;
        emit(line, out, IKind::If, pos + 2, thenAt);
        const size_t ifIndex = out.size() - 1;
        out[ifIndex].Hash = t.substr(pos + 2, thenAt - pos - 2).find('#') != std::string_view::npos;
        out[ifIndex].Pos = positionAt(line, static_cast<std::uint32_t>(pos));
        compileList(line, t, thenAt + 4, elseAt == std::string_view::npos ? end : elseAt, out);
        if (elseAt == std::string_view::npos) {
            out[ifIndex].Jump = static_cast<std::uint32_t>(out.size());
            return;
        }
        emit(line, out, IKind::Jump, elseAt, elseAt);
        const size_t jumpIndex = out.size() - 1;
        out[ifIndex].Jump = static_cast<std::uint32_t>(out.size());
        compileList(line, t, elseAt + 4, end, out);
        out[jumpIndex].Jump = static_cast<std::uint32_t>(out.size());
    }

    // A line of statements made while playing (an action's target, a
    // statement a substitution produced); the same text from the same place
    // is read once.
    std::uint32_t madeLine(const std::string& text, const TPlaySource& from)
    {
        // The NUL keeps the text and the position apart in the key.
        std::string key = text;
        key += '\0';
        key += std::to_string(from.File) + ":" + std::to_string(from.Line) + ":" + std::to_string(from.Column);
        if (const auto it = m_madeLines.find(key); it != m_madeLines.end())
            return it->second;
        // Made lines are never removed while this TImpl lives, so a returned line index stays
        // valid for the rest of the play.
        m_madeTexts.push_back(text);
        m_madeBase.push_back(from);
        TLineInfo l;
        l.Kind = 2;
        l.Offset = static_cast<std::uint32_t>(m_madeTexts.size() - 1);
        l.Length = static_cast<std::uint32_t>(text.size());
        m_lines.push_back(l);
        const auto index = static_cast<std::uint32_t>(m_lines.size() - 1);
        m_madeLines.emplace(std::move(key), index);
        return index;
    }

    // Looks the folded, trimmed name up by its hash in the sorted m_headIndex, then compares
    // folded names among the entries with that hash. Returns the head index, or -1 if there is
    // none.
    int findLocation(std::string_view name) const
    {
        const std::string key = FoldLetterCase(trim(name));
        const std::size_t hash = std::hash<std::string_view>()(key);
        // (hash, -1) sorts before every entry with the same hash, because head indexes are never
        // negative.
        auto it = std::lower_bound(m_headIndex.begin(), m_headIndex.end(), std::pair<std::size_t, int>(hash, -1));
        for (; it != m_headIndex.end() && it->first == hash; ++it)
            if (headKey(it->second) == key)
                return it->second;
        return -1;
    }

    // Reads one statement. Text starting with if is kept whole as If. Otherwise a known command
    // word gives that command with its argument, anything with an '=' after its first byte is an
    // assignment, and the rest is Unknown.
    TStmt parseStmt(std::string_view raw) const
    {
        TStmt s;
        const std::string_view text = trimLeft(raw);
        if (IsQuestWordAt(text, 0, "if")) {
            s.Op = SOp::If;
            s.Arg = std::string(text);
            return s;
        }
        const std::string_view first = QuestFirstWord(text);
        const std::string folded = FoldLetterCase(first);
        for (const TCommandWord& w : kCommands)
            if (folded == w.Word) {
                s.Op = w.Op;
                // The argument starts one byte after the command word, skipping the separator.
                s.Arg = first.size() < text.size() ? std::string(text.substr(first.size() + 1)) : std::string();
                break;
            }
        // A longer first word that starts with inv+ or inv- still counts as that command, and the
        // argument is everything after those four bytes.
        if (s.Op == SOp::None && (folded.starts_with("inv+") || folded.starts_with("inv-"))) {
            s.Op = folded[3] == '+' ? SOp::InvAdd : SOp::InvSub;
            s.Arg = std::string(text.substr(4));
        }
        const bool printing = s.Op == SOp::Print || s.Op == SOp::PrintLn;
        if (s.Op != SOp::None && !printing && trimLeft(s.Arg).starts_with('='))
            s.Op = SOp::None; // "image = F", "music = F": assignments
        if (s.Op == SOp::None) {
            // The name is unprotected, so a name built with ##N$ characters compares as plain
            // text.
            const size_t eq = text.find('=');
            if (eq != std::string_view::npos && eq > 0) {
                s.Op = SOp::Assign;
                s.Name = unprotect(trim(text.substr(0, eq)));
                s.Key = FoldLetterCase(s.Name);
                s.Arg = unprotect(text.substr(eq + 1));
                // For image and music, an unquoted value is kept as a literal file name. assign
                // then uses it instead of the evaluated expression, so image = pic.png does not
                // read pic.png as an expression.
                if (s.Key == "image" || s.Key == "music") {
                    const std::string_view v = trim(s.Arg);
                    if (!v.starts_with('"') && !v.starts_with('\''))
                        s.Text = std::string(v); // a file name as written
                }
                s.Expr = ParsePlayExpr(s.Arg);
                return s;
            }
            s.Op = SOp::Unknown;
            s.Arg = unprotect(text);
            return s;
        }
        // Printing keeps protected characters so that brackets and tags produced by substitution
        // stay plain until they are shown. Other commands need their real characters.
        if (!printing && hasProtected(s.Arg))
            s.Arg = unprotect(s.Arg);
        switch (s.Op) {
        case SOp::Goto:
        case SOp::Proc:
            s.Name = std::string(trim(s.Arg));
            s.Key = FoldLetterCase(s.Name);
            // Found here for statements that are parsed once. If the name was not found, execStmt
            // looks it up again.
            s.Location = findLocation(s.Name);
            break;
        case SOp::InvAdd:
        case SOp::InvSub: {
            // The form is "count, item". Without a comma the count expression stays empty and
            // execStmt uses 1.
            const size_t comma = s.Arg.find(',');
            std::string_view item = s.Arg;
            if (comma != std::string::npos) {
                s.Expr = ParsePlayExpr(std::string_view(s.Arg).substr(0, comma));
                item = std::string_view(s.Arg).substr(comma + 1);
            }
            s.Name = std::string(trim(item));
            s.Key = FoldLetterCase(s.Name);
            break;
        }
        case SOp::InvKill:
        case SOp::Input:
        case SOp::Anykey:
            s.Name = std::string(trim(s.Arg));
            s.Key = FoldLetterCase(s.Name);
            break;
        case SOp::Instr: {
            // Without an '=', substr(0, npos) takes the whole argument as the name, and Text stays
            // empty.
            const size_t eq = s.Arg.find('=');
            s.Name = std::string(trim(std::string_view(s.Arg).substr(0, eq)));
            s.Key = FoldLetterCase(s.Name);
            if (eq != std::string::npos)
                s.Text = std::string(trim(std::string_view(s.Arg).substr(eq + 1)));
            break;
        }
        case SOp::Pause:
        case SOp::Tokens:
            s.Expr = ParsePlayExpr(s.Arg);
            break;
        case SOp::Btn: {
            const size_t comma = s.Arg.find(',');
            s.Name = std::string(trim(std::string_view(s.Arg).substr(0, comma)));
            if (comma != std::string::npos)
                s.Text = std::string(trim(std::string_view(s.Arg).substr(comma + 1)));
            break;
        }
        default:
            break;
        }
        return s;
    }

    // ---- Substitution ----

    std::string substitute(std::string_view s, bool protect)
    {
        // Expands #expr$ to the value of expr, inner forms first. #$ gives a space, #/$ a line
        // break, and ##N$ the character with decimal code N. "#%" opens a form like '#'. Example:
        // with i = 2 and x2 = 7, "#x#i$$" first turns the inner form into "2", then evaluates x2
        // and gives "7".
        if (s.find('#') == std::string_view::npos)
            return std::string(s);
        std::string out;
        struct Open {
            std::string Text;
            bool Percent;
        };
        std::vector<Open> stack;
        auto cur = [&]() -> std::string& { return stack.empty() ? out : stack.back().Text; };
        const size_t n = s.size();
        size_t i = 0;
        while (i < n) {
            const char c = s[i];
            if (c == '#') {
                const size_t j = (i + 1 < n && s[i + 1] == '%') ? i + 2 : i + 1;
                if (s.substr(j, 2) == "/$") {
                    cur() += '\n';
                    i = j + 2;
                    continue;
                }
                if (j < n && s[j] == '$') {
                    cur() += ' ';
                    i = j + 1;
                    continue;
                }
                if (i + 1 < n && s[i + 1] == '#') {
                    size_t k = i + 2;
                    while (k < n && k < i + 12 && s[k] >= '0' && s[k] <= '9')
                        ++k;
                    if (k > i + 2 && k < n && s[k] == '$') {
                        const unsigned long code = std::strtoul(std::string(s.substr(i + 2, k - i - 2)).c_str(), nullptr, 10);
                        if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                            const auto cp = static_cast<char32_t>(code);
                            appendUtf8(cur(), protect && protectable(cp) ? kProtectBase + cp : cp);
                        }
                        i = k + 1;
                        continue;
                    }
                }
                // If the digits are not followed by '$', the first '#' opens a form and the second
                // '#' is read again on the next pass.
                stack.push_back({std::string(), j == i + 2});
                i = j;
                continue;
            }
            // A '$' stays text when no form is open or the innermost form is still empty.
            if (c == '$' && !stack.empty() && !stack.back().Text.empty()) {
                const std::string inner = std::move(stack.back().Text);
                stack.pop_back();
                // The inner text is unprotected before parsing, so characters produced by ##N$
                // count as their plain selves inside the expression.
                cur() += EvalPlayExpr(ParsePlayExpr(unprotect(inner)), *this).ToText();
                ++i;
                continue;
            }
            cur() += c;
            ++i;
        }
        // Forms left unclosed are put back with their opening mark and whatever text was already
        // expanded inside them.
        while (!stack.empty()) {
            Open o = std::move(stack.back());
            stack.pop_back();
            cur() += o.Percent ? "#%" : "#";
            cur() += o.Text;
        }
        return out;
    }

    // ---- Expression context ----

    TPlayValue Variable(const std::string& key) override
    {
        // An unset variable reads as the number 0.
        const auto it = st().Vars.find(key);
        return it == st().Vars.end() ? TPlayValue::Num(0) : it->second;
    }
    double InventoryCount(const std::string& key) override
    {
        // Items are matched by folded key, and an item not held counts as 0.
        for (const TPlayItem& item : st().Items)
            if (item.Key == key)
                return static_cast<double>(item.Count);
        return 0;
    }
    // The draw advances the seed kept in the play state, so plays started with the same seed get
    // the same numbers as long as they draw in the same order.
    double RandomDraw() override { return Mulberry32Draw(st().Random); }
    long long nowSeconds() const
    {
        return m_options.FixedClock ? m_options.ClockSeconds : static_cast<long long>(std::time(nullptr));
    }
    // Seconds since midnight. A fixed clock is read as UTC, so ClockSeconds 90061 gives 3661; the
    // double modulo keeps negative times within 0 to 86399. Otherwise local time is used.
    double ClockTime() override
    {
        const long long now = nowSeconds();
        if (m_options.FixedClock)
            return static_cast<double>(((now % 86400) + 86400) % 86400);
        std::time_t t = static_cast<std::time_t>(now);
        std::tm local{};
        localtime_r(&t, &local);
        return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    }
    // Whole days since the epoch. A fixed clock counts UTC days, so 90061 gives 1. The real clock
    // adds the local offset first, so the day changes at local midnight.
    double ClockDate() override
    {
        const long long now = nowSeconds();
        if (m_options.FixedClock)
            return std::floor(static_cast<double>(now) / 86400.0);
        std::time_t t = static_cast<std::time_t>(now);
        std::tm local{};
        localtime_r(&t, &local);
        return std::floor(static_cast<double>(now + local.tm_gmtoff) / 86400.0);
    }
    // The warning is placed at the statement that is running.
    void DivisionByZero() override { warn(currentPos(), "division by zero"); }

    // ---- Running ----

    TPlaySource currentPos() const { return m_current ? m_current->Pos : TPlaySource{}; }

    // At most 100000 warnings are kept, and later ones are dropped. ended marks a warning that
    // ended the play, such as a stall or an error.
    void warn(const TPlaySource& pos, std::string message, bool ended = false)
    {
        if (m_p.m_warnings.size() < 100000)
            m_p.m_warnings.push_back({pos, std::move(message), ended});
    }

    void setVar(const std::string& key, TPlayValue v) { st().Vars[key] = std::move(v); }

    // Adds one to count_<folded name>. A text counter is read as a number when it parses as one;
    // otherwise it starts again from 0 and becomes 1.
    void bumpCount(int head)
    {
        TPlayValue& v = st().Vars["count_" + headKey(head)];
        double n = 0;
        if (!v.IsText)
            n = v.Number;
        else
            ParseNumericText(v.Text, n);
        v = TPlayValue::Num(n + 1);
    }

    // Sets an item's count, at least 0. A count of zero removes the item, and a new item is
    // appended with its name as first written. The variable named by the item's key mirrors the
    // count, including 0. For example, 3 swords after "inv- 5, sword" give -2, which becomes 0:
    // the item goes and sword = 0. An empty key does nothing.
    void setInventory(const std::string& name, const std::string& key, long long count)
    {
        if (key.empty())
            return;
        count = std::max(0LL, count);
        auto& items = st().Items;
        const auto it = std::find_if(items.begin(), items.end(), [&](const TPlayItem& x) { return x.Key == key; });
        if (it != items.end()) {
            if (count == 0)
                items.erase(it);
            else
                it->Count = count;
        } else if (count > 0) {
            items.push_back({name, key, count});
        }
        setVar(key, TPlayValue::Num(static_cast<double>(count)));
    }

    // Entering a location counts the visit, copies current_loc into previous_loc, marks the head
    // reached, and continues at the line after the head.
    void enterLocation(int head)
    {
        bumpCount(head);
        TPlayValue cur = Variable("current_loc");
        setVar("previous_loc", std::move(cur));
        setVar("current_loc", TPlayValue::Str(headKey(head)));
        m_reached[static_cast<size_t>(head)] = true;
        st().Pos = {m_heads[static_cast<size_t>(head)].Line + 1, 0};
    }

    // Like enterLocation, but for proc and common calls: current_loc stays as it is, and a frame
    // records what end does. For Call, end returns to ret. For EnterLocation, end enters the
    // location enter.
    void callLocation(int head, TPlayCodePos ret, TPlayFrame::Kind kind = TPlayFrame::Call, int enter = -1)
    {
        bumpCount(head);
        TPlayFrame f;
        f.FrameKind = kind;
        f.Return = ret;
        f.Location = enter;
        st().Frames.push_back(f);
        m_reached[static_cast<size_t>(head)] = true;
        st().Pos = {m_heads[static_cast<size_t>(head)].Line + 1, 0};
    }

    // Drops the Inline frames on top, so a goto or end inside a made if line leaves all of it.
    void popInline()
    {
        auto& fr = st().Frames;
        while (!fr.empty() && fr.back().FrameKind == TPlayFrame::Inline)
            fr.pop_back();
    }

    // "end", the end of the text or of a made line with nothing to go back to.
    Flow doEnd(const TPlaySource& pos)
    {
        popInline();
        auto& fr = st().Frames;
        // When no frames are left, end waits for the player's choice.
        if (fr.empty()) {
            stopAt(TPlayStop::Choice, pos);
            return Flow::Stop;
        }
        const TPlayFrame f = fr.back();
        fr.pop_back();
        // A common called for a location click ends by entering the clicked location.
        if (f.FrameKind == TPlayFrame::EnterLocation)
            enterLocation(f.Location);
        else
            st().Pos = f.Return;
        return Flow::Jumped;
    }

    void stopAt(TPlayStop stop, const TPlaySource& pos)
    {
        st().Stop = stop;
        st().StopPos = pos;
    }

    // Warns, drops every frame and stops, so the next click starts with no calls pending.
    void stall(const TPlaySource& pos, const std::string& why)
    {
        warn(pos, why, true);
        st().Frames.clear();
        stopAt(TPlayStop::Stall, pos);
    }

    // A numeric style_dos_textcolor wins: its floor modulo 16 picks the colour, so -1 picks the
    // sixteenth entry and 17 the second. Otherwise a style_textcolor of "#RRGGBB" gives that
    // value, for example "#FF8000" gives 0xFF8000. -1 means no colour.
    int currentColor()
    {
        auto& vars = st().Vars;
        if (const auto it = vars.find("style_dos_textcolor"); it != vars.end()) {
            double n = 0;
            if (!it->second.IsText || ParseNumericText(it->second.Text, n)) {
                if (!it->second.IsText)
                    n = it->second.Number;
                const long long k = static_cast<long long>(std::floor(n));
                return kDosColors[((k % 16) + 16) % 16];
            }
        }
        if (const auto it = vars.find("style_textcolor"); it != vars.end() && it->second.IsText) {
            const std::string_view t = trim(it->second.Text);
            if (t.size() == 7 && t[0] == '#') {
                char* endp = nullptr;
                const std::string hex(t.substr(1));
                const long v = std::strtol(hex.c_str(), &endp, 16);
                if (endp && *endp == 0)
                    return static_cast<int>(v);
            }
        }
        return -1;
    }

    // Scans back to the last line end and tells whether the current line already holds text or an
    // image.
    bool lineHasText() const
    {
        const auto& text = m_p.m_state.Text;
        for (size_t k = text.size(); k-- > 0;) {
            if (text[k].LineEnd)
                return false;
            if (!text[k].Text.empty() || !text[k].Image.empty())
                return true;
        }
        return false;
    }

    // Marks the last piece as the end of its line. If the text is empty or already ends with a
    // line end, it adds an empty piece that does, so two calls in a row give an empty line.
    void endLine(const TPlaySource& pos)
    {
        auto& text = st().Text;
        if (!text.empty() && !text.back().LineEnd)
            text.back().LineEnd = true;
        else
            text.push_back(TPlayPiece{{}, pos, true, {}, -1, -1});
    }

    void appendText(std::string_view s, const TPlaySource& pos, int color, int link)
    {
        // Line breaks from substitution end lines.
        size_t b = 0;
        while (true) {
            const size_t nl = s.find('\n', b);
            const std::string_view part = s.substr(b, nl == std::string_view::npos ? std::string_view::npos : nl - b);
            // Empty parts make no piece, so "a\nb" gives a, a line end, then b. Protected
            // characters are turned back into their real characters here, at the moment they are
            // shown.
            if (!part.empty())
                st().Text.push_back(TPlayPiece{unprotect(part), pos, false, {}, color, link});
            if (nl == std::string_view::npos)
                break;
            endLine(pos);
            b = nl + 1;
        }
    }

    // Printed text with its tags made plain.
    void appendMarkup(std::string_view s, const TPlaySource& pos, int color, int link)
    {
        // A '<' starts a tag only when a letter or '/' follows it and a '>' comes later; any other
        // '<' stays text. Tags are removed from the text. br ends the line, block tags end it only
        // when it already has text, and img with src adds an image piece.
        size_t b = 0;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] != '<' || i + 1 >= s.size()) {
                ++i;
                continue;
            }
            const char n = s[i + 1];
            const bool letter = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z');
            const size_t close = s.find('>', i + 1);
            if (!(letter || n == '/') || close == std::string_view::npos) {
                ++i;
                continue;
            }
            appendText(s.substr(b, i - b), pos, color, link);
            std::string_view tag = s.substr(i + 1, close - i - 1);
            if (tag.starts_with('/'))
                tag.remove_prefix(1);
            size_t nameEnd = 0;
            while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
                ++nameEnd;
            const std::string name = FoldLetterCase(tag.substr(0, nameEnd));
            if (name == "br") {
                endLine(pos);
            } else if (name == "p" || name == "div" || name == "li" || name == "hr" || name == "center"
                       || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
                if (lineHasText())
                    endLine(pos);
            } else if (name == "img") {
                // src is searched for in the folded tag but read from the original, so the file
                // name keeps its letter case.
                const std::string folded = FoldLetterCase(tag);
                const size_t src = folded.find("src=");
                if (src != std::string::npos) {
                    std::string_view v = tag.substr(src + 4);
                    std::string file;
                    if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
                        const size_t q = v.find(v[0], 1);
                        file = std::string(v.substr(1, q == std::string_view::npos ? std::string_view::npos : q - 1));
                    } else {
                        // An unquoted value ends at the first space or '/'; with neither, it runs
                        // to the end of the tag.
                        file = std::string(v.substr(0, std::min(v.find(' '), v.find('/'))));
                    }
                    st().Text.push_back(TPlayPiece{{}, pos, false, unprotect(file), color, link});
                }
            }
            i = close + 1;
            b = i;
        }
        appendText(s.substr(b), pos, color, link);
    }

    void print(std::string_view text, bool lineEnd, const TPlaySource& pos)
    {
        // A runaway loop of printing stops adding to the screen at some point.
        if (st().Text.size() >= kMaxPieces) {
            // The warning and a closing line end are added only once, when the count first reaches
            // the limit. The piece count is then above the limit and later prints return at once.
            if (st().Text.size() == kMaxPieces) {
                warn(pos, "the screen is full: text is no longer added");
                st().Text.push_back(TPlayPiece{{}, pos, true, {}, -1, -1});
            }
            return;
        }
        const int color = currentColor();
        size_t b = 0;
        // Text between links goes through markup with no link. Each link is added to Links with
        // its caption, target and menu items unprotected. The caption's pieces carry the link's
        // index.
        for (const TQuestLinkSpan& span : FindQuestLinks(text)) {
            appendMarkup(text.substr(b, span.Begin - b), pos, color, -1);
            TPlayLink link;
            link.Caption = unprotect(text.substr(span.TextBegin, span.TextEnd - span.TextBegin));
            link.Target = unprotect(trim(text.substr(span.TargetBegin, span.TargetEnd - span.TargetBegin)));
            link.Menu = span.Menu;
            for (const auto& item : span.Items)
                link.Items.push_back(unprotect(text.substr(item.first, item.second - item.first)));
            link.Pos = pos;
            st().Links.push_back(std::move(link));
            appendMarkup(text.substr(span.TextBegin, span.TextEnd - span.TextBegin), pos, color,
                         static_cast<int>(st().Links.size()) - 1);
            b = span.End;
        }
        appendMarkup(text.substr(b), pos, color, -1);
        if (lineEnd)
            endLine(pos);
    }

    void clearText()
    {
        st().Text.clear();
        st().Links.clear();
        ++st().Clears;
    }

    // A button without a caption shows its target as its caption.
    void addButton(std::string target, std::string caption, const TPlaySource& pos)
    {
        if (caption.empty())
            caption = target;
        st().Buttons.push_back({std::move(caption), std::move(target), pos});
    }

    TPlayValue evalExpr(const TExpr& e) { return EvalPlayExpr(e, *this); }

    // Runs one parsed statement. The returned Flow tells run() whether to advance Pos.
    Flow execStmt(TStmt& s, const TInstr& in)
    {
        auto& state = st();
        switch (s.Op) {
        case SOp::None:
            return Flow::Next;
        case SOp::Print:
        case SOp::PrintLn:
            print(s.Arg, s.Op == SOp::PrintLn, in.Pos);
            return Flow::Next;
        case SOp::Cls:
            clearText();
            state.Buttons.clear();
            return Flow::Next;
        case SOp::Clst:
            clearText();
            return Flow::Next;
        case SOp::Clsb:
            state.Buttons.clear();
            return Flow::Next;
        case SOp::Clsl:
            // Links stay on screen but LinkEntries no longer offers them.
            for (TPlayLink& l : state.Links)
                l.Live = false;
            return Flow::Next;
        case SOp::Goto: {
            // Location is -1 when the head was not found at parse time, so the name is looked up
            // again.
            const int loc = s.Location >= 0 ? s.Location : findLocation(s.Name);
            if (loc < 0) {
                warn(in.Pos, "no such location: " + s.Name);
                return Flow::Next;
            }
            // goto leaves any made if lines but keeps call frames, so an end later on still
            // returns to the caller.
            popInline();
            enterLocation(loc);
            return Flow::Jumped;
        }
        case SOp::Proc: {
            const int loc = s.Location >= 0 ? s.Location : findLocation(s.Name);
            if (loc < 0) {
                warn(in.Pos, "no such location: " + s.Name);
                return Flow::Next;
            }
            // The frame count includes Inline frames.
            if (static_cast<int>(state.Frames.size()) >= m_options.MaxDepth) {
                stall(in.Pos, "calls nested over " + std::to_string(m_options.MaxDepth) + " deep");
                return Flow::Stop;
            }
            // The call returns to the statement after proc.
            callLocation(loc, TPlayCodePos{state.Pos.Line, state.Pos.Instr + 1});
            return Flow::Jumped;
        }
        case SOp::End:
            return doEnd(in.Pos);
        // Keeps the EnterLocation frames (a location still to be entered after common) and the
        // Inline frames on top, so the if lines now running can still finish. Every call's return
        // is forgotten.
        case SOp::ForgetProcs: {
            std::vector<TPlayFrame> kept;
            for (const TPlayFrame& f : state.Frames)
                if (f.FrameKind == TPlayFrame::EnterLocation)
                    kept.push_back(f);
            size_t k = state.Frames.size();
            while (k > 0 && state.Frames[k - 1].FrameKind == TPlayFrame::Inline)
                --k;
            kept.insert(kept.end(), state.Frames.begin() + static_cast<std::ptrdiff_t>(k), state.Frames.end());
            state.Frames = std::move(kept);
            return Flow::Next;
        }
        case SOp::InvAdd:
        case SOp::InvSub: {
            // Without a comma the count is 1. A given count is truncated, a non-finite one becomes
            // 0, and it is held within ±1e15 before the cast. Example: "inv- 2.7, sword" with 5
            // held leaves 3.
            double n = 1;
            if (s.Arg.find(',') != std::string::npos) {
                const TPlayValue v = evalExpr(s.Expr);
                n = 0;
                if (!v.IsText)
                    n = v.Number;
                else
                    ParseNumericText(v.Text, n);
                n = std::trunc(n);
            }
            if (!std::isfinite(n))
                n = 0;
            n = std::clamp(n, -1e15, 1e15);
            const auto delta = static_cast<long long>(s.Op == SOp::InvAdd ? n : -n);
            if (s.Key.empty()) {
                warn(in.Pos, "no item named");
                return Flow::Next;
            }
            setInventory(s.Name, s.Key, static_cast<long long>(InventoryCount(s.Key)) + delta);
            return Flow::Next;
        }
        case SOp::InvKill:
            // invkill with no item empties the inventory and sets each item's variable to 0.
            if (s.Key.empty()) {
                for (const TPlayItem& item : state.Items)
                    setVar(item.Key, TPlayValue::Num(0));
                state.Items.clear();
            } else {
                setInventory(s.Name, s.Key, 0);
            }
            return Flow::Next;
        case SOp::PerKill:
            // Every variable is cleared, counters and current_loc included, and then the item
            // variables are set again from the inventory.
            state.Vars.clear();
            for (const TPlayItem& item : state.Items)
                setVar(item.Key, TPlayValue::Num(static_cast<double>(item.Count)));
            return Flow::Next;
        case SOp::Instr:
            if (!s.Key.empty())
                setVar(s.Key, TPlayValue::Str(s.Text));
            return Flow::Next;
        case SOp::Input:
            // Pos moves past input before stopping, so the run() that Answer starts goes on with
            // the next statement. The variable name is folded only when the answer arrives.
            state.StopVariable = s.Name;
            ++state.Pos.Instr;
            stopAt(TPlayStop::Input, in.Pos);
            return Flow::Stop;
        case SOp::Anykey:
            state.StopVariable = s.Name;
            ++state.Pos.Instr;
            stopAt(TPlayStop::Anykey, in.Pos);
            return Flow::Stop;
        case SOp::Pause:
            // Ignored unless StopAtPause is set. The wait is held between 0 and 86400000 ms, and a
            // non-finite value gives 0.
            if (!m_options.StopAtPause)
                return Flow::Next;
            {
                const TPlayValue ms = evalExpr(s.Expr);
                double n = 0;
                if (!ms.IsText)
                    n = ms.Number;
                else
                    ParseNumericText(ms.Text, n);
                state.PauseMs = std::isfinite(n) ? std::clamp(n, 0.0, 86400000.0) : 0;
            }
            ++state.Pos.Instr;
            stopAt(TPlayStop::Pause, in.Pos);
            return Flow::Stop;
        case SOp::Quit:
            state.Buttons.clear();
            for (TPlayLink& l : state.Links)
                l.Live = false;
            // Quit kills every button and link, so choosable() stays false.
            state.GameOver = true;
            state.Frames.clear();
            stopAt(TPlayStop::Quit, in.Pos);
            return Flow::Stop;
        case SOp::Save:
            return Flow::Next;
        case SOp::Music: {
            const std::string_view f = trim(s.Arg);
            // "music stop" in any letter case, or an empty argument, stops the music.
            state.Music = (f.empty() || FoldLetterCase(f) == "stop") ? std::string() : std::string(f);
            return Flow::Next;
        }
        case SOp::Play:
            state.Sound = std::string(trim(s.Arg));
            return Flow::Next;
        case SOp::Image: {
            std::string_view f = trim(s.Arg);
            // Only the part before '|' names the file.
            f = f.substr(0, f.find('|'));
            if (!f.empty())
                state.Text.push_back(TPlayPiece{{}, in.Pos, false, std::string(f), -1, -1});
            return Flow::Next;
        }
        case SOp::Tokens:
            tokens(evalExpr(s.Expr).ToText());
            return Flow::Next;
        case SOp::Btn:
            addButton(s.Name, s.Text, in.Pos);
            return Flow::Next;
        case SOp::Assign:
            assign(s, in.Pos);
            return Flow::Next;
        case SOp::Unknown:
            warn(in.Pos, "unknown statement: " + std::string(trim(s.Arg)));
            return Flow::Next;
        case SOp::If: {
            // A statement that became an if after substitution runs as a made line under an Inline
            // frame, which returns to the next statement once the line runs out. The whole stack
            // may grow to twice MaxDepth here before the play stalls.
            const std::uint32_t line = madeLine(s.Arg, in.Pos);
            TPlayFrame f;
            f.FrameKind = TPlayFrame::Inline;
            f.Return = {state.Pos.Line, state.Pos.Instr + 1};
            state.Frames.push_back(f);
            if (state.Frames.size() > static_cast<size_t>(m_options.MaxDepth) * 2) {
                stall(in.Pos, "statements nested over " + std::to_string(m_options.MaxDepth) + " deep");
                return Flow::Stop;
            }
            state.Pos = {line, 0};
            return Flow::Jumped;
        }
        }
        return Flow::Next;
    }

    // A value given to "inv_ITEM": a whole count, at least 0.
    static long long itemCount(const TPlayValue& v)
    {
        double n = 0;
        if (!v.IsText)
            n = v.Number;
        else
            ParseNumericText(v.Text, n);
        n = std::isfinite(n) ? std::clamp(std::trunc(n), 0.0, 1e15) : 0;
        return static_cast<long long>(n);
    }

    // An empty name is refused with a warning. An inv_ name with something after the prefix sets
    // that item instead, so inv_sword = 3 makes 3 items named by the text after inv_. A plain
    // variable stores the evaluated value as it is.
    void assign(const TStmt& s, const TPlaySource& pos)
    {
        if (s.Key.empty()) {
            warn(pos, "no variable named");
            return;
        }
        TPlayValue v = evalExpr(s.Expr);
        if (s.Key.starts_with("inv_") && s.Key.size() > 4) {
            setInventory(s.Name.substr(4), s.Key.substr(4), itemCount(v));
            return;
        }
        if (s.Key == "image" || s.Key == "music") {
            // A file name written unquoted wins over the evaluated value. The variable keeps the
            // file as text, music switches at once, and image adds a picture piece now.
            const std::string file = s.Text.empty() ? v.ToText() : s.Text;
            if (s.Key == "music")
                st().Music = file;
            else if (!file.empty())
                st().Text.push_back(TPlayPiece{{}, pos, false, file, -1, -1});
            setVar(s.Key, TPlayValue::Str(file));
            return;
        }
        setVar(s.Key, std::move(v));
    }

    // Splits the text into token1, token2 and so on, and sets tokens_num to their count.
    // Delimiters default to space, comma, double quote, ? and !, and tokens_delim replaces them;
    // the value "char" makes every character a token. Runs of delimiters give no empty tokens.
    // "take, the box!" gives take, the, box and tokens_num 3.
    void tokens(const std::string& text)
    {
        std::string delims = " ,\"?!";
        bool chars = false;
        if (const auto it = st().Vars.find("tokens_delim"); it != st().Vars.end()) {
            const std::string d = it->second.ToText();
            if (FoldLetterCase(d) == "char")
                chars = true;
            else
                delims = d;
        }
        std::vector<std::string> parts;
        std::string cur;
        for (size_t i = 0; i < text.size();) {
            size_t len = 1;
            // Works on whole UTF-8 sequences, so in char mode a multibyte character is a single
            // token.
            while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
                ++len;
            const std::string_view ch(text.data() + i, len);
            if (chars) {
                parts.emplace_back(ch);
            } else if (delims.find(ch) != std::string::npos) {
                if (!cur.empty())
                    parts.push_back(std::move(cur));
                cur.clear();
            } else {
                cur += ch;
            }
            i += len;
        }
        if (!cur.empty())
            parts.push_back(std::move(cur));
        for (size_t k = 0; k < parts.size(); ++k)
            setVar("token" + std::to_string(k + 1), TPlayValue::Str(parts[k]));
        setVar("tokens_num", TPlayValue::Num(static_cast<double>(parts.size())));
    }

    // Runs one compiled instruction against the text of its line. Jump, and an If whose condition
    // is false, set Pos.Instr themselves.
    Flow execInstr(TInstr& in, std::uint32_t line)
    {
        const std::string_view t = lineText(line);
        switch (in.Kind) {
        case IKind::Jump:
            st().Pos.Instr = in.Jump;
            return Flow::Jumped;
        case IKind::BadIf:
            warn(in.Pos, "if without then");
            return Flow::Next;
        case IKind::If: {
            bool truth;
            if (in.Hash) {
                // A condition holding '#' is substituted without protection and parsed again each
                // time it runs.
                truth = PlayValueTruth(evalExpr(ParsePlayExpr(substitute(t.substr(in.B, in.E - in.B), false))));
            } else {
                if (!in.Cond)
                    in.Cond = std::make_unique<TExpr>(ParsePlayExpr(t.substr(in.B, in.E - in.B)));
                truth = PlayValueTruth(evalExpr(*in.Cond));
            }
            if (truth)
                return Flow::Next;
            st().Pos.Instr = in.Jump;
            return Flow::Jumped;
        }
        case IKind::Btn: {
            std::string target(trim(t.substr(in.B, in.E - in.B)));
            // A target holding '&' is several statements and is kept as written; it is substituted
            // when it later runs as a made line. Any other target is substituted now.
            if (target.find('&') == std::string::npos)
                target = std::string(trim(substitute(target, false)));
            std::string caption(trim(substitute(t.substr(in.CB, in.CE - in.CB), false)));
            addButton(std::move(target), std::move(caption), in.Pos);
            return Flow::Next;
        }
        case IKind::Stmt:
            if (in.Hash) {
                // Substitution protects characters produced by ##N$, so they cannot turn into
                // links or tags when the statement is read.
                TStmt s = parseStmt(substitute(t.substr(in.B, in.E - in.B), true));
                return execStmt(s, in);
            }
            if (!in.Parsed)
                in.Parsed = std::make_unique<TStmt>(parseStmt(t.substr(in.B, in.E - in.B)));
            return execStmt(*in.Parsed, in);
        }
        return Flow::Next;
    }

    // Executes instructions from state.Pos until a statement stops, the debugger breaks, the step
    // limit is passed or an exception is thrown. Running off a text line moves on to the next
    // line. Running off a made line returns through its Inline frame, or else ends as end does.
    void run()
    {
        auto& state = st();
        state.Stop = TPlayStop::None;
        m_steps = 0;
        bool skipFirst = m_resuming; // the statement the play stopped before runs now
        m_resuming = false;
        if (!skipFirst) {
            m_lastLine = kNoLine;
            // A step requested before the run starts (m_pendingStep) becomes Into, so the first
            // statement breaks.
            m_step = m_p.m_pendingStep == TPlayStep::None ? TPlayStep::None : TPlayStep::Into;
            m_p.m_pendingStep = TPlayStep::None;
        }
        // Without breakpoints or a step, no line keys are computed at all.
        const bool debugging = !m_breakLines.empty() || m_step != TPlayStep::None;
        try {
            while (true) {
                const std::uint32_t line = state.Pos.Line;
                if (line >= m_lines.size()) {
                    stopAt(TPlayStop::Error, {});
                    warn({}, "play went past the text", true);
                    return;
                }
                TCompiled& c = compiled(line);
                if (state.Pos.Instr >= c.Instrs.size()) {
                    const TLineInfo& l = m_lines[line];
                    if (l.Kind == 2) {
                        const TPlaySource base = m_madeBase[l.Offset];
                        if (!state.Frames.empty() && state.Frames.back().FrameKind == TPlayFrame::Inline) {
                            state.Pos = state.Frames.back().Return;
                            state.Frames.pop_back();
                            continue;
                        }
                        if (doEnd(base) == Flow::Stop)
                            return;
                        continue;
                    }
                    state.Pos = {line + 1, 0};
                    // Walking onto a head line marks that location reached. The head compiles to
                    // nothing, so play carries on into the location without counting a visit or
                    // changing current_loc.
                    if (line + 1 < m_textLines && m_lines[line + 1].Head >= 0)
                        m_reached[static_cast<size_t>(m_lines[line + 1].Head)] = true;
                    continue;
                }
                TInstr& in = c.Instrs[state.Pos.Instr];
                // Jump instructions never break.
                if (debugging && in.Kind != IKind::Jump) {
                    const std::uint64_t key = lineKey(in.Pos);
                    // The statement the play stopped before runs now without breaking again.
                    if (skipFirst) {
                        skipFirst = false;
                    } else if (breaksBefore(in, key)) {
                        m_step = TPlayStep::None;
                        m_lastLine = key;
                        stopAt(TPlayStop::Break, in.Pos);
                        m_current = nullptr;
                        return;
                    }
                    m_lastLine = key;
                }
                m_current = &in;
                in.Ran = true;
                ++m_p.m_totalSteps;
                // MaxSteps limits a single run() call, not the whole play.
                if (++m_steps > m_options.MaxSteps) {
                    stall(in.Pos, "over " + std::to_string(m_options.MaxSteps) + " statements without a stop");
                    return;
                }
                const Flow f = execInstr(in, line);
                if (f == Flow::Stop)
                    return;
                if (f == Flow::Next)
                    ++state.Pos.Instr;
            }
        } catch (const std::bad_alloc&) {
            state.Frames.clear();
            stopAt(TPlayStop::Error, currentPos());
            warn(currentPos(), "out of memory", true);
        } catch (const std::exception& e) {
            state.Frames.clear();
            stopAt(TPlayStop::Error, currentPos());
            warn(currentPos(), std::string("play stopped: ") + e.what(), true);
        }
        m_current = nullptr;
    }

    // Name of the common location for the current value of "common".
    int commonLocation()
    {
        // If common is unset, empty, "0" or 0, the location named common is used. Otherwise
        // common_<value> is tried, then common<value>; for common = "x", that is common_x and then
        // commonx.
        const TPlayValue v = Variable("common");
        const bool none = v.IsText ? v.Text.empty() || (v.Text == "0") : v.Number == 0;
        if (none)
            return findLocation("common");
        const std::string text = v.ToText();
        const int loc = findLocation("common_" + text);
        return loc >= 0 ? loc : findLocation("common" + text);
    }

    bool choosable() const
    {
        // Choices are possible only while the play waits for a choice or at a pause, and never
        // after quit.
        const TPlayStop s = m_p.m_state.Stop;
        return (s == TPlayStop::Choice || s == TPlayStop::Pause) && !m_p.m_state.GameOver;
    }

    // A target that is neither a location nor statements: a misspelled location.
    bool missingLocation(std::string_view target) const
    {
        // Called once findLocation has failed. An empty target, or one that is neither statements
        // (IsQuestStatementTarget) nor inv+/inv-, is taken to be a misspelled location.
        const std::string_view t = trim(target);
        if (t.empty())
            return true;
        if (IsQuestStatementTarget(t))
            return false;
        const std::string folded = FoldLetterCase(QuestFirstWord(t));
        return !(folded.starts_with("inv+") || folded.starts_with("inv-"));
    }

    // A button or link: a location click or an action click.
    void click(const std::string& target, const TPlaySource& pos, const std::function<void()>& removeIt)
    {
        // Every click first drops all frames. A location target clears text and buttons and enters
        // the location, with common running first when there is one. Any other target removes its
        // button or link, and then either runs common alone (when the location is missing) or runs
        // the target as a made line, after common when there is one.
        auto& state = st();
        state.Frames.clear();
        const int loc = findLocation(target);
        const int common = commonLocation();
        if (loc >= 0) {
            clearText();
            state.Buttons.clear();
            if (common >= 0)
                callLocation(common, {}, TPlayFrame::EnterLocation, loc);
            else
                enterLocation(loc);
            run();
            return;
        }
        removeIt();
        if (missingLocation(target)) {
            warn(pos, "no such location: " + std::string(trim(target)));
            if (common < 0) {
                stopAt(TPlayStop::Choice, pos);
                return;
            }
            callLocation(common, {}, TPlayFrame::Call);
            st().Frames.clear(); // nothing to go back to: the click ends with common
            run();
            return;
        }
        const std::uint32_t line = madeLine(target, pos);
        // common runs first and returns to the start of the made line.
        if (common >= 0)
            callLocation(common, TPlayCodePos{line, 0});
        else
            state.Pos = {line, 0};
        run();
    }
};

// Mulberry32: advances the 32-bit state by a fixed step and mixes the result. Dividing by 2^32
// gives a value in [0, 1).
double Mulberry32Draw(std::uint32_t& state)
{
    const std::uint32_t a = state += 0x6D2B79F5u;
    std::uint32_t t = (a ^ (a >> 15)) * (1u | a);
    t = (t + ((t ^ (t >> 7)) * (61u | t))) ^ t;
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

TPlayer::TPlayer() : m_impl(std::make_unique<TImpl>(*this)) {}
TPlayer::~TPlayer() = default;

bool TPlayer::Load(const std::vector<std::string>& paths, const TPlayOptions& options)
{
    return Load(paths, [](const std::string& path, std::string& bytes, std::string& error) {
        return ReadFileBytes(path, bytes, &error);
    }, options);
}

// Loads the given files and then the files they include, one round at a time: includes found
// during a round are read after the current queue is empty. A path already read, compared by
// canonical path (or by normalized path when that fails), is skipped. Returns whether any file was
// read.
bool TPlayer::Load(const std::vector<std::string>& paths, const TReadFile& read, const TPlayOptions& options)
{
    // A fresh TImpl drops the previous quest's lines, heads and compiled code.
    m_impl = std::make_unique<TImpl>(*this);
    m_impl->m_options = options;
    m_state = TPlayState{};
    m_warnings.clear();
    m_files.clear();
    m_totalSteps = 0;
    namespace fs = std::filesystem;
    std::vector<std::string> seen;
    auto identity = [](const std::string& path) {
        std::error_code ec;
        const fs::path c = fs::weakly_canonical(fs::path(path), ec);
        return ec ? fs::path(path).lexically_normal().string() : c.string();
    };
    std::deque<std::pair<std::string, TPlaySource>> queue;
    for (const std::string& p : paths)
        queue.push_back({p, TPlaySource{}});
    bool any = false;
    std::vector<std::pair<std::string, TPlaySource>> includesLater;
    while (!queue.empty() || !includesLater.empty()) {
        if (queue.empty()) {
            for (auto& inc : includesLater)
                queue.push_back(std::move(inc));
            includesLater.clear();
        }
        auto [path, from] = std::move(queue.front());
        queue.pop_front();
        const std::string id = identity(path);
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        std::string bytes, error;
        if (!read(path, bytes, error)) {
            // A file named by an include line is reported as a missing include at that line; any
            // other path reports the read error.
            if (from.File >= 0)
                m_impl->warn(from, "missing include: " + path);
            else
                m_impl->warn(from, "cannot read " + path + (error.empty() ? "" : ": " + error));
            continue;
        }
        seen.push_back(id);
        // The text ends at the first 0x1A byte, the DOS end-of-file mark, and NUL bytes are
        // removed before decoding.
        const size_t eof = bytes.find('\x1A');
        if (eof != std::string::npos)
            bytes.resize(eof);
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        const std::string text = DecodeOwnedText(std::move(bytes)).text;
        const int file = static_cast<int>(m_files.size());
        m_files.push_back(path);
        std::vector<std::pair<std::string, TPlaySource>> includes;
        m_impl->loadFile(text, file, includes);
        any = true;
        // Relative include paths are taken from the folder of the file that includes them.
        const fs::path folder = fs::path(path).parent_path();
        for (auto& [inc, pos] : includes) {
            if (inc.empty())
                continue;
            const fs::path p = fs::path(inc).is_absolute() ? fs::path(inc) : folder / inc;
            includesLater.push_back({p.string(), pos});
        }
    }
    m_impl->finishLoad();
    return any;
}

void TPlayer::Start() { Start(m_impl->m_options.Seed); }

// Starts over with the given seed. current_loc and previous_loc both begin as the first head's
// name. Play begins at the first text line without entering a location, so no count_ variable is
// bumped.
void TPlayer::Start(std::uint32_t seed)
{
    m_state = TPlayState{};
    m_state.Random = seed;
    if (!m_impl->m_heads.empty()) {
        const std::string& first = m_impl->headKey(0);
        m_state.Vars["current_loc"] = TPlayValue::Str(first);
        m_state.Vars["previous_loc"] = TPlayValue::Str(first);
    }
    m_state.Pos = {0, 0};
    m_impl->run();
}

// Works only while choosable(). The button is copied because the click clears or changes Buttons,
// and last_btn_caption is set before the click runs.
bool TPlayer::ClickButton(int index)
{
    if (!m_impl->choosable() || index < 0 || index >= static_cast<int>(m_state.Buttons.size()))
        return false;
    const TPlayButton b = m_state.Buttons[static_cast<size_t>(index)];
    m_state.Vars["last_btn_caption"] = TPlayValue::Str(b.Caption);
    m_impl->click(b.Target, b.Pos, [this, index] {
        m_state.Buttons.erase(m_state.Buttons.begin() + index);
    });
    return true;
}

// Lists what can be clicked: each live plain link, and for a menu link one entry per item. A menu
// entry targets the link's target followed by the item and shows '_' as spaces. A menu target that
// is no location has its last field, which ClickLink reads as Nothing, set to true.
std::vector<TPlayLinkEntry> TPlayer::LinkEntries() const
{
    std::vector<TPlayLinkEntry> out;
    if (!m_impl->choosable())
        return out;
    for (size_t k = 0; k < m_state.Links.size(); ++k) {
        const TPlayLink& l = m_state.Links[k];
        if (!l.Live)
            continue;
        if (!l.Menu) {
            out.push_back({static_cast<int>(k), -1, l.Caption, l.Target, false});
            continue;
        }
        for (size_t i = 0; i < l.Items.size(); ++i) {
            std::string caption = l.Items[i];
            std::replace(caption.begin(), caption.end(), '_', ' ');
            const std::string target = l.Target + l.Items[i];
            out.push_back({static_cast<int>(k), static_cast<int>(i), caption, target,
                           m_impl->findLocation(target) < 0});
        }
    }
    return out;
}

// Rebuilds the entries so the index matches LinkEntries' order. An entry marked Nothing is
// accepted but does nothing.
bool TPlayer::ClickLink(int entry)
{
    const std::vector<TPlayLinkEntry> entries = LinkEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()))
        return false;
    const TPlayLinkEntry e = entries[static_cast<size_t>(entry)];
    if (e.Nothing)
        return true;
    const TPlaySource pos = m_state.Links[static_cast<size_t>(e.Link)].Pos;
    const int link = e.Link;
    m_impl->click(e.Target, pos, [this, link] { m_state.Links[static_cast<size_t>(link)].Live = false; });
    return true;
}

// Offers actions only while choosable(). First come the use_inv_<x> heads, each first of its name,
// then, for each held item, its use_<item> location and every use_<item>_<x> head. The use_ lists
// are in text order.
std::vector<TPlayAction> TPlayer::Actions() const
{
    std::vector<TPlayAction> out;
    if (!m_impl->choosable())
        return out;
    auto shown = [](std::string s) {
        std::replace(s.begin(), s.end(), '_', ' ');
        return s;
    };
    const TImpl& impl = *m_impl;
    for (int h : impl.m_useHeads) {
        const std::string& key = impl.headKey(h);
        if (key.starts_with("use_inv_") && key.size() > 8)
            out.push_back({"Inventory > " + shown(std::string(impl.headName(h).substr(8))), key, h});
    }
    for (const TPlayItem& item : m_state.Items) {
        const std::string generic = "use_" + item.Key;
        const std::string prefix = generic + "_";
        const int g = m_impl->findLocation(generic);
        if (g >= 0)
            out.push_back({shown(item.Name), impl.headKey(g), g});
        for (int h : impl.m_useHeads) {
            const std::string& key = impl.headKey(h);
            if (key.size() > prefix.size() && key.starts_with(prefix))
                out.push_back({shown(item.Name) + " > " + shown(std::string(impl.headName(h).substr(prefix.size()))), key, h});
        }
    }
    return out;
}

bool TPlayer::UseAction(int index)
{
    const std::vector<TPlayAction> actions = Actions();
    if (index < 0 || index >= static_cast<int>(actions.size()))
        return false;
    // Runs the chosen use head like a visit, but drops frames first and leaves current_loc
    // unchanged.
    m_state.Frames.clear();
    const int head = actions[static_cast<size_t>(index)].Head;
    m_impl->bumpCount(head);
    m_impl->m_reached[static_cast<size_t>(head)] = true;
    m_state.Pos = {m_impl->m_heads[static_cast<size_t>(head)].Line + 1, 0};
    m_impl->run();
    return true;
}

bool TPlayer::PressKey(int code)
{
    if (m_state.Stop != TPlayStop::Anykey)
        return false;
    // The key code goes into the variable named by anykey, folded; run() then continues after the
    // anykey statement.
    if (!m_state.StopVariable.empty())
        m_state.Vars[FoldLetterCase(m_state.StopVariable)] = TPlayValue::Num(code);
    m_impl->run();
    return true;
}

bool TPlayer::Answer(std::string_view text)
{
    if (m_state.Stop != TPlayStop::Input)
        return false;
    // The answer is stored as text; run() then continues after the input statement.
    if (!m_state.StopVariable.empty())
        m_state.Vars[FoldLetterCase(m_state.StopVariable)] = TPlayValue::Str(std::string(text));
    m_impl->run();
    return true;
}

bool TPlayer::Continue()
{
    if (m_state.Stop != TPlayStop::Pause)
        return false;
    m_impl->run();
    return true;
}

std::string TPlayer::LocationOf(std::string_view target) const
{
    const int loc = m_impl->findLocation(target);
    return loc < 0 ? std::string() : m_impl->headKey(loc);
}

// One entry per location, meaning the first head of each name, in text order, with whether play
// has reached it.
std::vector<TPlayer::TLocationInfo> TPlayer::Locations() const
{
    std::vector<TLocationInfo> out;
    for (size_t k = 0; k < m_impl->m_heads.size(); ++k) {
        const int h = static_cast<int>(k);
        if (m_impl->m_heads[k].First)
            out.push_back({std::string(m_impl->headName(h)), m_impl->headPos(h), static_cast<bool>(m_impl->m_reached[k])});
    }
    return out;
}

// Compiles every text line (compiling only fills the cache) and lists the instructions that never
// ran. A btn spans from its word btn to the end of its caption, an if from its word if to its
// then, and any other instruction covers its own span.
std::vector<TPlayer::TStatementInfo> TPlayer::StatementsNeverRun()
{
    std::vector<TStatementInfo> out;
    for (std::uint32_t line = 0; line < m_impl->m_textLines; ++line) {
        const TCompiled& c = m_impl->compiled(line);
        const std::string_view t = m_impl->lineText(line);
        for (const TInstr& in : c.Instrs) {
            if (in.Ran || in.Kind == IKind::Jump)
                continue;
            const size_t b = in.Kind == IKind::Btn ? t.rfind("btn", in.B) : in.Kind == IKind::If ? in.B - 2 : in.B;
            const size_t e = in.Kind == IKind::Btn ? in.CE : in.E;
            // The min calls keep the slice inside the text and make it empty when b is past e.
            out.push_back({in.Pos, std::string(trim(t.substr(std::min(b, t.size()), e - std::min<size_t>(b, e))))});
        }
    }
    return out;
}

// Breakpoints are keyed by file and line only; their column is ignored.
void TPlayer::SetBreakpoints(const std::vector<TPlaySource>& lines)
{
    m_breakpoints = lines;
    m_impl->m_breakLines.clear();
    for (const TPlaySource& l : lines)
        m_impl->m_breakLines.insert(TImpl::lineKey(l));
}

// Works only from a break. The step depth is measured now, and the statement stopped at runs
// first.
bool TPlayer::Resume(TPlayStep step)
{
    if (m_state.Stop != TPlayStop::Break)
        return false;
    m_impl->m_step = step;
    m_impl->m_stepDepth = m_impl->depth();
    m_impl->m_resuming = true;
    m_impl->run();
    return true;
}

int TPlayer::CallDepth() const { return m_impl->depth(); }

// Sets a variable by its folded name. An inv_<item> name sets that item's count instead and keeps
// the name of an item already held.
void TPlayer::SetVariable(std::string_view name, const TPlayValue& value)
{
    const std::string written(trim(name));
    const std::string key = FoldLetterCase(written);
    if (key.empty())
        return;
    if (key.starts_with("inv_") && key.size() > 4) {
        std::string shown = written.substr(4);
        for (const TPlayItem& item : m_state.Items)
            if (item.Key == key.substr(4))
                shown = item.Name;
        m_impl->setInventory(shown, key.substr(4), TImpl::itemCount(value));
        return;
    }
    m_impl->setVar(key, value);
}

// Like Start with the options' seed, but enters the named location first, which counts the visit
// and sets current_loc to it. If there is no such location, it starts normally and returns false.
bool TPlayer::StartAt(std::string_view location)
{
    const int loc = m_impl->findLocation(location);
    if (loc < 0) {
        Start();
        return false;
    }
    m_state = TPlayState{};
    m_state.Random = m_impl->m_options.Seed;
    const std::string& first = m_impl->headKey(0);
    m_state.Vars["current_loc"] = TPlayValue::Str(first);
    m_state.Vars["previous_loc"] = TPlayValue::Str(first);
    m_impl->enterLocation(loc);
    m_impl->run();
    return true;
}

TPlaySource TPlayer::LocationPos(std::string_view location) const
{
    const int loc = m_impl->findLocation(location);
    return loc < 0 ? TPlaySource{} : m_impl->headPos(loc);
}

// Returns the last head, in head order, of that file at or before the line, that is, the nearest
// one above it; empty when there is none.
std::string TPlayer::LocationAtLine(int file, int line) const
{
    std::string found;
    for (size_t h = 0; h < m_impl->m_heads.size(); ++h) {
        const TPlaySource pos = m_impl->headPos(static_cast<int>(h));
        if (pos.File == file && pos.Line <= line)
            found = std::string(m_impl->headName(static_cast<int>(h)));
    }
    return found;
}

// Lists source lines (file and line) in the order first seen. A line counts as run when any of its
// instructions ran. Jumps and positions without a file are left out, and made lines are never
// visited.
std::vector<TPlaySource> TPlayer::LinesNeverRun()
{
    std::vector<std::uint64_t> order;
    std::unordered_map<std::uint64_t, bool> ran;
    for (std::uint32_t line = 0; line < m_impl->m_textLines; ++line) {
        for (const TInstr& in : m_impl->compiled(line).Instrs) {
            if (in.Kind == IKind::Jump || in.Pos.File < 0)
                continue;
            const std::uint64_t key = TImpl::lineKey(in.Pos);
            const auto [it, fresh] = ran.emplace(key, in.Ran);
            if (fresh)
                order.push_back(key);
            else
                it->second = it->second || in.Ran;
        }
    }
    std::vector<TPlaySource> out;
    for (std::uint64_t key : order)
        if (!ran[key])
            out.push_back({static_cast<int>(key >> 32), static_cast<int>(key & 0xFFFFFFFFu), 1});
    return out;
}
