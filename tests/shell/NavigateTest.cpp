// The Navigate menu and Back/Forward along the jumps, across files.
#include "ShellTestSupport.h"

#include "documents/frmEditor.h"
#include "documents/uJumpHistory.h"
#include "documents/uSynEditControl.h"
#include "shell/uNavigateMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

class Navigate : public WorkbookFixture {
protected:
    // Builds a quest of the head, count lines "pln line i" and "end", all CRLF-ended; with
    // ":start\r\n" and 60 there are 62 lines, "pln line i" at zero-based line i + 1.
    static QByteArray lines(const char* head, int count)
    {
        QByteArray text = head;
        for (int i = 0; i < count; ++i)
            text += "pln line " + QByteArray::number(i) + "\r\n";
        return text + "end\r\n";
    }
    int caretLine() const { return currentEditor()->SynEditor->caretPos().line - 1; }
    static void placeCaret(TEditorForm* form, int line) { form->SynEditor->setCaretPos({1, line + 1}); }
};

TEST_F(Navigate, BackAndForwardReturnAlongJumpsAcrossFiles)
{
    const QString a = makeQuest(QStringLiteral("a.qst"), lines(":start\r\n", 60));
    const QString b = makeQuest(QStringLiteral("b.qst"), lines(":cave\r\n", 60));
    start({a, b});
    window->pctrlMain->setCurrentIndex(0);
    focusCurrent();
    TEditorForm* first = currentEditor();
    placeCaret(first, 3);
    ShowLineNearTop(*first->SynEditor, 40); // a jump within a.qst
    EXPECT_EQ(caretLine(), 40);

    // A jump into the other file, made from a.qst's line 40.
    window->pctrlMain->setCurrentIndex(1);
    TEditorForm* second = currentEditor();
    ShowLineNearTop(*second->SynEditor, 25);
    focusCurrent();

    // Called directly to refresh the enabled states without waiting for idle; after two jumps
    // there is a step back but none forward.
    window->NavigateMenu->UpdateActions();
    EXPECT_TRUE(window->NavigateMenu->actBack->isEnabled());
    EXPECT_FALSE(window->NavigateMenu->actForward->isEnabled());
    window->NavigateMenu->actBack->trigger();
    idle();
    EXPECT_EQ(currentEditor(), first);
    EXPECT_EQ(caretLine(), 40);
    // Alt+Left in the editor goes on back.
    QTest::keyClick(first->SynEditor, Qt::Key_Left, Qt::AltModifier);
    idle();
    EXPECT_EQ(caretLine(), 3);
    // Forward twice comes to b.qst's line 25 again.
    QTest::keyClick(first->SynEditor, Qt::Key_Right, Qt::AltModifier);
    idle();
    // Alt+Right undoes the Alt+Left step, so the caret is back at 40 before the last step forward.
    EXPECT_EQ(caretLine(), 40);
    window->NavigateMenu->actForward->trigger();
    idle();
    EXPECT_EQ(currentEditor(), second);
    EXPECT_EQ(caretLine(), 25);
}

TEST_F(Navigate, BackOpensAClosedFileAgain)
{
    const QString a = makeQuest(QStringLiteral("a.qst"), lines(":start\r\n", 30));
    const QString b = makeQuest(QStringLiteral("b.qst"), lines(":cave\r\n", 30));
    start({a, b});
    window->pctrlMain->setCurrentIndex(0);
    focusCurrent();
    placeCaret(currentEditor(), 7);
    window->pctrlMain->setCurrentIndex(1);
    ShowLineNearTop(*currentEditor()->SynEditor, 12);
    // a.qst closed after the jump: Back opens it and puts the caret back.
    window->pctrlMain->setCurrentIndex(0);
    focusCurrent();
    CommandsDataModule->actFileClose->trigger();
    idle();
    // ASSERT stops here, since the tab count after Back means nothing unless the close left one
    // tab.
    ASSERT_EQ(tabCount(), 1);
    window->NavigateMenu->actBack->trigger();
    idle();
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(currentTab(), QStringLiteral("a.qst"));
    EXPECT_EQ(caretLine(), 7);
}

TEST_F(Navigate, MenuShowsEachCommandWithItsKeysAndRunsItInTheActiveEditor)
{
    // Zero-based lines: 0 ":start", 1 "goto cave", 2 "end", 3 ":cave", then 20 pln lines and a
    // last "end".
    const QString a = makeQuest(QStringLiteral("a.qst"), QByteArray(":start\r\ngoto cave\r\nend\r\n") + lines(":cave\r\n", 20));
    start({a});
    focusCurrent();
    EXPECT_TRUE(window->NavigateMenu->actDefinition->text().endsWith(QStringLiteral("\tF12")))
        << window->NavigateMenu->actDefinition->text().toStdString();
    EXPECT_TRUE(window->NavigateMenu->actBack->text().contains(QLatin1Char('\t')));
    EXPECT_TRUE(window->NavigateMenu->actDefinition->shortcut().isEmpty()) << "the editor binds F12 itself";
    EXPECT_TRUE(window->menuBar()->actions().contains(window->mNavigate->menuAction()));

    currentEditor()->SynEditor->setCaretPos({7, 2}); // on "cave" of "goto cave"
    window->NavigateMenu->actDefinition->trigger();
    idle();
    EXPECT_EQ(caretLine(), 3) << "the head :cave";
    window->NavigateMenu->actDuplicate->trigger();
    idle();
    EXPECT_EQ(currentEditor()->SynEditor->lineText(4), ":cave");

    // The editor's context menu offers the jumps too.
    TEditorForm* form = currentEditor();
    // Opens the popup at a point inside the form; it is hidden again afterwards so it does not
    // stay open for later steps.
    form->pmnuEditorPopup(form->mapToGlobal(QPoint(300, 20)));
    EXPECT_TRUE(form->pmnuEditor->actions().contains(window->NavigateMenu->actDefinition));
    form->pmnuEditor->hide();
}

} // namespace
