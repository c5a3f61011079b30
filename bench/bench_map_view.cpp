// The whole path of the map for a generated quest of 750 locations and 1,500
// links: index and graph, layout by Graphviz, the scene built and the map
// painted once into a window of 1000 x 700 pixels, fitted. It must stay
// within a second. And the map following one key in a large text (the same
// quest with its locations' texts grown to N MB): what the map does after
// the pause, against reading the whole text again.
#include "MapQuestGenerator.h"
#include "QtBenchMain.h"

#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"
#include "quest/uQuestIndex.h"

#include <QApplication>
#include <QPixmap>
#include <QKeyEvent>

#include <chrono>

#include <benchmark/benchmark.h>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The whole path; the counters part it into the worker's share (index,
// graph, layout, picture) and the GUI thread's (the picture swapped in and
// painted once).
void BM_MapShown(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    const std::string text = GenerateMapQuest(locations, 2 * locations);
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    panel.show();
    double worker = 0, gui = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TQuestIndex index;
        index.SetText(index.AddFile("bench.qst"), text);
        auto graph = std::make_shared<const TQuestGraph>(BuildQuestGraph(index));
        auto layout = std::make_shared<const TGraphLayout>(LayoutQuestGraph(*graph));
        auto picture = MakeMapPicture(*graph, *layout);
        worker += msSince(start);
        start = std::chrono::steady_clock::now();
        panel.showGraph(graph, layout, picture, true);
        QPixmap frame = panel.view()->viewport()->grab();
        benchmark::DoNotOptimize(frame.width());
        gui += msSince(start);
    }
    state.counters["worker_ms"] = benchmark::Counter(worker, benchmark::Counter::kAvgIterations);
    state.counters["gui_ms"] = benchmark::Counter(gui, benchmark::Counter::kAvgIterations);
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

// N locations and 2N links at positions in a grid (no Graphviz), as a
// large quest's layout.
struct TGridMap {
    std::shared_ptr<const TQuestGraph> graph;
    std::shared_ptr<const TGraphLayout> layout;
};

TGridMap gridMap(int count)
{
    const int columns = 200;
    auto graph = std::make_shared<TQuestGraph>();
    auto layout = std::make_shared<TGraphLayout>();
    layout->Ok = true;
    layout->FontSize = 10;
    for (int i = 0; i < count; ++i) {
        TMapNode node;
        node.Name = "room" + std::to_string(i);
        graph->Nodes.push_back(node);
        layout->Nodes.push_back({(i % columns) * 80.0 + 30, (i / columns) * 40.0 + 12, 60, 22});
    }
    for (int i = 0; i + 1 < count; ++i)
        for (const int to : {i + 1, (i * 7 + 3) % count}) {
            graph->Edges.push_back({i, to, TLinkKind::Btn});
            const TLayoutNode& a = layout->Nodes[static_cast<size_t>(i)];
            const TLayoutNode& b = layout->Nodes[static_cast<size_t>(to)];
            layout->Edges.push_back({{{a.X, a.Y}, {a.X, a.Y}, {b.X, b.Y}, {b.X, b.Y}}, false, {}, true});
        }
    layout->Width = columns * 80.0;
    layout->Height = (count / columns + 1) * 40.0;
    return {graph, layout};
}

// What a new picture costs the GUI thread once the worker has laid it out
// and made its picture: swapped in and painted once, the zoom kept, as after
// a pause that renamed a location of a large quest. The picture before is
// let go of as the map does it (on a worker).
void BM_NewPictureOnly(benchmark::State& state)
{
    const TGridMap map = gridMap(static_cast<int>(state.range(0)));
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    panel.show();
    double swap = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto picture = MakeMapPicture(*map.graph, *map.layout);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        panel.showGraph(map.graph, map.layout, std::move(picture), false);
        swap += msSince(start);
        start = std::chrono::steady_clock::now();
        QPixmap frame = panel.view()->viewport()->grab();
        benchmark::DoNotOptimize(frame.width());
        paint += msSince(start);
    }
    state.counters["swap_ms"] = benchmark::Counter(swap, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}

// The worker's share of a new picture: the picture made from the layout.
void BM_NewPictureWorker(benchmark::State& state)
{
    const TGridMap map = gridMap(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ReleaseOnWorker(MakeMapPicture(*map.graph, *map.layout));
}

// One paint of the map at zoom 1 (range 1: 0) or fitted into the window (1):
// every node and link in sight.
void BM_PaintMap(benchmark::State& state)
{
    const TGridMap map = gridMap(static_cast<int>(state.range(0)));
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    panel.show();
    panel.showGraph(map.graph, map.layout, MakeMapPicture(*map.graph, *map.layout), false);
    if (state.range(1))
        panel.view()->fitToWindow();
    for (auto _ : state) {
        QPixmap frame = panel.view()->viewport()->grab();
        benchmark::DoNotOptimize(frame.width());
    }
}

// The 750-location quest with printed lines added to its locations up to `mb` megabytes.
std::string grownMapQuest(int mb)
{
    const std::string quest = GenerateMapQuest(750, 1500);
    std::string text;
    text.reserve(static_cast<size_t>(mb) << 20);
    const std::string filler = "pln A long corridor, lit by torches; the walls are wet and cold.\r\n";
    size_t at = 0;
    const size_t heads = 750;
    const size_t perHead = ((static_cast<size_t>(mb) << 20) - quest.size()) / filler.size() / heads + 1;
    while (at < quest.size()) {
        size_t next = quest.find("\r\n:", at);
        next = next == std::string::npos ? quest.size() : next + 2;
        text.append(quest, at, next - at);
        for (size_t k = 0; k < perHead; ++k)
            text += filler;
        at = next;
    }
    return text;
}

// One key typed in the middle of the text (a key press into the editor, as
// the keyboard gives it), then the map as it is made after the pause (its
// layout kept: the picture does not change).
void BM_MapAfterAKey(benchmark::State& state)
{
    TSynEditControl editor;
    editor.loadText(grownMapQuest(static_cast<int>(state.range(0))), TLineBreak::CrLf);
    TQuestMapPanel panel;
    panel.resize(1000, 700);
    TDocumentQuest quest;
    TQuestMapHost host;
    host.Quest = &quest;
    host.ActiveEditor = [&editor]() -> QsciScintilla* { return &editor; };
    TQuestMapController controller(&panel, host);
    controller.setSynchronous(true);
    controller.setActive(true);
    // A line of printed text: the picture stays.
    int line = editor.lineCount() / 2;
    while (!editor.text(line).startsWith(QStringLiteral("pln A long corridor")))
        ++line;
    editor.setCursorPosition(line, 4);
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&editor, &key);
        controller.refresh();
    }
    state.counters["MB"] = static_cast<double>(editor.length()) / (1 << 20);
}

// What a map after a key cost when every file was read whole: the text copied
// out of the editor, indexed, and the graph built.
void BM_MapWholeTextAfterAKey(benchmark::State& state)
{
    TSynEditControl editor;
    editor.loadText(grownMapQuest(static_cast<int>(state.range(0))), TLineBreak::CrLf);
    const int line = editor.lineCount() / 2;
    for (auto _ : state) {
        editor.insertAt(QStringLiteral("x"), line, 4);
        TQuestIndex index;
        index.SetText(index.AddFile("bench.qst"), EditorTextCopy(editor));
        benchmark::DoNotOptimize(BuildQuestGraph(index).Nodes.size());
    }
}

BENCHMARK(BM_MapAfterAKey)->Arg(5)->Arg(47)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWholeTextAfterAKey)->Arg(5)->Arg(47)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapShown)->Arg(750)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SceneAndPaintOnly)->Arg(750)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NewPictureOnly)->Arg(750)->Arg(10000)->Arg(108000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_NewPictureWorker)->Arg(750)->Arg(10000)->Arg(108000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaintMap)->Args({108000, 0})->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PaintMap)->Args({10000, 1})->Args({108000, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
