// Insert of the snippet library in the running workbook: the preview's text
// replaces the active document's selection; without a document nothing is
// inserted and the library closes all the same.
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippets.h"

#include "documents/uSynEditControl.h"
#include "shell/ShellTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts the workbook, opens the library over the fixture's documents folder and writes
// a snippet whose two lines are separated by a lone LF.
class SnippetInsert : public WorkbookFixture {
protected:
    void SetUp() override
    {
        WorkbookFixture::SetUp();
        start();
        library = new TfSnippets(docsDir.path(), window);
        editor = new TfAddSnippet(library, window);
        QFile file(QString::fromStdString(library->SnippetsFolder) + QStringLiteral("two lines.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pln one\npln two");
        file.close();
        library->show();
        QListWidget* list = library->LB;
        // Clicking the first list item selects the only snippet, which is what enables cmdOK.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ASSERT_TRUE(library->cmdOK->isEnabled());
    }

    TfSnippets* library = nullptr;
    TfAddSnippet* editor = nullptr;
};

TEST_F(SnippetInsert, PreviewTextReplacesTheSelection)
{
    window->actFileNew->trigger();
    focusCurrent();
    TSynEditControl* text = currentEditor()->SynEditor;
    text->insertAtCaret(":start\r\nold\r\nend");
    const std::string before = text->wholeText();
    // Only "old" is selected, so the insert must keep ":start\r\n" before it and "\r\nend" after
    // it.
    text->selectBytes(before.find("old"), before.find("old") + 3);
    QTest::mouseClick(library->cmdOK, Qt::LeftButton);
    // The snippet's LF arrives as the CRLF that the document's other lines use.
    EXPECT_EQ(text->wholeText(), ":start\r\npln one\r\npln two\r\nend");
    EXPECT_FALSE(library->isVisible());
}

TEST_F(SnippetInsert, WithoutADocumentNothingIsInsertedAndTheLibraryCloses)
{
    window->actFileNew->trigger();
    focusCurrent();
    // An editor is still shown, but with ActiveDocument dropped, Insert changes nothing, still
    // closes the library and shows no error.
    ActiveDocument.reset();
    QTest::mouseClick(library->cmdOK, Qt::LeftButton);
    EXPECT_EQ(currentEditor()->SynEditor->wholeText(), "");
    EXPECT_FALSE(library->isVisible());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

} // namespace
