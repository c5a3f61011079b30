// The project dialog on its own: its commands and their rules, how the main
// file is marked, its texts, OK as the only way out.
#include "../core/CoreTestSupport.h"
#include "../shell/DialogTestSupport.h"

#include "projects/uSetProjectFile.h"
#include "core/uHints.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

class ProjectDialog : public StandaloneDialogFixture {
protected:
    std::unique_ptr<TfSetProjectFile> dialog;

    void SetUp() override
    {
        StandaloneDialogFixture::SetUp();
        // ProjectFileName is global state that the dialog reads for its caption, its save target
        // and the folder its file dialog opens in. Clearing it before the dialog is built keeps a
        // name set by an earlier test from reaching the new dialog.
        ProjectFileName.clear();
        dialog = std::make_unique<TfSetProjectFile>();
    }

    void TearDown() override
    {
        // The dialog is destroyed before the base fixture tears down, and the global name is
        // cleared again so the next test starts without a project.
        dialog.reset();
        ProjectFileName.clear();
        StandaloneDialogFixture::TearDown();
    }

    // Fills the dialog: entries, main file and selected row.
    void fill(const QStringList& files, const QString& main, int selected)
    {
        // Sets the widgets directly instead of going through the commands, so nothing here applies
        // the list's rules. The main file is written as plain text even when it is not listed,
        // which the unlisted-main cases depend on.
        TfSetProjectFile& d = *dialog;
        d.LB->clear();
        d.LB->addItems(files);
        d.ProjectMainFile->setText(main);
        // A negative row means no selection. SelectedIndex then reports -1, which is how the case
        // tables write "nothing selected".
        if (selected >= 0)
            d.LB->setCurrentRow(selected);
        else
            d.LB->clearSelection();
        // The widgets were changed behind the dialog's back, so this recomputes which actions are
        // enabled and how the main entry is drawn. Without it those would still reflect the
        // previous contents.
        d.UpdateActions();
    }
};

// ---------------------------------------------------------------------------
// The four commands

struct CommandCase {
    // The name serves only PrintTo and the instance name. command is a pointer to a member of the
    // dialog, called on the filled dialog. An expected selection of -1 means no row is selected
    // afterwards.
    const char* name;
    QStringList files;
    const char* main;
    int selected;
    void (TfSetProjectFile::*command)();
    QStringList expectedFiles;
    const char* expectedMain;
    int expectedSelected;
};

// Makes gtest print a failing case as its name rather than as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ProjectCommandTest : public ProjectDialog, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ProjectCommandTest, ChangesListMainFileAndSelection)
{
    const CommandCase& c = GetParam();
    // After filling, the case's command is called through the member pointer on the dialog object,
    // and then the list, the main text and the selection are compared.
    fill(c.files, QString::fromUtf8(c.main), c.selected);
    ((*dialog).*c.command)();
    EXPECT_EQ(dialog->Files(), c.expectedFiles);
    EXPECT_EQ(dialog->ProjectMainFile->text(), QString::fromUtf8(c.expectedMain));
    EXPECT_EQ(dialog->SelectedIndex(), c.expectedSelected);
}

using D = TfSetProjectFile;
// For example, deleting row 1, which holds the main file "/q/b.qst", leaves ["/q/a.qst"], an empty
// main file and no selection. Deleting row 0 instead keeps the main file. A main file that was
// never listed is cleared once the list is emptied. Clear leaves both the list and the selection
// alone.
const CommandCase kCommandCases[] = {
    {"DelOfTheMainEntryClearsTheMainFile", {"/q/a.qst", "/q/b.qst"}, "/q/b.qst", 1, &D::cmdDelClick,
     {"/q/a.qst"}, "", -1},
    {"DelOfAnotherEntryKeepsTheMainFile", {"/q/a.qst", "/q/b.qst"}, "/q/b.qst", 0, &D::cmdDelClick,
     {"/q/b.qst"}, "/q/b.qst", -1},
    {"DelOfTheLastEntryClearsAnUnlistedMainFile", {"/q/a.qst"}, "/q/x.qst", 0, &D::cmdDelClick, {}, "", -1},
    {"DelWithoutSelectionDeletesNothing", {"/q/a.qst"}, "/q/a.qst", -1, &D::cmdDelClick, {"/q/a.qst"},
     "/q/a.qst", -1},
    {"SetMakesTheSelectedEntryMain", {"/q/a.qst", "/q/b.qst"}, "/q/b.qst", 0, &D::cmdSetClick,
     {"/q/a.qst", "/q/b.qst"}, "/q/a.qst", 0},
    {"SetWithoutSelectionKeepsTheMainFile", {"/q/a.qst"}, "/q/x.qst", -1, &D::cmdSetClick, {"/q/a.qst"},
     "/q/x.qst", -1},
    {"ClearEmptiesTheMainFileOnly", {"/q/a.qst"}, "/q/a.qst", 0, &D::cmdClearClick, {"/q/a.qst"}, "", 0},
};

// One test per row of the table, each instance named by CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectCommandTest, ::testing::ValuesIn(kCommandCases), CaseName());

struct AddCase {
    const char* name;
    QStringList files;
    int selected;
    QStringList added;
    QStringList expectedFiles;
    int expectedSelected;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class ProjectAddTest : public ProjectDialog, public ::testing::WithParamInterface<AddCase> {};

// Each case fills the dialog with no main file, calls AddFiles once and checks the resulting list
// and the row selected afterwards.
TEST_P(ProjectAddTest, AppendsWhatTheListDoesNotHold)
{
    const AddCase& c = GetParam();
    fill(c.files, QString(), c.selected);
    dialog->AddFiles(c.added);
    EXPECT_EQ(dialog->Files(), c.expectedFiles);
    EXPECT_EQ(dialog->SelectedIndex(), c.expectedSelected);
}

// When something is added, the last added entry becomes selected: adding c and d below a and b
// selects row 3. A repeat within the same call is skipped too, so "/q/c.qst" appears only once.
// Names that normalise to a listed path are skipped, but names differing in letter case are kept.
// When nothing is added, the earlier selection (here none) stays.
const AddCase kAddCases[] = {
    {"ToAnEmptyList", {}, -1, {"/q/a.qst"}, {"/q/a.qst"}, 0},
    {"SeveralGoBelowTheOthersWhateverIsSelected", {"/q/a.qst", "/q/b.qst"}, 0, {"/q/c.qst", "/q/d.qst"},
     {"/q/a.qst", "/q/b.qst", "/q/c.qst", "/q/d.qst"}, 3},
    {"ListedFilesAreSkipped", {"/q/a.qst", "/q/b.qst"}, -1, {"/q/b.qst", "/q/c.qst", "/q/c.qst"},
     {"/q/a.qst", "/q/b.qst", "/q/c.qst"}, 2},
    {"AnotherSpellingOfAListedFileIsSkipped", {"/q/a.qst"}, -1, {"/q/x/../a.qst", "/q/./a.qst"}, {"/q/a.qst"}, -1},
    {"AnotherLetterCaseIsAnotherFile", {"/q/A.qst"}, -1, {"/q/a.qst"}, {"/q/A.qst", "/q/a.qst"}, 1},
    {"BlankNamesAddNothing", {"/q/a.qst"}, -1, {"", "  "}, {"/q/a.qst"}, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectAddTest, ::testing::ValuesIn(kAddCases), CaseName());


// Triggers the Add action with a queued answer of two files. The file dialog is asked to start in
// the folder of ProjectFileName, which here is the temporary folder.
TEST_F(ProjectDialog, AddTakesSeveralFilesFromTheFileDialogStartingInTheProjectFolder)
{
    QTemporaryDir dir;
    ProjectFileName = dir.filePath(QStringLiteral("p.qsproj"));
    fill({"/q/a.qst"}, QString(), -1);
    prompts.openFileLists.push_back({"/q/b.qst", "/q/c.qst"});
    dialog->actAddProj->trigger();
    EXPECT_EQ(dialog->Files(), (QStringList{"/q/a.qst", "/q/b.qst", "/q/c.qst"}));
    ASSERT_EQ(prompts.openFolders.size(), 1);
    EXPECT_EQ(prompts.openFolders[0], dir.path());

    // No answer is queued for this second prompt, so it behaves as a cancelled file dialog and the
    // list keeps its three entries.
    dialog->actAddProj->trigger(); // cancelled
    EXPECT_EQ(dialog->Files().size(), 3);
}

struct EnabledCase {
    const char* name;
    QStringList files;
    const char* main;
    int selected;
    // The expected enabled state of the Delete, Set and Clear actions. Add has no field because
    // the test expects it to be enabled in every case.
    bool del, set, clear;
};

void PrintTo(const EnabledCase& c, std::ostream* os) { *os << c.name; }

class ProjectEnabledTest : public ProjectDialog, public ::testing::WithParamInterface<EnabledCase> {};

TEST_P(ProjectEnabledTest, FollowTheRules)
{
    const EnabledCase& c = GetParam();
    fill(c.files, QString::fromUtf8(c.main), c.selected);
    UpdateActionsNow(); // the rules also run when the application is idle
    EXPECT_TRUE(dialog->actAddProj->isEnabled()) << "Add is always there";
    EXPECT_EQ(dialog->actDelProj->isEnabled(), c.del);
    EXPECT_EQ(dialog->actSetProj->isEnabled(), c.set);
    EXPECT_EQ(dialog->actClearProj->isEnabled(), c.clear);
}

// The rules shown: Delete needs a selected row. Set needs a selected row that is not already the
// main file. Clear needs a non-empty main file, whether or not a row is selected.
const EnabledCase kEnabledCases[] = {
    {"EmptyProjectOffersOnlyAdd", {}, "", -1, false, false, false},
    {"SelectedEntryCanBeDeletedAndSet", {"/q/a.qst", "/q/b.qst"}, "", 1, true, true, false},
    {"SelectedMainEntryCannotBeSetAgain", {"/q/a.qst", "/q/b.qst"}, "/q/b.qst", 1, true, false, true},
    {"MainFileCanBeClearedWithoutSelection", {"/q/a.qst"}, "/q/a.qst", -1, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectEnabledTest, ::testing::ValuesIn(kEnabledCases), CaseName());

// NotInList treats "/q/a.qst" as absent when "/q/A.qst" is listed, and treats a name with a
// trailing blank as a different name. An empty name is never reported as listed.
TEST_F(ProjectDialog, NotInListComparesExactly)
{
    fill({"/q/A.qst", "/q/b.qst"}, "", -1);
    EXPECT_FALSE(dialog->NotInList(QStringLiteral("/q/A.qst")));
    EXPECT_TRUE(dialog->NotInList(QStringLiteral("/q/a.qst")));
    EXPECT_TRUE(dialog->NotInList(QStringLiteral("/q/b.qst ")));
    EXPECT_TRUE(dialog->NotInList(QString()));
}

// A file named through a linked folder is the file the list holds under its
// real name: it cannot be added again, and it is the main file.
TEST_F(ProjectDialog, AFileReachedThroughALinkedFolderIsTheListedOne)
{
    // Builds real/ holding two empty files, plus linked/ as a directory symlink to real/. Both
    // spellings therefore name the same files on disk.
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    WriteBytes(dir.File("real/a.qst"), "");
    WriteBytes(dir.File("real/b.qst"), "");
    std::filesystem::create_directory_symlink(dir.File("real"), dir.File("linked"));
    const QString realA = qs(dir.File("real/a.qst"));
    const QString linkedA = qs(dir.File("linked/a.qst"));
    // The list holds the real spellings and the main file is given through the link, with row 0
    // (real a.qst) selected.
    fill({realA, qs(dir.File("real/b.qst"))}, linkedA, 0);
    UpdateActionsNow();
    EXPECT_FALSE(dialog->NotInList(linkedA));
    // AddFiles returns the number of entries it appended, here 0 because the linked name resolves
    // to a listed file.
    EXPECT_EQ(dialog->AddFiles({linkedA}), 0) << "it cannot be added again";
    EXPECT_FALSE(dialog->actSetProj->isEnabled()) << "the selected entry is the main file already";
    EXPECT_TRUE(dialog->IsMainEntry(0)) << "drawn as the main file";
    // A file under the link that is not listed, and does not even exist, still counts as not in
    // the list.
    EXPECT_TRUE(dialog->NotInList(qs(dir.File("linked/c.qst"))));
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(ProjectDialog, MainFileIsBoldWithAMarkAndFollowsSetClearAndLoad)
{
    // Only row 1 matches the main file, so only it is marked as the main entry and drawn in bold.
    fill({"/q/a.qst", "/q/main.qst", "/q/c.qst"}, "/q/main.qst", 0);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dialog->IsMainEntry(row), row == 1) << "row " << row;
        EXPECT_EQ(dialog->LB->item(row)->font().bold(), row == 1) << "row " << row;
    }
    // fill selected row 0, so Set moves the main file there. The old main row must lose its mark,
    // which the null icon checks.
    dialog->cmdSetClick(); // row 0 becomes the main file
    EXPECT_TRUE(dialog->IsMainEntry(0));
    EXPECT_FALSE(dialog->IsMainEntry(1));
    EXPECT_TRUE(dialog->LB->item(1)->icon().isNull());
    dialog->cmdClearClick();
    EXPECT_FALSE(dialog->IsMainEntry(0));
    EXPECT_FALSE(dialog->LB->item(0)->font().bold());
}

// ---------------------------------------------------------------------------
// Texts, OK and the ways that are not out

TEST_F(ProjectDialog, CaptionNamesTheProjectAndHintsComeFromTheLanguage)
{
    // The caption is language text 270 with its accelerator stripped. With no project name, the
    // caption is this text alone.
    dialog->show();
    const QString title = StripAccelerator(qs(LangText(270)));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(dialog->windowTitle(), title);
    dialog->hide();
    // The caption is rebuilt when the dialog is shown again, now with ": " and the project path
    // appended.
    ProjectFileName = QStringLiteral("/q/game.qsproj");
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), title + QStringLiteral(": /q/game.qsproj"));
    // The tooltips are the language texts 271 to 274 as they stand, without stripping.
    EXPECT_EQ(dialog->actAddProj->toolTip(), qs(LangText(271)));
    EXPECT_EQ(dialog->actDelProj->toolTip(), qs(LangText(272)));
    EXPECT_EQ(dialog->actSetProj->toolTip(), qs(LangText(273)));
    EXPECT_EQ(dialog->actClearProj->toolTip(), qs(LangText(274)));
    dialog->hide();
}

// The file on disk lists a different entry. Showing the dialog must not reload it over the list
// already in memory.
TEST_F(ProjectDialog, ShowingKeepsTheProjectInMemory)
{
    QTemporaryDir dir;
    ProjectFileName = dir.filePath(QStringLiteral("p.qsproj"));
    WriteBytes(ProjectFileName.toStdString(), "[Files]\r\n0=/q/from-file.qst\r\n");
    fill({"/q/in-memory.qst"}, "", -1);
    dialog->show();
    EXPECT_EQ(dialog->Files(), QStringList{"/q/in-memory.qst"});
    dialog->hide();
}

// The timer fires inside the event loop of exec, so the keys and clicks reach the dialog while it
// is shown modally. Escape and close() leave it visible, and only the OK click ends exec with
// Accepted.
TEST_F(ProjectDialog, EscapeAndCloseDoNotLeaveOnlyOkDoesAndWritesTheFile)
{
    QTemporaryDir dir;
    ProjectFileName = dir.filePath(QStringLiteral("p.qsproj"));
    fill({"/q/a.qst", "/q/b.qst"}, "/q/b.qst", -1);
    bool visibleAfterEscape = false;
    bool visibleAfterClose = false;
    QTimer::singleShot(0, dialog.get(), [&] {
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        visibleAfterEscape = dialog->isVisible();
        dialog->close();
        visibleAfterClose = dialog->isVisible();
        dialog->bOK->click();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_TRUE(visibleAfterClose);
    // The written file has a [Project] section with MainFile, then [Files] with entries numbered
    // from 0 in list order. Every line ends in CR LF.
    EXPECT_EQ(FileBytes(ProjectFileName),
              "[Project]\r\nMainFile=/q/b.qst\r\n[Files]\r\n0=/q/a.qst\r\n1=/q/b.qst\r\n");
}

// The folder "missing" does not exist, so writing the project file fails.
TEST_F(ProjectDialog, FileThatCannotBeWrittenIsReportedAndTheProjectStays)
{
    QTemporaryDir dir;
    ProjectFileName = dir.filePath(QStringLiteral("missing/p.qsproj"));
    fill({"/q/a.qst"}, "/q/a.qst", -1);
    dialog->bOK->click();
    // The dialog closes as accepted even though the write failed. Exactly one error is reported,
    // and it names the file.
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the dialog closes all the same";
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("p.qsproj"))) << prompts.errors[0].toStdString();
    // The failed write leaves the list, the main file and the global project name as they were.
    EXPECT_EQ(dialog->Files(), QStringList{"/q/a.qst"});
    EXPECT_EQ(dialog->MainFile(), QStringLiteral("/q/a.qst"));
    EXPECT_EQ(ProjectFileName, dir.filePath(QStringLiteral("missing/p.qsproj")));
}

TEST_F(ProjectDialog, PathWithALineBreakIsRefusedAndTheFileStays)
{
    QTemporaryDir dir;
    ProjectFileName = dir.filePath(QStringLiteral("p.qsproj"));
    WriteBytes(ProjectFileName.toStdString(), "[Files]\r\n0=/q/a.qst\r\n");
    // The second entry holds a CR LF. Written as it stands, it would put an extra line
    // "7=/q/evil.qst" into the file.
    fill({"/q/a.qst", "/q/b\r\n7=/q/evil.qst"}, "", -1);
    // SaveProject refuses such a list: it returns false, reports one error and leaves the file's
    // bytes untouched.
    EXPECT_FALSE(dialog->SaveProject(ProjectFileName));
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(FileBytes(ProjectFileName), "[Files]\r\n0=/q/a.qst\r\n");
}

TEST_F(ProjectDialog, LoadProjectReplacesTheListAndTheMainFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.qsproj"));
    // Entries are loaded in the order of their key numbers, not their order in the file, so key 2
    // follows key 0. Values are trimmed, the blank value under key 1 is dropped, and the entry
    // under key 1001 is not loaded.
    WriteBytes(file.toStdString(), "[Project]\r\nMainFile=/q/b.qst\r\n[Files]\r\n2=/q/b.qst\r\n0= /q/a.qst \r\n"
                                   "1=  \r\n1001=/q/far.qst\r\n");
    // The old list, main file and selection must all be replaced.
    fill({"/q/old.qst"}, "/q/old.qst", 0);
    dialog->LoadProject(file);
    EXPECT_EQ(dialog->Files(), (QStringList{"/q/a.qst", "/q/b.qst"}));
    EXPECT_EQ(dialog->MainFile(), QStringLiteral("/q/b.qst"));
    EXPECT_EQ(dialog->SelectedIndex(), -1);
    // Loading a file that does not exist empties the list and the main file without any message.
    dialog->LoadProject(dir.filePath(QStringLiteral("none.qsproj")));
    EXPECT_TRUE(dialog->Files().isEmpty());
    EXPECT_TRUE(dialog->MainFile().isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty()) << "an unreadable project gives no message";
}

} // namespace
