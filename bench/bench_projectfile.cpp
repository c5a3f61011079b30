// Cost of the project file at its largest (1001 entries): it is read once when
// a project opens and written once when the project dialog closes. The
// reference is one key-by-key INI write of the same file, which is what the
// project file avoids doing 1001 times.
#include "core/uIniFile.h"
#include "projects/uProjectFile.h"

#include "BenchTempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TProject bigProject(int n)
{
    TProject project;
    for (int i = 0; i < n; ++i)
        project.Files.push_back("/home/author/quests/part" + std::to_string(i) + ".qst");
    if (n > 0)
        project.MainFile = project.Files.front();
    return project;
}

void BM_LoadProject(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    const std::string file = dir + "p.qsproj";
    (void)SaveProjectFile(file, bigProject(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadProjectFile(file));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadProject)->Arg(20)->Arg(1001)->Unit(benchmark::kMillisecond);

// Saving over a file that held the same list: every key is replaced in place
// and the keys past the list are looked up for deletion.
void BM_SaveProject(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    const std::string file = dir + "p.qsproj";
    const TProject project = bigProject(static_cast<int>(state.range(0)));
    (void)SaveProjectFile(file, project);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveProjectFile(file, project));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveProject)->Arg(20)->Arg(1001)->Unit(benchmark::kMillisecond);

// Reference: one key written the settings-file way (read, change, fsync'd write).
void BM_ReferenceOneIniKeyWrite(benchmark::State& state)
{
    const std::string dir = BenchTempFolder();
    const std::string file = dir + "p.qsproj";
    (void)SaveProjectFile(file, bigProject(static_cast<int>(state.range(0))));
    TIniFile ini(file);
    for (auto _ : state)
        (void)ini.WriteString("Files", "0", "/home/author/quests/part0.qst");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReferenceOneIniKeyWrite)->Arg(1001)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
