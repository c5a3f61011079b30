// The new-version check against a real HTTP server on the loopback address,
// with the main window's caption sequence recorded, and the about box.
#include "shell/uZAKEditAbout.h"

#include "core/uIniFile.h"
#include "documents/dmCommands.h"
#include "shell/uProgramInfo.h"
#include "shell/uVersion.h"
#include "snippets/SnippetTestSupport.h"
#include "shell/uHints.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A small HTTP server in the test process: every request gets `status` and
// `body`, or no answer at all when silent.
class TLoopbackServer {
public:
    TLoopbackServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/index.html").arg(m_server.serverPort()); }
    // Stops listening; the address then refuses connections.
    void close() { m_server.close(); }

    int status = 200;
    QByteArray body;
    bool silent = false;
    int requests = 0;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto* request = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                delete request;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                ++requests;
                if (silent)
                    return;
                const QByteArray reason = status == 200 ? "OK" : "Not Found";
                socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                              + "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
};

const QDate kToday(2026, 3, 1);

class VersionCheck : public ::testing::Test {
protected:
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
        env.PauseMs = 20;
        env.OpenHomePage = [this] { ++homePageOpened; };
    }
    void TearDown() override
    {
        ResetVersionCheckEnv();
        CurrentVersion = m_savedVersion;
    }

    std::string cvDate() const { return TIniFile(SettingsFileName()).ReadString("Options", "CVDate", "<none>"); }

    // The captions as the tests write them: 804, 801 and the texts after 804
    // stand for the language texts; anything else is taken as it is.
    static std::vector<QString> expand(std::initializer_list<const char*> steps)
    {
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

    TTestProgramFolder program;
    TRecordingPrompts prompts;
    TPromptsScope promptsScope{&prompts};
    TLoopbackServer server;
    QWidget window;
    std::vector<QString> captions;
    bool online = true;
    int homePageOpened = 0;

private:
    std::string m_savedVersion;
};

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
    if (!c.question.empty())
        prompts.answers = {TAskAnswer::Yes};

    CheckNewVersion(c.forced);

    std::vector<QString> expected;
    for (const char* step : c.captions)
        expected.push_back(expand({step})[0]);
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZAKEdit"));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());
    if (c.question.empty()) {
        EXPECT_TRUE(prompts.texts("question").empty());
        EXPECT_EQ(homePageOpened, 0);
    } else {
        const QString text = QString::fromStdString(FormatTwo(LangText(800), c.question, c.current));
        EXPECT_EQ(prompts.texts("question"), std::vector<QString>{text});
        EXPECT_EQ(homePageOpened, 1);
    }
    EXPECT_EQ(prompts.texts("information"),
              c.information ? std::vector<QString>{Lang(801)} : std::vector<QString>{});
}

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

TEST_F(VersionCheck, ServerDownShowsErrorAndNothingElse)
{
    server.close();
    CheckNewVersion(true);
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());
}

TEST_F(VersionCheck, OfflineFetchesNothing)
{
    online = false;
    CheckNewVersion(false);
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(VersionCheck, SilentServerTimesOut)
{
    server.silent = true;
    VersionCheckEnv().TimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    CheckNewVersion(false);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804ERROR!", "ZAKEdit"}));
}

TEST_F(VersionCheck, CheckAlreadyDoneTodayRunsOnlyWhenForced)
{
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    CheckNewVersion(false);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(server.requests, 0);

    CheckNewVersion(true);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804DONE!", "801", "ZAKEdit"}));
    EXPECT_EQ(prompts.texts("information"), std::vector<QString>{Lang(801)});
}

TEST_F(VersionCheck, YesterdaysCheckRunsAgain)
{
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday.addDays(-1)).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    CheckNewVersion(false);
    EXPECT_EQ(server.requests, 1);
}

TEST_F(VersionCheck, TodayIsWrittenBeforeAnyNetworkAccess)
{
    std::string seenByFetch;
    VersionCheckEnv().Fetch = [&](const QUrl& url, int) {
        seenByFetch = cvDate();
        EXPECT_EQ(url.toString(), server.url());
        return TPageFetch{false, {}, QStringLiteral("no route")};
    };
    CheckNewVersion(false);
    EXPECT_EQ(seenByFetch, CVDateText(kToday).toStdString());
    EXPECT_EQ(cvDate(), CVDateText(kToday).toStdString());
}

TEST_F(VersionCheck, EventLoopRunsAndASecondCheckIsNotStarted)
{
    server.body = "ZAKEdit v.0.8.4";
    VersionCheckEnv().PauseMs = 200;
    int ticks = 0;
    bool sawRunning = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        sawRunning = sawRunning || VersionCheckRunning();
        CheckNewVersion(true); // ignored while one runs
    });
    ticker.start(10);
    CheckNewVersion(false);
    ticker.stop();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(VersionCheckRunning());
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(captions, expand({"804", "804DONE!", "801", "ZAKEdit"}));
}

TEST_F(VersionCheck, FetchPageGivesTheBodyOrTheFailure)
{
    server.body = "<html>ZAKEdit v.1.2.3</html>";
    TPageFetch fetched = FetchPage(QUrl(server.url()), 5000);
    EXPECT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_EQ(fetched.body, server.body);

    server.status = 404;
    fetched = FetchPage(QUrl(server.url()), 5000);
    EXPECT_FALSE(fetched.ok);
    EXPECT_FALSE(fetched.error.isEmpty());
    EXPECT_TRUE(fetched.body.isEmpty());
}

// Records the addresses the about box's links open instead of starting a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url); }
};

class AboutBox : public VersionCheck {
protected:
    void SetUp() override
    {
        VersionCheck::SetUp();
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        VersionCheck::TearDown();
    }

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
    EXPECT_EQ(about.Label11->text(), QStringLiteral("0.8.4"));
    EXPECT_EQ(about.Label13->text(), Lang(1) + QStringLiteral(" <") + Lang(2) + QStringLiteral(">"));
    EXPECT_EQ(about.Label14->text(), Lang(118));
    EXPECT_EQ(about.cmdCheckVersion->text(), Lang(802));
    EXPECT_EQ(about.Label7->text(), QStringLiteral("E-mail:"));
    EXPECT_EQ(about.Label4->text(), QString::fromStdString(HomePageUrl()));
}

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

TEST_F(AboutBox, CheckVersionIsForcedEvenAfterTodaysCheck)
{
    ASSERT_FALSE(TIniFile(SettingsFileName()).WriteString("Options", "CVDate", CVDateText(kToday).toStdString()));
    server.body = "ZAKEdit v.0.8.4";
    about.show();
    QTest::mouseClick(about.cmdCheckVersion, Qt::LeftButton);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(prompts.texts("information"), std::vector<QString>{Lang(801)});
    EXPECT_TRUE(about.cmdCheckVersion->isEnabled());
}

} // namespace

#include "uZAKEditAboutTest.moc"
