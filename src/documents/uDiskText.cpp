/*
 * Reads a file's on-disk identity with stat, hashes its bytes, saves and restores the caret and
 * top line through Scintilla messages, and rewrites an editor's text with as small an edit as
 * possible. ReplaceTextAsOneEdit keeps the common start and end of the old and new text and sends
 * only the differing middle through the target range.
 */
#include "documents/uDiskText.h"

#include "documents/uSynEditControl.h"

#include <algorithm>
#include <functional>

#include <sys/stat.h>

TFileStamp FileStampOf(const std::string& path)
{
    TFileStamp stamp;
    struct stat st {};
    // An empty path or a failed stat leaves exists false and every field zero, so two missing
    // files give equal stamps.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds times 1e9 plus the nanosecond part: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    return stamp;
}

std::uint64_t BytesHash(std::string_view bytes) { return std::hash<std::string_view>()(bytes) ^ bytes.size(); }

TViewPlace ViewPlaceOf(const TSynEditControl& editor)
{
    using Sci = QsciScintillaBase;
    TViewPlace place;
    place.caret = editor.caretByte();
    // The first visible line is a display line, so it is turned into a document line; wrapping or
    // folding then does not shift the saved place.
    place.firstLine = static_cast<int>(editor.SendScintilla(
        Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE))));
    return place;
}

void RestoreViewPlace(TSynEditControl& editor, const TViewPlace& place)
{
    using Sci = QsciScintillaBase;
    const auto length = static_cast<size_t>(editor.length());
    const auto caret = static_cast<unsigned long>(std::min(place.caret, length));
    editor.SendScintilla(Sci::SCI_SETEMPTYSELECTION, caret);
    // At least one line, so that lines - 1 is a valid upper bound for clamp.
    const int lines = std::max(1, editor.lineCount());
    const auto line = static_cast<unsigned long>(std::clamp(place.firstLine, 0, lines - 1));
    editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(editor.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, line)));
}

bool ReplaceTextAsOneEdit(TSynEditControl& editor, std::string_view text)
{
    using Sci = QsciScintillaBase;
    const std::string_view now = editor.textView();
    const size_t shorter = std::min(now.size(), text.size());
    size_t head = static_cast<size_t>(std::mismatch(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(shorter), text.begin()).first - now.begin());
    // Never inside a UTF-8 character or between CR and LF: the edit takes whole ones.
    const auto inside = [now](size_t at) {
        return at > 0 && at < now.size()
            && ((static_cast<unsigned char>(now[at]) & 0xC0) == 0x80 || (now[at] == '\n' && now[at - 1] == '\r'));
    };
    // Now "a\r\n" against "a\rX" gives head 2, which sits between CR and LF, so head drops to 1.
    while (inside(head))
        --head;
    if (head == now.size() && head == text.size())
        return false;
    size_t tail = 0;
    // The tail never reaches into the head, so head + tail fits in both texts: "abc" to "abXc"
    // gives head 2, tail 1, middle "X" and target [2,2).
    while (tail < now.size() - head && tail < text.size() - head && now[now.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    while (tail > 0 && inside(now.size() - tail))
        --tail;
    const std::string middle(text.substr(head, text.size() - head - tail));
    const bool readOnly = editor.isReadOnly();
    if (readOnly)
        editor.SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    // The grouping makes the whole replacement a single undo step.
    editor.beginUndoAction();
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(head), static_cast<long>(now.size() - tail));
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(middle.size()), middle.data());
    editor.endUndoAction();
    if (readOnly)
        editor.SendScintilla(Sci::SCI_SETREADONLY, 1UL);
    return true;
}
