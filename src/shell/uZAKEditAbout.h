// The new-version check and the about box.
//
// Once a day, two seconds after start and when the options allow it, the
// program fetches its home page and looks there for the published version;
// when it is newer than its own, it asks whether to open the home page. The
// about box runs the same check on request. The check reports its progress in
// the main window's caption. It never waits: the fetch reports through the
// network reply's signals and the pauses are single-shot timers, so every key
// and click reaches the program in its order while the check runs.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

// The outcome of fetching a page.
struct TPageFetch {
    bool ok = false;
    QByteArray body;
    QString error;
};

// Receives the outcome of a fetch, once.
using TFetchDone = std::function<void(const TPageFetch&)>;

// What the check takes from outside. Tests replace the parts they need.
struct TVersionCheckEnv {
    std::function<QDate()> Today; // default: the system's date
    std::function<bool()> Online; // default: IsOnline
    // Starts a fetch whose outcome goes to done; default: FetchPage.
    std::function<void(const QUrl&, int timeoutMs, TFetchDone done)> Fetch;
    std::function<void()> OpenHomePage;                         // default: the Home page action
    QString HomePage;                // empty: the program's home page
    QPointer<QWidget> CaptionWindow; // null: the main window
    int PauseMs = 1000;
    int TimeoutMs = 10000;
};
TVersionCheckEnv& VersionCheckEnv();
// Back to the defaults; a check still running is abandoned first.
void ResetVersionCheckEnv();

// Whether the system reports a network connection. Where Qt cannot tell, the
// answer is true and the fetch decides.
bool IsOnline();
// Starts a plain GET of the page and returns at once; done runs from the event
// loop when the reply has ended. A reply slower than timeoutMs, an error
// status, a failed connection or a page above 4 MiB is a failure.
void FetchPage(const QUrl& url, int timeoutMs, TFetchDone done);
// The text of a date as CVDate holds it: the user's short date format.
QString CVDateText(const QDate& date);
// Whether the options let the check run at start: the options dialog's check
// box, or without the dialog section Options, key CheckVersion (default on).
bool CheckVersionAllowed();

// Whether the check has an address to ask: the test's, or a home page that
// the build configured (not a placeholder).
bool VersionCheckAvailable();

// Starts the check and returns at once; finished runs when it has ended. Not
// forced, it does nothing when CVDate holds today's date; it writes today's
// date to CVDate before any network access. Without an address it does
// nothing. A forced check that fails (offline, an error, no answer within
// TimeoutMs) says so. A check that is already running is not started again.
// True when a check was started.
bool CheckNewVersion(bool forced, std::function<void()> finished = {});
bool VersionCheckRunning();
// Ends a running check at once: the caption is restored and its finished
// function runs; a reply still on its way is ignored.
void CancelVersionCheck();

class TfZAKEditAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfZAKEditAbout(QWidget* parent = nullptr);
    ~TfZAKEditAbout() override;

    QLabel* ZAKEditLabel;
    QLabel* Label9;   // the program's description
    QLabel* Label10;  // "Version:"
    QLabel* Label11;  // the version
    QLabel* Label1;   // "Authors:"
    QLabel* Label2;
    QLabel* Label7;   // "E-mail:"
    QLabel* Label8;   // the contact address; runs the e-mail action
    QLabel* Label6;   // "Site:"
    QLabel* Label4;   // the home page; runs the Home page action
    QLabel* Label14;  // "Translate:"
    QLabel* Label13;  // the translator
    QLabel* Label5;   // "Thanks:"
    QLabel* Label3;
    QPushButton* cmdCheckVersion;
    QPushButton* BitBtn1;

    void FormShow();
    void cmdCheckVersionClick();
    void Label8Click();
    void Label4Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one about box; made at start-up.
extern TfZAKEditAbout* fZAKEditAbout;
