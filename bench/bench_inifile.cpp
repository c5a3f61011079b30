// Cost of the settings file: every access reads the file afresh and every write
// replaces it atomically (with fsync), as the settings rules ask.
#include "core/uIniFile.h"
#include "core/uRecentFiles.h"
#include "core/uSettings.h"

#include "BenchTempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A project-sized file: n keys in section Files.
TIniDocument bigDocument(int n)
{
    TIniDocument doc;
    for (int i = 0; i < n; ++i)
        (void)doc.SetValue("Files", std::to_string(i), "/home/author/quests/part" + std::to_string(i) + ".qst");
    return doc;
}

void BM_ReadOneKey(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    TIniFile ini(dir + "z.ini");
    (void)ini.Save(bigDocument(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString("Files", std::to_string(state.range(0) - 1), ""));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadOneKey)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WriteOneKey(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    TIniFile ini(dir + "z.ini");
    (void)ini.Save(bigDocument(static_cast<int>(state.range(0))));
    int n = 0;
    for (auto _ : state)
        (void)ini.WriteInteger("Files", "0", ++n);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteOneKey)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What the program does at exit: section Main key by key, then the 20 recent-file keys.
void BM_SaveAtExit(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    TIniFile ini(dir + "ZAKEdit.ini");
    TRecentFiles recent;
    for (int i = 0; i < 5; ++i)
        recent.AddRecentFile("/home/author/quests/q" + std::to_string(i) + ".qst");
    for (auto _ : state) {
        (void)SaveMainSettings(ini, TMainSettings{});
        (void)recent.SaveRecentFiles(ini);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAtExit)->Unit(benchmark::kMillisecond);

// Reference: one in-memory document change and one write of a 1000-key file.
void BM_DocumentSetAndSave(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    TIniFile ini(dir + "p.qsproj");
    for (auto _ : state) {
        TIniDocument doc = bigDocument(1000);
        (void)ini.Save(doc);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DocumentSetAndSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
