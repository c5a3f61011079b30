// The Play pane inside the main window: its dock remembers whether it was open,
// and a play on the worker goes on beside the editor: a choice, a live edit
// replayed, and keys typed while the worker runs land in the editor.
#include "ShellTestSupport.h"

#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"
#include "player/frmPlayPane.h"

#include <QDockWidget>
#include <QTest>

namespace {

class PlayWindow : public WorkbookFixture {
protected:
    bool visibleSetting() const { return settings().ReadBool("Play", "Visible", false); }
    TPlayPane* pane() const { return window->PlayDock->Pane(); }
    QDockWidget* dock() const { return window->PlayDock->Dock(); }
    bool settled() const { return pane()->Playing() && !pane()->Busy(); }
};

TEST_F(PlayWindow, TheDockIsOpenAtTheNextStartIfItWasOpenAtTheLastExit)
{
    const QString quest = makeQuest(QStringLiteral("a.qst"));
    start({quest});
    focusCurrent();
    ASSERT_NE(window->PlayDock, nullptr);
    EXPECT_FALSE(dock()->isVisible()) << "closed at the first start";

    // A play shows the pane; the next start shows it again.
    QTest::keyClick(currentEditor()->SynEditor, Qt::Key_F5);
    EXPECT_TRUE(dock()->isVisible());
    shutDown();
    EXPECT_TRUE(visibleSetting());
    start({quest});
    EXPECT_TRUE(QTest::qWaitFor([this] { return dock()->isVisible(); }, 3000));

    // Closed with its own close button, it stays closed.
    dock()->close();
    idle();
    shutDown();
    EXPECT_FALSE(visibleSetting());
    start({quest});
    idle();
    EXPECT_FALSE(dock()->isVisible());

    // Opened from the View menu's toggle, it is open again next time.
    window->PlayDock->ToggleAction()->trigger();
    EXPECT_TRUE(dock()->isVisible());
    shutDown();
    start({quest});
    EXPECT_TRUE(QTest::qWaitFor([this] { return dock()->isVisible(); }, 3000));
}

TEST_F(PlayWindow, APlayOnTheWorkerTakesChoicesFollowsEditsAndLeavesTypingToTheEditor)
{
    // Lines: 0 :start  1 pln Hall  2 btn cellar, Down  3 end  4 :cellar  5 pln Cellar  6 end
    start({makeQuest(QStringLiteral("q.qst"), ":start\npln Hall\nbtn cellar, Down\nend\n:cellar\npln Cellar\nend\n")});
    focusCurrent();
    TSynEditControl* editor = currentEditor()->SynEditor;
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_TRUE(pane()->Busy() || pane()->Playing());
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 5000));
    EXPECT_EQ(pane()->ShownText().trimmed(), "Hall");
    ASSERT_TRUE(pane()->ClickButton(0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 5000));
    EXPECT_EQ(pane()->ShownText().trimmed(), "Cellar");

    // An edit in the cellar's text: the play starts again on the new text,
    // replays the choice and shows the changed line; the editor keeps the focus.
    editor->setFocus();
    editor->setCaretPos({11, 6}); // after "pln Cellar"
    QTest::keyClicks(editor, "!");
    // Keys typed while the worker replays land in the editor, in order.
    QTest::keyClicks(editor, "?");
    EXPECT_EQ(editor->lineText(5), "pln Cellar!?");
    EXPECT_EQ(QApplication::focusWidget(), editor);
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled() && pane()->ShownText().trimmed() == "Cellar!?"; }, 5000))
        << pane()->ShownText().toStdString();
    ASSERT_EQ(pane()->Choices().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(currentEditor()->Document->GetModified()) << "the edit is the author's, unsaved";
}

} // namespace
