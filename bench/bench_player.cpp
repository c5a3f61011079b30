// The quest player: a counting loop of a million iterations (statements a
// second; the goal is at least five million), loading and starting a
// generated 750-location quest and a 5 MB one (goals 20 ms and 200 ms, with
// the memory kept after loading under three times the text), and 1000 seeded
// random walks of 100 choices on the 750-location quest (goal 10 s); the
// pane's live replay of 200 choices on the 750-location quest after an edit
// (goal 100 ms) and its random test of 200 walks of 100 choices.
#include "player/uPlayTranscript.h"
#include "player/uPlayer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// One quest file held in memory.
bool loadText(TPlayer& player, const std::string& text, TPlayOptions options = {})
{
    return player.Load(
        {"bench.qst"},
        [&text](const std::string&, std::string& bytes, std::string&) {
            bytes = text;
            return true;
        },
        options);
}

// A quest as authors write them: each location prints its text, counts
// visits, hands out an item, offers buttons and a link, and ends.
std::string playQuest(int locations)
{
    std::string t = "; generated for the player benchmark\r\n";
    for (int n = 0; n < locations; ++n) {
        const std::string name = "loc" + std::to_string(n);
        t += ":" + name + "\r\n";
        t += "; комментарий к локации " + std::to_string(n) + "\r\n";
        t += "cls\r\n";
        t += "pln Вы стоите в комнате номер " + std::to_string(n) + ". <b>Здесь темно</b> и тихо; a door leads on.\r\n";
        t += "if count_" + name + " > 1 then pln You have been here #count_" + name + "$ times. else pln A new place.\r\n";
        t += "inv+ " + std::to_string(1 + n % 3) + ", Coin" + std::to_string(n % 50) + " & gold = gold + " + std::to_string(n % 7) + "\r\n";
        t += "pln [[Look around|pln Nothing but dust.]] or [[go back|loc" + std::to_string(n > 0 ? n - 1 : 0) + "]]\r\n";
        t += "btn loc" + std::to_string((n + 1) % locations) + ", Идти дальше на север\r\n";
        t += "btn loc" + std::to_string((n * 7 + 3) % locations) + ", Go south\r\n";
        t += "if gold > 100 then btn gold = gold - 100 & pln You pay., Pay the guard\r\n";
        t += "end\r\n";
    }
    return t;
}

const std::string& quest750()
{
    static const std::string text = playQuest(750);
    return text;
}

const std::string& quest5MB()
{
    static const std::string text = [] {
        int n = 750;
        std::string t = playQuest(n);
        n = static_cast<int>(static_cast<double>(n) * 5.0 * 1024 * 1024 / static_cast<double>(t.size())) + 1;
        return playQuest(n);
    }();
    return text;
}

void BM_CountingLoop(benchmark::State& state)
{
    const std::string text = ":start\ni=0\n:loop\ni=i+1\nif i<1000000 then goto loop\npln done #i$\nend\n";
    TPlayOptions options;
    options.MaxSteps = 100000000;
    long long statements = 0;
    for (auto _ : state) {
        TPlayer player;
        loadText(player, text, options);
        const long long before = player.StepsRun();
        player.Start();
        statements += player.StepsRun() - before;
        if (player.State().Stop != TPlayStop::Choice)
            state.SkipWithError("the loop did not end");
    }
    state.counters["statements/s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}

void loadAndStart(benchmark::State& state, const std::string& text)
{
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        TPlayer player;
        loadText(player, text);
        player.Start();
        kept = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(player.State().Text.data());
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["kept_per_text_byte"] = static_cast<double>(kept) / static_cast<double>(text.size());
}

void BM_LoadAndStart750Locations(benchmark::State& state) { loadAndStart(state, quest750()); }
void BM_LoadAndStart5MB(benchmark::State& state) { loadAndStart(state, quest5MB()); }

void BM_Random1000Walks(benchmark::State& state)
{
    TPlayer player;
    loadText(player, quest750());
    for (auto _ : state) {
        const TRandomReport report = RandomWalks(player, 1000, 100, 1);
        benchmark::DoNotOptimize(report.Text.data());
    }
}

// 200 choices taken by a seeded walk, with their captions, as the pane keeps them.
std::vector<TPlayChoice> walkChoices(TPlayer& player, int count)
{
    std::vector<TPlayChoice> out;
    player.Start();
    std::uint32_t random = 3;
    while (static_cast<int>(out.size()) < count) {
        const std::vector<std::string> offered = OfferedPlayChoices(player);
        if (offered.empty())
            break;
        const std::string code = offered[static_cast<size_t>(Mulberry32Draw(random) * static_cast<double>(offered.size()))];
        out.push_back({code, PlayChoiceCaption(player, code)});
        TakePlayChoice(player, code);
    }
    return out;
}

// After an edit: load the new text and take the choices again.
void BM_LiveReplay200Choices(benchmark::State& state)
{
    TPlayer walker;
    loadText(walker, quest750());
    const std::vector<TPlayChoice> choices = walkChoices(walker, 200);
    if (choices.size() != 200)
        state.SkipWithError("the walk ended early");
    std::string edited = quest750();
    edited.insert(edited.find("pln ") , "pln An edit.\r\n");
    for (auto _ : state) {
        TPlayer player;
        loadText(player, edited);
        const TPlayReplay replay = ReplayPlayChoices(player, choices);
        if (replay.Taken != 200)
            state.SkipWithError("a choice was lost");
    }
}

void BM_Random200Walks(benchmark::State& state)
{
    for (auto _ : state) {
        TPlayer player;
        loadText(player, quest750());
        const TRandomReport report = RandomWalks(player, 200, 100, 0);
        benchmark::DoNotOptimize(report.Text.data());
    }
}

} // namespace

BENCHMARK(BM_LiveReplay200Choices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random200Walks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndStart750Locations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndStart5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1000Walks)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
