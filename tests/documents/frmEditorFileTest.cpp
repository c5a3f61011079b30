// Documents as files: titles, open and save, the save question, closing, and
// the active-document globals.
#include "DocumentTestSupport.h"

#include "quest/SynHighlighterZAK.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QToolButton>

#include <string>

namespace {

using namespace std::string_literals;

using Documents = DocumentTest;

// ---- titles ----

TEST_F(Documents, UntitledNumbersAreTakenInOrderAndReusedAfterClose)
{
    // Untitled numbers come from the lowest free number: once Untitled1 closes, the third document
    // takes 1 again, not 3.
    auto first = open();
    auto second = open();
    EXPECT_EQ(first->GetTitle(), "Untitled1");
    EXPECT_EQ(second->GetTitle(), "Untitled2");
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled1", "Untitled2"}));

    // The checks on the window and the tabs come after flushDeletes, as after each Close in these
    // tests.
    first->Close();
    flushDeletes();
    EXPECT_FALSE(first->HasWindow());
    EXPECT_EQ(tabTitles(), QStringList{"Untitled2"});
    EXPECT_EQ(DocumentFactory->GetCount(), 1);

    auto third = open();
    EXPECT_EQ(third->GetTitle(), "Untitled1");
}

TEST_F(Documents, FileTitleIsTheFileName)
{
    writeBytes(path("a&b.qst"), "pln a");
    auto doc = open(path("a&b.qst"));
    EXPECT_EQ(doc->GetTitle(), "a&b.qst");
    // The title keeps the single ampersand, while the tab text doubles it, since a lone & in a Qt
    // tab label marks a shortcut letter.
    EXPECT_EQ(tabs->tabText(0), "a&&b.qst") << "no accelerator mark";
}

TEST_F(Documents, SaveAsProposesTheTitleAndFreesTheNumber)
{
    auto doc = open();
    EXPECT_EQ(doc->GetTitle(), "Untitled1");
    // savePaths scripts the path the save dialog returns; saveProposals records the name the
    // dialog was offered.
    prompts.savePaths = {path("story.qst")};
    doc->DoSaveAs();
    ASSERT_EQ(prompts.saveProposals.size(), 1u);
    EXPECT_EQ(prompts.saveProposals[0], "Untitled1");
    EXPECT_EQ(doc->GetTitle(), "story.qst");
    // Saving under a file name releases number 1, so the next new document takes it.
    EXPECT_EQ(open()->GetTitle(), "Untitled1");
}

// ---- bytes on disk ----

struct RoundTripCase {
    const char* name;
    std::string bytes;
};

// Runs the round trip once for each row of kRoundTrips.
class FileRoundTrip : public DocumentTest, public ::testing::WithParamInterface<RoundTripCase> {};

// An edit undone by hand (type, then delete) leaves the file's bytes as they were.
TEST_P(FileRoundTrip, SavingAnUnchangedTextGivesTheSameBytes)
{
    const QString file = path("quest.qst");
    writeBytes(file, GetParam().bytes);
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    // Typing Z and then Backspace at the start leaves the text as it was but marks the document
    // modified, so DoSave really writes the file.
    syn->setCaretPos({1, 1});
    QTest::keyClick(syn, Qt::Key_Z);
    QTest::keyClick(syn, Qt::Key_Backspace);
    ASSERT_TRUE(doc->GetModified());
    doc->DoSave();
    EXPECT_FALSE(doc->GetModified());
    // The file must match byte for byte: each line's break, the encoding, a byte order mark and a
    // missing last break all survive the load and the save.
    EXPECT_EQ(readBytes(file), GetParam().bytes);
    // No prompt of any kind is shown during the load, the edit or the save.
    EXPECT_EQ(prompts.calls.size(), 0u);
}

// Each row is a file's exact bytes, with its line breaks and encoding in its name; the NUL row
// uses the s suffix so the string keeps the bytes after the zero, where a plain literal would
// stop.
const RoundTripCase kRoundTrips[] = {
    {"CrLfWindows1251", "pln \xCF\xF0\xE8\xE2\xE5\xF2\r\n:\xEB\xE5\xF1\r\nend\r\n"},
    {"LfWindows1251", "pln \xCF\xF0\xE8\n:a\nend\n"},
    {"CrWindows1251", "pln \xCF\xF0\xE8\r:a\rend\r"},
    {"CrLfUtf8", "pln \xD0\x9F\xD1\x80\xD0\xB8\r\nend\r\n"},
    {"LfUtf8", "pln \xD0\x9F\xD1\x80\xD0\xB8\nend\n"},
    {"CrUtf8WithBom", "\xEF\xBB\xBFpln \xD0\x9F\r:a\rend\r"},
    {"MixedLineBreaks", "a\r\nb\nc\rd\r\n"},
    {"NoFinalLineBreak", "pln a\r\nend"},
    {"NulAndUnassignedBytes", "pln a\0b\x98\r\nend"s},
    {"OnlyLineBreaks", "\r\n\r\n"},
};

// Each instance is named after its row, since gtest takes only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(All, FileRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Documents, NewLinesFollowTheFilesLineBreak)
{
    const QString file = path("lf.qst");
    writeBytes(file, "pln a\nend");
    auto doc = open(file);
    TSynEditControl* syn = synOf(doc);
    syn->setCaretPos({4, 2});
    QTest::keyClick(syn, Qt::Key_Return);
    QTest::keyClicks(syn, "x");
    doc->DoSave();
    EXPECT_EQ(readBytes(file), "pln a\nend\nx");
}

TEST_F(Documents, NewDocumentIsSavedInWindows1251WithCrLf)
{
    // A document with no file has no line break of its own to follow: the snippet's \n is written
    // as \r\n, in the single-byte code page the test name gives.
    auto doc = open();
    doc->InsertSnippetText(QString::fromUtf8("pln Привет\nend"));
    prompts.savePaths = {path("new.qst")};
    doc->DoSave();
    EXPECT_EQ(readBytes(path("new.qst")), "pln \xCF\xF0\xE8\xE2\xE5\xF2\r\nend");
}

TEST_F(Documents, MissingFileOpensEmptyAndIsWrittenOnSave)
{
    // A path that does not exist still binds the document to it: the title is the file name, the
    // text is empty and the first save creates the file.
    const QString file = path("later.qst");
    auto doc = open(file);
    EXPECT_EQ(doc->GetFileName(), file);
    EXPECT_EQ(synOf(doc)->lineCount(), 0);
    EXPECT_EQ(doc->GetTitle(), "later.qst");
    QTest::keyClicks(synOf(doc), "end");
    doc->DoSave();
    EXPECT_EQ(readBytes(file), "end");
}

// ---- the save question ----

struct QuestionCase {
    const char* name;
    bool untitled;
    std::vector<TAskAnswer> answers;
    // The path the save dialog returns for an untitled document; nullopt cancels the dialog.
    std::optional<QString> saveChoice; // for an untitled document's dialog
    bool closes;
    bool fileWritten;
};

class SaveQuestion : public DocumentTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SaveQuestion, DecidesWhetherTheDocumentCloses)
{
    const QuestionCase& c = GetParam();
    const QString file = path("q.qst");
    if (!c.untitled)
        writeBytes(file, "old");
    auto doc = open(c.untitled ? QString() : file);
    // The typing goes in at the start of the text, so a written file holds new old.
    QTest::keyClicks(synOf(doc), "new ");
    // The answers go to the save question; for an untitled document the dialog's choice is
    // scripted as well.
    prompts.answers.assign(c.answers.begin(), c.answers.end());
    if (c.untitled)
        prompts.savePaths = {c.saveChoice};

    doc->Close();
    flushDeletes();

    // The first prompt is the save question, its %1 filled with the file name or with the untitled
    // title.
    ASSERT_GE(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, "question");
    EXPECT_EQ(prompts.calls[0].text, QStringLiteral("The text in the \"%1\" file has changed.\r\n\r\n"
                                                    "Do you want to save the modifications?")
                                         .arg(c.untitled ? "Untitled1" : "q.qst"));
    EXPECT_EQ(doc->HasWindow(), !c.closes);
    EXPECT_EQ(tabs->count(), c.closes ? 0 : 1);
    if (!c.closes)
        EXPECT_TRUE(doc->GetModified());
    if (!c.untitled)
        EXPECT_EQ(readBytes(file), c.fileWritten ? "new old" : "old");
}

// In the last row Yes on an untitled document opens the save dialog, and cancelling it (nullopt)
// leaves the document open and modified.
const QuestionCase kQuestions[] = {
    {"YesSavesAndCloses", false, {TAskAnswer::Yes}, std::nullopt, true, true},
    {"NoDropsTheChanges", false, {TAskAnswer::No}, std::nullopt, true, false},
    {"CancelKeepsItOpen", false, {TAskAnswer::Cancel}, std::nullopt, false, false},
    {"YesOnUntitledWithCancelledDialogKeepsItOpen", true, {TAskAnswer::Yes}, std::nullopt, false, false},
};

INSTANTIATE_TEST_SUITE_P(All, SaveQuestion, ::testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Documents, UnmodifiedDocumentClosesWithoutAQuestion)
{
    auto doc = open();
    // On an unmodified document AskSaveChanges answers true and shows no prompt.
    EXPECT_TRUE(doc->AskSaveChanges());
    doc->Close();
    flushDeletes();
    EXPECT_FALSE(doc->HasWindow());
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(Documents, AskSaveAllAsksTheLastFirstAndStopsAtCancel)
{
    auto a = open();
    auto b = open();
    auto c = open();
    // Each document gets text, so each would need the save question.
    for (const auto& d : {a, b, c})
        d->InsertSnippetText("x");
    // Only one Cancel is scripted: the documents are asked from the newest, Untitled3, back, and
    // that first Cancel makes AskSaveAll return false without asking the other two.
    prompts.answers = {TAskAnswer::Cancel};
    EXPECT_FALSE(DocumentFactory->AskSaveAll());
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.contains("Untitled3"));
}

TEST_F(Documents, ShutDownClosesWithoutAsking)
{
    auto doc = open();
    doc->InsertSnippetText("x");
    // With ShuttingDown set, CloseAll drops the modified document without the save question.
    EditorServices().ShuttingDown = true;
    DocumentFactory->CloseAll();
    flushDeletes();
    EXPECT_FALSE(doc->HasWindow());
    EXPECT_TRUE(prompts.calls.empty());
}

// ---- mended faults ----

TEST_F(Documents, FailedSaveKeepsTheOldFileReportsAndStaysModified)
{
    // Nothing can be created in /proc, not even by root: the temporary file fails.
    const QString file = QStringLiteral("/proc/version");
    // The bytes are read before the edit so the test can show the file untouched after the failed
    // save.
    const std::string before = readBytes(file);
    auto doc = open(file);
    QTest::keyClicks(synOf(doc), "x");
    prompts.answers = {TAskAnswer::Yes};

    doc->Close(); // the save question's Yes runs the failing save
    flushDeletes();

    // One error names the path; the close is abandoned, the text stays modified and the path is
    // not added to the recent files.
    ASSERT_EQ(prompts.count("error"), 1);
    EXPECT_TRUE(prompts.calls.back().text.contains("/proc/version"));
    EXPECT_TRUE(doc->HasWindow()) << "a close that needed the save does not happen";
    EXPECT_TRUE(doc->GetModified());
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(recent.RecentFileCount(), 0);
}

TEST_F(Documents, CharacterOutsideTheCodePageAsksForUtf8AndCancelWritesNothing)
{
    const QString file = path("cp.qst");
    writeBytes(file, "pln a\r\n");
    auto doc = open(file);
    // The snippet goes in at the caret, at the start of the text, and its character cannot be
    // written in the file's single-byte code page, so DoSave asks about UTF-8 first.
    doc->InsertSnippetText(QString::fromUtf8("✓ "));
    prompts.answers = {TAskAnswer::Cancel};
    doc->DoSave();
    EXPECT_EQ(prompts.count("question"), 1);
    EXPECT_EQ(readBytes(file), "pln a\r\n");
    EXPECT_TRUE(doc->GetModified());

    // Yes saves the whole text in UTF-8 and clears the modified flag.
    prompts.answers = {TAskAnswer::Yes};
    doc->DoSave();
    EXPECT_EQ(readBytes(file), "\xE2\x9C\x93 pln a\r\n");
    EXPECT_FALSE(doc->GetModified());

    // From now on the document is UTF-8: no more questions.
    doc->InsertSnippetText("b");
    // The snippet lands after the first insertion; the count stays at 2 (the Cancel and the Yes),
    // so this save asked nothing.
    doc->DoSave();
    EXPECT_EQ(prompts.count("question"), 2);
    EXPECT_EQ(readBytes(file), "\xE2\x9C\x93 bpln a\r\n");
}

// "Рђ" is D0 90 in Windows-1251: valid UTF-8 for "А", so the saved file would
// open as other text.
TEST_F(Documents, Windows1251BytesThatReadAsUtf8AskForUtf8AndCancelWritesNothing)
{
    const QString file = path("cp.qst");
    writeBytes(file, "pln a\r\n");
    auto doc = open(file);
    doc->InsertSnippetText(QString::fromUtf8("Рђ"));
    prompts.answers = {TAskAnswer::Cancel};
    doc->DoSave();
    ASSERT_EQ(prompts.count("question"), 1);
    // The question's text is printed on failure, to show which question was asked.
    EXPECT_TRUE(prompts.calls.back().text.contains("read back")) << prompts.calls.back().text.toStdString();
    EXPECT_EQ(readBytes(file), "pln a\r\n");
    EXPECT_TRUE(doc->GetModified());

    prompts.answers = {TAskAnswer::Yes};
    doc->DoSave();
    EXPECT_EQ(readBytes(file), "Рђpln a\r\n");
    EXPECT_FALSE(doc->GetModified());
    // Decoding the saved bytes gives back the typed text, the round trip the code page could not
    // give.
    EXPECT_EQ(DecodeText(readBytes(file)).text, "Рђpln a\r\n");
}

TEST_F(Documents, UnreadableFileShowsTheErrorAndLeavesNoDocumentBoundToIt)
{
    const QString folder = path("folder.qst");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A folder can be opened as a path but not read as a file: the error is shown, the tab made
    // for it goes away, and the document keeps no file name.
    auto doc = open(folder);
    flushDeletes();
    EXPECT_EQ(prompts.count("error"), 1);
    EXPECT_FALSE(doc->HasWindow());
    EXPECT_TRUE(doc->GetFileName().isEmpty());
    EXPECT_EQ(DocumentFactory->GetCount(), 0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(recent.RecentFileCount(), 0);
    EXPECT_EQ(open()->GetTitle(), "Untitled1") << "the number taken while the tab showed is free again";
}

TEST_F(Documents, CancelledCloseKeepsTheNumberAndLeavesRecentFilesAlone)
{
    auto untitled = open();
    untitled->InsertSnippetText("x");
    const QString file = path("r.qst");
    writeBytes(file, "a");
    auto named = open(file);
    named->InsertSnippetText("x");

    // Both closes are cancelled, so neither document closes, the untitled one keeps number 1 and
    // the next new document must take another.
    prompts.answers = {TAskAnswer::Cancel, TAskAnswer::Cancel};
    untitled->Close();
    named->Close();
    flushDeletes();
    EXPECT_EQ(recent.RecentFileCount(), 0);
    EXPECT_NE(open()->GetTitle(), "Untitled1") << "no second document with the same title";

    // A later No closes the named document, and only that close adds its path to the recent files.
    prompts.answers = {TAskAnswer::No};
    named->Close();
    flushDeletes();
    ASSERT_EQ(recent.RecentFileCount(), 1);
    EXPECT_EQ(recent.RecentFile(0), file.toStdString());
}

struct KeepPathCase {
    const char* name;
    bool targetExists;
    std::optional<QString> dialogChoice; // nothing: the dialog is cancelled
    std::vector<TAskAnswer> overwriteAnswer;
};

class SaveAsKeepsPath : public DocumentTest, public ::testing::WithParamInterface<KeepPathCase> {};

TEST_P(SaveAsKeepsPath, WhenTheUserBacksOut)
{
    const KeepPathCase& c = GetParam();
    const QString first = path("first.qst");
    const QString other = path("other.qst");
    writeBytes(first, "one");
    if (c.targetExists)
        writeBytes(other, "two");
    auto doc = open(first);
    QTest::keyClicks(synOf(doc), "x");
    // The dialog returns other.qst whenever the case has a choice; the string in dialogChoice
    // itself is not used.
    prompts.savePaths = {c.dialogChoice ? std::optional<QString>(other) : std::nullopt};
    prompts.answers.assign(c.overwriteAnswer.begin(), c.overwriteAnswer.end());

    // Save As ends without a new path in each case: a declined or cancelled overwrite question, or
    // a cancelled dialog; the document stays bound to first.qst and an existing target keeps two.
    doc->DoSaveAs();
    EXPECT_EQ(doc->GetFileName(), first);
    EXPECT_EQ(tabs->tabText(0), "first.qst*") << "still marked as changed";
    if (c.targetExists)
        EXPECT_EQ(readBytes(other), "two");
    EXPECT_TRUE(doc->GetModified());

    doc->DoSave(); // an autosave now writes where the document came from
    // The x typed at the start ends up in the original file as xone.
    EXPECT_EQ(readBytes(first), "xone");
}

// Only the first two rows reach the overwrite question, since their target exists.
const KeepPathCase kKeepPath[] = {
    {"OverwriteDeclined", true, QString("other"), {TAskAnswer::No}},
    {"OverwriteCancelled", true, QString("other"), {TAskAnswer::Cancel}},
    {"DialogCancelled", false, std::nullopt, {}},
};

INSTANTIATE_TEST_SUITE_P(All, SaveAsKeepsPath, ::testing::ValuesIn(kKeepPath),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Documents, SaveAsOverAnExistingFileAsksWithItsPath)
{
    const QString other = path("other.qst");
    writeBytes(other, "two");
    auto doc = open();
    doc->InsertSnippetText("new");
    prompts.savePaths = {other};
    prompts.answers = {TAskAnswer::Yes};
    // Save As over an existing file asks once, with the full path in the text; Yes replaces the
    // bytes and binds the document to that path.
    doc->DoSaveAs();
    ASSERT_EQ(prompts.count("question"), 1);
    EXPECT_EQ(prompts.calls.back().text, QStringLiteral("The file %1 exists. Replace it?").arg(other));
    EXPECT_EQ(readBytes(other), "new");
    EXPECT_EQ(doc->GetFileName(), other);
}

// ---- state and queries ----

TEST_F(Documents, NewDocumentIsColouredFromItsFirstEditAFileAtOnce)
{
    // An untitled document gets its highlighter only with the first typed key; a file, even a .txt
    // one, gets the form's highlighter as it opens.
    auto untitled = open();
    EXPECT_EQ(synOf(untitled)->highlighter(), nullptr);
    QTest::keyClicks(synOf(untitled), "p");
    EXPECT_EQ(synOf(untitled)->highlighter(), formOf(untitled)->Highlighter.get());

    writeBytes(path("c.txt"), "pln a");
    auto file = open(path("c.txt"));
    EXPECT_EQ(synOf(file)->highlighter(), formOf(file)->Highlighter.get());
}

TEST_F(Documents, FindIsOfferedUntilAnEditLeavesEveryLineEmpty)
{
    auto doc = open();
    auto search = std::dynamic_pointer_cast<ISearchActions>(doc);
    // Return in an empty document leaves two empty lines, which turns Find off; a space makes a
    // line non-empty and turns it on again.
    EXPECT_TRUE(search->FindEnabled());
    QTest::keyClick(synOf(doc), Qt::Key_Return);
    EXPECT_FALSE(search->FindEnabled());
    QTest::keyClick(synOf(doc), Qt::Key_Space);
    EXPECT_TRUE(search->FindEnabled());
}

TEST_F(Documents, FlagsFollowTheEditor)
{
    auto doc = open();
    // The document offers its edit, file and search actions through separate interfaces, reached
    // here by dynamic_pointer_cast.
    auto file = std::dynamic_pointer_cast<IFileActions>(doc);
    auto edit = std::dynamic_pointer_cast<IEditActions>(doc);
    EXPECT_TRUE(file->SaveEnabled()) << "a document without a file can always be saved";
    EXPECT_FALSE(edit->CopyEnabled());
    EXPECT_FALSE(edit->UndoEnabled());
    QTest::keyClicks(synOf(doc), "abc");
    EXPECT_TRUE(editorOf(doc)->ModifiedFlag);
    EXPECT_TRUE(edit->UndoEnabled());
    edit->DoSelectAll();
    EXPECT_TRUE(edit->CopyEnabled());
    EXPECT_TRUE(edit->CutEnabled());
    // DoDelete removes the whole selection, which leaves nothing to copy.
    edit->DoDelete();
    EXPECT_EQ(synOf(doc)->wholeText(), "");
    EXPECT_FALSE(edit->CopyEnabled());
    EXPECT_EQ(doc->GetEditorState(), "INS");
    synOf(doc)->setOverwriteMode(true);
    EXPECT_EQ(doc->GetEditorState(), "OVR");
}

TEST_F(Documents, AQuestWithAVeryLongLineOpensWithoutWrapAndSaysWhy)
{
    const QString oneLine = path("oneline.qst");
    std::string text = "pln ";
    // Numbered words are added until the single line is longer than kWrapLineLimitBytes; the one
    // line break comes at the end.
    for (int n = 0; text.size() <= TSynEditControl::kWrapLineLimitBytes; ++n)
        text += "word" + std::to_string(n) + " #s$ ";
    writeBytes(oneLine, text + "\r\n");
    auto doc = open(oneLine);
    EXPECT_FALSE(doc->IsWordWrap());
    EXPECT_EQ(doc->GetEditorState(), "INS, No wrap (long line)");
    // Turning wrap on by hand drops the reason from the editor state.
    doc->ToggleWordWrap();
    EXPECT_TRUE(doc->IsWordWrap());
    EXPECT_EQ(doc->GetEditorState(), "INS");
}

TEST_F(Documents, LargeQuestOpensWithoutWrapUntilWordWrapIsAskedFor)
{
    const QString small = path("small.qst");
    writeBytes(small, ":start\r\npln hello\r\n");
    auto a = open(small);
    EXPECT_TRUE(a->IsWordWrap());
    EXPECT_EQ(a->GetEditorState(), "INS");

    std::string text;
    // Locations are added until the whole text passes kWrapLimitBytes, so this file is over the
    // size limit.
    for (int i = 0; text.size() <= TSynEditControl::kWrapLimitBytes; ++i)
        text += ":loc" + std::to_string(i) + "\r\npln Здесь темно и тихо, #name$.\r\nend\r\n";
    const QString large = path("large.qst");
    writeBytes(large, text);
    auto b = open(large);
    // The whole text is loaded, not cut short at the limit.
    EXPECT_EQ(synOf(b)->textView(), text);
    EXPECT_FALSE(b->IsWordWrap());
    // The state carries a reason after INS, but only its presence is checked, not its words.
    EXPECT_TRUE(b->GetEditorState().startsWith("INS, ")) << b->GetEditorState().toStdString();
    EXPECT_GT(b->GetEditorState().size(), 5);
    EXPECT_TRUE(a->IsWordWrap()) << "only the large document";

    b->ToggleWordWrap();
    EXPECT_TRUE(b->IsWordWrap());
    EXPECT_EQ(b->GetEditorState(), "INS");
    // Wrap turned off by hand shows no reason, as the size is no longer why.
    b->ToggleWordWrap();
    EXPECT_FALSE(b->IsWordWrap());
    EXPECT_EQ(b->GetEditorState(), "INS") << "turned off by the user, not for its size";

    // The side lists of a large text follow a new line once typing pauses.
    QListView* locations = formOf(b)->LocationsBox;
    // For a large text the location list is not rescanned on the key press but after a pause;
    // qWaitFor polls for up to 3 seconds for the new row.
    const int before = rows(locations);
    synOf(b)->setCaretPos({1, 1});
    QTest::keyClicks(synOf(b), ":added");
    QTest::keyClick(synOf(b), Qt::Key_Return);
    EXPECT_EQ(rows(locations), before) << "not on the key press";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(locations) == before + 1; }, 3000));
    EXPECT_EQ(entries(locations).value(0), ":added");
}

// The focus in the document's own side panel keeps it active (as the menus,
// tool bar and dialogs do).
TEST_F(Documents, FocusPublishesTheDocumentAndItsSidePanelKeepsIt)
{
    auto a = open();
    auto b = open();
    synOf(a)->setFocus();
    // Focus on a's editor publishes a as ActiveDocument and its editor as each of the three active
    // action objects.
    EXPECT_EQ(ActiveDocument, a);
    EXPECT_EQ(ActiveEditActions.get(), static_cast<IEditActions*>(editorOf(a)));
    EXPECT_EQ(ActiveFileActions.get(), static_cast<IFileActions*>(editorOf(a)));
    EXPECT_EQ(ActiveSearchActions.get(), static_cast<ISearchActions*>(editorOf(a)));

    formOf(a)->PageControl1->setCurrentIndex(1);
    formOf(a)->LocationsBox->setFocus();
    EXPECT_EQ(ActiveDocument, a);
    EXPECT_EQ(ActiveEditActions.get(), static_cast<IEditActions*>(editorOf(a)));
    EXPECT_EQ(ActiveFileActions.get(), static_cast<IFileActions*>(editorOf(a)));
    EXPECT_EQ(ActiveSearchActions.get(), static_cast<ISearchActions*>(editorOf(a)));

    // A click on the list of an untitled document hits no row, and the focus goes back to the
    // editor.
    QTest::mouseClick(formOf(a)->LocationsBox->viewport(), Qt::LeftButton);
    EXPECT_TRUE(synOf(a)->hasFocus());
    EXPECT_EQ(ActiveEditActions.get(), static_cast<IEditActions*>(editorOf(a)));
}

TEST_F(Documents, ClosedActiveDocumentIsInertButKeepsItsPath)
{
    const QString file = path("gone.qst");
    writeBytes(file, "a");
    auto doc = open(file);
    synOf(doc)->setFocus();
    ASSERT_EQ(ActiveDocument, doc);
    ActiveDocument->Close();
    // Closed, it is no longer the active document (nothing may run or save it).
    EXPECT_EQ(ActiveDocument, nullptr);
    EXPECT_EQ(ActiveFileActions, nullptr);
    EXPECT_EQ(DocumentFactory->GetCount(), 0) << "the registry lets it go at once";
    flushDeletes();
    // After the close the document keeps its file name, but with no window its modified flag,
    // state and caret are empty defaults.
    EXPECT_EQ(doc->GetFileName(), file);
    EXPECT_FALSE(doc->GetModified());
    EXPECT_EQ(doc->GetEditorState(), "");
    EXPECT_EQ(doc->GetCaretPos(), TCaretPos{});
}

TEST_F(Documents, WindowShowsItsTextsFromTheLanguageTable)
{
    auto doc = open();
    TEditorForm* form = formOf(doc);
    // The expected texts are those of the language table the fixture loads; KeywordsBox holds 6
    // entries, with pln <text> at row 3.
    EXPECT_EQ(form->PageControl1->tabText(0), "Words");
    EXPECT_EQ(form->PageControl1->tabText(1), "Places");
    EXPECT_EQ(form->PageControl1->tabText(2), "Items");
    EXPECT_EQ(form->cmdNewLoc->toolTip(), "New location");
    EXPECT_EQ(form->cmdNewLoc->statusTip(), "Add a new location");
    EXPECT_EQ(form->cmdClose->statusTip(), "Close the document");
    EXPECT_EQ(form->mAddSnippet->text(), "Add Snippet");
    EXPECT_EQ(form->KeywordsBox->count(), 6);
    EXPECT_EQ(form->KeywordsBox->item(3)->text(), "pln <text>");
}

TEST_F(Documents, ColoursReachTheEditorTheListsAndTheHighlighter)
{
    auto doc = open();
    TEditorForm* form = formOf(doc);
    // The side panel is put on its third page first, and the colour change brings it back to page
    // 0, as the check on currentIndex shows.
    form->PageControl1->setCurrentIndex(2);
    doc->SetBackgroundColor(RGBColor(10, 20, 30));
    doc->SetKeywordColor(RGBColor(200, 0, 0));
    EXPECT_EQ(form->SynEditor->backgroundColor(), QColor(10, 20, 30));
    EXPECT_EQ(form->InventoryBox->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(form->Highlighter->KeyAttri->Foreground(), RGBColor(200, 0, 0));
}

TEST_F(Documents, ApplyLanguageReTextsTheWindowAndItsContextMenu)
{
    auto doc = open();
    // A second language file is loaded and applied to the open document: tab texts, tool tips, the
    // context menu, the keyword list and UntitledText all change.
    LanguageFileName = "other.lng";
    LanguageTable->LoadLanguage();
    doc->ApplyLanguage();
    TEditorForm* form = formOf(doc);
    EXPECT_EQ(form->PageControl1->tabText(0), "Words two");
    EXPECT_EQ(form->cmdNewLoc->toolTip(), "") << "a text the language lacks is empty";
    EXPECT_EQ(form->mAddSnippet->text(), "Snippet two") << "the context menu follows the language";
    EXPECT_EQ(entries(form->KeywordsBox), QStringList{"cls"});
    EXPECT_EQ(UntitledText, "Nameless");
}

TEST_F(Documents, CloseButtonClosesAndActivatesTheLastDocument)
{
    auto first = open();
    auto second = open();
    // first is brought to view, then its own close button is clicked; the tab left is the one
    // holding second's form, compared through the form's parent widget.
    formOf(first)->BringToView();
    ASSERT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(formOf(first)->cmdClose, Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(first->HasWindow());
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->currentWidget(), formOf(second)->parentWidget());
}

} // namespace
