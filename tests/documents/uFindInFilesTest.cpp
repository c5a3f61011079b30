/*
 * These tests cover search and replace across several files through FindInSources,
 * TFindInFilesSearch and ReplaceInFile, and the grep-style command RunGrep. Each test writes a
 * fresh project of three quest files and removes it afterwards. One file is Windows-1251 with
 * CRLF, one is UTF-8 with LF and no final break, and one has a UTF-8 BOM and lone CRs. A search
 * hands its hits to a callback per file in source order, with line text in UTF-8 and columns in
 * its bytes. Those hits, with chosen matches unchecked, then drive ReplaceInFile, which must keep
 * each file's code page and line breaks or leave the file untouched.
 */
#include "documents/uFindInFiles.h"

#include "core/uAtomicWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using O = TSynSearchOption;

// "Привет" in Windows-1251 and in UTF-8.
const std::string kHelloCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kHelloUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

// A failed read or write fails the calling test, and writeBytes prints WriteFileAtomic's error
// text.
std::string readBytes(const fs::path& p)
{
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(p.string(), bytes));
    return bytes;
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(p.string(), bytes, &error)) << error;
}

// A project of three files in both code pages and three line-break styles.
class FindInFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed in and
        // afterwards holds the folder's path.
        std::string tmpl = (fs::temp_directory_path() / "zakfif.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        cp1251 = dir / "a.qst";
        utf8 = dir / "b.qst";
        bom = dir / "c.qst";
        writeBytes(cp1251, ":start\r\npln " + kHelloCp1251 + ", gold\r\n; gold\r\nend\r\n");
        writeBytes(utf8, ":shop\npln " + kHelloUtf8 + " Gold&goldsmith gold\nend");
        writeBytes(bom, "\xEF\xBB\xBF:x\rgold\r");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<TSearchSource> sources() const
    {
        std::vector<TSearchSource> list;
        // Each file is a plain source read from disk, not an open document.
        for (const fs::path& p : {cp1251, utf8, bom})
            list.push_back({p.string(), {}, false, {}});
        return list;
    }

    std::vector<TFileHits> run(const TFindInFilesRequest& request)
    {
        // Hits are gathered as the callback hands them over, with no cancel flag. The run must
        // complete with an empty error text.
        std::vector<TFileHits> files;
        std::string error;
        EXPECT_TRUE(FindInSources(sources(), request,
                                  [&](TFileHits&& h) { files.push_back(std::move(h)); }, nullptr, &error));
        EXPECT_EQ(error, "");
        return files;
    }

    fs::path dir, cp1251, utf8, bom;
};

TEST_F(FindInFilesTest, FindsEveryMatchPerFileWithLineAndColumn)
{
    TFindInFilesRequest request;
    request.searchText = "gold";
    const std::vector<TFileHits> files = run(request);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, cp1251.string());
    ASSERT_EQ(files[0].lines.size(), 2u);
    EXPECT_EQ(files[0].lines[0].line, 1);
    // The Windows-1251 line comes back in UTF-8; columns are bytes of it.
    EXPECT_EQ(files[0].lines[0].text, "pln " + kHelloUtf8 + ", gold");
    // The column counts bytes of the UTF-8 line: 4 for "pln ", 12 for kHelloUtf8 and 2 for ", ",
    // giving 18.
    EXPECT_EQ(files[0].lines[0].matches[0].column, 4 + 12 + 2);
    EXPECT_EQ(files[0].lines[1].line, 2);
    EXPECT_EQ(files[0].MatchCount(), 2);
    EXPECT_EQ(files[1].MatchCount(), 3); // Gold, gold of goldsmith, gold
    // offset is the byte where the line starts in the text; ":shop\n" is 6 bytes.
    EXPECT_EQ(files[1].lines[0].offset, 6u);
    EXPECT_EQ(files[2].lines[0].line, 1);
    EXPECT_EQ(files[2].lines[0].offset, 3u); // after ":x\r" (the BOM is not text)
}

struct OptionCase {
    const char* name;
    std::string text;
    TSynSearchOptions options;
    std::vector<int> counts; // matches in a, b and c; files without any are left out
};

class FindInFilesOptions : public FindInFilesTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(FindInFilesOptions, CountsFollowTheOptions)
{
    TFindInFilesRequest request;
    request.searchText = GetParam().text;
    request.options = GetParam().options;
    std::vector<int> counts;
    for (const TFileHits& h : run(request))
        counts.push_back(h.MatchCount());
    EXPECT_EQ(counts, GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(
    Options, FindInFilesOptions,
    ::testing::Values(OptionCase{"AnyCase", "gold", {}, {2, 3, 1}},
                      OptionCase{"MatchCase", "Gold", O::MatchCase, {1}},
                      OptionCase{"WholeWord", "gold", O::WholeWord, {2, 2, 1}},
                      OptionCase{"CyrillicAnyCase", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", {}, {1, 1}},
                      OptionCase{"Regex", "^:\\w+$", O::RegularExpression, {1, 1, 1}},
                      OptionCase{"RegexWholeWordCase", "g\\w+", O::RegularExpression | O::WholeWord | O::MatchCase,
                                 {2, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindInFilesTest, AnOpenDocumentIsSearchedInItsUnsavedText)
{
    TFindInFilesRequest request;
    request.searchText = "silver";
    std::vector<TSearchSource> list = sources();
    // Marking the second source as a document makes its text searched instead of the file on disk.
    // No other file holds silver, so only this one is reported. Its lines[1] starts at byte 8,
    // after "silver\r\n".
    list[1].isDocument = true;
    list[1].title = "b.qst";
    list[1].text = "silver\r\nand silver";
    std::vector<TFileHits> files;
    FindInSources(list, request, [&](TFileHits&& h) { files.push_back(std::move(h)); }, nullptr);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].isDocument);
    EXPECT_EQ(files[0].MatchCount(), 2);
    EXPECT_EQ(files[0].lines[1].line, 1);
    EXPECT_EQ(files[0].lines[1].offset, 8u);
}

TEST_F(FindInFilesTest, AFileThatCannotBeReadIsReportedAndTheOthersSearched)
{
    std::vector<TSearchSource> list = sources();
    // The unreadable file comes first in the list and first in the results, as an entry with an
    // error and no lines. The three other files are still searched.
    list.insert(list.begin(), TSearchSource{(dir / "missing.qst").string(), {}, false, {}});
    TFindInFilesRequest request;
    request.searchText = "gold";
    std::vector<TFileHits> files;
    FindInSources(list, request, [&](TFileHits&& h) { files.push_back(std::move(h)); }, nullptr);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_NE(files[0].error, "");
    EXPECT_TRUE(files[0].lines.empty());
}

TEST_F(FindInFilesTest, ABadRegularExpressionSearchesNothing)
{
    TFindInFilesRequest request;
    request.searchText = "(unclosed";
    request.options = O::RegularExpression;
    int calls = 0;
    std::string error;
    // A regex that does not compile stops the run before any file: no callback is made and the
    // error text is set.
    FindInSources(sources(), request, [&](TFileHits&&) { ++calls; }, nullptr, &error);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(error, "");
}

TEST_F(FindInFilesTest, StopEndsTheRunAndKeepsWhatWasFound)
{
    TFindInFilesRequest request;
    request.searchText = "gold";
    std::atomic<bool> cancel{false};
    std::vector<TFileHits> files;
    // Cancelling from inside the first callback makes FindInSources return false after that file.
    // The one result already handed over is kept.
    const bool complete = FindInSources(
        sources(), request,
        [&](TFileHits&& h) {
            files.push_back(std::move(h));
            cancel = true; // Stop pressed while the first file's results arrive
        },
        &cancel);
    EXPECT_FALSE(complete);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, cp1251.string());
}

TEST_F(FindInFilesTest, StopInsideALongTextEndsItsSearch)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "gold\n";
    // The flag is set before the search starts. SearchText returns false and stops long before all
    // 100000 lines are matched.
    std::atomic<bool> cancel{true};
    TFindInFilesRequest request;
    request.searchText = "gold";
    TFindInFilesSearch search;
    ASSERT_TRUE(search.Prepare(request));
    TFileHits hits;
    EXPECT_FALSE(search.SearchText(text, hits, &cancel));
    EXPECT_LT(hits.MatchCount(), 1000);
}

// Replaces "gold" with "silver" everywhere except the matches left out.
TEST_F(FindInFilesTest, ReplaceKeepsCodePageLineBreaksAndTheLeftOutMatches)
{
    TFindInFilesRequest request;
    request.searchText = "gold";
    request.replaceText = "\xD1\x81\xD0\xB5\xD1\x80"; // "сер"
    request.replace = true;
    // Default options match any case, so Gold is replaced too. With one match unchecked in a and
    // one in b, a gets 1 replacement, b 2 and c 1, 4 in all. a gets the replacement in
    // Windows-1251 bytes and keeps CRLF, and c keeps its BOM and lone CRs.
    std::vector<TFileHits> files = run(request);
    ASSERT_EQ(files.size(), 3u);
    files[0].lines[1].matches[0].checked = false;  // "; gold" stays
    files[1].lines[0].matches[1].checked = false;  // "goldsmith" stays
    EXPECT_EQ(files[1].CheckedCount(), 2);
    int replaced = 0;
    for (const TFileHits& h : files) {
        const TFileReplaceResult r = ReplaceInFile(h);
        EXPECT_EQ(r.error, "");
        replaced += r.replaced;
    }
    EXPECT_EQ(replaced, 4);
    EXPECT_EQ(readBytes(cp1251), ":start\r\npln " + kHelloCp1251 + ", \xF1\xE5\xF0\r\n; gold\r\nend\r\n");
    EXPECT_EQ(readBytes(utf8), ":shop\npln " + kHelloUtf8 + " \xD1\x81\xD0\xB5\xD1\x80&goldsmith \xD1\x81\xD0\xB5\xD1\x80\nend");
    EXPECT_EQ(readBytes(bom), "\xEF\xBB\xBF:x\r\xD1\x81\xD0\xB5\xD1\x80\r");
}

TEST_F(FindInFilesTest, ReplaceExpandsRegularExpressionGroups)
{
    TFindInFilesRequest request;
    request.searchText = "(g)(old)";
    // $2$1 puts the second group before the first, turning the gold in c into oldg.
    request.replaceText = "$2$1";
    request.options = O::RegularExpression | O::MatchCase;
    request.replace = true;
    std::vector<TFileHits> files = run(request);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(ReplaceInFile(files[2]).replaced, 1);
    EXPECT_EQ(readBytes(bom), "\xEF\xBB\xBF:x\roldg\r");
}

TEST_F(FindInFilesTest, AFileChangedSinceTheSearchIsLeftAlone)
{
    TFindInFilesRequest request;
    request.searchText = "gold";
    request.replaceText = "x";
    request.replace = true;
    std::vector<TFileHits> files = run(request);
    const std::string changed = ":shop\npln edited gold\nend";
    // The file is rewritten after the search. Its text no longer matches what was found, so
    // nothing is replaced, an error is reported and the new text stays as written.
    writeBytes(utf8, changed);
    const TFileReplaceResult r = ReplaceInFile(files[1]);
    EXPECT_EQ(r.replaced, 0);
    EXPECT_NE(r.error, "");
    EXPECT_EQ(readBytes(utf8), changed);
}

TEST_F(FindInFilesTest, AReplacementWindows1251CannotHoldLeavesTheFileAlone)
{
    TFindInFilesRequest request;
    request.searchText = "gold";
    request.replaceText = "\xE2\x82\xAC\xE2\x98\x83"; // a snowman has no Windows-1251 byte
    request.replace = true;
    std::vector<TFileHits> files = run(request);
    const std::string before = readBytes(cp1251);
    // A replacement that the file's code page cannot hold fails the whole file: nothing is
    // replaced, an error is given and the bytes stay as before.
    const TFileReplaceResult r = ReplaceInFile(files[0]);
    EXPECT_EQ(r.replaced, 0);
    EXPECT_NE(r.error, "");
    EXPECT_EQ(readBytes(cp1251), before);
}

// Windows-1251 bytes that pass for UTF-8 would read back as other text: the
// file is left alone, as a save would not write them without asking.
struct ReadsAsUtf8Case {
    const char* name;
    std::string bytes;
    std::string search;
    std::string replacement;
};

class ReplaceInFileCodePage : public FindInFilesTest, public ::testing::WithParamInterface<ReadsAsUtf8Case> {};

TEST_P(ReplaceInFileCodePage, ChangeThatWouldReadBackAsOtherTextLeavesTheFileAlone)
{
    const ReadsAsUtf8Case& c = GetParam();
    const fs::path file = dir / "w.qst";
    writeBytes(file, c.bytes);
    TFindInFilesRequest request;
    request.searchText = c.search;
    request.replaceText = c.replacement;
    request.options = O::MatchCase;
    request.replace = true;
    TFindInFilesSearch search;
    ASSERT_TRUE(search.Prepare(request));
    TFileHits hits;
    // SearchSource searches one source directly, without going through FindInSources.
    search.SearchSource({file.string(), {}, false, {}}, hits);
    ASSERT_EQ(hits.MatchCount(), 1);
    const TFileReplaceResult r = ReplaceInFile(hits);
    EXPECT_EQ(r.replaced, 0);
    // The problem is reported as ReadsAsUtf8 alongside the error text.
    EXPECT_EQ(r.encodeProblem, TEncodeProblem::ReadsAsUtf8);
    EXPECT_NE(r.error, "");
    EXPECT_EQ(readBytes(file), c.bytes);
}

const ReadsAsUtf8Case kReadsAsUtf8[] = {
    {"TwoLettersThatFormAUtf8Character", "x\r\n", "x", "\xD0\x9F\xD0\x86"}, // "ПІ" would be CF B2
    {"ALetterReplacedBeforeAUtf8LikePair", "\xE0 \xC2\xA9\r\n", "\xD0\xB0", "a"}, // "а В©" -> "a ©"
};
INSTANTIATE_TEST_SUITE_P(All, ReplaceInFileCodePage, ::testing::ValuesIn(kReadsAsUtf8),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindInFilesTest, ReplaceWritesThroughASymbolicLink)
{
    const fs::path link = dir / "link.qst";
    // The hits carry the link's path. Replacing through it changes the target's bytes, and the
    // link is still a link afterwards.
    fs::create_symlink(bom, link);
    TFindInFilesRequest request;
    request.searchText = "gold";
    request.replaceText = "tin";
    request.replace = true;
    TFindInFilesSearch search;
    ASSERT_TRUE(search.Prepare(request));
    TFileHits hits;
    search.SearchSource({link.string(), {}, false, {}}, hits);
    EXPECT_EQ(ReplaceInFile(hits).replaced, 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(bom), "\xEF\xBB\xBF:x\rtin\r");
}

TEST(FindInFilesEdits, OnlyCheckedMatchesBecomeEditsInOrder)
{
    TFileHits hits;
    // Each match holds a column, the byte length it covers, its replacement and whether it is
    // checked. The line gives its number and its byte offset in the text.
    hits.lines.push_back({0, 0, "ab ab", {{0, 2, "X", true}, {3, 2, "Y", false}}});
    hits.lines.push_back({1, 6, "ab", {{0, 2, "Z", true}}});
    // CheckedEdits skips the unchecked match and adds the line's offset to each column, so Z lands
    // at 6 + 0 = 6. ApplyEdits then gives "X ab\nZ".
    const std::vector<TTextEdit> edits = CheckedEdits(hits);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], (TTextEdit{0, 2, "X"}));
    EXPECT_EQ(edits[1], (TTextEdit{6, 2, "Z"}));
    EXPECT_EQ(ApplyEdits("ab ab\nab", edits), "X ab\nZ");
    // FoundLinesStillMatch holds only while each found line still sits at its offset with the same
    // text. A longer line, a shifted line or a missing line each make it fail.
    EXPECT_TRUE(FoundLinesStillMatch("ab ab\nab", hits));
    EXPECT_FALSE(FoundLinesStillMatch("ab abc\nab", hits));
    EXPECT_FALSE(FoundLinesStillMatch("ab ab\nXab", hits));
    EXPECT_FALSE(FoundLinesStillMatch("ab ab\n", hits));
}

TEST(FindInFilesGrep, LinesGiveColumnsInCharacters)
{
    TFileHits hits;
    hits.path = "q.qst";
    hits.lines.push_back({4, 0, "\xD0\xB0" "b b", {{2, 1, "", true}, {4, 1, "", true}}});
    // Each match prints as path:line:column: text, with both the line and the column counted from
    // 1 and the column in characters. Byte 2 follows one two-byte character, so it prints as
    // column 2; byte 4 prints as 4.
    EXPECT_EQ(GrepLines(hits), "q.qst:5:2: \xD0\xB0" "b b\nq.qst:5:4: \xD0\xB0" "b b\n");
}

struct GrepCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the fixture file
    int status;
    std::string out;
};

class GrepCommand : public ::testing::TestWithParam<GrepCase> {};

TEST_P(GrepCommand, OutputAndStatus)
{
    std::string tmpl = (fs::temp_directory_path() / "zakgrep.XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path file = fs::path(tmpl) / "q.qst";
    writeBytes(file, "pln Gold\r\ngoldsmith gold\r\n");
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(a == "@" ? file.string() : a == "@missing" ? (fs::path(tmpl) / "none").string() : a);
    std::string out, err;
    // The status is 0 with matches, 1 with none and 2 on an error. Any status 2 must come with
    // error text.
    EXPECT_EQ(RunGrep(args, out, err), GetParam().status) << err;
    std::string expected = GetParam().out;
    for (size_t at; (at = expected.find('@')) != std::string::npos;)
        expected.replace(at, 1, file.string());
    EXPECT_EQ(out, expected);
    if (GetParam().status == 2)
        EXPECT_NE(err, "");
    fs::remove_all(tmpl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrepCommand,
    ::testing::Values(
        GrepCase{"CaseSensitiveByDefault", {"gold", "@"}, 0, "@:2:1: goldsmith gold\n@:2:11: goldsmith gold\n"},
        GrepCase{"IgnoreCase", {"-i", "-w", "gold", "@"}, 0, "@:1:5: pln Gold\n@:2:11: goldsmith gold\n"},
        GrepCase{"CombinedOptions", {"-iwE", "g.ld", "@"}, 0, "@:1:5: pln Gold\n@:2:11: goldsmith gold\n"},
        GrepCase{"Nothing", {"silver", "@"}, 1, ""},
        GrepCase{"DashDashEndsOptions", {"--", "-x", "@"}, 1, ""},
        GrepCase{"BadPattern", {"-E", "(", "@"}, 2, ""},
        GrepCase{"UnknownOption", {"-q", "gold", "@"}, 2, ""},
        GrepCase{"NoFile", {"gold"}, 2, ""},
        GrepCase{"MissingFileStillSearchesTheRest", {"Gold", "@missing", "@"}, 2, "@:1:5: pln Gold\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
