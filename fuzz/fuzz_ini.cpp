// The INI document: any bytes load and write back unchanged; after a set the
// key reads back as written, after a delete it is gone; every other line reads
// back as it was (a set replaces one line or inserts one or two, a delete only
// removes lines); another key keeps its value.
#include "FuzzCheck.h"

#include "core/uIniFile.h"
#include "core/uUtils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    const std::string text = DecodeText(bytes).text;
    for (const std::string_view l : SplitLines(text))
        lines.emplace_back(l);
    return lines;
}

std::string showLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += FuzzShow(l) + "\n";
    return out;
}

// What a value reads back as: trimmed and cut to the longest readable value.
std::string readable(std::string_view value)
{
    const std::string_view v = TrimView(value);
    return std::string(v.substr(0, Utf8Offset(v, kIniMaxValueLength)));
}

bool hasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Short names drawn mostly from a few letters, so that they meet the file's.
std::string name(FuzzedDataProvider& in)
{
    static const char* const common[] = {"A", "s", "k", "x", "y", "Files", "0", "1", "S"};
    if (in.ConsumeBool())
        return common[in.ConsumeIntegralInRange<size_t>(0, 8)];
    return in.ConsumeRandomLengthString(12);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool remove = in.ConsumeBool();
    const std::string section = name(in);
    const std::string key = name(in);
    const std::string value = in.ConsumeRandomLengthString(40);
    const std::string otherSection = name(in);
    const std::string otherKey = name(in);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const TIniDocument original = TIniDocument::FromBytes(bytes);
    FUZZ_EQ(original.ToBytes(), bytes);
    const std::vector<std::string> before = linesOf(bytes);
    const bool sameEntry = SameTextAscii(TrimView(section), TrimView(otherSection)) &&
                           SameTextAscii(TrimView(key), TrimView(otherKey));
    const std::optional<std::string> otherBefore = original.Value(otherSection, otherKey);

    TIniDocument doc = original;
    if (remove) {
        const bool removed = doc.DeleteKey(section, key);
        const std::string out = doc.ToBytes();
        if (!removed)
            FUZZ_EQ(out, bytes);
        const TIniDocument reread = TIniDocument::FromBytes(out);
        FUZZ_CHECK(!reread.Value(section, key).has_value(), FuzzShow(out));
        FUZZ_CHECK(removed == original.Value(section, key).has_value(), FuzzShow(bytes));
        // What is left is the old lines with some taken out.
        const std::vector<std::string> after = linesOf(out);
        size_t i = 0;
        for (const std::string& line : after) {
            while (i < before.size() && before[i] != line)
                ++i;
            FUZZ_CHECK(i < before.size(), "a line changed:\n" + showLines(before) + "->\n" + showLines(after));
            ++i;
        }
        FUZZ_CHECK(removed == (after.size() < before.size()), showLines(before) + "->\n" + showLines(after));
        if (!sameEntry)
            FUZZ_CHECK(reread.Value(otherSection, otherKey) == otherBefore, FuzzShow(bytes) + "\n" + FuzzShow(out));
        return 0;
    }

    const TIniError refused = doc.SetValue(section, key, value);
    const std::string out = doc.ToBytes();
    const bool mustRefuse = TrimView(section).empty() || TrimView(key).empty() || hasBreak(section) ||
                            hasBreak(key) || hasBreak(value) || !IsValidUtf8(section) ||
                            !IsValidUtf8(key) || !IsValidUtf8(value);
    if (mustRefuse)
        FUZZ_CHECK(refused.has_value(), FuzzShow(section) + " " + FuzzShow(key) + " " + FuzzShow(value));
    if (refused) {
        FUZZ_EQ(out, bytes);
        return 0;
    }
    const TIniDocument reread = TIniDocument::FromBytes(out);
    const std::optional<std::string> got = reread.Value(section, key);
    FUZZ_CHECK(got.has_value(), FuzzShow(bytes) + "\n" + FuzzShow(out));
    FUZZ_EQ(*got, readable(value));
    if (!sameEntry)
        FUZZ_CHECK(reread.Value(otherSection, otherKey) == otherBefore, FuzzShow(bytes) + "\n" + FuzzShow(out));

    // One line replaced, or one or two inserted in one place; the rest as read.
    const std::vector<std::string> after = linesOf(out);
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const size_t removedLines = before.size() - head - tail;
    const size_t addedLines = after.size() - head - tail;
    FUZZ_CHECK(removedLines <= 1 && addedLines <= 2 && (removedLines == 0 || addedLines == 1),
               showLines(before) + "->\n" + showLines(after));
    return 0;
}
