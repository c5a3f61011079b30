// The new-version check against a real HTTP server on the loopback address,
// with the main window's caption sequence recorded, and the about box.
#include "shell/uZAKEditAbout.h"

#include "core/uIniFile.h"
#include "documents/dmCommands.h"
#include "core/uProgramInfo.h"
#include "core/uIdleUpdate.h"
#include "shell/uVersion.h"
#include "documents/uEditorText.h"
#include "snippets/SnippetTestSupport.h"
#include "core/uHints.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A small HTTP server in the test process: every request gets `status` and
// `body`, or no answer at all when silent.
class TLoopbackServer {
public:
    // Port 0 lets the system pick a free port, which url() reads back from serverPort; a failed
    // listen fails the test rather than throwing.
    TLoopbackServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        // Connections are accepted from the server's signal, so requests are served only while the
        // event loop runs, as it does inside qWaitFor.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/index.html").arg(m_server.serverPort()); }
    // Stops listening; the address then refuses connections.
    void close() { m_server.close(); }

    // Tests set these fields directly; they are read as each request completes, so a change takes
    // effect on the next request.
    int status = 200;
    QByteArray body;
    bool silent = false;
    // Counts requests whose headers have fully arrived, including those a silent server leaves
    // unanswered.
    int requests = 0;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Each connection gets its own buffer because the headers may arrive over several
            // reads; the buffer is deleted, and the socket scheduled for deletion, when the peer
            // disconnects.
            auto* request = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                delete request;
                socket->deleteLater();
            });
            // Nothing is answered until the blank line that ends the headers; the request line is
            // never inspected, so every path and method gets the same reply.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                ++requests;
                if (silent)
                    return;
                // Only 200 gets the reason "OK"; any other status is sent with "Not Found".
                const QByteArray reason = status == 200 ? "OK" : "Not Found";
                // Content-Length and "Connection: close" tell the client where the body ends, and
                // the server then closes its side at once.
                socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                              + "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
};

// The check reads this fixed date through env.Today, so the stored CVDate and the "already checked
// today" cases do not depend on the real clock.
const QDate kToday(2026, 3, 1);

class VersionCheck : public ::testing::Test {
protected:
    // Saves the global CurrentVersion for TearDown, then fills the check environment: captions go
    // to `window`, whose every title change is recorded in `captions`; the date and online state
    // come from the fixture; the home page is the loopback server; opening the home page is only
    // counted.
    void SetUp() override
    {
        m_savedVersion = CurrentVersion;
        CurrentVersion = "0.8.4";
        window.setWindowTitle(QStringLiteral("ZAKEdit"));
        QObject::connect(&window, &QWidget::windowTitleChanged,
                         [this](const QString& title) { captions.push_back(title); });
        TVersionCheckEnv& env = VersionCheckEnv();
        env.CaptionWindow = &window;
        env.Today = [] { return kToday; };
        env.Online = [this] { return online; };
        env.HomePage = server.url();
        // A short pause keeps each run brief; tests that need the check to stay running longer
        // raise it.
        env.PauseMs = 20;
        env.OpenHomePage = [this] { ++homePageOpened; };
    }
    void TearDown() override
    {
        ResetVersionCheckEnv();
        CurrentVersion = m_savedVersion;
    }

    std::string cvDate() const { return TIniFile(SettingsFileName()).ReadString("Options", "CVDate", "<none>"); }

    // Starts the check and lets the event loop run until it has ended; false
    // when none was started.
    static bool runCheck(bool forced)
    {
        // CheckNewVersion returns at once, so the run ends only when its completion callback sets
        // this flag; qWaitFor gives it up to 15 seconds.
        bool ended = false;
        if (!CheckNewVersion(forced, [&ended] { ended = true; }))
            return false;
        EXPECT_TRUE(VersionCheckRunning()) << "the check returns at once and goes on from the event loop";
        EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 15000));
        EXPECT_FALSE(VersionCheckRunning());
        return true;
    }

    // The failure message of a forced check, as its language text begins.
    static QString failurePrefix() { return Lang(1050).left(Lang(1050).indexOf(QLatin1String("%s"))); }

    // The captions as the tests write them: 804, 801 and the texts after 804
    // stand for the language texts; anything else is taken as it is.
    static std::vector<QString> expand(std::initializer_list<const char*> steps)
    {
        // For example "804DONE!" becomes Lang(804) followed by "DONE!", "801" becomes Lang(801),
        // and "ZAKEdit" stays as it is.
        std::vector<QString> out;
        for (const char* step : steps) {
            const QString s = QString::fromLatin1(step);
            if (s.startsWith(QLatin1String("804")))
                out.push_back(Lang(804) + s.mid(3));
            else if (s == QLatin1String("801"))
                out.push_back(Lang(801));
            else
                out.push_back(s);
        }
        return out;
    }

    // promptsScope is declared after `prompts` because it takes its address; destruction runs in
    // reverse, so the previous prompts are restored before `prompts` is destroyed.
    TTestProgramFolder program;
    TRecordingPrompts prompts;
    TPromptsScope promptsScope{&prompts};
    TLoopbackServer server;
    QWidget window;
    std::vector<QString> captions;
    // Read through env.Online each time a check starts; OfflineFetchesNothing sets it to false.
    bool online = true;
    int homePageOpened = 0;

private:
    std::string m_savedVersion;
};

// One run of the check: the page and status the server sends, the current version, whether the
// check is forced, and the expected captions in expand's notation.
struct CheckCase {
    std::string name;
    QByteArray page;
    int status;
    std::string current;
    bool forced;
    std::vector<const char*> captions;
    std::string question;    // the published version asked about, or empty
    bool information;        // forced "no news" message

    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class VersionCheckCases : public VersionCheck, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VersionCheckCases, CaptionSequenceAndQuestions)
{
    const CheckCase& c = GetParam();
    server.body = c.page;
    server.status = c.status;
    CurrentVersion = c.current;
    // A question comes only when a newer version is published; answering Yes is what the test
    // expects to open the home page once.
    if (!c.question.empty())
        prompts.answers = {TAskAnswer::Yes};

    ASSERT_TRUE(runCheck(c.forced));

    std::vector<QString> expected;
    for (const char* step : c.captions)
        expected.push_back(expand({step})[0]);
    EXPECT_EQ(captions, expected);
    // Once the sequence is over, the caption is back to the title set in SetUp.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZAKEdit"));
    EXPECT_EQ(server.requests, 1);
    // The date is written in every case, including the failed ErrorStatus run.
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());
    if (c.question.empty()) {
        EXPECT_TRUE(prompts.texts("question").empty());
        EXPECT_EQ(homePageOpened, 0);
    } else {
        // The expected question is language text 800 with the published version in its first %s
        // and the current one in its second.
        const QString text = QString::fromStdString(FormatTwo(LangText(800), c.question, c.current));
        EXPECT_EQ(prompts.texts("question"), std::vector<QString>{text});
        EXPECT_EQ(homePageOpened, 1);
    }
    EXPECT_EQ(prompts.texts("information"),
              c.information ? std::vector<QString>{Lang(801)} : std::vector<QString>{});
    // Only a forced check that failed says why.
    const bool failed = std::find(c.captions.begin(), c.captions.end(), std::string("804ERROR!")) != c.captions.end();
    const std::vector<QString> errors = prompts.texts("error");
    // A failed unforced check shows only the caption; a failed forced one also reports an error
    // exactly once.
    ASSERT_EQ(errors.size(), failed && c.forced ? 1u : 0u);
    if (!errors.empty())
        EXPECT_TRUE(errors[0].startsWith(failurePrefix())) << errors[0].toStdString();
}

// Same, Older and NoMarker all end with 801 in the caption, and only the forced SameForced also
// shows 801 as a message; in ErrorStatus the 404 page is not read even though it names a higher
// version.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCheckCases,
    ::testing::Values(
        CheckCase{"Newer", "<p>ZAKEdit v.0.8.5</p>", 200, "0.8.4", false, {"804", "804DONE!", "ZAKEdit"}, "0.8.5", false},
        CheckCase{"NewerWithTwoDigitPart", "<p>ZAKEdit v.0.10.1</p>", 200, "0.9.9", false,
                  {"804", "804DONE!", "ZAKEdit"}, "0.10.1", false},
        CheckCase{"Same", "<p>ZAKEdit v.0.8.4</p>", 200, "0.8.4", false, {"804", "804DONE!", "801", "ZAKEdit"}, "", false},
        CheckCase{"SameForced", "<p>ZAKEdit v.0.8.4</p>", 200, "0.8.4", true,
                  {"804", "804DONE!", "801", "ZAKEdit"}, "", true},
        CheckCase{"Older", "<p>ZAKEdit v.0.8.3</p>", 200, "0.8.4", false, {"804", "804DONE!", "801", "ZAKEdit"}, "", false},
        CheckCase{"NoMarker", "<html>no version here at all</html>", 200, "0.8.4", false,
                  {"804", "804DONE!", "801", "ZAKEdit"}, "", false},
        CheckCase{"ErrorStatus", "<p>ZAKEdit v.9.9.9</p>", 404, "0.8.4", true, {"804", "804ERROR!", "ZAKEdit"}, "", false}),
    CaseName());

// Once closed, the server refuses connections: the unforced check shows ERROR! in the caption and
// no prompt at all, while the forced one also reports the failure.
TEST_F(VersionCheck, ServerDownShowsErrorAndOnlyTheForcedCheckSaysWhy)
{
    server.close();
    ASSERT_TRUE(runCheck(false));
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());

    captions.clear();
    ASSERT_TRUE(runCheck(true));
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
    ASSERT_EQ(prompts.texts("error").size(), 1u);
    EXPECT_TRUE(prompts.texts("error")[0].startsWith(failurePrefix()));
}

// With env.Online false no request reaches the server; the forced check's error fills 1050 with
// text 1051, where a timeout uses 1052.
TEST_F(VersionCheck, OfflineFetchesNothing)
{
    online = false;
    ASSERT_TRUE(runCheck(false));
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(prompts.calls.empty());

    ASSERT_TRUE(runCheck(true));
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(prompts.texts("error"),
              std::vector<QString>{QString::fromStdString(FormatText(LangText(1050), LangText(1051)))});
}

// The silent server takes the request but never replies; with a 300 ms timeout the check must end
// well inside 5 seconds, with the error caption.
TEST_F(VersionCheck, SilentServerTimesOut)
{
    server.silent = true;
    VersionCheckEnv().TimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runCheck(false));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
}

// A fetch that never answers: the forced check still ends, and says so, once
// its timeout has passed (not a pause later).
TEST_F(VersionCheck, ForcedCheckThatCannotFinishSaysSoWithinItsTimeout)
{
    // The stub never calls its done callback, so only the check's own timeout can end it; with a
    // 2000 ms pause, the elapsed time of at least 250 and under 1300 ms shows the error comes at
    // the timeout, not after the pause.
    TVersionCheckEnv& env = VersionCheckEnv();
    env.TimeoutMs = 300;
    env.PauseMs = 2000;
    int fetches = 0;
    env.Fetch = [&fetches](const QUrl&, int, TFetchDone) { ++fetches; };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(CheckNewVersion(true));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts.texts("error").empty(); }, 5000));
    EXPECT_LT(clock.elapsed(), 300 + 1000);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(prompts.texts("error"),
              std::vector<QString>{QString::fromStdString(FormatText(LangText(1050), LangText(1052)))});
    // When the error is shown the caption has not yet returned to "ZAKEdit"; that happens later,
    // once VersionCheckRunning turns false.
    EXPECT_EQ(captions, expand({"804", "804ERROR!"}));
    ASSERT_TRUE(QTest::qWaitFor([] { return !VersionCheckRunning(); }, 5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZAKEdit"));
}

// Nothing is checked, and nothing offered, without a configured address.
TEST_F(VersionCheck, PlaceholderHomePageRunsNoCheck)
{
    // With the environment's address cleared and the program's home page under example.org, no
    // check is offered or started, no caption changes and no date is written.
    VersionCheckEnv().HomePage.clear();
    ProgramAddresses().HomePage = "https://zakedit.example.org/";
    EXPECT_FALSE(VersionCheckAvailable());
    EXPECT_FALSE(CheckNewVersion(true));
    EXPECT_FALSE(VersionCheckRunning());
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(cvDate(), "<none>");
    // VersionCheck's TearDown does not reset the program addresses, so the test restores them
    // itself.
    ResetProgramAddresses();
}

TEST_F(VersionCheck, CheckAlreadyDoneTodayRunsOnlyWhenForced)
{
    // Today's date is stored as the last check, so the unforced check is skipped with no request
    // and no caption, while the forced one runs anyway.
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    EXPECT_FALSE(runCheck(false));
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(server.requests, 0);

    ASSERT_TRUE(runCheck(true));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804DONE!", "801", "ZAKEdit"}));
    EXPECT_EQ(prompts.texts("information"), std::vector<QString>{Lang(801)});
}

TEST_F(VersionCheck, YesterdaysCheckRunsAgain)
{
    // A date one day before kToday does not count as checked today.
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday.addDays(-1)).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    ASSERT_TRUE(runCheck(false));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(VersionCheck, TodayIsWrittenBeforeAnyNetworkAccess)
{
    std::string seenByFetch;
    // The stub checks that the fetch is given the configured address and reads the settings file
    // at that moment, then reports a failure at once without contacting the server.
    VersionCheckEnv().Fetch = [&](const QUrl& url, int, TFetchDone done) {
        seenByFetch = cvDate();
        EXPECT_EQ(url.toString(), server.url());
        done(TPageFetch{false, {}, QStringLiteral("no route")});
    };
    ASSERT_TRUE(runCheck(false));
    EXPECT_EQ(seenByFetch, CVDateText(kToday).toStdString());
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());
}

TEST_F(VersionCheck, EventLoopRunsAndASecondCheckIsNotStarted)
{
    server.body = "ZAKEdit v.0.8.4";
    VersionCheckEnv().PauseMs = 200;
    int ticks = 0;
    int secondStarted = 0;
    QTimer ticker;
    // The ticker fires every 10 ms while the check runs: more than five ticks shows the event loop
    // kept running, and each tick tries a forced check, which must be refused.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (VersionCheckRunning())
            secondStarted += CheckNewVersion(true) ? 1 : 0; // refused while one runs
    });
    ticker.start(10);
    ASSERT_TRUE(runCheck(false));
    ticker.stop();
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(secondStarted, 0);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804DONE!", "801", "ZAKEdit"}));
}

// The check never runs the event loop itself: whatever is queued when it
// starts is handled after it has returned, in its order.
TEST_F(VersionCheck, QueuedEventsWaitForTheCheckToReturn)
{
    server.body = "ZAKEdit v.0.8.4";
    std::vector<int> order;
    // This timer is queued before the check starts and the second one after it returns; the order
    // 0, 1, 2 shows the check returned before either of them ran.
    QTimer::singleShot(0, [&order] { order.push_back(1); });
    ASSERT_TRUE(CheckNewVersion(false));
    order.push_back(0);
    QTimer::singleShot(0, [&order] { order.push_back(2); });
    ASSERT_TRUE(QTest::qWaitFor([] { return !VersionCheckRunning(); }, 15000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(captions, expand({"804", "804DONE!", "801", "ZAKEdit"}));
}

TEST_F(VersionCheck, FetchPageGivesTheBodyOrTheFailure)
{
    // FetchPage must not call back before it returns; the result is expected only after the event
    // loop has run.
    const auto fetch = [](const QUrl& url) {
        std::optional<TPageFetch> result;
        FetchPage(url, 5000, [&result](const TPageFetch& page) { result = page; });
        EXPECT_FALSE(result.has_value()) << "the fetch returns before the reply";
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        return result.value_or(TPageFetch{});
    };
    server.body = "<html>ZAKEdit v.1.2.3</html>";
    TPageFetch fetched = fetch(QUrl(server.url()));
    EXPECT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_EQ(fetched.body, server.body);

    // A 404 reply gives ok false, a non-empty error and an empty body, even though the server sent
    // a body.
    server.status = 404;
    fetched = fetch(QUrl(server.url()));
    EXPECT_FALSE(fetched.ok);
    EXPECT_FALSE(fetched.error.isEmpty());
    EXPECT_TRUE(fetched.body.isEmpty());
}

// Records the addresses the about box's links open instead of starting a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
    // Q_INVOKABLE lets QDesktopServices call this slot by the name "open".
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url); }
};

class AboutBox : public VersionCheck {
protected:
    // Addresses outside the example domains are installed so the links and the check are offered,
    // and every mailto, http and https address is sent to `urls`.
    void SetUp() override
    {
        VersionCheck::SetUp();
        ProgramAddresses() = {"team@zak.quest.local.ru", "https://zak.quest.ru/", "https://zak.quest.ru/forum/"};
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }
    // The scheme handlers are removed before the base teardown, in the reverse order of SetUp.
    void TearDown() override
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        ResetProgramAddresses();
        VersionCheck::TearDown();
    }

    // Declared before `about`, so the recorder is destroyed after the box.
    TUrlRecorder urls;
    TCommandsDataModule module;
    TfZAKEditAbout about;
};

TEST_F(AboutBox, ShowTakesItsTexts)
{
    about.show();
    EXPECT_EQ(about.windowTitle(), StripAccelerator(Lang(420)));
    EXPECT_EQ(about.Label1->text(), Lang(113));
    EXPECT_EQ(about.Label5->text(), Lang(114));
    EXPECT_EQ(about.Label6->text(), Lang(115));
    EXPECT_EQ(about.Label9->text(), Lang(116));
    EXPECT_EQ(about.Label10->text(), Lang(117));
    // Label11 shows CurrentVersion as SetUp set it.
    EXPECT_EQ(about.Label11->text(), QStringLiteral("0.8.4"));
    // The shipped team address is a placeholder: the box names the team alone.
    ASSERT_FALSE(AddressConfigured(LangText(2)));
    // Because the team address from language text 2 is not configured, Label13 holds Lang(1)
    // alone.
    EXPECT_EQ(about.Label13->text(), Lang(1));
    EXPECT_EQ(about.Label14->text(), Lang(118));
    EXPECT_EQ(about.cmdCheckVersion->text(), Lang(802));
    EXPECT_EQ(about.Label7->text(), QStringLiteral("E-mail:"));
    EXPECT_EQ(about.Label4->text(), QString::fromStdString(HomePageUrl()));
}

// Clicking Label8 and Label4 triggers actEmail and actHomePage once each; the handler receives a
// mailto address first, then the home page URL.
TEST_F(AboutBox, LinksRunTheEmailAndHomePageActions)
{
    about.show();
    int email = 0;
    int home = 0;
    QObject::connect(module.actEmail, &QAction::triggered, [&] { ++email; });
    QObject::connect(module.actHomePage, &QAction::triggered, [&] { ++home; });
    QTest::mouseClick(about.Label8, Qt::LeftButton);
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    EXPECT_EQ(email, 1);
    EXPECT_EQ(home, 1);
    ASSERT_EQ(urls.opened.size(), 2u);
    EXPECT_EQ(urls.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(urls.opened[1].toString(), QString::fromStdString(HomePageUrl()));
}

// Even with today's date stored, the box's button runs a forced check; the button stays disabled
// until VersionCheckRunning turns false.
TEST_F(AboutBox, CheckVersionIsForcedEvenAfterTodaysCheck)
{
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    about.show();
    QTest::mouseClick(about.cmdCheckVersion, Qt::LeftButton);
    EXPECT_FALSE(about.cmdCheckVersion->isEnabled()) << "the button waits for the check's end";
    ASSERT_TRUE(QTest::qWaitFor([] { return !VersionCheckRunning(); }, 15000));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(prompts.texts("information"), std::vector<QString>{Lang(801)});
    EXPECT_TRUE(about.cmdCheckVersion->isEnabled());
}

// A build that left the placeholder addresses offers neither the links nor the check.
TEST_F(AboutBox, PlaceholderAddressesAreNotOffered)
{
    // With example.org addresses and no environment address, the links and the button are hidden;
    // after UpdateActionsNow the three actions are hidden too, and triggering them opens nothing.
    ProgramAddresses() = {"zakedit@example.org", "https://zakedit.example.org/", "https://zakedit.example.org/forum/"};
    VersionCheckEnv().HomePage.clear();
    about.show();
    EXPECT_FALSE(about.Label8->isVisible());
    EXPECT_FALSE(about.Label4->isVisible());
    EXPECT_FALSE(about.cmdCheckVersion->isVisible());
    UpdateActionsNow();
    for (QAction* a : {module.actEmail, module.actHomePage, module.actForum}) {
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
        a->trigger();
    }
    EXPECT_TRUE(urls.opened.empty());

    ResetProgramAddresses();
    // Only the home page is given a real address here, so actHomePage is shown while actForum
    // stays hidden.
    ProgramAddresses().HomePage = "https://zak.quest.ru/";
    UpdateActionsNow();
    EXPECT_TRUE(module.actHomePage->isVisible());
    EXPECT_FALSE(module.actForum->isVisible());
}

struct AddressCase {
    const char* address;
    bool configured;
};

class AddressConfiguredTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressConfiguredTest, PlaceholdersAreNotAddresses)
{
    EXPECT_EQ(AddressConfigured(GetParam().address), GetParam().configured) << GetParam().address;
}

// Example domains in any letter case, a ".test" host, and empty or blank texts count as not
// configured, while "notexample.org" and a loopback address with a port count as configured.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressConfiguredTest,
    ::testing::Values(AddressCase{"https://zakedit.example.org/", false}, AddressCase{"http://EXAMPLE.com", false},
                      AddressCase{"zakedit@example.org", false}, AddressCase{"mailto:a@x.example.net", false},
                      AddressCase{"https://zak.test:8080/", false}, AddressCase{"", false},
                      AddressCase{"   ", false}, AddressCase{"https://zak.quest.ru/forum/", true},
                      AddressCase{"team@zak.quest.ru", true}, AddressCase{"https://user@notexample.org/", true},
                      AddressCase{"http://127.0.0.1:8080/", true}));

} // namespace

#include "uZAKEditAboutTest.moc"
