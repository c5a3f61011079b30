#include "documents/uJumpHistory.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include "player/uPlayMarks.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>

#include <algorithm>
#include <cstring>

#if __has_include("quest/uZAKLexer.h")
#include "quest/uZAKLexer.h"
#define ZAK_HAVE_LEXER 1
#endif

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMask = 0x3FF; // markers 0..9
const QColor kGutterColor(208, 216, 223);

QsciScintilla::EolMode eolModeOf(TLineBreak lb)
{
    switch (lb) {
    case TLineBreak::Lf: return QsciScintilla::EolUnix;
    case TLineBreak::Cr: return QsciScintilla::EolMac;
    case TLineBreak::CrLf: break;
    }
    return QsciScintilla::EolWindows;
}

// The editor lays a line out in pieces (a piece ends where the colour
// changes, so a word, a blank or a string is a piece of its own) and keeps the
// measured widths of short pieces in a cache of this many entries. A line is
// laid out again after every key on it, twice (for the caret and for the
// paint): when its pieces do not fit, every piece is measured again, which on
// a line of 700 KB of varied text costs some 400 ms per key instead of ~70.
// A piece is about five bytes on average; the entries cost 16 bytes each
// up front, plus the widths of the pieces actually laid out.
int positionCacheFor(size_t longestLineBytes)
{
    return static_cast<int>(std::clamp<size_t>(longestLineBytes / 4, 20000, 262144));
}

size_t longestLine(std::string_view text)
{
    size_t longest = 0;
    for (size_t pos = 0; pos < text.size();) {
        const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        const size_t cr = end > pos && text[end - 1] == '\r' ? 1 : 0; // of a CR LF
        longest = std::max(longest, end - pos - cr);
        pos = end + 1;
    }
    return longest;
}

// Every CR LF, lone CR and lone LF of `text` becomes `lineBreak`.
std::string withLineBreaks(std::string_view text, std::string_view lineBreak)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.append(lineBreak);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

QsciLexer* makeLexer([[maybe_unused]] TSynCustomHighlighter* highlighter, [[maybe_unused]] QObject* parent)
{
#ifdef ZAK_HAVE_LEXER
    return new TZAKLexer(highlighter, parent);
#else
    return nullptr;
#endif
}

// The accessible side of an editor holding a large text: a plain editable
// field. Asked before the editor library's own (the class name comes first).
QAccessibleInterface* largeTextAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("TSynEditControl"))
        return nullptr;
    auto* editor = qobject_cast<TSynEditControl*>(object);
    if (!editor || !editor->largeText())
        return nullptr;
    return new QAccessibleWidget(editor, QAccessible::EditableText);
}

} // namespace

TSynEditControl::ChangeBatch::ChangeBatch(TSynEditControl* c) : m_c(c) { ++m_c->m_batchDepth; }

TSynEditControl::ChangeBatch::~ChangeBatch()
{
    if (--m_c->m_batchDepth == 0 && m_c->m_changed) {
        m_c->m_changed = false;
        m_c->updateGutterWidth();
        emit m_c->contentChanged();
    }
}

TSynEditControl::TSynEditControl(QWidget* parent) : QsciScintilla(parent)
{
    m_bookmarkHandle.fill(-1);
    m_bookmarkColumn.fill(1);

    setUtf8(true);
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPointSize(10);
    m_gutterFont = m_font;
    m_gutterFont.setPointSize(8);

    setAutoIndent(true);
    setIndentationsUseTabs(false);
    setTabWidth(8);
    setEdgeMode(EdgeLine);
    setEdgeColumn(80);
    setEdgeColor(QColor(192, 192, 192));
    setWrapMode(NewDocumentWordWrap ? WrapWord : WrapNone);
    // Layouts are kept for the lines on screen only. Kept for every line, they
    // would hold many times the text, and every styling step would walk them all.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    // Measured text pieces are kept (see positionCacheFor; loadText sizes the
    // cache for the text's longest line).
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(positionCacheFor(0)));
    setOverwriteMode(false);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginMarkerMask(kLineNumberMargin, kBookmarkMask);
    setMarginSensitivity(kLineNumberMargin, false);
    for (int i = 2; i < 5; ++i)
        setMarginWidth(i, 0);
    for (int n = 0; n < 10; ++n)
        markerDefine(Bookmark, n);
    setMarkerBackgroundColor(QColor(0, 0, 128), -1);
    // The play margin: a click sets a breakpoint; the Play pane marks the
    // line being played and the lines its random test never ran.
    setMarginType(kPlayMargin, SymbolMargin);
    setMarginWidth(kPlayMargin, 14);
    setMarginMarkerMask(kPlayMargin, kPlayMarkerMask);
    setMarginSensitivity(kPlayMargin, true);
    markerDefine(Circle, kPlayBreakpointMarker);
    setMarkerBackgroundColor(QColor(220, 30, 30), kPlayBreakpointMarker);
    setMarkerForegroundColor(QColor(150, 0, 0), kPlayBreakpointMarker);
    markerDefine(RightArrow, kPlayCurrentMarker);
    setMarkerBackgroundColor(QColor(250, 200, 0), kPlayCurrentMarker);
    setMarkerForegroundColor(QColor(120, 90, 0), kPlayCurrentMarker);
    markerDefine(Minus, kPlayNeverRunMarker);
    setMarkerBackgroundColor(QColor(150, 150, 150), kPlayNeverRunMarker);
    setMarkerForegroundColor(QColor(150, 150, 150), kPlayNeverRunMarker);

    // Shift+Backspace and Shift+Enter run no editor command (F1 is passed on
    // in keyPressEvent).
    if (QsciCommand* cmd = standardCommands()->find(QsciCommand::DeleteBack))
        if (cmd->alternateKey() == (Qt::Key_Backspace | Qt::SHIFT).toCombined())
            cmd->setAlternateKey(0);
    if (QsciCommand* cmd = standardCommands()->find(QsciCommand::Newline))
        if (cmd->alternateKey() == (Qt::Key_Return | Qt::SHIFT).toCombined())
            cmd->setAlternateKey(0);

    // QScintilla turns every insert and delete notification into an
    // accessibility event whose offset it counts from the start of the text,
    // which costs time in proportion to the caret's position on every key.
    // The "before" notifications tell us as much and skip that work; with an
    // assistive technology active the full notifications stay.
    SendScintilla(SCI_SETMODEVENTMASK,
                  QAccessible::isActive() ? static_cast<unsigned long>(SC_MODEVENTMASKALL)
                                          : static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    static const bool accessibleFactory = (QAccessible::installFactory(&largeTextAccessible), true);
    Q_UNUSED(accessibleFactory);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TSynEditControl::onModified);
    connect(this, &QsciScintilla::selectionChanged, this, [this] {
        m_hadSelection = hasSelectedText();
        emit statusChanged(scSelection);
    });
    connect(this, &QsciScintilla::modificationChanged, this, [this] { emit statusChanged(scModified); });
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { emit statusChanged(scCaret); });

    applyLook();
}

TSynEditControl::~TSynEditControl()
{
    if (m_lexer) {
        setLexer(nullptr);
        delete m_lexer;
    }
}

void ShowLineNearTop(QsciScintillaBase& editor, int line, int byte)
{
    using Sci = QsciScintillaBase;
    // Every jump passes here: the history notes where the caret was.
    if (TJumpHistory* jumps = EditorServices().Jumps)
        jumps->Jumped(editor, line);
    const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
    const auto l = static_cast<unsigned long>(std::clamp<long>(line, 0, std::max(0L, lines - 1)));
    editor.SendScintilla(Sci::SCI_ENSUREVISIBLE, l);
    const long start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, l);
    const long end = editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, l);
    editor.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(std::min(start + std::max(byte, 0), end)));
    // The first row of the line as shown (a wrapped line above takes several).
    const long row = editor.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, l);
    editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, row - 2)));
    editor.SendScintilla(Sci::SCI_SETXOFFSET, 0UL);
    // A caret far along a wrapped line (or right of the view) is brought into sight.
    editor.SendScintilla(Sci::SCI_SCROLLCARET);
}

std::array<std::string_view, 2> TextAroundGap(const QsciScintillaBase& editor, size_t from, size_t to)
{
    using Sci = QsciScintillaBase;
    const size_t length = static_cast<size_t>(std::max(0L, editor.SendScintilla(Sci::SCI_GETLENGTH)));
    to = std::min(to, length);
    from = std::min(from, to);
    const size_t gap = std::clamp(static_cast<size_t>(std::max(0L, editor.SendScintilla(Sci::SCI_GETGAPPOSITION))), from, to);
    const auto part = [&editor](size_t start, size_t count) -> std::string_view {
        if (count == 0)
            return {};
        // The pointer comes back as the message's long result.
        const auto* p = reinterpret_cast<const char*>(static_cast<intptr_t>(editor.SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(count))));
        return p ? std::string_view(p, count) : std::string_view();
    };
    return {part(from, gap - from), part(gap, to - gap)};
}

std::string EditorTextCopy(const QsciScintillaBase& editor)
{
    const auto parts = TextAroundGap(editor, 0, static_cast<size_t>(-1));
    std::string text;
    text.reserve(parts[0].size() + parts[1].size());
    text.append(parts[0]).append(parts[1]);
    return text;
}

// ---- lines ----

long TSynEditControl::positionOfLine(int line) const
{
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

int TSynEditControl::lineCount() const
{
    if (SendScintilla(SCI_GETLENGTH) == 0)
        return 0;
    return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
}

std::string_view TSynEditControl::lineView(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    const long start = positionOfLine(line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return textView().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string TSynEditControl::lineText(int line) const { return std::string(lineView(line)); }

std::string_view TSynEditControl::textView() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const auto* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {p, static_cast<size_t>(length)};
}

std::array<std::string_view, 2> TSynEditControl::textAroundGap(size_t from, size_t to) const
{
    return TextAroundGap(*this, from, to);
}

bool TSynEditControl::allLinesEmpty() const
{
    // Byte by byte from the end: the whole text at once (textView) would move
    // the editor's gap to the end, a copy of everything behind the caret.
    for (long pos = SendScintilla(SCI_GETLENGTH) - 1; pos >= 0; --pos) {
        const char c = static_cast<char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(pos)));
        if (c != '\r' && c != '\n')
            return false;
    }
    return true;
}

void TSynEditControl::appendLine(std::string_view utf8)
{
    ChangeBatch batch(this);
    const bool readOnly = isReadOnly();
    SendScintilla(SCI_SETREADONLY, 0UL);
    std::string add;
    if (SendScintilla(SCI_GETLENGTH) > 0)
        add.assign(lineBreakText());
    add.append(utf8);
    // An undoable edit of its own (never merged with typing before it), so
    // that Undo takes it back and Redo never brings back an edit the history
    // no longer fits.
    beginUndoAction();
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(add.size()), add.data());
    endUndoAction();
    SendScintilla(SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
}

void TSynEditControl::clearLines() { loadText({}, m_newLineBreak); }

void TSynEditControl::loadText(std::string_view utf8, TLineBreak newLineBreak)
{
    Silence quiet(this);
    const bool readOnly = isReadOnly();
    SendScintilla(SCI_SETREADONLY, 0UL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // With word wrap on, the editor wraps a whole inserted text at once (about
    // 20 s for 50 MB); switched on afterwards it wraps what is shown and the
    // rest when idle. A text above the limit, or with a line above its limit,
    // stays unwrapped (see wrapOffForSize).
    const bool wrap = wordWrap() || m_wrapOffForSize;
    if (wrapMode() != WrapNone)
        setWrapMode(WrapNone);
    const size_t longest = longestLine(utf8);
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(positionCacheFor(longest)));
    if (const bool large = utf8.size() > kWrapLimitBytes; large != m_largeText) {
        // The accessible side made for the old size goes; the next one asked
        // for fits the new size (see largeText).
        m_largeText = large;
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
    if (!utf8.empty()) {
        // Room for the whole text at once: growing step by step would copy it
        // and leave spare room of a sixth of it. A little room to spare (up to
        // 1 MiB) for typing: without it the first key copied the whole text
        // and its styles into a larger buffer.
        const size_t spare = std::min<size_t>(utf8.size() / 16, 1024 * 1024);
        SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1 + spare));
        SendScintilla(SCI_ADDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    }
    m_longLine = longest > kWrapLineLimitBytes;
    m_wrapOffForSize = wrap && (utf8.size() > kWrapLimitBytes || m_longLine);
    if (wrap && !m_wrapOffForSize)
        setWrapMode(WrapWord);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
    markerDeleteAll(-1);
    m_bookmarkHandle.fill(-1);
    m_newLineBreak = newLineBreak;
    setEolMode(eolModeOf(newLineBreak));
    SendScintilla(SCI_GOTOPOS, 0UL);
    m_forcedModified = false;
    SendScintilla(SCI_SETSAVEPOINT);
    updateGutterWidth();
    emit statusChanged(scAll);
}

// ---- editing ----

void TSynEditControl::insertAtCaret(std::string_view utf8)
{
    const std::string text = withLineBreaks(utf8, lineBreakText());
    ChangeBatch batch(this);
    beginUndoAction();
    SendScintilla(SCI_REPLACESEL, 0UL, text.c_str());
    endUndoAction();
}

void TSynEditControl::deleteSelection()
{
    if (!hasSelectedText())
        return;
    insertAtCaret({});
}

bool TSynEditControl::canPaste() const { return SendScintilla(SCI_CANPASTE) != 0; }

void TSynEditControl::cut()
{
    ChangeBatch batch(this);
    QsciScintilla::cut();
}

void TSynEditControl::paste()
{
    ChangeBatch batch(this);
    QsciScintilla::paste();
}

void TSynEditControl::undo()
{
    ChangeBatch batch(this);
    QsciScintilla::undo();
}

void TSynEditControl::redo()
{
    ChangeBatch batch(this);
    QsciScintilla::redo();
}

// ---- caret and bookmarks ----

TCaretPos TSynEditControl::caretPos() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return {index + 1, line + 1};
}

void TSynEditControl::setCaretPos(TCaretPos pos)
{
    const int lines = std::max(1, lineCount());
    const int line = std::clamp(pos.line, 1, lines) - 1;
    int endLine = 0;
    int endIndex = 0;
    lineIndexFromPosition(static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))),
                          &endLine, &endIndex);
    setCursorPosition(line, std::clamp(pos.column - 1, 0, endIndex));
}

void TSynEditControl::setCaretLine(int line) { setCaretPos({caretPos().column, line}); }

void TSynEditControl::setBookmark(int number, int line, int column)
{
    if (number < 0 || number > 9)
        return;
    clearBookmark(number);
    m_bookmarkHandle[static_cast<size_t>(number)] = markerAdd(std::max(0, line - 1), number);
    m_bookmarkColumn[static_cast<size_t>(number)] = std::max(1, column);
}

bool TSynEditControl::isBookmarkSet(int number) const
{
    return number >= 0 && number <= 9 && m_bookmarkHandle[static_cast<size_t>(number)] >= 0
        && markerLine(m_bookmarkHandle[static_cast<size_t>(number)]) >= 0;
}

void TSynEditControl::gotoBookmark(int number)
{
    if (!isBookmarkSet(number))
        return;
    const int line = markerLine(m_bookmarkHandle[static_cast<size_t>(number)]);
    setCaretPos({m_bookmarkColumn[static_cast<size_t>(number)], line + 1});
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    showLineCentred(line);
}

void TSynEditControl::showLineCentred(int line)
{
    SendScintilla(SCI_ENSUREVISIBLE, static_cast<unsigned long>(line));
    const long visible = SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = std::max(1L, SendScintilla(SCI_LINESONSCREEN));
    if (visible < first || visible >= first + onScreen)
        SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, visible - onScreen / 2)));
    SendScintilla(SCI_SCROLLCARET);
}

size_t TSynEditControl::caretByte() const { return static_cast<size_t>(SendScintilla(SCI_GETCURRENTPOS)); }

void TSynEditControl::selectBytes(size_t anchor, size_t caret)
{
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
    showLineCentred(static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret))));
}

std::pair<size_t, size_t> TSynEditControl::selectionBytes() const
{
    return {static_cast<size_t>(SendScintilla(SCI_GETSELECTIONSTART)),
            static_cast<size_t>(SendScintilla(SCI_GETSELECTIONEND))};
}

void TSynEditControl::clearBookmark(int number)
{
    if (number < 0 || number > 9)
        return;
    int& handle = m_bookmarkHandle[static_cast<size_t>(number)];
    if (handle >= 0)
        markerDeleteHandle(handle);
    handle = -1;
}

// ---- state ----

bool TSynEditControl::modifiedState() const
{
    return m_forcedModified || SendScintilla(SCI_GETMODIFY) != 0;
}

void TSynEditControl::setModifiedState(bool value)
{
    const bool before = modifiedState();
    if (value) {
        m_forcedModified = true;
    } else {
        m_forcedModified = false;
        SendScintilla(SCI_SETSAVEPOINT);
    }
    if (before != modifiedState())
        emit statusChanged(scModified);
}

bool TSynEditControl::wordWrap() const { return wrapMode() != WrapNone; }

void TSynEditControl::setWordWrap(bool on)
{
    const bool wasOff = m_wrapOffForSize;
    m_wrapOffForSize = false;
    setWrapMode(on ? WrapWord : WrapNone);
    if (wasOff)
        emit statusChanged(scAll);
}

void TSynEditControl::setHighlighter(TSynCustomHighlighter* highlighter)
{
    if (highlighter == m_highlighter)
        return;
    // Attaching or detaching restyles the whole text; with word wrap on, the
    // editor would also wrap every line again at once.
    const WrapMode wrap = wrapMode();
    if (wrap != WrapNone)
        setWrapMode(WrapNone);
    if (m_lexer) {
        setLexer(nullptr);
        delete m_lexer;
        m_lexer = nullptr;
    }
    m_highlighter = highlighter;
    if (highlighter) {
        m_lexer = makeLexer(highlighter, this);
        if (m_lexer) {
            // Style -1: the font and colours of everything without its own.
            m_lexer->setFont(m_font, -1);
            m_lexer->setColor(Qt::black, -1);
            m_lexer->setPaper(m_paper, -1);
            setLexer(m_lexer);
        }
    }
    if (wrap != WrapNone)
        setWrapMode(wrap);
    applyLook();
}

void TSynEditControl::setBackgroundColor(const QColor& color)
{
    m_paper = color;
    applyLook();
}

void TSynEditControl::repaintText() { viewport()->update(); }

void TSynEditControl::applyLook()
{
    if (m_lexer) {
        m_lexer->setPaper(m_paper, -1);
    } else {
        QsciScintilla::setFont(m_font);
        setColor(Qt::black);
        setPaper(m_paper);
    }
    // Attaching or detaching a lexer resets the margin's style.
    setMarginsFont(m_gutterFont);
    setMarginsBackgroundColor(kGutterColor);
    setMarginsForegroundColor(Qt::black);
    m_gutterDigits = 0;
    updateGutterWidth();
}

void TSynEditControl::updateGutterWidth()
{
    int digits = 2;
    for (int n = lineCount(); n >= 100; n /= 10)
        ++digits;
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    setMarginWidth(kLineNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

// ---- events ----

void TSynEditControl::onModified(int, int modificationType, const char*, int, int, int, int, int, int, int)
{
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    if (m_silent > 0)
        return;
    if (m_batchDepth > 0) {
        m_changed = true;
        return;
    }
    // A change from outside a known user action (a route this class does not
    // wrap): report it once the editor has finished with it.
    if (!m_changeQueued) {
        m_changeQueued = true;
        QMetaObject::invokeMethod(this, &TSynEditControl::flushQueuedChange, Qt::QueuedConnection);
    }
}

void TSynEditControl::flushQueuedChange()
{
    m_changeQueued = false;
    updateGutterWidth();
    emit contentChanged();
}

bool TSynEditControl::smartTab()
{
    if (isReadOnly() || hasSelectedText())
        return false;
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const int caretLine = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    const long caretColumn = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    // The nearest line above that reaches beyond the caret's column.
    for (int line = caretLine - 1; line >= 0; --line) {
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        if (SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(end)) <= caretColumn)
            continue;
        // Read a byte at a time: the whole text at once would move the
        // buffer's gap across it (tens of megabytes in a large text).
        const auto byteAt = [this](long pos) {
            return static_cast<unsigned char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(pos)));
        };
        long pos = SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(line), caretColumn);
        while (pos < end && byteAt(pos) > ' ')
            ++pos;
        while (pos < end && byteAt(pos) <= ' ')
            ++pos;
        if (pos >= end)
            return false; // no word start ahead: an ordinary tab
        const long target = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(pos));
        if (target <= caretColumn)
            return false;
        insertAtCaret(std::string(static_cast<size_t>(target - caretColumn), ' '));
        return true;
    }
    return false;
}

void TSynEditControl::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    // F1 belongs to the main window's help; Shift+Backspace and Shift+Enter do nothing.
    if (key == Qt::Key_F1
        || (mods == Qt::ShiftModifier
            && (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter))) {
        e->ignore();
        return;
    }
    // Tab in an open completion list takes its entry.
    if (key == Qt::Key_Tab && mods == Qt::NoModifier && !SendScintilla(SCI_AUTOCACTIVE) && smartTab()) {
        e->accept();
        return;
    }
    const bool wasOverwrite = overwriteMode();
    // A chord with Alt, Ctrl or Meta runs an editor command or nothing: the
    // letter it carries (Alt+K that is no menu's mnemonic) is never typed.
    // AltGr reaches us without these modifiers and types as usual.
    if ((mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) && !e->text().isEmpty()) {
        QKeyEvent chord(e->type(), key, e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                        e->nativeModifiers(), QString(), e->isAutoRepeat(), e->count());
        chord.ignore();
        {
            ChangeBatch batch(this);
            QsciScintilla::keyPressEvent(&chord);
        }
        e->setAccepted(chord.isAccepted());
    } else {
        ChangeBatch batch(this);
        QsciScintilla::keyPressEvent(e);
    }
    if (overwriteMode() != wasOverwrite)
        emit statusChanged(scInsertMode);
}

void TSynEditControl::inputMethodEvent(QInputMethodEvent* e)
{
    ChangeBatch batch(this);
    QsciScintilla::inputMethodEvent(e);
}

void TSynEditControl::dropEvent(QDropEvent* e)
{
    ChangeBatch batch(this);
    QsciScintilla::dropEvent(e);
}

// Mouse buttons paste (middle button) and move text by dragging.
void TSynEditControl::mousePressEvent(QMouseEvent* e)
{
    ChangeBatch batch(this);
    QsciScintilla::mousePressEvent(e);
}

void TSynEditControl::mouseMoveEvent(QMouseEvent* e)
{
    ChangeBatch batch(this);
    QsciScintilla::mouseMoveEvent(e);
}

void TSynEditControl::mouseReleaseEvent(QMouseEvent* e)
{
    ChangeBatch batch(this);
    QsciScintilla::mouseReleaseEvent(e);
}

void TSynEditControl::contextMenuEvent(QContextMenuEvent* e)
{
    emit popupRequested(e->globalPos());
    e->accept();
}

void TSynEditControl::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    emit focusEntered();
}

void TSynEditControl::focusOutEvent(QFocusEvent* e)
{
    QsciScintilla::focusOutEvent(e);
    // A popup menu or another active window (a message box, a dialog) does not
    // take the document away; only a move of the focus inside the window does.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        emit focusLeft();
}
