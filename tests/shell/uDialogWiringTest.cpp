// The dialogs of the export, the snippet library and the about box in the
// running workbook: the commands that open them, Insert and Add Snippet
// through the document windows, and the new-version timer.
#include "documents/uEncrypt.h"
#include "shell/uConfig.h"
#include "core/uProgramInfo.h"
#include "shell/uZAKEditAbout.h"
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippets.h"

#include "documents/uSynEditControl.h"
#include "shell/ShellTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Closes the modal dialog `dialog` once it is shown and says whether it was.
template <class Dialog>
bool OpensModally(Dialog* dialog, QAction* command)
{
    // The zero-delay timer fires inside the modal loop that the command starts. It records whether
    // the dialog is the active modal widget, then rejects it so that trigger returns. If no modal
    // loop runs, trigger returns before the timer fires and shown stays false.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        dialog->reject();
    });
    command->trigger();
    return shown;
}

class DialogWiring : public WorkbookFixture {
protected:
    // Starts the workbook and requires the four dialog objects to exist, since every test here
    // reaches them directly.
    void SetUp() override
    {
        WorkbookFixture::SetUp();
        start();
        ASSERT_NE(fSnippets, nullptr);
        ASSERT_NE(fAddSnippet, nullptr);
        ASSERT_NE(fEncrypt, nullptr);
        ASSERT_NE(fZAKEditAbout, nullptr);
    }

    void putSnippet(const QString& name, const QByteArray& code)
    {
        // Each snippet is a .txt file in SnippetsFolder named after the snippet; the library lists
        // these files.
        QFile file(QString::fromStdString(fSnippets->SnippetsFolder) + name + QStringLiteral(".txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(code);
    }

    // Opens the library, selects its first snippet and presses Insert.
    void insertFirstSnippet()
    {
        // These clicks run inside the library's modal loop. They select the first item by clicking
        // the centre of its rectangle, then press OK.
        QTimer::singleShot(0, [] {
            QListWidget* list = fSnippets->LB;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QTest::mouseClick(fSnippets->cmdOK, Qt::LeftButton);
        });
        window->actSnippets->trigger();
    }
};

TEST_F(DialogWiring, CommandsOpenTheirDialogs)
{
    EXPECT_TRUE(OpensModally(fEncrypt, CommandsDataModule->actEncrypt));
    EXPECT_TRUE(OpensModally(fSnippets, window->actSnippets));
    EXPECT_TRUE(OpensModally(fZAKEditAbout, window->actAbout));
    // The snippet folders were made at start in the documents folder.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fSnippets->SnippetsFolder)).isDir());
    // The library folder exists and lies under the test's home folder.
    EXPECT_TRUE(QString::fromStdString(fSnippets->SnippetsFolder).startsWith(homeDir.path()));
}

TEST_F(DialogWiring, InsertReplacesTheSelectionOfTheActiveDocument)
{
    putSnippet(QStringLiteral("two lines"), "pln one\npln two");
    window->actFileNew->trigger();
    focusCurrent();
    TSynEditControl* text = currentEditor()->SynEditor;
    // The text is entered with CRLF line ends. The snippet's LF lines are inserted with CRLF ends
    // too, as the expected text shows.
    text->insertAtCaret(":start\r\nold\r\nend");
    const std::string before = text->wholeText();
    // ":start\r\n" is 8 bytes long, so "old" spans bytes 8 to 11 and only that word is selected.
    text->selectBytes(before.find("old"), before.find("old") + 3);
    insertFirstSnippet();
    EXPECT_EQ(text->wholeText(), ":start\r\npln one\r\npln two\r\nend");
    EXPECT_FALSE(fSnippets->isVisible());
}

TEST_F(DialogWiring, InsertWithoutADocumentInsertsNothingAndCloses)
{
    putSnippet(QStringLiteral("loc"), "pln one");
    window->actFileNew->trigger();
    focusCurrent();
    // The editor stays open but no document is active, so Insert has no target.
    ActiveDocument.reset();
    insertFirstSnippet();
    EXPECT_EQ(currentEditor()->SynEditor->wholeText(), "");
    EXPECT_FALSE(fSnippets->isVisible());
    // The empty insert closes the library without showing an error.
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(DialogWiring, AddSnippetOfTheDocumentPopupSavesTheSelection)
{
    window->actFileNew->trigger();
    focusCurrent();
    TSynEditControl* text = currentEditor()->SynEditor;
    text->insertAtCaret("pln a\r\npln b\r\nend");
    // The selection ends just before "end", so it includes the CRLF after "pln b". The saved file
    // lacks that line break, as the check below expects.
    text->selectBytes(0, text->wholeText().find("end"));
    QTimer::singleShot(0, [] {
        fAddSnippet->Edit1->setText(QStringLiteral("from the popup"));
        QTest::mouseClick(fAddSnippet->cmdOK, Qt::LeftButton);
    });
    currentEditor()->mAddSnippet->trigger();
    QFile file(QString::fromStdString(fSnippets->SnippetsFolder) + QStringLiteral("from the popup.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("pln a\r\npln b"));
}

// The timer's check against a loopback server that publishes the version the
// program has.
class VersionTimer : public DialogWiring {
protected:
    void SetUp() override
    {
        DialogWiring::SetUp();
        // Port 0 lets the system choose a free port, which is then read back for the home page.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // Each connection counts as one request. The reply publishes the program's own version, so
        // the check finds nothing newer.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            ++requests;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                const QByteArray body = "ZAKEdit v." + QByteArray::fromStdString(CurrentVersion);
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            // Each socket deletes itself once the client has disconnected.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // Points the check at the loopback server, reports the machine as online, fixes today's
        // date and shortens the pause, so the run is quick and repeatable.
        TVersionCheckEnv& env = VersionCheckEnv();
        env.HomePage = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        env.Fetch = FetchPage; // the real fetch, against the loopback server only
        env.Online = [] { return true; };
        env.Today = [] { return QDate(2026, 5, 4); };
        env.PauseMs = 10;
        // Records every caption change of the main window, in order.
        QObject::connect(window, &QWidget::windowTitleChanged, [this](const QString& t) { captions << t; });
    }
    void TearDown() override
    {
        // Restores the check's settings so later tests see the defaults.
        ResetVersionCheckEnv();
        DialogWiring::TearDown();
    }

    QTcpServer server;
    int requests = 0;
    QStringList captions;
};

TEST_F(VersionTimer, TickChecksOnceADayWhenTheOptionAllows)
{
    const QString caption = window->windowTitle();
    window->CheckVersionTimerTimer();
    ASSERT_TRUE(VersionCheckRunning());
    // The check runs asynchronously. The test waits up to 15 seconds for it to finish.
    ASSERT_TRUE(QTest::qWaitFor([] { return !VersionCheckRunning(); }, 15000));
    EXPECT_EQ(requests, 1);
    // The caption shows text 804, then 804 with "DONE!", then 801, and finally returns to the
    // caption it had before.
    EXPECT_EQ(captions, (QStringList{QString::fromStdString(LangText(804)),
                                     QString::fromStdString(LangText(804)) + QStringLiteral("DONE!"),
                                     QString::fromStdString(LangText(801)), caption}));
    // The stored check date is today's date, which makes the second tick below do nothing.
    EXPECT_EQ(settings().ReadString("Options", "CVDate", ""), CVDateText(QDate(2026, 5, 4)).toStdString());
    // The same day, the timer's check does nothing.
    window->CheckVersionTimerTimer();
    EXPECT_FALSE(VersionCheckRunning());
    EXPECT_EQ(requests, 1);
}

TEST_F(VersionTimer, TickDoesNothingWhenTheOptionIsOff)
{
    // With the option off, the tick sends no request, changes no caption and stores no date.
    fConfig->CheckNewVersionCheckBox->setChecked(false);
    window->CheckVersionTimerTimer();
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(settings().ReadString("Options", "CVDate", "<none>"), "<none>");
}

} // namespace
