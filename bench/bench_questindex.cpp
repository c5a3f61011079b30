// The quest index on a 100,000-line quest: the first full read, one typed
// character (replace one line, then read the diagnostics), and a pasted block
// of lines. An edit must stay within a frame (16 ms); the full read is printed
// beside it, with the line split of the same buffer as a reference.
#include "QuestGenerator.h"

#include "core/uCodePage.h"
#include "quest/uQuestIndex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::string& questText()
{
    static const std::string text = GenerateQuest(100000);
    return text;
}

const std::vector<std::string_view>& questLines()
{
    static const std::vector<std::string_view> lines = SplitLines(questText());
    return lines;
}

void BM_SplitLines(benchmark::State& state)
{
    for (auto _ : state) {
        auto lines = SplitLines(questText());
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(questLines().size());
}

void BM_IndexFullRead(benchmark::State& state)
{
    for (auto _ : state) {
        TQuestIndex index;
        index.SetText(index.AddFile("q"), questText());
        benchmark::DoNotOptimize(index.Diagnostics().data());
    }
    TQuestIndex index;
    index.SetText(index.AddFile("q"), questText());
    state.counters["locations"] = static_cast<double>(index.Locations().size());
    state.counters["references"] = static_cast<double>(index.References().size());
    state.counters["diagnostics"] = static_cast<double>(index.Diagnostics().size());
}

// One keystroke in the middle of the quest: one line replaced, the lists and
// diagnostics read again (what the editor does after its pause).
void BM_IndexTypedCharacter(benchmark::State& state)
{
    TQuestIndex index;
    const int f = index.AddFile("q");
    index.SetText(f, questText());
    const int line = static_cast<int>(questLines().size() / 2);
    std::string edited(questLines()[static_cast<size_t>(line)]);
    int n = 0;
    for (auto _ : state) {
        edited += (++n % 2) ? "x" : "";
        index.ReplaceLines(f, line, 1, std::vector<std::string_view>{edited});
        benchmark::DoNotOptimize(index.Diagnostics().data());
    }
}

// A pasted block of 200 lines (the last ones of the quest) in the middle.
void BM_IndexPastedBlock(benchmark::State& state)
{
    TQuestIndex index;
    const int f = index.AddFile("q");
    index.SetText(f, questText());
    const auto& lines = questLines();
    const std::vector<std::string_view> block(lines.end() - 200, lines.end());
    const int at = static_cast<int>(lines.size() / 2);
    bool inserted = false;
    for (auto _ : state) {
        if (inserted)
            index.ReplaceLines(f, at, 200, std::vector<std::string_view>{});
        else
            index.ReplaceLines(f, at, 0, block);
        inserted = !inserted;
        benchmark::DoNotOptimize(index.Diagnostics().data());
    }
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFullRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTypedCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexPastedBlock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
