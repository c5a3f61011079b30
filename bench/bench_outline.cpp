// Outline rescan of a large quest beside the cost of splitting the same buffer
// into lines. The rescan must take at most five times as long as the split.
#include "QuestGenerator.h"

#include "core/uCodePage.h"
#include "quest/uOutline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const std::string& questText()
{
    static const std::string text = GenerateQuest(240000);
    return text;
}

void BM_SplitLines(benchmark::State& state)
{
    const std::string& text = questText();
    for (auto _ : state) {
        auto lines = SplitLines(text);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["lines"] = static_cast<double>(SplitLines(text).size());
}

void BM_OutlineRescan(benchmark::State& state)
{
    const std::string& text = questText();
    for (auto _ : state) {
        TOutline outline = ScanOutline(text);
        benchmark::DoNotOptimize(outline.Locations.data());
    }
    const TOutline outline = ScanOutline(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["locations"] = static_cast<double>(outline.Locations.size());
    state.counters["items"] = static_cast<double>(outline.Inventory.size());
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineRescan)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time per iteration so that main can print the
// ratio: the median when repetitions are asked for, else the best run. CPU
// time is steadier than wall time on a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string& name = r.run_name.function_name;
            const double t = r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[name] = t;
            } else if (r.run_type == Run::RT_Iteration) {
                auto [it, added] = times.emplace(name, t);
                if (!added && t < it->second)
                    it->second = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const
    {
        if (auto m = medians.find(name); m != medians.end())
            return m->second;
        auto t = times.find(name);
        return t == times.end() ? 0.0 : t->second;
    }
    std::map<std::string, double> medians;
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("quest: %zu bytes\n", questText().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double split = reporter.time("BM_SplitLines");
    const double scan = reporter.time("BM_OutlineRescan");
    if (split <= 0.0 || scan <= 0.0)
        return 0; // a filter left one of them out
    const double ratio = scan / split;
    std::printf("outline rescan / split lines (CPU time) = %.2f (limit 5.00): %s\n", ratio,
                ratio <= 5.0 ? "ok" : "TOO SLOW");
    return ratio <= 5.0 ? 0 : 1;
}
