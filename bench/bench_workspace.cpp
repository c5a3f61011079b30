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

// An edit of a line after the middle: range(0) 1: the map is shown and made
// from the index too; range(1) what the edit does:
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
    space.Listen([&](const TQuestWorkspaceChange&) {
        benchmark::DoNotOptimize(space.Index().Diagnostics().data());
        if (graph)
            nodes = BuildQuestGraph(space.Index()).Nodes.size();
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
    text = original;
    space.LinesChanged(&quest(), line, 1, 1);
    state.counters["locations"] = static_cast<double>(space.Index().Locations().size());
    state.counters["references"] = static_cast<double>(space.Index().References().size());
    state.counters["diagnostics"] = static_cast<double>(space.Index().Diagnostics().size());
    state.counters["nodes"] = static_cast<double>(nodes);
}

BENCHMARK(BM_WorkspaceFirstRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorkspaceTypingPause)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
