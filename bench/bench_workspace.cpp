// The quest workspace after a typing pause on the 47 MB quest (1,300,000
// lines, as bench_documents makes it): one typed line handed to the
// workspace, then what its followers read on the GUI thread: the
// diagnostics (Problems page) and the map's graph. The pause must stay
// within a frame (16 ms). The first read of the whole quest is printed
// beside it.
#include "QuestGenerator.h"

#include "core/uCodePage.h"
#include "quest/uQuestGraph.h"
#include "quest/uQuestWorkspace.h"

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        TQuestWorkspace space;
        space.SetFiles({{"big.qst", &quest()}});
        benchmark::DoNotOptimize(space.Index().Diagnostics().data());
    }
    state.counters["lines"] = static_cast<double>(quest().lines.size());
}

// A letter typed into a line after the middle: range(0) 1: the map is shown
// and made from the index too; range(1) 1: the line is a head (its name
// changes: the lists are made again), 0: a line of text (they stay).
void BM_WorkspaceTypingPause(benchmark::State& state)
{
    TQuestWorkspace space;
    space.SetFiles({{"big.qst", &quest()}});
    const bool graph = state.range(0) != 0;
    const bool head = state.range(1) != 0;
    size_t nodes = 0;
    space.Listen([&](const TQuestWorkspaceChange&) {
        benchmark::DoNotOptimize(space.Index().Diagnostics().data());
        if (graph)
            nodes = BuildQuestGraph(space.Index()).Nodes.size();
    });
    int line = static_cast<int>(quest().lines.size() / 2);
    while ((quest().lines[static_cast<size_t>(line)].starts_with(":")) != head
           || quest().lines[static_cast<size_t>(line)].find("goto") != std::string::npos)
        ++line;
    for (auto _ : state) {
        quest().lines[static_cast<size_t>(line)] += "x";
        space.LinesChanged(&quest(), line, 1, 1);
    }
    state.counters["locations"] = static_cast<double>(space.Index().Locations().size());
    state.counters["references"] = static_cast<double>(space.Index().References().size());
    state.counters["diagnostics"] = static_cast<double>(space.Index().Diagnostics().size());
    state.counters["nodes"] = static_cast<double>(nodes);
}

BENCHMARK(BM_WorkspaceFirstRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorkspaceTypingPause)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
