/*
 * Keeps a sorted list of byte ranges for every match of a search text in one editor, and paints an
 * indicator only over the matches near the view. Show compiles the pattern and searches the whole
 * text. After that, the notices sent before each insert or delete record the changed stretch in
 * m_changed and move the scope. A short single-shot timer then calls Refresh, which searches again
 * only the whole lines around that stretch and shifts the later matches. applyScope filters the
 * full list into m_inScope when a scope exists, markView paints from whichever list is shown, and
 * report sends the status text after changes of matches, caret, selection or focus.
 */
#include "documents/uMatchHighlight.h"

#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

using Sci = QsciScintillaBase;

constexpr int kCountText = 1500;
constexpr int kCurrentText = 1501;
const char* const kCountDefault = "%s match|%s matches";
const char* const kCurrentDefault = "Match %s of %s";

// A language text, or its English wording when the language file lacks it.
QString langOr(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

// Puts the numbers in place of the "%s" marks, in order.
QString fillIn(QString format, std::initializer_list<int> numbers)
{
    // Each number fills the first '%s' left; numbers beyond the marks are dropped. Example: 'Match
    // %s of %s' with {3, 12} gives 'Match 3 of 12'.
    for (int n : numbers) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        format.replace(at, 2, QString::number(n));
    }
    return format;
}

// The end of the line that starts at `pos`: its first CR or LF, or the end.
size_t lineEnd(std::string_view text, size_t pos)
{
    // Example: in 'ab\r\ncd' from 0, the LF is at 3, but a CR at 2 comes first, so the line ends
    // at 2. The CR search stops at the LF, so a CR on a later line is never taken.
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    if (const void* cr = std::memchr(text.data() + pos, '\r', end - pos))
        end = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
    return end;
}

// Line breaks in a text: CR LF, a lone CR or a lone LF.
int lineBreaksIn(std::string_view text)
{
    int count = 0;
    // Example: 'a\r\nb\rc\n' holds 3 breaks. A CR at the text's very end counts as a lone one.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    return count;
}

// Where the next line starts after a line that ends at `end` (CR LF is one break).
size_t nextLine(std::string_view text, size_t end)
{
    // Example: a line ending at 2 in 'ab\r\ncd' gives 4, past both bytes; a lone CR or LF steps
    // one byte.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
    return end + 1;
}

} // namespace

TMatchHighlight& TMatchHighlight::For(TSynEditControl& editor)
{
    // Only a direct child is looked up, and a new one becomes a child of the editor, so For never
    // makes a second highlight for the same editor.
    if (auto* existing = editor.findChild<TMatchHighlight*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TMatchHighlight(&editor);
}

TMatchHighlight::TMatchHighlight(TSynEditControl* editor) : QObject(editor), m_editor(editor)
{
    // Sets up the indicator the marks use: a translucent rounded box drawn under the text.
    m_editor->SendScintilla(Sci::SCI_INDICSETSTYLE, kIndicator, Sci::INDIC_ROUNDBOX);
    m_editor->SendScintilla(Sci::SCI_INDICSETFORE, kIndicator, 0x00C0FF); // amber (BGR)
    m_editor->SendScintilla(Sci::SCI_INDICSETALPHA, kIndicator, 110);
    m_editor->SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, kIndicator, 200);
    m_editor->SendScintilla(Sci::SCI_INDICSETUNDER, kIndicator, 1);
    // Edits move the matches: the changed lines are searched again once
    // typing pauses.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    // Every edit restarts the timer, so Refresh runs 150 ms after the last edit of a burst, not
    // once per keystroke.
    m_refresh->setInterval(150);
    connect(m_refresh, &QTimer::timeout, this, &TMatchHighlight::Refresh);
    // Every change of the text, reported or not as a user's edit (a load
    // replaces the whole text without one); the editor always asks for the
    // notices that come before an insert or a delete.
    connect(m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                // While inactive nothing is tracked; Show searches the whole text again when it
                // activates.
                if (!m_active || length <= 0)
                    return;
                const auto at = static_cast<size_t>(position), bytes = static_cast<size_t>(length);
                // The notices come before the change, so text being deleted is still there and its
                // line breaks are counted from the line numbers of its two ends. An insert counts
                // the breaks in the text it brings.
                if (type & Sci::SC_MOD_BEFOREINSERT) {
                    m_changed.Edit(position, 0, length);
                    if (m_scope)
                        moveScope(at, 0, bytes, 0, text ? lineBreaksIn(std::string_view(text, bytes)) : 0);
                } else if (type & Sci::SC_MOD_BEFOREDELETE) {
                    m_changed.Edit(position, length, 0);
                    if (m_scope) {
                        const auto lineOf = [this](size_t pos) {
                            return static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
                        };
                        moveScope(at, bytes, 0, lineOf(at + bytes) - lineOf(at), 0);
                    }
                } else {
                    // Other notices, including after-change ones, neither record anything nor
                    // restart the timer.
                    return;
                }
                m_refresh->start();
            });
    // Moving the caret or the selection can change which match is current, so the status text is
    // sent again.
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (m_active)
            report();
    });
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] {
        if (m_active)
            report();
    });
    // On focus the status is sent even when inactive, where it is empty, so the status bar shows
    // this editor's state.
    connect(m_editor, &TSynEditControl::focusEntered, this, &TMatchHighlight::report);
    // The view moves: scrolling (the bar follows every scroll of the editor),
    // wrapping, edits; and it grows with the window.
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { markView(false); });
    // markView(false) returns early while the view stays inside the marked lines, so frequent UI
    // updates cost little.
    connect(m_editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { markView(false); });
    // The viewport's resize events reach eventFilter, so a taller view gets its new lines marked.
    m_editor->viewport()->installEventFilter(this);
}

bool TMatchHighlight::eventFilter(QObject* watched, QEvent* event)
{
    // The editor takes its new size after the filters: look once it has.
    if (event->type() == QEvent::Resize && m_active)
        QMetaObject::invokeMethod(this, [this] { markView(false); }, Qt::QueuedConnection);
    // The event is never consumed; the filter only watches.
    return QObject::eventFilter(watched, event);
}

void TMatchHighlight::Show(const std::string& text, TSynSearchOptions options,
                           const std::optional<TSearchSelection>& scope)
{
    // Scopes compare by their given start, end and mode; two absent scopes count as the same.
    const bool sameScope = scope.has_value() == m_scopeSelection.has_value()
                           && (!scope || (scope->start == m_scopeSelection->start && scope->end == m_scopeSelection->end
                                          && scope->mode == m_scopeSelection->mode));
    // Repeating the same search keeps the matches and only catches up with the edits since.
    if (m_active && text == m_text && options == m_options && sameScope) {
        Refresh();
        return;
    }
    m_text = text;
    m_options = options;
    m_scopeSelection = scope;
    m_scope = scope ? scopeOf(*scope) : std::nullopt;
    // An empty text, or a pattern that fails to compile, leaves the highlight inactive, and Clear
    // wipes matches, marks and status.
    m_active = !text.empty() && m_pattern.Compile(m_text, m_options);
    if (!m_active) {
        Clear();
        return;
    }
    m_refresh->stop();
    // The order matters: applyScope filters the fresh list, markView(true) paints from it even if
    // the view has not moved, and report counts it.
    searchAll();
    applyScope();
    markView(true);
    report();
}

std::optional<TMatchHighlight::TScope> TMatchHighlight::scopeOf(const TSearchSelection& selection) const
{
    // An empty selection gives no scope, so every match is shown.
    if (selection.IsEmpty())
        return std::nullopt;
    const long lines = m_editor->SendScintilla(Sci::SCI_GETLINECOUNT);
    // Lines past the text clamp to its last line, and negative ones to 0.
    const auto clampLine = [lines](int line) { return static_cast<int>(std::clamp<long>(line, 0, lines - 1)); };
    const auto lineStart = [this](int line) {
        return static_cast<size_t>(m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    };
    const TSearchPos first = std::min(selection.start, selection.end);
    const TSearchPos last = std::max(selection.start, selection.end);
    TScope scope;
    scope.firstLine = clampLine(first.line);
    scope.lastLine = clampLine(last.line);
    switch (selection.mode) {
    case TSearchSelectionMode::Normal: // columns in bytes
        scope.from = lineStart(scope.firstLine) + static_cast<size_t>(std::max(0, first.column));
        scope.to = lineStart(scope.lastLine) + static_cast<size_t>(std::max(0, last.column));
        break;
    case TSearchSelectionMode::Line:
        scope.from = lineStart(scope.firstLine);
        scope.to = static_cast<size_t>(
            m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(scope.lastLine)));
        break;
    case TSearchSelectionMode::Column: // columns in characters
        scope.columns = true;
        // The smaller and larger columns of the two ends bound the matches by character position
        // in applyScope; from and to only bound the lines.
        scope.leftChar = std::max(0, std::min(selection.start.column, selection.end.column));
        scope.rightChar = std::max(0, std::max(selection.start.column, selection.end.column));
        scope.from = lineStart(scope.firstLine);
        scope.to = static_cast<size_t>(
            m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(scope.lastLine)));
        break;
    }
    return scope;
}

void TMatchHighlight::moveScope(size_t position, size_t removed, size_t inserted, int removedLines, int insertedLines)
{
    // Called before the edit happens, so positions and line numbers belong to the text before it.
    TScope& s = *m_scope;
    const auto line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const auto lineShift = insertedLines - removedLines;
    // Example, scope [10, 20): inserting 3 bytes at 5 moves it to [13, 23). Inserting at 10 counts
    // as inside a non-empty scope and grows it to [10, 23). An edit starting after 20 leaves it
    // unchanged.
    if (position + removed <= s.from && !(removed == 0 && position == s.from && s.from < s.to)) {
        // Before the scope: it moves.
        s.from = s.from + inserted - removed;
        s.to = s.to + inserted - removed;
        s.firstLine += lineShift;
        s.lastLine += lineShift;
    } else if (position <= s.to) {
        // Inside it (or across its start or end): it grows or shrinks with the edit.
        const size_t cutEnd = std::min(position + removed, s.to);
        // Example, scope [10, 20): deleting 5 bytes at 18 cuts only 2 inside (cutEnd 20), so to
        // becomes 18. Deleting 5 at 8 gives [8, 15). to never falls below from.
        s.from = std::min(s.from, position);
        s.firstLine = std::min(s.firstLine, line);
        s.to = std::max(s.from, s.to - (cutEnd - position) + inserted);
        s.lastLine = std::max(s.firstLine, s.lastLine + lineShift);
    }
}

void TMatchHighlight::applyScope()
{
    if (!m_scope)
        return;
    const TScope& s = *m_scope;
    m_inScope.clear();
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), s.from,
                                        [](const std::pair<size_t, size_t>& m, size_t pos) { return m.first < pos; });
    // Matches are sorted by start. The walk begins at the first one starting at or after from and
    // stops at the first that ends past to.
    for (auto it = first; it != m_matches.end() && it->first < s.to; ++it) {
        if (it->second > s.to)
            break;
        if (s.columns) {
            // Inside the columns on its line, counted in characters.
            const auto line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(it->first));
            const long start = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const long left = m_editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start),
                                                      static_cast<long>(it->first));
            const long right = left + m_editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(it->first),
                                                              static_cast<long>(it->second));
            if (left < s.leftChar || right > s.rightChar)
                continue;
        }
        m_inScope.push_back(*it);
    }
}

void TMatchHighlight::ShowSearchSettings(const std::optional<TSearchSelection>& scope)
{
    TSynSearchOptions options;
    // The options come from the program's search settings; the scope passed in is used only with
    // 'Selected text only'.
    if (SearchSettings.caseSensitive)
        options |= TSynSearchOption::MatchCase;
    if (SearchSettings.wholeWords)
        options |= TSynSearchOption::WholeWord;
    if (SearchSettings.regularExpression)
        options |= TSynSearchOption::RegularExpression;
    Show(SearchSettings.text, options, SearchSettings.selectedOnly ? scope : std::nullopt);
}

void TMatchHighlight::Clear()
{
    // The lists, the scope and the marks all go, and report then sends an empty status, since the
    // highlight is inactive.
    m_active = false;
    m_changed.Clear();
    m_refresh->stop();
    m_matches.clear();
    m_inScope.clear();
    m_scope.reset();
    m_scopeSelection.reset();
    clearMarks();
    report();
}

void TMatchHighlight::Refresh()
{
    if (!m_active)
        return;
    // Until both notices are asked for again, the timer comes back every 150 ms and nothing is
    // searched or marked.
    if (!editsReported()) {
        // Edits are being made without notices (a replace run): the
        // stretch they change is reported when the run ends.
        m_refresh->start();
        return;
    }
    m_refresh->stop();
    if (m_changed.Any())
        searchChanged();
    applyScope();
    markView(true);
    report();
}

bool TMatchHighlight::editsReported() const
{
    // Without both before-notices, edits would slip past m_changed and moveScope, and the stored
    // positions would no longer follow the text.
    constexpr long kNotices = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;
    return (m_editor->SendScintilla(Sci::SCI_GETMODEVENTMASK) & kNotices) == kNotices;
}

void TMatchHighlight::searchAll()
{
    m_changed.Clear();
    m_matches.clear();
    // Searching the whole text covers every recorded change, so those are dropped first.
    search(0, static_cast<size_t>(m_editor->SendScintilla(Sci::SCI_GETLENGTH)), m_matches);
}

void TMatchHighlight::searchChanged()
{
    // The stretch is taken and reset before searching, so the next edit starts a fresh one.
    const TChangedStretch changed = m_changed;
    m_changed.Clear();
    const int64_t length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    // Clamped to the text's length in case the recorded stretch runs past it.
    const int64_t newFrom = std::clamp<int64_t>(changed.NewFrom(), 0, length);
    const int64_t newTo = std::clamp<int64_t>(changed.NewTo(), newFrom, length);
    // Whole lines around the changed stretch: a line's matches depend on all
    // of its text.
    const auto lineOf = [this](int64_t pos) {
        return m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    };
    // Example: a change at new bytes [20, 25) inside a line spanning [15, 30) gives from 15 and to
    // 30.
    const int64_t from = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineOf(newFrom)));
    const long lastLine = lineOf(newTo);
    int64_t to = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine));
    // When newTo falls inside the line break, the search runs on to the end of the next line.
    if (to < newTo) // between a CR and its LF
        to = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine + 1));
    // The same lines in the text the matches were found in.
    const int64_t oldFrom = changed.OldFrom() - (newFrom - from);
    const int64_t oldTo = changed.OldTo() + (to - newTo);
    if (oldFrom < 0 || oldTo < oldFrom) { // cannot happen with every edit seen; search it all
        searchAll();
        return;
    }
    std::vector<std::pair<size_t, size_t>> found;
    search(static_cast<size_t>(from), static_cast<size_t>(to), found);
    const auto startsBefore = [](const std::pair<size_t, size_t>& m, size_t pos) { return m.first < pos; };
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), static_cast<size_t>(oldFrom), startsBefore);
    // Old matches starting anywhere in [oldFrom, oldTo] are replaced by those found now. The later
    // ones are shifted into the new text's positions, and the found ones go where the removed ones
    // were, so the list stays sorted.
    const auto last = std::lower_bound(first, m_matches.end(), static_cast<size_t>(oldTo) + 1, startsBefore);
    const int64_t shift = to - oldTo;
    for (auto it = last; it != m_matches.end(); ++it) {
        it->first = static_cast<size_t>(static_cast<int64_t>(it->first) + shift);
        it->second = static_cast<size_t>(static_cast<int64_t>(it->second) + shift);
    }
    const auto at = m_matches.erase(first, last);
    m_matches.insert(at, found.begin(), found.end());
}

void TMatchHighlight::search(size_t from, size_t to, std::vector<std::pair<size_t, size_t>>& out)
{
    // An empty or reversed range finds nothing.
    if (to <= from)
        return;
    // Read where the text lies (see textAroundGap).
    std::vector<TLineMatch> lineMatches;
    const auto searchLine = [&](size_t start, std::string_view line) {
        // Zero-length matches are dropped; the rest are made absolute by adding the line's start.
        m_pattern.FindInLine(line, lineMatches);
        for (const TLineMatch& m : lineMatches)
            if (m.end > m.start)
                out.emplace_back(start + m.start, start + m.end);
    };
    TCandidates candidates = candidatesFor();
    // A line that runs on from the first part into the second is copied and
    // searched whole.
    std::string carried;
    size_t carriedStart = 0;
    bool carrying = false;
    // The range arrives as two string views that together cover [from, to) in order. base is the
    // offset of the current part's first byte in the text.
    const auto parts = m_editor->textAroundGap(from, to);
    size_t base = from;
    for (int n = 0; n < 2; ++n) {
        const std::string_view text = parts[n];
        if (text.empty())
            continue;
        size_t pos = 0;
        if (carrying) {
            const size_t end = lineEnd(text, 0);
            carried.append(text.substr(0, end));
            searchLine(carriedStart, carried);
            carrying = false;
            pos = nextLine(text, end);
        }
        // The first part's last line may run on into the second.
        size_t limit = text.size();
        if (n == 0) {
            // Example: for parts 'ab\ncd' and 'ef\ngh', limit is 3 and 'cd' is carried from from +
            // 3. The second part completes it into 'cdef', then goes on after its first line
            // break. A first part with no break at all is carried whole.
            while (limit > pos && text[limit - 1] != '\n' && text[limit - 1] != '\r')
                --limit;
            if (limit < text.size()) {
                carrying = true;
                carriedStart = base + limit;
                carried.assign(text.substr(limit));
            }
        }
        // Only the lines that may hold a match are searched.
        candidates.startPart();
        // Each candidate is taken back to its line's start, but not before pos, and that whole
        // line is searched once; lines with no candidate are skipped.
        while (pos < limit) {
            const size_t at = candidates.next(text, pos, limit);
            if (at == std::string_view::npos)
                break;
            size_t start = at;
            while (start > pos && text[start - 1] != '\n' && text[start - 1] != '\r')
                --start;
            const size_t end = lineEnd(text, start);
            searchLine(base + start, text.substr(start, end - start));
            pos = nextLine(text, end);
        }
        base += text.size();
    }
    // A line still carried when the second part is empty is searched on its own.
    if (carrying)
        searchLine(carriedStart, carried);
}

TMatchHighlight::TCandidates TMatchHighlight::candidatesFor() const
{
    TCandidates c;
    // A plain case-sensitive search can look for the text itself. Otherwise the pattern gives the
    // bytes a matching line must hold, and an empty set means every line is searched.
    if (!m_options.Has(TSynSearchOption::RegularExpression) && m_options.Has(TSynSearchOption::MatchCase))
        c.needle = m_text; // every match is the text itself
    else
        c.bytes = m_pattern.FilterBytes();
    return c;
}

namespace {

// A byte's next place not looked for yet.
constexpr size_t kNotLooked = std::string_view::npos - 1;

} // namespace

// Positions are per part, so every byte starts each part as not looked for yet; kNotLooked differs
// from npos and from any position below it.
void TMatchHighlight::TCandidates::startPart() { nextByte.assign(bytes.size(), kNotLooked); }

size_t TMatchHighlight::TCandidates::next(std::string_view text, size_t pos, size_t limit)
{
    constexpr size_t npos = std::string_view::npos;
    if (!needle.empty()) {
        const size_t at = text.find(needle, pos);
        // text.find may run past limit; such a hit counts as none.
        return at < limit ? at : npos;
    }
    if (bytes.empty())
        return pos; // every line may hold one
    // The nearest of the bytes; each one's next place is searched again
    // only once it has been passed.
    size_t nearest = npos;
    for (size_t i = 0; i < bytes.size(); ++i) {
        size_t& at = nextByte[i];
        // A cached npos means the byte is absent from the rest of the part, and it is never
        // searched again. Example with bytes 'ab' from pos 0: a at 5 and b at 9 give 5. At pos 8,
        // a is searched again while b stays at 9.
        if (at == kNotLooked || (at != npos && at < pos)) {
            const void* hit = std::memchr(text.data() + pos, bytes[i], limit - pos);
            at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : npos;
        }
        nearest = std::min(nearest, at);
    }
    return nearest;
}

void TMatchHighlight::markView(bool always)
{
    // Nothing is marked while edits go unreported, since stored positions may then lag behind the
    // text.
    if (!m_active || !editsReported())
        return;
    const long lines = m_editor->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long top = m_editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long shown = m_editor->SendScintilla(Sci::SCI_LINESONSCREEN);
    // Visible lines are mapped to document lines, so wrapped lines are counted right.
    const int first = static_cast<int>(m_editor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, top));
    const int last = static_cast<int>(std::min(
        lines - 1, m_editor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top + shown))));
    if (!always && m_markedFirst >= 0 && first >= m_markedFirst && last <= m_markedLast)
        return;
    if (m_changed.Any()) {
        // The matches wait for the changed lines: search them now.
        Refresh();
        return;
    }
    clearMarks();
    m_markedFirst = std::max(0, first - kMarginLines);
    m_markedLast = static_cast<int>(std::min<long>(lines - 1, last + kMarginLines));
    const auto from = static_cast<size_t>(
        m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(m_markedFirst)));
    const auto to = static_cast<size_t>(
        m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(m_markedLast)));
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    const auto& matches = this->shown();
    auto it = std::lower_bound(matches.begin(), matches.end(), from,
                               [](const std::pair<size_t, size_t>& m, size_t pos) { return m.first < pos; });
    // Only matches starting inside the marked lines are filled, found by binary search from the
    // lines' first byte.
    for (; it != matches.end() && it->first < to; ++it)
        m_editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(it->first),
                                static_cast<long>(it->second - it->first));
}

void TMatchHighlight::clearMarks()
{
    // Resetting the marked lines to -1 makes the next markView paint again whatever the view
    // shows.
    m_markedFirst = m_markedLast = -1;
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, m_editor->SendScintilla(Sci::SCI_GETLENGTH));
}

int TMatchHighlight::CurrentNumber() const
{
    const auto& matches = shown();
    if (matches.empty())
        return 0;
    const auto [selStart, selEnd] = m_editor->selectionBytes();
    // The first match that ends after the selection's start.
    auto it = std::upper_bound(matches.begin(), matches.end(), selStart,
                               [](size_t pos, const std::pair<size_t, size_t>& m) { return pos < m.second; });
    if (it == matches.end() || it->first > selStart || (selEnd > selStart && selEnd > it->second))
        return 0;
    return static_cast<int>(it - matches.begin()) + 1;
}

QString TMatchHighlight::StatusText() const
{
    if (!m_active)
        return {};
    const int current = CurrentNumber();
    // With a current match, the status gives its number and the count; otherwise only the count,
    // in the language's plural form.
    if (current > 0)
        return fillIn(langOr(kCurrentText, kCurrentDefault), {current, Count()});
    return QString::fromStdString(PluralTextOr(kCountText, kCountDefault, Count()));
}

void TMatchHighlight::report()
{
    // Nothing is sent when no status handler is set.
    if (const auto& show = EditorServices().ShowSearchStatus)
        show(StatusText());
}
