// Replace in Files on a closed file of any bytes, with any search and
// replacement and any matches left out: the file either keeps its bytes
// (and the run says why), or reads back, as the editor reads it, as the text
// with exactly the checked replacements made, in the file's own code page,
// byte-order mark and line breaks.
#include "FuzzCheck.h"

#include "documents/uFindInFiles.h"

#include "core/uAtomicWrite.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string typed(FuzzedDataProvider& in, size_t max)
{
    std::string s = in.ConsumeRandomLengthString(max);
    return IsValidUtf8(s) ? s : Cp1251ToUtf8(s);
}

std::string tempFolder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/zakfuzzreplace.XXXXXX";
        return std::string(::mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TFindInFilesRequest request;
    request.searchText = typed(in, 12);
    request.replaceText = typed(in, 12);
    request.replace = true;
    if (in.ConsumeBool())
        request.options |= TSynSearchOption::MatchCase;
    if (in.ConsumeBool())
        request.options |= TSynSearchOption::WholeWord;
    if (request.searchText.empty())
        return 0;
    const std::uint32_t leftOut = in.ConsumeIntegral<std::uint32_t>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const std::string file = tempFolder() + "/quest.qst";
    if (!WriteFileAtomic(file, bytes))
        return 0;
    TFindInFilesSearch search;
    if (!search.Prepare(request))
        return 0;
    TFileHits hits;
    search.SearchSource({file, {}, false, {}}, hits);
    int n = 0;
    for (TFoundLine& line : hits.lines)
        for (TFoundMatch& m : line.matches)
            m.checked = ((leftOut >> (n++ % 32)) & 1) == 0;

    const TDecodedText before = DecodeText(bytes);
    const std::string expected = ApplyEdits(before.text, CheckedEdits(hits));
    const TFileReplaceResult result = ReplaceInFile(hits);
    std::string after;
    FUZZ_CHECK(ReadFileBytes(file, after), file);
    if (result.replaced == 0) {
        FUZZ_EQ(after, bytes);
        if (hits.CheckedCount() > 0)
            FUZZ_CHECK(!result.error.empty(), FuzzShow(bytes));
    } else {
        FUZZ_CHECK(result.error.empty(), result.error);
        FUZZ_CHECK(result.replaced == hits.CheckedCount(), FuzzShow(bytes));
        const TDecodedText read = DecodeText(after);
        FUZZ_EQ(read.text, expected);
        // A text of ASCII alone reads the same in either code page.
        const bool ascii = std::all_of(expected.begin(), expected.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        FUZZ_CHECK(ascii || read.format.encoding == before.format.encoding, FuzzShow(bytes) + "\n" + FuzzShow(after));
        FUZZ_CHECK(read.format.bom == before.format.bom, FuzzShow(after));
    }
    return 0;
}
