// Command-line front end to the model: token listings, outlines and exports of
// quest files, for authors' scripts and for checking the model on real files.
//
// Exit status: 0 on success, 1 for wrong usage, 2 when a file cannot be read
// or written (with a one-line message on standard error).
#include "core/uCodePage.h"
#include "documents/uFindInFiles.h"
#include "map/uGraphLayout.h"
#include "player/uPlayTranscript.h"
#include "player/uPlayer.h"
#include "projects/uProjectFile.h"
#include "quest/SynHighlighterZAK.h"
#include "quest/uGromolet.h"
#include "quest/uOutline.h"
#include "quest/uQS1.h"
#include "quest/uQuestGraph.h"
#include "quest/uQuestIndex.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Commands that report findings (check, grep, play) also return 1 and 2 with their own meaning, as
// the usage text lists.
constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;

// Printed to standard error on wrong usage and to standard output for a lone --help or -h.
constexpr const char* kUsage =
    "usage: zaktool tokens [--stats] FILE\n"
    "       zaktool outline FILE\n"
    "       zaktool export qs1 FILE\n"
    "       zaktool export gromolet [--seed N] FILE\n"
    "       zaktool check FILE...\n"
    "       zaktool refs FILE...\n"
    "       zaktool grep [-i] [-w] [-E] PATTERN FILE...\n"
    "       zaktool map [--format dot|svg] FILE...\n"
    "       zaktool play FILE... [--choices LIST | --choices-file F | --auto N] [--seed N]\n"
    "                    [--max-steps N] [--clock YYYY-MM-DDTHH:MM:SSZ] [--vars]\n"
    "       zaktool play --check WALK FILE...\n"
    "       zaktool play --random RUNS [--steps N] [--seed N] FILE...\n"
    "\n"
    "tokens    each source line as its tokens, {kind} before each token's text\n"
    "          (--stats: only the number of lines, bytes and tokens of each kind)\n"
    "outline   the locations (\"L \" lines) and inventory items (\"I \" lines)\n"
    "export    writes the encoded quest beside FILE and prints its path\n"
    "check     the files as one quest (the first is the main file): one line per\n"
    "          problem, PATH:LINE:COL: SEVERITY: NAME [CODE]; exit status 1 when\n"
    "          there is an error\n"
    "refs      every goto, proc and btn as PATH:LINE:COL: KIND TARGET\n"
    "grep      every match as PATH:LINE:COL: LINE TEXT (-i any letter case,\n"
    "          -w whole words, -E regular expression); exit 0 matched,\n"
    "          1 nothing matched, 2 error\n"
    "map       the files as one quest, drawn as a graph of its locations and links:\n"
    "          DOT text (the default), or SVG laid out and drawn by Graphviz\n"
    "play      plays the files as one quest (or a .qsproj project) and prints a\n"
    "          transcript of every stop; choices: N button, lN link, uN inventory\n"
    "          action, k or kCODE key, =TEXT answer (--choices-file: one a line);\n"
    "          --auto N takes N choices by a seeded walk; runtime warnings go to\n"
    "          standard error; exit 1 for a choice not offered, 2 when the player\n"
    "          stopped with an error\n"
    "          --check replays a saved transcript and exits 1 at the first difference\n"
    "          --random plays seeded walks and reports locations never reached,\n"
    "          statements never run and warnings; exit 1 when a walk hit an error\n"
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
    // E.g. a system message ending in CR LF prints with two trailing spaces rather than breaking
    // the line.
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "zaktool: %s\n", message.c_str());
    return kExitFile;
}

// Writes the text to standard output; a failed write is a file error too.
int emit(const std::string& text)
{
    // fflush is checked too, so output lost at flush, such as to a closed pipe, still gives status
    // 2.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return fileError("cannot write to standard output");
    return 0;
}

// The quest's text in UTF-8, read as the editor reads it.
bool readQuest(const std::string& path, std::string& text, size_t& byteCount, std::string& error)
{
    std::string bytes;
    // error is filled by ReadFileBytes; text and byteCount are left untouched on failure.
    if (!ReadFileBytes(path, bytes, &error))
        return false;
    // The size of the file as stored, before decoding, so tokens --stats reports the file's bytes
    // and not its UTF-8 length.
    byteCount = bytes.size();
    text = DecodeText(bytes).text;
    return true;
}

// Runs the highlighter over every line exactly as an editor does and hands
// each token (kind, text) to `onToken`, and the end of each line to `onLineEnd`.
template <typename TokenFn, typename LineEndFn>
void scanTokens(const std::vector<std::string_view>& lines, TokenFn onToken, LineEndFn onLineEnd)
{
    // A fresh highlighter per call, so a scan never starts with state left over from another file.
    TSynZAKSyn highlighter;
    highlighter.ResetLineState();
    std::uint8_t state = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line after the first starts in the one-byte state the previous line ended in, so
        // text spanning lines is tokenised as the editor does it.
        if (i > 0)
            highlighter.SetLineState(state);
        const std::string_view line = lines[i];
        // TokenStart and TokenLength are offsets into this line, as the substr below uses them.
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
        // Eight slots indexed by kind; kinds outside 0..7 are not counted. Line ends are counted
        // in slot TokenLineEnd of the same array.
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
    // Twice the text is reserved because each token gains a {kind} prefix.
    out.reserve(text.size() * 2);
    scanTokens(
        lines,
        [&](int kind, std::string_view token) {
            // Each token is written as {kind}text with no separator, e.g. kind 3 with text "goto"
            // gives {3}goto; each source line ends with one newline.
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
    // Locations come before inventory items, each group in ScanOutline's order.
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
    // On success only the path of the written file is printed.
    return emit(result.targetPath + "\n");
}

// Reads every file into one index, the first as the main file; the files
// their includes name follow, once each, in the order met (a missing one stays
// a problem of the index).
bool readIndex(const std::vector<std::string>& paths, TQuestIndex& index, std::string& error)
{
    // The first given file that cannot be read stops the whole read with its error.
    for (const std::string& path : paths) {
        std::string text;
        size_t bytes = 0;
        if (!readQuest(path, text, bytes, error))
            return false;
        // AddFile returns the new file's number, which SetText fills with the text.
        index.SetText(index.AddFile(path), text);
    }
    // The size is checked on every pass, so includes found in a file added here are visited in
    // turn.
    for (size_t k = 0; k < index.Includes().size(); ++k) {
        // Copied rather than referenced, because the loop body changes the index.
        const TQuestInclude inc = index.Includes()[k];
        // An include with a target already has its file in the index.
        if (inc.Target >= 0)
            continue;
        std::string text, ignored;
        size_t bytes = 0;
        // An unreadable include is not an error here; its message is dropped.
        if (readQuest(inc.Path, text, bytes, ignored))
            index.SetText(index.AddFile(inc.Path), text);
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
        // Every diagnostic is printed; only Error severity turns the exit status to 1.
        anyError = anyError || d.Severity == TQuestSeverity::Error;
        out += position(index, d.File, d.Line, d.Column) + QuestSeverityName(d.Severity) + ": " + d.Name + " ["
               + QuestDiagCodeName(d.Code) + "]\n";
    }
    // A failed write takes precedence over the error status.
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
    // One line per reference, in the index's order.
    for (const TQuestReference& r : index.References())
        out += position(index, r.File, r.Line, r.Column) + QuestRefKindName(r.Kind) + " " + r.Target + "\n";
    return emit(out);
}

// The files as one quest, drawn as its map: DOT text, or SVG drawn by Graphviz.
int runMap(const std::vector<std::string>& paths, const std::string& format)
{
    TQuestIndex index;
    std::string error;
    if (!readIndex(paths, index, error))
        return fileError(error);
    const TQuestGraph graph = BuildQuestGraph(index);
    // Any format other than dot draws SVG; main lets only dot and svg through.
    if (format == "dot")
        return emit(QuestGraphToDot(graph));
    std::string svg;
    if (!RenderQuestGraphSvg(graph, svg, error))
        return fileError("cannot draw the map: " + error);
    return emit(svg);
}

bool parseSeed(std::string_view text, std::uint32_t& seed)
{
    const char* end = text.data() + text.size();
    // from_chars takes no sign or leading space for an unsigned value, so "-1" and " 7" fail; ptr
    // == end rejects trailing text such as "7x"; an empty string or a value past 32 bits also
    // fails.
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Seconds since 1970 for YYYY-MM-DDTHH:MM:SSZ.
bool parseClock(std::string_view t, long long& seconds)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // Fixed positions: each field must have exactly its digit count, e.g. a one-digit month makes
    // the length 19 and fails.
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return false;
    auto num = [&](size_t at, size_t len, int& v) {
        const auto [p, ec] = std::from_chars(t.data() + at, t.data() + at + len, v);
        return ec == std::errc() && p == t.data() + at + len;
    };
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, se))
        return false;
    // Only ranges are checked: a day up to 31 in any month, a second up to 60.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60)
        return false;
    // Days from the civil date (proleptic Gregorian).
    const int yy = y - (mo <= 2 ? 1 : 0);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    // A second of 60 adds one more second and lands on the first second of the next minute.
    seconds = days * 86400 + h * 3600 + mi * 60 + se;
    return true;
}

bool parseCount(std::string_view text, long long& value, long long least)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // least is the smallest allowed value: 0 for --auto and --steps, 1 for --max-steps and
    // --random.
    return ec == std::errc() && ptr == end && !text.empty() && value >= least;
}

// The quest's files: as given, or a project's files with its main file first.
std::vector<std::string> questFiles(const std::vector<std::string>& given)
{
    std::vector<std::string> files;
    for (const std::string& f : given) {
        // Only a name longer than the suffix counts as a project, so a bare ".qsproj" is taken as
        // a quest file.
        if (f.size() > 7 && f.ends_with(".qsproj")) {
            const TProject project = LoadProjectFile(f);
            // An empty MainFile is skipped; the other files keep the project's order, with the
            // main file left out so it appears only once.
            if (!project.MainFile.empty())
                files.push_back(project.MainFile);
            for (const std::string& p : project.Files)
                if (p != project.MainFile)
                    files.push_back(p);
            continue;
        }
        files.push_back(f);
    }
    return files;
}

int runPlay(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    TPlayOptions options;
    TPlayWalk walk;
    std::string check, choicesFile;
    long long randomRuns = -1, steps = 100;
    bool haveChoices = false;
    // Options may come before or after files; any word not starting with "--" is a file.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        long long n = 0;
        if (a == "--vars") {
            walk.Vars = true;
        } else if (a == "--choices" && hasValue && !haveChoices) {
            walk.Choices = SplitPlayChoices(args[++i]);
            haveChoices = true;
        } else if (a == "--choices-file" && hasValue && !haveChoices) {
            choicesFile = args[++i];
            haveChoices = true;
        } else if (a == "--auto" && hasValue && !haveChoices && parseCount(args[i + 1], n, 0) && n <= 100000000) {
            walk.Auto = static_cast<int>(n);
            haveChoices = true;
            ++i;
        } else if (a == "--seed" && hasValue && parseSeed(args[i + 1], options.Seed)) {
            ++i;
        } else if (a == "--max-steps" && hasValue && parseCount(args[i + 1], n, 1)) {
            options.MaxSteps = n;
            ++i;
        } else if (a == "--clock" && hasValue && parseClock(args[i + 1], options.ClockSeconds)) {
            options.FixedClock = true;
            ++i;
        } else if (a == "--check" && hasValue && check.empty()) {
            check = args[++i];
        } else if (a == "--random" && hasValue && parseCount(args[i + 1], n, 1) && n <= 100000000) {
            randomRuns = n;
            ++i;
        } else if (a == "--steps" && hasValue && parseCount(args[i + 1], n, 0) && n <= 100000000) {
            steps = n;
            ++i;
        } else if (a.starts_with("--")) {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    // --check rules out choices and --random, and --random rules out choices.
    if (files.empty() || (!check.empty() && (haveChoices || randomRuns >= 0)) || (randomRuns >= 0 && haveChoices))
        return usage();
    files = questFiles(files);
    // The list was non-empty above, so only a project naming no files empties it here.
    if (files.empty())
        return fileError("the project names no files");
    std::string error;
    // Each file is read once up front only so that an unreadable one gives status 2 before
    // playing; the bytes are discarded.
    for (const std::string& f : files) {
        std::string bytes;
        if (!ReadFileBytes(f, bytes, &error))
            return fileError(error);
    }
    TPlayer player;
    player.Load(files, options);

    if (!check.empty()) {
        std::string saved;
        if (!ReadFileBytes(check, saved, &error))
            return fileError(error);
        std::string report;
        // The saved transcript is decoded like a quest file; walk.Vars passes --vars on to the
        // comparison.
        const bool same = CheckTranscript(player, DecodeText(saved).text, walk.Vars, report);
        if (const int status = emit(same ? std::string("walkthrough agrees: ") + check + "\n" : report); status != 0)
            return status;
        return same ? 0 : 1;
    }
    if (randomRuns >= 0) {
        // Progress lines appear only for large jobs, e.g. 100 runs of 100 steps reach 10000 and
        // print, 99 runs do not; they then print every 100th run and the last one.
        const bool showProgress = randomRuns * steps >= 10000;
        const TRandomReport report = RandomWalks(player, static_cast<int>(randomRuns), static_cast<int>(steps),
                                                 options.Seed, [&](int done) {
                                                     if (showProgress && (done % 100 == 0 || done == randomRuns))
                                                         std::fprintf(stderr, "zaktool: run %d of %lld\n", done, randomRuns);
                                                 });
        if (const int status = emit(report.Text); status != 0)
            return status;
        return report.EngineErrors > 0 ? 1 : 0;
    }
    if (!choicesFile.empty()) {
        std::vector<std::string> lines;
        if (!ReadTextLines(choicesFile, lines, nullptr, &error))
            return fileError(error);
        // Blank lines in the choices file are skipped.
        for (const std::string& l : lines)
            if (!l.empty())
                walk.Choices.push_back(l);
    }
    walk.WalkSeed = options.Seed ^ 0x9E3779B9u;
    const TPlayRun run = PlayTranscript(player, walk);
    // Runtime warnings go to standard error, beside the transcript.
    for (const TPlayWarning& w : player.Warnings()) {
        std::string line = PlayPositionText(player, w.Pos) + (w.EndedPlay ? "error: " : "warning: ") + w.Message;
        // Line breaks inside a message are flattened so each warning stays one line.
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (const int status = emit(run.Transcript); status != 0)
        return status;
    // An engine error gives 2 and takes precedence; a choice not offered gives 1.
    if (run.End == TPlayEnd::EngineError)
        return 2;
    return run.End == TPlayEnd::BadChoice ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // argv[0] is skipped, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help only as the sole argument; elsewhere "--help" goes to the command like any other word.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty())
        return usage();

    const std::string& command = args[0];
    if (command == "grep") {
        std::string out, err;
        // grep builds its own output and messages and picks its own status; a failed write to
        // standard output still makes it 2.
        const int status = RunGrep(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
        std::fputs(err.c_str(), stderr);
        if (emit(out) != 0)
            return 2;
        return status;
    }
    if (command == "tokens") {
        // Exactly "tokens FILE" or "tokens --stats FILE"; a lone --stats is rejected rather than
        // read as a file name.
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
    // check and refs need at least one file; with none they fall through to usage at the end.
    if ((command == "check" || command == "refs") && args.size() >= 2) {
        const std::vector<std::string> paths(args.begin() + 1, args.end());
        return command == "check" ? runCheck(paths) : runRefs(paths);
    }
    if (command == "play")
        return runPlay(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "map") {
        std::string format = "dot";
        size_t first = 1;
        // --format must come right after map and carry dot or svg.
        if (args.size() >= 2 && args[1] == "--format") {
            if (args.size() < 3 || (args[2] != "dot" && args[2] != "svg"))
                return usage();
            format = args[2];
            first = 3;
        }
        if (args.size() <= first)
            return usage();
        return runMap(std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end()), format);
    }
    if (command == "export" && args.size() >= 3) {
        if (args[1] == "qs1" && args.size() == 3)
            return reportExport(ExportQs1(args[2]));
        if (args[1] == "gromolet") {
            if (args.size() == 3)
                return reportExport(ExportGromolet(args[2]));
            std::uint32_t seed = 0;
            // --seed is accepted only between gromolet and FILE, as exactly five words;
            // SeedScrambler is called before the export runs.
            if (args.size() == 5 && args[2] == "--seed" && parseSeed(args[3], seed)) {
                SeedScrambler(seed);
                return reportExport(ExportGromolet(args[4]));
            }
        }
    }
    return usage();
}
