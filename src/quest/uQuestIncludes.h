// The files a quest text brings in with `%include` lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The paths named by the text's `%include` lines, in order, each once: a line
// that starts (after blanks) with `%include`, in any letter case, followed by
// a blank; the path is the rest of the line up to a `;`, trimmed, with `\`
// read as `/`. A relative path is taken from `folder` (the including file's
// folder; none when empty). Lines inside a block comment `/* */` name nothing;
// a `/*` that is never closed is text.
std::vector<std::string> QuestIncludes(std::string_view text, std::string_view folder);
