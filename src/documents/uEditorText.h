// Text rules of the document window that need no widget: message formats,
// location head lines, the keyword insertion, finding a line.
#pragma once

#include "core/uUtils.h" // FormatText

#include <string>
#include <string_view>


// The head line of a location: ":" followed directly by the name.
std::string LocationHeadLine(std::string_view name);

// Index (from 0) of the first line of `text` that equals `line` when letter
// case is ignored (Latin and Cyrillic), whole and untrimmed; -1 when none.
// Lines end at CR LF, a lone CR or a lone LF.
int FindLineIgnoringCase(std::string_view text, std::string_view line);

// What a double click on a Keywords entry inserts: the entry before its first
// "<", untrimmed; the word end alone becomes a line of its own followed by an
// empty line (CR LF, "end", CR LF, CR LF).
std::string KeywordInsertText(std::string_view entry);
