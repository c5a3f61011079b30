// The Project menu in the main window: New, Open and Config project.
#include "../shell/DialogTestSupport.h"

#include "documents/uSynEditControl.h"
#include "documents/uSaveAll.h"
#include "projects/uSetProjectFile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace {

// Creates or truncates the file and writes the bytes. ASSERT_TRUE in a void helper returns only
// from the helper, so the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ProjectCommands : public WorkbookFixture {
protected:
    // Returns the tab captions in order. A modified document's caption ends in "*", as
    // CancelInALaterSaveQuestionClosesNothing shows.
    QStringList tabs() const
    {
        QStringList names;
        for (int i = 0; i < tabCount(); ++i)
            names << tabText(i);
        return names;
    }

    // Project files go into docsDir, the same folder where makeQuest writes quests, so their
    // entries can be stored relative to it.
    QString projectPath(const QString& name) const { return docsDir.path() + QLatin1Char('/') + name; }

    // Opens the file through the window as a user would and focuses the new tab, so later edits
    // act on it.
    void openDocument(const QString& path)
    {
        window->OpenDocumentFile(path);
        focusCurrent();
    }
};

TEST_F(ProjectCommands, OpeningAProjectClosesAllDocumentsAndOpensItsExistingFilesInOrder)
{
    start();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString b = makeQuest(QStringLiteral("b.qst"));
    const QString c = makeQuest(QStringLiteral("c.qst"));
    const QString other = makeQuest(QStringLiteral("other.qst"));
    const QString missing = docsDir.path() + QStringLiteral("/missing.qst");
    openDocument(other);
    openDocument(b); // a project file that is open already opens again in its place
    // The edit makes b modified, so opening the project must ask exactly one save question.
    currentEditor()->SynEditor->insertAtCaret("changed\r\n");
    const QString project = projectPath(QStringLiteral("game.qsproj"));
    // Entries 0 to 3 in order are c, the missing file, b and a, and b is the main file.
    writeFile(project, ("[Project]\r\nMainFile=" + b + "\r\n[Files]\r\n0=" + c + "\r\n1=" + missing + "\r\n2=" + b +
                        "\r\n3=" + a + "\r\n")
                           .toUtf8());

    prompts.openPaths.push_back(project);
    prompts.answers = {TAskAnswer::No}; // do not save b.qst's changes
    window->actOpenProject->trigger();
    idle();

    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(prompts.questions.size(), 1) << "the modified document asked its save question";
    // The tabs follow the project list without the missing file. other.qst is not listed, so it is
    // closed.
    EXPECT_EQ(tabs(), (QStringList{"c.qst", "b.qst", "a.qst"}));
    EXPECT_EQ(DocumentFactory->GetCount(), 3);
    EXPECT_EQ(fSetProjectFile->Files(), (QStringList{c, missing, b, a})) << "a missing file stays listed";
    EXPECT_EQ(fSetProjectFile->MainFile(), b);
    // The closed document is back in the recent files and in the drop-down.
    EXPECT_EQ(recent(0), other.toStdString());
    ASSERT_FALSE(window->PM->actions().isEmpty());
    EXPECT_EQ(window->PM->actions()[0]->text(), QStringLiteral("other.qst"));
}

TEST_F(ProjectCommands, OpeningANameThatDoesNotExistChangesNothing)
{
    start();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString project = projectPath(QStringLiteral("game.qsproj"));
    // This project has only a [Files] section, so it has no main file.
    writeFile(project, ("[Files]\r\n0=" + a + "\r\n").toUtf8());
    prompts.openPaths.push_back(project);
    window->actOpenProject->trigger();
    idle();
    const QString other = makeQuest(QStringLiteral("other.qst"));
    openDocument(other);

    // nothing.qsproj was never written. Opening it must leave the current project, list and tabs
    // as they were.
    prompts.openPaths.push_back(projectPath(QStringLiteral("nothing.qsproj")));
    window->actOpenProject->trigger();
    idle();
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(tabs(), (QStringList{"a.qst", "other.qst"}));
    EXPECT_EQ(fSetProjectFile->Files(), QStringList{a});

    // Cancelling the dialog changes nothing either.
    window->actOpenProject->trigger();
    idle();
    EXPECT_EQ(tabs(), (QStringList{"a.qst", "other.qst"}));
}

TEST_F(ProjectCommands, ProjectDialogsOfferProjectFilesAndStartAtTheCurrentProject)
{
    start();
    window->actNewProject->trigger(); // cancelled
    // The save dialog was still shown once, with the project filter.
    EXPECT_EQ(prompts.saveFilters.size(), 1);
    // The filter is two language texts joined by "|" and converted with QtFileFilter.
    EXPECT_EQ(prompts.saveFilters[0],
              QtFileFilter(QString::fromStdString(LangText(127) + "|" + LangText(111))));
    EXPECT_TRUE(window->dlgSaveProject.FileName.isEmpty());
    EXPECT_TRUE(ProjectFileName.isEmpty());

    // Setting the current project name by hand is enough for the open dialog to start in its
    // folder with its name.
    ProjectFileName = projectPath(QStringLiteral("game.qsproj"));
    window->actOpenProject->trigger(); // cancelled
    EXPECT_EQ(window->dlgOpenProject.InitialDir, docsDir.path());
    EXPECT_EQ(window->dlgOpenProject.FileName, QStringLiteral("game.qsproj"));
    EXPECT_EQ(window->dlgOpenProject.DefaultExt, QStringLiteral("qsproj"));
}

TEST_F(ProjectCommands, NewProjectClosesTheDocumentsAndLeavesAnEmptyFile)
{
    start();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    openDocument(a);
    // Fills the project list and main file in memory directly, so the test can see New Project
    // clear both.
    fSetProjectFile->LB->addItem(a);
    fSetProjectFile->ProjectMainFile->setText(a);

    const QString project = projectPath(QStringLiteral("new.qsproj"));
    prompts.savePaths.push_back(project);
    window->actNewProject->trigger();
    idle();
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(tabCount(), 0);
    // The new project file exists and is zero bytes long.
    EXPECT_EQ(FileBytes(project), "");
    EXPECT_TRUE(fSetProjectFile->Files().isEmpty());
    EXPECT_TRUE(fSetProjectFile->MainFile().isEmpty());
    EXPECT_TRUE(prompts.questions.isEmpty()) << "a new name needs no question";
}

TEST_F(ProjectCommands, NewProjectAsksBeforeReplacingAFile)
{
    start();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    openDocument(a);
    const QString project = projectPath(QStringLiteral("old.qsproj"));
    // A file already at the chosen name makes New Project ask before replacing it.
    writeFile(project, "[Files]\r\n0=/q/kept.qst\r\n");

    prompts.savePaths.push_back(project);
    // No keeps the old bytes, makes no project current and closes no tab.
    prompts.answers = {TAskAnswer::No};
    window->actNewProject->trigger();
    idle();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(project)) << prompts.questions[0].toStdString();
    EXPECT_EQ(FileBytes(project), "[Files]\r\n0=/q/kept.qst\r\n");
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_EQ(tabCount(), 1);

    prompts.savePaths.push_back(project);
    // Yes empties the file, makes it the current project and closes the open document.
    prompts.answers = {TAskAnswer::Yes};
    window->actNewProject->trigger();
    idle();
    EXPECT_EQ(FileBytes(project), "");
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(tabCount(), 0);
}

TEST_F(ProjectCommands, NewProjectThatCannotBeCreatedIsReported)
{
    start();
    fSetProjectFile->LB->addItem(QStringLiteral("/q/a.qst"));
    // The folder does not exist, so the file cannot be made.
    const QString project = projectPath(QStringLiteral("no/such/folder/new.qsproj"));
    prompts.savePaths.push_back(project);
    window->actNewProject->trigger();
    idle();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(ProjectFileName.isEmpty()) << "a project that was not made does not become the current one";
    EXPECT_EQ(fSetProjectFile->Files(), QStringList{"/q/a.qst"}) << "the project in memory stays";
}

// Cancel in a document's save question cancels New Project and Open Project:
// no file is made and the current project stays.
TEST_F(ProjectCommands, CancelInTheSaveQuestionCancelsTheProjectCommand)
{
    start();
    const QString current = projectPath(QStringLiteral("current.qsproj"));
    const QString other = projectPath(QStringLiteral("other.qsproj"));
    writeFile(current, "[Files]\r\n0=/q/kept.qst\r\n");
    writeFile(other, "[Files]\r\n0=/q/other.qst\r\n");
    prompts.openPaths.push_back(current);
    window->actOpenProject->trigger();
    idle();
    ASSERT_EQ(ProjectFileName, current);
    openDocument(makeQuest(QStringLiteral("a.qst")));
    // a.qst is now modified, so both project commands ask its save question.
    currentEditor()->SynEditor->insertAtCaret("changed\r\n");
    idle();

    const QString fresh = projectPath(QStringLiteral("new.qsproj"));
    prompts.savePaths.push_back(fresh);
    // Cancel answers that save question.
    prompts.answers = {TAskAnswer::Cancel};
    window->actNewProject->trigger();
    idle();
    EXPECT_EQ(prompts.questions.size(), 1);
    // Cancel comes before any file is made.
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(ProjectFileName, current);
    EXPECT_EQ(fSetProjectFile->Files(), QStringList{"/q/kept.qst"});
    EXPECT_EQ(tabCount(), 1);

    prompts.openPaths.push_back(other);
    prompts.answers = {TAskAnswer::Cancel};
    window->actOpenProject->trigger();
    idle();
    EXPECT_EQ(ProjectFileName, current);
    EXPECT_EQ(fSetProjectFile->Files(), QStringList{"/q/kept.qst"});
    EXPECT_EQ(tabCount(), 1);
    // The document still holds its unsaved edit.
    EXPECT_TRUE(ActiveDocument && ActiveDocument->GetModified());
}

// Cancel in any save question ends the whole command: no tab is closed, not the
// unmodified ones nor those already answered No, and no file name is asked.
TEST_F(ProjectCommands, CancelInALaterSaveQuestionClosesNothing)
{
    start();
    openDocument(makeQuest(QStringLiteral("a.qst")));
    currentEditor()->SynEditor->insertAtCaret("changed a\r\n");
    openDocument(makeQuest(QStringLiteral("b.qst")));
    openDocument(makeQuest(QStringLiteral("c.qst")));
    currentEditor()->SynEditor->insertAtCaret("changed c\r\n");
    idle();
    const QString fresh = projectPath(QStringLiteral("new.qsproj"));
    const QString other = projectPath(QStringLiteral("other.qsproj"));
    writeFile(other, "[Files]\r\n0=/q/other.qst\r\n");

    struct Command {
        QAction* action;
        bool asksTheNameFirst;
    };
    // Both commands get the same script: fresh for the save dialog, other for the open dialog, and
    // the answers No then Cancel for the two modified documents. b.qst is unmodified and is never
    // asked.
    for (const Command& command : {Command{window->actNewProject, false}, Command{window->actOpenProject, true}}) {
        SCOPED_TRACE(command.action->objectName().toStdString());
        prompts.questions.clear();
        prompts.saveFilters.clear();
        prompts.savePaths = {fresh};
        prompts.openPaths = {other};
        prompts.answers = {TAskAnswer::No, TAskAnswer::Cancel}; // c.qst is asked first
        command.action->trigger();
        idle();
        EXPECT_EQ(prompts.questions.size(), 2);
        // All three tabs stay, and the two modified ones are still marked.
        EXPECT_EQ(tabs(), (QStringList{"a.qst*", "b.qst", "c.qst*"}));
        int modified = 0;
        for (const auto& doc : OpenDocuments())
            modified += doc->GetModified() ? 1 : 0;
        EXPECT_EQ(modified, 2) << "the document answered No keeps its changes";
        EXPECT_FALSE(QFile::exists(fresh));
        // Neither command makes a project current.
        EXPECT_TRUE(ProjectFileName.isEmpty());
        // Open Project asks for its file before the save questions, so only New Project is
        // expected to show no save dialog.
        if (!command.asksTheNameFirst)
            EXPECT_TRUE(prompts.saveFilters.isEmpty()) << "the file name is asked after the save questions";
    }

    // Answered through, New Project closes everything; the declined changes are dropped.
    prompts.questions.clear();
    prompts.savePaths = {fresh};
    // There are two No answers, one per modified document, so both changes are dropped.
    prompts.answers = {TAskAnswer::No, TAskAnswer::No};
    window->actNewProject->trigger();
    idle();
    EXPECT_EQ(prompts.questions.size(), 2) << "each document asked once";
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(ProjectFileName, fresh);
    // a.qst on disk lacks the "changed a" line, so the declined change was not saved.
    EXPECT_EQ(FileBytes(docsDir.path() + QStringLiteral("/a.qst")), ":start\r\npln Hello\r\nend\r\n");
}

TEST_F(ProjectCommands, ConfigIsAvailableWithAProjectEvenWithoutAnOpenQuest)
{
    start();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    openDocument(a);
    // A quest is open but there is no project, so Config is off.
    EXPECT_FALSE(window->actConfigProject->isEnabled()) << "no project yet";

    prompts.savePaths.push_back(projectPath(QStringLiteral("game.qsproj")));
    window->actNewProject->trigger();
    idle();
    // Right after New Project no document is open, yet Config is on.
    EXPECT_TRUE(window->actConfigProject->isEnabled()) << "no document open";

    // An untitled active document does not turn Config off either.
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_TRUE(window->actConfigProject->isEnabled()) << "the active document has no name";
}

// New Project from a quest that includes files offers them, checked, the quest
// first and marked as the main file; the checked ones make the project and
// open again. Cancel in the offer changes nothing.
TEST_F(ProjectCommands, NewProjectFromAQuestWithIncludesOffersItsFiles)
{
    start();
    const QString room = makeQuest(QStringLiteral("room.qst"), ":room\r\npln A room\r\n");
    const QString items = makeQuest(QStringLiteral("items.qst"), ":chest\r\npln A chest\r\n");
    const QString game = makeQuest(QStringLiteral("game.qst"),
                                   "%include room.qst\r\n%include items.qst\r\n:start\r\ngoto room\r\n");
    openDocument(game);
    const QString project = projectPath(QStringLiteral("game.qsproj"));

    prompts.savePaths.push_back(project);
    // The offer is recognised by its object name. Rejecting it acts as Cancel.
    prompts.onDialog = [](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("QuestFilesOffer"));
        return int(QDialog::Rejected);
    };
    window->actNewProject->trigger();
    idle();
    EXPECT_EQ(tabs(), QStringList{"game.qst"}) << "Cancel in the offer closes nothing";
    EXPECT_TRUE(ProjectFileName.isEmpty());
    // The expected "<missing>" shows that no project file was written.
    EXPECT_EQ(FileBytes(project), "<missing>");

    QStringList offered;
    std::vector<bool> checked, bold;
    prompts.savePaths.push_back(project);
    prompts.onDialog = [&](QDialog& d) {
        // The list is found by object name and holds one item per offered file.
        auto* list = d.findChild<QListWidget*>(QStringLiteral("QuestFiles"));
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        for (int i = 0; i < list->count(); ++i) {
            offered << list->item(i)->text();
            checked.push_back(list->item(i)->checkState() == Qt::Checked);
            // An item counts as marked only when its font is bold and it has an icon.
            bold.push_back(list->item(i)->font().bold() && !list->item(i)->icon().isNull());
        }
        // Row 2 is items.qst, so it is left out of the project.
        list->item(2)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    };
    window->actNewProject->trigger();
    idle();
    // The quest comes first, then its includes in the order of its %include lines.
    EXPECT_EQ(offered, (QStringList{game, room, items}));
    EXPECT_EQ(checked, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(bold, (std::vector<bool>{true, false, false})) << "the quest is marked as the main file";
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(fSetProjectFile->Files(), (QStringList{game, room}));
    EXPECT_EQ(fSetProjectFile->MainFile(), game);
    // Every file lies in docsDir next to the project, so each entry and the main file are written
    // relative to it.
    EXPECT_EQ(FileBytes(project), "[Project]\r\nMainFile=game.qst\r\n[Files]\r\n0=game.qst\r\n1=room.qst\r\n");
    // Only the checked files are opened again, in list order.
    EXPECT_EQ(tabs(), (QStringList{"game.qst", "room.qst"}));
}

// A quest that includes nothing is asked nothing more: the project starts empty.
TEST_F(ProjectCommands, NewProjectFromAQuestWithoutIncludesOffersNothing)
{
    start();
    openDocument(makeQuest(QStringLiteral("alone.qst")));
    prompts.savePaths.push_back(projectPath(QStringLiteral("alone.qsproj")));
    // Any dialog shown here fails the test.
    prompts.onDialog = [](QDialog& d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    };
    window->actNewProject->trigger();
    idle();
    EXPECT_TRUE(fSetProjectFile->Files().isEmpty());
    EXPECT_EQ(tabCount(), 0);
}

TEST_F(ProjectCommands, AddOpenQuestsAndOkWriteTheProjectRelativeToItsFolder)
{
    start();
    const QString project = projectPath(QStringLiteral("game.qsproj"));
    prompts.savePaths.push_back(project);
    window->actNewProject->trigger();
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString b = makeQuest(QStringLiteral("b.qst"));
    openDocument(a);
    // The untitled tab has no file name, so Add Open never lists it.
    window->actFileNew->trigger(); // untitled: no file to add
    openDocument(b);
    ASSERT_TRUE(window->actConfigProject->isEnabled());

    QString caption;
    bool addOpenBefore = false, addOpenAfter = true;
    // The trigger below runs the dialog in its own event loop and returns only after bOK. This
    // zero-delay timer fires inside that loop, drives the dialog and records what it saw.
    QTimer::singleShot(0, [&] {
        caption = fSetProjectFile->windowTitle();
        // Calling UpdateActions first makes actAddOpen's state match the open quests before it is
        // read.
        fSetProjectFile->UpdateActions();
        addOpenBefore = fSetProjectFile->actAddOpen->isEnabled();
        // Adds a.qst and b.qst. Once every open quest is listed, the action turns off.
        fSetProjectFile->actAddOpen->trigger();
        addOpenAfter = fSetProjectFile->actAddOpen->isEnabled();
        // Row 1 is b.qst, which actSetProj makes the main file.
        fSetProjectFile->LB->setCurrentRow(1);
        fSetProjectFile->actSetProj->trigger();
        fSetProjectFile->bOK->click();
    });
    window->actConfigProject->trigger();
    // The caption ends with ": " and the project path.
    EXPECT_TRUE(caption.endsWith(QStringLiteral(": ") + project)) << caption.toStdString();
    EXPECT_TRUE(addOpenBefore);
    EXPECT_FALSE(addOpenAfter) << "every open quest is listed";
    EXPECT_EQ(FileBytes(project), "[Project]\r\nMainFile=b.qst\r\n[Files]\r\n0=a.qst\r\n1=b.qst\r\n");

    // Reopened, the project gives the same list and main file.
    prompts.openPaths.push_back(project);
    window->actOpenProject->trigger();
    idle();
    // Reopening reads the relative entries back as files in docsDir and opens a and b in order.
    EXPECT_EQ(tabs(), (QStringList{"a.qst", "b.qst"}));
    EXPECT_EQ(fSetProjectFile->MainFile(), b);
}

} // namespace
