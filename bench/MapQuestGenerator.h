// A quest of a given number of locations and links, as authors write them:
// mostly forward buttons through chapters, some jumps back and procedure
// calls. Deterministic. Used by the map benchmarks and its screenshot.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string GenerateMapQuest(int locations, int links)
{
    std::mt19937 gen(4711);
    auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(gen() % static_cast<unsigned>(n)); };
    std::string text;
    text.reserve(static_cast<size_t>(locations) * 120);
    const int procs = std::max(1, locations / 25);
    const int rooms = std::max(1, locations - procs);
    int made = 0;
    auto name = [&](int i) { return i < rooms ? "room" + std::to_string(i) : "proc_" + std::to_string(i - rooms); };
    for (int i = 0; i < locations; ++i) {
        text += ":" + name(i) + "\r\n";
        text += "pln You are in " + name(i) + ".\r\n";
        // This location's share of the links, spread evenly.
        const int share = static_cast<int>((static_cast<long long>(links) * (i + 1)) / locations) - made;
        for (int k = 0; k < share; ++k, ++made) {
            if (i >= rooms) {
                text += "goto " + name(pick(rooms)) + "\r\n";
                continue;
            }
            const int roll = pick(10);
            if (k == 0 || roll < 6)
                text += "btn " + name(std::min(rooms - 1, i + 1 + (k == 0 ? 0 : pick(6)))) + ",Go on\r\n";
            else if (roll < 8)
                text += "if x>1 then goto " + name(std::max(0, i - 1 - pick(20))) + "\r\n";
            else
                text += "proc " + name(rooms + pick(procs)) + "\r\n";
        }
        text += "end\r\n";
    }
    return text;
}
