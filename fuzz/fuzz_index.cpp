// The quest index kept current by edits: after replacements of a few lines
// (in either of two files, mostly with the lists read in between so that
// each edit updates them in place) and files taken out and read again,
// every list and lookup equals what a full read of the same texts gives.
#include "FuzzCheck.h"

#include "quest/uQuestIndex.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Lines that make heads, duplicates, links, includes and dynamic targets
// likely; any other line comes from the input as it is.
const char* const kLines[] = {
    ":a", ":b", ":A", ":c ; c", ":common", "goto a", "goto b & proc c", "btn b, B", "btn goto a, Go",
    "if x then goto c else goto d", "goto room#n$", "goto #n$", "p [[x|a]] [[m|r|1, 2]]", ":r1", ":room",
    "%include part.qst", "%include none.qst", "%include main.qst", "", "p or proc input", ":d",
};

std::string line(FuzzedDataProvider& in)
{
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(kLines));
    if (pick < std::size(kLines))
        return kLines[pick];
    std::string s = in.ConsumeRandomLengthString(24);
    if (!IsValidUtf8(s))
        s = Cp1251ToUtf8(s);
    std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
    return s;
}

template <typename T>
void same(const T& edited, const T& whole, const char* what, int step)
{
    if (!(edited == whole))
        FuzzFail(__FILE__, __LINE__, what, "differs from a full read after edit " + std::to_string(step));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The files in the index's order: a file taken out and read again goes last.
    std::string paths[] = {"/q/main.qst", "/q/part.qst"};
    std::vector<std::string> files[2];
    TQuestIndex edited;
    edited.AddFile(paths[0]);
    edited.AddFile(paths[1]);
    const auto compare = [&](int step) {
        TQuestIndex whole;
        for (int f = 0; f < 2; ++f)
            whole.SetLines(whole.AddFile(paths[f]), files[f]);
        same(edited.Heads(), whole.Heads(), "heads", step);
        same(edited.Locations(), whole.Locations(), "locations", step);
        same(edited.References(), whole.References(), "references", step);
        same(edited.Includes(), whole.Includes(), "includes", step);
        same(edited.Diagnostics(), whole.Diagnostics(), "diagnostics", step);
        for (const TQuestReference& r : whole.References())
            if (edited.FindLocation(r.Target) != whole.FindLocation(r.Target))
                FuzzFail(__FILE__, __LINE__, "lookup", FuzzShow(r.Target));
        for (int f = 0; f < 2; ++f)
            for (int l = 0; l < whole.LineCount(f); ++l)
                if (edited.SectionAt(f, l) != whole.SectionAt(f, l))
                    FuzzFail(__FILE__, __LINE__, "section", std::to_string(f) + ":" + std::to_string(l));
    };
    int step = 0;
    for (; step < 40 && in.remaining_bytes() > 0; ++step) {
        const int file = in.ConsumeBool() ? 1 : 0;
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
            // The file leaves the quest and is read again behind the other.
            edited.RemoveFile(file);
            if (file == 0) {
                std::swap(paths[0], paths[1]);
                std::swap(files[0], files[1]);
            }
            edited.SetLines(edited.AddFile(paths[1]), files[1]);
        } else {
            std::vector<std::string>& lines = files[file];
            const int first = in.ConsumeIntegralInRange<int>(0, static_cast<int>(lines.size()));
            const int removed = in.ConsumeIntegralInRange<int>(0, static_cast<int>(lines.size()) - first);
            std::vector<std::string> fresh(in.ConsumeIntegralInRange<size_t>(0, 4));
            for (std::string& l : fresh)
                l = line(in);
            edited.ReplaceLines(file, first, removed, fresh);
            lines.erase(lines.begin() + first, lines.begin() + first + removed);
            lines.insert(lines.begin() + first, fresh.begin(), fresh.end());
        }
        // Mostly the lists are read after each edit (the next one updates
        // them in place); else several edits meet lists not read since.
        if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
            compare(step);
    }
    compare(step);
    return 0;
}
