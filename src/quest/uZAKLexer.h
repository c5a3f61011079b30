// Paints a QScintilla editor from a model highlighter, line by line.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>

#include <cstdint>
#include <memory>
#include <vector>

class TSynCustomHighlighter;
class TSynHighlighterAttributes;

// A QsciLexerCustom that asks a TSynCustomHighlighter for the tokens of each
// line and keeps the highlighter's end-of-line state in the editor's line
// states. Style 0 is the editor's own text (line breaks, anything without an
// attribute); style i + 1 draws the highlighter's attribute i with its colours
// and font style. An attribute without a colour of its own shows the lexer's
// default text colour and paper, which setColor, setPaper and
// setBackgroundColor set when given no style (or a style without attribute).
// The font (the system fixed-pitch font at 10 pt until setFont) is shared by
// every style; attributes only add bold, italic and underline.
//
// The highlighter is not owned. The lexer listens to its attribute changes and
// restyles the editor at once; it stops listening when detached or destroyed,
// and copes with a highlighter that is destroyed first.
class TZAKLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TZAKLexer(TSynCustomHighlighter* highlighter = nullptr, QObject* parent = nullptr);
    ~TZAKLexer() override;

    // Attaches another highlighter (or none) and restyles the whole text.
    void setHighlighter(TSynCustomHighlighter* highlighter);
    TSynCustomHighlighter* highlighter() const;

    // The style that draws the attribute; 0 for none or an unknown attribute.
    int styleOf(const TSynHighlighterAttributes* attribute) const;
    // The attribute a style draws, or null.
    TSynHighlighterAttributes* attributeOf(int style) const;

    // The paper behind every token whose attribute has no background of its own.
    void setBackgroundColor(const QColor& color);

    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla* editor) override;

    QColor color(int style) const override;
    QColor paper(int style) const override;
    QFont font(int style) const override;

public slots:
    // With style -1 or a style without attribute: the default text colour.
    // With an attribute's style: that attribute's foreground.
    void setColor(const QColor& color, int style = -1) override;
    // The same for the background.
    void setPaper(const QColor& color, int style = -1) override;
    // The font of every style, whatever style is given.
    void setFont(const QFont& font, int style = -1) override;

private:
    void detach();
    // Tells the editor the current colours and fonts of every style.
    void refreshStyles();
    void invalidateStyling();
    void flushStyles();
    // Colours lines from `line` (from `startPos`, its start or a token's start
    // inside it) to at least `lastLine`, and on while the state a line ends
    // with differs from the one stored; `stateIn` is the state handed to
    // `line`. From `resyncFrom` up to `resyncLimit`, stops at the first token
    // whose start is also an old token's start. Returns where it stopped.
    long styleLines(long line, long startPos, long lastLine, std::uint8_t stateIn, long resyncFrom, long resyncLimit);
    // The state the highlighter ends the line before `line` with.
    std::uint8_t stateBefore(long line);
    // The state handed to `line`: worked out from the lines above when the
    // stored one is `unknown`.
    std::uint8_t enteringState(long line, bool unknown);
    long tokenStartBefore(long position, long line) const;
    long lineStartOf(long line) const;
    long lineStartAt(long position) const;
    int styleAt(long position) const;
    void rememberStyled(long from, long to);
    void forgetStyledStretch();
    void textChanging(int position, int modificationType, int length);
    void noteLinesChanged();

    TSynCustomHighlighter* m_highlighter = nullptr;
    std::weak_ptr<const void> m_highlighterAlive;
    int m_listenerId = 0;
    unsigned m_readingRevision = 0;
    std::vector<char> m_styleBuffer;
    QColor m_textColor;
    QColor m_paperColor;
    QFont m_font;
    bool m_syncingDefaults = false;
    // The stretch coloured and unchanged since, except for the changed part
    // (-1: none), whose edits may have added or removed lines.
    long m_validFrom = 0;
    long m_validTo = 0;
    long m_dirtyFrom = -1;
    long m_dirtyTo = -1;
    bool m_dirtyLines = false;
    // The line count before the last edit noted as changed; -1: none pending.
    long m_lineCountBefore = -1;
    // What the next request must look like for the above to hold: the mark
    // left after the last one (-1: unknown), the text's length, the first edit.
    long m_expectedMark = -1;
    long m_expectedLength = 0;
    long m_lowestEdit = 0;
};
