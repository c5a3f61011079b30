#include "documents/uEditorSearch.h"

#include "core/uAsk.h"
#include "core/untLang.h"
#include "documents/dlgConfirmReplace.h"
#include "documents/dlgReplaceText.h"
#include "documents/dlgSearchProgress.h"
#include "documents/dlgSearchText.h"
#include "documents/uEditorReplace.h"
#include "documents/uEditorText.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A text of this program's own, with its English wording when the language
// file does not carry it.
constexpr int kSearchErrorText = 533;
const char* const kSearchErrorDefault = "The regular expression cannot be used:\r\n%s";
constexpr int kTimeLimitText = 1101;
const char* const kTimeLimitDefault =
    "The search was stopped: it took longer than %s seconds. Try a simpler regular expression.";
constexpr int kCancelledText = 1102;
const char* const kCancelledDefault = "The search was cancelled.";
constexpr int kReplacedText = 1103;
const char* const kReplacedDefault = "Replacements made: %s.";
constexpr int kNotFoundText = 1104;
const char* const kNotFoundDefault = "\"%s\" was not found.";
constexpr int kReplacingText = 1700;
const char* const kReplacingDefault = "Replacing...";
// A replace run over a text this large goes on under the progress window
// after this long (not the usual delay), so that the window keeps answering
// within a frame or two.
constexpr long kResponsiveTextBytes = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kResponsiveDelay{25};

QString ownText(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

QString ownText(int number, const char* fallback, const QString& arg)
{
    return QString::fromStdString(FormatText(ownText(number, fallback).toStdString(), arg.toStdString()));
}

std::chrono::milliseconds& progressDelay()
{
    static std::chrono::milliseconds delay{300};
    return delay;
}

std::chrono::milliseconds& timeLimit()
{
    static std::chrono::milliseconds limit = kSearchTimeLimit;
    return limit;
}

using Sci = QsciScintillaBase;

long sci(const QsciScintilla& e, unsigned msg, unsigned long w = 0, long l = 0)
{
    return e.SendScintilla(msg, w, l);
}

long lineStart(const QsciScintilla& e, int line)
{
    return sci(e, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

// The editor's lines, read in place from the buffer (its gap moved to the
// end once, so later reads copy nothing). A line read right after the one
// before it starts where that one's break ends, so a run through the text
// asks the editor for no line positions. Changed() must follow every change
// of the text.
class TScintillaLines final : public ITextLines {
public:
    explicit TScintillaLines(const QsciScintilla& editor) : m_e(editor) {}

    void Changed()
    {
        m_count = -1;
        m_length = -1;
        m_nextLine = -1;
        m_fixedLine = -1;
        for (TSeen& seen : m_seen)
            seen = {};
    }

    int Count() const override
    {
        if (m_count < 0)
            m_count = static_cast<int>(sci(m_e, Sci::SCI_GETLINECOUNT));
        return m_count;
    }

    // The editor's buffer has a gap where the last edit was. Lines are read
    // where they lie, on either side of it: moving the gap out of the way
    // would move the text behind it, which a replace run (an edit per match,
    // then the next line read) would pay once per match.
    std::string_view Line(int index) const override
    {
        if (m_length < 0)
            m_length = sci(m_e, Sci::SCI_GETLENGTH);
        const long start = index == m_nextLine ? m_nextStart : lineStart(m_e, index);
        m_nextLine = -1;
        if (start < 0 || start > m_length)
            return {};
        // The stretch from the line's start that lies on one side of the gap.
        const long gap = std::clamp(sci(m_e, Sci::SCI_GETGAPPOSITION), 0L, m_length);
        const long stretchEnd = start < gap ? gap : m_length;
        const auto* p = reinterpret_cast<const char*>(
            sci(m_e, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), stretchEnd - start));
        if (!p)
            return {};
        // The line ends at its first CR or LF (the editor knows no other breaks).
        const char* end = p + (stretchEnd - start);
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        const char* lineEnd = cr ? cr : stop;
        if (lineEnd < end && !(*lineEnd == '\r' && lineEnd + 1 == end && stretchEnd < m_length)) {
            m_nextLine = index + 1;
            m_nextStart = start + (lineEnd - p) + (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
            return {p, static_cast<size_t>(lineEnd - p)};
        }
        if (stretchEnd == m_length)
            return {p, static_cast<size_t>(lineEnd - p)};
        // The line goes on past the gap (or its CR is the gap's last byte):
        // the gap moves to the line's start, across this line only.
        const long length = sci(m_e, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index)) - start;
        const auto* whole = reinterpret_cast<const char*>(
            sci(m_e, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), std::max(0L, length)));
        if (index + 1 < Count()) {
            m_nextLine = index + 1;
            m_nextStart = lineStart(m_e, index + 1);
        }
        return whole ? std::string_view(whole, static_cast<size_t>(std::max(0L, length))) : std::string_view();
    }

    int SeekLine(int from, int to, std::string_view bytes) const override
    {
        if (bytes.empty() || bytes.size() > kSeenSlots || from < 0 || to < 0 || from >= Count() || to >= Count())
            return from;
        if (m_length < 0)
            m_length = sci(m_e, Sci::SCI_GETLENGTH);
        const bool forward = to >= from;
        const int first = forward ? from : to;
        const int last = forward ? to : from;
        // The far end of the range (`to`) stays the same for a whole run.
        const long begin = forward ? (first == m_nextLine ? m_nextStart : lineStart(m_e, first)) : fixedStart(first);
        const long end = forward ? fixedStart(last + 1) : startOrLength(last + 1);
        // Only a range on one side of the buffer's gap is looked through (see
        // Line); across it, the lines are read one by one.
        const long gap = sci(m_e, Sci::SCI_GETGAPPOSITION);
        if (begin < gap && gap < end)
            return from;
        const char* text = nullptr;
        if (end <= gap)
            text = reinterpret_cast<const char*>(sci(m_e, Sci::SCI_GETRANGEPOINTER, 0UL, end));
        else if (const auto* stretch = reinterpret_cast<const char*>(
                     sci(m_e, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(begin), end - begin)))
            text = stretch - begin; // places count from the text's start, as above
        if (!text)
            return from;
        long found = -1;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const long at = seek(text, i, bytes[i], begin, end, forward);
            if (at >= 0 && (found < 0 || (forward ? at < found : at > found)))
                found = at;
        }
        if (found < 0)
            return forward ? to + 1 : to - 1;
        // A byte on the line `from` itself (the common case for a frequent
        // byte) needs no look-up of its line: no break lies between them.
        const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
        if (forward && std::find_if(text + begin, text + found, isBreak) == text + found)
            return from;
        if (!forward) {
            long lineEnd = end; // without the break that ends `from`
            if (last + 1 < Count() && lineEnd > found && text[lineEnd - 1] == '\n')
                --lineEnd;
            if (last + 1 < Count() && lineEnd > found && text[lineEnd - 1] == '\r')
                --lineEnd;
            if (std::find_if(text + found, text + lineEnd, isBreak) == text + lineEnd)
                return from;
        }
        const int line = static_cast<int>(sci(m_e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(found)));
        return forward ? std::max(line, from) : std::min(line, from);
    }

private:
    long startOrLength(int line) const { return line < Count() ? lineStart(m_e, line) : m_length; }

    // Where a line starts (the text's length past the last line), kept for the
    // one line asked for again and again.
    long fixedStart(int line) const
    {
        if (line != m_fixedLine) {
            m_fixedLine = line;
            m_fixedStart = startOrLength(line);
        }
        return m_fixedStart;
    }

    static constexpr size_t kSeenSlots = 2;
    // What one byte's last look found: its first (forward) or last (backward)
    // place within [begin, end), or -1 for none there. A run that moves on
    // through the text asks again with a range inside the one looked at, so
    // each byte is looked for once per run rather than once per line.
    struct TSeen {
        char byte = 0;
        bool forward = true;
        long begin = -1;
        long end = -1;
        long at = -1;
    };

    long seek(const char* text, size_t slot, char byte, long begin, long end, bool forward) const
    {
        TSeen& seen = m_seen[slot];
        if (seen.begin >= 0 && seen.byte == byte && seen.forward == forward) {
            if (forward && begin >= seen.begin && end <= seen.end && (seen.at < 0 || seen.at >= begin))
                return seen.at >= 0 && seen.at < end ? seen.at : -1;
            if (!forward && begin >= seen.begin && end <= seen.end && (seen.at < 0 || seen.at < end))
                return seen.at >= begin ? seen.at : -1;
        }
        const size_t size = static_cast<size_t>(std::max(0L, end - begin));
        const void* hit = forward ? std::memchr(text + begin, byte, size) : ::memrchr(text + begin, byte, size);
        seen = {byte, forward, begin, end, hit ? static_cast<const char*>(hit) - text : -1};
        return seen.at;
    }

    const QsciScintilla& m_e;
    mutable int m_count = -1;
    mutable long m_length = -1;
    mutable int m_nextLine = -1; // the line m_nextStart starts; -1: none known
    mutable long m_nextStart = 0;
    mutable TSeen m_seen[kSeenSlots];
    mutable int m_fixedLine = -1; // the line m_fixedStart starts; -1: none known
    mutable long m_fixedStart = 0;
};

TSearchPos searchPos(const QsciScintilla& e, long position)
{
    const int line = static_cast<int>(sci(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    return {line, static_cast<int>(position - lineStart(e, line))};
}

long position(const QsciScintilla& e, TSearchPos pos) { return lineStart(e, pos.line) + pos.column; }

// Characters from the start of the position's line, plus virtual space.
TSearchPos characterPos(const QsciScintilla& e, long position, long virtualSpace)
{
    const int line = static_cast<int>(sci(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const long chars = sci(e, Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart(e, line)), position);
    return {line, static_cast<int>(chars + virtualSpace)};
}

TSearchSelection currentSelection(const QsciScintilla& e)
{
    TSearchSelection selection;
    const long mode = sci(e, Sci::SCI_GETSELECTIONMODE);
    if (mode == Sci::SC_SEL_RECTANGLE || mode == Sci::SC_SEL_THIN) {
        selection.mode = TSearchSelectionMode::Column;
        selection.start = characterPos(e, sci(e, Sci::SCI_GETRECTANGULARSELECTIONANCHOR),
                                       sci(e, Sci::SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE));
        selection.end = characterPos(e, sci(e, Sci::SCI_GETRECTANGULARSELECTIONCARET),
                                     sci(e, Sci::SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE));
        return selection;
    }
    selection.mode = mode == Sci::SC_SEL_LINES ? TSearchSelectionMode::Line : TSearchSelectionMode::Normal;
    selection.start = searchPos(e, sci(e, Sci::SCI_GETANCHOR));
    selection.end = searchPos(e, sci(e, Sci::SCI_GETCURRENTPOS));
    return selection;
}

// Selects from anchor to caret; when the caret's line is out of view, the
// view scrolls so that the line stands in its middle.
void selectAndShow(QsciScintilla& e, long anchor, long caret)
{
    const long docLine = sci(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long visible = sci(e, Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(docLine));
    const long first = sci(e, Sci::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = std::max(1L, sci(e, Sci::SCI_LINESONSCREEN));
    // Judged before selecting: selecting scrolls the caret into view by itself.
    const bool outOfView = visible < first || visible >= first + onScreen;
    sci(e, Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    if (outOfView)
        sci(e, Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, visible - onScreen / 2)));
}

// The edits of one Replace run, made in the buffer as they are answered and
// handed to the undo history and the editor's listeners as few replacements
// when the run ends. QScintilla reports each edit with a count of the
// characters from the start of the text when an assistive technology
// listens, so 100,000 edits reported one by one (and undone one by one)
// would take minutes; made again through TEditorReplacement, the run is one
// undo step of a few pieces that is undone at once. While the run lasts,
// edits are neither recorded nor reported; each keeps the bytes it replaced
// and the bytes it put in, so that the end can take the text back to what it
// was and make the run again without a copy of the whole text. Word wrap,
// which makes every edit slower the longer the text is, is switched off while
// edits come without a question (after All): nothing is shown then until the
// run ends.
class TEditGroup {
public:
    explicit TEditGroup(QsciScintilla& e)
        : m_e(e),
          m_wrapMode(sci(e, Sci::SCI_GETWRAPMODE)),
          m_eventMask(sci(e, Sci::SCI_GETMODEVENTMASK)),
          m_collecting(sci(e, Sci::SCI_GETUNDOCOLLECTION) != 0)
    {
        // Nothing at all: the flags that come with every edit (user action,
        // start of an action) would let its report through.
        sci(m_e, Sci::SCI_SETMODEVENTMASK, 0UL);
        sci(m_e, Sci::SCI_SETUNDOCOLLECTION, 0UL);
    }

    ~TEditGroup() { Finish(std::chrono::milliseconds::max()); }
    TEditGroup(const TEditGroup&) = delete;
    TEditGroup& operator=(const TEditGroup&) = delete;

    // Replaces `length` bytes at `position` by `text`; `asked`: the person
    // has just been shown the match.
    void replace(long position, long length, const std::string& text, bool asked)
    {
        if (!asked && !m_unwrapped && m_wrapMode != Sci::SC_WRAP_NONE) {
            sci(m_e, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
            m_unwrapped = true;
        }
        m_edits.push_back({position, static_cast<long>(text.size()), m_oldBytes.size(), length, m_newBytes.size()});
        if (length > 0)
            m_oldBytes.append(rangePointer(position, length), static_cast<size_t>(length));
        m_newBytes += text;
        m_editUnits += editUnits(m_edits.back());
        replaceTarget(position, position + length, text.data(), static_cast<long>(text.size()));
    }

    // Ends the run for about `slice` at a time; true once it has ended: the
    // edits are taken back, newest first (the undo history fits the text
    // again), then the whole run is made again, recorded and reported, as
    // one undo step. Over a large text each step is made in pieces, so that
    // the window can answer between slices.
    bool Finish(std::chrono::milliseconds slice)
    {
        const auto start = std::chrono::steady_clock::now();
        while (m_phase != Phase::Done) {
            step();
            // (In milliseconds: the longest slice would not fit in nanoseconds.)
            if (m_phase != Phase::Done
                && std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) >= slice)
                return false;
        }
        return true;
    }
    // How far Finish has come, of Total(), in units of about a byte moved.
    long Done() const { return m_done + (m_replacement ? m_replacement->Done() : 0); }
    long Total() const { return m_editUnits + (m_replacement ? m_replacement->Total() : m_editUnits); }

private:
    static constexpr size_t kEditsPerStep = 512;
    enum class Phase { Run, TakeBack, PutRun, Done };
    struct TEdit {
        long position; // in the text as the edit found it
        long newLength;
        size_t oldAt; // the replaced bytes, in m_oldBytes
        long oldLength;
        size_t newAt; // the bytes put in, in m_newBytes
    };
    static long editUnits(const TEdit& edit) { return edit.newLength + edit.oldLength + 64; }

    // One piece of the way to the end of the run.
    void step()
    {
        switch (m_phase) {
        case Phase::Run:
            if (m_edits.empty()) {
                reportAgain();
                restoreWrap();
                m_phase = Phase::Done;
            } else {
                m_phase = Phase::TakeBack;
            }
            break;
        case Phase::TakeBack: // unreported: the edits undone, newest first
            for (size_t i = 0; i < kEditsPerStep && m_undone < m_edits.size(); ++i) {
                const TEdit& edit = m_edits[m_edits.size() - 1 - m_undone];
                replaceTarget(edit.position, edit.position + edit.newLength, m_oldBytes.data() + edit.oldAt, edit.oldLength);
                m_done += editUnits(edit);
                ++m_undone;
            }
            if (m_undone == m_edits.size()) {
                m_oldBytes = std::string();
                reportAgain();
                m_replacement = std::make_unique<TEditorReplacement>(m_e, editsInOriginalText());
                m_edits = std::vector<TEdit>();
                m_newBytes = std::string();
                m_e.beginUndoAction();
                m_phase = Phase::PutRun;
            }
            break;
        case Phase::PutRun: // reported and recorded: the run made again, one piece a step
            if (m_replacement->Step()) {
                m_e.endUndoAction();
                restoreWrap();
                m_phase = Phase::Done;
            }
            break;
        case Phase::Done:
            break;
        }
    }

    // The run's edits as places in the text as it was before the run. A run
    // goes one way: forwards each edit lies behind the ones before it (which
    // have moved it by what they added), backwards before them (unmoved).
    std::vector<TTextEdit> editsInOriginalText() const
    {
        const size_t n = m_edits.size();
        std::vector<TTextEdit> out;
        out.reserve(n);
        const auto edit = [this](const TEdit& e, long at) {
            return TTextEdit{static_cast<size_t>(at), static_cast<size_t>(e.oldLength),
                             m_newBytes.substr(e.newAt, static_cast<size_t>(e.newLength))};
        };
        bool forwards = true;
        bool backwards = true;
        for (size_t i = 1; i < n; ++i) {
            forwards = forwards && m_edits[i].position >= m_edits[i - 1].position + m_edits[i - 1].newLength;
            backwards = backwards && m_edits[i].position + m_edits[i].oldLength <= m_edits[i - 1].position;
        }
        if (forwards) {
            long added = 0;
            for (const TEdit& e : m_edits) {
                out.push_back(edit(e, e.position - added));
                added += e.newLength - e.oldLength;
            }
        } else if (backwards) {
            for (auto it = m_edits.rbegin(); it != m_edits.rend(); ++it)
                out.push_back(edit(*it, it->position));
        } else {
            // Any other order: each edit moved back by the growth of the
            // earlier edits that stand before it when it is made.
            std::vector<long> now(n);
            for (size_t i = 0; i < n; ++i) {
                long added = 0;
                for (size_t j = 0; j < i; ++j) {
                    if (now[j] < m_edits[i].position)
                        added += m_edits[j].newLength - m_edits[j].oldLength;
                    else
                        now[j] += m_edits[i].newLength - m_edits[i].oldLength;
                }
                now[i] = m_edits[i].position;
                out.push_back(edit(m_edits[i], m_edits[i].position - added));
            }
        }
        return out;
    }

    // Edits are recorded and reported again, as before the run.
    void reportAgain()
    {
        sci(m_e, Sci::SCI_SETUNDOCOLLECTION, m_collecting ? 1UL : 0UL);
        sci(m_e, Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_eventMask));
    }

    void restoreWrap()
    {
        if (m_unwrapped)
            sci(m_e, Sci::SCI_SETWRAPMODE, static_cast<unsigned long>(m_wrapMode));
        m_unwrapped = false;
    }

    const char* rangePointer(long at, long length) const
    {
        return reinterpret_cast<const char*>(
            sci(m_e, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(at), length));
    }

    void replaceTarget(long start, long end, const char* text, long length)
    {
        sci(m_e, Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        m_e.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(length), text);
    }

    QsciScintilla& m_e;
    long m_wrapMode;
    bool m_unwrapped = false;
    long m_eventMask;
    bool m_collecting;
    std::vector<TEdit> m_edits; // the run's edits, in order
    std::string m_oldBytes;     // the bytes they replaced, one after another
    std::string m_newBytes;     // the bytes they put in, one after another
    long m_editUnits = 0;
    size_t m_undone = 0; // edits taken back so far, newest first
    Phase m_phase = Phase::Run;
    std::unique_ptr<TEditorReplacement> m_replacement; // the run made again
    long m_done = 0;
};

std::function<void()>& beepFunction()
{
    static std::function<void()> beep;
    return beep;
}

void searchBeep()
{
    if (beepFunction())
        beepFunction()();
    else
        QApplication::beep();
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

QStringList toList(const std::vector<std::string>& entries)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string& e : entries)
        list << fromUtf8(e);
    return list;
}

std::vector<std::string> toVector(const QStringList& list)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(list.size()));
    for (const QString& s : list)
        entries.push_back(s.toStdString());
    return entries;
}

} // namespace

int FindAndReplace(QsciScintilla& editor, std::string_view searchText, std::string_view replaceText,
                   TSynSearchOptions options, const TReplaceTextEvent& onReplaceText, std::string* error,
                   const TSearchSelection* scope, TSearchOutcome* details)
{
    // A read-only text is searched but never changed.
    if (editor.isReadOnly())
        options = options.Without(TSynSearchOption::Replace)
                      .Without(TSynSearchOption::ReplaceAll)
                      .Without(TSynSearchOption::Prompt);
    const bool replacing = options.Has(TSynSearchOption::Replace) || options.Has(TSynSearchOption::ReplaceAll);
    const bool backwards = options.Has(TSynSearchOption::Backwards);

    TSearchRequest request;
    request.searchText = searchText;
    request.replaceText = replaceText;
    request.options = options;
    request.caret = searchPos(editor, sci(editor, Sci::SCI_GETCURRENTPOS));
    request.selection = currentSelection(editor);
    request.scope = scope;
    request.timeLimit = timeLimit();

    const QString search = QString::fromUtf8(searchText.data(), static_cast<qsizetype>(searchText.size()));
    const QString replacement = QString::fromUtf8(replaceText.data(), static_cast<qsizetype>(replaceText.size()));

    TScintillaLines lines(editor);
    TSearchCallbacks callbacks;
    bool asked = false; // the match about to be replaced was shown in a question
    if (onReplaceText) {
        callbacks.confirm = [&](const TSearchMatch& match, const std::string&) {
            asked = true;
            const long start = lineStart(editor, match.line) + match.column;
            const long end = start + match.length;
            selectAndShow(editor, backwards ? end : start, backwards ? start : end);
            const long column = sci(editor, Sci::SCI_COUNTCHARACTERS,
                                    static_cast<unsigned long>(lineStart(editor, match.line)), start);
            const TReplaceAction action = onReplaceText(search, replacement, match.line + 1, static_cast<int>(column) + 1);
            lines.Changed(); // the question ran code of its own: read afresh
            return action;
        };
    }
    // Each replacement is made when it is decided, so that the next question
    // shows the text as it has become; the run goes to the undo history as
    // one step when it ends.
    std::unique_ptr<TEditGroup> group;
    if (replacing) {
        group = std::make_unique<TEditGroup>(editor);
        callbacks.replace = [&](const TReplacement& r) {
            group->replace(lineStart(editor, r.line) + r.column, r.length, r.text, std::exchange(asked, false));
            lines.Changed();
        };
    }

    const bool large = replacing && sci(editor, Sci::SCI_GETLENGTH) > kResponsiveTextBytes;
    const std::chrono::milliseconds delay = large ? std::min(progressDelay(), kResponsiveDelay) : progressDelay();
    TSearchRun run(lines, request, callbacks);
    if (!run.Continue(delay)) {
        // A long run goes on under the progress dialog, whose own modal loop
        // drives it slice by slice until it ends or is cancelled.
        TSearchProgressDialog progress(run, editor.window());
        UserPrompts().execDialog(progress);
        run.Cancel(); // the dialog may have closed some other way
    }
    TSearchOutcome outcome = run.Outcome();
    if (group && !group->Finish(delay)) {
        // Handing a long run's edits to the undo history goes on under the
        // progress dialog too; it cannot be cancelled (it ends soon).
        TSlicedWork work;
        work.step = [&group](std::chrono::milliseconds slice) { return group->Finish(slice); };
        work.done = [&group] { return group->Done(); };
        work.total = [&group] { return group->Total(); };
        work.caption = [] { return ownText(kReplacingText, kReplacingDefault); };
        TSearchProgressDialog progress(std::move(work), editor.window());
        UserPrompts().execDialog(progress);
    }
    group.reset(); // ends whatever is left at once
    if (details)
        *details = outcome;
    if (error)
        *error = outcome.error;
    if (outcome.count > 0) {
        const long caret = position(editor, outcome.caret);
        const long selStart = position(editor, outcome.selStart);
        const long selEnd = position(editor, outcome.selEnd);
        selectAndShow(editor, caret == selStart ? selEnd : selStart, caret);
    }
    return outcome.count;
}

std::chrono::milliseconds SetSearchProgressDelay(std::chrono::milliseconds delay)
{
    return std::exchange(progressDelay(), delay);
}

std::chrono::milliseconds SetSearchTimeLimit(std::chrono::milliseconds limit)
{
    return std::exchange(timeLimit(), limit);
}

void ShowSearchStatus(QWidget* window, const QString& text)
{
    if (!window)
        return;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(window, &tip);
}

std::function<void()> SetSearchBeep(std::function<void()> beep)
{
    return std::exchange(beepFunction(), std::move(beep));
}

QString SearchErrorText(const std::string& error)
{
    std::string format = LangText(kSearchErrorText);
    if (format.empty())
        format = kSearchErrorDefault;
    return fromUtf8(FormatText(format, error));
}

TEditorSearch::TEditorSearch(QWidget* window, QsciScintilla* editor, bool& continueFromCaret,
                             TSearchSeries* series)
    : m_window(window), m_editor(editor), m_continueFromCaret(continueFromCaret),
      m_series(series ? *series : m_ownSeries)
{
}

void TEditorSearch::ShowSearchDialog(bool replace)
{
    TSearchSettings& s = SearchSettings;
    TTextReplaceDialog* replaceDialog = replace ? new TTextReplaceDialog(m_window) : nullptr;
    const std::unique_ptr<TTextSearchDialog> dialog(replaceDialog ? replaceDialog
                                                                  : new TTextSearchDialog(m_window));
    dialog->setBackwards(s.backwards);
    dialog->setCaseSensitive(s.caseSensitive);
    dialog->setFromCaret(s.fromCaret);
    dialog->setSelectedOnly(s.selectedOnly);
    dialog->setText(fromUtf8(s.text));
    dialog->setHistory(toList(s.history));
    if (replaceDialog) {
        replaceDialog->setReplaceText(fromUtf8(s.replaceText));
        replaceDialog->setReplaceHistory(toList(s.replaceHistory));
    }
    dialog->setWholeWords(s.wholeWords);
    dialog->setRegularExpression(s.regularExpression);

    if (UserPrompts().execDialog(*dialog) != QDialog::Accepted)
        return;

    s.backwards = dialog->backwards();
    s.caseSensitive = dialog->caseSensitive();
    s.fromCaret = dialog->fromCaret();
    s.selectedOnly = dialog->selectedOnly();
    s.wholeWords = dialog->wholeWords();
    s.regularExpression = dialog->regularExpression();
    s.text = dialog->text().toStdString();
    s.history = toVector(dialog->history());
    if (replaceDialog) {
        s.replaceText = replaceDialog->replaceText().toStdString();
        s.replaceHistory = toVector(replaceDialog->replaceHistory());
    }
    m_continueFromCaret = s.fromCaret;
    if (!s.text.empty()) {
        RunSearch(replace, s.backwards);
        m_continueFromCaret = true;
    }
}

void TEditorSearch::RunSearch(bool replace, bool backwards)
{
    const TSearchSettings& s = SearchSettings;
    const TSynSearchOptions options = RunSearchOptions(s, replace, backwards, m_continueFromCaret);
    m_regularExpression = s.regularExpression;
    std::string error;
    // The settings may change while a confirmation is open; the run keeps its texts.
    const std::string searchText = s.text;
    const std::string replaceText = s.replaceText;

    // "Selected text only": a run that starts on the match the last one
    // found keeps to the selection the series started in; any other
    // selection starts a new series.
    const TSearchSelection selection = currentSelection(*m_editor);
    std::optional<TSearchSelection>& remembered = m_series.scope;
    const std::optional<TSearchSelection>& last = m_series.lastFound;
    if (!s.selectedOnly || !last || !remembered || !(last->start == selection.start)
        || !(last->end == selection.end) || last->mode != selection.mode)
        remembered.reset();
    if (s.selectedOnly && !remembered && !selection.IsEmpty())
        remembered = selection;
    const TSearchSelection* scope = remembered && m_continueFromCaret ? &*remembered : nullptr;

    TSearchOutcome outcome;
    const int count = FindAndReplace(
        *m_editor, searchText, replaceText, options,
        [this](const QString& search, const QString& replacement, int line, int column) {
            return SynEditorReplaceText(search, replacement, line, column);
        },
        &error, scope, &outcome);
    delete ConfirmReplaceDialog;

    // What the status bar says at the end: why the run stopped, that nothing
    // was found, and for a replace run how many replacements it made.
    QStringList status;
    const bool replacing = options.Has(TSynSearchOption::Replace) && !m_editor->isReadOnly();
    if (!error.empty()) {
        UserPrompts().error(WindowTitleText(fromUtf8(LangText(254))), SearchErrorText(error));
    } else if (outcome.stopped == TSearchStop::TimeLimit) {
        UserPrompts().error(WindowTitleText(fromUtf8(LangText(254))),
                            ownText(kTimeLimitText, kTimeLimitDefault,
                                    QString::number(static_cast<double>(timeLimit().count()) / 1000.0)));
    } else if (outcome.stopped == TSearchStop::Cancelled) {
        status << ownText(kCancelledText, kCancelledDefault);
    } else if (count == 0) {
        searchBeep();
        status << ownText(kNotFoundText, kNotFoundDefault, fromUtf8(searchText));
        const long start = sci(*m_editor, Sci::SCI_GETSELECTIONSTART);
        const long end = sci(*m_editor, Sci::SCI_GETSELECTIONEND);
        sci(*m_editor, Sci::SCI_GOTOPOS, static_cast<unsigned long>(backwards ? start : end));
    }
    if (replacing && error.empty() && count > 0)
        status << ownText(kReplacedText, kReplacedDefault, QString::number(outcome.replaced));
    if (!status.isEmpty())
        ShowSearchStatus(m_window, status.join(QLatin1Char(' ')));
    m_series.lastFound = currentSelection(*m_editor);
    // Repeated runs in this window go on from the caret from now on, also
    // when the search text came from another window.
    m_continueFromCaret = true;
}

void TEditorSearch::SearchForText(const QString& text)
{
    SearchSettings.text = text.toStdString();
    m_continueFromCaret = SearchSettings.fromCaret;
    RunSearch(false, SearchSettings.backwards);
    m_continueFromCaret = true;
}

TReplaceAction TEditorSearch::SynEditorReplaceText(const QString& searchText, const QString& replaceText,
                                                   int line, int column)
{
    // Replacing a text by itself is pointless; a pattern's replacement is
    // judged by the engine against the text found.
    if (!m_regularExpression && searchText == replaceText)
        return TReplaceAction::Skip;

    const QsciScintilla& e = *m_editor;
    const long start = lineStart(e, line - 1);
    const long pos = sci(e, Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column - 1);
    const int x = static_cast<int>(sci(e, Sci::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = static_cast<int>(sci(e, Sci::SCI_POINTYFROMPOSITION, 0, pos));
    const int height = static_cast<int>(sci(e, Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1)));
    const QPoint match = m_editor->viewport()->mapToGlobal(QPoint(x, y));
    const QRect editorRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());

    if (!ConfirmReplaceDialog)
        ConfirmReplaceDialog = new TConfirmReplaceDialog(nullptr);
    const QPointer<TConfirmReplaceDialog> dialog = ConfirmReplaceDialog;
    dialog->LoadTexts();
    const QScreen* screen = m_editor->screen();
    dialog->PrepareConfirmation(editorRect, match.x(), match.y(), match.y() + height, searchText,
                                screen ? screen->availableGeometry() : QRect());
    const int result = UserPrompts().execDialog(*dialog);
    return dialog ? TConfirmReplaceDialog::ActionOf(result) : TReplaceAction::Cancel;
}
