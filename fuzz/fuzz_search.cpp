// The search engine over any text and any search: every match lies inside its
// line, in order, without overlap, and starts and ends between characters; a
// literal match is the search text (letter case folded unless it must match);
// replacements are whole characters, and a Replace All run leaves every line
// valid UTF-8.
#include "FuzzCheck.h"

#include "documents/uSearchEngine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Texts typed into the search boxes are UTF-8.
std::string typed(FuzzedDataProvider& in, size_t max)
{
    std::string s = in.ConsumeRandomLengthString(max);
    return IsValidUtf8(s) ? s : Cp1251ToUtf8(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TSynSearchOptions options;
    if (in.ConsumeBool())
        options |= TSynSearchOption::RegularExpression;
    if (in.ConsumeBool())
        options |= TSynSearchOption::MatchCase;
    if (in.ConsumeBool())
        options |= TSynSearchOption::WholeWord;
    if (in.ConsumeBool())
        options |= TSynSearchOption::Backwards;
    const std::string pattern = typed(in, 24);
    const std::string replaceText = typed(in, 12);
    const std::string text = DecodeText(in.ConsumeRemainingBytesAsString()).text;
    std::vector<std::string> lines;
    for (const std::string_view l : SplitLines(text))
        if (lines.size() < 16)
            lines.emplace_back(l);

    TSearchPattern compiled;
    std::string error;
    if (!compiled.Compile(pattern, options, &error)) {
        FUZZ_CHECK(!error.empty(), FuzzShow(pattern));
        return 0;
    }
    const bool literal = !options.Has(TSynSearchOption::RegularExpression);
    const std::string needle = options.Has(TSynSearchOption::MatchCase) ? pattern : FoldCase(pattern);

    std::vector<TLineMatch> matches;
    std::vector<std::string> replacements;
    const std::string filter = compiled.FilterBytes();
    for (const std::string& line : lines) {
        compiled.FindInLine(line, matches, replaceText, replacements);
        FUZZ_CHECK(replacements.size() == matches.size(), FuzzShow(line));
        // A line passed over for lacking the filter's bytes never holds a match.
        if (!matches.empty() && !filter.empty())
            FUZZ_CHECK(line.find_first_of(filter) != std::string::npos,
                       FuzzShow(pattern) + " matches " + FuzzShow(line) + " without " + FuzzShow(filter));
        size_t last = 0;
        for (size_t i = 0; i < matches.size(); ++i) {
            const TLineMatch& m = matches[i];
            const std::string where = FuzzShow(pattern) + " in " + FuzzShow(line) + " at " +
                                      std::to_string(m.start) + ".." + std::to_string(m.end);
            FUZZ_CHECK(m.start <= m.end && m.end <= line.size(), where);
            FUZZ_CHECK(m.start >= last, "overlap: " + where);
            FUZZ_CHECK(AtCharBoundary(line, m.start) && AtCharBoundary(line, m.end),
                       "inside a character: " + where);
            FUZZ_CHECK(IsValidUtf8(replacements[i]), "replacement " + FuzzShow(replacements[i]) + " for " + where);
            if (literal) {
                const std::string found = line.substr(m.start, m.end - m.start);
                FUZZ_EQ(options.Has(TSynSearchOption::MatchCase) ? found : FoldCase(found), needle);
                FUZZ_EQ(replacements[i], replaceText);
            }
            last = m.end;
        }
        if (literal && !pattern.empty() && matches.empty()) {
            // Nothing found: the folded line does not hold the needle (a whole
            // word search may refuse what it holds).
            const std::string hay = options.Has(TSynSearchOption::MatchCase) ? line : FoldCase(line);
            if (!options.Has(TSynSearchOption::WholeWord))
                FUZZ_CHECK(hay.find(needle) == std::string::npos, FuzzShow(pattern) + " missed in " + FuzzShow(line));
        }
    }

    // Replace All over the whole text, as the Replace dialog runs it.
    TSearchRequest request;
    request.searchText = pattern;
    request.replaceText = replaceText;
    request.options = options | TSynSearchOption::Replace | TSynSearchOption::ReplaceAll |
                      TSynSearchOption::EntireScope;
    const TStringLines source(lines);
    const TSearchOutcome outcome = FindAndReplaceInLines(source, request);
    std::vector<std::string> changed = lines;
    for (const TReplacement& r : outcome.replacements) {
        FUZZ_CHECK(r.line >= 0 && static_cast<size_t>(r.line) < changed.size(), FuzzShow(pattern));
        const std::string& line = changed[static_cast<size_t>(r.line)];
        FUZZ_CHECK(r.column >= 0 && r.length >= 0 && static_cast<size_t>(r.column + r.length) <= line.size(),
                   FuzzShow(pattern) + " in " + FuzzShow(line));
        FUZZ_CHECK(AtCharBoundary(line, static_cast<size_t>(r.column)) &&
                       AtCharBoundary(line, static_cast<size_t>(r.column + r.length)),
                   FuzzShow(pattern) + " replaces inside a character of " + FuzzShow(line));
        ApplyReplacement(changed, r);
    }
    for (const std::string& line : changed)
        FUZZ_CHECK(IsValidUtf8(line), FuzzShow(pattern) + " -> " + FuzzShow(replaceText) + " left " + FuzzShow(line));
    return 0;
}
