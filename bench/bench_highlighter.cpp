// Highlighter throughput over a large generated quest, beside a plain loop that
// looks every byte of the same text up in a 256-entry table. The highlighter
// must reach at least 0.2 of the loop's speed.
#include "core/uCodePage.h"
#include "quest/SynHighlighterZAK.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLocations = 12'000; // 12,000 locations of 17 lines each: 204,000 lines
// Each benchmark runs several times and the ratio uses each one's best run, so
// that other work on the machine disturbs the comparison less.
constexpr int kRepetitions = 5;

struct TQuest {
    std::string text;
    std::vector<std::string_view> lines;
};

// A quest in UTF-8 with locations, buttons, inventory, comments, strings and
// Russian text, as authors write them.
const TQuest& generatedQuest()
{
    static const TQuest quest = [] {
        TQuest q;
        std::string& t = q.text;
        t.reserve(static_cast<size_t>(kLocations) * 900);
        for (int i = 0; i < kLocations; ++i) {
            const std::string n = std::to_string(i);
            const std::string next = std::to_string((i + 1) % kLocations);
            t += "; Локация " + n + ": описание комнаты и предметов\r\n";
            t += ":room" + n + "\r\n";
            t += "cls\r\n";
            t += "pln Вы находитесь в комнате номер " + n + ". Здесь темно и сыро.\r\n";
            t += "pln На стене висит старая картина; под ней стоит сундук.\r\n";
            t += "\tif lamp then pln #Лампа освещает всё вокруг.$ else pln Ничего не видно.\r\n";
            t += "if not key" + n + " then inv+ 1,Ключ от двери " + n + " & pln Вы нашли ключ!\r\n";
            t += "inv+ lamp\r\n";
            t += "if Ключ then inv- Ключ & goto room" + next + "\r\n";
            t += "proc common ; общие действия\r\n";
            t += "pln #Сообщение для игрока " + n + "$ & pause 500\r\n";
            t += "btn room" + next + ",Идти дальше\r\n";
            t += "btn examine" + n + ",Осмотреть сундук\r\n";
            t += "btn exit,Выйти из игры\r\n";
            t += "music theme.mid & play step.wav\r\n";
            t += "end\r\n";
            t += "\r\n";
        }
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
BENCHMARK(BM_Highlighter)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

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
BENCHMARK(BM_HighlighterThroughBase)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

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
BENCHMARK(BM_HighlighterTokenText)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Reference: every byte of the text looked up in a 256-entry table.
void BM_ByteTableLoop(benchmark::State& state)
{
    const TQuest& quest = generatedQuest();
    std::array<std::uint32_t, 256> table{};
    for (size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<std::uint32_t>(b * 2654435761u >> 24);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (unsigned char c : quest.text)
            sum += table[c];
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, quest);
}
BENCHMARK(BM_ByteTableLoop)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Prints the usual table and keeps each benchmark's best throughput for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;
            double& best = bytesPerSecond[run.run_name.function_name];
            best = std::max(best, it->second.value);
        }
    }
    std::map<std::string, double> bytesPerSecond;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const TQuest& quest = generatedQuest();
    std::printf("Generated quest: %zu lines, %.1f MB\n", quest.lines.size(), quest.text.size() / 1e6);

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& r = reporter.bytesPerSecond;
    const auto loop = r.find("BM_ByteTableLoop");
    if (loop == r.end() || loop->second <= 0)
        return 0;
    std::printf("Byte table loop: %.1f MB/s (best of %d runs of each benchmark)\n", loop->second / 1e6, kRepetitions);
    for (const char* name : {"BM_HighlighterThroughBase", "BM_HighlighterTokenText", "BM_Highlighter"}) {
        const auto it = r.find(name);
        if (it != r.end())
            std::printf("%s: %.1f MB/s, ratio to the loop %.3f\n", name, it->second / 1e6, it->second / loop->second);
    }
    const auto main = r.find("BM_Highlighter");
    if (main != r.end()) {
        const double ratio = main->second / loop->second;
        std::printf("Highlighter ratio %.3f, at least 0.2 required: %s\n", ratio, ratio >= 0.2 ? "met" : "NOT met");
    }
    return 0;
}
