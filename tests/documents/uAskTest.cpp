/*
 * Checks three parts of the prompt layer. QtFileFilter turns "description|pattern" pairs into Qt's
 * ";;"-joined filter strings. SetUserPrompts swaps the process-wide answerer that UserPrompts()
 * returns and hands back the one it replaced. The choose() that an answerer inherits shows a modal
 * message box with one button per named answer and returns the index of the answer picked.
 */
#include "core/uAsk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

// One conversion case: name becomes the test's name, pairs is the QtFileFilter input and expected
// its whole output.
struct FilterCase {
    const char* name;
    const char* pairs;
    const char* expected;
};

class QtFileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFileFilterTest, TurnsPairsIntoQtFilters)
{
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(GetParam().pairs)).toStdString(), GetParam().expected);
}

// A pattern list split by ";" is shown space-separated in parentheses, "*.*" becomes "*", and an
// entry without a pattern produces nothing.
const FilterCase kFilters[] = {
    {"DescriptionShowingItsPattern", "ZAK files (*.qst)|*.qst", "ZAK files (*.qst)"},
    {"TwoEntries", "ZAK quests (*.qst)|*.qst|All files (*)|*", "ZAK quests (*.qst);;All files (*)"},
    {"WindowsAllFilesPattern", "All files (*.*)|*.*", "All files (*)"},
    {"SeveralPatterns", "Texts|*.txt;*.lng", "Texts (*.txt *.lng)"},
    {"DescriptionWithoutPattern", "Quests|*.qst", "Quests (*.qst)"},
    {"MissingPatternIsDropped", "Quests", ""},
    {"Empty", "", ""},
};

// Each case's name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(All, QtFileFilterTest, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

// Records only information() calls; question() answers No, and the file dialogs return false as if
// cancelled. It does not override choose(), so the default box stays in use.
class TCountingPrompts final : public IUserPrompts {
public:
    int informations = 0;
    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::No; }
    void information(const QString&, const QString&) override { ++informations; }
    void error(const QString&, const QString&) override {}
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

TEST(UserPrompts, InstalledAnswererIsUsedUntilRemoved)
{
    TCountingPrompts counting;
    // The answerer in place before is kept so that it can be put back.
    IUserPrompts* before = SetUserPrompts(&counting);
    EXPECT_EQ(&UserPrompts(), &counting);
    UserPrompts().information("Info", "x");
    EXPECT_EQ(counting.informations, 1);
    // Restoring returns the counting answerer, proving it was the installed one.
    EXPECT_EQ(SetUserPrompts(before), &counting);
    EXPECT_NE(&UserPrompts(), &counting);
}

// The default box of a question with named answers: the index of the one
// pressed, the escape answer for Escape.
struct ChooseCase {
    const char* name;
    const char* press; // the text of the button to press; none: Escape
    int answer;
};

// Makes gtest print only the case's name instead of the struct's raw bytes.
void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.name; }

class ChooseTest : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseTest, AnswersWithTheIndexOfTheButtonPressed)
{
    TCountingPrompts prompts; // keeps the default box
    QStringList shown;
    bool boxFound = false;
    // A zero-delay timer fires once an event loop runs, here the modal loop inside choose(), so
    // the lambda sees the box that is shown.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxFound = true;
        for (QAbstractButton* b : box->buttons())
            shown << b->text();
        // The first button whose text matches is clicked; a case without press text falls through
        // to Escape.
        for (QAbstractButton* b : box->buttons())
            if (GetParam().press && b->text() == QString::fromUtf8(GetParam().press))
                return b->click();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The last argument is the escape answer, so the Escape case expects 2, the index of "Cancel".
    EXPECT_EQ(prompts.choose("Run", "Unsaved files", {"Save All and Run", "Run the Saved Versions", "Cancel"}, 2),
              GetParam().answer);
    ASSERT_TRUE(boxFound);
    EXPECT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.contains("Run the Saved Versions"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, ChooseTest,
                         ::testing::Values(ChooseCase{"First", "Save All and Run", 0},
                                           ChooseCase{"Second", "Run the Saved Versions", 1},
                                           ChooseCase{"Third", "Cancel", 2},
                                           ChooseCase{"Escape", nullptr, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
