// Find and Replace in Files in the running workbook: a project of files in
// both code pages and three line-break styles, an open document with unsaved
// text, the results panel, the replace preview and Stop.
#include "ShellTestSupport.h"

#include "core/uCodePage.h"
#include "documents/uMatchHighlight.h"
#include "documents/uSaveAll.h"
#include "documents/uSearchEngine.h"
#include "documents/uSynEditControl.h"
#include "projects/uSetProjectFile.h"
#include "shell/dlgFindInFiles.h"
#include "shell/frmFindResults.h"
#include "shell/uFindInFilesCommands.h"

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

    // Replaces the checked changes and waits for the closed files to be written.
    QString replaceChecked()
    {
        QSignalSpy done(panel(), &TFindResultsPanel::replaced);
        panel()->ApplyReplacements();
        if (done.isEmpty())
            EXPECT_TRUE(done.wait(10000));
        return done.isEmpty() ? QString() : done.constFirst().constFirst().toString();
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

// One of a thing is said in the singular, in the summary and after a replace.
TEST_F(FindInFilesFixture, SummariesSayOneMatchInOneFile)
{
    run(false, QStringLiteral("goldsmith"));
    EXPECT_EQ(panel()->Summary->text(), QStringLiteral("1 match in 1 file"));
    run(false, QStringLiteral("nowhere"));
    EXPECT_EQ(panel()->Summary->text(), QStringLiteral("0 matches in 0 files"));
}

// The project names b.qst and d.qst through a linked folder (b.qst also by its
// own name) while both are open under their own names: each is searched once,
// as the open document, and replaced once, in the document.
TEST_F(FindInFilesFixture, AFileReachedThroughALinkedFolderIsSearchedAndReplacedOnce)
{
    const QString linked = docsDir.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(docsDir.path(), linked));
    const QString project = docsDir.path() + QStringLiteral("/linked.qsproj");
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Project]\r\nMainFile=%1\r\n[Files]\r\n0=%1\r\n1=%2\r\n2=%3\r\n")
                   .arg(linked + QStringLiteral("/b.qst"), b, linked + QStringLiteral("/d.qst"))
                   .toUtf8());
    file.close();
    fSetProjectFile->LoadProject(project);
    window->OpenDocumentFile(b);
    idle();
    TEditorForm* openB = currentEditor();
    TEditorForm* openD = openDWithUnsavedGold();
    const QByteArray bBefore = readFile(b);

    run(true, QStringLiteral("gold"), QStringLiteral("x"));
    ASSERT_EQ(panel()->Tree->topLevelItemCount(), 2);
    EXPECT_EQ(panel()->Tree->topLevelItem(0)->text(0), b + QStringLiteral(" (3)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(1)->text(0), d + QStringLiteral(" (2)"));
    EXPECT_EQ(replaceChecked(), QStringLiteral("Replaced 5 matches in 2 files."));
    EXPECT_EQ(readFile(b), bBefore) << "the open document takes the change, not its file";
    EXPECT_EQ(openB->SynEditor->wholeText(), (":shop\npln " + kHelloUtf8 + " x&xsmith x\nend").toStdString());
    EXPECT_EQ(openD->SynEditor->wholeText(), ":open\r\npln x and x\r\nend\r\n");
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
    const QString summary = replaceChecked();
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
    const QString summary = replaceChecked();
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

// Closed files are written by the worker while the summary counts them; Stop
// leaves the files not yet written alone and names them.
TEST_F(FindInFilesFixture, StopEndsReplacingInClosedFilesAndNamesTheFilesLeftAlone)
{
    // Forty files of two megabytes, one match each: writing them takes a while.
    std::vector<TRunSource> sources;
    QStringList paths;
    QByteArray big("pln gold\r\n");
    while (big.size() < (2 << 20))
        big += "pln nothing to find on this line at all\r\n";
    for (int i = 0; i < 40; ++i) {
        TRunSource s;
        paths << makeQuest(QStringLiteral("big%1.qst").arg(i), big);
        s.source.path = paths.back().toStdString();
        s.source.title = s.source.path;
        sources.push_back(s);
    }
    TFindInFilesRequest request;
    request.searchText = "gold";
    request.replaceText = "silver";
    request.replace = true;
    QSignalSpy found(panel(), &TFindResultsPanel::finished);
    panel()->Start(request, sources);
    ASSERT_TRUE(found.wait(60000));
    ASSERT_EQ(panel()->Tree->topLevelItemCount(), 40);

    QSignalSpy done(panel(), &TFindResultsPanel::replaced);
    panel()->ApplyReplacements();
    EXPECT_TRUE(panel()->IsReplacing());
    EXPECT_TRUE(panel()->StopButton->isEnabled());
    EXPECT_EQ(panel()->Summary->text(), QStringLiteral("Replacing... 0 of 40 files"));
    EXPECT_EQ(panel()->Tree->topLevelItemCount(), 0) << "the results describe the text before the changes";
    QTest::mouseClick(panel()->StopButton, Qt::LeftButton);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(panel()->IsReplacing());
    EXPECT_FALSE(panel()->StopButton->isEnabled());
    const QString summary = done.constFirst().constFirst().toString();
    int written = 0;
    for (const QString& path : paths) {
        const QByteArray bytes = readFile(path);
        if (bytes == big)
            EXPECT_TRUE(summary.contains(QStringLiteral("\"%1\": stopped before it was replaced").arg(path)))
                << path.toStdString();
        else
            ++written;
    }
    EXPECT_LT(written, 40);
    const QString replaced = written == 1 ? QStringLiteral("Replaced 1 match in 1 file.")
                                          : QStringLiteral("Replaced %1 matches in %1 files.").arg(written);
    EXPECT_TRUE(summary.startsWith(replaced))
        << summary.toStdString();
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

} // namespace

namespace {

// An open document larger than many stretches, with mixed line breaks and the
// editor's gap in the middle of a line: the panel reads it where the editor
// holds it, and finds what a search of its whole text finds, line numbers and
// offsets included.
TEST_F(FindInFilesFixture, ALargeOpenDocumentIsSearchedWhereTheEditorHoldsIt)
{
    fSetProjectFile->LoadProject(QString());
    window->OpenDocumentFile(d);
    idle();
    TEditorForm* form = currentEditor();
    std::string text;
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 60000; ++i) {
        text += ":loc" + std::to_string(i) + breaks[i % 3];
        text += (i % 7 == 0 ? "pln gold gold here" : "pln nothing to see") + std::string(breaks[(i + 1) % 3]);
    }
    form->SynEditor->selectAll();
    form->SynEditor->insertAtCaret(text);
    // A key typed in the middle leaves the buffer's gap there.
    form->SynEditor->setCaretPos({5, 40001});
    form->SynEditor->insertAtCaret("gold ");
    const std::string whole = form->SynEditor->wholeText();
    ASSERT_GT(whole.size(), 1'500'000u); // many stretches

    TFindInFilesRequest request;
    request.searchText = "gold";
    TFindInFilesSearch reference;
    ASSERT_TRUE(reference.Prepare(request));
    TFileHits expected;
    ASSERT_TRUE(reference.SearchText(whole, expected));

    run(false, QStringLiteral("gold"));
    ASSERT_EQ(panel()->Files().size(), 1u);
    const TFileHits& found = panel()->Files()[0];
    EXPECT_TRUE(found.isDocument);
    ASSERT_EQ(found.lines.size(), expected.lines.size());
    for (size_t i = 0; i < expected.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found.lines[i].line, expected.lines[i].line);
        EXPECT_EQ(found.lines[i].offset, expected.lines[i].offset);
        EXPECT_EQ(found.lines[i].text, expected.lines[i].text);
        EXPECT_EQ(found.lines[i].matches.size(), expected.lines[i].matches.size());
        if (HasFailure())
            break;
    }
    EXPECT_EQ(form->SynEditor->wholeText(), whole) << "searching changed nothing";
}

// Stop while an open document is searched a stretch at a time: what it gave
// so far stays.
TEST_F(FindInFilesFixture, StopDuringAnOpenDocumentKeepsWhatItGaveSoFar)
{
    fSetProjectFile->LoadProject(QString());
    window->OpenDocumentFile(d);
    idle();
    TEditorForm* form = currentEditor();
    std::string big;
    while (big.size() < (2u << 20))
        big += "pln gold gold gold gold gold gold gold\r\n";
    form->SynEditor->selectAll();
    form->SynEditor->insertAtCaret(big);
    TFindInFilesRequest request;
    request.searchText = "gold";
    QSignalSpy done(panel(), &TFindResultsPanel::finished);
    panel()->Start(request, GatherRunSources());
    QApplication::processEvents(); // one slice of the document
    ASSERT_TRUE(panel()->IsRunning());
    QTest::mouseClick(panel()->StopButton, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(panel()->Summary->text().startsWith(QStringLiteral("Stopped:")));
    EXPECT_GT(panel()->TotalMatches(), 0);
    EXPECT_LT(panel()->TotalMatches(), static_cast<int>(7 * (big.size() / 40)));
}

// Without a project, the files a quest includes are part of it: searched after
// the quest itself, before other open documents.
TEST_F(FindInFilesFixture, TheFilesAQuestIncludesAreSearchedWithoutAProject)
{
    fSetProjectFile->LoadProject(QString());
    const QString included = makeQuest(QStringLiteral("part.qst"), ":part\r\npln gold\r\nend\r\n");
    const QString main = makeQuest(QStringLiteral("main.qst"), ":start\r\n%include part.qst\r\npln gold\r\nend\r\n");
    window->OpenDocumentFile(b);
    window->OpenDocumentFile(main);
    idle();
    focusCurrent();
    run(false, QStringLiteral("gold"));
    ASSERT_EQ(panel()->Tree->topLevelItemCount(), 3);
    EXPECT_EQ(panel()->Tree->topLevelItem(0)->text(0), main + QStringLiteral(" (1)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(1)->text(0), included + QStringLiteral(" (1)"));
    EXPECT_EQ(panel()->Tree->topLevelItem(2)->text(0), b + QStringLiteral(" (3)"));
}

} // namespace
