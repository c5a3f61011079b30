// The snippet library and editor driven as a user does: listing, previewing,
// saving, refusing unsafe names, replacing, deleting, editing, and Add Snippet
// from a document's selection.
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippets.h"

#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"
#include "snippets/SnippetTestSupport.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "snippets/uSnippetStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test gets a fresh temporary documents folder, a library window rooted there, and an Add
// Snippet editor built with a pointer to that library; the prompts scope routes messages and
// questions to the recorder, so tests read what was asked and script the answers.
class SnippetLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test stops if the temporary folder could not be made, because every path used later
        // is built from it.
        ASSERT_TRUE(documents.isValid());
        library = std::make_unique<TfSnippets>(documents.path());
        editor = std::make_unique<TfAddSnippet>(library.get());
        // A non-empty FolderError means the library could not prepare its folder, so no check
        // should run against it.
        ASSERT_EQ(library->FolderError(), QString());
    }
    void TearDown() override
    {
        // The editor holds a pointer to the library, so it is destroyed first and that pointer
        // never outlives the library.
        editor.reset();
        library.reset();
    }

    // The helpers below append a file name directly onto this folder, so it ends with a separator;
    // for example, SnippetFileName(0) equals folder() + "a.b.txt".
    QString folder() const { return QString::fromStdString(library->SnippetsFolder); }
    // put takes the full file name with its extension, while fileOf and exists take a snippet name
    // and add ".txt" themselves.
    void put(const QString& name, const std::string& bytes) { WriteAll(folder() + name, bytes); }
    std::string fileOf(const QString& name) const { return ReadAll(folder() + name + QStringLiteral(".txt")); }
    bool exists(const QString& name) const { return QFile::exists(folder() + name + QStringLiteral(".txt")); }

    // Rows are read in display order, so comparing the result also checks how the list is sorted.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < library->LB->count(); ++i)
            names << library->LB->item(i)->text();
        return names;
    }
    // A list can keep a current row while nothing is selected; the tests treat that state as no
    // selection and get an empty string.
    QString selected() const
    {
        const QListWidgetItem* item = library->LB->currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }
    // Delete and Edit must follow OK's enabled state; a mismatch fails the test, but OK's state is
    // still returned so the caller's check runs too.
    bool buttonsEnabled() const
    {
        const bool ok = library->cmdOK->isEnabled();
        EXPECT_EQ(library->cmdDel->isEnabled(), ok);
        EXPECT_EQ(library->cmdEdit->isEnabled(), ok);
        return ok;
    }
    std::string preview() const { return library->RE->wholeText(); }

    // Clicking the centre of the row's rectangle in the viewport drives selection through the
    // mouse path a user takes, rather than through setCurrentRow.
    void clickRow(int row)
    {
        QListWidget* lb = library->LB;
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(row)).center());
    }

    // Every file under the documents folder, so that a test can see that
    // nothing was written anywhere.
    QStringList allFiles() const
    {
        QStringList files;
        // Hidden entries are included so a stray dot file also counts as a write.
        QDirIterator it(documents.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Sorting makes two snapshots compare equal whatever order the iterator visits entries in.
        files.sort();
        return files;
    }

    // Opens the editor with `opener`, types the name and the code, presses OK
    // and reports whether the editor was still open afterwards.
    bool saveThroughEditor(QPushButton* opener, const QString& name, const std::string& code)
    {
        // The handler is queued before the click that opens the editor; if OK leaves the editor
        // open, it closes it with cmdClose so the opening click can finish.
        bool stillOpen = false;
        WhenModal([&] {
            editor->Edit1->setText(name);
            editor->RE->loadText(code, TLineBreak::CrLf);
            QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
            // Visibility is read right after OK: a refused name keeps the editor open, while a
            // saved or blank one closes it.
            stillOpen = editor->isVisible();
            if (stillOpen)
                QTest::mouseClick(editor->cmdClose, Qt::LeftButton);
        });
        QTest::mouseClick(opener, Qt::LeftButton);
        return stillOpen;
    }

    TTestProgramFolder program;
    TRecordingPrompts prompts;
    TPromptsScope promptsScope{&prompts};
    QTemporaryDir documents;
    std::unique_ptr<TfSnippets> library;
    std::unique_ptr<TfAddSnippet> editor;
};

// Only .txt files are listed, and only the extension is stripped, so "a.b" keeps its inner dot. It
// sorts before "My loc", the reverse of plain code-unit order, where 'M' comes before 'a'.
TEST_F(SnippetLibrary, ShowListsTheFilesByNameAndSelectingOnePreviewsIt)
{
    put(QStringLiteral("My loc.txt"), ":loc\r\nend");
    put(QStringLiteral("a.b.txt"), "pln a.b");
    put(QStringLiteral("notes.md"), "not a snippet");
    library->show();
    EXPECT_EQ(library->windowTitle(), QStringLiteral("Snippets"));
    EXPECT_EQ(library->cmdClose->text(), Lang(100));
    EXPECT_EQ(library->cmdDel->text(), Lang(655));
    EXPECT_EQ(library->cmdAdd->text(), Lang(656));
    EXPECT_EQ(library->cmdEdit->text(), Lang(657));
    EXPECT_EQ(library->cmdOK->text(), Lang(658));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("a.b"), QStringLiteral("My loc")}));
    // A freshly shown library has no selection, so Delete, Edit and OK all start disabled.
    EXPECT_EQ(selected(), QString());
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_FALSE(library->lblFolderError->isVisible());

    clickRow(0);
    // Row 0 maps back to its full file path, extension included.
    EXPECT_EQ(library->SnippetFileName(0), folder().toStdString() + "a.b.txt");
    EXPECT_EQ(preview(), "pln a.b");
    EXPECT_TRUE(buttonsEnabled());
    clickRow(1);
    // The preview shows the file's bytes as they are, including its CR LF.
    EXPECT_EQ(preview(), ":loc\r\nend");
}

TEST_F(SnippetLibrary, SavedNameIsTrimmedListedSelectedAndPreviewed)
{
    library->show();
    // "  Greeting \t" is trimmed to "Greeting" before saving, and a successful save closes the
    // editor without any prompt.
    EXPECT_FALSE(saveThroughEditor(library->cmdAdd, QStringLiteral("  Greeting \t"), "pln Hi\r\nend"));
    EXPECT_EQ(fileOf(QStringLiteral("Greeting")), "pln Hi\r\nend");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Greeting")});
    EXPECT_EQ(selected(), QStringLiteral("Greeting"));
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(preview(), "pln Hi\r\nend");
    EXPECT_TRUE(prompts.calls.empty());

    // Opened again, the library shows the snippet selected with its text.
    library->hide();
    // Showing the library again restores both the selection and the preview of the last saved
    // snippet.
    library->show();
    EXPECT_EQ(selected(), QStringLiteral("Greeting"));
    EXPECT_EQ(preview(), "pln Hi\r\nend");
}

TEST_F(SnippetLibrary, NameOfBlanksSavesNothingAndTheEditorCloses)
{
    library->show();
    const QStringList before = allFiles();
    // A name of only blanks trims to empty; the editor closes, nothing is written anywhere, and
    // the user is not told anything.
    EXPECT_FALSE(saveThroughEditor(library->cmdAdd, QStringLiteral("   "), "pln lost?"));
    EXPECT_EQ(allFiles(), before);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(prompts.calls.empty());
}

// name only labels the test instance through PrintTo; text is what gets typed into the name field.
struct UnsafeCase {
    std::string name;
    QString text;

    friend void PrintTo(const UnsafeCase& c, std::ostream* os) { *os << c.name; }
};

class UnsafeSnippetName : public SnippetLibrary, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeSnippetName, IsRefusedWithAMessageAndNothingIsWritten)
{
    library->show();
    const QStringList before = allFiles();
    // An unsafe name keeps the editor open, so the user can correct it.
    EXPECT_TRUE(saveThroughEditor(library->cmdAdd, GetParam().text, "pln kept"));
    EXPECT_EQ(allFiles(), before);
    // Exactly one error message is expected for each refused save.
    ASSERT_EQ(prompts.texts("error").size(), 1u);
    EXPECT_TRUE(listed().isEmpty());
}

// " .. " checks that the name is trimmed before it is judged; after trimming it is "..".
INSTANTIATE_TEST_SUITE_P(Cases, UnsafeSnippetName,
                         ::testing::Values(UnsafeCase{"ClimbsOut", QStringLiteral("../evil")},
                                           UnsafeCase{"SubFolder", QStringLiteral("sub/loc")},
                                           UnsafeCase{"DotDot", QStringLiteral(" .. ")},
                                           UnsafeCase{"ControlCharacter", QStringLiteral("a\x01z")}),
                         CaseName());

TEST_F(SnippetLibrary, SavingUnderAnExistingNameReplacesItAndSelectsIt)
{
    put(QStringLiteral("alpha.txt"), "first");
    put(QStringLiteral("loc.txt"), "old code");
    library->show();
    // Saving over an existing name replaces the file without adding a second list entry, and the
    // replaced snippet becomes the selection.
    EXPECT_FALSE(saveThroughEditor(library->cmdAdd, QStringLiteral("loc"), "new code"));
    EXPECT_EQ(fileOf(QStringLiteral("loc")), "new code");
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("alpha"), QStringLiteral("loc")}));
    EXPECT_EQ(selected(), QStringLiteral("loc"));
    EXPECT_EQ(preview(), "new code");
}

// With three snippets and the first one deleted, no earlier row exists, so the selection is
// cleared, the preview is emptied and the buttons turn off.
TEST_F(SnippetLibrary, DeletingTheFirstEntryLeavesNothingSelected)
{
    for (const char* name : {"a", "b", "c"})
        put(QLatin1String(name) + QStringLiteral(".txt"), std::string("code ") + name);
    library->show();
    clickRow(0);
    // The answer is scripted before the click, because Delete asks for confirmation first.
    prompts.answers = {TAskAnswer::Yes};
    QTest::mouseClick(library->cmdDel, Qt::LeftButton);
    EXPECT_FALSE(exists(QStringLiteral("a")));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(selected(), QString());
    EXPECT_EQ(preview(), "");
    EXPECT_FALSE(buttonsEnabled());
}

// Deleting row 2 selects row 1 ("b") and shows its code, i.e. the entry just before the deleted
// one.
TEST_F(SnippetLibrary, DeletingALaterEntrySelectsAndPreviewsTheOneBefore)
{
    for (const char* name : {"a", "b", "c"})
        put(QLatin1String(name) + QStringLiteral(".txt"), std::string("code ") + name);
    library->show();
    clickRow(2);
    prompts.answers = {TAskAnswer::Yes};
    QTest::mouseClick(library->cmdDel, Qt::LeftButton);
    EXPECT_FALSE(exists(QStringLiteral("c")));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(selected(), QStringLiteral("b"));
    EXPECT_EQ(preview(), "code b");
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(prompts.texts("question"), std::vector<QString>{QStringLiteral("Delete the snippet \"c\"?")});
}

TEST_F(SnippetLibrary, DeleteAsksFirstAndNoKeepsTheSnippet)
{
    put(QStringLiteral("a.txt"), "code a");
    library->show();
    clickRow(0);
    // Answering No leaves the file, the selection and the preview as they were, after exactly one
    // question.
    prompts.answers = {TAskAnswer::No};
    QTest::mouseClick(library->cmdDel, Qt::LeftButton);
    EXPECT_TRUE(exists(QStringLiteral("a")));
    EXPECT_EQ(selected(), QStringLiteral("a"));
    EXPECT_EQ(preview(), "code a");
    EXPECT_EQ(prompts.texts("question").size(), 1u);
}

// File "one\ntwo" with the cursor at (1, 3), the end of "two": typing "!" makes SnippetText return
// "one\r\ntwo!", with LF turned into CR LF. Clicking the same row again neither reloads the file
// nor asks anything, and the file on disk stays untouched.
TEST_F(SnippetLibrary, PreviewEditsReachTheInsertTextAndStayWhileTheSnippetStaysChosen)
{
    put(QStringLiteral("loc.txt"), "one\ntwo");
    library->show();
    clickRow(0);
    library->RE->setCursorPosition(1, 3);
    QTest::keyClicks(library->RE, QStringLiteral("!"));
    EXPECT_EQ(library->SnippetText(), QStringLiteral("one\r\ntwo!"));
    clickRow(0); // the same entry again
    EXPECT_EQ(library->SnippetText(), QStringLiteral("one\r\ntwo!"));
    EXPECT_EQ(fileOf(QStringLiteral("loc")), "one\ntwo");
    EXPECT_TRUE(prompts.calls.empty());
}

struct PreviewLeaveCase {
    const char* name;
    TAskAnswer answer;
    std::string expectedFile;
};

void PrintTo(const PreviewLeaveCase& c, std::ostream* os) { *os << c.name; }

// Each case answers the save question with Yes or No and names the bytes file a must then hold.
class PreviewEditsOnLeaving : public SnippetLibrary, public ::testing::WithParamInterface<PreviewLeaveCase> {};

TEST_P(PreviewEditsOnLeaving, AreAskedAboutWhenAnotherSnippetIsChosen)
{
    const PreviewLeaveCase& c = GetParam();
    put(QStringLiteral("a.txt"), "one\ntwo");
    put(QStringLiteral("b.txt"), "code b");
    library->show();
    clickRow(0);
    library->RE->setCursorPosition(1, 3);
    QTest::keyClicks(library->RE, QStringLiteral("!"));
    prompts.answers = {c.answer};
    // Choosing row b after editing a's preview triggers exactly one question about a. Yes writes
    // the edit back with the file's LF breaks, and No leaves the file alone.
    clickRow(1);
    EXPECT_EQ(prompts.texts("question"),
              std::vector<QString>{QStringLiteral("The code of the snippet \"a\" was changed. Save the changes?")});
    EXPECT_EQ(fileOf(QStringLiteral("a")), c.expectedFile); // its own line breaks kept
    EXPECT_EQ(preview(), "code b");
    // Returning to a shows the file's current contents, and because that preview is unchanged,
    // leaving or returning asks nothing more.
    clickRow(0);
    EXPECT_EQ(preview(), c.expectedFile);
    EXPECT_EQ(prompts.texts("question").size(), 1u) << "unchanged previews ask nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewEditsOnLeaving,
                         ::testing::Values(PreviewLeaveCase{"Save", TAskAnswer::Yes, "one\ntwo!"},
                                           PreviewLeaveCase{"Discard", TAskAnswer::No, "one\ntwo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnippetLibrary, EditWithAnotherNameRenamesTheSnippet)
{
    put(QStringLiteral("alpha.txt"), "code");
    put(QStringLiteral("zeta.txt"), "other");
    library->show();
    clickRow(0);
    // Edit acts on the selected row; a new name removes alpha.txt, writes Beta.txt with the same
    // code, and re-sorts the list.
    WhenModal([&] {
        editor->Edit1->setText(QStringLiteral("Beta"));
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(library->cmdEdit, Qt::LeftButton);
    EXPECT_FALSE(exists(QStringLiteral("alpha")));
    EXPECT_EQ(fileOf(QStringLiteral("Beta")), "code");
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Beta"), QStringLiteral("zeta")}));
    EXPECT_EQ(selected(), QStringLiteral("Beta"));

    // Only letter case changed: still one snippet.
    WhenModal([&] {
        editor->Edit1->setText(QStringLiteral("beta"));
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(library->cmdEdit, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("beta"), QStringLiteral("zeta")}));
    EXPECT_EQ(fileOf(QStringLiteral("beta")), "code");
}

TEST_F(SnippetLibrary, EditKeepsTheCodePageAndLineBreaksOfTheFile)
{
    // Windows-1251 with LF line breaks: "Привет", LF, "end".
    put(QStringLiteral("loc.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\nend");
    library->show();
    clickRow(0);
    WhenModal([&] {
        // Opened for editing, the dialog fills the name and the decoded text from the file.
        EXPECT_EQ(editor->windowTitle(), Lang(652));
        EXPECT_EQ(editor->lName->text(), Lang(653));
        EXPECT_EQ(editor->lCode->text(), Lang(654));
        EXPECT_EQ(editor->Edit1->text(), QStringLiteral("loc"));
        EXPECT_EQ(editor->RE->wholeText(), "Привет\nend");
        // The cursor at (1, 3) sits at the end of "end", so Return and "x" append a line break and
        // "x". The test then expects the file rewritten in its own code page and with LF breaks.
        editor->RE->setCursorPosition(1, 3);
        QTest::keyClick(editor->RE, Qt::Key_Return);
        QTest::keyClicks(editor->RE, QStringLiteral("x"));
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(library->cmdEdit, Qt::LeftButton);
    EXPECT_EQ(fileOf(QStringLiteral("loc")), "\xCF\xF0\xE8\xE2\xE5\xF2\nend\nx");
    EXPECT_EQ(preview(), "Привет\nend\nx");
}

TEST(SnippetLibraryFolder, FolderThatCannotBeMadeGivesAnEmptyListAndTheReason)
{
    TTestProgramFolder program;
    QTemporaryDir documents;
    // A plain file named ZAKEdit stands where the folder would have to be made, so the library
    // cannot create its folders.
    WriteAll(documents.filePath(QStringLiteral("ZAKEdit")), "a file in the way");
    TfSnippets library(documents.path());
    TfAddSnippet editor(&library);
    EXPECT_NE(library.FolderError(), QString());

    library.show();
    EXPECT_EQ(library.LB->count(), 0);
    // The error label is shown and names the blocking path, and the list stays empty.
    EXPECT_TRUE(library.lblFolderError->isVisible());
    EXPECT_TRUE(library.lblFolderError->text().contains(QStringLiteral("ZAKEdit")))
        << library.lblFolderError->text().toStdString();

    // Once the cause is gone the next visit makes the folders.
    library.hide();
    ASSERT_TRUE(QFile::remove(documents.filePath(QStringLiteral("ZAKEdit"))));
    // Showing the library again retries; once the file is gone, ZAKEdit/Snippets is created and
    // the error clears.
    library.show();
    EXPECT_EQ(library.FolderError(), QString());
    EXPECT_FALSE(library.lblFolderError->isVisible());
    EXPECT_TRUE(QFileInfo(documents.filePath(QStringLiteral("ZAKEdit/Snippets"))).isDir());
}

// A program folder that ships the starter snippets, as an installed one does.
void shipStarterSnippets(const TTestProgramFolder& program)
{
    namespace fs = std::filesystem;
    // Copies the repository's data/snippets tree into the test program folder's data/snippets,
    // recursively.
    fs::copy(fs::path(ZAK_FIXTURES_DIR "/../../data/snippets"), fs::path(program.filePath(QStringLiteral("data/snippets")).toStdString()),
             fs::copy_options::recursive);
}

// The interface language file to use, and one snippet name the starter set for that language must
// contain.
struct StarterCase {
    const char* language;
    const char* oneOfThem;
};

class StarterSnippets : public ::testing::TestWithParam<StarterCase> {};

// A documents folder with no library yet receives the starter snippets for the chosen interface
// language: at least three of them, each of which reads back with non-empty text.
TEST_P(StarterSnippets, ANewLibraryStartsWithThemInTheInterfaceLanguage)
{
    TTestProgramFolder program(GetParam().language);
    shipStarterSnippets(program);
    QTemporaryDir documents;
    TfSnippets library(documents.path());
    library.show();
    QStringList names;
    for (int i = 0; i < library.LB->count(); ++i)
        names << library.LB->item(i)->text();
    EXPECT_GE(names.size(), 3) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8(GetParam().oneOfThem))) << names.join(QLatin1Char(',')).toStdString();
    // Each reads back as a snippet with code in it.
    for (const QString& name : names) {
        TSnippet snippet;
        // Each listed name is read back through the free SnippetFileName and ReadSnippet, not
        // through the window.
        EXPECT_TRUE(ReadSnippet(SnippetFileName(library.SnippetsFolder, name.toStdString()), snippet));
        EXPECT_FALSE(snippet.text.empty()) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StarterSnippets,
                         ::testing::Values(StarterCase{"english.lng", "Location with buttons"},
                                           StarterCase{"russian.lng", "Локация с кнопками"}));

// An existing Snippets folder, even an empty one, means no starter snippets are copied.
TEST(StarterSnippetsOnce, AnExistingLibraryGetsNone)
{
    TTestProgramFolder program;
    shipStarterSnippets(program);
    QTemporaryDir documents;
    ASSERT_TRUE(QDir().mkpath(documents.filePath(QStringLiteral("ZAKEdit/Snippets"))));
    TfSnippets library(documents.path());
    library.show();
    EXPECT_EQ(library.LB->count(), 0) << "a library the user emptied stays empty";
}

// Add Snippet from a document window's popup menu.
class AddSnippetFromDocument : public SnippetLibrary {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the library and the editor exist before the document
        // window that adds snippets to them.
        SnippetLibrary::SetUp();
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(800, 500);
        tabs->show();
        // A new document with no file name is opened in a shown tab, then cast to TEditor to reach
        // its editor window.
        document = DocumentFactory->CreateInTab(tabs.get());
        document->OpenFile(QString(), clWhite, clBlack);
        window = static_cast<TEditor*>(document.get())->Window;
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // ShuttingDown stays set while the tabs are destroyed and posted deferred deletions are
        // delivered; only after that are the document, the active-document globals and the factory
        // reset for the next test.
        EditorServices().ShuttingDown = true;
        tabs.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        document.reset();
        ActiveDocument.reset();
        ActiveEditActions.reset();
        ActiveFileActions.reset();
        ActiveSearchActions.reset();
        DocumentFactory = MakeEditorFactory();
        EditorServices().ShuttingDown = false;
        SnippetLibrary::TearDown();
    }

    std::unique_ptr<QTabWidget> tabs;
    std::shared_ptr<IDocument> document;
    TEditorForm* window = nullptr;
};

TEST_F(AddSnippetFromDocument, SelectionEndingWithALineBreakArrivesWithoutIt)
{
    const std::string text = "pln a\r\npln b\r\nend";
    window->SynEditor->loadText(text, TLineBreak::CrLf);
    // Bytes 0 to text.find("end") = 14 cover "pln a\r\npln b\r\n", so the selection ends with a CR
    // LF.
    window->SynEditor->selectBytes(0, text.find("end"));
    std::string arrived;
    int lines = 0;
    WhenModal([&] {
        arrived = editor->RE->wholeText();
        lines = editor->RE->lineCount();
        EXPECT_EQ(editor->Edit1->text(), QString());
        editor->Edit1->setText(QStringLiteral("two lines"));
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    // The handler checks that the editor opens with an empty name and the selection without its
    // trailing break: 2 lines, and that text is saved and offered by the library.
    window->mAddSnippetClick();
    EXPECT_EQ(arrived, "pln a\r\npln b");
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(fileOf(QStringLiteral("two lines")), "pln a\r\npln b");
    EXPECT_EQ(library->SnippetText(), QStringLiteral("pln a\r\npln b"));
}

TEST_F(AddSnippetFromDocument, LinesInsideTheSelectionStayIntact)
{
    const std::string text = ":loc\npln  indented\n\nend";
    window->SynEditor->loadText(text, TLineBreak::Lf);
    // The whole LF text is selected, including an empty line and a doubled space, with no trailing
    // break.
    window->SynEditor->selectBytes(0, text.size());
    WhenModal([&] {
        EXPECT_EQ(editor->RE->wholeText(), text);
        editor->Edit1->setText(QStringLiteral("loc"));
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    window->mAddSnippetClick();
    // Written with the editor's CR LF, every line as it was, no break added.
    EXPECT_EQ(fileOf(QStringLiteral("loc")), ":loc\r\npln  indented\r\n\r\nend");
}

} // namespace
