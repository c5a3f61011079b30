// The workbook's wiring: enabled states, opening, recent files, status bar,
// closing, language change, start-up and the settings written at exit.
#include "ShellTestSupport.h"

#include "core/untSelLang.h"
#include "documents/uSynEditControl.h"
#include "core/uHints.h"

#include "shell/uStartPage.h"
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QListWidget>
#include <QPalette>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>

#include <functional>
#include <ostream>
#include <map>

namespace {

// Every action whose enabled state follows the focused document, plus the
// commands that are always available.
std::map<std::string, bool> enabledStates(TWorkbookMainForm* w)
{
    TCommandsDataModule* dm = CommandsDataModule;
    std::map<std::string, bool> states;
    // Every action in actlMain plus five of the window's own, keyed by object name. The test can
    // then compare every entry with a case's list and still look up single actions by name.
    for (QAction* a : dm->actlMain)
        states[a->objectName().toStdString()] = a->isEnabled();
    for (QAction* a : {w->actFileNew, w->actFileOpen, w->actFileCloseAll, w->actFileRun, w->actFileRunDebug})
        states[a->objectName().toStdString()] = a->isEnabled();
    return states;
}

struct EnabledCase {
    const char* name;
    // Runs after start and before focusCurrent. It brings the window into the case's state.
    std::function<void(WorkbookFixture&)> setUp;
    std::vector<std::string> enabled; // every other listed action is disabled
};

// Lets gtest print a case by its name rather than by the bytes of its std::function.
void PrintTo(const EnabledCase& c, std::ostream* os) { *os << c.name; }

// Re-exports makeQuest and window as public. The case lambdas get only a WorkbookFixture
// reference, and reach these after a cast.
class EnabledStatesTest : public WorkbookFixture, public ::testing::WithParamInterface<EnabledCase> {
public:
    using WorkbookFixture::makeQuest;
    using WorkbookFixture::window;
};

// The e-mail, home page and forum commands are not offered with the build's
// placeholder addresses.
const std::vector<std::string> kAlways = {"actEncrypt", "actFileNew", "actFileOpen"};

// Adds the always-enabled commands to a case's list. The list is taken by value, so it can be
// extended and returned directly.
std::vector<std::string> with(std::vector<std::string> more)
{
    more.insert(more.end(), kAlways.begin(), kAlways.end());
    return more;
}

// Each case lists every action that must be enabled. Any other action found by enabledStates is
// expected to be disabled.
const EnabledCase kEnabledCases[] = {
    {"NoDocument", [](WorkbookFixture&) {}, with({})},
    {"Untitled",
     [](WorkbookFixture& f) {
         // The reference is cast to EnabledStatesTest, the type the test runs as, to reach the
         // re-exported window.
         static_cast<EnabledStatesTest&>(f).window->actFileNew->trigger();
     },
     // Save is enabled for a document without a file; nothing to copy, undo or
     // find next. It can run: it is saved first.
     with({"actFileSave", "actFileSaveAs", "actFileClose", "actEditPaste", "actEditSelectAll",
           "actSearchFind", "actSearchReplace", "actViewWordWrap", "actFileCloseAll", "actFileRun",
           "actFileRunDebug"})},
    {"NamedModified",
     [](WorkbookFixture& f) {
         auto& t = static_cast<EnabledStatesTest&>(f);
         t.window->OpenDocumentFile(t.makeQuest(QStringLiteral("a.qst")));
         // The opened file's form is found under the page in front of pctrlMain.
         TEditorForm* form = t.window->pctrlMain->currentWidget()->findChild<TEditorForm*>();
         // The insert makes the document modified with undo history. Selecting all gives a
         // selection, which the list expects to enable Cut, Copy and Delete.
         form->SynEditor->insertAtCaret("x");
         form->SynEditor->selectAll();
     },
     with({"actFileSave", "actFileSaveAs", "actFileClose", "actEditPaste", "actEditSelectAll",
           "actSearchFind", "actSearchReplace", "actViewWordWrap", "actFileCloseAll", "actEditUndo",
           "actEditCut", "actEditCopy", "actEditDelete", "actFileRun", "actFileRunDebug", "actSaveAll"})},
};

} // namespace

TEST_P(EnabledStatesTest, FollowTheFocusedDocument)
{
    // The clipboard is filled before the start so that Paste has text to offer. Every case with a
    // document then expects Paste enabled.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    start();
    GetParam().setUp(*this);
    // focusCurrent runs after setUp, so the states read are those of the document with the focus.
    focusCurrent();
    const std::map<std::string, bool> states = enabledStates(window);
    for (const auto& [name, enabled] : states) {
        // An action is expected enabled exactly when its name is in the case's list.
        const bool expected = std::find(GetParam().enabled.begin(), GetParam().enabled.end(), name)
                              != GetParam().enabled.end();
        EXPECT_EQ(enabled, expected) << name;
    }
    // Print and Print Setup are never enabled.
    EXPECT_FALSE(states.at("actFilePrint"));
    EXPECT_FALSE(states.at("actPrintSetup"));
}

INSTANTIATE_TEST_SUITE_P(Workbook, EnabledStatesTest, ::testing::ValuesIn(kEnabledCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Workbook = WorkbookFixture;

TEST_F(Workbook, NewTwiceGivesTwoUntitledTabs)
{
    start();
    window->actFileNew->trigger();
    window->actFileNew->trigger();
    idle();
    ASSERT_EQ(tabCount(), 2);
    // Untitled documents are numbered from 1 in creation order, and the second, newest one is in
    // front.
    EXPECT_EQ(tabText(0), UntitledText + QStringLiteral("1"));
    EXPECT_EQ(tabText(1), UntitledText + QStringLiteral("2"));
    EXPECT_EQ(window->pctrlMain->currentIndex(), 1);
}

struct OpenAgainCase {
    const char* name;
    // spelling turns the file's path and the documents folder into another way of writing a path
    // to that same file.
    std::function<QString(const QString& path, const QString& folder)> spelling;
};

void PrintTo(const OpenAgainCase& c, std::ostream* os) { *os << c.name; }

class OpenAgainTest : public WorkbookFixture, public ::testing::WithParamInterface<OpenAgainCase> {};

TEST_P(OpenAgainTest, ActivatesTheOpenTab)
{
    const QString a = makeQuest(QStringLiteral("quest.qst"));
    const QString b = makeQuest(QStringLiteral("other.qst"));
    start({a, b});
    ASSERT_EQ(tabCount(), 2);
    ASSERT_EQ(currentTab(), QStringLiteral("other.qst"));
    // A relative spelling is resolved against the working directory, so it is set to the documents
    // folder first.
    QDir::setCurrent(docsDir.path());
    // The queued path is what the open dialog hands back.
    prompts.openPaths.push_back(GetParam().spelling(a, docsDir.path()));
    window->actFileOpen->trigger();
    idle();
    // No second tab appears. The tab already holding the file comes to the front instead.
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(currentTab(), QStringLiteral("quest.qst"));
}

const OpenAgainCase kOpenAgainCases[] = {
    {"SamePath", [](const QString& p, const QString&) { return p; }},
    {"Relative", [](const QString&, const QString&) { return QStringLiteral("./sub/../quest.qst"); }},
    {"SymbolicLink",
     [](const QString& p, const QString& folder) {
         // A symbolic link is a second path that leads to the same file.
         const QString link = folder + QStringLiteral("/link.qst");
         QFile::link(p, link);
         return link;
     }},
    {"ThroughALinkedFolder",
     [](const QString&, const QString& folder) {
         // The folder itself is linked under a second name. A link left by an earlier run is
         // removed first, since QFile::link does not overwrite an existing entry.
         const QString linked = folder + QStringLiteral("-linked");
         QFile::remove(linked);
         QFile::link(folder, linked);
         return linked + QStringLiteral("/quest.qst");
     }},
};

INSTANTIATE_TEST_SUITE_P(Workbook, OpenAgainTest, ::testing::ValuesIn(kOpenAgainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Workbook, OpenDialogIsTitledWithTheOpenCaptionAndStartsInTheActiveQuestsFolder)
{
    start();
    // No path is queued, so the dialog is cancelled and only its title is recorded.
    window->actFileOpen->trigger();
    ASSERT_EQ(prompts.openTitles.size(), 1);
    // The title is the command's caption with the accelerator and the three dots removed.
    EXPECT_EQ(prompts.openTitles[0], StripAccelerator(window->actFileOpen->text()).remove(QStringLiteral("...")));
    EXPECT_FALSE(prompts.openTitles[0].endsWith(QLatin1Char('.')));
    EXPECT_EQ(tabCount(), 0); // cancelled

    QDir(docsDir.path()).mkdir(QStringLiteral("game"));
    // A quest in a subfolder becomes the active document before the second open.
    const QString quest = makeQuest(QStringLiteral("game/a.qst"));
    window->OpenDocumentFile(quest);
    focusCurrent();
    window->actFileOpen->trigger();
    // One proposal is recorded per opening. The second must lie in the active quest's folder.
    ASSERT_EQ(prompts.openProposals.size(), 2);
    EXPECT_EQ(QFileInfo(prompts.openProposals[1]).absolutePath(), docsDir.path() + QStringLiteral("/game"));
}

TEST(DialogTitle, HasNoAcceleratorAndNoEllipsis)
{
    // A single & before a letter marks the accelerator and is removed.
    EXPECT_EQ(DialogTitleOf(QStringLiteral("&Open...")), QStringLiteral("Open"));
    // && stands for a literal ampersand and is kept as one. The single-character ellipsis is
    // dropped just like three dots.
    EXPECT_EQ(DialogTitleOf(QStringLiteral("Fish && Chips\u2026")), QStringLiteral("Fish & Chips"));
    EXPECT_EQ(DialogTitleOf(QStringLiteral("&Settings")), QStringLiteral("Settings"));
}

TEST_F(Workbook, AnEmptyWindowSaysHowToBegin)
{
    const QString a = makeQuest(QStringLiteral("a.qst"));
    start();
    ASSERT_NE(window->StartPage, nullptr);
    // With no document, the start page is shown, but its recent list stays hidden while there is
    // nothing to list.
    EXPECT_TRUE(window->StartPage->isVisible());
    EXPECT_FALSE(window->StartPage->Recent->isVisible()) << "nothing opened yet";

    window->StartPage->NewButton->click();
    idle();
    EXPECT_EQ(tabCount(), 1);
    // Any open document hides the page.
    EXPECT_FALSE(window->StartPage->isVisible());

    // Closed again, the page lists what was open; a click opens it.
    window->OpenDocumentFile(a);
    idle();
    // Close All brings the page back, now listing the closed file. The item's UserRole data holds
    // the full path.
    window->actFileCloseAll->trigger();
    idle();
    ASSERT_EQ(tabCount(), 0);
    EXPECT_TRUE(window->StartPage->isVisible());
    ASSERT_GE(window->StartPage->Recent->count(), 1);
    EXPECT_EQ(window->StartPage->Recent->item(0)->data(Qt::UserRole).toString(), a);
    // A click on the centre of the item's rectangle in the viewport opens it, as the user would.
    QTest::mouseClick(window->StartPage->Recent->viewport(), Qt::LeftButton, {},
                      window->StartPage->Recent->visualItemRect(window->StartPage->Recent->item(0)).center());
    idle();
    EXPECT_EQ(tabCount(), 1);
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst"));
}

TEST_F(Workbook, RecentFilesMenusFollowOpeningAndClosing)
{
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString b = makeQuest(QStringLiteral("b.qst"));
    start({a, b});
    QDir::setCurrent(docsDir.path());
    // Files opened at start are not on the list. Only closing adds them.
    EXPECT_EQ(CommandsDataModule->RecentFiles.RecentFileCount(), 0);

    // Closing puts a file on top of the list; the drop-down is rebuilt with bare names.
    focusCurrent();
    // b is in front, so Close takes b.
    CommandsDataModule->actFileClose->trigger();
    idle();
    ASSERT_EQ(tabCount(), 1);
    EXPECT_EQ(recent(0), b.toStdString());
    // Close All then closes a, which goes on top, above b.
    window->actFileCloseAll->trigger();
    idle();
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(recent(0), a.toStdString());
    EXPECT_EQ(recent(1), b.toStdString());

    // PM's actions carry the entries' bare names in list order.
    ASSERT_EQ(window->PM->actions().size(), 2);
    EXPECT_EQ(window->PM->actions()[0]->text(), QStringLiteral("a.qst"));
    EXPECT_EQ(window->PM->actions()[1]->text(), QStringLiteral("b.qst"));

    // The submenu shows full paths; only as many items as there are entries.
    window->mFileClick();
    EXPECT_TRUE(window->mRecentFiles->menuAction()->isEnabled());
    window->mRecentFilesClick();
    // Slots past the end of the list are hidden: with two entries, the third slot is hidden.
    EXPECT_TRUE(window->miFileMRU[0]->isVisible());
    EXPECT_EQ(window->miFileMRU[0]->text(), a);
    EXPECT_EQ(window->miFileMRU[1]->text(), b);
    EXPECT_FALSE(window->miFileMRU[2]->isVisible());

    // Drop-down item 2 opens the second entry, which leaves the list.
    window->PM->actions()[1]->trigger();
    idle();
    EXPECT_EQ(currentTab(), QStringLiteral("b.qst"));
    // Opening from the list takes the entry off it, so two entries become one.
    EXPECT_EQ(CommandsDataModule->RecentFiles.RecentFileCount(), 1);
    ASSERT_EQ(window->PM->actions().size(), 1);
    EXPECT_EQ(window->PM->actions()[0]->text(), QStringLiteral("a.qst"));

    // A submenu item opens its entry too.
    window->miFileMRU[0]->trigger();
    idle();
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst"));
    // With both files open again, the list is empty. The submenu is disabled, and PM has no
    // actions left.
    window->mFileClick();
    EXPECT_FALSE(window->mRecentFiles->menuAction()->isEnabled());
    EXPECT_TRUE(window->PM->actions().isEmpty());
}

TEST_F(Workbook, DropDownDropsAMissingFile)
{
    const QString gone = docsDir.path() + QStringLiteral("/gone.qst");
    // A recent entry naming a file that does not exist is stored before the start.
    writeSetting("MRUFiles", "MRUFile1", gone.toStdString());
    start();
    ASSERT_EQ(window->PM->actions().size(), 1);
    // Choosing it opens nothing and removes it from the list.
    window->PM->actions()[0]->trigger();
    idle();
    EXPECT_EQ(tabCount(), 0);
    EXPECT_EQ(CommandsDataModule->RecentFiles.RecentFileCount(), 0);
    EXPECT_TRUE(window->PM->actions().isEmpty());
}

TEST_F(Workbook, StatusBarShowsCaretModifiedAndEditorState)
{
    QByteArray text;
    for (int i = 1; i <= 15; ++i)
        text += "pln line number " + QByteArray::number(i) + "\r\n";
    start({makeQuest(QStringLiteral("long.qst"), text)});
    focusCurrent();
    TEditorForm* form = currentEditor();
    form->SynEditor->setCursorPosition(11, 4); // line 12, column 5
    idle();
    // Panel 0 right-aligns the line in seven characters and the column in three, with a trailing
    // space. Panel 1 is empty while the document is unmodified, and panel 2 names the insert mode.
    EXPECT_EQ(window->PanelText(0), QStringLiteral("     12:  5 "));
    EXPECT_EQ(window->PanelText(1), QString());
    EXPECT_EQ(window->PanelText(2), InsertModeText);

    // Inserting one character moves the caret to column 6 and fills panel 1 with the modified
    // text.
    form->SynEditor->insertAtCaret("x");
    idle();
    EXPECT_EQ(window->PanelText(0), QStringLiteral("     12:  6 "));
    EXPECT_EQ(window->PanelText(1), QString::fromStdString(LangText(104)));
    EXPECT_FALSE(window->PanelText(1).isEmpty());

    // A message leaves the caret, modified and mode panels in view.
    EditorServices().ShowStatusMessage(QStringLiteral("Reloaded from disk"));
    idle();
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Reloaded from disk"));
    // A message in panel 3 must not hide the first three panels.
    for (const char* name : {"Panel0", "Panel1", "Panel2"})
        EXPECT_TRUE(window->StatusBar->findChild<QLabel*>(QLatin1String(name))->isVisible()) << name;
}

TEST_F(Workbook, HintsGoToTheLastPanel)
{
    start();
    QStatusTipEvent tip(QStringLiteral("Creates a new quest"));
    QApplication::sendEvent(window, &tip);
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Creates a new quest"));
    // An empty tip clears the panel again.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(window, &none);
    EXPECT_EQ(window->PanelText(3), QString());
}

// Letter case makes another file on Linux: both open side by side.
TEST_F(Workbook, NamesDifferingInLetterCaseAreTwoDocuments)
{
    // Different contents let the editor tell the two files apart.
    const QString lower = makeQuest(QStringLiteral("a.qst"), ":lower\r\n");
    const QString upper = makeQuest(QStringLiteral("A.qst"), ":upper\r\n");
    start({lower});
    window->OpenDocumentFile(upper);
    idle();
    ASSERT_EQ(tabCount(), 2);
    EXPECT_EQ(tabText(0), QStringLiteral("a.qst"));
    EXPECT_EQ(tabText(1), QStringLiteral("A.qst"));
    // The text in front is the upper-case file's, so the second open did not just bring the first
    // file forward.
    EXPECT_EQ(currentEditor()->SynEditor->lineView(0), ":upper");
    // Closing one puts it on the recent list without taking the other's place.
    CommandsDataModule->actFileClose->trigger();
    idle();
    EXPECT_EQ(recent(0), upper.toStdString());
    // Opening a again finds it already open and adds no tab. A stays on top of the recent list.
    window->OpenDocumentFile(lower);
    idle();
    EXPECT_EQ(tabCount(), 1);
    EXPECT_EQ(recent(0), upper.toStdString());
}

TEST_F(Workbook, CloseAllWithAModifiedDocumentAnsweringCancelKeepsEverything)
{
    start({makeQuest(QStringLiteral("a.qst")), makeQuest(QStringLiteral("b.qst"))});
    // Text is typed into a new untitled document, so it alone has unsaved changes.
    window->actFileNew->trigger();
    currentEditor()->SynEditor->insertAtCaret("text");
    idle();
    // Cancel is queued as the answer to the save question.
    prompts.answers = {TAskAnswer::Cancel};
    window->actFileCloseAll->trigger();
    idle();
    // The untitled one asked and refused; the two files closed.
    EXPECT_EQ(prompts.questions.size(), 1);
    ASSERT_EQ(tabCount(), 1);
    EXPECT_TRUE(ActiveDocument && ActiveDocument->GetModified());
}

TEST_F(Workbook, ExitWithAModifiedDocumentAnsweringCancelKeepsRunning)
{
    start({makeQuest(QStringLiteral("a.qst")), makeQuest(QStringLiteral("b.qst"))});
    // Tab 0 is a, which gets the change, while b stays unmodified.
    window->pctrlMain->setCurrentIndex(0);
    currentEditor()->SynEditor->insertAtCaret("changed");
    idle();
    prompts.answers = {TAskAnswer::Cancel};
    window->actFileExit->trigger();
    idle();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(tabCount(), 2);

    // Answering No lets the program close; the documents are not asked again.
    prompts.answers = {TAskAnswer::No};
    window->actFileExit->trigger();
    idle();
    EXPECT_FALSE(window->isVisible());
    // shutDown must not ask again. The question count stays at two, one for each exit attempt.
    shutDown();
    EXPECT_EQ(prompts.questions.size(), 2);
}

TEST_F(Workbook, CloseCommandCancelledStillActivatesTheLastDocument)
{
    start({makeQuest(QStringLiteral("a.qst")), makeQuest(QStringLiteral("b.qst"))});
    // a, not the last tab, is brought to the front and changed.
    window->pctrlMain->setCurrentIndex(0);
    focusCurrent();
    currentEditor()->SynEditor->insertAtCaret("changed");
    idle();
    // Cancel refuses the save question, so nothing closes. Yet the tab in front ends up being b,
    // the last one.
    prompts.answers = {TAskAnswer::Cancel};
    CommandsDataModule->actFileClose->trigger();
    idle();
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(currentTab(), QStringLiteral("b.qst"));
}

TEST_F(Workbook, LanguageChangeRetextsTheWindowAtOnce)
{
    start();
    const QString russianNew = window->actFileNew->text();
    // The start is in Russian, so text 200 is the Russian caption at this point.
    ASSERT_EQ(russianNew, QString::fromStdString(LangText(200)));
    frmSelLang->FormShow();
    ASSERT_TRUE(frmSelLang->SelectFile(QStringLiteral("english.lng")));
    // OK is followed by no idle, so the window must be retexted synchronously.
    frmSelLang->cmdOKClick();
    EXPECT_EQ(LanguageFileName, "english.lng");
    // LangText now reads the English file, so the same number gives the English caption.
    EXPECT_EQ(window->actFileNew->text(), QString::fromStdString(LangText(200)));
    EXPECT_NE(window->actFileNew->text(), russianNew);
    EXPECT_EQ(window->mFile->title(), QString::fromStdString(LangText(460)));
    EXPECT_EQ(CommandsDataModule->actFileSave->text(), QString::fromStdString(LangText(206)));
    // Written at once.
    EXPECT_EQ(settings().ReadString("Main", "Language", ""), "english.lng");
}

TEST_F(Workbook, LanguageDialogSelectsTheCurrentFileAndChangesNothingOnOk)
{
    start();
    frmSelLang->FormShow();
    ASSERT_NE(frmSelLang->LB->currentItem(), nullptr);
    // The dialog preselects the language file in use.
    EXPECT_EQ(frmSelLang->FileNameAt(frmSelLang->LB->currentRow()), QStringLiteral("russian.lng"));
    frmSelLang->cmdOKClick();
    // OK on the unchanged choice writes no Language entry, so the locale keeps deciding at the
    // next start.
    EXPECT_FALSE(settings().ValueExists("Main", "Language"));
}

TEST_F(Workbook, CommandLineFilesOpenInOrderBeforeTheWindowShows)
{
    const QStringList files = {makeQuest(QStringLiteral("one.qst")), makeQuest(QStringLiteral("two.qst")),
                               makeQuest(QStringLiteral("three.qst"))};
    // StartApplication is called directly instead of through start. Nothing shows the window, yet
    // all three tabs must already exist in the order given.
    window = StartApplication(programDir.path(), files);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(tabCount(), 3);
    EXPECT_EQ(tabText(0), QStringLiteral("one.qst"));
    EXPECT_EQ(tabText(1), QStringLiteral("two.qst"));
    EXPECT_EQ(tabText(2), QStringLiteral("three.qst"));
}

TEST_F(Workbook, StartsWithDefaultsWithoutASettingsFile)
{
    start();
    // Most of the screen, centred.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window takes four fifths of the available area each way, but at least 600 by 300. An
    // area of 1920 by 1040 gives 1536 by 832.
    const QSize expected(std::max(600, area.width() * 4 / 5), std::max(300, area.height() * 4 / 5));
    EXPECT_EQ(window->size(), expected);
    // The window centre lies within four pixels, counted as horizontal plus vertical distance, of
    // the area's centre.
    EXPECT_LE((window->geometry().center() - area.center()).manhattanLength(), 4);
    EXPECT_FALSE(window->StatusBar->isHidden());
    EXPECT_TRUE(window->actViewStatusbar->isChecked());
    EXPECT_EQ(window->BackgroundColor, clWhite);
    EXPECT_EQ(window->KeywordColor, clBlack);
    EXPECT_EQ(LanguageFileName, "russian.lng");
    EXPECT_EQ(CommandsDataModule->RecentFiles.RecentFileCount(), 0);
    // A start without settings writes no settings file.
    EXPECT_FALSE(QFile::exists(settingsPath()));

    // Exit writes all the window keys but no Language entry.
    shutDown();
    const TIniFile ini = settings();
    for (const char* key : {"Left", "Top", "Width", "Height", "Maximized", "ShowStatusbar", "WordWrap",
                            "BGColor", "KWColor"})
        EXPECT_TRUE(ini.ValueExists("Main", key)) << key;
    EXPECT_FALSE(ini.ValueExists("Main", "Language")) << "the locale keeps deciding until the user chooses";
    EXPECT_TRUE(ini.ReadSection("MRUFiles").empty());
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), expected.width());
    // A colour that has a name is written by that name.
    EXPECT_EQ(ini.ReadString("Main", "BGColor", ""), "clWhite");
}

TEST_F(Workbook, RecentFileKeysWithGapsLoadInKeyOrderAndAreWrittenBackPacked)
{
    // Keys 1, 3, 7, 8 and 9, with gaps between them.
    for (const int n : {1, 3, 7, 8, 9})
        writeSetting("MRUFiles", ("MRUFile" + std::to_string(n)).c_str(), "/q/file" + std::to_string(n) + ".qst");
    start();
    // All five entries load, ordered by key number.
    ASSERT_EQ(CommandsDataModule->RecentFiles.RecentFileCount(), 5);
    EXPECT_EQ(recent(0), "/q/file1.qst");
    EXPECT_EQ(recent(1), "/q/file3.qst");
    EXPECT_EQ(recent(2), "/q/file7.qst");
    EXPECT_EQ(recent(3), "/q/file8.qst");
    EXPECT_EQ(recent(4), "/q/file9.qst");
    shutDown();
    const TIniFile ini = settings();
    const char* expected[] = {"/q/file1.qst", "/q/file3.qst", "/q/file7.qst", "/q/file8.qst", "/q/file9.qst"};
    // They are written back as MRUFile1 to MRUFile5 with no gaps. Nothing from 6 up to 20 remains,
    // so the old keys 7, 8 and 9 are gone.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile" + std::to_string(i + 1), ""), expected[i]);
    for (int n = 6; n <= 20; ++n)
        EXPECT_FALSE(ini.ValueExists("MRUFiles", "MRUFile" + std::to_string(n))) << n;
}

TEST_F(Workbook, ExitWritesTheSettingsAndTheOpenFilesFirstTabOnTop)
{
    // The stored size is used at the start.
    writeSetting("Main", "Width", "800");
    writeSetting("Main", "Height", "500");
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString b = makeQuest(QStringLiteral("b.qst"));
    start({a, b});
    EXPECT_EQ(window->size(), QSize(800, 500));
    // The colours answer the two colour dialogs in the order they are triggered: the first for the
    // background, the second for keywords.
    prompts.colors = {QColor(255, 255, 192), QColor(0, 0, 255)};
    window->actAdfColor1->trigger();
    window->actKeyWordColor->trigger();
    // Toggling the command hides the status bar, which exit must store as 0.
    window->actViewStatusbar->trigger();
    idle();
    EXPECT_FALSE(window->actViewStatusbar->isChecked());
    window->actFileExit->trigger();
    idle();
    shutDown();

    const TIniFile ini = settings();
    // A colour without a name is written as $00 followed by the blue, green and red bytes in hex.
    // The 192 of blue is C0, and the 255 of green and of red are each FF.
    EXPECT_EQ(ini.ReadString("Main", "BGColor", ""), "$00C0FFFF");
    // Pure blue has a name and is written as that name.
    EXPECT_EQ(ini.ReadString("Main", "KWColor", ""), "clBlue");
    EXPECT_EQ(ini.ReadInteger("Main", "ShowStatusbar", 1), 0);
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 800);
    EXPECT_EQ(ini.ReadInteger("Main", "Height", 0), 500);
    // a, the first tab, is stored as MRUFile1 and b as the second, even though b was in front.
    EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile1", ""), a.toStdString());
    EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile2", ""), b.toStdString());
}

TEST_F(Workbook, ColourCommandsRecolourOpenAndLaterDocuments)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    prompts.colors = {QColor(192, 192, 192)};
    window->actAdfColor1->trigger();
    // The grey 192,192,192 is stored as clSilver.
    EXPECT_EQ(window->BackgroundColor, clSilver);
    // The keyword list's base colour follows the background colour.
    auto listColour = [this] { return currentEditor()->KeywordsBox->palette().color(QPalette::Base); };
    EXPECT_EQ(listColour(), QColor(192, 192, 192));
    // A document opened later takes the same background.
    window->actFileNew->trigger();
    idle();
    EXPECT_EQ(listColour(), QColor(192, 192, 192));

    // Each dialog starts at the colour it changes.
    prompts.colors.clear(); // cancelled
    // With no colour queued, the dialog is cancelled, but its start colour is still recorded. It
    // must be the keyword colour split into red, green and blue.
    window->actKeyWordColor->trigger();
    EXPECT_EQ(prompts.startColors.back(), QColor(RedOf(window->KeywordColor), GreenOf(window->KeywordColor),
                                                 BlueOf(window->KeywordColor)));
    window->actAdfColor1->trigger();
    EXPECT_EQ(prompts.startColors.back(), QColor(192, 192, 192));
}

TEST_F(Workbook, WordWrapFollowsTheFocusedDocument)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    focusCurrent();
    EXPECT_TRUE(window->actWordWrap->isChecked()); // documents start wrapped
    window->actWordWrap->trigger();
    idle();
    EXPECT_FALSE(window->actWordWrap->isChecked());
    // The command changes the focused document's own wrap, not just the check mark.
    EXPECT_FALSE(ActiveEditActions->IsWordWrap());
}

// The stored choice decides how documents open, and the Word Wrap command's
// last choice is stored at exit.
TEST_F(Workbook, WordWrapSettingIsReadBackAndFollowsTheCommand)
{
    {
        // The settings object lives in its own block, so it is destroyed before the start reads
        // the file.
        TIniFile ini = settings();
        ASSERT_FALSE(ini.WriteBool("Main", "WordWrap", false));
    }
    start({makeQuest(QStringLiteral("a.qst"))});
    focusCurrent();
    EXPECT_FALSE(ActiveEditActions->IsWordWrap());
    EXPECT_FALSE(window->actWordWrap->isChecked());
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_FALSE(ActiveEditActions->IsWordWrap()) << "a new document follows the setting too";

    // Turning wrap back on for the focused document also decides what later new documents get and
    // what exit stores.
    window->actWordWrap->trigger();
    idle();
    EXPECT_TRUE(ActiveEditActions->IsWordWrap());
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_TRUE(ActiveEditActions->IsWordWrap()) << "later documents follow the last choice";
    shutDown();
    EXPECT_TRUE(settings().ReadBool("Main", "WordWrap", false));
}

TEST_F(Workbook, AutosaveTickSavesTheFocusedDocumentAndRearms)
{
    const QString a = makeQuest(QStringLiteral("a.qst"));
    start({a});
    focusCurrent();
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
    // Ten minutes, in milliseconds.
    EXPECT_EQ(window->AutoSaveTimer->interval(), 10 * 60000);
    currentEditor()->SynEditor->insertAtCaret("; saved by the timer\r\n");
    idle();
    // The tick is called directly instead of waited for. It must write the text to disk and clear
    // the modified flag.
    window->AutoSaveTimerTimer();
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("; saved by the timer"));
    EXPECT_FALSE(ActiveDocument->GetModified());
    // The timer is still active afterwards, so the next tick will come.
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
}

TEST_F(Workbook, NewVersionTimerTicksOnce)
{
    start();
    EXPECT_TRUE(window->CheckVersionTimer->isActive());
    // The timer fires two seconds after the start.
    EXPECT_EQ(window->CheckVersionTimer->interval(), 2000);
    window->CheckVersionTimerTimer();
    // The tick stops its own timer, so the check runs once per start.
    EXPECT_FALSE(window->CheckVersionTimer->isActive());
    EXPECT_EQ(versionFetches, 1); // the tick ran the check once
}

TEST_F(Workbook, MinimisingWithoutATrayMinimisesNormally)
{
    start();
    window->MinimizeToTray();
    idle();
    // The outcome depends on the platform. With a tray, the window hides and comes back on
    // restore. Without one, it is minimised instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_TRUE(window->InTray());
        EXPECT_FALSE(window->isVisible());
        window->RestoreFromTray();
        EXPECT_TRUE(window->isVisible());
    } else {
        EXPECT_FALSE(window->InTray());
        EXPECT_TRUE(window->isMinimized());
    }
    // After a restore, or with no tray at all, the tray icon is hidden.
    EXPECT_FALSE(window->TrayIcon->isVisible());
}

TEST_F(Workbook, SnippetTextGoesIntoTheActiveDocument)
{
    start({makeQuest(QStringLiteral("a.qst"), QByteArray())});
    focusCurrent();
    // The snippet is inserted at the caret of the empty document.
    window->InsertSnippetIntoActiveDocument(QStringLiteral("pln Hi"));
    EXPECT_EQ(currentEditor()->SynEditor->wholeText(), "pln Hi");
    // Called without an argument, the insert takes its text from SnippetText, which is set here to
    // a fixed string.
    window->SnippetText = [] { return QStringLiteral("end"); };
    window->InsertSnippetIntoActiveDocument();
    EXPECT_EQ(currentEditor()->SynEditor->wholeText(), "pln Hiend");
    // Resetting ActiveDocument leaves the editor open but with no active document. The insert then
    // changes nothing.
    ActiveDocument.reset();
    window->InsertSnippetIntoActiveDocument(QStringLiteral("pln Hi")); // nothing to insert into
    EXPECT_EQ(currentEditor()->SynEditor->wholeText(), "pln Hiend");
}
