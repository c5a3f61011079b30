// Find and Replace in Files in the running workbook: a project of files in
// both code pages and three line-break styles, an open document with unsaved
// text, the results panel, the replace preview, Stop, and the save question
// for several documents.
#include "ShellTestSupport.h"

#include "core/uCodePage.h"
#include "documents/uMatchHighlight.h"
#include "documents/uSaveAll.h"
#include "documents/uSearchEngine.h"
#include "documents/uSynEditControl.h"
#include "projects/uSetProjectFile.h"
#include "shell/frmFindResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// "Привет" in Windows-1251 and in UTF-8.
const QByteArray kHelloCp1251("\xCF\xF0\xE8\xE2\xE5\xF2");
const QByteArray kHelloUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");

// Answers questions from a queue, fills the program's own dialogs with a
// function, and keeps the information texts.
class TFindPrompts final : public IUserPrompts {
public:
    std::deque<TAskAnswer> answers;
    std::vector<unsigned> buttons;
    QStringList questions;
    QStringList infos;
    std::function<int(QDialog&)> dialog;

    TAskAnswer question(const QString&, const QString& text, unsigned b) override
    {
        questions << text;
        buttons.push_back(b);
        if (answers.empty())
            return TAskAnswer::Cancel;
        const TAskAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void information(const QString&, const QString& text) override { infos << text; }
    void error(const QString&, const QString& text) override { infos << text; }
    int execDialog(QDialog& d) override { return dialog ? dialog(d) : QDialog::Rejected; }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class FindInFilesFixture : public WorkbookFixture {
protected:
    TFindPrompts find;
    QString a, b, c, d;

    void SetUp() override
    {
        WorkbookFixture::SetUp();
        SetUserPrompts(&find);
        // Windows-1251 with CR LF, UTF-8 with LF, UTF-8 with a BOM and CR.
        a = makeQuest(QStringLiteral("a.qst"), ":start\r\npln " + kHelloCp1251 + ", gold\r\n; gold\r\nend\r\n");
        b = makeQuest(QStringLiteral("b.qst"), ":shop\npln " + kHelloUtf8 + " Gold&goldsmith gold\nend");
        c = makeQuest(QStringLiteral("c.qst"), "\xEF\xBB\xBF:x\rgold\r");
        d = makeQuest(QStringLiteral("d.qst"), ":open\r\npln saved text\r\nend\r\n");
        writeSetting("Main", "Language", "english.lng"); // the texts the tests read
        start();
        SearchSettings = TSearchSettings{};
        fSetProjectFile->LoadProject(QString()); // an empty project
        const QString project = docsDir.path() + QStringLiteral("/p.qsproj");
        QFile file(project);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Project]\r\nMainFile=%1\r\n[Files]\r\n0=%1\r\n1=%2\r\n2=%3\r\n3=%4\r\n")
                       .arg(a, b, c, d)
                       .toUtf8());
        file.close();
        fSetProjectFile->LoadProject(project);
    }

    void TearDown() override
    {
        SetUserPrompts(&prompts);
        if (window)
            for (const auto& doc : OpenDocuments())
                doc->SetModified(false);
        WorkbookFixture::TearDown();
    }

    TFindInFiles* commands() const { return window->findChild<TFindInFiles*>(); }
    TFindResultsPanel* panel() const { return commands()->Panel; }

    // d.qst open with unsaved text.
    TEditorForm* openDWithUnsavedGold()
    {
        window->OpenDocumentFile(d);
        idle();
        TEditorForm* form = currentEditor();
        form->SynEditor->selectAll();
        form->SynEditor->insertAtCaret(":open\r\npln gold and gold\r\nend\r\n");
        EXPECT_TRUE(form->Document->GetModified());
        return form;
    }

    // Runs the command with the dialog filled in, and waits for the run to end.
    void run(bool replace, const QString& text, const QString& replacement = {}, bool wholeWords = false)
    {
        find.dialog = [&](QDialog& dlg) {
            auto& f = static_cast<TFindInFilesDialog&>(dlg);
            f.cbSearchText->setEditText(text);
            if (f.cbReplaceText)
                f.cbReplaceText->setEditText(replacement);
            f.cbWholeWords->setChecked(wholeWords);
            return int(QDialog::Accepted);
        };
        QSignalSpy done(panel(), &TFindResultsPanel::finished);
        commands()->Execute(replace);
        ASSERT_TRUE(done.wait(10000));
        idle();
    }

    QTreeWidgetItem* fileRow(const QString& path) const
    {
        for (int i = 0; i < panel()->Tree->topLevelItemCount(); ++i)
            if (panel()->Tree->topLevelItem(i)->text(0).startsWith(path + QStringLiteral(" (")))
                return panel()->Tree->topLevelItem(i);
        return nullptr;
    }
};

TEST_F(FindInFilesFixture, ResultsAreGroupedByFileWithCountsAndTheUnsavedTextIsSearched)
{
    openDWithUnsavedGold();
    run(false, QStringLiteral("gold"));
    EXPECT_TRUE(panel()->isVisible());
    ASSERT_EQ(panel()->Tree->topLevelItemCount(), 4);
    EXPECT_EQ(panel()->Tree->topLevelItem(0)->text(0), a + QStringLiteral(" (2)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(1)->text(0), b + QStringLiteral(" (3)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(2)->text(0), c + QStringLiteral(" (1)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(3)->text(0), d + QStringLiteral(" (2)")); // the unsaved text
    EXPECT_EQ(panel()->TotalMatches(), 8);
    EXPECT_EQ(panel()->Summary->text(), QStringLiteral("8 matches in 4 files"));
    // A row: the line number and the line, the Windows-1251 text decoded.
    QTreeWidgetItem* row = panel()->Tree->topLevelItem(0)->child(0);
    EXPECT_EQ(row->text(0), QStringLiteral("     2: pln Привет, gold"));
}

TEST_F(FindInFilesFixture, WholeWordsFollowTheDialog)
{
    run(false, QStringLiteral("gold"), {}, true);
    EXPECT_EQ(panel()->TotalMatches(), 5); // goldsmith is left out; d.qst has none on disk
    EXPECT_TRUE(SearchSettings.wholeWords);
    EXPECT_EQ(SearchSettings.text, "gold");
}

TEST_F(FindInFilesFixture, EnterOnAResultOpensTheFileAtTheMatch)
{
    run(false, QStringLiteral("gold"));
    QTreeWidgetItem* fileItem = fileRow(b);
    ASSERT_NE(fileItem, nullptr);
    QTreeWidgetItem* third = fileItem->child(2);
    panel()->Tree->setCurrentItem(third);
    panel()->Tree->setFocus();
    QTest::keyClick(panel()->Tree, Qt::Key_Return);
    idle();
    TEditorForm* form = currentEditor();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Document->GetFileName(), b);
    const auto [from, to] = form->SynEditor->selectionBytes();
    const std::string_view textView = form->SynEditor->textView();
    EXPECT_EQ(textView.substr(from, to - from), "gold");
    EXPECT_EQ(from, textView.rfind("gold"));
}

TEST_F(FindInFilesFixture, ReplacePreviewLeavesUncheckedMatchesAndUndoesPerDocument)
{
    TEditorForm* open = openDWithUnsavedGold();
    const QByteArray cBefore = readFile(c);
    run(true, QStringLiteral("gold"), QStringLiteral("серебро"));
    EXPECT_TRUE(panel()->ReplaceButton->isVisible());
    EXPECT_TRUE(panel()->ReplaceButton->isEnabled());
    // The preview: the line with the match, and the replacement.
    QTreeWidgetItem* aRow = fileRow(a)->child(0);
    EXPECT_EQ(aRow->data(0, Qt::UserRole + 7).toString(), QStringLiteral("серебро"));
    EXPECT_EQ(aRow->checkState(0), Qt::Checked);
    // Left out: the comment in a.qst, "goldsmith" in b.qst, the whole of c.qst
    // and the second match of the open document.
    fileRow(a)->child(1)->setCheckState(0, Qt::Unchecked);
    fileRow(b)->child(1)->setCheckState(0, Qt::Unchecked);
    fileRow(c)->setCheckState(0, Qt::Unchecked);
    fileRow(d)->child(1)->setCheckState(0, Qt::Unchecked);
    const QString summary = panel()->ApplyReplacements();
    EXPECT_EQ(summary, QStringLiteral("Replaced 4 matches in 3 files."));
    ASSERT_EQ(find.infos.size(), 1);
    // Closed files: their own code page and line breaks, nothing else changed.
    EXPECT_EQ(readFile(a), ":start\r\npln " + kHelloCp1251 + ", \xF1\xE5\xF0\xE5\xE1\xF0\xEE\r\n; gold\r\nend\r\n");
    EXPECT_EQ(readFile(b), ":shop\npln " + kHelloUtf8 + " " + QStringLiteral("серебро").toUtf8() + "&goldsmith "
                               + QStringLiteral("серебро").toUtf8() + "\nend");
    EXPECT_EQ(readFile(c), cBefore);
    // The open document: changed in its text, not on disk, and undone in one step.
    EXPECT_EQ(readFile(d), ":open\r\npln saved text\r\nend\r\n");
    EXPECT_EQ(open->SynEditor->wholeText(), ":open\r\npln серебро and gold\r\nend\r\n");
    open->SynEditor->undo();
    EXPECT_EQ(open->SynEditor->wholeText(), ":open\r\npln gold and gold\r\nend\r\n");
    open->SynEditor->undo();
    EXPECT_EQ(open->SynEditor->wholeText(), ":open\r\npln saved text\r\nend\r\n");
}

TEST_F(FindInFilesFixture, AFileChangedAfterTheSearchIsReportedAndLeftAlone)
{
    run(true, QStringLiteral("gold"), QStringLiteral("x"));
    const QByteArray edited(":shop\nnothing here\nend");
    makeQuest(QStringLiteral("b.qst"), edited);
    const QString summary = panel()->ApplyReplacements();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Replaced 3 matches in 2 files.")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Not replaced:"))) << summary.toStdString();
    EXPECT_EQ(readFile(b), edited);
}

TEST_F(FindInFilesFixture, StopEndsALargeRunAndKeepsWhatWasFound)
{
    // Twenty files of a megabyte, every line a match.
    std::vector<TRunSource> sources;
    QByteArray big;
    while (big.size() < (1 << 20))
        big += "pln gold gold gold gold gold gold gold\r\n";
    for (int i = 0; i < 20; ++i) {
        TRunSource s;
        s.source.path = makeQuest(QStringLiteral("big%1.qst").arg(i), big).toStdString();
        sources.push_back(s);
    }
    TFindInFilesRequest request;
    request.searchText = "gold";
    QSignalSpy done(panel(), &TFindResultsPanel::finished);
    panel()->Start(request, sources);
    EXPECT_TRUE(panel()->IsRunning());
    EXPECT_TRUE(panel()->StopButton->isEnabled());
    QTest::mouseClick(panel()->StopButton, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(panel()->IsRunning());
    EXPECT_FALSE(panel()->StopButton->isEnabled());
    EXPECT_TRUE(panel()->Summary->text().startsWith(QStringLiteral("Stopped:")));
    EXPECT_LT(panel()->TotalMatches(), 20 * 7 * (big.size() / 40));
}

TEST_F(FindInFilesFixture, ABadRegularExpressionIsReported)
{
    find.dialog = [](QDialog& dlg) {
        auto& f = static_cast<TFindInFilesDialog&>(dlg);
        f.cbSearchText->setEditText(QStringLiteral("(gold"));
        f.cbRegularExpression->setChecked(true);
        return int(QDialog::Accepted);
    };
    QSignalSpy done(panel(), &TFindResultsPanel::finished);
    commands()->Execute(false);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(panel()->Tree->topLevelItemCount(), 0);
    EXPECT_TRUE(panel()->Summary->text().startsWith(QStringLiteral("The regular expression cannot be used")));
}

// ---- highlight of every match --------------------------------------------

TEST_F(FindInFilesFixture, FindHighlightsEveryMatchWithCountAndEscapeClears)
{
    window->OpenDocumentFile(b);
    focusCurrent();
    TEditorForm* form = currentEditor();
    auto* status = window->findChild<QLabel*>(QStringLiteral("MatchStatus"));
    ASSERT_NE(status, nullptr);
    SearchSettings.text = "gold";
    form->Document->DoFindNext();
    const TMatchHighlight& marks = TMatchHighlight::For(*form->SynEditor);
    EXPECT_EQ(marks.Count(), 3);
    EXPECT_EQ(status->text(), QStringLiteral("Match 1 of 3"));
    for (const auto& [from, to] : marks.Matches()) {
        EXPECT_EQ(form->SynEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                                 TMatchHighlight::kIndicator, static_cast<long>(from)),
                  1);
        EXPECT_EQ(form->SynEditor->textView().substr(from, to - from) == "gold"
                      || form->SynEditor->textView().substr(from, to - from) == "Gold",
                  true);
    }
    form->Document->DoFindNext();
    EXPECT_EQ(status->text(), QStringLiteral("Match 2 of 3"));
    // The caret away from any match: only the count.
    form->SynEditor->setCaretPos({1, 1});
    EXPECT_EQ(status->text(), QStringLiteral("3 matches"));
    QTest::keyClick(form->SynEditor, Qt::Key_Escape);
    EXPECT_FALSE(marks.IsActive());
    EXPECT_EQ(marks.Count(), 0);
    EXPECT_EQ(status->text(), QString());
    EXPECT_EQ(form->SynEditor->SendScintilla(QsciScintillaBase::SCI_INDICATOREND, TMatchHighlight::kIndicator, 0L),
              0);
}

TEST_F(FindInFilesFixture, HighlightFollowsEdits)
{
    window->OpenDocumentFile(b);
    focusCurrent();
    TEditorForm* form = currentEditor();
    SearchSettings.text = "gold";
    form->Document->DoFindNext();
    TMatchHighlight& marks = TMatchHighlight::For(*form->SynEditor);
    ASSERT_EQ(marks.Count(), 3);
    form->SynEditor->setCaretPos({1, 1});
    form->SynEditor->insertAtCaret("gold ");
    QTRY_COMPARE(marks.Count(), 4);
}

// ---- Save All and the save question for several documents ----------------

class SaveQuestionFixture : public FindInFilesFixture {
protected:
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
    find.answers = {TAskAnswer::No, TAskAnswer::YesToAll};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(find.questions.size(), 2);
    EXPECT_NE(find.buttons[0] & askYesToAll, 0u);
    EXPECT_NE(find.buttons[0] & askNoToAll, 0u);
    EXPECT_EQ(tabCount(), 0);
    EXPECT_FALSE(readFile(d).startsWith(";x")); // answered No (asked last-opened first)
    EXPECT_TRUE(readFile(b).startsWith(";x"));
    EXPECT_TRUE(readFile(a).startsWith(";x"));
}

TEST_F(SaveQuestionFixture, NoToAllClosesWithoutSaving)
{
    openModified();
    const QByteArray before = readFile(a);
    find.answers = {TAskAnswer::NoToAll};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(find.questions.size(), 1);
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(readFile(a), before);
}

TEST_F(SaveQuestionFixture, CancelKeepsThatDocumentAndGoesOn)
{
    openModified();
    const QByteArray dBefore = readFile(d);
    find.answers = {TAskAnswer::No, TAskAnswer::Cancel, TAskAnswer::Yes};
    window->actFileCloseAllExecute();
    idle();
    EXPECT_EQ(find.questions.size(), 3);
    ASSERT_EQ(tabCount(), 1); // b.qst, answered Cancel
    EXPECT_EQ(currentEditor()->Document->GetFileName(), b);
    EXPECT_TRUE(currentEditor()->Document->GetModified());
    EXPECT_EQ(readFile(d), dBefore);
    EXPECT_TRUE(readFile(a).startsWith(";x"));
}

TEST_F(SaveQuestionFixture, ExitAskedOnceForAllAndCancelAbortsIt)
{
    openModified();
    find.answers = {TAskAnswer::No, TAskAnswer::Cancel};
    EXPECT_FALSE(DocumentFactory->AskSaveAll());
    for (const auto& doc : OpenDocuments())
        EXPECT_TRUE(doc->GetModified()); // nothing marked after Cancel
    find.answers = {TAskAnswer::NoToAll};
    EXPECT_TRUE(DocumentFactory->AskSaveAll());
    for (const auto& doc : OpenDocuments())
        EXPECT_FALSE(doc->GetModified());
}

TEST_F(SaveQuestionFixture, SaveAllTakesItsCaptionFromTheLanguage)
{
    EXPECT_EQ(CommandsDataModule->actSaveAll->text(), QStringLiteral("Sa&ve All"));
    EXPECT_EQ(CommandsDataModule->actSaveAll->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

TEST_F(SaveQuestionFixture, OneModifiedDocumentIsAskedWithoutTheToAllAnswers)
{
    window->OpenDocumentFile(a);
    idle();
    currentEditor()->SynEditor->insertAtCaret(";x\r\n");
    find.answers = {TAskAnswer::No};
    window->actFileCloseAllExecute();
    idle();
    ASSERT_EQ(find.buttons.size(), 1u);
    EXPECT_EQ(find.buttons[0], static_cast<unsigned>(askYesNoCancel));
    EXPECT_EQ(tabCount(), 0);
}

TEST_F(SaveQuestionFixture, SaveAllSavesEveryModifiedDocument)
{
    openModified();
    UpdateActionsNow();
    ASSERT_TRUE(CommandsDataModule->actSaveAll->isEnabled());
    CommandsDataModule->actSaveAll->trigger();
    UpdateActionsNow();
    for (const QString& path : {a, b, d})
        EXPECT_TRUE(readFile(path).startsWith(";x")) << path.toStdString();
    EXPECT_FALSE(CommandsDataModule->actSaveAll->isEnabled());
    EXPECT_TRUE(find.questions.isEmpty());
}

} // namespace
