// Support for tests of one dialog without the main window: a temporary program
// folder holding the English language file, the language table loaded from it,
// and the scripted answerer in the user-prompt seam.
#pragma once

#include "ShellTestSupport.h"

#include <string>

// The whole file, or "<missing>" when it cannot be read.
inline std::string FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

class StandaloneDialogFixture : public ::testing::Test {
protected:
    QTemporaryDir programDir;
    TScriptedPrompts prompts;
    IUserPrompts* previousPrompts = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        SetAppFolder(programDir.path().toStdString());
        SetConfigFolderFallback(std::string());
        const QString languages = programDir.path() + QStringLiteral("/data/languages");
        QDir().mkpath(languages);
        QFile::copy(QStringLiteral(ZAK_FIXTURES_DIR "/../../data/languages/english.lng"),
                    languages + QStringLiteral("/english.lng"));
        LanguageFileName = "english.lng";
        LanguageTable = new TLang();
        previousPrompts = SetUserPrompts(&prompts);
    }

    void TearDown() override
    {
        SetUserPrompts(previousPrompts);
        delete LanguageTable;
        LanguageTable = nullptr;
        LanguageFileName = "russian.lng";
        AppFolder.clear();
    }
};
