// The side panel: the lists kept current, their clicks, the insertion
// commands and the popup menu.
#include "DocumentTestSupport.h"

#include <QSignalSpy>

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include "core/uUtils.h"
#include "documents/uEditorText.h"

#include <string>

namespace {

// Adds to DocumentTest numbered quest files and a scripted answerer for the name dialog.
class Panel : public DocumentTest {
protected:
    // An open quest file holding `text`.
    std::shared_ptr<TEditor> quest(const std::string& text)
    {
        // Each call writes a fresh file, quest1.qst, quest2.qst and so on, so documents in one
        // test never share a file.
        const QString file = path("quest" + QString::number(++m_files) + ".qst");
        writeBytes(file, text);
        return open(file);
    }

    static void doubleClick(QAbstractItemView* list, int row)
    {
        // Double-clicks the centre of the row's rectangle in the viewport, where item views take
        // mouse input.
        const QRect r = rowRect(list, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    TNameAnswerer names;

private:
    int m_files = 0;
};

// ---- the lists ----

TEST_F(Panel, OpeningFillsTheLists)
{
    // Locations are listed as found, the indented :start and the duplicate included; items from
    // inv+ match ignoring case and appear once each, and inv+ 3, rope lists rope without the
    // count.
    auto doc = quest(":start\r\n  :start\r\npln a & inv+ lamp\r\nINV+ Lamp\r\ninv+ 3, rope\r\n");
    EXPECT_EQ(entries(formOf(doc)->LocationsBox), (QStringList{":start", ":start"}));
    EXPECT_EQ(entries(formOf(doc)->InventoryBox), (QStringList{"lamp", "rope"}));
}

TEST_F(Panel, ListsFollowEnterButNotTypingWithinALine)
{
    auto doc = quest(":start\r\ninv+ lamp\r\nend");
    TEditorForm* form = formOf(doc);
    TSynEditControl* syn = synOf(doc);

    syn->setCaretPos({10, 2});
    QTest::keyClick(syn, Qt::Key_Return); // one more line: rescanned
    QTest::keyClicks(syn, ":cave");
    EXPECT_EQ(entries(form->LocationsBox), QStringList{":start"}) << "typing within a line changes nothing";

    // The spy counts resets of the item list's model, to show the item list is left alone when
    // only locations change.
    QSignalSpy inventoryReset(form->InventoryBox->model(), &QAbstractItemModel::modelReset);
    QTest::keyClick(syn, Qt::Key_Return);
    EXPECT_EQ(syn->wholeText(), ":start\r\ninv+ lamp\r\n:cave\r\n\r\nend");
    EXPECT_EQ(entries(form->LocationsBox), (QStringList{":start", ":cave"}));
    EXPECT_EQ(inventoryReset.count(), 0) << "a list whose entries did not change is not rebuilt";

    while (syn->isUndoAvailable()) // undo changes the line count too
        syn->undo();
    EXPECT_EQ(syn->wholeText(), ":start\r\ninv+ lamp\r\nend");
    EXPECT_EQ(entries(form->LocationsBox), QStringList{":start"});
}

TEST_F(Panel, AnEditedLocationChangesOnlyItsRowAndKeepsTheCurrentOne)
{
    auto doc = quest(":start\r\npln a\r\n:cave\r\npln b\r\n:shop\r\nend");
    TEditorForm* form = formOf(doc);
    TSynEditControl* syn = synOf(doc);
    QListView* list = form->LocationsBox;
    list->setCurrentIndex(list->model()->index(2, 0));
    const QPersistentModelIndex first = list->model()->index(0, 0);
    const QPersistentModelIndex last = list->model()->index(2, 0);
    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    syn->setCaretPos({6, 3});
    QTest::keyClick(syn, Qt::Key_Return); // ":cave" becomes ":cave" and a new line
    QTest::keyClicks(syn, ":cellar");
    QTest::keyClick(syn, Qt::Key_Return);
    form->RescanOutline();
    EXPECT_EQ(entries(list), (QStringList{":start", ":cave", ":cellar", ":shop"}));
    EXPECT_EQ(reset.count(), 0) << "only the rows the edit touched change";
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(last.row(), 3);
    EXPECT_EQ(list->currentIndex(), QModelIndex(last));
}

// ---- clicks ----

std::string numberedLines(int count, int locationLine, const std::string& location)
{
    // Builds count lines, each pln n except line locationLine, which holds location: (3, 2, ":x")
    // gives pln 1, :x, pln 3, each ending in CR LF.
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i == locationLine ? location : "pln " + std::to_string(i)) + "\r\n";
    return text;
}

TEST_F(Panel, LocationDoubleClickJumpsToTheLine)
{
    auto doc = quest(numberedLines(300, 250, ":far"));
    TSynEditControl* syn = synOf(doc);
    syn->setSelection(0, 0, 0, 3);
    doubleClick(formOf(doc)->LocationsBox, 0);
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 250}));
    EXPECT_FALSE(syn->hasSelectedText());
    EXPECT_FALSE(syn->isBookmarkSet(0));
    EXPECT_TRUE(syn->hasFocus());
    const long first = syn->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = syn->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    EXPECT_TRUE(first <= 249 && 249 < first + onScreen);
}

TEST_F(Panel, LocationJumpMatchesTheWholeLineIgnoringCase)
{
    auto doc = quest("pln a\r\n:CAVE\r\n:cave\r\n");
    doubleClick(formOf(doc)->LocationsBox, 1);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 2})) << "the first equal line wins";
}

TEST_F(Panel, IndentedLocationIsNotFoundAndTheCaretStays)
{
    auto doc = quest("pln a\r\n  :cave\r\n");
    synOf(doc)->setCaretPos({3, 1});
    doubleClick(formOf(doc)->LocationsBox, 0);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{3, 1}));
    EXPECT_FALSE(synOf(doc)->isBookmarkSet(0));
}

TEST_F(Panel, SingleClickShowsTheLocationAndKeepsTheFocusInTheList)
{
    auto doc = quest("pln a\r\n:cave\r\n");
    synOf(doc)->setCaretPos({2, 1});
    QListView* list = formOf(doc)->LocationsBox;
    formOf(doc)->PageControl1->setCurrentWidget(list);
    list->setFocus();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // A single click moves the caret to column 1 of the location's line without taking the focus
    // from the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 2}));
    EXPECT_TRUE(list->selectionModel()->isSelected(list->model()->index(0, 0)));
}

TEST_F(Panel, DoubleClickOnAnEmptyListDoesNothing)
{
    auto doc = quest("pln a\r\n");
    synOf(doc)->setCaretPos({2, 1});
    // Double clicks at the centre of empty lists hit no row, so the caret and selection stay.
    QTest::mouseDClick(formOf(doc)->LocationsBox->viewport(), Qt::LeftButton);
    QTest::mouseDClick(formOf(doc)->InventoryBox->viewport(), Qt::LeftButton);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{2, 1}));
    EXPECT_FALSE(synOf(doc)->hasSelectedText());
}

TEST_F(Panel, InventoryDoubleClickFindsTheItemsCommand)
{
    auto doc = quest("pln lamp\r\nif a then INV+ Lamp\r\n");
    doubleClick(formOf(doc)->InventoryBox, 0);
    TSynEditControl* syn = synOf(doc);
    EXPECT_EQ(syn->selectedText(), "INV+ Lamp");
    EXPECT_TRUE(syn->hasFocus());
}

// ---- code insertion ----

struct NewLocationCase {
    const char* name;
    std::string text;
    // One answer for each showing of the name dialog; nullopt cancels it.
    std::deque<std::optional<QString>> answers;
    std::string expected;
    TCaretPos caret;
    // How many information boxes are shown, one for each refused name.
    int infoBoxes;
};

class NewLocation : public Panel, public ::testing::WithParamInterface<NewLocationCase> {};

TEST_P(NewLocation, AppendsTheLocationAndPutsTheCaretInsideIt)
{
    const NewLocationCase& c = GetParam();
    auto doc = c.text.empty() ? open() : quest(c.text);
    const bool modifiedBefore = doc->GetModified();
    names.names = c.answers;
    QTest::mouseClick(formOf(doc)->cmdNewLoc, Qt::LeftButton);

    EXPECT_EQ(synOf(doc)->wholeText(), c.expected);
    EXPECT_EQ(prompts.count("information"), c.infoBoxes);
    // The dialog is shown once per scripted answer; an empty script still shows it once.
    EXPECT_EQ(names.shown, static_cast<int>(c.answers.size()) + (c.answers.empty() ? 1 : 0));
    if (c.expected != c.text) {
        EXPECT_EQ(synOf(doc)->caretPos(), c.caret);
        EXPECT_TRUE(doc->GetModified());
        // The location list must hold the head line built from the last answer, trimmed.
        EXPECT_TRUE(entries(formOf(doc)->LocationsBox).contains(QString::fromStdString(LocationHeadLine(Trim(c.answers.back()->toStdString())))));
        // The insertion is one undo step: Undo takes it back whole, Redo brings it back.
        ASSERT_TRUE(doc->UndoEnabled());
        doc->DoUndo();
        EXPECT_EQ(synOf(doc)->wholeText(), c.text);
        ASSERT_TRUE(doc->RedoEnabled());
        doc->DoRedo();
        EXPECT_EQ(synOf(doc)->wholeText(), c.expected);
    } else {
        EXPECT_EQ(doc->GetModified(), modifiedBefore);
    }
}

// Rows give the starting text, the answers, the expected text and the caret: after pln Hi the
// location follows an empty line, and {1, 4} is the empty line inside the new location.
const NewLocationCase kNewLocations[] = {
    {"AfterTextGetsAnEmptyLineFirst", "pln Hi", {QString("Forest")},
     "pln Hi\r\n\r\n:Forest\r\n\r\nend\r\n", {1, 4}, 0},
    {"EmptyDocumentStartsWithTheHeadLine", "", {QString("Forest")}, ":Forest\r\n\r\nend\r\n", {1, 2}, 0},
    {"EmptyLastLineIsUsed", "pln Hi\r\n", {QString("Forest")}, "pln Hi\r\n\r\n:Forest\r\n\r\nend\r\n", {1, 4}, 0},
    {"BlanksAroundTheNameAreDropped", "pln Hi", {QString("  Forest  ")},
     "pln Hi\r\n\r\n:Forest\r\n\r\nend\r\n", {1, 4}, 0},
    {"ExistingNameIsRefusedAndAskedAgain", ":FOREST\r\nend", {QString("forest"), QString("Glade")},
     ":FOREST\r\nend\r\n\r\n:Glade\r\n\r\nend\r\n", {1, 5}, 1},
    {"ExistingNameThenCancelChangesNothing", ":FOREST\r\nend", {QString("forest"), std::nullopt},
     ":FOREST\r\nend", {}, 1},
    {"CancelChangesNothing", "pln Hi", {std::nullopt}, "pln Hi", {}, 0},
    {"CancelWithABareColonLineEnds", ":\r\npln Hi", {std::nullopt}, ":\r\npln Hi", {}, 0},
};

INSTANTIATE_TEST_SUITE_P(All, NewLocation, ::testing::ValuesIn(kNewLocations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panel, RefusalBoxNamesTheLocation)
{
    auto doc = quest(":forest");
    names.names = {QString("Forest"), std::nullopt};
    formOf(doc)->cmdNewLocClick();
    ASSERT_EQ(prompts.count("information"), 1);
    // The refusal names the typed name, not the spelling already in the text, followed by the
    // dialog's label text.
    EXPECT_EQ(prompts.calls[0].text, "A location of this name already exists: Forest. Location title");
}

TEST_F(Panel, NewProcedureWritesTheCallAndAppendsItsLocation)
{
    auto doc = quest("pln Hi");
    TSynEditControl* syn = synOf(doc);
    syn->setCaretPos({1, 1});
    names.names = {QString("talk")};
    formOf(doc)->cmdNewProcClick();
    EXPECT_EQ(syn->wholeText(), "proc talkpln Hi\r\n\r\n:talk\r\n\r\nend\r\n");
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 4}));
    EXPECT_EQ(entries(formOf(doc)->LocationsBox), QStringList{":talk"});

    syn->undo(); // the call and the appended location are one step
    EXPECT_EQ(syn->wholeText(), "pln Hi");
    EXPECT_FALSE(syn->isUndoAvailable());
}

TEST_F(Panel, RedoNeverBringsBackAnEditUndoneBeforeAnInsertion)
{
    auto doc = quest("pln Hi");
    TSynEditControl* syn = synOf(doc);
    // Typing x and undoing it leaves a redo; the insertion clears it, so redo finds nothing and
    // the text stays as the insertion left it.
    syn->setCaretPos({7, 1});
    QTest::keyClick(syn, Qt::Key_X);
    syn->undo();
    ASSERT_TRUE(syn->isRedoAvailable());
    names.names = {QString("Forest")};
    formOf(doc)->cmdNewLocClick();
    EXPECT_FALSE(syn->isRedoAvailable());
    syn->redo();
    EXPECT_EQ(syn->wholeText(), "pln Hi\r\n\r\n:Forest\r\n\r\nend\r\n");
}

TEST_F(Panel, NewProcedureForAnExistingLocationOnlyGoesThere)
{
    auto doc = quest(":TALK\r\npln a\r\nend\r\n");
    TSynEditControl* syn = synOf(doc);
    syn->setCaretPos({1, 4});
    names.names = {QString("talk")};
    formOf(doc)->cmdNewProcClick();
    EXPECT_EQ(syn->wholeText(), ":TALK\r\npln a\r\nend\r\nproc talk");
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 2}));
}

TEST_F(Panel, CommonLocationIsAppendedOnceThenVisited)
{
    auto doc = quest("pln a\r\n:room\r\nend");
    TSynEditControl* syn = synOf(doc);
    formOf(doc)->cmdLocCommonClick();
    const std::string once = "pln a\r\n:room\r\nend\r\n\r\n:common\r\n\r\nend\r\n";
    EXPECT_EQ(syn->wholeText(), once);
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 6}));

    syn->setSelection(0, 0, 0, 3);
    // The second click finds :common, only moves the caret and adds no undo step, so one undo
    // gives back the original text.
    formOf(doc)->cmdLocCommonClick();
    EXPECT_EQ(syn->wholeText(), once);
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 6}));

    ASSERT_TRUE(doc->UndoEnabled());
    doc->DoUndo();
    EXPECT_EQ(syn->wholeText(), "pln a\r\n:room\r\nend");
    EXPECT_FALSE(doc->UndoEnabled());
}

struct KeywordCase {
    const char* name;
    int row;
    const char* inserted; // at the caret, between "ab" and "cd", replacing "X"
};

class KeywordInsert : public Panel, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(KeywordInsert, ReplacesTheSelectionAsOneUndoStep)
{
    auto doc = quest("abXcd");
    TSynEditControl* syn = synOf(doc);
    syn->setSelection(0, 2, 0, 3);
    doubleClick(formOf(doc)->KeywordsBox, GetParam().row);
    EXPECT_EQ(syn->wholeText(), std::string("ab") + GetParam().inserted + "cd");
    EXPECT_TRUE(syn->hasFocus());
    syn->undo();
    EXPECT_EQ(syn->wholeText(), "abXcd");
}

// Row numbers follow the keyword list: row 0 puts end on its own line, rows 1 and 2 keep the text
// before the first placeholder, and row 4 is a bare placeholder that inserts nothing.
const KeywordCase kKeywords[] = {
    {"EndOnALineOfItsOwn", 0, "\r\nend\r\n\r\n"},
    {"PlaceholderCut", 1, "goto "},
    {"FirstPlaceholderOnly", 2, "btn "},
    {"BarePlaceholderInsertsNothing", 4, ""},
};

INSTANTIATE_TEST_SUITE_P(All, KeywordInsert, ::testing::ValuesIn(kKeywords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panel, KeywordEndLeavesTheCaretAfterTheEmptyLine)
{
    auto doc = quest("pln a");
    synOf(doc)->setCaretPos({6, 1});
    doubleClick(formOf(doc)->KeywordsBox, 0);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 4}));
}

// ---- popup menu ----

TEST_F(Panel, AddSnippetNeedsASelection)
{
    auto doc = quest("pln a");
    TEditorForm* form = formOf(doc);
    int snippets = 0;
    // The snippet hook is replaced by a counter, so triggering the menu item is counted rather
    // than run.
    EditorServices().AddSnippet = [&snippets](TEditorForm&) { ++snippets; };

    // Without a selection the first menu item is disabled; with the whole text selected it is
    // enabled and runs the hook once.
    form->pmnuEditorPopup(form->mapToGlobal(QPoint(300, 20)));
    EXPECT_FALSE(form->mAddSnippet->isEnabled());
    EXPECT_EQ(form->pmnuEditor->actions().first(), form->mAddSnippet);
    form->pmnuEditor->hide();

    synOf(doc)->selectAll();
    form->pmnuEditorPopup(form->mapToGlobal(QPoint(300, 20)));
    EXPECT_TRUE(form->mAddSnippet->isEnabled());
    form->mAddSnippet->trigger();
    EXPECT_EQ(snippets, 1);
    form->pmnuEditor->hide();
}

TEST_F(Panel, PopupOffersTheEditCommandsInOrder)
{
    auto doc = quest("pln a");
    TEditorForm* form = formOf(doc);
    form->pmnuEditorPopup(form->mapToGlobal(QPoint(300, 20)));
    QStringList captions;
    // Captions keep their & markers; separators are written as -.
    for (QAction* a : form->pmnuEditor->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"Add Snippet", "-", "&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste",
                                     "De&lete", "-", "Select &All"}));
    form->pmnuEditor->hide();
}

TEST_F(Panel, NewLocationDialogAsksAfreshEachTime)
{
    auto doc = quest("pln a");
    names.names = {QString("  Cave  ")};
    formOf(doc)->cmdNewLocClick();
    // One dialog object serves both commands: its title follows the command, and NewLocName holds
    // the trimmed answer, or stays empty after Escape.
    TfrmNewLocation* dialog = NewLocationDialog(formOf(doc));
    EXPECT_EQ(dialog->windowTitle(), "Add a new location");
    EXPECT_EQ(dialog->Label1->text(), "Location title");
    EXPECT_EQ(NewLocName, "Cave");

    names.names = {std::nullopt};
    formOf(doc)->cmdNewProcClick();
    EXPECT_EQ(dialog->windowTitle(), "Add a procedure call");
    EXPECT_EQ(NewLocName, "") << "Escape leaves the name empty";
}

TEST_F(Panel, NewLocationAndProcedureDialogsCancelWithTheirButton)
{
    auto doc = quest("pln a");
    const std::string before = synOf(doc)->wholeText();
    // Each scripted text is typed and then cancelled with the dialog's button, so both commands
    // leave NewLocName empty and the text unchanged.
    names.typedThenCancelled = {QStringLiteral("Cave"), QStringLiteral("Proc")};
    formOf(doc)->cmdNewLocClick();
    EXPECT_EQ(NewLocName, "");
    formOf(doc)->cmdNewProcClick();
    EXPECT_EQ(NewLocName, "");
    EXPECT_EQ(synOf(doc)->wholeText(), before) << "nothing inserted";
    EXPECT_EQ(NewLocationDialog(formOf(doc))->cmdCancel->text(), "Cancel");
}

} // namespace
