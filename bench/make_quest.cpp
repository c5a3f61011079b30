// Writes a generated quest of about the given size for the whole-process
// benchmarks: make_quest <megabytes> <file>. Prints the size and line count.
#include "QuestGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_quest <megabytes> <file>\n");
        return 2;
    }
    const double megabytes = std::atof(argv[1]);
    if (!(megabytes > 0) || megabytes > 4096) {
        std::fprintf(stderr, "make_quest: the size must be between 0 and 4096 MB\n");
        return 2;
    }
    // The generator's lines average a little over 24 bytes: measure a sample
    // and scale, so the result lands close to the size asked for.
    const std::string sample = GenerateQuest(12000);
    const double bytesPerLine = static_cast<double>(sample.size()) / 12000.0;
    const auto lines = static_cast<std::size_t>(megabytes * 1024 * 1024 / bytesPerLine);
    const std::string text = GenerateQuest(lines);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_quest: cannot write %s\n", argv[2]);
        return 1;
    }
    std::size_t count = 0;
    for (const char c : text)
        count += c == '\n';
    std::printf("%zu bytes, %zu lines\n", text.size(), count);
    return 0;
}
