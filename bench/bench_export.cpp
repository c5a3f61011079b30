// Exports of a 1 MB quest source written to a temporary folder: Gromolet from a
// Windows-1251 and from a UTF-8 source, and qs1 as the plain byte-map reference.
#include "QuestGenerator.h"

#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "quest/uGromolet.h"
#include "quest/uQS1.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The generated quest cut to about 1 MB, stored in the given code page.
struct SourceFiles {
    fs::path dir;
    std::string cp1251;
    std::string utf8;

    SourceFiles()
    {
        dir = fs::temp_directory_path() / ("zak_bench_export_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string text = GenerateQuest(60000);
        std::string bytes;
        Utf8ToCp1251(text, bytes);
        bytes.resize(bytes.rfind("\r\n", 1 << 20) + 2);
        cp1251 = (dir / "game1251.qst").string();
        WriteFileAtomic(cp1251, bytes);
        text = Cp1251ToUtf8(bytes);
        text.resize(text.rfind("\r\n", 1 << 20) + 2);
        utf8 = (dir / "gameutf8.qst").string();
        WriteFileAtomic(utf8, text);
    }
    ~SourceFiles() { fs::remove_all(dir); }
};

SourceFiles& sources()
{
    static SourceFiles files;
    return files;
}

void runExport(benchmark::State& state, const std::string& path, TExportResult (*exporter)(const std::string&))
{
    SeedScrambler(1);
    for (auto _ : state) {
        const TExportResult r = exporter(path);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["source_bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_GromoletCp1251(benchmark::State& state) { runExport(state, sources().cp1251, &ExportGromolet); }
void BM_GromoletUtf8(benchmark::State& state) { runExport(state, sources().utf8, &ExportGromolet); }
void BM_Qs1Cp1251(benchmark::State& state) { runExport(state, sources().cp1251, &ExportQs1); }

BENCHMARK(BM_GromoletCp1251)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GromoletUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qs1Cp1251)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
