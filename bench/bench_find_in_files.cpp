// Find in Files over a project of 100 quest files of 1 MB each (Windows-1251,
// CR LF), written once to a temporary folder.
//
// BM_FindInFiles/<case>: one whole run of the worker's search over the 100
// files (read, decode, search line by line), as the results panel starts it.
// Cases: a word no file holds, a word of about 1,500 matches per file, the
// same word as whole words in any letter case, and a regular expression.
// BM_ReadAndDecode: the floor: reading and decoding the same files without
// searching.
#include "BenchTempFolder.h"
#include "QuestGenerator.h"

#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "documents/uFindInFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 100;
constexpr size_t kFileSize = 1 << 20;

const std::vector<TSearchSource>& Project()
{
    static const TBenchFolder folderOwner;
    static const std::vector<TSearchSource> sources = [] {
        const std::string& folder = folderOwner.path;
        std::string text = GenerateQuest(kFileSize / 40);
        std::string bytes;
        Utf8ToCp1251(text, bytes);
        bytes.resize(kFileSize);
        std::vector<TSearchSource> list;
        for (int i = 0; i < kFileCount; ++i) {
            TSearchSource s;
            s.path = folder + "quest" + std::to_string(i) + ".qst";
            WriteFileAtomic(s.path, bytes);
            list.push_back(s);
        }
        return list;
    }();
    return sources;
}

void RunSearch(benchmark::State& state, const std::string& text, TSynSearchOptions options)
{
    const std::vector<TSearchSource>& sources = Project();
    TFindInFilesRequest request;
    request.searchText = text;
    request.options = options;
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        FindInSources(sources, request, [&](TFileHits&& hits) { matches += hits.MatchCount(); }, nullptr);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileCount * static_cast<int64_t>(kFileSize));
}

void BM_FindInFiles_Absent(benchmark::State& state) { RunSearch(state, "\xD0\xA1\xD0\x9E\xD0\x9A\xD0\xA0\xD0\x9E\xD0\x92\xD0\x98\xD0\xA9\xD0\x95", {}); }
void BM_FindInFiles_Common(benchmark::State& state) { RunSearch(state, "door", TSynSearchOption::MatchCase); }
void BM_FindInFiles_WholeWordAnyCase(benchmark::State& state) { RunSearch(state, "door", TSynSearchOption::WholeWord); }
void BM_FindInFiles_Regex(benchmark::State& state)
{
    RunSearch(state, "inv\\+ \\d+, \\w+", TSynSearchOption::RegularExpression);
}

void BM_ReadAndDecode(benchmark::State& state)
{
    const std::vector<TSearchSource>& sources = Project();
    for (auto _ : state) {
        size_t total = 0;
        for (const TSearchSource& s : sources) {
            std::string bytes;
            ReadFileBytes(s.path, bytes);
            total += DecodeText(bytes).text.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileCount * static_cast<int64_t>(kFileSize));
}

} // namespace

BENCHMARK(BM_FindInFiles_Absent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInFiles_Common)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInFiles_WholeWordAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInFiles_Regex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
