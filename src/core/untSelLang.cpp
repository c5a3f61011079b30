#include "core/untSelLang.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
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
    Label1 = new QLabel(QStringLiteral("Sellect language file..."), this);
    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LB);
    layout->addLayout(buttons);
    resize(209, 192);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmSelLang::cmdOKClick);
    connect(LB, &QListWidget::itemDoubleClicked, this, &TfrmSelLang::cmdOKClick);
}

void TfrmSelLang::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfrmSelLang::keyPressEvent(QKeyEvent* event)
{
    // OK is the default and the cancel button: Enter and Esc both press it.
    if (event->key() == Qt::Key_Escape) {
        cmdOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSelLang::FormShow()
{
    setWindowTitle(QString::fromStdString(LangText(321)));
    Label1->setText(QString::fromStdString(LangText(322)));
    LB->clear();
    // Language files are *.lng in any letter case; the list is sorted by name so
    // that it reads the same on every file system.
    QDir folder(QString::fromStdString(LanguageFolder()));
    QStringList names;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        if (info.fileName().endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            names << info.fileName();
    LB->addItems(names);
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
    accept();
    QListWidgetItem* item = LB->currentItem();
    if (!item)
        return;
    const std::string chosen = Trim(item->text().toStdString());
    if (chosen == LanguageFileName)
        return;
    LanguageFileName = chosen;
    TIniFile settings(SettingsFileName());
    if (const TIniError error = settings.WriteString("Main", "Language", LanguageFileName)) {
        UserPrompts().error(QApplication::applicationDisplayName(), QString::fromStdString(*error));
        return;
    }
    if (LanguageTable)
        LanguageTable->LoadLanguage();
    emit languageChanged();
}
