// The editor control of a document window: a QScintilla editor with the
// settings of a quest editor and the small set of operations the window needs.
//
// Text is UTF-8 in the editor's buffer; a file's line breaks stay as they were
// loaded. Lines are counted from 0 here; the window converts at its edges.
#pragma once

#include "core/uCodePage.h"
#include "documents/uEditAppIntfs.h"

#include <Qsci/qsciscintilla.h>

#include <array>
#include <string>
#include <utility>
#include <string_view>

class TSynCustomHighlighter;
class QsciLexer;

// Kinds of a status change, combined with |.
enum TSynStatusChange : unsigned {
    scAll = 1,
    scCaret = 2,
    scSelection = 4,
    scModified = 8,
    scInsertMode = 16,
    scReadOnly = 32,
};

// Every jump to a line (a location, a reference, a problem, a line number, a
// map node) goes through here: the caret to the byte of the line (both from
// 0), the line near the top of the view with two of the rows shown before it
// in sight. Rows are counted as the editor shows them: with word wrap a long
// line takes several, so the line number alone is no row number.
void ShowLineNearTop(QsciScintillaBase& editor, int line, int byte = 0);

// The bytes [from, to) of an editor's text as the two parts that lie before
// and after its buffer's gap (either may be empty); nothing moves in the buffer.
std::array<std::string_view, 2> TextAroundGap(const QsciScintillaBase& editor, size_t from, size_t to);
// The whole text of an editor, copied once (no detour through UTF-16).
std::string EditorTextCopy(const QsciScintillaBase& editor);

class TSynEditControl : public QsciScintilla {
    Q_OBJECT

public:
    explicit TSynEditControl(QWidget* parent = nullptr);
    ~TSynEditControl() override;

    // Lines. An empty text has no lines; a text that ends with a line break
    // has an empty last line.
    int lineCount() const;
    std::string lineText(int line) const;
    // Points into the buffer; valid until the next change.
    std::string_view lineView(int line) const;
    // Appends a line at the end as an undoable edit, reported like any other.
    void appendLine(std::string_view utf8);
    // Empties the text and the undo history; reports no text change.
    void clearLines();
    // Loads a whole text (NUL bytes included) with its line breaks as they are;
    // new line breaks typed afterwards are `newLineBreak`. Not undoable, reports
    // no text change, leaves the text unmodified.
    void loadText(std::string_view utf8, TLineBreak newLineBreak);
    TLineBreak newLineBreak() const { return m_newLineBreak; }
    // The whole buffer without a copy; valid until the next change.
    std::string_view textView() const;
    // The bytes [from, to) as the two parts that lie before and after the
    // buffer's gap (either may be empty). Unlike textView this moves nothing:
    // asking for the text in one piece moves the gap to its end (a copy of
    // everything behind it), and the next key moves it back.
    std::array<std::string_view, 2> textAroundGap(size_t from, size_t to) const;
    std::string wholeText() const { return std::string(textView()); }
    // True when every line is empty (the text holds only line breaks).
    bool allLinesEmpty() const;

    // Inserts at the caret, replacing the selection, as one undoable edit; the
    // caret ends behind the text. Line breaks in the text become the
    // document's own.
    void insertAtCaret(std::string_view utf8);
    // Replaces the selection with nothing (one undoable edit).
    void deleteSelection();
    bool canPaste() const;
    void cut() override;
    void paste() override;
    void undo() override;
    void redo() override;

    // Byte offsets in the buffer (as textView gives it).
    size_t caretByte() const;
    // Selects from `anchor` to `caret` and scrolls the caret's line into view,
    // centred when it was outside the view.
    void selectBytes(size_t anchor, size_t caret);
    // The selection as (start, end), start <= end.
    std::pair<size_t, size_t> selectionBytes() const;

    // Caret, counted from 1.
    TCaretPos caretPos() const;
    void setCaretPos(TCaretPos pos);
    // Moves the caret to another line (from 1), keeping its column where the line allows.
    void setCaretLine(int line);

    // Bookmarks 0 to 9 at a line and column (from 1).
    void setBookmark(int number, int line, int column);
    // Caret to the bookmark, selection cleared, its line scrolled into view
    // (centred when it was outside the view).
    void gotoBookmark(int number);
    void clearBookmark(int number);
    bool isBookmarkSet(int number) const;

    // The modified state. Unlike the editor's own save point it can be set,
    // which an append through the line list needs.
    bool modifiedState() const;
    void setModifiedState(bool value);

    bool wordWrap() const;
    // The user's choice: also ends the large-text mode below.
    void setWordWrap(bool on);
    // Wrapping lays out every line of the text, which costs seconds on a text
    // of many megabytes; loadText therefore leaves word wrap off for a text
    // larger than this, until setWordWrap turns it on again.
    static constexpr size_t kWrapLimitBytes = 4 * 1024 * 1024;
    // The same for a text with a line longer than this: the editor lays a
    // line out whole after every key on it, and wrapped, measures it again
    // for its wrap (a key on a 1 MB wrapped line costs ~40 ms, unwrapped ~30).
    static constexpr size_t kWrapLineLimitBytes = 256 * 1024;
    // True while word wrap is off because the loaded text was too large, or
    // held a line longer than kWrapLineLimitBytes (then wrapOffForLongLine).
    bool wrapOffForSize() const { return m_wrapOffForSize; }
    bool wrapOffForLongLine() const { return m_wrapOffForSize && m_longLine; }
    // True when the loaded text was larger than kWrapLimitBytes (until the
    // next load). Such an editor offers assistive technologies a plain
    // editable field without the text: the editor library's text interface
    // counts the characters from the start of the text on every caret move.
    bool largeText() const { return m_largeText; }

    // Attaches a highlighter (nullptr detaches). The control makes the
    // painting adapter; the highlighter stays the caller's.
    void setHighlighter(TSynCustomHighlighter* highlighter);
    TSynCustomHighlighter* highlighter() const { return m_highlighter; }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_paper; }
    void repaintText();

    // The font of the text: the system fixed-pitch font at 10 pt.
    QFont textFont() const { return m_font; }

signals:
    // After every change that enters the undo history (typing, deleting,
    // pasting, inserting, undo, redo); once per user action.
    void contentChanged();
    // The kinds of TSynStatusChange that changed.
    void statusChanged(unsigned changes);
    void focusEntered();
    void focusLeft();
    // The context menu is asked for at a screen position.
    void popupRequested(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Collects the text changes of one user action into one report.
    class ChangeBatch {
    public:
        explicit ChangeBatch(TSynEditControl* c);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        TSynEditControl* m_c;
    };
    // Changes made while one is alive are not reported.
    class Silence {
    public:
        explicit Silence(TSynEditControl* c) : m_c(c) { ++m_c->m_silent; }
        ~Silence() { --m_c->m_silent; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;

    private:
        TSynEditControl* m_c;
    };

    void onModified(int position, int modificationType, const char* text, int length,
                    int linesAdded, int line, int foldNow, int foldPrev, int token,
                    int annotationLinesAdded);
    void flushQueuedChange();
    bool smartTab();
    void updateGutterWidth();
    void applyLook();
    std::string_view lineBreakText() const { return LineBreakText(m_newLineBreak); }
    long positionOfLine(int line) const;
    // Scrolls a line (from 0) into view, centred when it is outside the view.
    void showLineCentred(int line);

    TSynCustomHighlighter* m_highlighter = nullptr;
    QsciLexer* m_lexer = nullptr;
    QFont m_font;
    QFont m_gutterFont;
    QColor m_paper = Qt::white;
    TLineBreak m_newLineBreak = TLineBreak::CrLf;
    std::array<int, 10> m_bookmarkHandle{};
    std::array<int, 10> m_bookmarkColumn{};
    int m_batchDepth = 0;
    int m_silent = 0;
    bool m_changed = false;
    bool m_changeQueued = false;
    bool m_forcedModified = false;
    bool m_hadSelection = false;
    bool m_wrapOffForSize = false;
    bool m_longLine = false; // the loaded text has a line above kWrapLineLimitBytes
    bool m_largeText = false;
    int m_gutterDigits = 0;
};
