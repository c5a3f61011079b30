// Helpers for the search and replace tests: scripted answers to the dialogs,
// a counted beep and a language table with texts of its own.
#pragma once

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/untLang.h"
#include "documents/dlgConfirmReplace.h"
#include "documents/dlgReplaceText.h"
#include "documents/uEditorSearch.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the person does with one dialog: works it and returns its result.
using TDialogAnswer = std::function<int(QDialog&)>;

// Answers every dialog from a script; a dialog that finds the script empty
// fails the test and is cancelled. Errors are recorded; other questions fail.
class TSearchPrompts final : public IUserPrompts {
public:
    std::deque<TDialogAnswer> dialogs;
    std::vector<QString> errors;
    int shown = 0;

    int execDialog(QDialog& dialog) override
    {
        ++shown;
        if (dialogs.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return QDialog::Rejected;
        }
        const TDialogAnswer answer = dialogs.front();
        dialogs.pop_front();
        return answer(dialog);
    }
    TAskAnswer question(const QString&, const QString& text, unsigned) override
    {
        ADD_FAILURE() << "unexpected question " << text.toStdString();
        return TAskAnswer::Cancel;
    }
    void information(const QString&, const QString& text) override
    {
        ADD_FAILURE() << "unexpected message " << text.toStdString();
    }
    void error(const QString&, const QString& text) override { errors.push_back(text); }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

// Shows the dialog and clicks the button of that name, as a person would.
inline int ClickButton(QDialog& dialog, const char* button)
{
    dialog.show();
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    if (!b) {
        ADD_FAILURE() << "no button " << button;
        return QDialog::Rejected;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return dialog.result();
}

// Clicks a check box or radio button on its box, as a person would.
inline void Tick(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The answer to one replace confirmation, remembering what it showed.
struct TConfirmationSeen {
    QString question;
    QRect geometry;
};

inline TDialogAnswer Confirm(const char* button, std::vector<TConfirmationSeen>* seen = nullptr)
{
    return [button, seen](QDialog& dialog) {
        auto* confirm = dynamic_cast<TConfirmReplaceDialog*>(&dialog);
        if (!confirm) {
            ADD_FAILURE() << "expected the replace confirmation, got " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        if (seen)
            seen->push_back({confirm->lblConfirmation->text(), confirm->frameGeometry()});
        return ClickButton(dialog, button);
    };
}

// Types into a history combo box as a person would: the old text is replaced.
inline void TypeInto(QComboBox* combo, const QString& text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(combo->lineEdit(), c.toLatin1());
        } else {
            // A key without an ASCII name, known by the text it types.
            QTest::sendKeyEvent(QTest::Press, combo->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, combo->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Fills the search (or replace) dialog, then presses OK.
inline TDialogAnswer SearchFor(const QString& text, std::function<void(TTextSearchDialog&)> set = {})
{
    return [text, set](QDialog& dialog) {
        auto* search = dynamic_cast<TTextSearchDialog*>(&dialog);
        if (!search) {
            ADD_FAILURE() << "expected a search dialog, got " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        search->show();
        TypeInto(search->cbSearchText, text);
        if (set)
            set(*search);
        return ClickButton(dialog, "btnOK");
    };
}

inline TDialogAnswer ReplaceWith(const QString& text, const QString& replacement,
                                 std::function<void(TTextReplaceDialog&)> set = {})
{
    return SearchFor(text, [replacement, set](TTextSearchDialog& dialog) {
        auto* replace = dynamic_cast<TTextReplaceDialog*>(&dialog);
        ASSERT_NE(replace, nullptr) << "expected the replace dialog";
        TypeInto(replace->cbReplaceText, replacement);
        if (set)
            set(*replace);
    });
}

// Installs the scripted prompts, a counted beep, fresh search settings and
// the language table of the search fixture; undoes it all at the end.
class TSearchEnvironment {
public:
    TSearchPrompts prompts;
    int beeps = 0;

    TSearchEnvironment()
    {
        SetAppFolder(std::string(ZAK_FIXTURES_DIR) + "/search/app/");
        m_languageFile = LanguageFileName;
        LanguageFileName = "search.lng";
        m_language = std::make_unique<TLang>();
        m_previousLanguage = LanguageTable;
        LanguageTable = m_language.get();
        EXPECT_TRUE(LanguageTable->LangLoaded);
        m_previousPrompts = SetUserPrompts(&prompts);
        m_previousBeep = SetSearchBeep([this] { ++beeps; });
        SearchSettings = TSearchSettings{};
    }
    ~TSearchEnvironment()
    {
        EXPECT_TRUE(prompts.dialogs.empty()) << prompts.dialogs.size() << " scripted dialogs were not shown";
        SearchSettings = TSearchSettings{};
        SetSearchBeep(m_previousBeep);
        SetUserPrompts(m_previousPrompts);
        LanguageTable = m_previousLanguage;
        LanguageFileName = m_languageFile;
    }
    TSearchEnvironment(const TSearchEnvironment&) = delete;
    TSearchEnvironment& operator=(const TSearchEnvironment&) = delete;

private:
    std::unique_ptr<TLang> m_language;
    TLang* m_previousLanguage = nullptr;
    std::string m_languageFile;
    IUserPrompts* m_previousPrompts = nullptr;
    std::function<void()> m_previousBeep;
};
