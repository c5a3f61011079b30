// The quest index in the document window: go to a location across files,
// rename with one undo step, completion, the Problems page and the squiggles,
// F8, Ctrl+G, the references list and the Locations list's clicks.
#include "DocumentTestSupport.h"

#include "documents/uQuestNavigation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>

#include <functional>

namespace {

// Answers the navigator's own dialogs (rename, go to line) and records messages.
class TDialogAnswers final : public IUserPrompts {
public:
    std::function<void(QDialog&)> fill; // fills the dialog in; none: Cancel
    // Both information and error append here, so a test can tell whether a refusal came as a
    // message box or stayed inside the dialog.
    std::vector<QString> messages;

    // Any question from the navigator fails the running test and is answered with Cancel, so none
    // of the actions covered here may ask one.
    TAskAnswer question(const QString&, const QString& text, unsigned) override
    {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return TAskAnswer::Cancel;
    }
    void information(const QString&, const QString& text) override { messages.push_back(text); }
    void error(const QString&, const QString& text) override { messages.push_back(text); }
    // Never shows the dialog. With fill set, the test's callback edits the dialog's widgets, and
    // the call returns Accepted whatever fill did. Without fill it returns Rejected, which the
    // navigator takes as Cancel.
    int execDialog(QDialog& dialog) override
    {
        if (!fill)
            return QDialog::Rejected;
        fill(dialog);
        return QDialog::Accepted;
    }
    // The file choosers report that nothing was chosen and leave the name argument as it came in.
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

// Each test writes quest files into the fixture's folder and opens them. SetUp installs answers as
// the prompt handler, so answers must outlive every dialog the navigator shows during a test.
class QuestNavigation : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetUserPrompts(&answers);
        // A file the navigator asks to open goes through the same open() the tests use, so a jump
        // to another file adds a document that document(i) can fetch.
        EditorServices().OpenDocumentFile = [this](const QString& file) { open(file); };
    }

    // The text is written as the file's raw bytes before opening, so the editor loads exactly
    // these line breaks and characters.
    std::shared_ptr<TEditor> quest(const QString& name, const std::string& text)
    {
        const QString file = path(name);
        writeBytes(file, text);
        return open(file);
    }
    static TQuestNavigator* nav(const std::shared_ptr<TEditor>& doc) { return formOf(doc)->Navigator; }
    // Caret to a line and column, both from 1.
    static void caretAt(const std::shared_ptr<TEditor>& doc, int line, int column)
    {
        // Activate comes first so that the keys sent next reach this document. setCaretPos takes
        // the column before the line, the reverse of this helper's arguments.
        doc->Activate();
        synOf(doc)->setCaretPos({column, line});
        synOf(doc)->setFocus();
    }
    // static_pointer_cast does no check, so i must name a document that is a TEditor; indexes
    // follow the order in which documents were opened.
    static std::shared_ptr<TEditor> document(int i)
    {
        return std::static_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
    }
    // The name is captured by value because the callback runs later, inside execDialog, where it
    // fills the dialog's first QLineEdit.
    void answerName(const QString& name)
    {
        answers.fill = [name](QDialog& d) { d.findChild<QLineEdit*>()->setText(name); };
    }

    TDialogAnswers answers;
};

// ---- go to a location ----

TEST_F(QuestNavigation, F12OpensTheProjectFileThatHoldsTheLocation)
{
    // part.qst is written to disk but not opened. Only QuestFiles makes its location known to
    // main.qst.
    const QString part = path("part.qst");
    writeBytes(part, "pln before\r\n:forest\r\npln trees\r\n");
    auto main = quest("main.qst", ":start\r\ngoto Forest\r\n");
    EditorServices().QuestFiles = [this, part] { return QStringList{path("main.qst"), part}; };

    caretAt(main, 2, 12); // right after the target
    // The reference says Forest while the head is :forest, so the lookup ignores case.
    QTest::keyClick(synOf(main), Qt::Key_F12);
    ASSERT_EQ(DocumentFactory->GetCount(), 2);
    auto opened = document(1);
    EXPECT_EQ(opened->FilePath, part);
    EXPECT_EQ(synOf(opened)->caretPos(), (TCaretPos{1, 2}));
    EXPECT_TRUE(nav(main)->Problems().empty()) << "the other file's location satisfies the reference";

    // Back again: the head in the open main file.
    synOf(opened)->setText("goto START");
    // Column 7 falls inside START on the line "goto START".
    caretAt(opened, 1, 7);
    QTest::keyClick(synOf(opened), Qt::Key_F12);
    EXPECT_EQ(synOf(main)->caretPos(), (TCaretPos{1, 1}));
    // main.qst was already open, so the jump back activates it instead of opening a second copy.
    EXPECT_EQ(DocumentFactory->GetCount(), 2);
}

// line2 becomes the quest's second line, after ":start". message is what LastMessage must hold
// after F12.
struct NoJumpCase {
    const char* name;
    const char* line2;
    const char* message;
};

void PrintTo(const NoJumpCase& c, std::ostream* os) { *os << c.name; }

class QuestNavigationNoJump : public QuestNavigation, public testing::WithParamInterface<NoJumpCase> {};

TEST_P(QuestNavigationNoJump, OnlyAStatusMessage)
{
    auto doc = quest("q.qst", std::string(":start\r\n") + GetParam().line2 + "\r\n");
    caretAt(doc, 2, 7);
    QTest::keyClick(synOf(doc), Qt::Key_F12);
    // The caret stays at {7, 2}: no jump happened.
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{7, 2}));
    EXPECT_EQ(nav(doc)->LastMessage(), GetParam().message);
    EXPECT_EQ(DocumentFactory->GetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, QuestNavigationNoJump,
    testing::Values(NoJumpCase{"Dynamic", "goto room#n#", "The target is computed while the quest runs"},
                    NoJumpCase{"Missing", "goto nowhere", "There is no location \"nowhere\""},
                    NoJumpCase{"NoTarget", "pln goto x", "No location name at the caret"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuestNavigation, JumpPutsTheHeadNearTheTop)
{
    std::string text = ":start\r\ngoto far\r\n";
    for (int i = 3; i < 300; ++i)
        text += "pln " + std::to_string(i) + "\r\n";
    text += ":far\r\n";
    for (int i = 0; i < 100; ++i)
        text += "pln body\r\n";
    auto doc = quest("q.qst", text);
    // Column 6 is the f of far in "goto far".
    caretAt(doc, 2, 6);
    QTest::keyClick(synOf(doc), Qt::Key_F12);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 300}));
    EXPECT_EQ(synOf(doc)->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 299 - 2);
}

// ---- references ----

TEST_F(QuestNavigation, ShiftF12ListsReferencesAndEnterJumps)
{
    auto doc = quest("q.qst", ":start\r\ngoto hall\r\n:hall\r\nbtn HALL, Back & goto hall#n\r\n");
    caretAt(doc, 3, 1); // on the head
    QTest::keyClick(synOf(doc), Qt::Key_F12, Qt::ShiftModifier);
    QListWidget* list = nav(doc)->ReferencesList();
    ASSERT_NE(list, nullptr);
    // Each entry reads file:line: text. The btn line counts as a reference even though its target
    // is written HALL.
    EXPECT_EQ(entries(list), (QStringList{"q.qst:2: goto hall", "q.qst:4: btn HALL, Back & goto hall#n"}));
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{5, 4}));
}

// ---- rename ----

TEST_F(QuestNavigation, RenameIsOneUndoStepPerDocument)
{
    const std::string before = ":start\r\ngoto hall & btn Hall, The hall\r\n:hall\r\ngoto hall#n\r\n";
    auto main = quest("main.qst", before);
    auto part = quest("part.qst", "proc HALL\r\n");
    EditorServices().QuestFiles = [this] { return QStringList{path("main.qst"), path("part.qst")}; };

    caretAt(main, 2, 7);
    answerName("Зал");
    QTest::keyClick(synOf(main), Qt::Key_F2);
    // Only names in target places change. The goto, the btn target, the head and the other file's
    // proc take the new name whatever case they had. The caption "The hall" and the computed
    // target hall#n keep their text.
    EXPECT_EQ(synOf(main)->wholeText(), ":start\r\ngoto Зал & btn Зал, The hall\r\n:Зал\r\ngoto hall#n\r\n");
    EXPECT_EQ(synOf(part)->wholeText(), "proc Зал\r\n");

    // One undo in each document restores its whole text, which proves the rename made a single
    // undo step per document.
    synOf(main)->undo();
    EXPECT_EQ(synOf(main)->wholeText(), before);
    synOf(part)->undo();
    EXPECT_EQ(synOf(part)->wholeText(), "proc HALL\r\n");
}

TEST_F(QuestNavigation, RenameToAnExistingNameIsRefused)
{
    const std::string before = ":start\r\ngoto hall\r\n:hall\r\n";
    auto doc = quest("q.qst", before);
    caretAt(doc, 3, 2);
    answerName("START");
    QTest::keyClick(synOf(doc), Qt::Key_F2);
    EXPECT_EQ(synOf(doc)->wholeText(), before);
    // fill only sets the text here, and execDialog accepts without pressing OK. The refusal
    // therefore arrives as exactly one message through answers.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "A location named \"START\" already exists.");
}

// OK with a name the quest refuses keeps the dialog open: the reason shows
// under the field and the name is selected for another try; a good name then
// renames.
struct RefusedNameCase {
    const char* name;
    const char* refused;
    const char* why;
};

class RenameRefusal : public QuestNavigation, public ::testing::WithParamInterface<RefusedNameCase> {};

TEST_P(RenameRefusal, KeepsTheDialogOpenWithTheReasonAndTheNameSelected)
{
    const std::string before = ":start\r\ngoto hall\r\n:hall\r\n";
    auto doc = quest("q.qst", before);
    caretAt(doc, 3, 2);
    bool refusedWhileOpen = false;
    // This callback presses OK itself, so the dialog's own check runs while the dialog is still
    // open.
    answers.fill = [&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>();
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        edit->setText(QString::fromUtf8(GetParam().refused));
        ok->click();
        // A refused OK leaves the dialog unaccepted.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(synOf(doc)->wholeText(), before) << "nothing renamed while the dialog is open";
        auto* why = d.findChild<QLabel*>(QStringLiteral("RenameRefusal"));
        ASSERT_NE(why, nullptr);
        EXPECT_FALSE(why->isHidden());
        EXPECT_EQ(why->text(), QString::fromUtf8(GetParam().why));
        EXPECT_EQ(edit->selectedText(), edit->text());
        refusedWhileOpen = true;
        // A second OK, with a name the quest takes, accepts the dialog. execDialog then returns
        // Accepted, and the rename goes ahead with "cellar".
        edit->setText(QStringLiteral("cellar"));
        ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    QTest::keyClick(synOf(doc), Qt::Key_F2);
    // Confirms that fill ran, so the checks inside it were not skipped.
    EXPECT_TRUE(refusedWhileOpen);
    EXPECT_TRUE(answers.messages.empty()) << "the reason was given in the dialog, not over it";
    EXPECT_EQ(synOf(doc)->wholeText(), ":start\r\ngoto cellar\r\n:cellar\r\n");
}

// EmptyName holds three spaces: a name of spaces alone counts as empty.
const RefusedNameCase kRefusedNames[] = {
    {"TakenName", "START", "A location named \"START\" already exists."},
    {"EmptyName", "   ", "The name of a location cannot be empty."},
    {"NameWithAmpersand", "a&b", "A location name cannot hold \";\", \"&\", \",\", \"#\" or the word then or else."},
};

INSTANTIATE_TEST_SUITE_P(Names, RenameRefusal, ::testing::ValuesIn(kRefusedNames),
                         [](const auto& info) { return std::string(info.param.name); });

// An included file that exists joins the quest: its locations are no missing
// locations and its include is no problem; a missing one still is.
TEST_F(QuestNavigation, IncludedFilesJoinTheQuest)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("parts")));
    writeBytes(path("parts/extra.qst"), ":hall\r\npln Hall\r\ngoto start\r\n");
    // The first include uses a backslash and the second a slash. parts/extra.qst exists and
    // parts/none.qst does not.
    auto doc = quest("q.qst", "%include parts\\extra.qst\r\n%include parts/none.qst\r\n:start\r\ngoto hall\r\n");
    nav(doc)->UpdateNow();
    // Only the missing include is listed. Its column 10 is where the file name starts after
    // "%include ", which is nine characters long. The hall reference is satisfied by extra.qst.
    EXPECT_EQ(entries(nav(doc)->ProblemsPage()), QStringList{"2:10  The included file \"parts/none.qst\" is missing"});

    // F12 on the reference opens the included file at its head.
    caretAt(doc, 4, 7);
    QTest::keyClick(synOf(doc), Qt::Key_F12);
    ASSERT_NE(ActiveDocument, nullptr);
    EXPECT_TRUE(ActiveDocument->GetFileName().endsWith(QStringLiteral("extra.qst")))
        << ActiveDocument->GetFileName().toStdString();
}

// ---- completion ----

TEST_F(QuestNavigation, CompletionOffersLocationsAfterGotoAndKeywordsAtAStatement)
{
    auto doc = quest("q.qst", ":start\r\n:Hut\r\n:hall\r\n:cave\r\n\r\n");
    TSynEditControl* syn = synOf(doc);
    caretAt(doc, 5, 1);
    QTest::keyClicks(syn, "goto ");
    EXPECT_TRUE(syn->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    // The names are sorted ignoring case, so Hut falls between hall and start.
    EXPECT_EQ(nav(doc)->LastCompletion(), (QStringList{"cave", "hall", "Hut", "start"}));
    syn->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);

    QTest::keyClicks(syn, "h");
    QTest::keyClick(syn, Qt::Key_Space, Qt::ControlModifier);
    // After the h, Ctrl+Space keeps only the names that start with h, in either case.
    EXPECT_EQ(nav(doc)->LastCompletion(), (QStringList{"hall", "Hut"}));
    QTest::keyClick(syn, Qt::Key_Return);
    // lineText counts from 0, so 4 is the fifth line, where the typing began.
    EXPECT_EQ(syn->lineText(4), "goto hall");

    QTest::keyClicks(syn, " & ");
    QTest::keyClick(syn, Qt::Key_Space, Qt::ControlModifier);
    // After " & " a new statement starts, so keywords are offered instead of locations.
    EXPECT_EQ(nav(doc)->LastCompletion(), (QStringList{"btn", "end", "goto", "inv+", "pln"}));
}

// Tab takes the entry of an open list, even where the line above offers the
// caret a word start to tab to.
TEST_F(QuestNavigation, TabAcceptsTheOpenCompletionList)
{
    auto doc = quest("q.qst", ":start\r\n:hall\r\ngoto hall    & pln the   end\r\n\r\n");
    TSynEditControl* syn = synOf(doc);
    caretAt(doc, 4, 1);
    QTest::keyClicks(syn, "goto h");
    QTest::keyClick(syn, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(syn->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(syn, Qt::Key_Tab);
    EXPECT_EQ(syn->lineText(3), "goto hall");
    EXPECT_FALSE(syn->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    // Without a list, Tab still goes to the next word start of the line above.
    QTest::keyClick(syn, Qt::Key_Tab);
    // The line above is "goto hall    & pln the   end". Its next word start after the nine
    // characters of "goto hall" is the & at column 14, so Tab pads with four spaces.
    EXPECT_EQ(syn->lineText(3), "goto hall    ");
}

// ---- problems ----

TEST_F(QuestNavigation, ProblemsFollowAnEditWithSquigglesAndThePage)
{
    auto doc = quest("q.qst", ":start\r\ngoto hall\r\n:lonely\r\n");
    TSynEditControl* syn = synOf(doc);
    nav(doc)->UpdateNow();
    TProblemsPage* page = nav(doc)->ProblemsPage();
    // Tab 3 is the Problems page, and its caption counts the two problems.
    EXPECT_EQ(formOf(doc)->PageControl1->tabText(3), "Problems (2)");
    EXPECT_EQ(entries(page), (QStringList{"2:6  There is no location \"hall\"",
                                          "3:1  No goto, proc or btn leads to the location \"lonely\""}));
    const long target = syn->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL) + 5;
    EXPECT_EQ(syn->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TQuestNavigator::kErrorIndicator, target), 1);

    // Typing the missing head: after the pause the page, squiggles and Locations follow.
    caretAt(doc, 4, 1);
    QTest::keyClicks(syn, ":hall");
    EXPECT_EQ(page->count(), 2) << "nothing changes while typing";
    // The wait is longer than the pause so the navigator's timer has room to fire.
    QTest::qWait(TQuestNavigator::kPauseMs + 300);
    EXPECT_EQ(entries(page), QStringList{"3:1  No goto, proc or btn leads to the location \"lonely\""});
    EXPECT_EQ(syn->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TQuestNavigator::kErrorIndicator, target), 0);
    EXPECT_EQ(entries(formOf(doc)->LocationsBox), (QStringList{":start", ":lonely", ":hall"}));

    // Enter on the page jumps (as a double click does).
    formOf(doc)->PageControl1->setCurrentWidget(page);
    page->setCurrentRow(0);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(syn->caretPos(), (TCaretPos{1, 3}));
}

// Above the live line limit the side lists and the Problems page follow every
// pause as in a small text: a head typed key by key on an existing line is
// the head in the list, not its first character.
TEST_F(QuestNavigation, ListsAndProblemsFollowEveryPauseAboveTheLiveLineLimit)
{
    std::string text = ":start\r\ngoto end\r\n\r\n";
    // Each filler line "pln x\r\n" is seven bytes.
    text.reserve(text.size() + 7u * TQuestNavigator::kLiveLineLimit + 16);
    for (int i = 0; i < TQuestNavigator::kLiveLineLimit; ++i)
        text += "pln x\r\n";
    text += ":end\r\n";
    auto doc = quest("big.qst", text);
    TSynEditControl* syn = synOf(doc);
    // The text goes over the limit by its three opening lines and the :end head.
    ASSERT_GT(syn->lineCount(), TQuestNavigator::kLiveLineLimit);
    nav(doc)->UpdateNow();
    EXPECT_EQ(entries(formOf(doc)->LocationsBox), (QStringList{":start", ":end"}));
    EXPECT_EQ(nav(doc)->ProblemsPage()->count(), 0);

    caretAt(doc, 3, 1); // the empty line
    // A pause follows each group of keys, so the lists are rebuilt after ":" and after ":n" too.
    // The final list must still show the whole head.
    for (const char* keys : {":", "n", "ewloc"}) {
        QTest::keyClicks(syn, keys);
        QTest::qWait(TQuestNavigator::kPauseMs + 200);
    }
    EXPECT_EQ(entries(formOf(doc)->LocationsBox), (QStringList{":start", ":newloc", ":end"}));
    EXPECT_EQ(entries(nav(doc)->ProblemsPage()),
              QStringList{"3:1  No goto, proc or btn leads to the location \"newloc\""});

    // An edit that only moves lines moves the problems with them.
    caretAt(doc, 1, 1);
    QTest::keyClick(syn, Qt::Key_Return);
    QTest::qWait(TQuestNavigator::kPauseMs + 200);
    EXPECT_EQ(entries(nav(doc)->ProblemsPage()),
              QStringList{"4:1  No goto, proc or btn leads to the location \"newloc\""});
    const long head = syn->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 3UL) + 1;
    EXPECT_EQ(syn->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TQuestNavigator::kNoteIndicator, head), 0)
        << "no squiggles in so large a text";
}

TEST_F(QuestNavigation, PlayProblemsFollowTheOthersAndStayThroughAnEdit)
{
    auto doc = quest("q.qst", ":start\r\ngoto hall\r\nfrob\r\n");
    nav(doc)->UpdateNow();
    // Line counts from 0 here, so 2 shows as row "3:1", the frob line.
    TQuestDiagnostic unknown;
    unknown.Severity = TQuestSeverity::Warning;
    unknown.Line = 2;
    // Diagnostics and their messages are passed as two lists in matching order.
    nav(doc)->SetPlayProblems({unknown}, {"unknown statement: frob"});
    TProblemsPage* page = nav(doc)->ProblemsPage();
    EXPECT_EQ(entries(page), (QStringList{"2:6  There is no location \"hall\"", "3:1  unknown statement: frob"}));
    caretAt(doc, 4, 1);
    QTest::keyClicks(synOf(doc), ":hall");
    QTest::qWait(TQuestNavigator::kPauseMs + 300);
    // The quest's own problem goes away once :hall exists, while the play problem stays on its
    // line.
    EXPECT_EQ(entries(page), QStringList{"3:1  unknown statement: frob"});
    // A double click on it jumps there as on any problem.
    page->setCurrentRow(0);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 3}));
    // Empty lists remove the play problems, and with them the page's last row.
    nav(doc)->SetPlayProblems({}, {});
    EXPECT_EQ(page->count(), 0);
}

TEST_F(QuestNavigation, F8AndShiftF8GoThroughTheProblems)
{
    auto doc = quest("q.qst", ":start\r\ngoto a\r\npln x\r\ngoto b\r\n");
    caretAt(doc, 1, 1);
    QTest::keyClick(synOf(doc), Qt::Key_F8);
    // The problems are the two unknown targets, a and b; column 6 is where each target starts
    // after "goto ".
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{6, 2}));
    QTest::keyClick(synOf(doc), Qt::Key_F8);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{6, 4}));
    QTest::keyClick(synOf(doc), Qt::Key_F8);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{6, 2})) << "round to the first";
    QTest::keyClick(synOf(doc), Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{6, 4})) << "round to the last";
}

// F8 tells in the status bar what is wrong where it lands.
TEST_F(QuestNavigation, F8ShowsTheProblemInTheStatusBar)
{
    QStringList shown;
    EditorServices().ShowStatusMessage = [&shown](const QString& text) { shown << text; };
    auto doc = quest("q.qst", ":start\r\ngoto a\r\npln x\r\ngoto b\r\n");
    caretAt(doc, 1, 1);
    QTest::keyClick(synOf(doc), Qt::Key_F8);
    QTest::keyClick(synOf(doc), Qt::Key_F8);
    // Reset before the checks so the callback, which refers to the local list, is not called after
    // the test returns.
    EditorServices().ShowStatusMessage = nullptr;
    EXPECT_EQ(shown, (QStringList{"There is no location \"a\"", "There is no location \"b\""}));
}

// The page's caption counts the problems; an empty page says there are none;
// a row's tool tip holds its whole message and wraps it.
TEST_F(QuestNavigation, ProblemsPageCountsSaysWhenEmptyAndShowsLongMessagesWhole)
{
    auto doc = quest("q.qst", ":start\r\ngoto a\r\n");
    nav(doc)->UpdateNow();
    TProblemsPage* page = nav(doc)->ProblemsPage();
    QTabWidget* tabs = formOf(doc)->PageControl1;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Problems (1)");

    TQuestDiagnostic longOne;
    longOne.Line = 1;
    // The message holds tags, so the tool tip must escape them: its plain text has to equal the
    // message with the tags shown as text.
    const QString message = QStringLiteral("a long message <b>that</b> runs on ").repeated(8) + QStringLiteral("to its end");
    nav(doc)->SetPlayProblems({longOne}, {message});
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Problems (2)");
    // Row 1 is the play problem, which follows the quest's own problem about a.
    const QString tip = page->model()->index(1, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << "rich text wraps in a tool tip";
    QTextDocument shownTip;
    shownTip.setHtml(tip);
    EXPECT_EQ(shownTip.toPlainText(), message);

    // Gone: the caption loses its count and the empty page says so.
    nav(doc)->SetPlayProblems({}, {});
    caretAt(doc, 3, 1);
    QTest::keyClicks(synOf(doc), ":a");
    nav(doc)->UpdateNow();
    ASSERT_EQ(page->count(), 0);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Problems");
    EXPECT_EQ(page->emptyText(), "No problems");
    tabs->setCurrentWidget(page);
    page->resize(300, 200);
    // The two grabs differ only in the empty text, which proves that the text is drawn.
    const QImage withText = page->viewport()->grab().toImage();
    page->setEmptyText(QString());
    const QImage blank = page->viewport()->grab().toImage();
    EXPECT_NE(withText, blank) << "the empty page draws its text";
}

// ---- go to line, Locations list ----

TEST_F(QuestNavigation, CtrlGGoesToTheLine)
{
    auto doc = quest("q.qst", "a\r\nb\r\nc\r\nd\r\n");
    answers.fill = [](QDialog& d) { d.findChild<QSpinBox*>()->setValue(3); };
    caretAt(doc, 1, 1);
    QTest::keyClick(synOf(doc), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 3}));
}

TEST_F(QuestNavigation, SingleClickOnALocationShowsItAndKeepsTheFocus)
{
    std::string text = ":start\r\n";
    for (int i = 2; i < 200; ++i)
        text += "pln " + std::to_string(i) + "\r\n";
    text += ":far\r\n";
    for (int i = 0; i < 100; ++i)
        text += "pln body\r\n";
    auto doc = quest("q.qst", text);
    QListView* list = formOf(doc)->LocationsBox;
    formOf(doc)->PageControl1->setCurrentWidget(list);
    list->setFocus();
    // A single click on row 1, ":far", moves the caret while the list keeps the focus.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(synOf(doc)->caretPos(), (TCaretPos{1, 200}));
    EXPECT_EQ(synOf(doc)->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 199 - 2);
}

} // namespace
