#include "quest/uZAKLexer.h"

#include "quest/SynHighlighterZAK.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr size_t kFlushBytes = 64 * 1024;
// Lines between the styled part and the view that are left for later (about
// 100 KB of text); a shorter distance is coloured on the way.
constexpr long kSkipLines = 2000;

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
        m_listenerId = highlighter->AddChangeListener([this] { refreshStyles(); });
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
//
// The editor keeps one mark, "styled up to here", and asks for everything from
// that mark to the end of what it paints. After a jump far ahead (the end of a
// big text, a search hit) that would colour megabytes nobody looks at; instead
// the lines of the view (and a page above it) are coloured and the mark goes
// back where it was, so the lines in between are coloured when they are shown.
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
    if (from <= lastLine)
        styleLines(from, lastLine, skip);
    if (skip)
        ed->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING,
                          static_cast<unsigned long>(
                              ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(markLine))),
                          0L);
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

void TZAKLexer::styleLines(long line, long lastLine, bool unknownStateBefore)
{
    QsciScintilla* ed = editor();
    const long docLength = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    TSynCustomHighlighter* hl = highlighter();
    const long lineStart0 = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    startStyling(static_cast<int>(lineStart0));
    if (!hl) {
        const long lastEnd = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
        setStyling(static_cast<int>(std::min(lastEnd, docLength) - lineStart0), 0);
        return;
    }

    const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    if (line == 0)
        hl->ResetLineState();
    else if (unknownStateBefore)
        hl->SetLineState(stateBefore(line));
    else
        hl->SetLineState(static_cast<std::uint8_t>(
            ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1))));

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
    long lineStart = lineStart0;
    for (; line < lineCount; ++line) {
        const long lineEnd = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const long nextStart = line + 1 < lineCount
            ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
            : docLength;
        // A view of this line only: the text is not copied, and the editor's gap
        // moves at most across this line.
        const long length = lineEnd - lineStart;
        const char* text = length > 0
            ? reinterpret_cast<const char*>(ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                              static_cast<unsigned long>(lineStart), length))
            : "";
        hl->StartLine(std::string_view(text, static_cast<size_t>(length)), static_cast<int>(line));
        while (!hl->AtLineEnd()) {
            m_styleBuffer.insert(m_styleBuffer.end(), static_cast<size_t>(hl->TokenLength()),
                                 styleFor(hl->TokenAttributes()));
            hl->NextToken();
        }
        m_styleBuffer.insert(m_styleBuffer.end(), static_cast<size_t>(nextStart - lineEnd), char(0));
        if (m_styleBuffer.size() >= kFlushBytes)
            flushStyles();

        const long state = hl->LineState();
        const long oldState = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line));
        if (state != oldState)
            ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), state);
        // Past the requested range, go on only while the state handed to the
        // next line differs from what it was given before.
        if (line >= lastLine && state == oldState)
            break;
        hl->SetLineState(static_cast<std::uint8_t>(state));
        lineStart = nextStart;
    }
    flushStyles();
}
