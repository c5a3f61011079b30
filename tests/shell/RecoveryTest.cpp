// The recovery journal in the running workbook: copies written after edits,
// dropped on save, close and exit, offered and restored at the next start.
#include "ShellTestSupport.h"

#include "core/uRecovery.h"
#include "documents/uDocumentRecovery.h"
#include "documents/uSynEditControl.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>

#include <optional>

namespace {

class Recovery : public WorkbookFixture {
protected:
    TRecoveryTiming savedTiming;

    void SetUp() override
    {
        WorkbookFixture::SetUp();
        // Saves the program's timing and sets a 20 ms idle delay and a 60 ms longest delay, so
        // copies appear within a few event-loop turns; the steady-typing test raises only the
        // first value, which shows which one is which.
        savedTiming = RecoveryTiming();
        RecoveryTiming() = {20, 60};
    }
    void TearDown() override
    {
        // The base TearDown shuts the application down while the short timing still holds; only
        // then does the saved timing go back, so later suites see the program's own delays.
        WorkbookFixture::TearDown();
        RecoveryTiming() = savedTiming;
    }

    // Where the program keeps its journal, under the temporary home.
    static std::string recoveryRoot()
    {
        // This path must match the one the running program computes, because leaveKilledRun and
        // LiveInstanceCopiesAreNotOffered open their own journals on this root.
        return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery"))
            .toStdString();
    }

    // Lets events run until `done` holds or five seconds have passed (a busy
    // machine's disk can be slow to sync).
    static bool waitUntil(const std::function<bool()>& done)
    {
        // Checks `done` every 5 ms; qWait runs events meanwhile, so the program's timers can fire
        // and write. Once 5000 ms have passed it returns false even if `done` would hold later.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    static std::string copyFile(TEditorForm* form)
    {
        // The copy file is named by the document id kept by the recovery helper attached to the
        // form.
        return RecoveryJournal()->CopyFileName(TDocumentRecovery::Of(form)->DocumentId());
    }

    // The document's copy as the next start reads it: the full copy with
    // the edits appended since.
    static std::optional<TRecoveryCopy> copyOf(TEditorForm* form)
    {
        // Flushes first, so pending journal writes are on disk before the files are read.
        RecoveryJournal()->Flush();
        std::string bytes;
        if (!ReadFileBytes(copyFile(form), bytes))
            return std::nullopt;
        // ParseRecoveryCopy fills `generation`, and ApplyRecoveryEdits needs it. With no edits
        // file the full copy is returned as it is; with no copy file, or one that fails to parse,
        // the result is nullopt.
        std::uint64_t generation = 0;
        std::optional<TRecoveryCopy> copy = ParseRecoveryCopy(bytes, nullptr, &generation);
        const std::string edits = RecoveryJournal()->EditsFileName(TDocumentRecovery::Of(form)->DocumentId());
        if (copy && ReadFileBytes(edits, bytes))
            ApplyRecoveryEdits(bytes, generation, *copy);
        return copy;
    }

    bool copyWritten(TEditorForm* form)
    {
        // Waits for the copy to appear, up to five seconds, because writing it waits on the idle
        // delay.
        return waitUntil([form] { return QFile::exists(QString::fromStdString(copyFile(form))); });
    }

    bool copyGone(TEditorForm* form)
    {
        // Checks only once, right after the flush, so the removal must be done by then; there is
        // no polling.
        RecoveryJournal()->Flush();
        return !QFile::exists(QString::fromStdString(copyFile(form)));
    }

    // What a run killed with unsaved work leaves behind; the folder of its session.
    std::string leaveKilledRun(const std::vector<TRecoveryCopy>& copies)
    {
        // A second journal on the same root gets its own session folder. Copies are stored with
        // ids 1, 2 and so on in list order. Once `run` is gone on return, its copies are offered
        // at the next start, unlike those of the journal kept alive in
        // LiveInstanceCopiesAreNotOffered.
        TRecoveryJournal run(recoveryRoot());
        EXPECT_TRUE(run.Open());
        for (size_t i = 0; i < copies.size(); ++i)
            run.Store(static_cast<int>(i) + 1, copies[i]);
        run.Flush();
        return run.SessionFolder();
    }

    // An untitled document has an empty path and its number; a file that has a path uses -1, as
    // the first test shows.
    static TRecoveryCopy copy(const QString& path, int untitled, TTextFormat format, std::string text)
    {
        TRecoveryCopy c;
        c.path = path.toStdString();
        c.untitledNo = untitled;
        c.format = format;
        c.text = std::move(text);
        return c;
    }
};

TEST_F(Recovery, EditWritesACopyWithPathCodePageAndLineBreaks)
{
    const QString path = makeQuest(QStringLiteral("lf.qst"), QByteArray(":start\npln Hi\nend"));
    start({path});
    TEditorForm* form = currentEditor();
    ASSERT_NE(form, nullptr);
    form->SynEditor->insertAtCaret("pln typed\n");
    ASSERT_TRUE(copyWritten(form));
    const std::optional<TRecoveryCopy> c = copyOf(form);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->path, path.toStdString());
    EXPECT_EQ(c->untitledNo, -1);
    // The copy keeps the format read from the file: LF breaks, no final break since the text ends
    // in "end", and Windows-1251 for this plain text.
    EXPECT_EQ(c->format.lineBreak, TLineBreak::Lf);
    EXPECT_FALSE(c->format.finalLineBreak);
    EXPECT_EQ(c->format.encoding, TTextEncoding::Windows1251);
    // The copy holds the whole editor text, with the typed line in it, not just the typed part.
    EXPECT_EQ(c->text, form->SynEditor->wholeText());
    // The user's file is untouched.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(":start\npln Hi\nend"));
}

TEST_F(Recovery, CopyFollowsLaterEditsAndKeepsTheUntitledNumber)
{
    start();
    window->actFileNew->trigger();
    idle();
    TEditorForm* form = currentEditor();
    ASSERT_NE(form, nullptr);
    form->SynEditor->insertAtCaret("first");
    ASSERT_TRUE(copyWritten(form));
    form->SynEditor->insertAtCaret(" second");
    // Polls because the copy may still hold "first" alone until the next write, which can come as
    // appended edits.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TRecoveryCopy> c = copyOf(form);
        return c && c->text == "first second";
    }));
    const std::optional<TRecoveryCopy> c = copyOf(form);
    EXPECT_TRUE(c->path.empty());
    // The tab shows UntitledText followed by the number the copy recorded, plus the modified mark,
    // so the copy carries the same untitled number as the tab.
    EXPECT_EQ(QString::fromStdString(std::string(UntitledText.toStdString()) + std::to_string(c->untitledNo)) + QLatin1Char('*'),
              currentTab()) << "a modified document's tab carries a mark";
}

TEST_F(Recovery, ACopyAfterALongerOneHoldsOnlyTheNewText)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    ASSERT_NE(form, nullptr);
    // 5000 bytes plus the default quest's 24 gives a 5024-byte text, so the first wait ends once
    // that copy is written.
    form->SynEditor->insertAtCaret(std::string(5000, 'x'));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TRecoveryCopy> c = copyOf(form);
        return c && c->text.size() > 5000;
    }));
    form->SynEditor->selectAll();
    form->SynEditor->insertAtCaret("pln short");
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TRecoveryCopy> c = copyOf(form);
        // Replacing everything with nine bytes must give a copy of just those bytes, with no tail
        // left over from the longer copy.
        return c && c->text.size() < 5000;
    }));
    EXPECT_EQ(copyOf(form)->text, "pln short");
}

TEST_F(Recovery, SteadyTypingIsWrittenWithinTheLongestDelay)
{
    // Each key restarts the idle delay, which never runs out here; the longest
    // delay still writes a copy.
    RecoveryTiming() = {60000, 60};
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    QElapsedTimer typing;
    typing.start();
    bool written = false;
    // Types one key about every 10 ms for up to five seconds. The 60 s idle delay never runs out,
    // so only the 60 ms longest delay can write the copy.
    while (typing.elapsed() < 5000 && !written) {
        form->SynEditor->insertAtCaret("x");
        QTest::qWait(10);
        written = QFile::exists(QString::fromStdString(copyFile(form)));
    }
    EXPECT_TRUE(written);
}

TEST_F(Recovery, SaveRemovesTheCopy)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    // Focusing the editor makes this the active document, which is the one actFileSave acts on;
    // the idle calls let the save and the action updates run.
    focusCurrent();
    form->SynEditor->insertAtCaret("changed ");
    ASSERT_TRUE(copyWritten(form));
    idle();
    CommandsDataModule->actFileSave->trigger();
    idle();
    ASSERT_FALSE(form->SynEditor->modifiedState());
    EXPECT_TRUE(copyGone(form));
}

TEST_F(Recovery, UndoBackToTheSavedTextRemovesTheCopy)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    form->SynEditor->insertAtCaret("changed ");
    ASSERT_TRUE(copyWritten(form));
    form->SynEditor->undo();
    // Undo back to the saved text clears the modified state, and that alone must remove the copy,
    // with no save.
    ASSERT_FALSE(form->SynEditor->modifiedState());
    EXPECT_TRUE(copyGone(form));
}

TEST_F(Recovery, CloseWithoutSavingRemovesTheCopy)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    focusCurrent();
    form->SynEditor->insertAtCaret("changed ");
    ASSERT_TRUE(copyWritten(form));
    // The path is taken now because closing destroys the form that copyFile needs.
    const std::string file = copyFile(form);
    // No answers the save question, so the document closes unsaved.
    prompts.answers = {TAskAnswer::No};
    CommandsDataModule->actFileClose->trigger();
    idle();
    ASSERT_EQ(tabCount(), 0);
    RecoveryJournal()->Flush();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST_F(Recovery, NormalExitRemovesEverything)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    form->SynEditor->insertAtCaret("changed ");
    ASSERT_TRUE(copyWritten(form));
    shutDown();
    // A normal exit empties the whole recovery root, session folders included, not just this
    // document's copy.
    EXPECT_TRUE(QDir(QString::fromStdString(recoveryRoot())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Recovery, RestoreAllOpensModifiedDocumentsAndLeavesTheFilesAlone)
{
    const QString path = makeQuest(QStringLiteral("kept.qst"), QByteArray("old\r\n"));
    const TTextFormat utf8Lf{TTextEncoding::Utf8, true, TLineBreak::Lf, false};
    // Two copies: a file with its own format, and untitled document number 4 with the default
    // format.
    const std::string killed = leaveKilledRun({copy(path, -1, utf8Lf, ":start\npln Привет\nend"),
                                               copy(QString(), 4, TTextFormat{}, "untitled text\r\n")});
    start();
    prompts.answers = {TAskAnswer::Yes};
    OfferRecovery(window);
    idle();
    // A single question covers all copies, and it names the file's path.
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(path)) << prompts.questions[0].toStdString();
    ASSERT_EQ(tabCount(), 2);

    window->pctrlMain->setCurrentIndex(0);
    TEditorForm* restored = currentEditor();
    // The restored file opens under its own name and is marked modified, while the file on disk is
    // left unchanged, as checked below.
    EXPECT_EQ(tabText(0), QStringLiteral("kept.qst*"));
    EXPECT_EQ(restored->Document->FilePath, path);
    EXPECT_TRUE(restored->SynEditor->modifiedState());
    EXPECT_EQ(restored->FileFormat, utf8Lf);
    EXPECT_EQ(restored->SynEditor->newLineBreak(), TLineBreak::Lf);
    EXPECT_EQ(restored->SynEditor->wholeText(), ":start\npln Привет\nend");
    // The locations box lists one entry, taken from the restored text rather than from the "old"
    // text on disk.
    EXPECT_EQ(restored->LocationsBox->model()->rowCount(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old\r\n"));

    window->pctrlMain->setCurrentIndex(1);
    TEditorForm* untitled = currentEditor();
    EXPECT_TRUE(untitled->Document->FilePath.isEmpty());
    EXPECT_TRUE(untitled->SynEditor->modifiedState());
    // The untitled copy gets this run's first untitled number, 1, not the 4 it had in the killed
    // run.
    EXPECT_EQ(tabText(1), UntitledText + QStringLiteral("1*"));

    // The restored documents are journalled again, and the old copies are gone.
    RecoveryJournal()->Flush();
    // After restoring, the killed run's session folder is gone, and the restored documents have
    // fresh copies in this run's journal.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(killed)));
    EXPECT_TRUE(copyOf(restored).has_value());
    EXPECT_EQ(copyOf(untitled)->text, "untitled text\r\n");

    // Saving writes the restored text with its code page and line breaks.
    window->pctrlMain->setCurrentIndex(0);
    ASSERT_TRUE(restored->SaveDocument());
    file.close(); // the save replaced the file
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The save writes a UTF-8 byte-order mark, LF breaks and no final break, all taken from the
    // restored format.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF:start\npln Привет\nend"));
}

// Undo shows what the disk holds; Redo brings the recovered text back.
TEST_F(Recovery, RestoredDocumentIsTheDiskTextPlusOneUndoableEditWithCaretAndView)
{
    std::string disk = ":start\r\n";
    for (int i = 0; i < 300; ++i)
        disk += "pln line " + std::to_string(i) + "\r\n";
    const QString path = makeQuest(QStringLiteral("kept.qst"), QByteArray::fromStdString(disk));
    std::string recovered = disk;
    recovered.replace(recovered.find("line 250"), 8, "typed before the crash");
    TRecoveryCopy kept = copy(path, -1, TTextFormat{}, recovered);
    // The caret is a byte offset into the recovered text, and firstLine is the document line shown
    // at the top.
    kept.caret = recovered.find("before the crash");
    kept.firstLine = 240;
    leaveKilledRun({kept});
    start();
    prompts.answers = {TAskAnswer::Yes};
    OfferRecovery(window);
    idle();
    ASSERT_EQ(tabCount(), 1);
    TEditorForm* restored = currentEditor();
    TSynEditControl* syn = restored->SynEditor;
    EXPECT_EQ(syn->wholeText(), recovered);
    EXPECT_TRUE(syn->modifiedState());
    EXPECT_EQ(syn->caretByte(), kept.caret);
    const long top = syn->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // The first visible line is a display line; DOCLINEFROMVISIBLE maps it to a document line, so
    // folded or wrapped lines don't throw off the check.
    EXPECT_EQ(syn->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top)), 240);

    // A single undo step gives back the exact disk text, unmodified, with nothing left to undo, so
    // the restore is one edit over the text loaded from disk.
    restored->Document->DoUndo();
    EXPECT_EQ(syn->wholeText(), disk);
    EXPECT_FALSE(syn->modifiedState()) << "the disk's text is the saved one";
    EXPECT_FALSE(restored->Document->UndoEnabled());
    restored->Document->DoRedo();
    EXPECT_EQ(syn->wholeText(), recovered);
    EXPECT_TRUE(syn->modifiedState());
}

// The same file reached through a linked folder is the open document.
TEST_F(Recovery, RestoredFileAlreadyOpenTakesItsCopyInItsOwnTab)
{
    const QString path = makeQuest(QStringLiteral("open.qst"), QByteArray("on disk\r\n"));
    const QString linked = docsDir.path() + QStringLiteral("/linked");
    // Links the documents folder inside itself, so the copy's path differs as text but leads to
    // the same file that is open.
    ASSERT_TRUE(QFile::link(docsDir.path(), linked));
    leaveKilledRun({copy(linked + QStringLiteral("/open.qst"), -1, TTextFormat{}, "recovered\r\n")});
    start({path});
    ASSERT_EQ(tabCount(), 1);
    prompts.answers = {TAskAnswer::Yes};
    OfferRecovery(window);
    idle();
    ASSERT_EQ(tabCount(), 1) << "no second tab";
    TEditorForm* form = currentEditor();
    // The open tab keeps its own path and takes the copy's text; undo brings back the text from
    // disk.
    EXPECT_EQ(form->Document->FilePath, path);
    EXPECT_EQ(form->SynEditor->wholeText(), "recovered\r\n");
    EXPECT_TRUE(form->SynEditor->modifiedState());
    form->Document->DoUndo();
    EXPECT_EQ(form->SynEditor->wholeText(), "on disk\r\n");
}

// After the first copy, typing hands the journal only the edits; what a
// crash leaves reads back as the text.
TEST_F(Recovery, TypingAfterTheFirstCopyAppendsEditsThatReadBackAsTheText)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    TEditorForm* form = currentEditor();
    TSynEditControl* syn = form->SynEditor;
    syn->setCaretPos({1, 2});
    QTest::keyClicks(syn, "pln one ");
    ASSERT_TRUE(copyWritten(form));
    RecoveryJournal()->Flush();
    const std::string firstCopy = [&] { std::string b; ReadFileBytes(copyFile(form), b); return b; }();
    TDocumentRecovery* recovery = TDocumentRecovery::Of(form);
    // After the first full copy, the next store is due to write edits only.
    EXPECT_FALSE(recovery->FullCopyDue());

    // Mixed edits: typing, a new line removed again by Backspace, then a jump to the top and more
    // typing.
    QTest::keyClicks(syn, "two ");
    QTest::keyClick(syn, Qt::Key_Return);
    QTest::keyClick(syn, Qt::Key_Backspace);
    syn->setCaretPos({1, 1});
    QTest::keyClicks(syn, "; at the top");
    // StoreNow writes at once, without waiting for the delays.
    recovery->StoreNow();
    RecoveryJournal()->Flush();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(copyFile(form), bytes));
    EXPECT_EQ(bytes, firstCopy) << "no second full copy";
    const std::string edits = RecoveryJournal()->EditsFileName(recovery->DocumentId());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(edits)));

    // What the next start reads from the two files.
    std::uint64_t generation = 0;
    std::optional<TRecoveryCopy> back = ParseRecoveryCopy(bytes, nullptr, &generation);
    ASSERT_TRUE(back.has_value());
    std::string journal;
    ASSERT_TRUE(ReadFileBytes(edits, journal));
    // At least one edit is applied, and replaying the edits must give both the editor's text and
    // its caret.
    EXPECT_GT(ApplyRecoveryEdits(journal, generation, *back), 0u);
    EXPECT_EQ(back->text, syn->wholeText());
    EXPECT_EQ(back->caret, syn->caretByte());
}

TEST_F(Recovery, LastRestoredIsActiveAndHasTheFocus)
{
    leaveKilledRun({copy(makeQuest(QStringLiteral("a.qst")), -1, TTextFormat{}, "a\r\n"),
                    copy(makeQuest(QStringLiteral("b.qst")), -1, TTextFormat{}, "b\r\n")});
    start({makeQuest(QStringLiteral("c.qst"))});
    // The window is activated so that focus can move to the restored editor.
    window->activateWindow();
    prompts.answers = {TAskAnswer::Yes};
    OfferRecovery(window);
    idle();
    ASSERT_EQ(tabCount(), 3);
    // b.qst is last in the killed run's list, so it is the last one restored and ends up in the
    // current tab.
    EXPECT_EQ(currentTab(), QStringLiteral("b.qst*"));
    // ActiveDocument follows the focus later, so it is polled. Its title has no modified mark.
    ASSERT_TRUE(waitUntil([this] { return ActiveDocument && ActiveDocument->GetTitle() == QStringLiteral("b.qst"); }));
    EXPECT_EQ(QApplication::focusWidget(), currentEditor()->SynEditor);
}

TEST_F(Recovery, DiscardDeletesTheCopies)
{
    const std::string killed = leaveKilledRun({copy(makeQuest(QStringLiteral("a.qst")), -1, TTextFormat{}, "a")});
    start();
    // No discards the copies: no tab opens and the killed session folder is deleted.
    prompts.answers = {TAskAnswer::No};
    OfferRecovery(window);
    idle();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(tabCount(), 0);
    RecoveryJournal()->Flush();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(killed)));
}

TEST_F(Recovery, UnansweredQuestionKeepsTheCopiesForNextTime)
{
    const std::string killed = leaveKilledRun({copy(makeQuest(QStringLiteral("a.qst")), -1, TTextFormat{}, "a")});
    start();
    // Cancel leaves the question unanswered. Neither the offer nor the normal exit removes the
    // killed session, so the next start offers it again.
    prompts.answers = {TAskAnswer::Cancel};
    OfferRecovery(window);
    idle();
    EXPECT_EQ(tabCount(), 0);
    shutDown();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(killed)));
    start();
    prompts.answers = {TAskAnswer::Yes};
    OfferRecovery(window);
    idle();
    EXPECT_EQ(tabCount(), 1);
}

TEST_F(Recovery, LiveInstanceCopiesAreNotOffered)
{
    // This journal stays alive for the whole test, like another running instance, so its copy is
    // neither offered nor deleted.
    TRecoveryJournal live(recoveryRoot());
    ASSERT_TRUE(live.Open());
    live.Store(1, copy(makeQuest(QStringLiteral("a.qst")), -1, TTextFormat{}, "live text"));
    live.Flush();
    start();
    OfferRecovery(window);
    idle();
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(tabCount(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(live.CopyFileName(1))));
}

TEST_F(Recovery, EndedRunWithoutCopiesIsClearedSilently)
{
    // A killed run that stored no copies is removed without a question.
    const std::string killed = leaveKilledRun({});
    start();
    OfferRecovery(window);
    idle();
    EXPECT_TRUE(prompts.questions.isEmpty());
    RecoveryJournal()->Flush();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(killed)));
}

} // namespace
