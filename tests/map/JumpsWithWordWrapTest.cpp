// Every way of jumping to a line puts it near the top of the view with word
// wrap on and long wrapped lines above it: the map's click, F12, a click in
// the Locations list, F8 and Ctrl+G.
#include "documents/DocumentTestSupport.h"
#include "documents/uQuestNavigation.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"

#include <QDialog>
#include <QSpinBox>

#include <functional>

namespace {

using Sci = QsciScintillaBase;

// Fills in the go-to-line dialog; any other dialog is cancelled.
class TLineAnswer final : public IUserPrompts {
public:
    // The number typed into the go-to-line dialog, one-based: the Ctrl+G case sets kFar + 1 so
    // that the caret lands on the zero-based line kFar.
    int line = 0; // from 1
    TAskAnswer question(const QString&, const QString& text, unsigned) override
    {
        // Any question asked during a jump fails the test, but it is still answered with Cancel so
        // the jump can finish.
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return TAskAnswer::Cancel;
    }
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    int execDialog(QDialog& dialog) override
    {
        // The go-to-line dialog is recognised only by the spin box it holds; a dialog without one
        // is rejected.
        auto* number = dialog.findChild<QSpinBox*>();
        if (!number)
            return QDialog::Rejected;
        number->setValue(line);
        return QDialog::Accepted;
    }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

enum class Jump { MapClick, F12, LocationsList, F8, CtrlG };

struct JumpCase {
    const char* name;
    Jump jump;
    int line; // where it lands, from 0
};

// Googletest's printing hook, so a failing case is reported by its name rather than by its raw
// bytes.
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

constexpr int kLongLines = 40;
constexpr int kFar = 2 + kLongLines; // the head of "far"

class JumpsWithWordWrap : public DocumentTest, public testing::WithParamInterface<JumpCase> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The scripted answers stay in place for the whole test, and the old prompts are kept so
        // TearDown can put them back.
        previous = SetUserPrompts(&answers);
    }
    void TearDown() override
    {
        // The controller goes before the panel it was built on, and both go before the prompts and
        // the document fixture are torn down.
        controller.reset();
        panel.reset();
        SetUserPrompts(previous);
        DocumentTest::TearDown();
    }

    // Each message here needs only wParam; lParam is always 0.
    long sci(unsigned message, unsigned long w = 0) const { return syn->SendScintilla(message, w); }
    // The first row the line takes on screen.
    long rowOf(int line) const { return sci(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)); }
    // Waits until the editor has wrapped every line (it does so while idle).
    void waitForWrap()
    {
        // The loop stops once the last line's row reads the same on two polls 20 ms apart, or
        // after 200 polls (about 4 s), whatever it reads then.
        long last = -1;
        for (int i = 0; i < 200; ++i) {
            QTest::qWait(20);
            const long rows = rowOf(syn->lineCount() - 1);
            if (rows == last)
                return;
            last = rows;
        }
    }

    TLineAnswer answers;
    IUserPrompts* previous = nullptr;
    TSynEditControl* syn = nullptr;
    std::unique_ptr<TQuestMapPanel> panel;
    std::unique_ptr<TQuestMapController> controller;
};

TEST_P(JumpsWithWordWrap, PutTheLineNearTheTop)
{
    // Each of the 40 lines has 2000 letters, so each wraps to several rows and pushes ":far" far
    // below row 42 on screen.
    std::string text = ":start\r\ngoto far\r\n";
    for (int i = 0; i < kLongLines; ++i)
        text += "pln " + std::string(2000, static_cast<char>('a' + i % 26)) + "\r\n";
    text += ":far\r\ngoto nowhere\r\n";
    for (int i = 0; i < 100; ++i)
        text += "pln body\r\n";
    const QString file = path(QStringLiteral("q.qst"));
    writeBytes(file, text);
    auto doc = open(file);
    doc->Activate();
    syn = synOf(doc);
    ASSERT_TRUE(syn->wordWrap());
    syn->setFocus();
    waitForWrap();
    // Without wrapping, rowOf(42) would be 42; the check needs more than 82, which proves the long
    // lines really wrapped.
    ASSERT_GT(rowOf(kFar), kFar + kLongLines) << "the long lines above take several rows each";

    switch (GetParam().jump) {
    case Jump::MapClick: {
        panel = std::make_unique<TQuestMapPanel>();
        panel->resize(500, 400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        TQuestMapHost host;
        host.Quest = quest.get();
        host.ActiveEditor = [this]() -> QsciScintilla* { return syn; };
        controller = std::make_unique<TQuestMapController>(panel.get(), host);
        // Synchronous mode builds the map and handles the click before the checks below run.
        controller->setSynchronous(true);
        controller->setActive(true);
        // The node is looked up by its name in the built graph, and the test needs it to be there.
        int far = -1;
        for (size_t i = 0; i < panel->graph().Nodes.size(); ++i)
            if (panel->graph().Nodes[i].Name == "far")
                far = static_cast<int>(i);
        ASSERT_GE(far, 0);
        // The node is centred first so that its point lies inside the viewport when it is clicked.
        panel->view()->centreOnNode(far);
        QTest::mouseClick(panel->view()->viewport(), Qt::LeftButton, {}, panel->view()->nodeViewPos(far));
        break;
    }
    case Jump::F12:
        syn->setCaretPos({7, 2}); // on the target of "goto far"
        QTest::keyClick(syn, Qt::Key_F12);
        break;
    case Jump::LocationsList: {
        QListView* list = formOf(doc)->LocationsBox;
        formOf(doc)->PageControl1->setCurrentWidget(list);
        // Row 1 of the list, the entry after ":start", is the one this case expects to land on
        // kFar.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        break;
    }
    case Jump::F8:
        syn->setCaretPos({1, 1});
        QTest::keyClick(syn, Qt::Key_F8);
        break;
    case Jump::CtrlG:
        answers.line = kFar + 1;
        QTest::keyClick(syn, Qt::Key_G, Qt::ControlModifier);
        break;
    }

    const int line = GetParam().line;
    // caretPos counts lines from 1, while the cases count from 0.
    EXPECT_EQ(syn->caretPos().line, line + 1);
    // The target's first row must be the third row on screen, with exactly two rows of the text
    // before it above it.
    EXPECT_EQ(rowOf(line) - sci(Sci::SCI_GETFIRSTVISIBLELINE), 2) << "two rows of what comes before";
    // The 100 ms wait lets any later re-wrap or scroll on idle show up in the second check.
    QTest::qWait(100);
    EXPECT_EQ(rowOf(line) - sci(Sci::SCI_GETFIRSTVISIBLELINE), 2) << "and it stays there";
}

// The last argument names each instance after its case, for example
// Jumps/JumpsWithWordWrap.PutTheLineNearTheTop/F12.
INSTANTIATE_TEST_SUITE_P(Jumps, JumpsWithWordWrap,
                         testing::Values(JumpCase{"MapClick", Jump::MapClick, kFar},
                                         JumpCase{"F12", Jump::F12, kFar},
                                         JumpCase{"LocationsList", Jump::LocationsList, kFar},
                                         JumpCase{"F8", Jump::F8, kFar + 1},
                                         JumpCase{"CtrlG", Jump::CtrlG, kFar}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
