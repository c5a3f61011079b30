#include "shell/uStartup.h"

#include "core/uAppFolder.h"
#include "core/untLang.h"
#include "core/untSelLang.h"
#include "documents/uEditAppIntfs.h"
#include "shell/frmMainWorkbook.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>

namespace {

TWorkbookMainForm* g_mainWindow = nullptr;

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
    // 3. The document registry exists from program start (uEditAppIntfs).
    // 4. The application title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZAKEdit"));
    // 5. The main window; its creation reads the settings and opens the files.
    g_mainWindow = new TWorkbookMainForm(files);
    // 6. The dialogs that live for the whole run, hidden.
    frmSelLang = new TfrmSelLang(g_mainWindow);
    QObject::connect(frmSelLang, &TfrmSelLang::languageChanged, g_mainWindow, &TMainForm::LanguageChanged);
    // The options dialog arms the autosave timer when it is created.
    ApplyAutoSaveSettings();
    return g_mainWindow;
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
    delete g_mainWindow; // its dialogs go with it
    g_mainWindow = nullptr;
    frmSelLang = nullptr;
    ActiveDocument.reset();
    ActiveEditActions.reset();
    ActiveFileActions.reset();
    ActiveSearchActions.reset();
    delete LanguageTable;
    LanguageTable = nullptr;
    AppFolder.clear();
}
