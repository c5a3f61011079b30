/*
 * Holds the about box and the new-version check. The about box's button starts a forced check.
 * TVersionCheckRun runs one check at a time: it writes progress to a window caption, fetches the
 * home page through TPageFetcher or a hook, then reports the outcome. A newer version opens a
 * question offering the home page; with no news, a forced check shows a message. CheckNewVersion
 * limits unforced checks to one a day by a date in the settings file. VersionCheckEnv holds
 * replaceable hooks for the date, network state, fetching, caption window, timings and home page;
 * an unset hook falls back to the real behaviour.
 */
#include "shell/uZAKEditAbout.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "shell/frmMain.h"
#include "shell/uConfig.h"
#include "core/uProgramInfo.h"
#include "shell/uVersion.h"
#include "documents/uEditorText.h"
#include "core/uHints.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// Cleared by the dialog's destructor, so it never points at a deleted box.
TfZAKEditAbout* fZAKEditAbout = nullptr;

namespace {

// Largest page accepted: 4194304 bytes; more aborts the download.
constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

// Texts of the check's failures.
constexpr int kCheckFailedText = 1050;
constexpr int kOfflineText = 1051;
constexpr int kNoAnswerText = 1052;
constexpr int kTooLargeText = 1053;

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString langText(int number) { return qs(LangText(number)); }

QDate today()
{
    const TVersionCheckEnv& env = VersionCheckEnv();
    return env.Today ? env.Today() : QDate::currentDate();
}

// Tries the hook first, then the command module's home-page action, and only without either opens
// the address directly.
void openHomePage()
{
    const TVersionCheckEnv& env = VersionCheckEnv();
    if (env.OpenHomePage)
        env.OpenHomePage();
    else if (CommandsDataModule)
        CommandsDataModule->actHomePage->trigger();
    else
        QDesktopServices::openUrl(QUrl(qs(HomePageUrl())));
}

// The picture on the left of the about box.
class TAboutPicture final : public QWidget {
public:
    // Fixed 153 by 265 pixels; the 153 reappears in the dialog's minimum label width.
    explicit TAboutPicture(QWidget* parent) : QWidget(parent) { setFixedSize(153, 265); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor(0x1c, 0x2f, 0x6b));
        sky.setColorAt(1, QColor(0x5b, 0x7f, 0xc4));
        p.fillRect(rect(), sky);
        // A page with lines of text, the quest being written.
        const QRectF page(28, 46, 97, 128);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf6, 0xf1, 0xe3));
        p.drawRoundedRect(page, 4, 4);
        p.setPen(QPen(QColor(0x8a, 0x7f, 0x6a), 2));
        for (int i = 0; i < 6; ++i) {
            const qreal y = page.top() + 22 + i * 17;
            p.drawLine(QPointF(page.left() + 12, y), QPointF(page.right() - 12 - (i % 3) * 14, y));
        }
        QFont title = font();
        title.setBold(true);
        title.setPointSize(26);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 190, width(), 50), Qt::AlignCenter, QStringLiteral("ZAK"));
    }
};

QLabel* label(QWidget* parent, const char* name, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Plain text, so a language text or address containing markup is shown literally.
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void setColor(QLabel* l, const QColor& color)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}

} // namespace

TVersionCheckEnv& VersionCheckEnv()
{
    // One environment per process; a default-constructed one means every hook is unset and the
    // real clock, network and fetch are used.
    static TVersionCheckEnv env;
    return env;
}

void ResetVersionCheckEnv()
{
    // Any running check is cancelled first, so it never continues with hooks replaced under it.
    CancelVersionCheck();
    VersionCheckEnv() = TVersionCheckEnv();
}

bool IsOnline()
{
    // The backend is loaded on the first call only. Without one, or without reachability support,
    // the system counts as online and the fetch is tried; only Disconnected counts as offline.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

namespace {

// One GET: the reply's signals drive it, a single-shot timer bounds it, and
// it deletes itself after handing over the outcome.
class TPageFetcher final : public QObject {
public:
    TPageFetcher(const QUrl& url, int timeoutMs, TFetchDone done)
        : QObject(QCoreApplication::instance()), m_done(std::move(done))
    {
        auto* manager = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        // The transfer timeout and the deadline timer both use timeoutMs; the timer also bounds a
        // server that keeps trickling data.
        request.setTransferTimeout(timeoutMs);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZAKEdit/") + qs(CurrentVersion));
        m_reply = manager->get(request);
        // The reply is reparented to the fetcher so it is deleted with it, not with the manager.
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::readyRead, this, &TPageFetcher::read);
        connect(m_reply, &QNetworkReply::finished, this, &TPageFetcher::finish);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            // The failure is set before abort, so finish reports "no answer" rather than a generic
            // cancellation.
            m_failure = langText(kNoAnswerText);
            m_reply->abort();
        });
        m_deadline.start(timeoutMs);
    }

private:
    void read()
    {
        // Checked before reading, so the body never grows past the cap. For example, with 10 bytes
        // short of the limit held and 20 more available, the reply is aborted instead.
        if (m_body.size() + m_reply->bytesAvailable() > kMaxPageBytes) {
            m_failure = langText(kTooLargeText);
            m_reply->abort();
            return;
        }
        m_body += m_reply->readAll();
    }

    void finish()
    {
        // Guards against a second finished signal ever reaching here, so the callback runs at most
        // once.
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.stop();
        TPageFetch result;
        // Errors are ranked: a failure set here first, then a cancellation (the transfer timeout
        // aborts that way), then any network error, else success.
        if (!m_failure.isEmpty())
            result.error = m_failure;
        else if (m_reply->error() == QNetworkReply::OperationCanceledError)
            result.error = langText(kNoAnswerText); // the transfer timeout
        else if (m_reply->error() != QNetworkReply::NoError)
            result.error = m_reply->errorString();
        else {
            // Picks up bytes that arrived after the last readyRead, then rechecks the cap.
            m_body += m_reply->readAll();
            result.ok = m_body.size() <= kMaxPageBytes;
            if (result.ok)
                result.body = m_body;
            else
                result.error = langText(kTooLargeText);
        }
        // The callback is moved out before deleteLater. Deletion is deferred, so the fetcher stays
        // valid while the callback runs.
        const TFetchDone done = std::move(m_done);
        deleteLater();
        if (done)
            done(result);
    }

    TFetchDone m_done;
    QNetworkReply* m_reply = nullptr;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_failure;
    bool m_finished = false;
};

} // namespace

void FetchPage(const QUrl& url, int timeoutMs, TFetchDone done)
{
    new TPageFetcher(url, timeoutMs, std::move(done));
}

// Compared as text against the stored date, so a change of the system's short date format makes
// the stored date differ and allows one more check that day.
QString CVDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

bool CheckVersionAllowed()
{
    // The options dialog holds the live choice; before it exists, the settings file.
    if (fConfig)
        return fConfig->CheckNewVersion();
    // Without the options dialog, an absent setting means the check is allowed.
    return TIniFile(SettingsFileName()).ReadBool("Options", "CheckVersion", true);
}

namespace {

// One run of the check, a small state machine: fetching, showing the outcome,
// showing "no news", done. Each step is started by a reply or a timer.
class TVersionCheckRun final : public QObject {
public:
    TVersionCheckRun(bool forced, std::function<void()> finished)
        : QObject(QCoreApplication::instance()), m_forced(forced), m_finished(std::move(finished))
    {
    }

    void Start()
    {
        const TVersionCheckEnv& env = VersionCheckEnv();
        // QPointer, so a window closed during the check is never touched. The caption is saved so
        // finish can restore it.
        m_window = env.CaptionWindow ? env.CaptionWindow : QPointer<QWidget>(MainForm);
        m_caption = m_window ? m_window->windowTitle() : QString();
        // Progress goes to the caption of the main window.
        setCaption(langText(804));
        // Fetch the page when the system is online.
        if (!(env.Online ? env.Online() : IsOnline())) {
            // Offline goes straight to the outcome, so no deadline or fetch is started.
            fetched(TPageFetch{false, {}, langText(kOfflineText)});
            return;
        }
        // The run ends on time also when a fetch never answers.
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { fetched(TPageFetch{false, {}, langText(kNoAnswerText)}); });
        // The run's own deadline, separate from the fetcher's; a negative timeout is clamped to
        // zero, firing at once.
        m_deadline.start(std::max(0, env.TimeoutMs));
        const QUrl address(env.HomePage.isEmpty() ? qs(HomePageUrl()) : env.HomePage);
        // An answer arriving after the run was deleted finds a null pointer and is dropped.
        const QPointer<TVersionCheckRun> self(this);
        const auto done = [self](const TPageFetch& page) {
            if (self)
                self->fetched(page);
        };
        if (env.Fetch)
            env.Fetch(address, env.TimeoutMs, done);
        else
            FetchPage(address, env.TimeoutMs, done);
    }

    void Cancel() { finish(); }

private:
    enum class TStage { Fetching, Outcome, NoNews, Done };

    void setCaption(const QString& text)
    {
        if (m_window)
            m_window->setWindowTitle(text);
    }

    void pauseThen(void (TVersionCheckRun::*next)())
    {
        // The timer is tied to this object, so a pending step never runs on a deleted run.
        QTimer::singleShot(std::max(0, VersionCheckEnv().PauseMs), this, next);
    }

    void fetched(const TPageFetch& page)
    {
        // Whichever comes first, the answer or the deadline, moves the stage on; the other is
        // ignored.
        if (m_stage != TStage::Fetching)
            return; // a late answer after the deadline
        m_stage = TStage::Outcome;
        m_deadline.stop();
        m_success = page.ok;
        m_page = page.body;
        // The outcome for a moment.
        setCaption(langText(804) + (m_success ? QStringLiteral("DONE!") : QStringLiteral("ERROR!")));
        // Only a forced check shows an error box; an automatic one fails silently, with only a
        // brief caption.
        if (!m_success && m_forced) {
            // Asked for, the check says why it could not finish.
            const QString reason = page.error.isEmpty() ? langText(kNoAnswerText) : page.error;
            UserPrompts().error(QApplication::applicationDisplayName(),
                                qs(FormatText(LangText(kCheckFailedText), reason.toStdString())));
        }
        pauseThen(&TVersionCheckRun::outcomeShown);
    }

    void outcomeShown()
    {
        // A failure shows nothing more.
        if (!m_success) {
            finish();
            return;
        }
        // A newer published version: offer the home page.
        const std::string published = PublishedVersion(std::string_view(m_page.constData(), m_page.size()));
        // A page without a readable version yields 0, which is never newer, so it ends as "no
        // news".
        if (IsNewerVersion(published, CurrentVersion)) {
            const QString question = qs(FormatTwo(LangText(800), published, CurrentVersion));
            if (UserPrompts().question(QApplication::applicationDisplayName(), question) == TAskAnswer::Yes)
                openHomePage();
            finish();
            return;
        }
        // No news.
        m_stage = TStage::NoNews;
        setCaption(langText(801));
        // A forced check confirms with a message box and ends at once; an automatic one leaves the
        // caption up for one pause.
        if (m_forced) {
            UserPrompts().information(QApplication::applicationDisplayName(), langText(801));
            finish();
        } else {
            pauseThen(&TVersionCheckRun::finish);
        }
    }

    void finish()
    {
        // Finish runs once: it is reached from cancel, from failure and from the end of each path.
        if (m_stage == TStage::Done)
            return;
        m_stage = TStage::Done;
        setCaption(m_caption);
        // Cleared before the callback runs, so the callback may start a new check.
        if (g_check == this)
            g_check = nullptr;
        // Moved out before deleteLater; the object stays valid until the event loop deletes it.
        const std::function<void()> finished = std::move(m_finished);
        deleteLater();
        if (finished)
            finished();
    }

    const bool m_forced;
    std::function<void()> m_finished;
    TStage m_stage = TStage::Fetching;
    QPointer<QWidget> m_window;
    QString m_caption;
    QTimer m_deadline;
    bool m_success = false;
    QByteArray m_page;

public:
    // The single running check; VersionCheckRunning and CancelVersionCheck read it.
    static inline TVersionCheckRun* g_check = nullptr;
};

} // namespace

bool VersionCheckRunning() { return TVersionCheckRun::g_check != nullptr; }

void CancelVersionCheck()
{
    if (TVersionCheckRun* run = TVersionCheckRun::g_check)
        run->Cancel();
}

bool VersionCheckAvailable()
{
    // A home page set in the hooks is enough; otherwise the built-in address must be configured.
    return !VersionCheckEnv().HomePage.isEmpty() || AddressConfigured(HomePageUrl());
}

bool CheckNewVersion(bool forced, std::function<void()> finished)
{
    // Returns false without starting when a check is running, no address is available, or an
    // unforced check already ran today.
    if (VersionCheckRunning() || !VersionCheckAvailable())
        return false;
    TIniFile settings(SettingsFileName());
    const std::string date = CVDateText(today()).toStdString();
    // Once a day unless forced.
    if (!forced && settings.ReadString("Options", "CVDate", "") == date)
        return false;
    // Today counts as checked before any network access, also when the check fails.
    if (const TIniError error = settings.WriteString("Options", "CVDate", date))
        UserPrompts().error(QApplication::applicationDisplayName(), qs(*error));
    auto* run = new TVersionCheckRun(forced, std::move(finished));
    TVersionCheckRun::g_check = run;
    run->Start();
    return true;
}

TfZAKEditAbout::TfZAKEditAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fZAKEditAbout"));
    setWindowTitle(QStringLiteral("About ZAKEdit..."));
    // Fixed size, and no context-help button in the title bar.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto* picture = new TAboutPicture(this);
    picture->setObjectName(QStringLiteral("Image1"));

    ZAKEditLabel = label(this, "ZAKEditLabel", QStringLiteral("ZAKEdit"), true);
    QFont big = ZAKEditLabel->font();
    big.setPointSize(big.pointSize() * 2);
    ZAKEditLabel->setFont(big);
    ZAKEditLabel->setAlignment(Qt::AlignCenter);
    setColor(ZAKEditLabel, QColor(0x00, 0x00, 0x80));
    // The English texts set here are replaced by FormShow each time the box is shown by the
    // program.
    Label9 = label(this, "Label9", QStringLiteral("!!!"), true);
    Label9->setAlignment(Qt::AlignCenter);
    Label9->setWordWrap(true);
    setColor(Label9, QColor(0x80, 0x00, 0x00));

    Label10 = label(this, "Label10", QStringLiteral("Version:"), true);
    Label11 = label(this, "Label11", QStringLiteral("1.0"));
    Label1 = label(this, "Label1", QStringLiteral("Authors:"), true);
    Label2 = label(this, "Label2", QStringLiteral("ZAKEdit team"));
    Label7 = label(this, "Label7", QStringLiteral("E-mail:"), true);
    Label8 = label(this, "Label8", qs(ContactEmail()));
    Label6 = label(this, "Label6", QStringLiteral("Site:"), true);
    Label4 = label(this, "Label4", qs(HomePageUrl()));
    Label14 = label(this, "Label14", QStringLiteral("Translate:"), true);
    Label13 = label(this, "Label13", QString());
    Label5 = label(this, "Label5", QStringLiteral("Thanks:"), true);
    Label3 = label(this, "Label3",
                   QStringLiteral("All authors and players of ZAK quests who sent their ideas and bug reports."));
    Label3->setWordWrap(true);
    setColor(Label3, QColor(0x80, 0x00, 0x00));
    for (QLabel* link : {Label8, Label4}) {
        setColor(link, QColor(0x00, 0x00, 0x80));
        link->setCursor(Qt::PointingHandCursor);
        // The filter turns a left click on either address into its command.
        link->installEventFilter(this);
    }

    auto* pairs = new QGridLayout;
    pairs->setHorizontalSpacing(10);
    pairs->setVerticalSpacing(6);
    // Each row pairs a caption with its value, both aligned top-left in the grid.
    const std::pair<QLabel*, QLabel*> rows[] = {
        {Label10, Label11}, {Label1, Label2}, {Label7, Label8}, {Label6, Label4}, {Label14, Label13}, {Label5, Label3},
    };
    int row = 0;
    for (const auto& [caption, value] : rows) {
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pairs->addWidget(caption, row, 0);
        pairs->addWidget(value, row, 1);
        ++row;
    }
    pairs->setColumnStretch(1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(ZAKEditLabel);
    right->addWidget(Label9);
    right->addSpacing(10);
    right->addLayout(pairs);
    right->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(right, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    cmdCheckVersion = new QPushButton(QStringLiteral("Check Version"), this);
    cmdCheckVersion->setObjectName(QStringLiteral("cmdCheckVersion"));
    cmdCheckVersion->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCheckVersion);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(buttons);
    // The box takes the size its texts need in the language shown, and never
    // less than its design size.
    ZAKEditLabel->setMinimumWidth(523 - 153 - 14 - 16);
    // The dialog takes its layout's size hint as a fixed size, so it follows longer texts in
    // another language.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdCheckVersion, &QPushButton::clicked, this, &TfZAKEditAbout::cmdCheckVersionClick);
    // OK is also the Esc button: both close the box.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TfZAKEditAbout::~TfZAKEditAbout()
{
    if (fZAKEditAbout == this)
        fZAKEditAbout = nullptr;
}

void TfZAKEditAbout::showEvent(QShowEvent* event)
{
    // Only a show started by the program reloads the texts, so the box reflects the language
    // chosen since it was last opened.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

bool TfZAKEditAbout::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release on a link is consumed and acts as the click; any other event passes to
    // the base filter.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label8) {
            Label8Click();
            return true;
        }
        if (watched == Label4) {
            Label4Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfZAKEditAbout::FormShow()
{
    setWindowTitle(StripAccelerator(langText(420)));
    Label1->setText(langText(113));
    Label5->setText(langText(114));
    Label6->setText(langText(115));
    Label9->setText(langText(116));
    Label10->setText(langText(117));
    Label11->setText(qs(CurrentVersion));
    // The team's address only when one is configured (never a placeholder).
    Label13->setText(AddressConfigured(LangText(2)) ? langText(1) + QStringLiteral(" <") + langText(2) + QStringLiteral(">")
                                                   : langText(1));
    Label14->setText(langText(118));
    cmdCheckVersion->setText(langText(802));
    // Placeholder addresses are not offered: their rows and the check go.
    const bool email = AddressConfigured(ContactEmail());
    const bool site = AddressConfigured(HomePageUrl());
    Label8->setText(qs(ContactEmail()));
    Label4->setText(qs(HomePageUrl()));
    for (QLabel* l : {Label7, Label8})
        l->setVisible(email);
    for (QLabel* l : {Label6, Label4})
        l->setVisible(site);
    // Hidden when no home page address is available, matching CheckNewVersion's own condition.
    cmdCheckVersion->setVisible(VersionCheckAvailable());
}

void TfZAKEditAbout::cmdCheckVersionClick()
{
    // The box stays usable during the check; the button waits for its end.
    const QPointer<TfZAKEditAbout> self(this);
    cmdCheckVersion->setEnabled(false);
    // The callback re-enables the button only if the box still exists. If no check started, for
    // example when one is already running, the button is re-enabled right away.
    const bool started = CheckNewVersion(true, [self] {
        if (self)
            self->cmdCheckVersion->setEnabled(true);
    });
    if (!started)
        cmdCheckVersion->setEnabled(true);
}

void TfZAKEditAbout::Label8Click()
{
    // Acts only with the command module present and a configured address, even though a hidden row
    // cannot be clicked.
    if (CommandsDataModule && AddressConfigured(ContactEmail()))
        CommandsDataModule->actEmail->trigger();
}

void TfZAKEditAbout::Label4Click()
{
    if (CommandsDataModule && AddressConfigured(HomePageUrl()))
        CommandsDataModule->actHomePage->trigger();
}
