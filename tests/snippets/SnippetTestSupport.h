// Helpers for the GUI tests of the snippet library, the export dialog and the
// about box: a program folder with the language files, recorded answers to the
// user's questions.
#pragma once

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uCodePage.h"
#include "core/untLang.h"
#include "core/CoreTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Records every question and answers from a script; a question with nothing
// scripted fails the test and answers Cancel.
class TRecordingPrompts final : public IUserPrompts {
public:
    struct Call {
        std::string kind; // question, information, error, open, save
        QString caption;
        QString text;
    };

    std::deque<TAskAnswer> answers;
    // Choices of the open dialog: a path, or nothing for Cancel.
    std::deque<std::optional<QString>> openPaths;
    std::vector<Call> calls;

    TAskAnswer question(const QString& caption, const QString& text, unsigned) override
    {
        calls.push_back({"question", caption, text});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return TAskAnswer::Cancel;
        }
        const TAskAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void information(const QString& caption, const QString& text) override
    {
        calls.push_back({"information", caption, text});
    }
    void error(const QString& caption, const QString& text) override { calls.push_back({"error", caption, text}); }
    bool openFileName(const QString& title, const QString&, QString& path) override
    {
        calls.push_back({"open", title, path});
        if (openPaths.empty()) {
            ADD_FAILURE() << "unexpected open dialog";
            return false;
        }
        const std::optional<QString> choice = openPaths.front();
        openPaths.pop_front();
        if (!choice)
            return false;
        path = *choice;
        return true;
    }
    bool saveFileName(const QString& title, const QString&, const QString&, QString& path) override
    {
        calls.push_back({"save", title, path});
        ADD_FAILURE() << "unexpected save dialog";
        return false;
    }

    std::vector<QString> texts(const std::string& kind) const
    {
        std::vector<QString> found;
        for (const Call& c : calls)
            if (c.kind == kind)
                found.push_back(c.text);
        return found;
    }
};

// Installs the recording prompts for the lifetime of the object.
class TPromptsScope {
public:
    explicit TPromptsScope(IUserPrompts* prompts) : m_previous(SetUserPrompts(prompts)) {}
    ~TPromptsScope() { SetUserPrompts(m_previous); }
    TPromptsScope(const TPromptsScope&) = delete;
    TPromptsScope& operator=(const TPromptsScope&) = delete;

private:
    IUserPrompts* m_previous;
};

// A temporary program folder holding the shipped language files, made the
// program folder, with the language table loaded from `languageFile`.
class TTestProgramFolder {
public:
    explicit TTestProgramFolder(const std::string& languageFile = "english.lng")
    {
        EXPECT_TRUE(m_dir.isValid());
        const QString languages = m_dir.filePath(QStringLiteral("data/languages"));
        QDir().mkpath(languages);
        const QString shipped = QStringLiteral(ZAK_FIXTURES_DIR "/../../data/languages/");
        for (const char* name : {"english.lng", "russian.lng"})
            EXPECT_TRUE(QFile::copy(shipped + QLatin1String(name), languages + QLatin1Char('/') + QLatin1String(name)));
        SetAppFolder(m_dir.path().toStdString());
        SetConfigFolderFallback("");
        LanguageFileName = languageFile;
        m_language = std::make_unique<TLang>();
        LanguageTable = m_language.get();
        EXPECT_TRUE(LanguageTable->LangLoaded);
    }
    ~TTestProgramFolder()
    {
        if (LanguageTable == m_language.get())
            LanguageTable = nullptr;
        AppFolder.clear();
    }
    TTestProgramFolder(const TTestProgramFolder&) = delete;
    TTestProgramFolder& operator=(const TTestProgramFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TLang> m_language;
};

inline QString Lang(int number) { return QString::fromStdString(LangText(number)); }

inline std::string ReadAll(const QString& path) { return ReadBytes(path.toStdString()); }
inline void WriteAll(const QString& path, const std::string& bytes) { WriteBytes(path.toStdString(), bytes); }

// Runs `action` once the modal dialog that the next statement opens is shown.
template <class Fn>
void WhenModal(Fn action)
{
    QTimer::singleShot(0, [action] { action(); });
}
