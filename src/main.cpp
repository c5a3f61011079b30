// Start-up and shut-down of zakedit. For now the main window is a placeholder:
// the program loads the settings and the language table, shows an empty window
// and writes the settings back at exit.
#include "core/uAppFolder.h"
#include "core/uIniFile.h"
#include "core/uRecentFiles.h"
#include "core/uSettings.h"
#include "core/untLang.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>

#include <memory>

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void centreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen()) {
        QRect r = window.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window.move(r.topLeft());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAKEdit"));

    SetAppFolder(QCoreApplication::applicationDirPath().toStdString());
    SetConfigFolderFallback(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());

    // The first load uses the design language file; the settings name the real one.
    auto languageTable = std::make_unique<TLang>();
    LanguageTable = languageTable.get();

    TIniFile ini(SettingsFileName());
    std::string warning;
    TMainSettings settings = LoadMainSettings(ini, &warning);
    TRecentFiles recentFiles;
    recentFiles.LoadRecentFiles(ini);
    LanguageFileName = settings.Language;
    LanguageTable->LoadLanguage();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZAKEdit"));
    if (settings.HasStoredSize())
        window.resize(settings.Width, settings.Height);
    else
        window.resize(TMainSettings::kDesignWidth, TMainSettings::kDesignHeight);
    window.statusBar()->setVisible(settings.ShowStatusbar);
    centreOnScreen(window);
    if (settings.Maximized)
        window.showMaximized();
    else
        window.show();
    if (!warning.empty())
        QMessageBox::warning(&window, QStringLiteral("ZAKEdit"), fromUtf8(warning));

    const int result = app.exec();

    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    settings.Left = normal.left();
    settings.Top = normal.top();
    settings.Width = normal.width();
    settings.Height = normal.height();
    settings.Maximized = window.isMaximized();
    settings.ShowStatusbar = !window.statusBar()->isHidden(); // the window is closed by now
    settings.Language = LanguageFileName;
    TIniError error = SaveMainSettings(ini, settings);
    if (!error)
        error = recentFiles.SaveRecentFiles(ini);
    if (error)
        QMessageBox::critical(nullptr, QStringLiteral("ZAKEdit"), fromUtf8(*error));

    LanguageTable = nullptr;
    return result;
}
