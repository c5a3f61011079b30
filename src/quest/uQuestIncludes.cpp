#include "quest/uQuestIncludes.h"

#include <algorithm>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (blank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The path of an include line, or empty when the line is none.
std::string_view includePath(std::string_view line)
{
    static constexpr std::string_view kWord = "%include";
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    if (line.size() <= kWord.size() || !blank(line[kWord.size()]))
        return {};
    for (size_t i = 0; i < kWord.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kWord[i])
            return {};
    }
    line.remove_prefix(kWord.size());
    line = line.substr(0, line.find(';'));
    return trimmed(line);
}

} // namespace

std::vector<std::string> QuestIncludes(std::string_view text, std::string_view folder)
{
    std::vector<std::string> paths;
    size_t pos = 0;
    bool commentsClosed = true; // false after a `/*` without its `*/`: the rest is text
    while (pos < text.size()) {
        // A line ends at LF, CR LF or a lone CR.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        size_t next = end;
        if (next < text.size())
            next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;

        // Block comments are taken out of the line; one that goes on past
        // it hides the lines up to its end, and what follows it there is
        // read as the rest of this line.
        std::string visible;
        bool cut = false;
        size_t from = pos;
        while (commentsClosed) {
            const size_t open = text.substr(0, end).find("/*", from);
            if (open == std::string_view::npos)
                break;
            const size_t close = text.find("*/", open + 2);
            if (close == std::string_view::npos) {
                commentsClosed = false;
                break;
            }
            visible.append(text.substr(from, open - from));
            cut = true;
            from = close + 2;
            if (from > end) {
                // The comment ends on a later line: continue from there.
                end = text.find_first_of("\r\n", from);
                if (end == std::string_view::npos)
                    end = text.size();
                next = end;
                if (next < text.size())
                    next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
            }
        }
        if (cut) {
            visible.append(text.substr(from, end - from));
            line = visible;
        }
        if (const std::string_view path = includePath(line); !path.empty()) {
            std::string name(path);
            std::replace(name.begin(), name.end(), '\\', '/');
            if (name.front() != '/' && !folder.empty()) {
                std::string base(folder);
                if (base.back() != '/')
                    base += '/';
                name = base + name;
            }
            if (std::find(paths.begin(), paths.end(), name) == paths.end())
                paths.push_back(std::move(name));
        }
        pos = next;
    }
    return paths;
}
