// A document's file changed, deleted or renamed on disk by another program:
// reloads, the question, the comparison, and saves that never overwrite a
// change the author has not been shown.
#include "DocumentTestSupport.h"

#include "documents/dlgCompareText.h"
#include "documents/uDocumentWatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>

#include <string>

namespace {

using namespace std::string_literals;

// Indices of the answers the prompt double returns from choose() or dialogs; kCancelSave appears
// only in the question asked before a save.
enum Choice { kKeepMine = 0, kReload = 1, kCompare = 2, kCancelSave = 3 };

class DocumentWatch : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The old settle time is kept for TearDown. 20 ms lets the watcher react quickly enough
        // for the waits below.
        m_settle = DiskWatchSettleMs();
        DiskWatchSettleMs() = 20;
        // Status messages are collected so tests can check how many reports were made and what
        // they named.
        EditorServices().ShowStatusMessage = [this](const QString& text) { status << text; };
    }
    void TearDown() override
    {
        DiskWatchSettleMs() = m_settle;
        DocumentTest::TearDown();
    }

    // Lets events run until `done` holds, for up to five seconds.
    static bool waitUntil(const std::function<bool()>& done)
    {
        // Polls every 5 ms while letting events run, so watcher timers and file notifications are
        // delivered. After five seconds it gives up with false, so a missing reaction fails the
        // test instead of hanging it.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // A quest of numbered lines.
    static std::string lines(int count, const std::string& first = "first")
    {
        std::string text = first + "\r\n";
        for (int i = 1; i < count; ++i)
            text += "pln line " + std::to_string(i) + "\r\n";
        return text;
    }

    static int firstShownLine(TSynEditControl* syn)
    {
        // The first visible line is counted in display lines; converting it to a document line
        // keeps wrapping or folding from changing the result.
        return static_cast<int>(syn->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                                   syn->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    }

    // Types at the start of the text, as the author would.
    static void typeAtStart(TSynEditControl* syn, const QString& text)
    {
        syn->setCaretPos({1, 1});
        QTest::keyClicks(syn, text);
    }

    QStringList status;

private:
    int m_settle = 0;
};

TEST_F(DocumentWatch, UnmodifiedDocumentReloadsKeepingCaretAndView)
{
    const QString file = path("quest.qst");
    writeBytes(file, lines(300));
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    syn->setCaretPos({4, 200});
    syn->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 180UL);

    writeBytes(file, lines(300, "changed elsewhere"));
    // Reloading happens after the settle delay, so the test waits for the new first line.
    ASSERT_TRUE(waitUntil([syn] { return syn->lineText(0) == "changed elsewhere"; }));
    EXPECT_EQ(syn->wholeText(), lines(300, "changed elsewhere"));
    EXPECT_FALSE(syn->modifiedState());
    EXPECT_EQ(syn->caretPos().line, 200);
    EXPECT_EQ(syn->caretPos().column, 4);
    EXPECT_EQ(firstShownLine(syn), 180);
    // Exactly one status report naming the file; an unmodified document is reloaded without a
    // question.
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].contains("quest.qst")) << status[0].toStdString();
    EXPECT_EQ(prompts.count("choose"), 0);
    // The text held before is one Undo away.
    doc->DoUndo();
    EXPECT_EQ(syn->wholeText(), lines(300));
}

TEST_F(DocumentWatch, ModifiedDocumentAsksOnceAndReloadKeepsTheEditsForUndo)
{
    const QString file = path("quest.qst");
    writeBytes(file, ":start\r\nend\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    // The typing makes the document modified, so a change on disk has to be asked about.
    typeAtStart(syn, "; mine");
    const std::string mine = syn->wholeText();

    prompts.choices = {kReload};
    writeBytes(file, ":start\r\npln theirs\r\nend\r\n");
    ASSERT_TRUE(waitUntil([this] { return prompts.count("choose") == 1; }));
    EXPECT_EQ(syn->wholeText(), ":start\r\npln theirs\r\nend\r\n");
    EXPECT_FALSE(syn->modifiedState());
    // Forces a check at once. The version already reloaded must not bring a second question.
    formOf(doc)->DiskWatch->CheckNow();
    EXPECT_EQ(prompts.count("choose"), 1) << "the version reloaded is not asked about again";

    doc->DoUndo();
    EXPECT_EQ(syn->wholeText(), mine);
    EXPECT_TRUE(syn->modifiedState());
}

TEST_F(DocumentWatch, KeepMineIsNotAskedAgainAndSaveWritesMine)
{
    const QString file = path("quest.qst");
    writeBytes(file, ":start\r\nend\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    typeAtStart(syn, "; mine");

    prompts.choices = {kKeepMine};
    writeBytes(file, "theirs\r\n");
    ASSERT_TRUE(waitUntil([this] { return prompts.count("choose") == 1; }));
    EXPECT_EQ(syn->wholeText(), "; mine:start\r\nend\r\n");
    EXPECT_TRUE(syn->modifiedState());
    // After Keep mine, an immediate check plus a wait longer than the 20 ms settle time gives any
    // repeated question time to show up.
    formOf(doc)->DiskWatch->CheckNow();
    QTest::qWait(50);
    EXPECT_EQ(prompts.count("choose"), 1);

    // Shown and kept: the save goes ahead without another question.
    doc->DoSave();
    EXPECT_EQ(readBytes(file), "; mine:start\r\nend\r\n");
    EXPECT_EQ(prompts.count("choose"), 1);
}

TEST_F(DocumentWatch, CompareShowsBothTextsSideBySideWithTheDifferenceMarked)
{
    const QString file = path("quest.qst");
    writeBytes(file, "a\r\nb\r\nc\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    syn->setCaretPos({1, 2});
    QTest::keyClicks(syn, "mine ");

    QString mineShown, diskShown;
    // -1 tells a compare dialog that never ran apart from one that marked nothing.
    int marked = -1;
    prompts.choices = {kCompare};
    // Answers every dialog the code shows: 0 for any other dialog, and for the compare dialog its
    // Reload result after recording what it displayed.
    prompts.onDialog = [&](QDialog& dialog) {
        auto* compare = qobject_cast<TfrmCompareText*>(&dialog);
        if (!compare)
            return 0;
        mineShown = compare->Mine->toPlainText();
        diskShown = compare->Disk->toPlainText();
        EXPECT_TRUE(compare->Mine->isReadOnly());
        EXPECT_TRUE(compare->Disk->isReadOnly());
        marked = static_cast<int>(compare->Disk->extraSelections().size());
        return static_cast<int>(TfrmCompareText::kReload);
    };
    writeBytes(file, "a\r\ntheirs\r\nc\r\n");
    ASSERT_TRUE(waitUntil([this] { return prompts.count("dialog") == 1; }));
    EXPECT_EQ(mineShown, "a\nmine b\nc\n");
    EXPECT_EQ(diskShown, "a\ntheirs\nc\n");
    EXPECT_EQ(marked, 1) << "the one differing line";
    EXPECT_EQ(syn->wholeText(), "a\r\ntheirs\r\nc\r\n") << "the dialog's Reload";
}

// firstLine is the number of common head lines, and mineEnd and diskEnd are exclusive ends before
// the common tail. For "a\nb\nc" against "a\nX\nY\nc" the head "a" and tail "c" leave {1, 3-1,
// 4-1}. Identical texts give all three equal to the line count, and an empty text counts as zero
// lines.
TEST(DifferingLinesOfTwoTexts, AreTheStretchBetweenTheCommonHeadAndTail)
{
    const struct {
        const char* mine;
        const char* disk;
        TDifferingLines expected;
    } cases[] = {
        {"a\nb\nc", "a\nb\nc", {3, 3, 3}},
        {"a\nb\nc", "a\nX\nY\nc", {1, 2, 3}},
        {"a\r\nb", "a\nb", {2, 2, 2}}, // line breaks of another kind are no difference
        {"", "new", {0, 0, 1}},
        {"x\ny", "y", {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const TDifferingLines d = DifferingLines(c.mine, c.disk);
        EXPECT_EQ(d.firstLine, c.expected.firstLine) << c.mine << " | " << c.disk;
        EXPECT_EQ(d.mineEnd, c.expected.mineEnd) << c.mine << " | " << c.disk;
        EXPECT_EQ(d.diskEnd, c.expected.diskEnd) << c.mine << " | " << c.disk;
    }
}

// A change on disk the watcher has not reported yet (the save comes first).
struct SaveCase {
    const char* name;
    int choice;
    // Whether SaveDocument reports the text as written.
    bool saved;
    const char* fileAfter;
    const char* textAfter;
};

class SaveOverAChangeOnDisk : public DocumentWatch, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOverAChangeOnDisk, IsShownFirst)
{
    const SaveCase& c = GetParam();
    const QString file = path("quest.qst");
    writeBytes(file, "old\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    typeAtStart(syn, "mine ");
    // Written just before the save with no wait, so the watcher has not reported it yet;
    // SaveDocument must still find the change and ask.
    writeBytes(file, "theirs\r\n");
    prompts.choices = {c.choice};
    EXPECT_EQ(formOf(doc)->SaveDocument(), c.saved);
    EXPECT_EQ(prompts.count("choose"), 1);
    EXPECT_EQ(readBytes(file), c.fileAfter);
    EXPECT_EQ(syn->wholeText(), c.textAfter);
}

// Saving mine overwrites the disk. Cancel leaves disk and editor apart. Reload loads the disk's
// text and reports no save.
const SaveCase kSaveCases[] = {
    {"SaveMine", kKeepMine, true, "mine old\r\n", "mine old\r\n"},
    {"Cancel", kCancelSave, false, "theirs\r\n", "mine old\r\n"},
    {"Reload", kReload, false, "theirs\r\n", "theirs\r\n"},
};
INSTANTIATE_TEST_SUITE_P(All, SaveOverAChangeOnDisk, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentWatch, SameBytesWrittenAgainAndOwnSavesAskNothing)
{
    const QString file = path("quest.qst");
    writeBytes(file, "old\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    typeAtStart(syn, "mine ");
    writeBytes(file, "old\r\n"); // another inode, same bytes
    ASSERT_TRUE(formOf(doc)->SaveDocument());
    typeAtStart(syn, "more ");
    ASSERT_TRUE(formOf(doc)->SaveDocument());
    // Waits for late reports: the file rewritten with the same bytes and the document's own two
    // saves must produce neither a question nor a status message.
    QTest::qWait(100);
    EXPECT_EQ(readBytes(file), "more mine old\r\n");
    EXPECT_EQ(prompts.count("choose"), 0);
    EXPECT_TRUE(status.isEmpty()) << status.join("|").toStdString();
    EXPECT_EQ(syn->wholeText(), "more mine old\r\n");
}

struct GoneCase {
    const char* name;
    bool rename;
};

// Deleting and renaming both leave nothing at the document's path, and both must be handled alike.
class FileGoneFromDisk : public DocumentWatch, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(FileGoneFromDisk, DocumentSaysSoKeepsItsTextAndSaveWritesItBack)
{
    const QString file = path("quest.qst");
    writeBytes(file, ":start\r\nend\r\n");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    if (GetParam().rename)
        ASSERT_TRUE(QFile::rename(file, path("renamed.qst")));
    else
        ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitUntil([&] { return formOf(doc)->DiskWatch->Missing(); }));
    EXPECT_EQ(syn->wholeText(), ":start\r\nend\r\n");
    // A file gone from disk leaves the text in place but marks it modified with Save enabled, so
    // it can be written back.
    EXPECT_TRUE(syn->modifiedState());
    EXPECT_TRUE(doc->SaveEnabled());
    EXPECT_TRUE(doc->GetEditorState().contains("Not on disk")) << doc->GetEditorState().toStdString();
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(prompts.count("choose"), 0);

    // Saving recreates the file at its old path and clears both the missing and the modified
    // state.
    doc->DoSave();
    EXPECT_EQ(readBytes(file), ":start\r\nend\r\n");
    EXPECT_FALSE(formOf(doc)->DiskWatch->Missing());
    EXPECT_FALSE(syn->modifiedState());
}

const GoneCase kGoneCases[] = {{"Deleted", false}, {"Renamed", true}};
INSTANTIATE_TEST_SUITE_P(All, FileGoneFromDisk, ::testing::ValuesIn(kGoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentWatch, FileBackWithTheSameBytesIsUnmodifiedAgain)
{
    const QString file = path("quest.qst");
    writeBytes(file, "text\r\n");
    auto doc = open(file);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitUntil([&] { return formOf(doc)->DiskWatch->Missing(); }));
    // The same bytes return at the path, so the document counts as matching the disk again without
    // any question.
    writeBytes(file, "text\r\n");
    ASSERT_TRUE(waitUntil([&] { return !formOf(doc)->DiskWatch->Missing(); }));
    EXPECT_FALSE(synOf(doc)->modifiedState());
    EXPECT_EQ(prompts.count("choose"), 0);
}

} // namespace
