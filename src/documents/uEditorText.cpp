/*
 * Plain string helpers of the document window: building a location's head line, finding a line of
 * a text by comparing with letter case folded, and turning a Keywords entry into the text to
 * insert.
 */
#include "documents/uEditorText.h"

#include "core/uUtils.h"
#include "quest/uTextCase.h"

std::string LocationHeadLine(std::string_view name)
{
    std::string head = ":";
    head.append(name);
    return head;
}

int FindLineIgnoringCase(std::string_view text, std::string_view line)
{
    const std::string wanted = FoldLetterCase(line);
    std::string folded;
    int index = 0;
    size_t start = 0;
    const size_t n = text.size();
    // The condition is `<=` so that a text ending in a line break, or an empty text, still yields
    // a last, empty line, which an empty `line` matches.
    while (start <= n) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = n;
        const std::string_view current = text.substr(start, end - start);
        // Folding keeps the byte length of every letter it changes, so lines
        // of another length cannot match.
        if (current.size() == wanted.size()) {
            folded.clear();
            AppendFoldedLetterCase(current, folded);
            if (folded == wanted)
                return index;
        }
        if (end == n)
            break;
        // CR LF is skipped as one break; a lone CR or a lone LF as one, so "a\r\nb" and "a\rb"
        // both put "b" at index 1.
        start = end + ((text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1);
        ++index;
    }
    return -1;
}

std::string KeywordInsertText(std::string_view entry)
{
    std::string text = BeforeSeparator(entry, "<");
    // Trim is used only for the comparison, so an entry such as " end <x>" also becomes the end
    // block, while other entries keep their spaces: "if <cond>" gives "if ".
    if (Trim(text) == "end")
        text = "\r\nend\r\n\r\n";
    return text;
}
