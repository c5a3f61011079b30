// Support for the workbook's GUI tests: temporary program, configuration and
// document folders, an answerer for the user-prompt seam, and the program's
// own start-up and shut-down around each test.
#pragma once

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "shell/frmMainWorkbook.h"
#include "core/uIdleUpdate.h"
#include "shell/uStartup.h"
#include "shell/uZAKEditAbout.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Answers every question from queues; an empty queue answers Cancel (or false).
class TScriptedPrompts final : public IUserPrompts {
public:
    std::deque<TAskAnswer> answers;
    std::deque<QString> openPaths;
    std::deque<QString> savePaths;
    std::deque<QColor> colors;
    QStringList questions;
    QStringList errors;
    QStringList openTitles;
    QStringList saveFilters;

    std::vector<unsigned> buttons; // the buttons of each question, in order

    // Shown a dialog of the program's own: its result code (none: the dialog runs).
    std::function<int(QDialog&)> onDialog;
    int execDialog(QDialog& dialog) override { return onDialog ? onDialog(dialog) : IUserPrompts::execDialog(dialog); }

    TAskAnswer question(const QString&, const QString& text, unsigned shown) override
    {
        questions << text;
        buttons.push_back(shown);
        if (answers.empty())
            return TAskAnswer::Cancel;
        const TAskAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Check boxes of questionWithCheck, in order; an empty queue leaves it unchecked.
    std::deque<bool> checks;
    TAskAnswer questionWithCheck(const QString& caption, const QString& text, const QString&, const QString&,
                                 bool& checked, unsigned buttons) override
    {
        checked = false;
        if (!checks.empty()) {
            checked = checks.front();
            checks.pop_front();
        }
        return question(caption, text, buttons);
    }
    TAskAnswer choice(const QString& caption, const QString& text, const QString&, const QString&) override
    {
        return question(caption, text, askYes | askNo);
    }
    // Answers of choose() by index, in order; an empty queue closes the box.
    std::deque<int> choices;
    int choose(const QString&, const QString& text, const QStringList&, int escapeAnswer) override
    {
        questions << text;
        if (choices.empty())
            return escapeAnswer;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString& text) override { errors << text; }
    QStringList openProposals; // the path each open dialog started with
    bool openFileName(const QString& title, const QString&, QString& path) override
    {
        openTitles << title;
        openProposals << path;
        if (openPaths.empty())
            return false;
        path = openPaths.front();
        openPaths.pop_front();
        return true;
    }
    // Answers of openFileNames, in order; an empty queue cancels.
    std::deque<QStringList> openFileLists;
    QStringList openFolders;
    bool openFileNames(const QString& title, const QString&, const QString& folder, QStringList& paths) override
    {
        openTitles << title;
        openFolders << folder;
        if (openFileLists.empty())
            return false;
        paths = openFileLists.front();
        openFileLists.pop_front();
        return true;
    }
    bool saveFileName(const QString&, const QString& filter, const QString&, QString& path) override
    {
        saveFilters << filter;
        if (savePaths.empty())
            return false;
        path = savePaths.front();
        savePaths.pop_front();
        return true;
    }
    QList<QColor> startColors; // the colour each colour dialog started at
    bool chooseColor(QColor& color) override
    {
        startColors << color;
        if (colors.empty())
            return false;
        color = colors.front();
        colors.pop_front();
        return true;
    }
};

class WorkbookFixture : public ::testing::Test {
protected:
    QTemporaryDir programDir;
    QTemporaryDir homeDir;
    QTemporaryDir docsDir;
    TScriptedPrompts prompts;
    IUserPrompts* previousPrompts = nullptr;
    TWorkbookMainForm* window = nullptr;
    QString previousCurrent;
    QLocale previousLocale;
    int versionFetches = 0;

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid() && homeDir.isValid() && docsDir.isValid());
        // Never the real home: configuration and documents go to temporary folders.
        qputenv("HOME", homeDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (homeDir.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (homeDir.path() + QStringLiteral("/.local/share")).toUtf8());
        // The tests run as a Russian-speaking user unless one says otherwise.
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
        copyLanguages(QStringLiteral(ZAK_FIXTURES_DIR "/../../data/languages"));
        previousPrompts = SetUserPrompts(&prompts);
        previousCurrent = QDir::currentPath();
        DocumentFactory = MakeEditorFactory();
        // The new-version check never leaves the machine in these tests: the fetch
        // only counts its calls and fails.
        VersionCheckEnv().Online = [] { return true; };
        VersionCheckEnv().HomePage = QStringLiteral("http://127.0.0.1:9/"); // never asked
        VersionCheckEnv().Fetch = [this](const QUrl&, int, TFetchDone done) {
            ++versionFetches;
            TPageFetch page;
            page.error = QStringLiteral("no network in tests");
            done(page);
        };
        VersionCheckEnv().PauseMs = 0;
    }

    void TearDown() override
    {
        if (window)
            shutDown();
        QDir::setCurrent(previousCurrent);
        QLocale::setDefault(previousLocale);
        SetUserPrompts(previousPrompts);
        DocumentFactory = MakeEditorFactory();
        ResetVersionCheckEnv();
    }

    void copyLanguages(const QString& from)
    {
        const QString to = programDir.path() + QStringLiteral("/data/languages");
        QDir().mkpath(to);
        for (const QString& name : QDir(from).entryList({QStringLiteral("*.lng")}, QDir::Files))
            QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    }

    QString settingsPath() const { return programDir.path() + QStringLiteral("/ZAKEdit.ini"); }
    TIniFile settings() const { return TIniFile(settingsPath().toStdString()); }

    void writeSetting(const char* section, const char* key, const std::string& value)
    {
        TIniFile ini = settings();
        ASSERT_FALSE(ini.WriteString(section, key, value).has_value());
    }

    // A quest file in the documents folder.
    QString makeQuest(const QString& name, const QByteArray& text = QByteArray(":start\r\npln Hello\r\nend\r\n"))
    {
        const QString path = docsDir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    void start(const QStringList& files = {})
    {
        window = StartApplication(programDir.path(), files);
        ShowMainWindow(window);
        idle();
    }

    void shutDown()
    {
        ShutDownApplication();
        window = nullptr;
    }

    // Lets queued work (tab pages closing) finish, then runs the idle updates.
    static void idle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        UpdateActionsNow();
    }

    int tabCount() const { return window->pctrlMain->count(); }
    QString tabText(int index) const { return window->pctrlMain->tabText(index); }
    QString currentTab() const { return tabText(window->pctrlMain->currentIndex()); }

    TEditorForm* currentEditor() const
    {
        QWidget* page = window->pctrlMain->currentWidget();
        return page ? page->findChild<TEditorForm*>() : nullptr;
    }

    // Gives the current document's editor the focus so it becomes the active one.
    void focusCurrent()
    {
        if (TEditorForm* form = currentEditor())
            form->SetActive(true);
        idle();
    }

    std::string recent(int index) const { return CommandsDataModule->RecentFiles.RecentFile(index); }
};
