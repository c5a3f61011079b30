// The results panel while a Find in Files run over 100 quest files of 1 MB
// streams in, on the offscreen platform.
//
// BM_PanelRun/<word>: from Start until the run has ended and every result is
// in the tree (manual time), with the longest time the window's event loop
// went without running a 1 ms timer while the results came in
// ("max_stall_ms": what a user would feel as a freeze) and the matches shown.
// "door" gives about 2,200 matches per file (220,000 rows), "Lamp17" a few
// per file.
//
// BM_PanelRun_OpenDocument47MB: one open document of 47 MB (the editor's gap
// in its middle, as after a key) searched for "Lamp17" (4,000 rows, shown at
// once as one file's results) and for words it does not hold: the same figures, and
// "whole_copy_ms", what copying the document's whole text once costs (how
// the open documents were handed to the run before they were read in place).
#include "BenchTempFolder.h"
#include "QtBenchMain.h"
#include "QuestGenerator.h"

#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"
#include "shell/frmFindResults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 100;
constexpr size_t kFileSize = 1 << 20;

const std::vector<TRunSource>& Project()
{
    static const TBenchFolder folder;
    static const std::vector<TRunSource> sources = [] {
        std::string bytes;
        Utf8ToCp1251(GenerateQuest(kFileSize / 40), bytes);
        bytes.resize(kFileSize);
        std::vector<TRunSource> list;
        for (int i = 0; i < kFileCount; ++i) {
            TRunSource s;
            s.source.path = folder.path + "quest" + std::to_string(i) + ".qst";
            WriteFileAtomic(s.source.path, bytes);
            list.push_back(s);
        }
        return list;
    }();
    return sources;
}

void RunPanel(benchmark::State& state, const char* word, const std::vector<TRunSource>& sources = Project())
{
    TFindInFilesRequest request;
    request.searchText = word;
    request.options = TSynSearchOption::MatchCase;
    double maxStall = 0;
    int matches = 0;
    for (auto _ : state) {
        TFindResultsPanel panel;
        panel.resize(900, 300);
        panel.show();
        QEventLoop loop;
        QObject::connect(&panel, &TFindResultsPanel::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        panel.Start(request, sources);
        loop.exec();
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, now - last);
        state.SetIterationTime(static_cast<double>(now) / 1e9);
        maxStall = std::max(maxStall, static_cast<double>(stall) / 1e6);
        matches = panel.TotalMatches();
    }
    state.counters["max_stall_ms"] = maxStall;
    state.counters["matches"] = matches;
}

void OpenDocumentRun(benchmark::State& state, const char* word)
{
    const TBenchFolder folder;
    const std::string path = folder.path + "big.qst";
    std::string text = GenerateQuest(100000);
    text = GenerateQuest(100000 * (size_t(47) << 20) / text.size() + 1000);
    WriteFileAtomic(path, text);
    QTabWidget tabs;
    tabs.resize(1000, 700);
    tabs.show();
    auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(&tabs));
    doc->OpenFile(QString::fromStdString(path), clWhite, clBlack);
    TSynEditControl* syn = doc->Window->SynEditor;
    syn->setCaretPos({5, syn->lineCount() / 2});
    syn->insertAtCaret("a"); // the gap in the middle, as after a key
    QElapsedTimer copy;
    copy.start();
    const std::string whole = syn->wholeText();
    const double copyMs = static_cast<double>(copy.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(whole.data());
    syn->insertAtCaret("b"); // and back to the middle
    // What the editor does after an edit (its lists, the quest's index) is
    // done before the clock starts.
    QEventLoop settle;
    QTimer::singleShot(4000, &settle, &QEventLoop::quit);
    settle.exec();
    TRunSource source;
    source.source.isDocument = true;
    source.source.path = path;
    source.source.title = path;
    source.document = doc;
    RunPanel(state, word, {source});
    state.counters["whole_copy_ms"] = copyMs;
    state.counters["megabytes"] = static_cast<double>(whole.size()) / (1 << 20);
    doc->SetModified(false);
}

void BM_PanelRun_OpenDocument47MB(benchmark::State& state) { OpenDocumentRun(state, "Lamp17"); }
void BM_PanelRun_OpenDocument47MB_Absent(benchmark::State& state) { OpenDocumentRun(state, "no such words"); }
void BM_PanelRun_door(benchmark::State& state) { RunPanel(state, "door"); }
void BM_PanelRun_Lamp17(benchmark::State& state) { RunPanel(state, "Lamp17"); }

} // namespace

BENCHMARK(BM_PanelRun_door)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelRun_Lamp17)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelRun_OpenDocument47MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelRun_OpenDocument47MB_Absent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, [] {
        DocumentFactory = MakeEditorFactory();
        benchmark::RunSpecifiedBenchmarks();
    });
}
