/*
 * Builds the result in one pass: it reserves room for every inserted text, then copies each
 * stretch of the original up to an edit, followed by that edit's text.
 */
#include "documents/uTextEdits.h"

#include <algorithm>

std::string ApplyEdits(std::string_view text, const std::vector<TTextEdit>& edits)
{
    std::string out;
    size_t grow = 0;
    for (const TTextEdit& e : edits)
        grow += e.text.size();
    out.reserve(text.size() + grow);
    size_t pos = 0;
    for (const TTextEdit& e : edits) {
        // An edit that starts before the end of the previous one, or beyond the text, is dropped;
        // a length that runs past the end is cut at the end.
        if (e.offset < pos || e.offset > text.size())
            continue; // overlapping or outside: never made
        out.append(text.substr(pos, e.offset - pos));
        out.append(e.text);
        pos = std::min(text.size(), e.offset + e.length);
    }
    out.append(text.substr(pos));
    return out;
}
