// The quest workspace: its files in order, the open ones read from their
// lines and the others from the disk, included files joining once, the one
// index following reported line changes, and the notices.
#include "quest/uQuestWorkspace.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// An open document's lines.
class TLines final : public IQuestLineSource {
public:
    explicit TLines(std::vector<std::string> lines) : lines(std::move(lines)) {}
    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::string_view Line(int line) const override { return lines[static_cast<size_t>(line)]; }
    std::vector<std::string> lines;
};

// A disk of texts; "link/" in a path stands for "real/" (two spellings of one file).
class TFiles final : public IQuestFileAccess {
public:
    std::map<std::string, std::string> disk;
    std::map<std::string, IQuestLineSource*> open;
    std::vector<std::string> reads;

    std::string FileKey(const std::string& path) const override
    {
        std::string key = path;
        if (key.starts_with("link/"))
            key.replace(0, 5, "real/");
        return key;
    }
    IQuestLineSource* OpenLines(const std::string& path) override
    {
        const auto it = open.find(FileKey(path));
        return it == open.end() ? nullptr : it->second;
    }
    bool ReadFile(const std::string& path, std::string& text) override
    {
        reads.push_back(path);
        const auto it = disk.find(FileKey(path));
        if (it == disk.end())
            return false;
        text = it->second;
        return true;
    }
};

std::vector<std::string> locationNames(const TQuestIndex& index)
{
    std::vector<std::string> names;
    for (const TQuestLocation& l : index.Locations())
        names.push_back(l.Name + "@" + std::to_string(l.File) + ":" + std::to_string(l.Line));
    return names;
}

std::vector<std::string> diagnostics(const TQuestIndex& index)
{
    std::vector<std::string> out;
    for (const TQuestDiagnostic& d : index.Diagnostics())
        out.push_back(std::string(QuestDiagCodeName(d.Code)) + " " + d.Name + "@" + std::to_string(d.File) + ":"
                      + std::to_string(d.Line));
    return out;
}

class QuestWorkspace : public testing::Test {
protected:
    TFiles files;
    TQuestWorkspace space{&files};
    std::vector<TQuestWorkspaceChange> notices;

    void listen()
    {
        space.Listen([this](const TQuestWorkspaceChange& c) { notices.push_back(c); });
    }
};

// The given files come first in their order, then each included file once
// (by either spelling), also when an included file includes more; an open
// file is read from its lines, not from the disk.
TEST_F(QuestWorkspace, FilesInOrderWithIncludedFilesJoiningOnce)
{
    TLines part({"%include ../real/extra.qst", ":hall", "goto cellar"});
    files.open["real/part.qst"] = &part;
    files.disk["real/part.qst"] = ":stale on disk";
    files.disk["real/main.qst"] = ":start\r\n%include part.qst\r\n%include extra.qst\r\n%include none.qst\r\ngoto hall\r\n";
    files.disk["real/extra.qst"] = ":extra\r\n%include deeper/cellar.qst\r\n";
    files.disk["real/deeper/cellar.qst"] = ":cellar\r\ngoto start\r\n";

    space.SetFiles({{"real/main.qst", nullptr}, {"link/part.qst", &part}});

    EXPECT_EQ(space.GivenCount(), 2);
    EXPECT_EQ(space.FilePaths(),
              (std::vector<std::string>{"real/main.qst", "link/part.qst", "real/extra.qst", "real/deeper/cellar.qst"}));
    EXPECT_EQ(space.FileLines(1), &part);
    EXPECT_EQ(space.FindFile("link/extra.qst"), 2);
    EXPECT_EQ(space.FileOf(&part), 1);
    EXPECT_EQ(locationNames(space.Index()),
              (std::vector<std::string>{"start@0:0", "hall@1:1", "extra@2:0", "cellar@3:0"}));
    // part.qst names "../real/extra.qst", the same file as main's "extra.qst": it
    // joins once. Only the missing file is a problem of includes.
    EXPECT_EQ(std::count(files.reads.begin(), files.reads.end(), "real/part.qst"), 0) << "open: read from its lines";
    const std::vector<std::string> problems = diagnostics(space.Index());
    EXPECT_NE(std::find(problems.begin(), problems.end(), "missing-include none.qst@0:3"), problems.end());
    EXPECT_EQ(std::count_if(problems.begin(), problems.end(), [](const std::string& p) { return p.starts_with("missing-location"); }), 0);
}

// The same files again change nothing (no new read, no notice); another
// order, another source or another file reads the quest anew.
TEST_F(QuestWorkspace, TheSameFilesAgainChangeNothing)
{
    files.disk["a.qst"] = ":a\r\ngoto b\r\n";
    files.disk["b.qst"] = ":b\r\n";
    TLines b({":b", "goto a"});
    listen();
    space.SetFiles({{"a.qst", nullptr}, {"b.qst", nullptr}});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Files);
    const unsigned generation = space.Generation();

    space.SetFiles({{"a.qst", nullptr}, {"b.qst", nullptr}});
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(space.Generation(), generation);

    space.SetFiles({{"b.qst", nullptr}, {"a.qst", nullptr}});
    EXPECT_EQ(locationNames(space.Index()), (std::vector<std::string>{"b@0:0", "a@1:0"}));
    space.SetFiles({{"b.qst", &b}, {"a.qst", nullptr}});
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(space.Index().References().size(), 2u) << "b's lines come from its document";
}

// Reported line changes keep the one index equal to an index read from the
// whole text, whatever the edits (random edits checked after each one), and
// each change is announced with its file and lines.
TEST_F(QuestWorkspace, LineChangesKeepTheIndexCurrent)
{
    TLines doc({":start", "goto a", "btn b, B"});
    files.disk["other.qst"] = ":a\r\n";
    space.SetFiles({{"doc.qst", &doc}, {"other.qst", nullptr}});
    listen();

    // Most pieces hold no head and no reference: lines that only move.
    const std::vector<std::string> pieces = {":a", ":b", "goto b", "proc start", "pln x", "", ":start", "goto nowhere",
                                             "pln y", "pln z", "", "; note"};
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const int count = doc.LineCount();
        const int first = static_cast<int>(random() % static_cast<unsigned>(count + 1));
        const int removed = std::min(count - first, static_cast<int>(random() % 3));
        const int added = static_cast<int>(random() % 3);
        std::vector<std::string> fresh;
        for (int i = 0; i < added; ++i)
            fresh.push_back(pieces[random() % pieces.size()]);
        doc.lines.erase(doc.lines.begin() + first, doc.lines.begin() + first + removed);
        doc.lines.insert(doc.lines.begin() + first, fresh.begin(), fresh.end());
        space.LinesChanged(&doc, first, removed, added);

        TQuestIndex whole;
        whole.SetLines(whole.AddFile("doc.qst"), doc.lines);
        whole.SetText(whole.AddFile("other.qst"), ":a\r\n");
        ASSERT_EQ(space.Index().Heads(), whole.Heads()) << "step " << step;
        ASSERT_EQ(space.Index().Locations(), whole.Locations()) << "step " << step;
        ASSERT_EQ(space.Index().References(), whole.References()) << "step " << step;
        ASSERT_EQ(space.Index().Diagnostics(), whole.Diagnostics()) << "step " << step;
        ASSERT_EQ(notices.back(), (TQuestWorkspaceChange{false, 0, first, removed, added})) << "step " << step;
    }
    EXPECT_EQ(notices.size(), 300u);
}

// A change the document did not report shows as a wrong line count: the file
// is read whole and the notice says so. Lines of a source that is no file of
// the quest change nothing.
TEST_F(QuestWorkspace, AMissedEditReadsTheFileWhole)
{
    TLines doc({":start", "goto hall"});
    TLines stranger({":x"});
    space.SetFiles({{"doc.qst", &doc}});
    listen();

    doc.lines = {":start", "goto hall", "", ":hall"};
    space.LinesChanged(&doc, 1, 1, 1); // says one line changed; three were added
    EXPECT_EQ(locationNames(space.Index()), (std::vector<std::string>{"start@0:0", "hall@0:3"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (TQuestWorkspaceChange{false, 0, 0, 2, 4}));

    space.LinesChanged(&stranger, 0, 1, 1);
    EXPECT_EQ(notices.size(), 1u);
}

// A file's document opening or closing: its lines, then the disk again. An
// include typed into a line joins its file; a listener removed hears nothing.
TEST_F(QuestWorkspace, SourcesComeAndGoAndTypedIncludesJoin)
{
    files.disk["main.qst"] = ":start\r\ngoto hall\r\n";
    files.disk["hall.qst"] = ":hall\r\n";
    TLines main({":start", "goto hall", ":own"});
    space.SetFiles({{"main.qst", nullptr}});
    EXPECT_EQ(diagnostics(space.Index()), (std::vector<std::string>{"missing-location hall@0:1"}));

    space.SetSource("main.qst", &main);
    EXPECT_EQ(locationNames(space.Index()), (std::vector<std::string>{"start@0:0", "own@0:2"}));
    listen();
    main.lines.insert(main.lines.begin() + 1, "%include hall.qst");
    space.LinesChanged(&main, 1, 0, 1);
    EXPECT_EQ(space.FilePaths(), (std::vector<std::string>{"main.qst", "hall.qst"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Files) << "a file joined";
    EXPECT_EQ(std::count_if(space.Index().Diagnostics().begin(), space.Index().Diagnostics().end(),
                            [](const TQuestDiagnostic& d) { return d.Code == TQuestDiagCode::MissingLocation; }),
              0);

    space.SetSource("main.qst", nullptr);
    EXPECT_EQ(space.FileLines(0), nullptr);
    EXPECT_EQ(space.Index().FindLocation("own"), -1) << "closed unsaved: the disk's text again";

    const int id = space.Listen([](const TQuestWorkspaceChange&) { ADD_FAILURE() << "removed listener called"; });
    space.Unlisten(id);
    space.Clear();
    EXPECT_EQ(space.FileCount(), 0);
}

} // namespace
