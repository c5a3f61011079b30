// Search and replace in document windows: the commands, the dialogs with the
// search settings, the replace confirmation and the inventory double click.
#include "DocumentTestSupport.h"
#include "SearchTestSupport.h"

#include "documents/dlgConfirmReplace.h"
#include "documents/dlgReplaceText.h"
#include "documents/dlgSearchProgress.h"
#include "documents/dmCommands.h"
#include "core/uIdleUpdate.h"
#include "documents/uEditorSearch.h"
#include "documents/uMatchHighlight.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Gives each parameterised case its `name` as the test name, so every name in a case table must be
// unique within its suite and made only of letters, digits and underscores, as GoogleTest
// requires.
template <typename T>
std::string caseName(const ::testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

// Fixture for one document window: each test gets a fresh search environment that holds its
// scripted dialog answers, the errors shown and the beeps counted.
class SearchWindowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The environment is built after the base set-up and torn down before the base tear-down,
        // so its lifetime nests inside the base fixture's.
        env.emplace();
    }
    void TearDown() override
    {
        env.reset();
        DocumentTest::TearDown();
    }

    // A document holding `text`, its editor focused, caret at the start.
    std::shared_ptr<TEditor> openText(const std::string& text)
    {
        // The editor gets the focus so that commands that act on the focused editor reach this
        // document.
        auto doc = open();
        synOf(doc)->loadText(text, TLineBreak::Lf);
        synOf(doc)->setFocus();
        return doc;
    }
    // Sends a raw Scintilla message to the document's editor; `w` and `l` default to 0 for
    // messages that take no arguments.
    static long sci(const std::shared_ptr<TEditor>& doc, unsigned msg, unsigned long w = 0, long l = 0)
    {
        return synOf(doc)->SendScintilla(msg, w, l);
    }
    // Returns (anchor, caret). When the anchor is the larger value the selection is reversed, as a
    // backward find leaves it: a match at 29..32 found backwards reads (32, 29).
    static std::pair<long, long> selection(const std::shared_ptr<TEditor>& doc)
    {
        return {sci(doc, Sci::SCI_GETANCHOR), sci(doc, Sci::SCI_GETCURRENTPOS)};
    }
    static void select(const std::shared_ptr<TEditor>& doc, long anchor, long caret)
    {
        // SCI_SETSEL takes the anchor first and the caret second, so passing a larger anchor
        // builds a reversed selection.
        sci(doc, Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    }
    static std::string text(const std::shared_ptr<TEditor>& doc) { return synOf(doc)->wholeText(); }
    // Find Next (or Find Previous), then the selection it must leave.
    static void repeat(const std::shared_ptr<TEditor>& doc, bool backwards, long anchor, long caret)
    {
        // The label after the check names the command in any failure message, because a series of
        // repeats often mixes both directions.
        if (backwards)
            search(doc).DoFindPrev();
        else
            search(doc).DoFindNext();
        EXPECT_EQ(selection(doc), std::make_pair(anchor, caret)) << (backwards ? "Find Previous" : "Find Next");
    }
    // The editor itself is the search interface that the command module drives, so the tests call
    // it directly and skip the menu actions.
    static ISearchActions& search(const std::shared_ptr<TEditor>& doc) { return *editorOf(doc); }

    TSearchPrompts& prompts() { return env->prompts; }
    int beeps() const { return env->beeps; }

    // Held in an optional so that SetUp and TearDown decide exactly when it is built and
    // destroyed.
    std::optional<TSearchEnvironment> env;
};

// Ignoring case, "cat" occurs five times: 0..3, 8..11 ("Cat"), 16..19, 20..23 (inside "category")
// and 29..32. The text is 33 characters long.
const std::string kQuest = "cat and Cat\n"   // 0..11
                           "the cat\n"       // 12..19
                           "category cat\n"; // 20..32

// ---- nothing found ---------------------------------------------------------------

struct NotFoundCase {
    // The name doubles as the test name through caseName and PrintTo.
    const char* name;
    // `anchor` and `caret` give the selection before the search; `expected` is the position where
    // both must end up once nothing is found.
    long anchor;
    long caret;
    bool backwards;
    long expected;
};

// GoogleTest uses this overload to print a parameter in failure messages, so only the case name is
// shown instead of the raw bytes of the struct.
void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.name; }

class NotFoundTest : public SearchWindowTest, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(NotFoundTest, BeepsAndCollapsesTheSelection)
{
    const NotFoundCase& c = GetParam();
    auto doc = openText(kQuest);
    // "dog" does not occur anywhere in kQuest, so every direction and starting selection has to
    // fail.
    SearchSettings.text = "dog";
    select(doc, c.anchor, c.caret);
    if (c.backwards)
        search(doc).DoFindPrev();
    else
        search(doc).DoFindNext();
    // A failed search beeps once, collapses the selection, leaves the text alone and shows no
    // error dialog.
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(selection(doc), std::make_pair(c.expected, c.expected));
    EXPECT_EQ(text(doc), kQuest);
    EXPECT_TRUE(prompts().errors.empty());
}

// Forward collapses to the larger end of the selection and backward to the smaller end, whichever
// end holds the caret: (15, 4) forward gives 15, backward gives 4.
const NotFoundCase kNotFoundCases[] = {
    {"ForwardCaretAtTheSelectionEnd", 4, 15, false, 15},
    {"ForwardFromAReversedSelection", 15, 4, false, 15},
    {"BackwardCaretAtTheSelectionStart", 4, 15, true, 4},
    {"BackwardFromAReversedSelection", 15, 4, true, 4},
    {"NoSelection", 9, 9, false, 9},
};

INSTANTIATE_TEST_SUITE_P(Search, NotFoundTest, ::testing::ValuesIn(kNotFoundCases), caseName<NotFoundCase>);

// "the" occurs only at 12..15. After the first find there is nothing further on, so the second
// Find Next beeps and collapses to 15 instead of going back to the top.
TEST_F(SearchWindowTest, ASearchNeverWrapsAround)
{
    auto doc = openText(kQuest);
    SearchSettings.text = "the";
    repeat(doc, false, 12, 15);
    EXPECT_EQ(beeps(), 0);
    search(doc).DoFindNext();
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(selection(doc), std::make_pair(15L, 15L));
}

// ---- the find dialog and the repeat commands --------------------------------------

TEST_F(SearchWindowTest, FindWithoutFromCaretStartsAtTheTopThenFindNextGoesOn)
{
    auto doc = openText(kQuest);
    // The caret is past every match but one, yet the dialog's search must still start from the top
    // because "from caret" is off.
    select(doc, 30, 30); // in the last line
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat")));
    search(doc).DoFind();
    EXPECT_EQ(selection(doc), std::make_pair(0L, 3L));
    repeat(doc, false, 8, 11); // "Cat": case is ignored
    // Backwards the scope ends before the match just found.
    repeat(doc, true, 3, 0);
    // After stepping back to 0..3, Find Next moves on to 8..11 again rather than reporting 0..3 a
    // second time.
    repeat(doc, false, 8, 11);
    repeat(doc, false, 16, 19);
    EXPECT_EQ(beeps(), 0);
}

// With "from caret" off, a backward find starts at the end of the text and reaches the last match
// first. It leaves that match selected reversed, (32, 29).
TEST_F(SearchWindowTest, BackwardFindWithoutFromCaretStartsAtTheEnd)
{
    auto doc = openText(kQuest);
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat"), [](TTextSearchDialog& d) {
        Tick(d.rbBackward);
    }));
    search(doc).DoFind();
    EXPECT_EQ(selection(doc), std::make_pair(32L, 29L));
    // The direction chosen in the dialog is stored, so later Find Next and Find Previous commands
    // follow it.
    EXPECT_TRUE(SearchSettings.backwards);
}

TEST_F(SearchWindowTest, RepeatCommandsGoOnFromTheCaretInAnotherWindow)
{
    auto first = openText("cat\n");
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat")));
    search(first).DoFind();

    // The search text came from the first window; here the repeat commands
    // start with the whole text and then move on from match to match.
    auto second = openText(kQuest);
    // The caret at 20 is ignored by the first repeat, which still finds 0..3.
    select(second, 20, 20);
    ASSERT_TRUE(search(second).FindNextEnabled());
    repeat(second, false, 0, 3);
    repeat(second, false, 8, 11);
    repeat(second, false, 16, 19);
    repeat(second, true, 11, 8);
    repeat(second, true, 3, 0);
    EXPECT_EQ(beeps(), 0);
}

// Find is always available. Find Next and Find Previous depend only on whether the shared search
// text is empty, and checking them never opens a dialog.
TEST_F(SearchWindowTest, RepeatCommandsNeedASearchText)
{
    auto doc = openText(kQuest);
    EXPECT_TRUE(search(doc).FindEnabled());
    EXPECT_FALSE(search(doc).FindNextEnabled());
    EXPECT_FALSE(search(doc).FindPrevEnabled());
    SearchSettings.text = "cat";
    EXPECT_TRUE(search(doc).FindNextEnabled());
    EXPECT_TRUE(search(doc).FindPrevEnabled());
    EXPECT_EQ(prompts().shown, 0);
}

TEST_F(SearchWindowTest, TheCommandsReachTheFocusedDocument)
{
    TCommandsDataModule module;
    auto doc = openText(kQuest);
    // Enabled states are recomputed only when UpdateActionsNow runs, which is why it is called
    // again after the find has set a search text.
    ActiveSearchActions = doc; // as its editor's focus publishes it
    UpdateActionsNow();
    EXPECT_TRUE(module.actSearchFind->isEnabled());
    EXPECT_TRUE(module.actSearchReplace->isEnabled());
    EXPECT_FALSE(module.actSearchFindNext->isEnabled());
    EXPECT_FALSE(module.actSearchFindPrev->isEnabled());

    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat")));
    module.actSearchFind->trigger();
    EXPECT_EQ(selection(doc), std::make_pair(0L, 3L));
    UpdateActionsNow();
    ASSERT_TRUE(module.actSearchFindNext->isEnabled());
    module.actSearchFindNext->trigger();
    EXPECT_EQ(selection(doc), std::make_pair(8L, 11L));
    module.actSearchFindPrev->trigger();
    EXPECT_EQ(selection(doc), std::make_pair(3L, 0L));

    // kQuest has a single "the", so the replace run asks once. Replace turns "the cat\n" at 12
    // into "a cat\n".
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("the"), QStringLiteral("a")));
    prompts().dialogs.push_back(Confirm("btnReplace"));
    module.actSearchReplace->trigger();
    EXPECT_EQ(text(doc).substr(12, 6), "a cat\n");
}

TEST_F(SearchWindowTest, FindNextInSelectedTextMovesOnToTheEndOfTheSelection)
{
    auto doc = openText(kQuest);
    // The selection covers three matches: 8..11, 16..19 and 20..23. The match at 29 lies past its
    // end at 27.
    select(doc, 4, 27); // "and Cat\nthe cat\ncatego"
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat"), [](TTextSearchDialog& d) {
        Tick(d.cbSearchSelectedOnly);
    }));
    search(doc).DoFind();
    // The scope is the selection the series started in, and it stays in force over the repeats
    // even though each find replaces that selection with a match.
    EXPECT_EQ(selection(doc), std::make_pair(8L, 11L));
    repeat(doc, false, 16, 19);
    repeat(doc, false, 20, 23);
    repeat(doc, true, 19, 16);
    repeat(doc, false, 20, 23);
    EXPECT_EQ(beeps(), 0);
    // "cat" at 29 lies outside the selection the series started in.
    search(doc).DoFindNext();
    EXPECT_EQ(beeps(), 1);
    // On failure the selection collapses to the end of the current match, 23, and not to the end
    // of the original selection at 27.
    EXPECT_EQ(selection(doc), std::make_pair(23L, 23L));
}

// With "Selected text only" the highlighted matches and their count are those
// of the selection the series keeps to, not of the whole text.
TEST_F(SearchWindowTest, HighlightInSelectedTextCoversTheSelectionOnly)
{
    auto doc = openText(kQuest);
    select(doc, 4, 27); // "and Cat\nthe cat\ncatego": three of the five
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat"), [](TTextSearchDialog& d) {
        Tick(d.cbSearchSelectedOnly);
    }));
    search(doc).DoFind();
    // The highlight is looked up per editor. Its match list and status text reflect the last
    // search run in that editor.
    TMatchHighlight& marks = TMatchHighlight::For(*synOf(doc));
    using Matches = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(marks.Matches(), (Matches{{8, 11}, {16, 19}, {20, 23}}));
    EXPECT_EQ(marks.StatusText(), QStringLiteral("Match 1 of 3"));
    // An indicator value of 1 at a position marks that character as part of a highlighted match.
    const auto marked = [&](long pos) {
        return synOf(doc)->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TMatchHighlight::kIndicator, pos) == 1;
    };
    EXPECT_TRUE(marked(8));
    EXPECT_FALSE(marked(0)) << "before the selection";
    EXPECT_FALSE(marked(29)) << "after the selection";
    search(doc).DoFindNext();
    EXPECT_EQ(marks.StatusText(), QStringLiteral("Match 2 of 3"));

    // Without the option the whole text counts again.
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat"), [](TTextSearchDialog& d) {
        // The dialog opens with the option carried over from the previous run, so it is cleared
        // explicitly here.
        d.cbSearchSelectedOnly->setChecked(false);
    }));
    search(doc).DoFind();
    // Without the option, the count covers all five matches in the whole text.
    EXPECT_EQ(marks.Count(), 5);
}

// Collects the status messages a document window sends up to the main window.
class TStatusSpy final : public QObject {
public:
    explicit TStatusSpy(QWidget* window) { window->installEventFilter(this); }
    QStringList tips;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips << static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
};

TEST_F(SearchWindowTest, NothingFoundIsAlsoSaidInTheStatusBar)
{
    auto doc = openText(kQuest);
    TStatusSpy status(formOf(doc));
    SearchSettings.text = "dog";
    search(doc).DoFindNext();
    EXPECT_EQ(beeps(), 1);
    // The status message quotes the search text exactly as typed, alongside the beep.
    EXPECT_EQ(status.tips, QStringList{QStringLiteral("\"dog\" was not found.")});
}

TEST_F(SearchWindowTest, AReplaceRunEndsWithTheNumberOfReplacements)
{
    // Three matches: the first is skipped, then Replace All changes the other two, so the status
    // reports 2.
    auto doc = openText("cat cat\ncat\n");
    TStatusSpy status(formOf(doc));
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("cat"), QStringLiteral("dog")));
    prompts().dialogs.push_back(Confirm("btnSkip"));
    prompts().dialogs.push_back(Confirm("btnReplaceAll"));
    search(doc).DoReplace();
    EXPECT_EQ(text(doc), "cat dog\ndog\n");
    EXPECT_EQ(status.tips, QStringList{QStringLiteral("Replacements made: 2.")});
}

// A text on which "(x+x+)+y" backtracks for a long time on every line.
std::string slowText(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "xxxxxxxxxxxxxxxxxxxxx-y\n";
    return text;
}

TEST_F(SearchWindowTest, ALongReplaceShowsItsProgressAndCanBeCancelled)
{
    const std::string original = slowText(400);
    auto doc = openText(original);
    TStatusSpy status(formOf(doc));
    // Returns the previous delay, which is restored right after the run so an early ASSERT further
    // down cannot leave the shorter delay in place for later tests.
    const auto delay = SetSearchProgressDelay(std::chrono::milliseconds(20));
    // The "|-" alternative does match each '-', so replacements happen while the slow alternative
    // keeps the run long enough to be cancelled.
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("(x+x+)+y|-"), QStringLiteral("+"),
                                            [](TTextReplaceDialog& d) { Tick(d.cbRegularExpression); }));
    prompts().dialogs.push_back(Confirm("btnReplaceAll"));
    int linesAtCancel = 0;
    // The third dialog must be the progress window. One slice is run by hand to make progress,
    // then the run is cancelled.
    prompts().dialogs.push_back([&](QDialog& dialog) {
        auto* progress = dynamic_cast<TSearchProgressDialog*>(&dialog);
        if (!progress) {
            ADD_FAILURE() << "expected the progress dialog, got " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        progress->RunSlice(); // the dialog's timer runs slices like this one
        // The bar's value is read before the cancel, and it must show that at least one line was
        // done.
        linesAtCancel = progress->pbProgress->value();
        return ClickButton(dialog, "btnCancel");
    });
    search(doc).DoReplace();
    SetSearchProgressDelay(delay);
    EXPECT_GT(linesAtCancel, 0);
    ASSERT_EQ(status.tips.size(), 1);
    EXPECT_TRUE(status.tips[0].startsWith(QStringLiteral("The search was cancelled. Replacements made: ")))
        << status.tips[0].toStdString();
    // What was replaced before the cancel stands, as one undo step.
    const std::string after = text(doc);
    EXPECT_NE(after, original);
    // The last 24 characters are the final line, unchanged, which shows the run stopped before
    // reaching the end.
    EXPECT_EQ(after.substr(after.size() - 24), "xxxxxxxxxxxxxxxxxxxxx-y\n");
    editorOf(doc)->DoUndo();
    EXPECT_EQ(text(doc), original);
    EXPECT_TRUE(prompts().errors.empty());
}

// A run that takes long hands its edits to the undo history under the
// progress window too, a piece per slice; that part cannot be cancelled, and
// the run is still one undo step.
TEST_F(SearchWindowTest, ALongReplaceHandsItsEditsOnInSlices)
{
    std::string original;
    // 2000 lines with one "cat" each, enough work for the run to span several slices.
    for (int i = 0; i < 2000; ++i)
        original += "pln cat number " + std::to_string(i) + "\n";
    auto doc = openText(original);
    TStatusSpy status(formOf(doc));
    // A zero delay makes a progress window appear straight away for any part of the run that lasts
    // beyond its first slice.
    const auto delay = SetSearchProgressDelay(std::chrono::milliseconds(0));
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("cat"), QStringLiteral("dog")));
    QStringList captions;
    int slices = 0;
    bool cancelRefused = false;
    // Whatever comes next: the question (answered All) or a progress window,
    // driven a slice at a time as its timer would.
    const TDialogAnswer next = [&](QDialog& dialog) {
        if (dynamic_cast<TConfirmReplaceDialog*>(&dialog))
            return ClickButton(dialog, "btnReplaceAll");
        auto* progress = dynamic_cast<TSearchProgressDialog*>(&dialog);
        if (!progress) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        // The 100000 cap stops the loop if the window never accepts.
        while (progress->result() != QDialog::Accepted && slices < 100000) {
            captions << progress->lblProgress->text();
            if (progress->lblProgress->text() == QStringLiteral("Replacing...") && !cancelRefused) {
                // The Cancel button state is read before the Esc. While edits are being handed on,
                // cancelling is expected to be both disabled and ignored, so the loop keeps
                // running slices until the window accepts.
                cancelRefused = !progress->btnCancel->isEnabled();
                progress->reject(); // Esc: refused while edits are handed on
            }
            progress->RunSlice();
            ++slices;
        }
        return progress->result();
    };
    // The question, and a progress window for the search (when it outlasts
    // its first slice) and for the hand-over: up to three dialogs.
    for (int i = 0; i < 3; ++i)
        prompts().dialogs.push_back(next);
    search(doc).DoReplace();
    SetSearchProgressDelay(delay);
    // Drops any answers that were not used, such as the search window's when the search finished
    // inside its first slice.
    prompts().dialogs.clear();

    EXPECT_TRUE(captions.contains(QStringLiteral("Replacing..."))) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cancelRefused);
    std::string expected = original;
    // Builds the expected text. Each search resumes 3 characters past the replacement, so the
    // "dog" just written is never searched again.
    for (size_t at = expected.find("cat"); at != std::string::npos; at = expected.find("cat", at + 3))
        expected.replace(at, 3, "dog");
    EXPECT_EQ(text(doc), expected);
    EXPECT_EQ(status.tips, QStringList{QStringLiteral("Replacements made: 2000.")});
    editorOf(doc)->DoUndo();
    EXPECT_EQ(text(doc), original);
    EXPECT_TRUE(prompts().errors.empty());
}

TEST_F(SearchWindowTest, ASearchThatRunsTooLongStopsWithAMessage)
{
    auto doc = openText(slowText(400));
    // Returns the previous limit, which is restored straight after the search for the same reason
    // as the progress delay above.
    const auto limit = SetSearchTimeLimit(std::chrono::milliseconds(30));
    SearchSettings.regularExpression = true;
    SearchSettings.text = "(x+x+)+y";
    search(doc).DoFindNext();
    SetSearchTimeLimit(limit);
    ASSERT_EQ(prompts().errors.size(), 1u);
    // The message gives the limit in seconds: 30 ms becomes "0.03 seconds".
    EXPECT_TRUE(prompts().errors.front().contains(QStringLiteral("0.03 seconds")))
        << prompts().errors.front().toStdString();
    // A timeout is reported as an error, not as "not found", so there is no beep.
    EXPECT_EQ(beeps(), 0);
}

// ---- settings and the dialogs ---------------------------------------------------

TSearchSettings storedSettings()
{
    // Every flag is set true and every text and history is non-empty, so a dialog that drops or
    // resets any field shows up as a difference.
    TSearchSettings s;
    s.backwards = true;
    s.caseSensitive = true;
    s.fromCaret = true;
    s.selectedOnly = true;
    s.wholeWords = true;
    s.regularExpression = true;
    s.text = "lamp";
    s.history = {"lamp", "rope"};
    s.replaceText = "torch";
    s.replaceHistory = {"torch"};
    return s;
}

// Compares the ten fields that storedSettings fills, one by one, so a failure names the field that
// differs.
void expectSameSettings(const TSearchSettings& a, const TSearchSettings& b)
{
    EXPECT_EQ(a.backwards, b.backwards);
    EXPECT_EQ(a.caseSensitive, b.caseSensitive);
    EXPECT_EQ(a.fromCaret, b.fromCaret);
    EXPECT_EQ(a.selectedOnly, b.selectedOnly);
    EXPECT_EQ(a.wholeWords, b.wholeWords);
    EXPECT_EQ(a.regularExpression, b.regularExpression);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.history, b.history);
    EXPECT_EQ(a.replaceText, b.replaceText);
    EXPECT_EQ(a.replaceHistory, b.replaceHistory);
}

TEST_F(SearchWindowTest, TheDialogShowsTheSettingsAndCancelKeepsThem)
{
    auto doc = openText(kQuest);
    select(doc, 4, 7);
    SearchSettings = storedSettings();
    prompts().dialogs.push_back([](QDialog& dialog) {
        // A reference dynamic_cast throws if some other dialog arrives, which fails the test.
        auto& d = dynamic_cast<TTextReplaceDialog&>(dialog);
        // Showing the dialog lets its widgets apply the stored settings before they are read back.
        d.show();
        EXPECT_TRUE(d.backwards());
        EXPECT_TRUE(d.caseSensitive());
        EXPECT_TRUE(d.fromCaret());
        EXPECT_TRUE(d.selectedOnly());
        EXPECT_TRUE(d.wholeWords());
        EXPECT_TRUE(d.regularExpression());
        EXPECT_EQ(d.text(), QStringLiteral("lamp"));
        EXPECT_EQ(d.history(), QStringList({QStringLiteral("lamp"), QStringLiteral("rope")}));
        EXPECT_EQ(d.replaceText(), QStringLiteral("torch"));
        EXPECT_EQ(d.replaceHistory(), QStringList({QStringLiteral("torch")}));
        // Change everything, then think better of it.
        TypeInto(d.cbSearchText, QStringLiteral("cat"));
        TypeInto(d.cbReplaceText, QStringLiteral("dog"));
        for (QCheckBox* box : {d.cbSearchCaseSensitive, d.cbSearchWholeWords, d.cbSearchFromCursor,
                               d.cbSearchSelectedOnly, d.cbRegularExpression})
            Tick(box);
        // Choosing Forward clears the stored Backward setting, so the direction changes too before
        // Cancel discards everything.
        Tick(d.rbForward);
        return ClickButton(d, "btnCancel");
    });
    search(doc).DoReplace();
    expectSameSettings(SearchSettings, storedSettings());
    EXPECT_EQ(text(doc), kQuest);
    // Cancel also keeps the text and the selection exactly as they were.
    EXPECT_EQ(selection(doc), std::make_pair(4L, 7L));
    EXPECT_EQ(beeps(), 0);
}

TEST_F(SearchWindowTest, OkStoresTheDialogInTheSettings)
{
    auto doc = openText(kQuest);
    // The expected history shows the new text going to the front while the earlier entry that
    // differs only in case, "THE", is dropped.
    SearchSettings.history = {"x", "THE"};
    prompts().dialogs.push_back(SearchFor(QStringLiteral("the"), [](TTextSearchDialog& d) {
        Tick(d.cbSearchCaseSensitive);
        Tick(d.cbSearchWholeWords);
        Tick(d.cbSearchFromCursor);
    }));
    search(doc).DoFind();
    EXPECT_TRUE(SearchSettings.caseSensitive);
    EXPECT_TRUE(SearchSettings.wholeWords);
    EXPECT_TRUE(SearchSettings.fromCaret);
    EXPECT_FALSE(SearchSettings.backwards);
    EXPECT_FALSE(SearchSettings.selectedOnly);
    EXPECT_EQ(SearchSettings.text, "the");
    EXPECT_EQ(SearchSettings.history, (std::vector<std::string>{"the", "x"}));
    // Whole words and case sensitive with the search starting at the caret (0) find "the" at
    // 12..15.
    EXPECT_EQ(selection(doc), std::make_pair(12L, 15L));
}

TEST_F(SearchWindowTest, AnEmptySearchTextSearchesNothing)
{
    auto doc = openText(kQuest);
    select(doc, 4, 7);
    // An empty text neither moves the selection nor beeps, and Find Next stays disabled as it does
    // with no search text.
    prompts().dialogs.push_back(SearchFor(QString()));
    search(doc).DoFind();
    EXPECT_EQ(selection(doc), std::make_pair(4L, 7L));
    EXPECT_EQ(beeps(), 0);
    EXPECT_FALSE(search(doc).FindNextEnabled());
}

// ---- the replace confirmation ----------------------------------------------------

struct ConfirmCase {
    const char* name;
    // The "Escape" entry records an empty confirmation, which is why the question check below
    // skips empty questions.
    std::vector<const char*> buttons; // in the order asked; "Escape" presses Esc
    const char* expected;
};

void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ReplaceConfirmTest : public SearchWindowTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ReplaceConfirmTest, AnswersDecideAndOneUndoRestores)
{
    const ConfirmCase& c = GetParam();
    // Four matches of "CAT" with case ignored: 0, 4, 8 and 16.
    const std::string original = "cat cat\ncat\nthe cat\n";
    auto doc = openText(original);
    std::vector<TConfirmationSeen> seen;
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("CAT"), QStringLiteral("dog")));
    for (const char* button : c.buttons) {
        if (std::string(button) == "Escape") {
            // Esc is pressed on the shown dialog itself; its result must end the run just as
            // Cancel does.
            prompts().dialogs.push_back([&seen](QDialog& d) {
                seen.push_back({});
                d.show();
                QTest::keyClick(&d, Qt::Key_Escape);
                return d.result();
            });
        } else {
            prompts().dialogs.push_back(Confirm(button, &seen));
        }
    }
    search(doc).DoReplace();
    EXPECT_EQ(text(doc), c.expected);
    EXPECT_EQ(seen.size(), c.buttons.size());
    // The question names the search text as typed, not the text found.
    if (!seen.empty() && !seen.front().question.isEmpty())
        EXPECT_EQ(seen.front().question, QStringLiteral("Swap \"CAT\" here?"));
    // The dialog lives for the run only.
    EXPECT_EQ(ConfirmReplaceDialog, nullptr);

    // One undo brings back the original text and leaves nothing more to undo, so the whole run,
    // however it ended, was a single undo step.
    editorOf(doc)->DoUndo();
    EXPECT_EQ(text(doc), original);
    EXPECT_FALSE(editorOf(doc)->UndoEnabled());
}

// Each button answers the next match in order. NoThenAll skips the match at 0, then All replaces
// the remaining three.
const ConfirmCase kConfirmCases[] = {
    {"YesNoYesNo", {"btnReplace", "btnSkip", "btnReplace", "btnSkip"}, "dog cat\ndog\nthe cat\n"},
    {"AllAtTheFirst", {"btnReplaceAll"}, "dog dog\ndog\nthe dog\n"},
    {"NoThenAll", {"btnSkip", "btnReplaceAll"}, "cat dog\ndog\nthe dog\n"},
    {"CancelKeepsEarlierReplacements", {"btnReplace", "btnCancel"}, "dog cat\ncat\nthe cat\n"},
    {"EscapeIsCancel", {"btnReplace", "Escape"}, "dog cat\ncat\nthe cat\n"},
    {"CancelAtTheFirst", {"btnCancel"}, "cat cat\ncat\nthe cat\n"},
};

INSTANTIATE_TEST_SUITE_P(Replace, ReplaceConfirmTest, ::testing::ValuesIn(kConfirmCases), caseName<ConfirmCase>);

// Every match equals its replacement, so no confirmation appears, no edit or undo step is made,
// and the last match visited, 29..32, stays selected.
TEST_F(SearchWindowTest, ReplacingATextByItselfAsksNothing)
{
    auto doc = openText(kQuest);
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("cat"), QStringLiteral("cat")));
    search(doc).DoReplace();
    EXPECT_EQ(prompts().shown, 1); // the replace dialog only
    EXPECT_EQ(text(doc), kQuest);
    EXPECT_EQ(selection(doc), std::make_pair(29L, 32L)); // the last match stays selected
    EXPECT_EQ(beeps(), 0);
    EXPECT_FALSE(editorOf(doc)->UndoEnabled());
}

// A replacement that differs only in letter case is a real change, so the run asks and then
// replaces.
TEST_F(SearchWindowTest, OtherLetterCaseIsNotTheSameText)
{
    auto doc = openText("cat\n");
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("cat"), QStringLiteral("Cat")));
    prompts().dialogs.push_back(Confirm("btnReplace"));
    search(doc).DoReplace();
    EXPECT_EQ(text(doc), "Cat\n");
}

TEST_F(SearchWindowTest, TheConfirmationSitsNextToTheMatchLine)
{
    auto doc = openText("x\n");
    // The view must show more than 10 lines for the layout below to put one match near the top and
    // one in the lower third.
    const long onScreen = sci(doc, Sci::SCI_LINESONSCREEN);
    ASSERT_GT(onScreen, 10);
    // One match near the top and one near the bottom of the view, both in view.
    std::string quest = "    cat\n";
    // There are onScreen - 3 filler lines, which puts the second match on the next-to-last visible
    // line, so nothing needs to scroll.
    for (long i = 1; i < onScreen - 2; ++i)
        quest += "pln line\n";
    quest += "cat\n";
    synOf(doc)->loadText(quest, TLineBreak::Lf);

    TSynEditControl* editor = synOf(doc);
    const long lineHeight = sci(doc, Sci::SCI_TEXTHEIGHT, 0);
    // Maps the start of the selected match from viewport coordinates to screen coordinates, the
    // same space the dialog's frame geometry uses.
    const auto matchTopLeft = [&] {
        const long pos = sci(doc, Sci::SCI_GETSELECTIONSTART);
        return editor->viewport()->mapToGlobal(QPoint(static_cast<int>(sci(doc, Sci::SCI_POINTXFROMPOSITION, 0, pos)),
                                                      static_cast<int>(sci(doc, Sci::SCI_POINTYFROMPOSITION, 0, pos))));
    };
    std::vector<QPoint> matches;
    std::vector<QRect> placed;
    // The match position is taken before the dialog is shown, and the frame geometry after, so the
    // window frame is included.
    const auto answer = [&](QDialog& dialog) {
        matches.push_back(matchTopLeft());
        dialog.show(); // with its window frame
        placed.push_back(dialog.frameGeometry());
        return ClickButton(dialog, "btnSkip");
    };
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("cat"), QStringLiteral("dog")));
    prompts().dialogs.push_back(answer);
    prompts().dialogs.push_back(answer);
    search(doc).DoReplace();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(sci(doc, Sci::SCI_GETFIRSTVISIBLELINE), 0); // nothing scrolled

    // Near the top: 4 pixels under the line, from the match's left edge.
    EXPECT_EQ(placed[0].top(), matches[0].y() + lineHeight + 4);
    EXPECT_EQ(placed[0].left(), matches[0].x());
    // In the lower third of the window: 4 pixels above the line.
    const QRect window(formOf(doc)->mapToGlobal(QPoint(0, 0)), formOf(doc)->size());
    ASSERT_GT(matches[1].y() + lineHeight, window.top() + window.height() * 2 / 3);
    // QRect::bottom() is the last row inside the rectangle, so the +1 gives the first row below
    // the frame, which must sit 4 pixels above the match.
    EXPECT_EQ(placed[1].bottom() + 1, matches[1].y() - 4);
    EXPECT_EQ(placed[1].left(), matches[1].x());
}

TEST_F(SearchWindowTest, TheWindowLearnsOfAReplaceRunOnce)
{
    auto doc = openText("inv+ lamp\ninv+ lamp\ninv+ lamp\n");
    int changes = 0;
    // Counts content-change notifications from the editor during the run.
    QObject::connect(synOf(doc), &TSynEditControl::contentChanged, [&] { ++changes; });
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("lamp"), QStringLiteral("torch")));
    prompts().dialogs.push_back(Confirm("btnReplaceAll"));
    search(doc).DoReplace();
    // Lets any notifications already posted arrive before they are counted.
    QCoreApplication::processEvents();
    // Three replacements produce a single change notification, and they still mark the document
    // modified and undoable.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(editorOf(doc)->ModifiedFlag);
    EXPECT_TRUE(editorOf(doc)->UndoEnabled());
}

// ---- regular expressions --------------------------------------------------------

TEST_F(SearchWindowTest, RegularExpressionWithGroups)
{
    auto doc = openText("pln a=1 & b=22\n");
    // $2 and $1 refer to the groups: "a=1" becomes "1=a" and "b=22" becomes "22=b".
    prompts().dialogs.push_back(ReplaceWith(QStringLiteral("(\\w+)=(\\d+)"), QStringLiteral("$2=$1"),
                                            [](TTextReplaceDialog& d) {
                                                Tick(d.cbRegularExpression);
                                            }));
    prompts().dialogs.push_back(Confirm("btnReplaceAll"));
    search(doc).DoReplace();
    EXPECT_TRUE(SearchSettings.regularExpression);
    EXPECT_EQ(text(doc), "pln 1=a & 22=b\n");
}

TEST_F(SearchWindowTest, ABadPatternShowsItsErrorAndSearchesNothing)
{
    auto doc = openText(kQuest);
    select(doc, 4, 7);
    // "cat(" leaves a group open, so compiling it fails before any search runs.
    prompts().dialogs.push_back(SearchFor(QStringLiteral("cat("), [](TTextSearchDialog& d) {
        Tick(d.cbRegularExpression);
    }));
    search(doc).DoFind();
    ASSERT_EQ(prompts().errors.size(), 1u);
    EXPECT_TRUE(prompts().errors.front().startsWith(QStringLiteral("Bad pattern: ")))
        << prompts().errors.front().toStdString();
    // A bad pattern is reported as an error, with no beep and with the selection left as it was.
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(selection(doc), std::make_pair(4L, 7L));
}

// ---- the inventory list ---------------------------------------------------------

class InventorySearchTest : public SearchWindowTest {
protected:
    void doubleClickItem(const std::shared_ptr<TEditor>& doc, const QString& name)
    {
        TEditorForm* form = formOf(doc);
        // The inventory list lives on a tab and has to be the current page before it can be
        // clicked.
        form->PageControl1->setCurrentWidget(form->InventoryBox);
        QAbstractItemModel* model = form->InventoryBox->model();
        // Exact matching on the display text finds the item by its full name; the name must appear
        // exactly once.
        const QModelIndexList items = model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        // The press of a double click selects the item; the test's double click
        // comes without it.
        form->InventoryBox->setCurrentIndex(items.front());
        const QRect rect = form->InventoryBox->visualRect(items.front());
        // The double click lands at the centre of the item's rectangle in the list's viewport.
        QTest::mouseDClick(form->InventoryBox->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// The comments give each line's character range, newline included. "Lamp" occurs in three lines:
// at 17..26, in upper case at 62..71, and at 76..85.
const std::string kInventoryQuest = ":start\n"          // 0..6
                                    "inv+ rope\n"       // 7..16
                                    "inv+ Lamp\n"       // 17..26
                                    "inv+ 2, a.b\n"     // 27..38
                                    "end\n"             // 39..42
                                    ":room\n"           // 43..48
                                    "inv+ axb\n"        // 49..57
                                    "pln INV+ LAMP\n"   // 58..71
                                    "pln inv+ Lamp\n"; // 72..85

TEST_F(InventorySearchTest, DoubleClickSearchesForTheItemWithTheStoredSettings)
{
    auto doc = openText(kInventoryQuest);
    // Builds the inventory list from the text, which the double click needs.
    formOf(doc)->RescanOutline();
    SearchSettings.history = {"earlier"};
    SearchSettings.text = "earlier";
    // The caret at 80 is past two of the three matches, but the search still starts from the top.
    select(doc, 80, 80);

    doubleClickItem(doc, QStringLiteral("Lamp"));
    // The search text becomes the item's whole line, "inv+ Lamp", while the history stays
    // untouched.
    EXPECT_EQ(SearchSettings.text, "inv+ Lamp");
    EXPECT_EQ(SearchSettings.history, std::vector<std::string>{"earlier"});
    // Not from the caret: the whole text, case ignored.
    EXPECT_EQ(selection(doc), std::make_pair(17L, 26L));
    EXPECT_TRUE(synOf(doc)->hasFocus());

    // Find Next goes on from the found text.
    search(doc).DoFindNext();
    // Case is ignored, so Find Next from 17..26 reaches "INV+ LAMP" at 62..71.
    EXPECT_EQ(selection(doc), std::make_pair(62L, 71L));
    EXPECT_EQ(beeps(), 0);
}

TEST_F(InventorySearchTest, DoubleClickHonoursCaseAndDirection)
{
    auto doc = openText(kInventoryQuest);
    formOf(doc)->RescanOutline();
    SearchSettings.caseSensitive = true;
    SearchSettings.backwards = true;
    doubleClickItem(doc, QStringLiteral("Lamp"));
    // Case sensitive and backwards, the search starts at the end, passes over "INV+ LAMP" and
    // selects 76..85 reversed.
    EXPECT_EQ(selection(doc), std::make_pair(85L, 76L));
}

TEST_F(InventorySearchTest, AnItemIsFoundLiterallyUnderTheRegularExpressionBox)
{
    auto doc = openText(kInventoryQuest);
    formOf(doc)->RescanOutline();
    SearchSettings.regularExpression = true;
    // The caret at 43 is the start of ":room", so only "inv+ axb" lies ahead of it.
    select(doc, 43, 43);
    SearchSettings.fromCaret = true;
    doubleClickItem(doc, QStringLiteral("a.b"));
    // "inv+ axb" after the caret does not match the escaped name.
    EXPECT_EQ(beeps(), 1);
    // The item's name is searched literally even with the regular-expression box on, so its '.'
    // cannot match 'x': the search beeps once and raises no error.
    EXPECT_TRUE(prompts().errors.empty());
}

} // namespace
