// Keys and clicks land where the user meant: the active document survives
// the focus visiting the rest of the window, a close hands the keyboard to
// the next document, the new-version check never runs the event loop itself,
// and the window shows which file and project are open.
#include "ShellTestSupport.h"

#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"
#include "projects/uSetProjectFile.h"
#include "quest/SynHighlighterZAK.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// Adds two helpers to the shared workbook fixture. The tests that follow rely on startActive
// having proved that the editor holds the keyboard, so a later focus check measures only what the
// test itself did and not a start that never focused anything.
class ShellTrust : public WorkbookFixture {
protected:
    // Starts with the files, shows the window active and gives the current
    // document's text the keyboard.
    void startActive(const QStringList& files)
    {
        start(files);
        window->activateWindow();
        // The focus checks below only hold once the window is active, so the wait comes before any
        // focus is set. The ASSERT aborts the start if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // MouseFocusReason mimics a click into the text, the usual way a user starts typing.
        currentEditor()->SynEditor->setFocus(Qt::MouseFocusReason);
        idle();
        // idle lets the queued focus events arrive first. The assertion stops the test at once if
        // the editor did not end up with the keyboard, so later failures cannot come from the
        // setup.
        ASSERT_EQ(QApplication::focusWidget(), currentEditor()->SynEditor);
    }

    // Builds a std::string from textView's result and converts it to a QString, so the tests can
    // compare the whole text with QStringLiteral values directly.
    static QString text(TEditorForm* form) { return QString::fromStdString(std::string(form->SynEditor->textView())); }
};

struct FocusCase {
    // name labels the generated test. moveFocus gets the main window and the document's form and
    // moves the focus to one place outside the editor's text.
    const char* name;
    std::function<void(TWorkbookMainForm* window, TEditorForm* form)> moveFocus;
};

// Lets gtest print a case by its name rather than dumping the bytes of the std::function inside
// it.
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusKeepsTheDocument : public ShellTrust, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusKeepsTheDocument, ActionsStayEnabled)
{
    startActive({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    // Typing first makes the document modified and gives it undo history, so Undo and Save have a
    // reason to be enabled. Without that they could be off for that reason alone, and the check
    // would prove nothing about the focus.
    QTest::keyClicks(form->SynEditor, QStringLiteral("typed "));
    idle();
    // A copy of the shared_ptr is kept, so the later comparison checks that the very same document
    // object is still the active one.
    const std::shared_ptr<IDocument> document = ActiveDocument;
    ASSERT_TRUE(document);

    // An ASSERT inside moveFocus only returns from the lambda. The test goes on, but the failure
    // is still recorded.
    GetParam().moveFocus(window, form);
    idle();
    // Guards the case itself: if the focus never left the editor, the enabled states below would
    // prove nothing.
    EXPECT_NE(QApplication::focusWidget(), form->SynEditor) << "the focus did move";
    EXPECT_EQ(ActiveDocument, document);
    // With no document these are all disabled, as the NoDocument case in the workbook tests
    // expects. So all of them staying enabled shows that the document stayed active while the
    // focus was elsewhere.
    for (QAction* action : {CommandsDataModule->actEditUndo, CommandsDataModule->actFileSave,
                            CommandsDataModule->actFileClose, CommandsDataModule->actSearchFind,
                            CommandsDataModule->actEditSelectAll, window->actFileRun})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    // The EditMenuOpen case leaves the Edit menu open as a popup. It is closed here so it cannot
    // swallow input in the next test.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// The cases cover the menu bar, an open menu, a toolbar button, the status bar, the form's three
// side lists and a separate dialog. The last lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Places, FocusKeepsTheDocument,
    ::testing::Values(
        FocusCase{"MenuBar", [](TWorkbookMainForm* w, TEditorForm*) { w->menuBar()->setFocus(Qt::MenuBarFocusReason); }},
        FocusCase{"EditMenuOpen",
                  [](TWorkbookMainForm* w, TEditorForm*) {
                      // What the menu's accelerator key does.
                      w->menuBar()->setFocus(Qt::MenuBarFocusReason);
                      // Making the menu's action active opens the Edit menu as its accelerator
                      // would. The menu appears through the event loop, so the case waits up to
                      // two seconds for it to become visible.
                      w->menuBar()->setActiveAction(w->mEdit->menuAction());
                      ASSERT_TRUE(QTest::qWaitFor([w] { return w->mEdit->isVisible(); }, 2000));
                  }},
        FocusCase{"ToolBar",
                  [](TWorkbookMainForm* w, TEditorForm*) { w->OpenButton->setFocus(Qt::MouseFocusReason); }},
        FocusCase{"StatusBar", [](TWorkbookMainForm* w, TEditorForm*) { w->StatusBar->setFocus(Qt::MouseFocusReason); }},
        FocusCase{"KeywordsList", [](TWorkbookMainForm*, TEditorForm* f) { f->KeywordsBox->setFocus(Qt::MouseFocusReason); }},
        FocusCase{"LocationsList",
                  [](TWorkbookMainForm*, TEditorForm* f) {
                      // The side lists sit on pages of PageControl1. The list's page is brought to
                      // the front first, since a hidden widget cannot take the focus.
                      f->PageControl1->setCurrentIndex(1);
                      f->LocationsBox->setFocus(Qt::TabFocusReason);
                  }},
        FocusCase{"InventoryList",
                  [](TWorkbookMainForm*, TEditorForm* f) {
                      // Page 2 holds the inventory list. Backtab completes the set of focus
                      // reasons tried, next to the mouse and Tab reasons of the other cases.
                      f->PageControl1->setCurrentIndex(2);
                      f->InventoryBox->setFocus(Qt::BacktabFocusReason);
                  }},
        FocusCase{"Dialog",
                  [](TWorkbookMainForm* w, TEditorForm*) {
                      // The window is the dialog's parent, and WA_DeleteOnClose deletes it once
                      // closed. Showing and activating it takes the active window away from the
                      // main window altogether, the strongest way the focus can leave.
                      auto* dialog = new QDialog(w);
                      dialog->setAttribute(Qt::WA_DeleteOnClose);
                      dialog->show();
                      dialog->activateWindow();
                      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+F4: the next document is active, has the keyboard, and gets what is typed.
TEST_F(ShellTrust, AfterACloseTheNextDocumentHasTheKeyboard)
{
    // Empty contents leave the editor text empty, so after typing, the whole text is exactly what
    // was typed.
    const QString a = makeQuest(QStringLiteral("a.qst"), "");
    const QString b = makeQuest(QStringLiteral("b.qst"), "");
    const QString c = makeQuest(QStringLiteral("c.qst"), "");
    startActive({a, b, c});
    // The last file given at start is the one in front, so c is the one Ctrl+F4 closes.
    ASSERT_EQ(currentTab(), QStringLiteral("c.qst"));

    // The key goes to whatever holds the focus, as a real key press would, rather than to a widget
    // the test picks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    idle();
    ASSERT_EQ(tabCount(), 2);
    // Closing the tab in front brings its left neighbour forward: c goes and b is next.
    EXPECT_EQ(currentTab(), QStringLiteral("b.qst"));
    ASSERT_TRUE(ActiveDocument);
    EXPECT_EQ(ActiveDocument->GetFileName(), b);
    // The keyboard must follow the tab change. Otherwise the next keys would go nowhere, or to the
    // editor that was just closed.
    EXPECT_EQ(QApplication::focusWidget(), currentEditor()->SynEditor);
    EXPECT_TRUE(CommandsDataModule->actFileSaveAs->isEnabled());
    EXPECT_TRUE(CommandsDataModule->actSearchReplace->isEnabled());

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    idle();
    EXPECT_EQ(text(currentEditor()), QStringLiteral("typed"));
    // Undo turning on proves the keys reached the document's own edit history, not just some
    // widget.
    EXPECT_TRUE(CommandsDataModule->actEditUndo->isEnabled());

    // Closing with the tab's own button works the same.
    prompts.answers = {TAskAnswer::No};
    // b now holds typed text, so closing it asks whether to save. The queued No lets it close
    // without writing the file.
    currentEditor()->cmdClose->click();
    idle();
    ASSERT_EQ(tabCount(), 1);
    // Only a remains, and it must be active and hold the keyboard just as after Ctrl+F4.
    EXPECT_EQ(ActiveDocument->GetFileName(), a);
    EXPECT_EQ(QApplication::focusWidget(), currentEditor()->SynEditor);
}

// Picking another tab makes its document the active one.
TEST_F(ShellTrust, TheTabInFrontIsTheActiveDocument)
{
    const QString a = makeQuest(QStringLiteral("a.qst"));
    const QString b = makeQuest(QStringLiteral("b.qst"));
    startActive({a, b});
    // Index 0 is a, the tab not in front after the start. The change comes from the tab widget
    // alone, with no click into the editor, yet both the active document and the keyboard must
    // follow.
    window->pctrlMain->setCurrentIndex(0);
    idle();
    ASSERT_TRUE(ActiveDocument);
    EXPECT_EQ(ActiveDocument->GetFileName(), a);
    EXPECT_EQ(QApplication::focusWidget(), currentEditor()->SynEditor);
}

// Keys typed while the check waits for the network land in order, in the
// editor, and the check itself never handles them.
TEST_F(ShellTrust, KeysTypedDuringTheVersionCheckLandInOrder)
{
    // Empty contents make the final text exactly the four posted letters.
    startActive({makeQuest(QStringLiteral("a.qst"), "")});
    TSynEditControl* editor = currentEditor()->SynEditor;
    TFetchDone answer;
    // The fake fetch never answers by itself. It keeps the completion callback, so the test
    // decides when the network reply arrives.
    VersionCheckEnv().Fetch = [&answer](const QUrl&, int, TFetchDone done) { answer = std::move(done); };
    VersionCheckEnv().PauseMs = 30;
    // postEvent only queues the press and release, so they reach the editor only when something
    // runs the event loop. The key code is derived from the letter: 'c' gives Qt::Key_A + 2.
    const auto post = [editor](char c) {
        const QString key(QChar::fromLatin1(c));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, key));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, key));
    };

    post('a');
    // a is still queued when the check starts. If CheckNewVersion ran the event loop itself, a
    // would already be in the text, so the text must still be empty right after the call.
    ASSERT_TRUE(CheckNewVersion(true));
    EXPECT_EQ(text(currentEditor()), QString()) << "the check ran the event loop";
    post('b');
    // The reply arrives from a timer 20 ms later, between the queued keys. answer is empty if the
    // fetch was never made, and the guard skips the call in that case.
    QTimer::singleShot(20, [&answer] {
        if (answer)
            answer(TPageFetch{true, "ZAKEdit v.0.0.1", {}});
    });
    post('c');
    // Waiting runs the event loop, which delivers the queued keys and the reply. Up to ten seconds
    // are allowed for the check to finish.
    ASSERT_TRUE(QTest::qWaitFor([] { return !VersionCheckRunning(); }, 10000));
    post('d');
    idle();
    // The order abcd shows that no key was lost or reordered around the check's own work.
    EXPECT_EQ(text(currentEditor()), QStringLiteral("abcd"));
}

TEST_F(ShellTrust, CommandLineNameOfNoFileOpensANewDocumentAndSaysSo)
{
    // The path lies in the documents folder, but no file is created there, so the start sees a
    // name with nothing behind it.
    const QString missing = docsDir.path() + QStringLiteral("/brand new.qst");
    start({missing});
    ASSERT_EQ(tabCount(), 1);
    EXPECT_EQ(currentTab(), QStringLiteral("brand new.qst"));
    // Panel 3 holds the message naming the file. The text comes from the language file, so it
    // follows the current language.
    EXPECT_EQ(window->PanelText(3), QString::fromStdString(FormatText(LangText(1055), "brand new.qst")));
    EXPECT_TRUE(prompts.errors.isEmpty());
    // Opening a new document under that name does not create the file on disk.
    EXPECT_FALSE(QFile::exists(missing));

    shutDown();
    // A fresh start with a file that does exist shows no such message, so the message above is not
    // simply always there.
    start({makeQuest(QStringLiteral("there.qst"))});
    EXPECT_TRUE(window->PanelText(3).isEmpty());
}

TEST_F(ShellTrust, TabAndTitleShowUnsavedChangesFileAndProject)
{
    const QString a = makeQuest(QStringLiteral("a.qst"));
    startActive({a});
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a.qst - ZAKEdit"));

    QTest::keyClicks(currentEditor()->SynEditor, QStringLiteral("x"));
    idle();
    // One keystroke marks the document as modified, shown by a star after the name on both the tab
    // and the title.
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst*"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a.qst* - ZAKEdit"));

    // With a project name set, saving clears the star, and the title puts the project caption,
    // made from the project file's bare name, between the file name and the program name.
    ProjectFileName = docsDir.path() + QStringLiteral("/game.qsproj");
    CommandsDataModule->actFileSave->trigger();
    idle();
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst"));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("a.qst - ") + QString::fromStdString(FormatText(LangText(1064), "game.qsproj"))
                  + QStringLiteral(" - ZAKEdit"));

    // The title is checked after idle, once both the close and the cleared project name have taken
    // effect. With no document and no project, the title is the program name alone.
    CommandsDataModule->actFileClose->trigger();
    ProjectFileName.clear();
    idle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZAKEdit"));
}

} // namespace

namespace {

// Keywords coloured only where they are statements: the choice reaches the
// open documents at once and the ones opened after it.
TEST_F(ShellTrust, StatementKeywordsChoiceReachesOpenAndNewDocuments)
{
    // In "p you or me", p at offset 0 is the statement, while or at offset 6 stands inside printed
    // text.
    startActive({makeQuest(QStringLiteral("a.qst"), QByteArray("p you or me\r\n"))});
    TEditorForm* form = currentEditor();
    ASSERT_TRUE(form->Highlighter->StatementKeywords()) << "on by default";
    // SCI_COLOURISE from 0 to -1 restyles the whole text first, so the style read back reflects
    // the highlighter's current settings and not an earlier styling pass.
    const auto styleAt = [](TEditorForm* f, long pos) {
        f->SynEditor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        return f->SynEditor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
    };
    const long p = 0, orAt = 6;
    // With the option on, or gets a style different from the statement p, so it is not coloured as
    // a keyword.
    EXPECT_NE(styleAt(form, orAt), styleAt(form, p)) << "\"or\" in printed text is no keyword";

    // Turning the option off must restyle the open document at once. Equal styles at both offsets
    // mean that or now counts as a keyword too.
    window->SetStatementKeywords(false);
    EXPECT_EQ(styleAt(form, orAt), styleAt(form, p)) << "every keyword coloured, at once";
    // A document opened later must take the window's choice instead of starting with the option
    // on.
    window->OpenDocumentFile(makeQuest(QStringLiteral("b.qst")));
    idle();
    ASSERT_NE(currentEditor(), form);
    EXPECT_FALSE(currentEditor()->Highlighter->StatementKeywords());

    // Turning it back on reaches both the newest document and the first one, whose or loses its
    // keyword colour again.
    window->SetStatementKeywords(true);
    EXPECT_TRUE(currentEditor()->Highlighter->StatementKeywords());
    EXPECT_NE(styleAt(form, orAt), styleAt(form, p));
}

} // namespace
