// Checks the language files that ship with the program: their code page and
// line breaks, a text for every number the program asks for, the arguments of
// the message formats, the file-dialog filters, the menu accelerators and the
// keyword list. The files are read with the code-page helpers only, so these
// tests do not depend on the language table.
#include "core/uCodePage.h"
#include "core/uUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

const std::string kLanguagesDir = std::string(ZAK_DATA_DIR) + "/languages/";

// Every number the program looks up, as runs of first and last number.
std::vector<int> requiredNumbers()
{
    static const std::pair<int, int> runs[] = {
        {1, 2},     {100, 127}, {200, 221}, {238, 261}, {270, 278}, {280, 287}, {320, 324},
        {420, 427}, {460, 465}, {468, 471}, {496, 498}, {520, 529}, {531, 533}, {600, 605},
        {650, 662}, {800, 804}, {900, 901}, {1000, 1000},
        {1100, 1104}, {1110, 1115}, {1120, 1121}, {1130, 1130},
        {1200, 1200}, // large texts
        {1300, 1320}, // the quest index: problems, navigation, rename, go to line
        {1400, 1404}, // the recovery offer
        {1050, 1065}, // the event loop, focus, files and run texts
        {1500, 1523},
        {1600, 1617}, // the quest map
        {3100, 3101}, // the map's neighbourhood view
        {3102, 3103}, // a map too large to lay out whole; the first map being made
        {1700, 1701}, // a replace run handing its edits on, a long line unwrapped
        {1800, 1803}, // Run and the quest's unsaved files
        {2100, 2113}, // a file changed on disk, Replace in Files' code-page check
        {3001, 3003}, // the project dialog's Add
        {3010, 3010}, // the export dialog without a file
        {3020, 3021}, // the language's own name and the code of Qt's translations for it
        {3030, 3036}, // Run without an interpreter, the Output dock
        {3040, 3043}, // the start page of an empty window
        {3050, 3063}, // the Navigate menu
        {3071, 3083}, // its hints
        {3200, 3203}, // the empty Problems page; counts in words
        {3204, 3205}, // New Project's offer of the quest's files
        {3206, 3211}, // the random play's and the map's counts in words
        {2400, 2448}, // the Play pane
        {3250, 3250}, // its status with a quest open and nothing played
        {3150, 3150}, // the option of keywords coloured where they are statements
    };
    std::vector<int> numbers;
    for (auto [first, last] : runs)
        for (int n = first; n <= last; ++n)
            numbers.push_back(n);
    return numbers;
}

// The keywords of the quest language, as the highlighter knows them.
const std::vector<std::string> kKeywords = {
    "if",   "p",    "and",   "end",   "or",      "cls",   "btn",    "clsb",    "else",   "pln",
    "inv+", "inv-", "clsl",  "then",  "save",    "not",   "proc",   "play",    "goto",   "pause",
    "music", "quit", "include", "input", "instr", "anykey", "perkill", "invkill",
};

struct TShippedFile {
    const char* name;     // test name
    const char* fileName; // in data/languages
    TTextEncoding encoding;
    bool asciiOnly;
};

void PrintTo(const TShippedFile& file, std::ostream* os) { *os << file.fileName; }

const TShippedFile kShippedFiles[] = {
    {"English", "english.lng", TTextEncoding::Windows1251, true},
    {"Russian", "russian.lng", TTextEncoding::Windows1251, false},
};

// One language file, read the way the program reads it: bytes, decoded to
// UTF-8, split into lines; numbered texts before the keyword marker, keyword
// entries after it.
struct TLanguageFile {
    std::string bytes;
    TTextFormat format;
    std::vector<std::string> lines;
    int markerCount = 0;
    std::vector<std::pair<std::string, std::string>> textEntries; // key, value
    std::vector<std::string> otherTextLines; // neither empty nor "N=text"
    std::vector<std::string> keywordEntries;
    std::map<int, std::string> texts; // first entry of each number wins

    std::string text(int number) const
    {
        const auto it = texts.find(number);
        return it == texts.end() ? std::string() : it->second;
    }
};

bool isNumberKey(std::string_view key)
{
    return !key.empty() && key.size() <= 4 && key.front() != '0'
        && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TLanguageFile readLanguageFile(const std::string& fileName)
{
    TLanguageFile file;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(kLanguagesDir + fileName, file.bytes, &error)) << error;
    const TDecodedText decoded = DecodeText(file.bytes);
    file.format = decoded.format;
    for (std::string_view line : SplitLines(decoded.text))
        file.lines.emplace_back(line);

    bool inKeywords = false;
    for (const std::string& line : file.lines) {
        if (SameTextAscii(line, "[ZAKL]")) {
            ++file.markerCount;
            if (!inKeywords) {
                inKeywords = true;
                continue;
            }
        }
        if (inKeywords) {
            file.keywordEntries.push_back(line);
            continue;
        }
        if (TrimView(line).empty())
            continue;
        const std::string key = Trim(BeforeSeparator(line, "="));
        if (line.find('=') == std::string::npos || !isNumberKey(key)) {
            file.otherTextLines.push_back(line);
            continue;
        }
        const std::string value = Trim(AfterSeparator(line, "=", ""));
        file.textEntries.emplace_back(key, value);
        file.texts.emplace(std::stoi(key), value);
    }
    return file;
}

size_t countOf(std::string_view text, std::string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

std::string shippedFileName(const testing::TestParamInfo<TShippedFile>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------------------
// Per file

class LanguageFile : public testing::TestWithParam<TShippedFile> {
protected:
    void SetUp() override { file = readLanguageFile(GetParam().fileName); }
    TLanguageFile file;
};

TEST_P(LanguageFile, IsStoredInItsCodePageWithCrLfLineBreaks)
{
    ASSERT_FALSE(file.bytes.empty());
    const bool hasHighBytes = std::any_of(file.bytes.begin(), file.bytes.end(),
                                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(hasHighBytes, !GetParam().asciiOnly);
    EXPECT_FALSE(HasUtf8Bom(file.bytes));
    EXPECT_EQ(file.format.encoding, GetParam().encoding);

    for (size_t i = 0; i < file.bytes.size(); ++i) {
        if (file.bytes[i] == '\n')
            ASSERT_TRUE(i > 0 && file.bytes[i - 1] == '\r') << "lone LF at byte " << i;
        if (file.bytes[i] == '\r')
            ASSERT_TRUE(i + 1 < file.bytes.size() && file.bytes[i + 1] == '\n') << "lone CR at byte " << i;
    }
    EXPECT_TRUE(file.format.finalLineBreak);
}

TEST_P(LanguageFile, HoldsExactlyTheRequiredNumbersEachOnceAndNotEmpty)
{
    EXPECT_TRUE(file.otherTextLines.empty())
        << "line that is no numbered text: " << file.otherTextLines.front();

    std::map<int, int> seen;
    for (const auto& [key, value] : file.textEntries) {
        ++seen[std::stoi(key)];
        EXPECT_FALSE(value.empty()) << "text " << key << " is empty";
    }
    for (const auto& [number, count] : seen)
        EXPECT_EQ(count, 1) << "text " << number << " is given " << count << " times";

    std::set<int> present;
    for (const auto& entry : seen)
        present.insert(entry.first);
    const std::vector<int> required = requiredNumbers();
    for (int number : required)
        EXPECT_TRUE(present.count(number)) << "text " << number << " is missing";
    for (int number : present)
        EXPECT_TRUE(std::find(required.begin(), required.end(), number) != required.end())
            << "text " << number << " is not used by the program";
}

TEST_P(LanguageFile, OnlyMessageFormatsHoldPercentSigns)
{
    // These are formatted with arguments; any other text is shown as it
    // stands, and a "%" in it would be a mistake waiting to happen.
    const std::set<int> formats = {109, 110, 121, 122, 529, 533, 800, 900, 901,
                                   1000, 1050, 1054, 1055, 1056, 1059, 1060, 1064, 1101, 1103, 1104, 1120, 1121, 1301, 1302, 1303, 1306, 1307, 1308, 1310, 1311, 1315, 1317, 1318, 1320, 1404, 1500, 1501, 1513, 1514, 1515, 1517, 1520, 1521, 1522, 1523, 1609, 1610, 1611, 1612, 1616, 1617, 3102,
                                   2100, 2101, 2105, 2107, 2110, 2112, 2113,
                                   2430, 2431, 2436, 2440, 2441, 2444, 2445, 3030, 3031, 3033, 3201, 3202, 3203, 3206, 3207, 3208, 3209, 3210, 3211};
    for (int number : requiredNumbers()) {
        if (!formats.count(number))
            EXPECT_EQ(file.text(number).find('%'), std::string::npos)
                << "text " << number << ": " << file.text(number);
    }
}

TEST_P(LanguageFile, KeywordListFollowsTheMarkerWithEveryKeywordOnce)
{
    EXPECT_EQ(file.markerCount, 1);
    ASSERT_EQ(file.keywordEntries.size(), kKeywords.size());

    std::vector<std::string> found;
    for (const std::string& entry : file.keywordEntries) {
        SCOPED_TRACE(entry);
        // What the Keywords panel shows, and what a double click inserts.
        const std::string shown = Trim(BeforeSeparator(entry, "|"));
        const std::string description = Trim(AfterSeparator(entry, "|", ""));
        const std::string inserted = BeforeSeparator(shown, "<");
        const std::string keyword = Trim(inserted);

        EXPECT_FALSE(description.empty());
        EXPECT_TRUE(std::find(kKeywords.begin(), kKeywords.end(), keyword) != kKeywords.end());
        // Either the bare keyword, or the keyword, one blank and its arguments
        // in angle brackets, so that the insertion leaves the caret after the blank.
        if (shown != keyword) {
            EXPECT_EQ(inserted, keyword + " ");
            EXPECT_EQ(shown.back(), '>');
        }
        found.push_back(keyword);
    }
    std::vector<std::string> expected = kKeywords;
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFile, testing::ValuesIn(kShippedFiles), shippedFileName);

// ---------------------------------------------------------------------------
// Per file and numbered text

template <typename Case>
std::string fileAndCaseName(const testing::TestParamInfo<std::tuple<TShippedFile, Case>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

struct TFormatCase {
    const char* name;
    int number;
    size_t arguments; // number of "%s"
};

void PrintTo(const TFormatCase& format, std::ostream* os) { *os << "text " << format.number; }

const TFormatCase kFormatCases[] = {
    {"SaveQuestionHead", 109, 1},  // with 110 after two line breaks; the document title
    {"SaveQuestionTail", 110, 0},
    {"LocationExists", 122, 1},    // with a blank and 121 after it; the location name
    {"LocationNameLabel", 121, 0},
    {"ReplaceThisMatch", 529, 1},  // the search text
    {"NewerVersion", 800, 2},      // the published version, then the current one
    {"ReplaceExistingFile", 900, 1}, // the file name
    {"SaveAsUtf8", 901, 1},          // the document title
    {"ReadsBackAsUtf8", 1000, 1},    // the document title
    {"BadRegularExpression", 533, 1}, // the pattern's error
    {"CurrentMatch", 1501, 2},        // the current match's number, then the count
    {"SearchingFiles", 1513, 2},      // matches so far, then files
    {"FoundInFiles", 1514, 2},        // matches, then files
    {"StoppedInFiles", 1515, 2},      // matches, then files
    {"ReplacedInFiles", 1517, 2},     // replacements, then files
    {"ChangedSinceSearch", 1520, 1},  // the file
    {"ReadOnlyFile", 1521, 1},        // the file
    {"ReplacingFiles", 1522, 2},      // files written so far, then files
    {"ReplaceStopped", 1523, 1},      // the file
    {"SearchTimeLimit", 1101, 1},     // the limit in seconds
    {"ReplacementsMade", 1103, 1},    // their number
    {"SearchTextNotFound", 1104, 1},  // the search text
    {"DeleteSnippet", 1120, 1},       // the snippet's name
    {"SaveSnippetEdits", 1121, 1},    // the snippet's name
    {"MoreRecoveredDocuments", 1404, 1}, // how many more copies than listed
    {"VersionCheckFailed", 1050, 1},      // the reason
    {"DesktopCannotOpen", 1054, 1},       // the path or address
    {"NewFile", 1055, 1},                 // the file name
    {"SaveBeforeRun", 1056, 1},           // the document title
    {"InterpreterNotStarted", 1059, 1},   // the interpreter path
    {"DesktopCannotOpenQuest", 1060, 1},  // the quest path
    {"ProjectInTitle", 1064, 1},          // the project file name
    {"MissingLocation", 1301, 1},        // the target
    {"DuplicateLocation", 1302, 1},      // the location name
    {"UnreferencedLocation", 1303, 1},   // the location name
    {"NoSuchLocation", 1306, 1},         // the target
    {"ReferencesTitle", 1307, 1},        // the location name
    {"NoReferences", 1308, 1},           // the location name
    {"RenameLabel", 1310, 1},            // the old name
    {"NameExists", 1311, 1},             // the new name
    {"GoToLineLabel", 1315, 1},          // the number of lines
    {"CannotOpen", 1317, 1},             // the path
    {"MissingInclude", 1318, 1},         // the included path
    {"RenameMenuPrefix", 1320, 1},       // the menu's prefix
    {"MapNotLaidOut", 1609, 1},          // Graphviz's message
    {"MapCounts", 1610, 2},              // locations, then links
    {"MapFallback", 1611, 1},            // the engine's name
    {"MapNoSuchLocation", 1612, 1},      // the text searched for
    {"MapNotSaved", 1616, 1},            // the file name
    {"MapStraightLinks", 1617, 1},       // how many links
    {"ReloadedFromDisk", 2100, 1},       // the document title
    {"ChangedOnDisk", 2101, 1},          // the document title
    {"GoneFromDisk", 2105, 1},           // the document title
    {"CompareTitle", 2107, 1},           // the document title
    {"ChangedBeforeSave", 2110, 1},      // the document title
    {"ReplaceUnencodable", 2112, 1},     // the file
    {"ReplaceReadsAsUtf8", 2113, 1},     // the file
    {"NoInterpreter", 3030, 1},          // the settings dialog's title
    {"InterpreterNotFound", 3031, 1},    // the path
    {"ExitStatus", 3033, 1},             // the number
    {"PlayStoppedAtLine", 2430, 2},      // the line, the file
    {"PlayChoiceLost", 2431, 2},         // the caption, the choice's number
    {"PlayStopped", 2436, 1},            // the warning
    {"PlayWalkOf", 2440, 2},             // walks done, walks in all
    {"PlayRandomResults", 2441, 4},      // walks, warnings, locations, lines
    {"PlayNotWritten", 2444, 1},         // the file
    {"PlayNotRead", 2445, 1},            // the file
};

class LanguageFormat : public testing::TestWithParam<std::tuple<TShippedFile, TFormatCase>> {};

TEST_P(LanguageFormat, TakesItsStringArgumentsAndNoOtherDirective)
{
    const auto& [shipped, format] = GetParam();
    const std::string text = readLanguageFile(shipped.fileName).text(format.number);
    EXPECT_EQ(countOf(text, "%s"), format.arguments) << text;
    EXPECT_EQ(countOf(text, "%"), format.arguments) << text;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFormat,
                         testing::Combine(testing::ValuesIn(kShippedFiles), testing::ValuesIn(kFormatCases)),
                         fileAndCaseName<TFormatCase>);

// Counts in words: forms separated by "|", each with one "%s" for the number;
// as many forms as the language's plural rule has (English two, Russian three).
struct TPluralCase {
    const char* name;
    int number;
};

void PrintTo(const TPluralCase& plural, std::ostream* os) { *os << "text " << plural.number; }

const TPluralCase kPluralCases[] = {
    {"MatchCount", 1500},       // highlighted matches in the document
    {"MatchesInFiles", 3201},   // matches in Find in Files' summaries
    {"InFiles", 3202},          // files after "in"
    {"OfFiles", 3203},          // files after "of"
    {"RandomWalks", 3206},      // the random play's walks
    {"RandomWarnings", 3207},   // its warnings
    {"NeverReached", 3208},     // locations never reached
    {"NeverRun", 3209},         // lines never run
    {"MapLocations", 3210},     // the map's locations
    {"MapLinks", 3211},         // and its links
};

class LanguagePlural : public testing::TestWithParam<std::tuple<TShippedFile, TPluralCase>> {};

TEST_P(LanguagePlural, HasAFormForEachCountOfTheLanguage)
{
    const auto& [shipped, plural] = GetParam();
    const std::string text = readLanguageFile(shipped.fileName).text(plural.number);
    const size_t forms = std::string_view(shipped.fileName) == "russian.lng" ? 3 : 2;
    EXPECT_EQ(countOf(text, "|") + 1, forms) << text;
    EXPECT_EQ(countOf(text, "%s"), forms) << text;
    EXPECT_EQ(countOf(text, "%"), forms) << text;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguagePlural,
                         testing::Combine(testing::ValuesIn(kShippedFiles), testing::ValuesIn(kPluralCases)),
                         fileAndCaseName<TPluralCase>);

struct TFilterCase {
    const char* name;
    int number;
    const char* firstPattern;
};

void PrintTo(const TFilterCase& filter, std::ostream* os) { *os << "text " << filter.number; }

const TFilterCase kFilterCases[] = {
    {"AllFiles", 111, "*"},
    {"QuestFiles", 112, "*.qst"},
    {"ProjectFiles", 127, "*.qsproj"},
    {"Programs", 601, "*"},
};

class LanguageFilter : public testing::TestWithParam<std::tuple<TShippedFile, TFilterCase>> {};

TEST_P(LanguageFilter, IsWholeDescriptionAndPatternEntries)
{
    const auto& [shipped, filter] = GetParam();
    const std::string text = readLanguageFile(shipped.fileName).text(filter.number);
    SCOPED_TRACE(text);
    // An odd number of bars: description|pattern, joined by bars to the
    // other filters (112|111, 127|111) without breaking the pairs.
    const TSplitResult pieces = SplitBySeparator(text, "|");
    ASSERT_EQ(pieces.size() % 2, 0u);
    for (size_t i = 0; i < pieces.size(); i += 2) {
        const std::string& description = pieces[i];
        const std::string& pattern = pieces[i + 1];
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(description, Trim(description));
        EXPECT_FALSE(pattern.empty());
        EXPECT_EQ(pattern.front(), '*');
        EXPECT_EQ(pattern.find(' '), std::string::npos);
        // The description names its pattern, as file dialogs show it.
        EXPECT_NE(description.find("(" + pattern + ")"), std::string::npos);
    }
    EXPECT_EQ(pieces[1], filter.firstPattern);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFilter,
                         testing::Combine(testing::ValuesIn(kShippedFiles), testing::ValuesIn(kFilterCases)),
                         fileAndCaseName<TFilterCase>);

// ---------------------------------------------------------------------------
// Accelerators: every caption that carries one has exactly one, and no two
// captions of one menu or dialog share a key.

struct TAcceleratorGroup {
    const char* name;
    std::vector<int> numbers;
};

void PrintTo(const TAcceleratorGroup& group, std::ostream* os) { *os << group.name; }

const TAcceleratorGroup kAcceleratorGroups[] = {
    {"MenuBar", {460, 270, 462, 464, 468, 470}},
    {"QuestMenu", {200, 202, 204, 220, 218, 206, 208, 1504, 210, 212, 660, 214, 216, 238}},
    {"ProjectMenu", {277, 275, 323}},
    {"EditMenu", {240, 242, 244, 246, 248, 250, 252, 254, 256, 258, 260, 1506, 1508}},
    {"ViewMenu", {280, 284}},
    {"OptionsMenu", {650, 320, 282, 286, 323}},
    {"HelpMenu", {424, 422, 426, 420}},
    {"EditorPopupMenu", {659, 240, 242, 244, 246, 248, 250, 252}},
    {"TrayMenu", {1130, 238}},
    {"ReplaceDialog", {520, 523, 524, 525, 526, 527, 528, 531, 532}},
};

// The character behind the "&", folded to lower case for Latin and Cyrillic.
char32_t acceleratorKey(std::string_view text)
{
    const size_t at = text.find('&');
    if (at == std::string_view::npos || at + 1 >= text.size())
        return 0;
    const auto b0 = static_cast<unsigned char>(text[at + 1]);
    char32_t c = b0;
    if (b0 >= 0xC0 && at + 2 < text.size())
        c = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 2]) & 0x3F);
    if (c >= U'A' && c <= U'Z')
        c += 0x20;
    else if (c >= 0x410 && c <= 0x42F)
        c += 0x20;
    else if (c == 0x401)
        c = 0x451;
    return c;
}

class LanguageAccelerators : public testing::TestWithParam<std::tuple<TShippedFile, TAcceleratorGroup>> {};

TEST_P(LanguageAccelerators, EachCaptionHasOneAndTheyDiffer)
{
    const auto& [shipped, group] = GetParam();
    const TLanguageFile file = readLanguageFile(shipped.fileName);
    std::map<char32_t, int> owners;
    for (int number : group.numbers) {
        const std::string caption = file.text(number);
        SCOPED_TRACE(std::to_string(number) + "=" + caption);
        EXPECT_EQ(countOf(caption, "&"), 1u);
        const char32_t key = acceleratorKey(caption);
        EXPECT_GT(key, U' ');
        const auto [it, fresh] = owners.emplace(key, number);
        EXPECT_TRUE(fresh) << "same key as text " << it->second;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageAccelerators,
                         testing::Combine(testing::ValuesIn(kShippedFiles), testing::ValuesIn(kAcceleratorGroups)),
                         fileAndCaseName<TAcceleratorGroup>);

} // namespace
