// Highlighter throughput over a large generated quest, beside a plain loop that
// looks every byte of the same text up in a 256-entry table. The highlighter
// must reach at least 0.2 of the loop's speed.
#include "QuestGenerator.h"
#include "core/uCodePage.h"
#include "quest/SynHighlighterZAK.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kLines = 204'000;

struct TQuest {
    std::string text;
    std::vector<std::string_view> lines;
};

const TQuest& generatedQuest()
{
    static const TQuest quest = [] {
        TQuest q;
        q.text = GenerateQuest(kLines);
        q.lines = SplitLines(q.text);
        return q;
    }();
    return quest;
}

// The editor's calling protocol over every line, state carried from line to
// line, reading each token without copying its text (as the editor adapter
// does). H is the concrete class (whose per-token calls inline) or the base
// class (one virtual call each, as the editor adapter makes them).
template <class H>
void scanQuest(H& hl, const TQuest& quest)
{
    long sink = 0;
    std::uintptr_t attributes = 0;
    hl.ResetLineState();
    std::uint8_t lineState = 0;
    int index = 0;
    for (std::string_view line : quest.lines) {
        if (index > 0)
            hl.SetLineState(lineState);
        hl.StartLine(line, index++);
        while (!hl.AtLineEnd()) {
            sink += hl.TokenStart() + hl.TokenLength() + hl.TokenKind();
            attributes ^= reinterpret_cast<std::uintptr_t>(hl.TokenAttributes());
            hl.NextToken();
        }
        lineState = hl.LineState();
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(attributes);
}

void setBytes(benchmark::State& state, const TQuest& quest)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(quest.text.size()));
}

void BM_Highlighter(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    TSynZAKSyn hl;
    for (auto _ : state)
        scanQuest(hl, quest);
    setBytes(state, quest);
    state.counters["lines"] = static_cast<double>(quest.lines.size());
}
BENCHMARK(BM_Highlighter)->Unit(benchmark::kMillisecond);

// The same with keywords coloured only where they are statements (the
// editor's default): a line whose keywords do not all open it is read as
// statements once.
void BM_HighlighterStatementKeywords(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    TSynZAKSyn hl;
    hl.SetStatementKeywords(true);
    for (auto _ : state)
        scanQuest(hl, quest);
    setBytes(state, quest);
}
BENCHMARK(BM_HighlighterStatementKeywords)->Unit(benchmark::kMillisecond);

void BM_HighlighterThroughBase(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    TSynZAKSyn concrete;
    TSynCustomHighlighter* hl = &concrete;
    benchmark::DoNotOptimize(hl);
    for (auto _ : state)
        scanQuest(*hl, quest);
    setBytes(state, quest);
}
BENCHMARK(BM_HighlighterThroughBase)->Unit(benchmark::kMillisecond);

// The same reading each token with TokenText, which copies it.
void BM_HighlighterTokenText(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    TSynZAKSyn hl;
    for (auto _ : state) {
        size_t sink = 0;
        hl.ResetLineState();
        int index = 0;
        for (std::string_view line : quest.lines) {
            if (index > 0)
                hl.SetLineState(hl.LineState());
            hl.StartLine(line, index++);
            while (!hl.AtLineEnd()) {
                sink += hl.TokenText().size();
                hl.NextToken();
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    setBytes(state, quest);
}
BENCHMARK(BM_HighlighterTokenText)->Unit(benchmark::kMillisecond);

// Reference: every byte of the text looked up in a 256-entry table.
struct TByteTable {
    std::array<std::uint32_t, 256> values{};
    TByteTable()
    {
        for (size_t b = 0; b < values.size(); ++b)
            values[b] = static_cast<std::uint32_t>(b * 2654435761u >> 24);
    }
    void scan(std::string_view text) const
    {
        std::uint32_t sum = 0;
        for (unsigned char c : text)
            sum += values[c];
        benchmark::DoNotOptimize(sum);
    }
};

void BM_ByteTableLoop(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    const TByteTable table;
    for (auto _ : state)
        table.scan(quest.text);
    setBytes(state, quest);
}
BENCHMARK(BM_ByteTableLoop)->Unit(benchmark::kMillisecond);

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The ratio the issue asks for, measured in pairs: each iteration times one pass
// of the byte loop and one pass of the highlighter back to back, so that other
// work on the machine disturbs both alike; the counter is the median of the
// pairs' ratios (highlighter speed / loop speed).
double g_medianRatio = 0;

void BM_HighlighterToByteLoopRatio(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    const TByteTable table;
    TSynZAKSyn hl;
    std::vector<double> ratios;
    double loopSeconds = 0;
    double highlighterSeconds = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        table.scan(quest.text);
        const double t1 = threadSeconds();
        scanQuest(hl, quest);
        const double t2 = threadSeconds();
        loopSeconds += t1 - t0;
        highlighterSeconds += t2 - t1;
        if (t2 > t1)
            ratios.push_back((t1 - t0) / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    g_medianRatio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    const double megabytes = static_cast<double>(quest.text.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["loop_MBps"] = loopSeconds > 0 ? megabytes / loopSeconds : 0;
    state.counters["highlighter_MBps"] = highlighterSeconds > 0 ? megabytes / highlighterSeconds : 0;
    state.counters["median_ratio"] = g_medianRatio;
}
BENCHMARK(BM_HighlighterToByteLoopRatio)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const TQuest& quest = generatedQuest();
    std::printf("Generated quest: %zu lines, %.1f MB\n", quest.lines.size(), quest.text.size() / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_medianRatio > 0)
        std::printf("Highlighter speed / byte table loop speed: %.3f (median of paired passes), "
                    "at least 0.2 required: %s\n",
                    g_medianRatio, g_medianRatio >= 0.2 ? "met" : "NOT met");
    return 0;
}
