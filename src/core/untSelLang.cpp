/*
 * Lists the language files of the language folder by the names their files give and lets the
 * person make one current. FormShow retitles the dialog from the current table and refills the
 * list on each programmatic show; each row keeps its file name under Qt::UserRole beside the shown
 * name. cmdOKClick closes the dialog, stores a newly chosen file name in the settings, reloads the
 * shared LanguageTable and emits languageChanged.
 */
#include "core/untSelLang.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uCodePage.h"
#include "core/uIniFile.h"
#include "core/uUtils.h"
#include "core/untLang.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelLang* frmSelLang = nullptr;

TfrmSelLang::TfrmSelLang(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelLang"));
    setWindowTitle(QStringLiteral("Sellect language"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // These English captions are replaced by language texts in FormShow.
    Label1 = new QLabel(QStringLiteral("Sellect language file..."), this);
    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LB);
    layout->addLayout(buttons);
    resize(209, 192);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmSelLang::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a row confirms it just as the OK button does.
    connect(LB, &QListWidget::itemDoubleClicked, this, &TfrmSelLang::cmdOKClick);
}

void TfrmSelLang::showEvent(QShowEvent* event)
{
    // Only shows started by the program refill the list; spontaneous shows from the window system
    // keep the rows and selection as they are.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

QString LanguageDisplayName(const QString& folder, const QString& fileName)
{
    std::vector<std::string> lines;
    // Unlike LookupKey, the key must start the line with no spaces before it. The first line with
    // a non-empty value wins; an empty value makes the search go on to later lines.
    if (ReadTextLines(QDir(folder).filePath(fileName).toStdString(), lines))
        for (const std::string& line : lines)
            if (line.rfind("3020=", 0) == 0) {
                const std::string name = Trim(line.substr(5));
                if (!name.empty())
                    return QString::fromStdString(name);
            }
    QString name = fileName;
    // The list holds only names ending in ".lng", so removing four characters leaves the bare
    // name, e.g. "english.lng" gives "english".
    name.chop(4); // ".lng"
    return name;
}

QString TfrmSelLang::FileNameAt(int row) const
{
    const QListWidgetItem* item = LB->item(row);
    // Rows out of range have no item and give an empty name.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool TfrmSelLang::SelectFile(const QString& fileName)
{
    // The comparison is exact, letter case included.
    for (int i = 0; i < LB->count(); ++i)
        if (FileNameAt(i) == fileName) {
            LB->setCurrentRow(i);
            return true;
        }
    return false;
}

void TfrmSelLang::FormShow()
{
    setWindowTitle(QString::fromStdString(LangText(321)));
    Label1->setText(QString::fromStdString(LangText(322)));
    cmdCancel->setText(QString::fromStdString(LangTextOr(100, "Cancel")));
    LB->clear();
    // Language files are *.lng in any letter case; the list is sorted by name so
    // that it reads the same on every file system.
    QDir folder(QString::fromStdString(LanguageFolder()));
    QStringList names;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        if (info.fileName().endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            names << info.fileName();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(LanguageDisplayName(folder.path(), name), LB);
        item->setData(Qt::UserRole, name);
        item->setToolTip(name);
    }
    // Falls back to the first row when the current file is not listed; -1 leaves no row selected
    // when the list is empty.
    int selected = names.isEmpty() ? -1 : 0;
    for (int i = 0; i < names.size(); ++i)
        if (SameTextAscii(names[i].toStdString(), LanguageFileName)) {
            selected = i;
            break;
        }
    LB->setCurrentRow(selected);
}

void TfrmSelLang::cmdOKClick()
{
    // Accepted first, so the dialog closes on every path below, including no selection or an
    // unchanged choice.
    accept();
    QListWidgetItem* item = LB->currentItem();
    if (!item)
        return;
    const std::string chosen = Trim(item->data(Qt::UserRole).toString().toStdString());
    if (chosen == LanguageFileName)
        return;
    LanguageFileName = chosen;
    TIniFile settings(SettingsFileName());
    // A set error holds the message shown; the return then skips the reload and the signal.
    if (const TIniError error = settings.WriteString("Main", "Language", LanguageFileName)) {
        UserPrompts().error(QApplication::applicationDisplayName(), QString::fromStdString(*error));
        return;
    }
    if (LanguageTable)
        LanguageTable->LoadLanguage();
    emit languageChanged();
}
