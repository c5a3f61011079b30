// ApplyInterfaceTexts: the 44 rows, two-part hints, and the cases without a
// language file or with texts missing.
#include "ShellTestSupport.h"

#include "core/uHints.h"
#include "core/uProgramInfo.h"

#include <QMenu>

#include <functional>
#include <ostream>

namespace {

// A language file in which text N reads "T<N>", except the numbers left out.
QByteArray numberedLanguage(const std::vector<int>& leftOut = {})
{
    // Texts 1 to 999 become lines "N=TN" with CRLF endings, so any number the table uses reads
    // back as "T<N>"; with leftOut {201}, the line "201=T201" is simply not written.
    QByteArray text;
    for (int n = 1; n <= 999; ++n)
        if (std::find(leftOut.begin(), leftOut.end(), n) == leftOut.end())
            text += QByteArray::number(n) + "=T" + QByteArray::number(n) + "\r\n";
    return text + "[ZAKL]\r\nend|End\r\n";
}

// One table row: name labels the test and its failure print, object finds the action in the
// started window, and caption is the number of its caption text, whose hint is the next number,
// caption + 1.
struct Row {
    const char* name;
    std::function<QAction*(TMainForm*)> object;
    int caption;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }

// Reads an action through a pointer to member of the global CommandsDataModule, so rows for
// commands held there ignore the window argument; it works only once start() has set
// CommandsDataModule.
QAction* dm(QAction* TCommandsDataModule::*member) { return CommandsDataModule->*member; }

// 44 rows; the numbers need not follow row order (actFileExit's 238 comes before actFileRun's
// 218), and mConfig and mProjectConfig share 323, so both expect "T323" with hint "T324".
const Row kRows[] = {
    {"actFileNew", [](TMainForm* w) { return w->actFileNew; }, 200},
    {"actFileOpen", [](TMainForm* w) { return w->actFileOpen; }, 202},
    {"mRecentFiles", [](TMainForm* w) { return w->mRecentFiles->menuAction(); }, 204},
    {"actFileSave", [](TMainForm*) { return dm(&TCommandsDataModule::actFileSave); }, 206},
    {"actFileSaveAs", [](TMainForm*) { return dm(&TCommandsDataModule::actFileSaveAs); }, 208},
    {"actFileClose", [](TMainForm*) { return dm(&TCommandsDataModule::actFileClose); }, 210},
    {"actFileCloseAll", [](TMainForm* w) { return w->actFileCloseAll; }, 212},
    {"actFilePrint", [](TMainForm*) { return dm(&TCommandsDataModule::actFilePrint); }, 214},
    {"actPrintSetup", [](TMainForm*) { return dm(&TCommandsDataModule::actPrintSetup); }, 216},
    {"actFileExit", [](TMainForm* w) { return w->actFileExit; }, 238},
    {"actFileRun", [](TMainForm* w) { return w->actFileRun; }, 218},
    {"actFileRunDebug", [](TMainForm* w) { return w->actFileRunDebug; }, 220},
    {"actEditUndo", [](TMainForm*) { return dm(&TCommandsDataModule::actEditUndo); }, 240},
    {"actEditRedo", [](TMainForm*) { return dm(&TCommandsDataModule::actEditRedo); }, 242},
    {"actEditCut", [](TMainForm*) { return dm(&TCommandsDataModule::actEditCut); }, 244},
    {"actEditCopy", [](TMainForm*) { return dm(&TCommandsDataModule::actEditCopy); }, 246},
    {"actEditPaste", [](TMainForm*) { return dm(&TCommandsDataModule::actEditPaste); }, 248},
    {"actEditDelete", [](TMainForm*) { return dm(&TCommandsDataModule::actEditDelete); }, 250},
    {"actEditSelectAll", [](TMainForm*) { return dm(&TCommandsDataModule::actEditSelectAll); }, 252},
    {"actSearchFind", [](TMainForm*) { return dm(&TCommandsDataModule::actSearchFind); }, 254},
    {"actSearchFindNext", [](TMainForm*) { return dm(&TCommandsDataModule::actSearchFindNext); }, 256},
    {"actSearchFindPrev", [](TMainForm*) { return dm(&TCommandsDataModule::actSearchFindPrev); }, 258},
    {"actSearchReplace", [](TMainForm*) { return dm(&TCommandsDataModule::actSearchReplace); }, 260},
    {"actViewStatusbar", [](TMainForm* w) { return w->actViewStatusbar; }, 280},
    {"actAdfColor1", [](TMainForm* w) { return w->actAdfColor1; }, 282},
    {"actWordWrap", [](TMainForm* w) { return w->actWordWrap; }, 284},
    {"actKeyWordColor", [](TMainForm* w) { return w->actKeyWordColor; }, 286},
    {"actAbout", [](TMainForm* w) { return w->actAbout; }, 420},
    {"actHomePage", [](TMainForm*) { return dm(&TCommandsDataModule::actHomePage); }, 422},
    {"actHelp", [](TMainForm* w) { return w->actHelp; }, 424},
    {"actForum", [](TMainForm*) { return dm(&TCommandsDataModule::actForum); }, 426},
    {"mFile", [](TMainForm* w) { return w->mFile->menuAction(); }, 460},
    {"mEdit", [](TMainForm* w) { return w->mEdit->menuAction(); }, 462},
    {"mView", [](TMainForm* w) { return w->mView->menuAction(); }, 464},
    {"mOptions", [](TMainForm* w) { return w->mOptions->menuAction(); }, 468},
    {"mHelp", [](TMainForm* w) { return w->mHelp->menuAction(); }, 470},
    {"mLanguage", [](TMainForm* w) { return w->mLanguage; }, 320},
    {"mConfig", [](TMainForm* w) { return w->mConfig; }, 323},
    {"actSnippets", [](TMainForm* w) { return w->actSnippets; }, 650},
    {"actEncrypt", [](TMainForm*) { return dm(&TCommandsDataModule::actEncrypt); }, 660},
    {"mProject", [](TMainForm* w) { return w->mProject->menuAction(); }, 270},
    {"mProjectConfig", [](TMainForm* w) { return w->mProjectConfig; }, 323},
    {"mOpenProject", [](TMainForm* w) { return w->mOpenProject; }, 275},
    {"mNewProject", [](TMainForm* w) { return w->mNewProject; }, 277},
};

class InterfaceTexts : public WorkbookFixture {
protected:
    void useLanguage(const QByteArray& text)
    {
        // programDir is the fixture's program folder, and the setting names the file by its bare
        // name inside data/languages.
        QFile file(programDir.path() + QStringLiteral("/data/languages/test.lng"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // Every caller runs this before start(), so the window is built while the file is in
        // place.
        writeSetting("Main", "Language", "test.lng");
    }
};

// Joins the fixture with gtest's parameter so each Row becomes its own test.
class InterfaceTextRow : public InterfaceTexts, public ::testing::WithParamInterface<Row> {};

} // namespace

TEST_P(InterfaceTextRow, TakesCaptionAndHintFromItsNumbers)
{
    useLanguage(numberedLanguage());
    start();
    // For menu rows the object is the menu's menuAction(), so every row is checked through the
    // same QAction calls.
    QAction* object = GetParam().object(window);
    const int c = GetParam().caption;
    EXPECT_EQ(object->text(), QStringLiteral("T%1").arg(c));
    // Hint joins both parts with '|' while the status tip carries only the hint part: actFileNew
    // (200) gives "T200", "T200|T201" and "T201".
    EXPECT_EQ(Hint(object), QStringLiteral("T%1|T%2").arg(c).arg(c + 1));
    EXPECT_EQ(object->statusTip(), QStringLiteral("T%1").arg(c + 1));
}

// Each row's name becomes the test's suffix, e.g.
// Workbook/InterfaceTextRow.TakesCaptionAndHintFromItsNumbers/actFileNew.
INSTANTIATE_TEST_SUITE_P(Workbook, InterfaceTextRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterfaceTexts, MenuItemRowsLeaveTheirActionsAlone)
{
    useLanguage(numberedLanguage());
    start();
    // The m-rows set texts on menu items, not on the actions they run, so actLanguage, actConfig
    // and actNewProject keep their design texts, as does actAdfColor though actAdfColor1 is in the
    // table.
    EXPECT_EQ(window->actLanguage->text(), QStringLiteral("Language"));
    EXPECT_EQ(window->actConfig->text(), QStringLiteral("Config"));
    EXPECT_EQ(window->actAdfColor->text(), QStringLiteral("Color..."));
    EXPECT_EQ(window->actNewProject->text(), QStringLiteral("New"));
    // Actions outside the table keep their design texts.
    EXPECT_EQ(CommandsDataModule->actSaveAll->text(), QStringLiteral("Sa&ve All"));
    // A design text may be the object's own name or empty; neither is replaced.
    EXPECT_EQ(CommandsDataModule->actViewWordWrap->text(), QStringLiteral("actViewWordWrap"));
    EXPECT_EQ(CommandsDataModule->actEmail->text(), QString());
    // The item still runs its action and follows its enabled state.
    window->actNewProject->setEnabled(false);
    EXPECT_FALSE(window->mNewProject->isEnabled());
    window->actNewProject->setEnabled(true);
    EXPECT_TRUE(window->mNewProject->isEnabled());
}

TEST_F(InterfaceTexts, WithoutALanguageFileTheDesignTextsStay)
{
    useLanguage("");
    // The setting still names test.lng, but the file no longer exists.
    QFile::remove(programDir.path() + QStringLiteral("/data/languages/test.lng"));
    start();
    // With no language loaded the accelerator marks stay, the file menu keeps its title "Quest",
    // and Hint is empty, with no "|" at all.
    EXPECT_FALSE(LanguageTable->LangLoaded);
    EXPECT_EQ(window->actFileNew->text(), QStringLiteral("&New"));
    EXPECT_EQ(window->actFileOpen->text(), QStringLiteral("&Open..."));
    EXPECT_EQ(window->mFile->title(), QStringLiteral("Quest"));
    EXPECT_EQ(CommandsDataModule->actFileSave->text(), QStringLiteral("&Save"));
    EXPECT_EQ(Hint(window->actFileNew), QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZAKEdit"));
}

TEST_F(InterfaceTexts, MissingTextsGiveEmptyParts)
{
    // Leaving out 201 and 202 removes actFileNew's hint and actFileOpen's caption; each missing
    // part becomes empty while the '|' stays: "T200|" and "|T203".
    useLanguage(numberedLanguage({201, 202}));
    start();
    EXPECT_EQ(window->actFileNew->text(), QStringLiteral("T200"));
    EXPECT_EQ(Hint(window->actFileNew), QStringLiteral("T200|"));
    EXPECT_EQ(window->actFileOpen->text(), QString());
    EXPECT_EQ(Hint(window->actFileOpen), QStringLiteral("|T203"));
}

TEST_F(InterfaceTexts, SetsTheApplicationTitleAndTheVersion)
{
    // No language file is written here; the check is only that the display name matches the window
    // title.
    start();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), window->windowTitle());
    // CurrentVersion keeps just the first three parts of ZAK_VERSION_TEXT.
    EXPECT_EQ(CurrentVersion, FirstThreeVersionParts(ZAK_VERSION_TEXT));
}
