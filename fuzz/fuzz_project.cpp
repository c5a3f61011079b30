// The project file: a project written into any INI text reads back as the
// project (entries trimmed, blank ones left out), whatever the file held
// before and whatever code page it was in; a refused path leaves the text as
// it was; writing the same project again changes nothing.
#include "FuzzCheck.h"

#include "projects/uProjectFile.h"
#include "core/uUtils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string path(FuzzedDataProvider& in)
{
    static const char* const common[] = {"/q/a.qst", " /q/b.qst ", "", "/q/Ж№1.qst", "Рђ", "/q/日本.qst"};
    if (in.ConsumeBool())
        return common[in.ConsumeIntegralInRange<size_t>(0, 5)];
    return in.ConsumeRandomLengthString(24);
}

bool storable(std::string_view s)
{
    return s.find_first_of("\r\n") == std::string_view::npos && IsValidUtf8(s);
}

std::string showProject(const TProject& p)
{
    std::string out = "main " + FuzzShow(p.MainFile) + "\nfiles";
    for (const std::string& f : p.Files)
        out += " " + FuzzShow(f);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TProject project;
    project.MainFile = path(in);
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < count; ++i)
        project.Files.push_back(path(in));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    TIniDocument doc = TIniDocument::FromBytes(bytes);
    const TIniError refused = ProjectToIni(project, doc);
    bool mustStore = storable(project.MainFile);
    for (const std::string& f : project.Files)
        mustStore = mustStore && storable(f);
    FUZZ_CHECK(refused.has_value() == !mustStore, showProject(project));
    const std::string out = doc.ToBytes();
    if (refused) {
        FUZZ_EQ(out, bytes);
        return 0;
    }

    TProject expected;
    expected.MainFile = Trim(project.MainFile);
    for (const std::string& f : project.Files)
        if (!Trim(f).empty())
            expected.Files.push_back(Trim(f));
    const TProject loaded = ProjectFromIni(TIniDocument::FromBytes(out));
    FUZZ_CHECK(loaded == expected, showProject(expected) + "\nread back as\n" + showProject(loaded) +
                                       "\nfrom " + FuzzShow(out));

    // Saving what was loaded again gives the same file.
    TIniDocument again = TIniDocument::FromBytes(out);
    FUZZ_CHECK(!ProjectToIni(project, again), "refused the second time");
    FUZZ_EQ(again.ToBytes(), out);
    return 0;
}
