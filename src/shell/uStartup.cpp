#include "shell/uStartup.h"

#include "core/uTitleWidth.h"
#include "core/uAppFolder.h"
#include "core/uRecovery.h"
#include "core/untLang.h"
#include "core/untSelLang.h"
#include "documents/uDocumentQuest.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "projects/uSetProjectFile.h"
#include "documents/uEncrypt.h"
#include "shell/frmMainWorkbook.h"
#include "shell/uConfig.h"
#include "shell/uRecoveryOffer.h"
#include "shell/uZAKEditAbout.h"
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippets.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>

#include <memory>

namespace {

TWorkbookMainForm* g_mainWindow = nullptr;
std::unique_ptr<TRecoveryJournal> g_journal;

} // namespace

TWorkbookMainForm* StartApplication(const QString& programFolder, const QStringList& files)
{
    // 1. The program folder; the settings go to the configuration folder when
    //    the program folder cannot be written.
    SetAppFolder(programFolder.toStdString());
    SetConfigFolderFallback(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    // 2. The language table with the design language file.
    LanguageFileName = "russian.lng";
    delete LanguageTable;
    LanguageTable = new TLang();
    // The recovery journal, before any document can change.
    g_journal = std::make_unique<TRecoveryJournal>(
        (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery"))
            .toStdString());
    if (std::string error; !g_journal->Open(&error))
        qWarning("%s", error.c_str()); // the program works on, without copies
    EditorServices().Recovery = g_journal.get();
    // 3. The document registry exists from program start (uEditAppIntfs).
    // 4. The application title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZAKEdit"));
    // Dialogs are never narrower than their titles in any language.
    FitDialogsToTitles();
    // 5. The main window; its creation reads the settings and opens the files.
    g_mainWindow = new TWorkbookMainForm(files);
    // 6. The dialogs that live for the whole run, hidden.
    fZAKEditAbout = new TfZAKEditAbout(g_mainWindow);
    frmSelLang = new TfrmSelLang(g_mainWindow);
    QObject::connect(frmSelLang, &TfrmSelLang::languageChanged, g_mainWindow, &TMainForm::LanguageChanged);
    // The options dialog reads its settings and arms the autosave timer.
    fConfig = new TfConfig([window = g_mainWindow](bool on, int minutes) { window->SetAutoSave(on, minutes); },
                           g_mainWindow);
    // Keywords are coloured as the options say, in open and new documents.
    g_mainWindow->SetStatementKeywords(fConfig->StatementKeywords());
    QObject::connect(fConfig, &TfConfig::statementKeywordsChanged, g_mainWindow, &TMainForm::SetStatementKeywords);
    fSnippets = new TfSnippets(SnippetDocumentsFolder(), g_mainWindow);
    // The main window inserts the library's preview text; the library's OK asks it to.
    g_mainWindow->SnippetText = [snippets = QPointer<TfSnippets>(fSnippets)] {
        return snippets ? snippets->SnippetText() : QString();
    };
    fSnippets->InsertIntoActiveDocument = [window = g_mainWindow] { window->InsertSnippetIntoActiveDocument(); };
    fAddSnippet = new TfAddSnippet(fSnippets, g_mainWindow);
    fEncrypt = new TfEncrypt(g_mainWindow);
    // Every run starts without a project.
    ProjectFileName.clear();
    fSetProjectFile = new TfSetProjectFile(g_mainWindow);
    // The quest being edited follows the project (its files, its main file first).
    QObject::connect(fSetProjectFile, &TfSetProjectFile::projectChanged, g_mainWindow->Quest,
                     [quest = g_mainWindow->Quest] { quest->Sync(); }, Qt::QueuedConnection);
    return g_mainWindow;
}

TRecoveryJournal* RecoveryJournal() { return g_journal.get(); }

void OfferRecovery(TWorkbookMainForm* window)
{
    if (window && g_journal && g_journal->IsOpen())
        OfferRecoveredDocuments(*window, *g_journal);
}

void ShowMainWindow(TWorkbookMainForm* window)
{
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    if (window->StartMaximized())
        window->showMaximized();
    else
        window->show();
}

void ShutDownApplication()
{
    CancelVersionCheck(); // nothing may reach the window once it goes
    delete g_mainWindow; // its dialogs go with it
    g_mainWindow = nullptr;
    // A normal exit: nothing unsaved is kept any more.
    EditorServices().Recovery = nullptr;
    if (g_journal)
        g_journal->Finish();
    g_journal.reset();
    frmSelLang = nullptr;
    fConfig = nullptr;
    fSetProjectFile = nullptr;
    ProjectFileName.clear();
    ActiveDocument.reset();
    ActiveEditActions.reset();
    ActiveFileActions.reset();
    ActiveSearchActions.reset();
    delete LanguageTable;
    LanguageTable = nullptr;
    AppFolder.clear();
}
