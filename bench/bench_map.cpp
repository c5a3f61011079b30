// Map layout time against the number of locations: a generated quest of N
// locations and 2N links is indexed, its graph built and laid out by Graphviz.
// The quest of 750 locations and 1,500 links must be laid out well within a
// second (bench_map_view adds drawing it). Beside it, the index and graph
// alone, which the layout is measured against.
#include "MapQuestGenerator.h"

#include "map/uGraphLayout.h"
#include "quest/uQuestGraph.h"
#include "quest/uQuestIndex.h"

#include <benchmark/benchmark.h>

namespace {

TQuestGraph questGraph(int locations)
{
    TQuestIndex index;
    index.SetText(index.AddFile("bench.qst"), GenerateMapQuest(locations, 2 * locations));
    return BuildQuestGraph(index);
}

void BM_IndexAndGraph(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    const std::string text = GenerateMapQuest(locations, 2 * locations);
    for (auto _ : state) {
        TQuestIndex index;
        index.SetText(index.AddFile("bench.qst"), text);
        TQuestGraph graph = BuildQuestGraph(index);
        benchmark::DoNotOptimize(graph.Nodes.data());
    }
}

void BM_Layout(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    const TQuestGraph graph = questGraph(locations);
    TGraphLayout layout;
    for (auto _ : state) {
        layout = LayoutQuestGraph(graph);
        benchmark::DoNotOptimize(layout.Nodes.data());
    }
    state.counters["locations"] = static_cast<double>(graph.Nodes.size());
    state.counters["links"] = static_cast<double>(graph.Edges.size());
    state.counters["fallback"] = layout.Fallback ? 1 : 0;
    state.SetLabel(layout.Engine);
}

BENCHMARK(BM_IndexAndGraph)->Arg(750)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)
    ->Arg(50)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(750)
    ->Arg(1000)
    ->Arg(1500)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
