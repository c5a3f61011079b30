#include "quest/uZAKLexer.h"

#include "quest/SynHighlighterZAK.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>

#include <algorithm>
#include <limits>
#include <cstdint>
#include <string_view>

namespace {

constexpr size_t kFlushBytes = 64 * 1024;
// Lines between the styled part and the view that are left for later (about
// 100 KB of text); a shorter distance is coloured on the way.
constexpr long kSkipLines = 2000;
// A token is found reading at most this many bytes past its end.
constexpr long kLookAhead = 8;
// How far back a token's start is looked for before an edit, in bytes.
constexpr long kSearchBack = 512;
// How many tokens after an edit are compared with the old colours.
constexpr int kResyncTries = 256;

QColor toQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

std::optional<TColor> toTColor(const QColor& c)
{
    if (!c.isValid())
        return std::nullopt;
    return RGBColor(c.red(), c.green(), c.blue());
}

} // namespace

TZAKLexer::TZAKLexer(TSynCustomHighlighter* highlighter, QObject* parent) : QsciLexerCustom(parent)
{
    m_textColor = defaultColor();
    m_paperColor = defaultPaper();
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    setFont(fixed);
    setHighlighter(highlighter);
}

TZAKLexer::~TZAKLexer() { detach(); }

void TZAKLexer::detach()
{
    if (m_highlighter && !m_highlighterAlive.expired())
        m_highlighter->RemoveChangeListener(m_listenerId);
    m_highlighter = nullptr;
    m_highlighterAlive.reset();
    m_listenerId = 0;
}

void TZAKLexer::setHighlighter(TSynCustomHighlighter* highlighter)
{
    if (highlighter == m_highlighter && (!highlighter || !m_highlighterAlive.expired()))
        return;
    detach();
    m_highlighter = highlighter;
    if (highlighter) {
        m_highlighterAlive = highlighter->AliveToken();
        m_readingRevision = highlighter->ReadingRevision();
        m_listenerId = highlighter->AddChangeListener([this] {
            refreshStyles();
            // Lines read differently: every token may change, not only its colour.
            if (const TSynCustomHighlighter* hl = this->highlighter(); hl && hl->ReadingRevision() != m_readingRevision) {
                m_readingRevision = hl->ReadingRevision();
                invalidateStyling();
            }
        });
    }
    refreshStyles();
    invalidateStyling();
}

TSynCustomHighlighter* TZAKLexer::highlighter() const
{
    return m_highlighterAlive.expired() ? nullptr : m_highlighter;
}

int TZAKLexer::styleOf(const TSynHighlighterAttributes* attribute) const
{
    if (!attribute || !m_highlighter)
        return 0;
    const int count = m_highlighter->AttrCount();
    for (int i = 0; i < count; ++i)
        if (m_highlighter->Attribute(i) == attribute)
            return i + 1;
    return 0;
}

TSynHighlighterAttributes* TZAKLexer::attributeOf(int style) const
{
    const TSynCustomHighlighter* hl = highlighter();
    return hl ? hl->Attribute(style - 1) : nullptr;
}

void TZAKLexer::setBackgroundColor(const QColor& color) { setPaper(color, -1); }

const char* TZAKLexer::language() const { return "ZAKL"; }

QString TZAKLexer::description(int style) const
{
    if (style == 0)
        return QStringLiteral("Default");
    if (const TSynHighlighterAttributes* attribute = attributeOf(style))
        return QString::fromStdString(attribute->Name());
    return {};
}

QColor TZAKLexer::color(int style) const
{
    const TSynHighlighterAttributes* attribute = attributeOf(style);
    if (attribute && attribute->Foreground())
        return toQColor(*attribute->Foreground());
    return m_textColor;
}

QColor TZAKLexer::paper(int style) const
{
    const TSynHighlighterAttributes* attribute = attributeOf(style);
    if (attribute && attribute->Background())
        return toQColor(*attribute->Background());
    return m_paperColor;
}

QFont TZAKLexer::font(int style) const
{
    QFont f = m_font;
    if (const TSynHighlighterAttributes* attribute = attributeOf(style)) {
        f.setBold(attribute->Style() & fsBold);
        f.setItalic(attribute->Style() & fsItalic);
        f.setUnderline(attribute->Style() & fsUnderline);
    }
    return f;
}

void TZAKLexer::setColor(const QColor& color, int style)
{
    if (TSynHighlighterAttributes* attribute = attributeOf(style)) {
        attribute->SetForeground(toTColor(color)); // notifies, which refreshes the styles
        return;
    }
    m_textColor = color;
    // The base class's own default follows; it calls back here with its style.
    if (!m_syncingDefaults) {
        m_syncingDefaults = true;
        setDefaultColor(color);
        m_syncingDefaults = false;
        refreshStyles();
    }
}

void TZAKLexer::setPaper(const QColor& color, int style)
{
    if (TSynHighlighterAttributes* attribute = attributeOf(style)) {
        attribute->SetBackground(toTColor(color));
        return;
    }
    m_paperColor = color;
    if (!m_syncingDefaults) {
        m_syncingDefaults = true;
        setDefaultPaper(color);
        m_syncingDefaults = false;
        refreshStyles();
    }
}

void TZAKLexer::setFont(const QFont& font, int /*style*/)
{
    m_font = font;
    m_font.setBold(false);
    m_font.setItalic(false);
    m_font.setUnderline(false);
    if (!m_syncingDefaults) {
        m_syncingDefaults = true;
        setDefaultFont(m_font);
        m_syncingDefaults = false;
        refreshStyles();
    }
}

void TZAKLexer::refreshStyles()
{
    std::vector<int> styles{0, QsciScintillaBase::STYLE_DEFAULT};
    if (const TSynCustomHighlighter* hl = highlighter())
        for (int i = 0; i < hl->AttrCount(); ++i)
            styles.push_back(i + 1);
    // The editor connects to these signals when the lexer is set, and applies
    // each style at once; a style's tokens repaint in the new colours.
    for (int style : styles) {
        emit colorChanged(color(style), style);
        emit paperChanged(paper(style), style);
        emit fontChanged(font(style), style);
    }
}

void TZAKLexer::invalidateStyling()
{
    forgetStyledStretch();
    m_expectedMark = -1;
    if (!editor())
        return;
    // Styling restarts from the top as the editor needs it.
    editor()->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0UL, 0L);
    editor()->viewport()->update();
}

void TZAKLexer::flushStyles()
{
    if (m_styleBuffer.empty())
        return;
    editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<uintptr_t>(m_styleBuffer.size()),
                            static_cast<const char*>(m_styleBuffer.data()));
    m_styleBuffer.clear();
}

// The highlighter splits every line on its own: the state handed in only
// passes on what the previous line ended in (an unclosed "#...$" string, state
// 3, carries on over empty lines) and never changes the tokens. So any line can
// be coloured without the lines above it; only the state needs the line above.
// Within a line a token is found from its first byte on, reading at most a few
// bytes past its end, so the line can also be coloured again from any token's
// start.
//
// The editor keeps one mark, "styled up to here", and asks for everything from
// the start of that mark's line to the end of what it paints. After a jump far
// ahead (the end of a big text, a search hit) that would colour megabytes
// nobody looks at; instead the lines of the view (and a page above it) are
// coloured and the mark goes back where it was, so the lines in between are
// coloured when they are shown.
//
// The lexer also remembers the stretch it has coloured (m_validFrom..m_validTo)
// and which part of it edits have changed since (m_dirtyFrom..m_dirtyTo), so
// that a request for lines already coloured costs nothing and an edit costs
// the tokens around it, not its whole line: on a line of a megabyte that is
// the difference between a few microseconds and some milliseconds per key,
// twice per key (once for the edit, once for the paint).
void TZAKLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const long docLength = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (end > docLength)
        end = static_cast<int>(docLength);
    if (start >= end)
        return;

    // What is remembered holds only if every edit since was reported, and the
    // mark moved only where those edits put it.
    const long reported = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
    const bool trusted = (ed->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK) & reported) == reported;
    if (!trusted || m_expectedMark < 0 || docLength != m_expectedLength
        || start != lineStartAt(std::min(m_expectedMark, m_lowestEdit)))
        forgetStyledStretch();
    noteLinesChanged();

    const long firstLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1));
    const long markLine = firstLine;
    long from = firstLine;
    // A page above the first line shown, so that scrolling up a little finds it coloured.
    const long onScreen = std::max(1L, ed->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const long viewTop = ed->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                           static_cast<unsigned long>(ed->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    const long wanted = std::max(0L, viewTop - onScreen);
    // Word wrap measures lines with their styles, so its requests for lines
    // outside the view get every line they ask for; without it nothing outside
    // the view needs colours.
    const bool wrapping = ed->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE) != QsciScintillaBase::SC_WRAP_NONE;
    const bool skip = wanted - firstLine > kSkipLines && (lastLine >= wanted || !wrapping);
    if (skip)
        from = wanted;
    if (from <= lastLine) {
        const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        const long fromPos = lineStartOf(from);
        const long endPos = lastLine + 1 < lineCount ? lineStartOf(lastLine + 1) : docLength;
        const bool known = m_validFrom <= fromPos && fromPos < m_validTo && (m_dirtyFrom < 0 || m_dirtyFrom >= fromPos);
        if (known && highlighter()) {
            if (m_dirtyFrom >= 0) {
                // Again from a token a little before the first change, up to the
                // first token after the last one where the old tokens carry on.
                const long dirtyLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_dirtyFrom));
                const long dirtyEndLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_dirtyTo));
                // A highlighter that reads whole lines starts at the line's
                // start, and a token after the change may differ anywhere in it.
                const bool wholeLines = highlighter()->ReadsWholeLine(static_cast<std::size_t>(
                    ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(dirtyLine))
                    - lineStartOf(dirtyLine)));
                const long begin = wholeLines ? lineStartOf(dirtyLine) : tokenStartBefore(m_dirtyFrom, dirtyLine);
                const long resyncFrom = m_dirtyLines || wholeLines ? std::numeric_limits<long>::max() : m_dirtyTo + kLookAhead;
                // With lines added or removed, the state stored for the line
                // holding the change's end belonged to another line. A change
                // that goes on past the request (a replacement over the whole
                // text) is coloured as far as the request; the rest stays changed.
                const long stopLine = std::min(m_dirtyLines ? dirtyEndLine + 1 : dirtyEndLine, std::max(lastLine, dirtyLine));
                const long styledTo = styleLines(dirtyLine, begin, stopLine,
                                                 enteringState(dirtyLine, skip && lineStartOf(dirtyLine) <= m_validFrom), resyncFrom, m_validTo);
                if (styledTo < m_dirtyTo) {
                    m_dirtyFrom = styledTo;
                } else {
                    m_dirtyFrom = m_dirtyTo = -1;
                    m_dirtyLines = false;
                }
                m_validTo = std::max(m_validTo, styledTo);
            }
            if (m_dirtyFrom < 0 && m_validTo < endPos) {
                const long line = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_validTo));
                m_validTo = std::max(m_validTo, styleLines(line, lineStartOf(line), lastLine, enteringState(line, skip && lineStartOf(line) <= m_validFrom),
                                                           std::numeric_limits<long>::max(), 0));
            }
        } else {
            const long styledTo = styleLines(from, fromPos, lastLine, enteringState(from, skip), std::numeric_limits<long>::max(), 0);
            rememberStyled(fromPos, styledTo);
        }
    }
    if (skip) {
        ed->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(lineStartOf(markLine)), 0L);
    } else if (m_validTo > m_validFrom && m_validFrom <= lineStartOf(markLine)) {
        // Everything before the request was coloured already: the mark may go
        // on to the end of what is known to be coloured.
        const long known = m_dirtyFrom >= 0 ? std::min(m_validTo, lineStartAt(m_dirtyFrom)) : m_validTo;
        if (known > ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED))
            ed->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(known), 0L);
    }
    if (!trusted)
        forgetStyledStretch();
    m_expectedMark = ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    m_expectedLength = docLength;
    m_lowestEdit = std::numeric_limits<long>::max();
}

long TZAKLexer::lineStartOf(long line) const
{
    return editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

long TZAKLexer::lineStartAt(long position) const
{
    return lineStartOf(editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

int TZAKLexer::styleAt(long position) const
{
    return static_cast<int>(editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

// A token's first byte at least kLookAhead bytes before `position` on its
// line, found where the colour changes (a change of colour is always a
// change of token); the line's start when none is near.
long TZAKLexer::tokenStartBefore(long position, long line) const
{
    const long lineStart = lineStartOf(line);
    const long lineEnd = editor()->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // Before the line's last byte, so that at least one token is read again.
    const long last = std::min(position - kLookAhead, lineEnd - 1);
    for (long p = last; p > lineStart && last - p < kSearchBack; --p)
        if (styleAt(p - 1) != styleAt(p))
            return p;
    return lineStart;
}

std::uint8_t TZAKLexer::enteringState(long line, bool unknown)
{
    if (line == 0)
        return 0;
    if (unknown)
        return stateBefore(line);
    return static_cast<std::uint8_t>(
        editor()->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)));
}

void TZAKLexer::rememberStyled(long from, long to)
{
    if (to <= from)
        return;
    const bool touches = m_validTo > m_validFrom && from <= m_validTo && to >= m_validFrom;
    if (!touches) {
        m_validFrom = from;
        m_validTo = to;
        m_dirtyFrom = m_dirtyTo = -1;
        m_dirtyLines = false;
        return;
    }
    m_validFrom = std::min(m_validFrom, from);
    m_validTo = std::max(m_validTo, to);
    if (m_dirtyFrom >= from && m_dirtyTo <= to) {
        m_dirtyFrom = m_dirtyTo = -1;
        m_dirtyLines = false;
    } else if (m_dirtyFrom >= from && m_dirtyFrom < to) {
        // The part coloured now no longer counts as changed.
        m_dirtyFrom = to;
    }
}

void TZAKLexer::forgetStyledStretch()
{
    m_lineCountBefore = -1;
    m_validFrom = m_validTo = 0;
    m_dirtyFrom = m_dirtyTo = -1;
    m_dirtyLines = false;
}

// Called before the editor changes its text: the remembered stretch follows
// the edit, and the edit is noted as changed.
void TZAKLexer::textChanging(int position, int modificationType, int length)
{
    const bool insert = modificationType & QsciScintillaBase::SC_MOD_BEFOREINSERT;
    const bool remove = modificationType & QsciScintillaBase::SC_MOD_BEFOREDELETE;
    if ((!insert && !remove) || length <= 0)
        return;
    const long pos = position;
    const long len = length;
    m_lowestEdit = std::min(m_lowestEdit, pos);
    m_expectedLength += insert ? len : -len;
    if (m_validTo <= m_validFrom)
        return;
    if (pos < m_validFrom) {
        // Above the stretch: the state it starts with may change; it is
        // coloured again as it is asked for.
        forgetStyledStretch();
        return;
    }
    QsciScintilla* ed = editor();
    noteLinesChanged();
    if (insert) {
        if (pos > m_validTo)
            return;
        m_validTo += len;
        if (m_dirtyFrom < 0) {
            m_dirtyFrom = pos;
            m_dirtyTo = pos + len;
        } else {
            if (m_dirtyTo > pos)
                m_dirtyTo += len;
            m_dirtyFrom = std::min(m_dirtyFrom, pos);
            m_dirtyTo = std::max(m_dirtyTo, pos + len);
        }
    } else {
        if (pos >= m_validTo)
            return;
        m_validTo -= std::min(len, m_validTo - pos);
        if (m_dirtyFrom < 0) {
            m_dirtyFrom = m_dirtyTo = pos;
        } else {
            m_dirtyFrom = std::min(m_dirtyFrom, pos);
            if (m_dirtyTo >= pos + len)
                m_dirtyTo -= len;
            else if (m_dirtyTo > pos)
                m_dirtyTo = pos;
            m_dirtyTo = std::max(m_dirtyTo, pos);
        }
    }
    m_dirtyTo = std::min(m_dirtyTo, m_validTo);
    m_dirtyFrom = std::min(m_dirtyFrom, m_dirtyTo);
    // Whether this edit adds or removes lines shows at the next look.
    m_lineCountBefore = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
}

// An edit inside the stretch that changed the number of lines changed which
// line each stored state belongs to.
void TZAKLexer::noteLinesChanged()
{
    if (m_lineCountBefore >= 0 && m_dirtyFrom >= 0
        && editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) != m_lineCountBefore)
        m_dirtyLines = true;
    m_lineCountBefore = -1;
}

void TZAKLexer::setEditor(QsciScintilla* editor)
{
    if (QsciScintilla* old = this->editor())
        disconnect(old, &QsciScintillaBase::SCN_MODIFIED, this, nullptr);
    QsciLexerCustom::setEditor(editor);
    forgetStyledStretch();
    m_expectedMark = -1;
    if (editor)
        connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int position, int modificationType, const char*, int length, int, int, int, int, int, int) {
                    textChanging(position, modificationType, length);
                });
}

std::uint8_t TZAKLexer::stateBefore(long line)
{
    QsciScintilla* ed = editor();
    TSynCustomHighlighter* hl = highlighter();
    // Empty lines pass the state on; the last line with text sets it.
    for (long l = line - 1; l >= 0; --l) {
        const long lineStart = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
        const long lineEnd = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
        if (lineEnd == lineStart)
            continue;
        const auto* text = reinterpret_cast<const char*>(ed->SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lineStart), lineEnd - lineStart));
        hl->ResetLineState();
        hl->StartLine(std::string_view(text, static_cast<size_t>(lineEnd - lineStart)), static_cast<int>(l));
        while (!hl->AtLineEnd())
            hl->NextToken();
        return hl->LineState();
    }
    return 0;
}

long TZAKLexer::styleLines(long line, long startPos, long lastLine, std::uint8_t stateIn, long resyncFrom, long resyncLimit)
{
    QsciScintilla* ed = editor();
    const long docLength = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    TSynCustomHighlighter* hl = highlighter();
    startStyling(static_cast<int>(startPos));
    if (!hl) {
        const long lastEnd = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
        const long to = std::min(lastEnd, docLength);
        setStyling(static_cast<int>(to - startPos), 0);
        return to;
    }

    const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    hl->SetLineState(stateIn);

    // The style of a token is its attribute's place in the highlighter's list;
    // the list is read once here, not searched through the highlighter for
    // each of the (on a long line, hundreds of thousands of) tokens.
    std::vector<const TSynHighlighterAttributes*> attributes(static_cast<size_t>(hl->AttrCount()));
    for (size_t i = 0; i < attributes.size(); ++i)
        attributes[i] = hl->Attribute(static_cast<int>(i));
    const auto styleFor = [&attributes](const TSynHighlighterAttributes* attribute) {
        if (!attribute)
            return char(0);
        const auto it = std::find(attributes.begin(), attributes.end(), attribute);
        return it == attributes.end() ? char(0) : static_cast<char>(it - attributes.begin() + 1);
    };

    m_styleBuffer.clear();
    long from = startPos; // where this line's reading starts: its start, or a token inside it
    int resyncTries = 0;
    for (; line < lineCount; ++line) {
        const long lineStart = lineStartOf(line);
        const long lineEnd = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const long nextStart = line + 1 < lineCount ? lineStartOf(line + 1) : docLength;
        // A view of this line only: the text is not copied, and the editor's gap
        // moves at most across this line.
        const long length = lineEnd - from;
        const char* text = length > 0
            ? reinterpret_cast<const char*>(ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                              static_cast<unsigned long>(from), length))
            : "";
        const std::string_view part(text, static_cast<size_t>(std::max(0L, length)));
        if (from > lineStart)
            hl->StartLinePart(part, static_cast<int>(line));
        else
            hl->StartLine(part, static_cast<int>(line));
        while (!hl->AtLineEnd()) {
            // Past the changed bytes, a token that starts where an old one
            // started (the old colours change there) is followed by the old
            // tokens to the end of the line: the rest is coloured already, and
            // the line's state stays. Only the old colours of this line are
            // compared, which are not written until the line is done.
            const long at = from + hl->TokenStart();
            if (at >= resyncFrom && at > lineStart && at < resyncLimit && resyncTries < kResyncTries) {
                ++resyncTries;
                if (styleAt(at - 1) != styleAt(at)) {
                    flushStyles();
                    return at;
                }
            }
            m_styleBuffer.insert(m_styleBuffer.end(), static_cast<size_t>(hl->TokenLength()),
                                 styleFor(hl->TokenAttributes()));
            hl->NextToken();
        }
        m_styleBuffer.insert(m_styleBuffer.end(), static_cast<size_t>(nextStart - std::max(lineEnd, from)), char(0));
        if (m_styleBuffer.size() >= kFlushBytes)
            flushStyles();

        const long state = hl->LineState();
        const long oldState = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line));
        if (state != oldState)
            ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), state);
        from = nextStart;
        // Past the requested range, go on only while the state handed to the
        // next line differs from what it was given before.
        if (line >= lastLine && state == oldState)
            break;
        hl->SetLineState(static_cast<std::uint8_t>(state));
    }
    flushStyles();
    return from;
}
