// The whole path of the map for a generated quest of 750 locations and 1,500
// links: index and graph, layout by Graphviz, the scene built and the map
// painted once into a window of 1000 x 700 pixels, fitted. It must stay
// within a second.
#include "MapQuestGenerator.h"
#include "QtBenchMain.h"

#include "map/frmQuestMap.h"
#include "quest/uQuestIndex.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

void BM_MapShown(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    const std::string text = GenerateMapQuest(locations, 2 * locations);
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    panel.show();
    for (auto _ : state) {
        TQuestIndex index;
        index.SetText(index.AddFile("bench.qst"), text);
        const TQuestGraph graph = BuildQuestGraph(index);
        const TGraphLayout layout = LayoutQuestGraph(graph);
        panel.showGraph(graph, layout, true);
        QPixmap frame = panel.view()->viewport()->grab();
        benchmark::DoNotOptimize(frame.width());
    }
}

void BM_SceneAndPaintOnly(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    TQuestIndex index;
    index.SetText(index.AddFile("bench.qst"), GenerateMapQuest(locations, 2 * locations));
    const TQuestGraph graph = BuildQuestGraph(index);
    const TGraphLayout layout = LayoutQuestGraph(graph);
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    panel.show();
    for (auto _ : state) {
        panel.showGraph(graph, layout, true);
        QPixmap frame = panel.view()->viewport()->grab();
        benchmark::DoNotOptimize(frame.width());
    }
}

BENCHMARK(BM_MapShown)->Arg(750)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SceneAndPaintOnly)->Arg(750)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
