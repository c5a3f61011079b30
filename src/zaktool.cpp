// Command-line front end to the model: token listings, outlines and exports of
// quest files, for authors' scripts and for checking the model on real files.
//
// Exit status: 0 on success, 1 for wrong usage, 2 when a file cannot be read
// or written (with a one-line message on standard error).
#include "core/uCodePage.h"
#include "quest/SynHighlighterZAK.h"
#include "quest/uGromolet.h"
#include "quest/uOutline.h"
#include "quest/uQS1.h"
#include "quest/uQuestIndex.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;

constexpr const char* kUsage =
    "usage: zaktool tokens [--stats] FILE\n"
    "       zaktool outline FILE\n"
    "       zaktool export qs1 FILE\n"
    "       zaktool export gromolet [--seed N] FILE\n"
    "       zaktool check FILE...\n"
    "       zaktool refs FILE...\n"
    "\n"
    "tokens    each source line as its tokens, {kind} before each token's text\n"
    "          (--stats: only the number of lines, bytes and tokens of each kind)\n"
    "outline   the locations (\"L \" lines) and inventory items (\"I \" lines)\n"
    "export    writes the encoded quest beside FILE and prints its path\n"
    "check     the files as one quest (the first is the main file): one line per\n"
    "          problem, PATH:LINE:COL: SEVERITY: NAME [CODE]; exit status 1 when\n"
    "          there is an error\n"
    "refs      every goto, proc and btn as PATH:LINE:COL: KIND TARGET\n"
    "\n"
    "A quest is read as Windows-1251 unless it is UTF-8; output is UTF-8.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// One line on standard error, whatever the message holds.
int fileError(std::string message)
{
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "zaktool: %s\n", message.c_str());
    return kExitFile;
}

// Writes the text to standard output; a failed write is a file error too.
int emit(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return fileError("cannot write to standard output");
    return 0;
}

// The quest's text in UTF-8, read as the editor reads it.
bool readQuest(const std::string& path, std::string& text, size_t& byteCount, std::string& error)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes, &error))
        return false;
    byteCount = bytes.size();
    text = DecodeText(bytes).text;
    return true;
}

// Runs the highlighter over every line exactly as an editor does and hands
// each token (kind, text) to `onToken`, and the end of each line to `onLineEnd`.
template <typename TokenFn, typename LineEndFn>
void scanTokens(const std::vector<std::string_view>& lines, TokenFn onToken, LineEndFn onLineEnd)
{
    TSynZAKSyn highlighter;
    highlighter.ResetLineState();
    std::uint8_t state = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            highlighter.SetLineState(state);
        const std::string_view line = lines[i];
        highlighter.StartLine(line, static_cast<int>(i));
        while (!highlighter.AtLineEnd()) {
            onToken(highlighter.TokenKind(),
                    line.substr(static_cast<size_t>(highlighter.TokenStart()),
                                static_cast<size_t>(highlighter.TokenLength())));
            highlighter.NextToken();
        }
        state = highlighter.LineState();
        onLineEnd();
    }
}

int runTokens(const std::string& path, bool stats)
{
    std::string text, error;
    size_t bytes = 0;
    if (!readQuest(path, text, bytes, error))
        return fileError(error);
    const std::vector<std::string_view> lines = SplitLines(text);

    if (stats) {
        std::array<std::uint64_t, 8> counts{};
        scanTokens(
            lines,
            [&](int kind, std::string_view) {
                if (kind >= 0 && kind < static_cast<int>(counts.size()))
                    ++counts[static_cast<size_t>(kind)];
            },
            [&] { ++counts[TokenLineEnd]; });
        std::string out = "lines " + std::to_string(lines.size()) + "\nbytes " + std::to_string(bytes) + "\n";
        for (size_t k = 0; k < counts.size(); ++k)
            out += "kind" + std::to_string(k) + " " + std::to_string(counts[k]) + "\n";
        return emit(out);
    }

    std::string out;
    out.reserve(text.size() * 2);
    scanTokens(
        lines,
        [&](int kind, std::string_view token) {
            out += '{';
            out += std::to_string(kind);
            out += '}';
            out += token;
        },
        [&] { out += '\n'; });
    return emit(out);
}

int runOutline(const std::string& path)
{
    std::string text, error;
    size_t bytes = 0;
    if (!readQuest(path, text, bytes, error))
        return fileError(error);
    const TOutline outline = ScanOutline(text);
    std::string out;
    for (const std::string& l : outline.Locations)
        out += "L " + l + "\n";
    for (const std::string& i : outline.Inventory)
        out += "I " + i + "\n";
    return emit(out);
}

int reportExport(const TExportResult& result)
{
    if (!result.ok)
        return fileError(result.error);
    return emit(result.targetPath + "\n");
}

// Reads every file into one index, the first as the main file.
bool readIndex(const std::vector<std::string>& paths, TQuestIndex& index, std::string& error)
{
    for (const std::string& path : paths) {
        std::string text;
        size_t bytes = 0;
        if (!readQuest(path, text, bytes, error))
            return false;
        index.SetText(index.AddFile(path), text);
    }
    return true;
}

std::string position(const TQuestIndex& index, int file, int line, int column)
{
    return index.FilePath(file) + ":" + std::to_string(line + 1) + ":" + std::to_string(column) + ": ";
}

int runCheck(const std::vector<std::string>& paths)
{
    TQuestIndex index;
    std::string error;
    if (!readIndex(paths, index, error))
        return fileError(error);
    std::string out;
    bool anyError = false;
    for (const TQuestDiagnostic& d : index.Diagnostics()) {
        anyError = anyError || d.Severity == TQuestSeverity::Error;
        out += position(index, d.File, d.Line, d.Column) + QuestSeverityName(d.Severity) + ": " + d.Name + " ["
               + QuestDiagCodeName(d.Code) + "]\n";
    }
    if (const int status = emit(out); status != 0)
        return status;
    return anyError ? 1 : 0;
}

int runRefs(const std::vector<std::string>& paths)
{
    TQuestIndex index;
    std::string error;
    if (!readIndex(paths, index, error))
        return fileError(error);
    std::string out;
    for (const TQuestReference& r : index.References())
        out += position(index, r.File, r.Line, r.Column) + QuestRefKindName(r.Kind) + " " + r.Target + "\n";
    return emit(out);
}

bool parseSeed(std::string_view text, std::uint32_t& seed)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    return ec == std::errc() && ptr == end && !text.empty();
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty())
        return usage();

    const std::string& command = args[0];
    if (command == "tokens") {
        if (args.size() == 2 && args[1] != "--stats")
            return runTokens(args[1], false);
        if (args.size() == 3 && args[1] == "--stats")
            return runTokens(args[2], true);
        return usage();
    }
    if (command == "outline") {
        if (args.size() == 2)
            return runOutline(args[1]);
        return usage();
    }
    if ((command == "check" || command == "refs") && args.size() >= 2) {
        const std::vector<std::string> paths(args.begin() + 1, args.end());
        return command == "check" ? runCheck(paths) : runRefs(paths);
    }
    if (command == "export" && args.size() >= 3) {
        if (args[1] == "qs1" && args.size() == 3)
            return reportExport(ExportQs1(args[2]));
        if (args[1] == "gromolet") {
            if (args.size() == 3)
                return reportExport(ExportGromolet(args[2]));
            std::uint32_t seed = 0;
            if (args.size() == 5 && args[2] == "--seed" && parseSeed(args[3], seed)) {
                SeedScrambler(seed);
                return reportExport(ExportGromolet(args[4]));
            }
        }
    }
    return usage();
}
