// A large, deterministic quest text for the benchmarks: locations, buttons,
// inventory, comments, strings and Cyrillic text, as the editor holds it (UTF-8).
#pragma once

#include <cstddef>
#include <random>
#include <string>

// Builds the quest by appending 12-line location blocks until at least minLines lines exist, each
// line ending in lineBreak; the fixed seed makes every call return the same text. The line count
// is checked only between blocks, so a call can overshoot by up to 11 lines.
inline std::string GenerateQuest(std::size_t minLines, std::string_view lineBreak = "\r\n")
{
    std::mt19937 gen(20240601);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    std::string text;
    text.reserve(minLines * 32);
    std::size_t lines = 0;
    auto line = [&](const std::string& l) {
        text += l;
        text += lineBreak;
        ++lines;
    };
    // For example, minLines 20 gives two blocks, 24 lines.
    for (int loc = 0; lines < minLines; ++loc) {
        const std::string name = "loc" + std::to_string(loc);
        line(":" + name + (loc % 7 == 0 ? " ; начало главы" : ""));
        line("; комментарий к локации " + std::to_string(loc));
        line("pln Вы стоите в комнате номер " + std::to_string(loc) + ". Здесь темно и тихо.");
        line("pln #%name$, you see a door & pln Дверь закрыта");
        line("if money>10 then inv+ " + std::to_string(1 + pick(5)) + ", Монета" + std::to_string(pick(500))
             + " & pln Вы нашли монету ; find");
        line("inv+ Lamp" + std::to_string(pick(3000)));
        line("  INV+ #a$ key" + std::to_string(pick(100)));
        line("");
        line("btn loc" + std::to_string(loc + 1) + ",Идти дальше на север");
        line("btn loc" + std::to_string(loc + 2) + ",Go south");
        // pick(loc + 1) gives 0..loc, so the goto targets this location or an earlier one, and the
        // modulus stays nonzero at loc 0.
        line("proc common & goto loc" + std::to_string(pick(loc + 1)));
        line("end");
    }
    return text;
}
