// The export encoders: qs1 maps every byte and applying it twice gives the line
// back; the Gromolet export, decoded through the definitions of its first line,
// gives every kept source line back (labels and "end" as they stand), with
// pieces of at most five characters; the splitting helpers put back together
// give the text.
#include "FuzzCheck.h"

#include "quest/uGromolet.h"
#include "quest/uQS1.h"
#include "core/uUtils.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Characters (code points) in a UTF-8 text.
size_t charCount(std::string_view s)
{
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void checkQs1(std::string_view line)
{
    const std::string once = EncodeQs1Line(line);
    FUZZ_CHECK(once.size() == line.size(), FuzzShow(line));
    for (size_t i = 0; i < line.size(); ++i)
        if (static_cast<unsigned char>(line[i]) < 32)
            FUZZ_CHECK(once[i] == line[i], FuzzShow(line));
    FUZZ_EQ(EncodeQs1Line(once), std::string(line));
}

void checkExplode(std::string_view text)
{
    std::string joined;
    const TExplodeResult parts = ExplodeByChar('&', text);
    for (size_t i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK(parts[i].find('&') == std::string::npos, FuzzShow(text));
        joined += parts[i];
        if (i + 1 < parts.size())
            joined += '&';
    }
    FUZZ_EQ(joined, std::string(text));
    joined.clear();
    const TExplodeResult pieces = ExplodeByLength(5, text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (IsValidUtf8(text)) {
            FUZZ_CHECK(IsValidUtf8(pieces[i]), FuzzShow(text) + " cut into " + FuzzShow(pieces[i]));
            FUZZ_CHECK(charCount(pieces[i]) <= 5, FuzzShow(pieces[i]));
            if (i + 1 < pieces.size())
                FUZZ_CHECK(charCount(pieces[i]) == 5, FuzzShow(pieces[i]));
        }
        joined += pieces[i];
    }
    FUZZ_EQ(joined, std::string(text));
}

// The variable definitions of the export's first line: "cls" then
// &name="piece" for every piece. A piece holds no "&" (the source was cut there).
std::map<std::string, std::string> definitions(const std::string& first)
{
    std::map<std::string, std::string> defs;
    FUZZ_CHECK(first.compare(0, 3, "cls") == 0, FuzzShow(first));
    size_t at = 3;
    while (at < first.size()) {
        FUZZ_CHECK(first[at] == '&', FuzzShow(first));
        const size_t eq = first.find("=\"", at);
        FUZZ_CHECK(eq != std::string::npos, FuzzShow(first));
        const std::string name = first.substr(at + 1, eq - at - 1);
        size_t end = first.find('&', eq);
        if (end == std::string::npos)
            end = first.size();
        FUZZ_CHECK(end >= eq + 3 && first[end - 1] == '"', FuzzShow(first));
        FUZZ_CHECK(defs.emplace(name, first.substr(eq + 2, end - 1 - (eq + 2))).second, "name twice: " + name);
        at = end;
    }
    return defs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkQs1(bytes);
    const std::string text = DecodeText(bytes).text;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (const std::string_view line : lines)
        checkExplode(line);

    SeedScrambler(static_cast<std::uint32_t>(size));
    const std::vector<std::string> output = GromoletLines(lines);
    FUZZ_CHECK(!output.empty(), "no first line");
    const std::map<std::string, std::string> defs = definitions(output.front());
    for (const auto& [name, piece] : defs)
        FUZZ_CHECK(charCount(name) == 8 && charCount(piece) <= 5, FuzzShow(name) + "=" + FuzzShow(piece));

    // Each kept source line in order, decoded from the output.
    size_t out = 1;
    for (const std::string_view source : lines) {
        std::string_view t = TrimView(source);
        if (t.empty() || t.front() == ';')
            continue;
        if (const size_t semi = t.find(';'); semi != std::string_view::npos)
            t = t.substr(0, semi);
        FUZZ_CHECK(out < output.size(), "line missing: " + FuzzShow(source));
        const std::string& coded = output[out++];
        if (t.front() == ':' || t == "end") {
            FUZZ_EQ(coded, std::string(t));
            continue;
        }
        std::string decoded;
        for (size_t at = 0; at < coded.size();) {
            if (coded[at] == '&') {
                decoded += '&';
                ++at;
                continue;
            }
            FUZZ_CHECK(coded.compare(at, 2, "#%") == 0, FuzzShow(coded));
            const size_t end = coded.find('$', at);
            FUZZ_CHECK(end != std::string::npos, FuzzShow(coded));
            const auto def = defs.find(coded.substr(at + 2, end - at - 2));
            FUZZ_CHECK(def != defs.end(), "undefined name in " + FuzzShow(coded));
            decoded += def->second;
            at = end + 1;
        }
        FUZZ_EQ(decoded, std::string(t));
    }
    FUZZ_CHECK(out == output.size(), "more output lines than source lines");
    return 0;
}
