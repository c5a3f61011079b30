// Search and replace over a 100,000-line quest held in memory.
//
// BM_FindOnLastLine*: a forward search (from the start) for a text that only
// the last line holds, so every line is read. BM_ReplaceAll*: a replace run
// over a word that occurs once on each of the 100,000 lines. BM_Reference*
// is a bare string_view::find over the same lines, the floor to compare with.
#include "documents/uSearchEngine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLineCount = 100000;

// Every line holds "gold" once; only the last line holds "сокровище".
const std::vector<std::string>& Quest()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        result.reserve(kLineCount);
        for (int i = 0; static_cast<int>(result.size()) < kLineCount - 1; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 5) {
            case 0: result.push_back(":room" + n + " ;gold"); break;
            case 1: result.push_back("pln Здесь лежит gold и старый сундук номер " + n + "."); break;
            case 2: result.push_back("btn room" + std::to_string(i + 1) + ",Взять gold"); break;
            case 3: result.push_back("inv+ 1,gold & pln Ключ от двери " + n); break;
            default: result.push_back("end ;gold"); break;
            }
        }
        result.push_back("pln Вы нашли СОКРОВИЩЕ и gold!");
        return result;
    }();
    return lines;
}

void FindOnLastLine(benchmark::State& state, const char* text, TSynSearchOptions options)
{
    TStringLines view(Quest());
    for (auto _ : state) {
        const TSearchOutcome outcome = FindAndReplaceInLines(view, {text, "", options | TSynSearchOption::EntireScope});
        if (outcome.count != 1 || outcome.selStart.line != kLineCount - 1)
            state.SkipWithError("the last line was not found");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}

void BM_FindOnLastLine_IgnoreCase(benchmark::State& state)
{
    FindOnLastLine(state, "сокровище", {});
}
BENCHMARK(BM_FindOnLastLine_IgnoreCase)->Unit(benchmark::kMillisecond);

void BM_FindOnLastLine_MatchCase(benchmark::State& state)
{
    FindOnLastLine(state, "СОКРОВИЩЕ", TSynSearchOption::MatchCase);
}
BENCHMARK(BM_FindOnLastLine_MatchCase)->Unit(benchmark::kMillisecond);

void BM_FindOnLastLine_WholeWordIgnoreCase(benchmark::State& state)
{
    FindOnLastLine(state, "сокровище", TSynSearchOption::WholeWord);
}
BENCHMARK(BM_FindOnLastLine_WholeWordIgnoreCase)->Unit(benchmark::kMillisecond);

void BM_FindOnLastLine_Regex(benchmark::State& state)
{
    FindOnLastLine(state, "сокров\\w+", TSynSearchOption::RegularExpression);
}
BENCHMARK(BM_FindOnLastLine_Regex)->Unit(benchmark::kMillisecond);

void BM_Reference_FindScanOverLines(benchmark::State& state)
{
    const std::vector<std::string>& lines = Quest();
    for (auto _ : state) {
        int found = -1;
        for (int i = 0; i < kLineCount; ++i)
            if (std::string_view(lines[static_cast<size_t>(i)]).find("СОКРОВИЩЕ") != std::string_view::npos) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_Reference_FindScanOverLines)->Unit(benchmark::kMillisecond);

// The run the Replace dialog makes: prompt on, and the user answers All at the
// first question.
const TSynSearchOptions kReplaceRun = TSynSearchOption::Replace | TSynSearchOption::ReplaceAll
    | TSynSearchOption::Prompt | TSynSearchOption::EntireScope;

void BM_ReplaceAll_Plan(benchmark::State& state)
{
    TStringLines view(Quest());
    TSearchCallbacks callbacks;
    callbacks.confirm = [](const TSearchMatch&, const std::string&) { return TReplaceAction::ReplaceAll; };
    for (auto _ : state) {
        const TSearchOutcome outcome = FindAndReplaceInLines(view, {"gold", "silver", kReplaceRun}, callbacks);
        if (outcome.replacements.size() != static_cast<size_t>(kLineCount))
            state.SkipWithError("not every occurrence was planned");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReplaceAll_Plan)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll_RegexGroupsPlan(benchmark::State& state)
{
    TStringLines view(Quest());
    for (auto _ : state) {
        const TSearchOutcome outcome = FindAndReplaceInLines(
            view, {"(g)(old)", "$1$2en", kReplaceRun.Without(TSynSearchOption::Prompt) | TSynSearchOption::RegularExpression});
        if (outcome.replacements.size() != static_cast<size_t>(kLineCount))
            state.SkipWithError("not every occurrence was planned");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReplaceAll_RegexGroupsPlan)->Unit(benchmark::kMillisecond);

// Replacements made on the lines as they come (the copy of the quest is not timed).
void BM_ReplaceAll_Applied(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> lines = Quest();
        state.ResumeTiming();
        TStringLines view(lines);
        TSearchCallbacks callbacks;
        callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
        const TSearchOutcome outcome =
            FindAndReplaceInLines(view, {"gold", "silver", kReplaceRun.Without(TSynSearchOption::Prompt)}, callbacks);
        if (outcome.count != kLineCount)
            state.SkipWithError("not every occurrence was replaced");
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_ReplaceAll_Applied)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
