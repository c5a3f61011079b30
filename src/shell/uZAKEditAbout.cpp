#include "shell/uZAKEditAbout.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "shell/frmMain.h"
#include "shell/uConfig.h"
#include "shell/uProgramInfo.h"
#include "shell/uVersion.h"
#include "shell/uHints.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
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

TfZAKEditAbout* fZAKEditAbout = nullptr;

namespace {

constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString langText(int number) { return qs(LangText(number)); }

bool g_checkRunning = false;

// Lets the event loop run for `ms` milliseconds.
void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QDate today()
{
    const TVersionCheckEnv& env = VersionCheckEnv();
    return env.Today ? env.Today() : QDate::currentDate();
}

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
    static TVersionCheckEnv env;
    return env;
}

void ResetVersionCheckEnv() { VersionCheckEnv() = TVersionCheckEnv(); }

bool IsOnline()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

TPageFetch FetchPage(const QUrl& url, int timeoutMs)
{
    TPageFetch result;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZAKEdit/") + qs(CurrentVersion));
    QNetworkReply* reply = manager.get(request);

    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (result.body.size() + reply->bytesAvailable() > kMaxPageBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        result.body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        reply->abort(); // the application is quitting
    deadline.stop();

    if (timedOut)
        result.error = QStringLiteral("The home page did not answer in time.");
    else if (tooLarge)
        result.error = QStringLiteral("The home page is too large.");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else {
        result.body += reply->readAll();
        result.ok = result.body.size() <= kMaxPageBytes;
        if (!result.ok)
            result.error = QStringLiteral("The home page is too large.");
    }
    if (!result.ok)
        result.body.clear();
    delete reply;
    return result;
}

QString CVDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

bool CheckVersionAllowed()
{
    // The options dialog holds the live choice; before it exists, the settings file.
    if (fConfig)
        return fConfig->CheckNewVersion();
    return TIniFile(SettingsFileName()).ReadBool("Options", "CheckVersion", true);
}

bool VersionCheckRunning() { return g_checkRunning; }

void CheckNewVersion(bool forced)
{
    if (g_checkRunning)
        return;
    const TVersionCheckEnv& env = VersionCheckEnv();
    TIniFile settings(SettingsFileName());
    const std::string date = CVDateText(today()).toStdString();
    // 1. Once a day unless forced.
    if (!forced && settings.ReadString("Options", "CVDate", "") == date)
        return;
    g_checkRunning = true;
    // 2. Today counts as checked before any network access, also when the check fails.
    if (const TIniError error = settings.WriteString("Options", "CVDate", date))
        UserPrompts().error(QApplication::applicationDisplayName(), qs(*error));

    // 3. Progress goes to the caption of the main window.
    QPointer<QWidget> window = env.CaptionWindow ? env.CaptionWindow : QPointer<QWidget>(MainForm);
    const QString caption = window ? window->windowTitle() : QString();
    const auto setCaption = [&window](const QString& text) {
        if (window)
            window->setWindowTitle(text);
    };
    setCaption(langText(804));

    // 4, 5. Fetch the page when the system is online.
    const bool online = env.Online ? env.Online() : IsOnline();
    bool success = online;
    QByteArray page;
    if (online) {
        const QUrl address(env.HomePage.isEmpty() ? qs(HomePageUrl()) : env.HomePage);
        const TPageFetch fetched = env.Fetch ? env.Fetch(address, env.TimeoutMs) : FetchPage(address, env.TimeoutMs);
        success = fetched.ok;
        page = fetched.body;
    }

    // 6, 7. The outcome for a moment.
    setCaption(langText(804) + (success ? QStringLiteral("DONE!") : QStringLiteral("ERROR!")));
    pause(env.PauseMs);

    // 8. A failure shows nothing more.
    if (success) {
        // 9, 10. A newer published version: offer the home page.
        const std::string published = PublishedVersion(std::string_view(page.constData(), page.size()));
        if (IsNewerVersion(published, CurrentVersion)) {
            const QString question = qs(FormatTwo(LangText(800), published, CurrentVersion));
            if (UserPrompts().question(QApplication::applicationDisplayName(), question) == TAskAnswer::Yes)
                openHomePage();
        } else {
            // 11. No news.
            setCaption(langText(801));
            if (forced)
                UserPrompts().information(QApplication::applicationDisplayName(), langText(801));
            else
                pause(env.PauseMs);
        }
    }
    // 12.
    setCaption(caption);
    g_checkRunning = false;
}

TfZAKEditAbout::TfZAKEditAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fZAKEditAbout"));
    setWindowTitle(QStringLiteral("About ZAKEdit..."));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto* picture = new TAboutPicture(this);
    picture->setObjectName(QStringLiteral("Image1"));

    ZAKEditLabel = label(this, "ZAKEditLabel", QStringLiteral("ZAKEdit"), true);
    QFont big = ZAKEditLabel->font();
    big.setPointSize(big.pointSize() * 2);
    ZAKEditLabel->setFont(big);
    ZAKEditLabel->setAlignment(Qt::AlignCenter);
    setColor(ZAKEditLabel, QColor(0x00, 0x00, 0x80));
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
        link->installEventFilter(this);
    }

    auto* pairs = new QGridLayout;
    pairs->setHorizontalSpacing(10);
    pairs->setVerticalSpacing(6);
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
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

bool TfZAKEditAbout::eventFilter(QObject* watched, QEvent* event)
{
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
    Label13->setText(langText(1) + QStringLiteral(" <") + langText(2) + QStringLiteral(">"));
    Label14->setText(langText(118));
    cmdCheckVersion->setText(langText(802));
}

void TfZAKEditAbout::cmdCheckVersionClick()
{
    // The box stays usable during the check; the button waits for its end.
    const QPointer<TfZAKEditAbout> self(this);
    cmdCheckVersion->setEnabled(false);
    CheckNewVersion(true);
    if (self)
        cmdCheckVersion->setEnabled(true);
}

void TfZAKEditAbout::Label8Click()
{
    if (CommandsDataModule)
        CommandsDataModule->actEmail->trigger();
}

void TfZAKEditAbout::Label4Click()
{
    if (CommandsDataModule)
        CommandsDataModule->actHomePage->trigger();
}
