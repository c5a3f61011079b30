// The quest workspace after a typing pause on the 47 MB quest (1,300,000
// lines, as bench_documents makes it): one typed line handed to the
// workspace, then what its followers read on the GUI thread: the
// diagnostics (Problems page) and the map's input (the index read into
// numbers and the names that changed, against those of the map before).
// The pause must stay within a frame (16 ms). The graph the map's worker
// makes from the input is timed apart (counter worker_ms), as is what
// making the whole graph on the GUI thread cost (BM_WorkspaceWholeGraph).
// The first read of the whole quest is printed beside it.
#include "QuestGenerator.h"

#include "core/uCodePage.h"
#include "quest/uQuestGraph.h"
#include "quest/uQuestWorkspace.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

class TLines final : public IQuestLineSource {
public:
    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::string_view Line(int line) const override { return lines[static_cast<size_t>(line)]; }
    std::vector<std::string> lines;
};

TLines& quest()
{
    static TLines lines = [] {
        TLines l;
        const std::string text = GenerateQuest(1300000);
        for (std::string_view line : SplitLines(text))
            l.lines.emplace_back(line);
        return l;
    }();
    return lines;
}

void BM_WorkspaceFirstRead(benchmark::State& state)
{
    TLines& lines = quest(); // made before the clock starts
    for (auto _ : state) {
        TQuestWorkspace space;
        space.SetFiles({{"big.qst", &lines}});
        benchmark::DoNotOptimize(space.Index().Diagnostics().data());
    }
    state.counters["lines"] = static_cast<double>(quest().lines.size());
}

// An edit of a line after the middle: range(0) 1: the map is shown and
// reads its input from the index too (on a line that changes no name or link
// the map only moves its head lines: nothing is read); range(1) what the
// edit does:
//   0: a letter typed into a line of text (no list changes),
//   1: a letter typed into a location's name (the name changes),
//   2: a location's name made another location's and back (a duplicate
//      comes and goes; the locations after it are numbered anew),
//   3: a line of text made a head and back (a location comes and goes).
void BM_WorkspaceTypingPause(benchmark::State& state)
{
    TQuestWorkspace space;
    space.SetFiles({{"big.qst", &quest()}});
    const bool graph = state.range(0) != 0;
    const int kind = static_cast<int>(state.range(1));
    size_t nodes = 0;
    double workerSeconds = 0;
    int made = 0;
    std::shared_ptr<const std::vector<std::string>> names, missing;
    unsigned revision = space.Index().Revision();
    space.Listen([&](const TQuestWorkspaceChange&) {
        benchmark::DoNotOptimize(space.Index().Diagnostics().data());
        if (!graph || space.Index().Revision() == revision)
            return;
        revision = space.Index().Revision();
        const TQuestGraphInput input = MakeQuestGraphInput(space.Index(), names, missing);
        // What the map's worker does with it: not the GUI thread's time.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        names = input.Names.Apply();
        missing = input.MissingTargets.Apply();
        nodes = BuildQuestGraph(input).Nodes.size();
        workerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++made;
        state.ResumeTiming();
    });
    const bool head = kind == 1 || kind == 2;
    int line = static_cast<int>(quest().lines.size() / 2);
    while ((quest().lines[static_cast<size_t>(line)].starts_with(":")) != head
           || quest().lines[static_cast<size_t>(line)].find("goto") != std::string::npos)
        ++line;
    std::string& text = quest().lines[static_cast<size_t>(line)];
    const std::string original = text;
    const std::string other = kind == 2 ? ":loc1" : ":newplace";
    bool flip = false;
    for (auto _ : state) {
        if (kind <= 1) {
            text += "x";
        } else {
            flip = !flip;
            text = flip ? other : original;
        }
        space.LinesChanged(&quest(), line, 1, 1);
    }
    text = original; // the next benchmarks read the quest as made
    state.counters["locations"] = static_cast<double>(space.Index().Locations().size());
    state.counters["references"] = static_cast<double>(space.Index().References().size());
    state.counters["diagnostics"] = static_cast<double>(space.Index().Diagnostics().size());
    state.counters["nodes"] = static_cast<double>(nodes);
    if (made > 0)
        state.counters["worker_ms"] = workerSeconds * 1000 / made;
}

// The map's part of the pause alone: the input read against the names of
// the map before, a location renamed since.
void BM_WorkspaceMapInput(benchmark::State& state)
{
    TQuestWorkspace space;
    space.SetFiles({{"big.qst", &quest()}});
    const TQuestGraphInput before = MakeQuestGraphInput(space.Index());
    const auto names = before.Names.Apply();
    const auto missing = before.MissingTargets.Apply();
    int line = static_cast<int>(quest().lines.size() / 2);
    while (!quest().lines[static_cast<size_t>(line)].starts_with(":"))
        ++line;
    quest().lines[static_cast<size_t>(line)] += "y";
    space.LinesChanged(&quest(), line, 1, 1);
    benchmark::DoNotOptimize(space.Index().Diagnostics().data());
    size_t copied = 0;
    for (auto _ : state) {
        const TQuestGraphInput input = MakeQuestGraphInput(space.Index(), names, missing);
        copied = input.Names.Middle.size() + input.MissingTargets.Middle.size();
    }
    state.counters["names_copied"] = static_cast<double>(copied);
}

// What the map cost on the GUI thread when it made the whole graph there.
void BM_WorkspaceWholeGraph(benchmark::State& state)
{
    TQuestWorkspace space;
    space.SetFiles({{"big.qst", &quest()}});
    benchmark::DoNotOptimize(space.Index().Diagnostics().data());
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildQuestGraph(space.Index()).Nodes.size());
}

BENCHMARK(BM_WorkspaceFirstRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorkspaceTypingPause)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceMapInput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceWholeGraph)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
