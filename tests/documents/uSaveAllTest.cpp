// Save All and the save question for several documents, in the running
// workbook: Yes/No to all, Cancel, the question at exit, the command itself.
#include "../shell/ShellTestSupport.h"

#include "documents/dmCommands.h"
#include "documents/uSaveAll.h"
#include "documents/uSynEditControl.h"

#include <QAction>
#include <QFile>

namespace {

// Reads the whole file as bytes; a failed open is recorded as a test failure, and the test still
// goes on with whatever readAll returns.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Three quests on disk, the workbook in English.
class SaveQuestionFixture : public WorkbookFixture {
protected:
    // Paths of the three quests made in SetUp; openModified opens them in the order a, b, d.
    QString a, b, d;

    void SetUp() override
    {
        WorkbookFixture::SetUp();
        a = makeQuest(QStringLiteral("a.qst"));
        b = makeQuest(QStringLiteral("b.qst"));
        d = makeQuest(QStringLiteral("d.qst"));
        // Written before start() so the workbook comes up with the English texts, which the
        // caption test compares against.
        writeSetting("Main", "Language", "english.lng"); // the texts the tests read
        start();
    }

    void TearDown() override
    {
        // Every open document is marked unmodified before the base teardown runs, so documents a
        // test left modified, such as the one kept after Cancel, reach it with no unsaved changes.
        if (window)
            for (const auto& doc : OpenDocuments())
                doc->SetModified(false);
        WorkbookFixture::TearDown();
    }

    // Opens a, b and d in turn and puts ";x" and a line break in front of each one's text, so a
    // saved file starts with ";x" and an unsaved one does not.
    void openModified()
    {
        for (const QString& path : {a, b, d}) {
            window->OpenDocumentFile(path);
            idle();
            currentEditor()->SynEditor->setCaretPos({1, 1});
            currentEditor()->SynEditor->insertAtCaret(";x\r\n");
        }
    }
};

TEST_F(SaveQuestionFixture, YesToAllSavesTheRestWithoutAsking)
{
    openModified();
    // The questions come for the last-opened document first: No goes to d, YesToAll to b, and a is
    // then saved too without a third question.
    prompts.answers = {TAskAnswer::No, TAskAnswer::YesToAll};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(prompts.questions.size(), 2);
    // With several modified documents, the first question offers both to-all answers.
    EXPECT_NE(prompts.buttons[0] & askYesToAll, 0u);
    EXPECT_NE(prompts.buttons[0] & askNoToAll, 0u);
    EXPECT_EQ(tabCount(), 0);
    EXPECT_FALSE(readFile(d).startsWith(";x")); // answered No (asked last-opened first)
    EXPECT_TRUE(readFile(b).startsWith(";x"));
    EXPECT_TRUE(readFile(a).startsWith(";x"));
}

TEST_F(SaveQuestionFixture, NoToAllClosesWithoutSaving)
{
    openModified();
    const QByteArray before = readFile(a);
    // NoToAll at the first question ends the asking, so a single question closes all three without
    // saving.
    prompts.answers = {TAskAnswer::NoToAll};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(readFile(a), before);
}

TEST_F(SaveQuestionFixture, CancelKeepsThatDocumentAndGoesOn)
{
    openModified();
    const QByteArray dBefore = readFile(d);
    // In the order d, b, a: No discards d, Cancel keeps b open and modified, and the asking goes
    // on so that Yes still saves a.
    prompts.answers = {TAskAnswer::No, TAskAnswer::Cancel, TAskAnswer::Yes};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(prompts.questions.size(), 3);
    ASSERT_EQ(tabCount(), 1); // b.qst, answered Cancel
    EXPECT_EQ(currentEditor()->Document->GetFileName(), b);
    EXPECT_TRUE(currentEditor()->Document->GetModified());
    EXPECT_EQ(readFile(d), dBefore);
    EXPECT_TRUE(readFile(a).startsWith(";x"));
}

TEST_F(SaveQuestionFixture, ExitAskedOnceForAllAndCancelAbortsIt)
{
    openModified();
    // No for d and then Cancel for b make AskSaveAll return false, and the No already given to d
    // is not applied either.
    prompts.answers = {TAskAnswer::No, TAskAnswer::Cancel};
    EXPECT_FALSE(DocumentFactory->AskSaveAll());
    for (const auto& doc : OpenDocuments())
        EXPECT_TRUE(doc->GetModified()); // nothing marked after Cancel
    // A second call asks again from the start; NoToAll makes it return true and clears every
    // modified flag.
    prompts.answers = {TAskAnswer::NoToAll};
    EXPECT_TRUE(DocumentFactory->AskSaveAll());
    for (const auto& doc : OpenDocuments())
        EXPECT_FALSE(doc->GetModified());
}

TEST_F(SaveQuestionFixture, SaveAllTakesItsCaptionFromTheLanguage)
{
    EXPECT_EQ(CommandsDataModule->actSaveAll->text(), QStringLiteral("Sa&ve All"));
    EXPECT_EQ(CommandsDataModule->actSaveAll->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

// With a single modified document, only Yes, No and Cancel are offered, which the exact button
// mask checks.
TEST_F(SaveQuestionFixture, OneModifiedDocumentIsAskedWithoutTheToAllAnswers)
{
    window->OpenDocumentFile(a);
    idle();
    currentEditor()->SynEditor->insertAtCaret(";x\r\n");
    prompts.answers = {TAskAnswer::No};
    window->actFileCloseAllExecute();
    idle();
    ASSERT_EQ(prompts.buttons.size(), 1u);
    EXPECT_EQ(prompts.buttons[0], static_cast<unsigned>(askYesNoCancel));
    EXPECT_EQ(tabCount(), 0);
}

TEST_F(SaveQuestionFixture, SaveAllSavesEveryModifiedDocument)
{
    openModified();
    // UpdateActionsNow refreshes the enabled state before it is read, both before the save and
    // after it, when nothing is modified any more and Save All turns off.
    UpdateActionsNow();
    ASSERT_TRUE(CommandsDataModule->actSaveAll->isEnabled());
    CommandsDataModule->actSaveAll->trigger();
    UpdateActionsNow();
    for (const QString& path : {a, b, d})
        EXPECT_TRUE(readFile(path).startsWith(";x")) << path.toStdString();
    EXPECT_FALSE(CommandsDataModule->actSaveAll->isEnabled());
    EXPECT_TRUE(prompts.questions.isEmpty());
}

} // namespace
