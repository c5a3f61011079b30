// The export dialog: texts on show, the kept method, browsing, the cases that
// do nothing, both exports and a failed one.
#include "documents/uEncrypt.h"

#include "documents/dmCommands.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "quest/uQS1.h"
#include "snippets/SnippetTestSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The source has four CRLF lines: a comment, the start label, a pln line joining a btn with '&',
// and end. Both export tests read this shape back.
const std::string kSource = "; the start\r\n:start\r\npln Hello&btn end,Bye\r\nend\r\n";

class EncryptDialog : public ::testing::Test {
protected:
    // Each test starts with game.qst in its own temporary folder. The exports are written beside
    // the source, so they land in that folder too.
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        source = work.filePath(QStringLiteral("game.qst"));
        WriteAll(source, kSource);
    }

    // Runs the export with `name` in the field and the method chosen; returns
    // the texts of the information boxes shown.
    std::vector<QString> exportWith(const QString& name, int method)
    {
        // The method is set through SetItemIndex, which can reach entries that a click cannot, and
        // the export runs through a real click on cmdEncrypt. Errors and questions are read from
        // prompts by kind.
        dialog.SetItemIndex(method);
        dialog.Edit1->setText(name);
        QTest::mouseClick(dialog.cmdEncrypt, Qt::LeftButton);
        return prompts.texts("information");
    }

    // Files, folders and hidden entries are all listed, sorted by name, so comparing two lists
    // catches anything an export leaves behind.
    QStringList workFiles() const { return QDir(work.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name); }

    // Members are built in this order and destroyed in reverse. So prompts, and the scope that
    // takes its address, exist before module and dialog are built and outlive them.
    TTestProgramFolder program;
    TRecordingPrompts prompts;
    TPromptsScope promptsScope{&prompts};
    TCommandsDataModule module;
    TfEncrypt dialog;
    QTemporaryDir work;
    QString source;
};

// Showing the dialog throws away a leftover path and sets the texts from language entries. That
// includes the Title of module's open-file dialog, replacing what it held. The method starts at
// qs1.
TEST_F(EncryptDialog, ShowTakesItsTextsAndEmptiesTheFileField)
{
    dialog.Edit1->setText(QStringLiteral("left over"));
    module.dlgFileOpen.Title = QStringLiteral("old title");
    dialog.show();
    EXPECT_EQ(dialog.Edit1->text(), QString());
    EXPECT_EQ(dialog.windowTitle(), Lang(661));
    EXPECT_EQ(module.dlgFileOpen.Title, Lang(661));
    EXPECT_EQ(module.actEncrypt->text(), Lang(660));
    EXPECT_EQ(dialog.cmdEncrypt->text(), Lang(660));
    EXPECT_EQ(dialog.cmdClose->text(), Lang(210));
    EXPECT_EQ(dialog.ItemIndex(), TfEncrypt::emQs1);
}

// With a quest open as the active document, show puts that document's path into the field.
TEST_F(EncryptDialog, FieldStartsAsTheActiveQuest)
{
    DocumentFactory = MakeEditorFactory();
    {
        QTabWidget tabs;
        std::shared_ptr<IDocument> doc = DocumentFactory->CreateInTab(&tabs);
        doc->OpenFile(source, clWhite, clBlack);
        ActiveDocument = doc;
        dialog.show();
        EXPECT_EQ(dialog.Edit1->text(), source);
        dialog.hide();
        // The active document is dropped and ShuttingDown set before tabs is destroyed at the
        // closing brace. The flag stays set while any pending deleteLater requests run. After that
        // a fresh factory replaces the one this test used.
        ActiveDocument.reset();
        EditorServices().ShuttingDown = true;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EditorServices().ShuttingDown = false;
    DocumentFactory = MakeEditorFactory();
}

// Hiding and showing the dialog again keeps the chosen method but empties the field.
TEST_F(EncryptDialog, MethodIsKeptBetweenVisits)
{
    dialog.show();
    dialog.SetItemIndex(TfEncrypt::emGromolet);
    dialog.Edit1->setText(source);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.ItemIndex(), TfEncrypt::emGromolet);
    EXPECT_EQ(dialog.Edit1->text(), QString());
}

TEST_F(EncryptDialog, BrowsePutsTheChosenFileIntoTheField)
{
    dialog.show();
    // The browse button uses one answer per click. The first gives the source; the second,
    // nullopt, acts as a cancel.
    prompts.openPaths = {source, std::nullopt};
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(dialog.Edit1->text(), QFileInfo(source).absoluteFilePath());
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].caption, Lang(661)); // the dialog's title
    // Cancelled, the field stays as it was.
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(dialog.Edit1->text(), QFileInfo(source).absoluteFilePath());
}

// Each case is one export that must write nothing and show a single box of the named kind. PrintTo
// makes failures print the case's name.
struct NothingCase {
    std::string name;
    std::string field; // "@" stands for the source's path, "%" for the work folder
    int method;
    const char* kind;   // the box that says why
    const char* says;   // a piece of its text ("%" for the work folder)

    friend void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }
};

class EncryptDoesNothing : public EncryptDialog, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(EncryptDoesNothing, NoFileAndSaysWhy)
{
    const NothingCase& c = GetParam();
    QString field = QString::fromStdString(c.field);
    // The placeholders are filled first. So "%/missing.qst" becomes a path inside the work folder
    // that does not exist, and "%" alone names the folder itself.
    field.replace(QLatin1Char('@'), source);
    field.replace(QLatin1Char('%'), work.path());
    const QStringList before = workFiles();
    exportWith(field, c.method);
    // Besides leaving no new file, the export must show exactly one prompt of any kind. The field
    // must hold the trimmed text, so "   \t " leaves it empty.
    EXPECT_EQ(workFiles(), before);
    const std::vector<QString> said = prompts.texts(c.kind);
    ASSERT_EQ(said.size(), 1u);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.says).replace(QLatin1Char('%'), work.path())))
        << said[0].toStdString();
    EXPECT_EQ(dialog.Edit1->text(), field.trimmed());
}

// An empty or blank field gets an information box asking for the file. A missing path or a folder
// name gets an error that names it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptDoesNothing,
    ::testing::Values(NothingCase{"EmptyField", "", TfEncrypt::emQs1, "information", "Choose the quest file"},
                      NothingCase{"BlanksOnly", "   \t ", TfEncrypt::emGromolet, "information", "Choose the quest file"},
                      NothingCase{"MissingFile", "%/missing.qst", TfEncrypt::emQs1, "error", "%/missing.qst"},
                      NothingCase{"FolderName", "%", TfEncrypt::emQs1, "error", "%"}),
    CaseName());

TEST_F(EncryptDialog, AnEarlierExportIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString target = work.filePath(QStringLiteral("game.qs1"));
    WriteAll(target, "old export");
    // Answering No keeps the old export and shows no done box. The single question asked names the
    // target file.
    prompts.answers = {TAskAnswer::No};
    EXPECT_TRUE(exportWith(source, TfEncrypt::emQs1).empty());
    EXPECT_EQ(ReadAll(target), "old export");
    ASSERT_EQ(prompts.texts("question").size(), 1u);
    EXPECT_TRUE(prompts.texts("question")[0].contains(target));

    prompts.answers = {TAskAnswer::Yes};
    const std::vector<QString> done = exportWith(source, TfEncrypt::emQs1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NE(ReadAll(target), "old export");
}

// Buttons are looked up by the method values 0 to 3. The two disabled buttons ignore a click, so
// the method stays at qs1.
TEST_F(EncryptDialog, Qs2AndQs3AreMarkedNotAvailableAndCannotBeChosen)
{
    dialog.show();
    EXPECT_EQ(dialog.RG->title(), QStringLiteral("Method"));
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << dialog.RGItems->button(i)->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("qs1 format..."), QStringLiteral("qs2 format (not available)"),
                                     QStringLiteral("qs3 format (not available)"),
                                     QStringLiteral("As in the quest \"Gromolet\"...")}));
    EXPECT_TRUE(dialog.RGItems->button(TfEncrypt::emQs1)->isEnabled());
    EXPECT_FALSE(dialog.RGItems->button(TfEncrypt::emQs2)->isEnabled());
    EXPECT_FALSE(dialog.RGItems->button(TfEncrypt::emQs3)->isEnabled());
    QTest::mouseClick(dialog.RGItems->button(TfEncrypt::emQs2), Qt::LeftButton);
    EXPECT_EQ(dialog.ItemIndex(), TfEncrypt::emQs1);
}

TEST_F(EncryptDialog, Qs2AndQs3SetByProgramSayTheyAreNotAvailable)
{
    // SetItemIndex still reaches the disabled methods, and exporting with them shows only the
    // not-available box and writes nothing. calls is cleared on each pass so the second method's
    // box is counted alone.
    for (const int method : {int(TfEncrypt::emQs2), int(TfEncrypt::emQs3)}) {
        prompts.calls.clear();
        const QStringList before = workFiles();
        EXPECT_EQ(exportWith(source, method), std::vector<QString>{QStringLiteral("This export method is not available.")});
        EXPECT_EQ(workFiles(), before);
    }
}

TEST_F(EncryptDialog, MethodCaptionsFollowTheLanguage)
{
    // The captions are read again on each show from the table LanguageTable points to. A TLang
    // built while LanguageFileName names russian.lng gives the Russian captions, and pointing back
    // gives English. Both globals are set back at the end for later tests.
    LanguageFileName = "russian.lng";
    TLang russian;
    TLang* english = LanguageTable;
    LanguageTable = &russian;
    dialog.show();
    EXPECT_EQ(dialog.RG->title(), QStringLiteral("Способ"));
    EXPECT_EQ(dialog.RGItems->button(TfEncrypt::emQs3)->text(), QStringLiteral("Формат qs3 (недоступен)"));
    dialog.hide();
    LanguageTable = english;
    dialog.show();
    EXPECT_EQ(dialog.RG->title(), QStringLiteral("Method"));
    LanguageFileName = "english.lng";
}

TEST_F(EncryptDialog, Qs1ExportWritesTheMappedLinesAndSaysDone)
{
    // Blanks around the path are trimmed. The output goes beside the source with the .qs1
    // extension, and each source line is passed through EncodeQs1Line and followed by CRLF. One
    // box captioned Info is shown.
    const std::vector<QString> boxes = exportWith(QStringLiteral("  ") + source + QStringLiteral(" "), TfEncrypt::emQs1);
    EXPECT_EQ(dialog.Edit1->text(), source); // trimmed and put back
    // The box names the file written.
    EXPECT_EQ(boxes, std::vector<QString>{Lang(662) + QStringLiteral("\n") + work.filePath(QStringLiteral("game.qs1"))});
    std::string expected;
    for (const char* line : {"; the start", ":start", "pln Hello&btn end,Bye", "end"})
        expected += EncodeQs1Line(line) + "\r\n";
    EXPECT_EQ(ReadAll(work.filePath(QStringLiteral("game.qs1"))), expected);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("Info"));
}

TEST_F(EncryptDialog, GromoletExportWritesTheScrambledQuestAndSaysDone)
{
    // The Gromolet export writes game.enc.qst beside the source and shows one box. The label and
    // end lines come through unchanged.
    EXPECT_EQ(exportWith(source, TfEncrypt::emGromolet),
              std::vector<QString>{Lang(662) + QStringLiteral("\n") + work.filePath(QStringLiteral("game.enc.qst"))});
    const std::string out = ReadAll(work.filePath(QStringLiteral("game.enc.qst")));
    const std::vector<std::string_view> lines = SplitLines(out);
    ASSERT_EQ(lines.size(), 4u); // cls line, label, scrambled line, end
    EXPECT_EQ(lines[0].substr(0, 4), "cls&");
    EXPECT_EQ(lines[1], ":start");
    EXPECT_EQ(lines[2].substr(0, 2), "#%");
    EXPECT_EQ(lines[3], "end");
    EXPECT_EQ(prompts.calls.size(), 1u);
}

TEST_F(EncryptDialog, FailedExportShowsItsReasonInsteadOfDone)
{
    // A folder where the export's file should go cannot be replaced.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("game.qs1")));
    // An export that cannot write its file shows one error naming it instead of the done box. The
    // folder that blocked it stays in place.
    EXPECT_TRUE(exportWith(source, TfEncrypt::emQs1).empty());
    const std::vector<QString> errors = prompts.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("game.qs1"))) << errors[0].toStdString();
    EXPECT_TRUE(QFileInfo(work.filePath(QStringLiteral("game.qs1"))).isDir());
}

} // namespace
