// The highlighter and the outline over any text: the tokens of a line follow
// one another without gap or overlap and cover it exactly, each token has a
// known kind, a valid UTF-8 line is cut only between characters, a line's
// tokens depend only on the state handed to it; the outline's locations are
// the trimmed lines that start with ":", its items are unique (an empty name
// included: "inv+ #n$  x" gives one), and scanning the text or its lines gives
// the same outline; an outline kept up to date line by line gives, after an
// edit of any lines, what a scan of the edited text gives.
#include "FuzzCheck.h"

#include "quest/SynHighlighterZAK.h"
#include "quest/uOutline.h"
#include "quest/uTextCase.h"
#include "core/uUtils.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TTokens = std::vector<std::pair<int, int>>; // start, kind

TTokens scanLine(TSynZAKSyn& hl, std::string_view line, int index)
{
    TTokens tokens;
    hl.StartLine(line, index);
    int expectedStart = 0;
    for (size_t guard = 0; !hl.AtLineEnd(); ++guard) {
        FUZZ_CHECK(guard <= line.size(), "more tokens than bytes: " + FuzzShow(line));
        const int start = hl.TokenStart();
        const int length = hl.TokenLength();
        FUZZ_CHECK(start == expectedStart, FuzzShow(line) + " token at " + std::to_string(start));
        FUZZ_CHECK(length > 0, FuzzShow(line) + " empty token at " + std::to_string(start));
        FUZZ_CHECK(static_cast<size_t>(start + length) <= line.size(), FuzzShow(line));
        FUZZ_CHECK(hl.TokenKind() >= TokenComment && hl.TokenKind() <= TokenOther && hl.TokenKind() != TokenLineEnd,
                   FuzzShow(line));
        FUZZ_CHECK(hl.TokenAttributes() != nullptr, FuzzShow(line));
        FUZZ_EQ(hl.TokenText(), std::string(line.substr(static_cast<size_t>(start), static_cast<size_t>(length))));
        tokens.emplace_back(start, hl.TokenKind());
        expectedStart = start + length;
        hl.NextToken();
    }
    FUZZ_CHECK(static_cast<size_t>(expectedStart) == line.size(),
               FuzzShow(line) + " covered up to " + std::to_string(expectedStart));
    if (IsValidUtf8(line))
        for (const auto& [start, kind] : tokens)
            FUZZ_CHECK(AtCharBoundary(line, static_cast<size_t>(start)),
                       FuzzShow(line) + " cut inside a character at " + std::to_string(start));
    return tokens;
}

// Lines [first, first + count) of the text replaced by the lines [from, to)
// of the same text (their bytes as they are, breaks included), chosen from
// the input's first bytes.
void checkLineUpdate(std::string_view text, const std::vector<std::string_view>& lines, const std::uint8_t* data,
                     size_t size)
{
    const auto pick = [&](size_t i, size_t bound) { return bound == 0 ? 0 : (i < size ? data[i] : i * 7) % bound; };
    const size_t n = lines.size();
    const size_t first = pick(0, n);
    const size_t count = pick(1, n - first + 1);
    const size_t from = pick(2, n);
    const size_t to = from + 1 + pick(3, n - from);
    const auto offset = [&](std::string_view line) { return static_cast<size_t>(line.data() - text.data()); };
    const std::string_view middle =
        text.substr(offset(lines[from]), offset(lines[to - 1]) + lines[to - 1].size() - offset(lines[from]));
    std::string edited(text.substr(0, offset(lines[first])));
    edited += middle;
    if (count == 0)
        edited.append("\n").append(text.substr(offset(lines[first])));
    else
        edited += text.substr(offset(lines[first + count - 1]) + lines[first + count - 1].size());
    // A CR and an LF brought together at a seam would make one line break of
    // two: not the edit the update is told of.
    for (const size_t seam : {offset(lines[first]), offset(lines[first]) + middle.size()})
        if (seam > 0 && seam < edited.size() && edited[seam - 1] == '\r' && edited[seam] == '\n')
            return;

    TOutlineIndex index;
    index.Scan(text);
    const std::vector<std::string> before = index.Outline().Locations;
    const TOutlineChange change = index.Update(static_cast<int>(first), static_cast<int>(count), middle);
    const TOutline expected = ScanOutline(edited);
    FUZZ_CHECK(index.Outline() == expected, FuzzShow(text) + " edited " + FuzzShow(edited));
    std::vector<int> locationLines;
    const std::vector<std::string_view> editedLines = SplitLines(edited);
    for (size_t i = 0; i < editedLines.size(); ++i) {
        const std::string_view t = TrimView(editedLines[i]);
        if (!t.empty() && t.front() == ':')
            locationLines.push_back(static_cast<int>(i));
    }
    FUZZ_CHECK(index.LocationLines() == locationLines, FuzzShow(edited));
    std::vector<std::string> rows = before;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(change.LocationRow),
               rows.begin() + static_cast<std::ptrdiff_t>(change.LocationRow + change.RemovedLocations));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(change.LocationRow),
                expected.Locations.begin() + static_cast<std::ptrdiff_t>(change.LocationRow),
                expected.Locations.begin() + static_cast<std::ptrdiff_t>(change.LocationRow + change.AddedLocations));
    FUZZ_CHECK(rows == expected.Locations, FuzzShow(edited));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static TSynZAKSyn highlighter;
    static TSynZAKSyn second;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both what the editor holds (decoded text) and raw bytes.
    const std::string decoded = DecodeText(bytes).text;
    for (const std::string_view text : {std::string_view(decoded), bytes}) {
        const std::vector<std::string_view> lines = SplitLines(text);
        highlighter.ResetLineState();
        std::vector<std::uint8_t> states;
        std::vector<TTokens> tokens;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                highlighter.SetLineState(states.back());
            tokens.push_back(scanLine(highlighter, lines[i], static_cast<int>(i)));
            states.push_back(highlighter.LineState());
        }
        // Restarting at any line with the state handed to it gives the same tokens.
        for (size_t i = 1; i < lines.size(); i += 1 + lines.size() / 8) {
            second.SetLineState(states[i - 1]);
            FUZZ_CHECK(scanLine(second, lines[i], static_cast<int>(i)) == tokens[i], FuzzShow(lines[i]));
            FUZZ_CHECK(second.LineState() == states[i], FuzzShow(lines[i]));
        }

        const TOutline outline = ScanOutline(text);
        std::vector<std::string> owned(lines.begin(), lines.end());
        FUZZ_CHECK(ScanOutlineLines(owned) == outline, FuzzShow(text));
        std::vector<std::string> locations;
        for (const std::string_view line : lines) {
            const std::string_view t = TrimView(line);
            if (!t.empty() && t.front() == ':')
                locations.emplace_back(t);
        }
        FUZZ_CHECK(outline.Locations == locations, FuzzShow(text));
        std::set<std::string> folded;
        for (const std::string& item : outline.Inventory) {
            FUZZ_CHECK(folded.insert(FoldLetterCase(item)).second, "item twice: " + FuzzShow(item));
            FUZZ_CHECK(text.find(item) != std::string_view::npos, "item not in the text: " + FuzzShow(item));
        }
        if (!lines.empty())
            checkLineUpdate(text, lines, data, size);
    }
    return 0;
}
